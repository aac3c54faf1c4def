// Lights, material and ambient colour on the device, with the shader registers they feed;
// the render target and the sub back buffer.
#include "graphics/device/lights_d3d.h"

#include <cmath>
#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"

namespace {

// Vertex writes must end at or below register 256 and pixel writes at or below 32; the two
// register helpers below check against these limits.
constexpr int kVertexRegisters = 256;
constexpr int kPixelRegisters = 32;

// The comparison is bytewise, so two materials that are equal as floats but differ in bits, such
// as 0.0 and -0.0, count as different and are sent again.
bool SameMaterial(const gpu::Material& a, const gpu::Material& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Register writes that would lie past the constant copies are dropped whole.
void VertexRegisters(int first, const float* values, int count) {
    // For example, first 250 with count 7 ends at 257, which is past 256, so none of the seven
    // registers is written, not just the last one.
    if (first >= 0 && first + count <= kVertexRegisters) SetVertexConstants(first, values, count);
}
void PixelRegisters(int first, const float* values, int count) {
    if (first >= 0 && first + count <= kPixelRegisters) SetPixelConstants(first, values, count);
}

void Product(const gpu::ColorValue& a, const gpu::ColorValue& b, float out[4]) {
    out[0] = a.r * b.r;
    out[1] = a.g * b.g;
    out[2] = a.b * b.b;
    out[3] = a.a * b.a;
}

void Colour(const gpu::ColorValue& c, float* out) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// (x, y, z, w) times the view matrix of the draw settings (row vector on the left).
void ThroughView(const gpu::Vector3& v, float w, float out[4]) {
    // The matrix is read as m[4*row + column]. With w = 0 the translation row m[12..14] adds
    // nothing, so a direction is only rotated while a position is also moved.
    const float* m = g_drawSettings.view.m;
    for (int c = 0; c < 3; ++c)
        out[c] = v.x * m[c] + v.y * m[4 + c] + v.z * m[8 + c] + w * m[12 + c];
    out[3] = w;
}

// The seven vertex registers, three pixel registers and two booleans of lights 0 to 3.
void LightRegisters(gpu::Device& device, const gpu::Light& l, int index) {
    // The layout is: v[0] view-space position, v[1] view-space direction, v[2] to v[4] diffuse,
    // specular and ambient, v[5] squared range, falloff and the first two attenuations, and v[6]
    // the third attenuation, the cosine of half the outer cone and the reciprocal of the gap
    // between the two half-cone cosines.
    float v[7][4];
    ThroughView(l.position, 1.0f, v[0]);
    ThroughView(l.direction, 0.0f, v[1]);
    Colour(l.diffuse, v[2]);
    Colour(l.specular, v[3]);
    Colour(l.ambient, v[4]);
    v[5][0] = l.range * l.range;
    v[5][1] = l.falloff;
    v[5][2] = l.attenuation0;
    v[5][3] = l.attenuation1;
    // For example, phi of pi/2 gives 0.707 and theta of pi/3 gives cos(pi/6) = 0.866, so v[6][2]
    // is 1 / 0.159, about 6.3.
    const float outer = std::cos(l.phi * 0.5f);
    v[6][0] = l.attenuation2;
    v[6][1] = outer;
    v[6][2] = 1.0f / (std::cos(l.theta * 0.5f) - outer);
    v[6][3] = 0.0f;
    // Light 0 fills vertex registers 14 to 20 and light 3 fills 35 to 41. The pixel write takes
    // only diffuse, specular and ambient, so light 0 uses pixel registers 9 to 11 and light 3 uses
    // 18 to 20.
    VertexRegisters(14 + 7 * index, &v[0][0], 7);
    PixelRegisters(9 + 3 * index, &v[2][0], 3);
    // These go to boolean registers 5+3i and 6+3i; register 4+3i holds the enable flag that
    // EnableLightD3D writes.
    const int flags[2] = {l.type == 1 || l.type == 2, l.type == 2};
    device.SetVertexShaderConstantB(std::uint32_t(5 + 3 * index), flags, 2);
}

// Two bits per light 0 to 3 that the shaders light with: 0 off, 1 directional, 2 point, 3 spot
// (the device's light types 3, 1 and 2).
void UpdateLightShaderSelection() {
    DeviceStateCache& c = g_stateCache;
    int selection = 0;
    for (int i = 0; i < 4; ++i) {
        if (!c.lightEnabled[i]) continue;
        const std::uint32_t type = c.lights[i].type;
        // For example, light 0 of type 3 and light 2 of type 2, both enabled, give 1 | 3 << 4 =
        // 49.
        const int kind = type == 3 ? 1 : type == 1 ? 2 : type == 2 ? 3 : 0;
        selection |= kind << (2 * i);
    }
    c.lightShaderSelection = selection;
}

}  // namespace

void PushLightColoursToShaders() {
    const DeviceStateCache& c = g_stateCache;
    const gpu::Material& m = c.material;
    // Only lights up to the highest enabled index are visited. For lights 0 to 3, this overwrites
    // the raw ambient that LightRegisters stored at vertex 18+7i and pixel 11+3i with its product
    // by the material's ambient.
    for (int i = 0; i <= c.highestEnabledLight && i < 256; ++i) {
        if (!c.lightEnabled[i]) continue;
        float product[4];
        Product(c.lights[i].ambient, m.ambient, product);
        VertexRegisters(18 + 7 * i, product, 1);
        PixelRegisters(11 + 3 * i, product, 1);
    }
    const gpu::ColorValue ambient{c.ambient[0], c.ambient[1], c.ambient[2], c.ambient[3]};
    float global[4];
    Product(ambient, m.ambient, global);
    global[0] += m.emissive.r;
    global[1] += m.emissive.g;
    global[2] += m.emissive.b;
    global[3] += m.emissive.a;
    VertexRegisters(1, global, 1);
    PixelRegisters(1, global, 1);
}

// Returns 0 when there is no device. The batch is flushed first so that vertices already queued
// are drawn under the old light. An index outside 0 to 255 is not cached but still reaches the
// device. The colour push must follow LightRegisters so that it replaces the raw ambient.
int SetLightD3D(const gpu::Light& light, int index) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    FlushVertexBatch();
    if (index >= 0 && index <= 255) g_stateCache.lights[index] = light;
    if (index >= 0 && index <= 3) {
        LightRegisters(*device, light, index);
        PushLightColoursToShaders();
    }
    UpdateLightShaderSelection();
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
        // When the highest enabled light is switched off, the scan moves down to the next enabled
        // light, or to 0 when none is left. For example, with lights 1 and 5 on, disabling 5 makes
        // the highest light 1.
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
    PushLightColoursToShaders();
    // Boolean register 4+3i is written only when programmable shaders are on.
    if (index >= 0 && index <= 3 && c.programmableShaders) {
        const int flag = enable ? 1 : 0;
        device->SetVertexShaderConstantB(std::uint32_t(4 + 3 * index), &flag, 1);
    }
    UpdateLightShaderSelection();
    return gpu::Succeeded(device->LightEnable(std::uint32_t(index), enable != 0)) ? 0 : -1;
}

int SetMaterialD3D(const gpu::Material& material) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    // An unchanged material returns before the flush unless a forced refresh is set.
    if (SameMaterial(material, g_stateCache.material) && !g_stateCache.forcedRefresh) return 0;
    FlushVertexBatch();
    g_stateCache.material = material;
    // Diffuse, specular and power go to vertex registers 11 to 13 and pixel registers 2 to 4. The
    // colour push follows because every light's ambient product depends on the material.
    float registers[3][4];
    Colour(material.diffuse, registers[0]);
    Colour(material.specular, registers[1]);
    const float power[4] = {material.power, 0.0f, 0.0f, 0.0f};
    std::memcpy(registers[2], power, sizeof power);
    VertexRegisters(11, &registers[0][0], 3);
    PixelRegisters(2, &registers[0][0], 3);
    PushLightColoursToShaders();
    return gpu::Succeeded(device->SetMaterial(material)) ? 0 : -1;
}

int SetAmbientColourD3D(std::uint32_t colour) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    DeviceStateCache& c = g_stateCache;
    if (colour == c.ambientColour && !c.forcedRefresh) return 0;
    FlushVertexBatch();
    c.ambientColour = colour;
    // For example, 0x80FF4000 gives red 1.0, green 64/255 ≈ 0.251, blue 0 and alpha 128/255 ≈
    // 0.502.
    c.ambient[0] = float((colour >> 16) & 0xFF) / 255.0f;
    c.ambient[1] = float((colour >> 8) & 0xFF) / 255.0f;
    c.ambient[2] = float(colour & 0xFF) / 255.0f;
    c.ambient[3] = float(colour >> 24) / 255.0f;
    PushLightColoursToShaders();
    return gpu::Succeeded(device->SetRenderState(gpu::RenderState::Ambient, colour)) ? 0 : -1;
}

// Unlike the light setters, this returns -1 when there is no device. The viewport is reset to
// cover the whole new surface, with depth from 0 to 1.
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

// Returns 0 at once when the buffer already exists. The scene is ended before the surface is
// created, and the back buffer is copied in so that what was already drawn carries over.
int EnsureSubBackBuffer() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    if (g_device.subBackBuffer != gpu::SurfaceId::None) return 0;
    FlushVertexBatch();
    EndSceneIfOpen();
    if (CreateSubBackBuffer() != 0) return -1;
    device->StretchRect(g_device.backBuffer, nullptr, g_device.subBackBuffer, nullptr,
                        gpu::TextureFilter::None);
    // Forcing a refresh makes SetRenderTargetSurface act even when the cache already names this
    // surface; the caller's own setting is put back afterwards.
    const int forced = g_stateCache.forcedRefresh;
    g_stateCache.forcedRefresh = 1;
    SetRenderTargetSurface(g_device.subBackBuffer);
    g_stateCache.forcedRefresh = forced;
    return 0;
}
