// Lights, material and ambient colour on the device; the render target and the sub back
// buffer.
// FIXME: the shader registers that lights and the material feed (positions, colours and their
// products with the material) come with the primitives on the device; here the records are
// kept and sent to the device's fixed lights only, which pre-transformed drawing never lights.
#include "graphics/device/lights_d3d.h"

#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"

namespace {

std::uint32_t ColourByte(float value) {
    if (value <= 0.0f) return 0;
    if (value >= 1.0f) return 255;
    return std::uint32_t(value * 255.0f + 0.5f);
}

bool SameMaterial(const gpu::Material& a, const gpu::Material& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

int SetLightD3D(const gpu::Light& light, int index) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    FlushVertexBatch();
    if (index >= 0 && index <= 255) g_stateCache.lights[index] = light;
    return gpu::Succeeded(device->SetLight(std::uint32_t(index), light)) ? 0 : -1;
}

int EnableLightD3D(int index, int enable) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    FlushVertexBatch();
    DeviceStateCache& c = g_stateCache;
    if (index >= 0 && index < 256) {
        c.lightEnabled[index] = enable ? 1 : 0;
        if (enable && index > c.highestEnabledLight) c.highestEnabledLight = index;
        if (!enable && index == c.highestEnabledLight) {
            int next = 0;
            for (int i = index - 1; i >= 0; --i)
                if (c.lightEnabled[i]) {
                    next = i;
                    break;
                }
            c.highestEnabledLight = next;
        }
    }
    return gpu::Succeeded(device->LightEnable(std::uint32_t(index), enable != 0)) ? 0 : -1;
}

int SetMaterialD3D(const gpu::Material& material) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    if (SameMaterial(material, g_stateCache.material) && !g_stateCache.forcedRefresh) return 0;
    FlushVertexBatch();
    g_stateCache.material = material;
    return gpu::Succeeded(device->SetMaterial(material)) ? 0 : -1;
}

int SetAmbientColourD3D(const float colour[4]) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    FlushVertexBatch();
    float copy[4];
    std::memcpy(copy, colour, sizeof copy);
    std::memcpy(g_stateCache.ambient, copy, sizeof copy);
    const std::uint32_t value = ColourByte(copy[3]) << 24 | ColourByte(copy[0]) << 16 |
                                ColourByte(copy[1]) << 8 | ColourByte(copy[2]);
    return gpu::Succeeded(device->SetRenderState(gpu::RenderState::Ambient, value)) ? 0 : -1;
}

int SetRenderTargetSurface(gpu::SurfaceId surface) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    if (surface == g_stateCache.renderTarget && !g_stateCache.forcedRefresh) return 0;
    FlushVertexBatch();
    device->SetRenderTarget(0, surface);
    g_stateCache.renderTarget = surface;
    gpu::SurfaceDesc desc;
    device->GetSurfaceDesc(surface, desc);
    SetViewportState(gpu::Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f});
    return 0;
}

int EnsureSubBackBuffer() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    if (g_device.subBackBuffer != gpu::SurfaceId::None) return 0;
    FlushVertexBatch();
    EndSceneIfOpen();
    if (CreateSubBackBuffer() != 0) return -1;
    device->StretchRect(g_device.backBuffer, nullptr, g_device.subBackBuffer, nullptr,
                        gpu::TextureFilter::None);
    const int forced = g_stateCache.forcedRefresh;
    g_stateCache.forcedRefresh = 1;
    SetRenderTargetSurface(g_device.subBackBuffer);
    g_stateCache.forcedRefresh = forced;
    return 0;
}
