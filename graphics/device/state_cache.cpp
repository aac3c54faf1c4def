// The device-state cache. Every cached setter goes through one helper that compares with the
// remembered value (unless a forced refresh runs), flushes the vertex batch, sends, remembers
// and maps the device's result.
#include "graphics/device/state_cache.h"

#include <cstring>
#include <type_traits>

#include "graphics/device/blend_state.h"
#include "graphics/device/lights_d3d.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "system/log.h"

// The one cache every setter below compares against and updates. While forcedRefresh is set, all
// comparisons are skipped.
DeviceStateCache g_stateCache;

namespace {

using gpu::RenderState;

// Euler's number, placed as the fourth fog constant beside the density.
constexpr float kFogE = 2.7182817f;

// The device takes float states as 32-bit values, so the float's bits are copied rather than
// converted. memcpy avoids reading the float through an integer pointer.
std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// What a cached setter returns after sending: the device's result (-1 on failure), or 0
// whatever the device says.
enum class Report { Result, Zero };

// Compare, flush, send, remember: the one path of every cached value. `noDevice` is the
// result without a device.
template <class T, class Send>
int SendCached(T& remembered, const T& value, int noDevice, Report report, Send send) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return noDevice;
    // A forced refresh sends even matching values, which is how ResendDeviceState pushes the whole
    // cache to the device.
    if (remembered == value && !g_stateCache.forcedRefresh) return 0;
    // Queued vertices must be drawn under the old state before it changes.
    FlushVertexBatch();
    const gpu::Result result = send(*device);
    // The value is remembered even when the send fails, so an identical retry is skipped.
    // Report::Zero hides the failure from the caller.
    remembered = value;
    return report == Report::Result && !gpu::Succeeded(result) ? -1 : 0;
}

template <class T>
int SendRenderState(T& remembered, T value, RenderState state, std::uint32_t deviceValue,
                    int noDevice, Report report) {
    // The remembered value is the caller's, while deviceValue is what the device receives. The two
    // can differ, as in the Z-enable and cull setters.
    return SendCached(remembered, value, noDevice, report, [&](gpu::Device& device) {
        return device.SetRenderState(state, deviceValue);
    });
}

// The filters of a library filter mode (0 point, 1 bilinear, 2 anisotropic).
struct FilterRow {
    std::uint32_t mag, min, mip;
};
// Indexed by filter mode, giving the mag, min and mip values sent to each sampler.
constexpr FilterRow kFilterRows[3] = {{1, 1, 0}, {2, 2, 0}, {2, 3, 2}};

void WriteFogConstants() {
    const DeviceStateCache& c = g_stateCache;
    const float span = c.fogEnd - c.fogStart;
    // For start 10 and end 110 the span is 100, giving {1.1, -0.01, density, e}. The first two are
    // arranged so that x + y·d equals (end − d) / (end − start). The result goes to vertex
    // register 10.
    const float values[4] = {c.fogEnd / span, -1.0f / span, c.fogDensity, kFogE};
    SetVertexConstants(10, values, 1);
}

// The constant copy at `first` and, with programmable shaders, the device.
template <class DeviceCall>
void SetConstants(float (*copy)[4], int limit, int first, const float* values, int count,
                  DeviceCall call) {
    // A displaced default set is restored in full before the new values go out, so the device ends
    // with the defaults plus this change.
    gpu::Device* device = GraphicsDevice();
    if (device && g_stateCache.programmableShaders) {
        if (g_stateCache.defaultsDisplaced) RestoreDefaultShaderConstants();
        call(*device);
    }
    // The range check guards only the stored copy. Each register is four floats, 16 bytes, so 2
    // registers at 35 fill rows 35 and 36.
    if (first < 0 || count <= 0 || first + count > limit) return;
    std::memcpy(copy[first], values, std::size_t(count) * 16);
}

// The matrix is transposed into four consecutive vertex registers. Projection uses 2 to 5 and view
// uses 6 to 9.
void SendTransposed(int first, const gpu::Matrix& m) {
    float transposed[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) transposed[i * 4 + j] = m.m[j * 4 + i];
    SetVertexConstants(first, transposed, 4);
}

// There is no device check here; both callers check first. The mode is recorded whether or not the
// send succeeds.
void SendAddress(gpu::SamplerState state, std::uint32_t CachedSampler::*field, int mode,
                 int sampler, gpu::Result& last) {
    gpu::Device* device = GraphicsDevice();
    last = device->SetSamplerState(std::uint32_t(sampler), state, std::uint32_t(mode));
    g_stateCache.samplers[sampler].*field = std::uint32_t(mode);
}

// Samplers above 7 are rejected. A negative sampler means all eight: the cache is skipped only
// when every sampler already holds the mode. They are then sent from 7 down to 0, and the result
// reported is sampler 0's.
int SetAddressState(gpu::SamplerState state, std::uint32_t CachedSampler::*field, int mode,
                    int sampler) {
    if (!GraphicsDevice()) return 0;
    if (sampler > 7) return -1;
    DeviceStateCache& c = g_stateCache;
    gpu::Result last = gpu::Result::Ok;
    if (sampler >= 0) {
        if (c.samplers[sampler].*field == std::uint32_t(mode) && !c.forcedRefresh) return 0;
        FlushVertexBatch();
        SendAddress(state, field, mode, sampler, last);
        return gpu::Succeeded(last) ? 0 : -1;
    }
    bool same = !c.forcedRefresh;
    for (const CachedSampler& s : c.samplers) same = same && s.*field == std::uint32_t(mode);
    if (same) return 0;
    FlushVertexBatch();
    for (CachedSampler& s : c.samplers) s.*field = std::uint32_t(mode);
    for (int i = 7; i >= 0; --i) SendAddress(state, field, mode, i, last);
    return gpu::Succeeded(last) ? 0 : -1;
}

// Each of the three filters is sent only when it differs from the cache, or always under a forced
// refresh. All three are then recorded.
void SendSamplerFilters(int sampler, const FilterRow& row) {
    gpu::Device* device = GraphicsDevice();
    CachedSampler& s = g_stateCache.samplers[sampler];
    const bool force = g_stateCache.forcedRefresh != 0;
    const std::uint32_t index = std::uint32_t(sampler);
    if (force || s.magFilter != row.mag)
        device->SetSamplerState(index, gpu::SamplerState::MagFilter, row.mag);
    if (force || s.minFilter != row.min)
        device->SetSamplerState(index, gpu::SamplerState::MinFilter, row.min);
    if (force || s.mipFilter != row.mip)
        device->SetSamplerState(index, gpu::SamplerState::MipFilter, row.mip);
    s.magFilter = row.mag;
    s.minFilter = row.min;
    s.mipFilter = row.mip;
}

void SendViewSpaceLights(const gpu::Matrix& view) {
    // Directions turn with the view's rotation only; positions move with the whole view
    // matrix of the draw settings.
    Matrix4 rotation;
    std::memcpy(rotation.m, view.m, sizeof rotation.m);
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    // Light i takes vertex registers 14 + 7i and the next one, position then direction. Light 3
    // lands at 35 and 36.
    for (int i = 0; i < 4; ++i) {
        const gpu::Light& light = g_stateCache.lights[i];
        Vector3 direction{light.direction.x, light.direction.y, light.direction.z};
        Vector3 position{light.position.x, light.position.y, light.position.z};
        Vector3Transform(&direction, &direction, &rotation);
        Vector3Transform(&position, &position, &g_drawSettings.view);
        const float values[8] = {position.x,  position.y,  position.z,  1.0f,
                                 direction.x, direction.y, direction.z, 0.0f};
        SetVertexConstants(14 + 7 * i, values, 2);
    }
}

}  // namespace

void BeginSceneIfNeeded() {
    DeviceStateCache& c = g_stateCache;
    // Each new scene zeroes drawStateTriple.
    if (!g_device.direct3D || !g_device.deviceCreated || c.inScene) return;
    g_device.direct3D->BeginScene();
    c.inScene = 1;
    c.drawStateTriple[0] = c.drawStateTriple[1] = c.drawStateTriple[2] = 0;
}

void EndSceneIfOpen() {
    gpu::Device* device = GraphicsDevice();
    // Nothing is sent without a device or an open scene, so repeated calls are harmless.
    if (!device || !g_stateCache.inScene) return;
    device->EndScene();
    g_stateCache.inScene = 0;
}

int SetZEnableState(int request) {
    // Only a request of 1 enables Z, but the raw request is remembered. A request of 2 disables Z
    // yet is not equal to a later 0, so the 0 is sent again. The Z setters return -1 without a
    // device and otherwise always 0.
    return SendRenderState(g_stateCache.zEnable, request, RenderState::ZEnable,
                           request == 1 ? 1u : 0u, -1, Report::Zero);
}
int SetZWriteState(int value) {
    return SendRenderState(g_stateCache.zWrite, value, RenderState::ZWriteEnable,
                           std::uint32_t(value), -1, Report::Zero);
}
int SetZFuncState(int value) {
    return SendRenderState(g_stateCache.zFunc, value, RenderState::ZFunc, std::uint32_t(value), -1,
                           Report::Zero);
}
int SetDepthBiasState(std::uint32_t value) {
    return SendRenderState(g_stateCache.depthBias, value, RenderState::DepthBias, value, -1,
                           Report::Zero);
}
int SetCullState(int code) {
    // Code 2 maps to clockwise, 0 to none and any other code to counter-clockwise. The code itself
    // is what the cache keeps.
    const std::uint32_t cull = code == 2   ? gpu::kCullCw
                               : code == 0 ? gpu::kCullNone
                                           : gpu::kCullCcw;
    return SendRenderState(g_stateCache.cullCode, code, RenderState::CullMode, cull, 0,
                           Report::Zero);
}
int SetLightingState(int on) {
    return SendRenderState(g_stateCache.lighting, on, RenderState::Lighting, std::uint32_t(on), 0,
                           Report::Result);
}
int SetShadeModeState(int mode) {
    return SendRenderState(g_stateCache.shadeMode, mode, RenderState::ShadeMode,
                           std::uint32_t(mode), 0, Report::Result);
}
int SetSpecularEnableState(int on) {
    return SendRenderState(g_stateCache.specularEnable, on, RenderState::SpecularEnable,
                           std::uint32_t(on), 0, Report::Result);
}
int SetDiffuseSourceState(int flag) {
    // Any non-zero flag sends 1 for the diffuse source. The specular setter below sends 2.
    return SendRenderState(g_stateCache.diffuseSource, flag, RenderState::DiffuseMaterialSource,
                           flag ? 1u : 0u, 0, Report::Result);
}
int SetSpecularSourceState(int flag) {
    return SendRenderState(g_stateCache.specularSource, flag, RenderState::SpecularMaterialSource,
                           flag ? 2u : 0u, 0, Report::Result);
}
int SetFogEnableState(int on) {
    return SendRenderState(g_stateCache.fogEnable, on, RenderState::FogEnable, std::uint32_t(on), 0,
                           Report::Result);
}
int SetFogModeState(int mode) {
    // With programmable shaders, four boolean constants follow the mode. Mode 1 gives {0, 1, 0,
    // 1}, and mode 3 gives {1, 0, 0, 1}. They go out inside the send, so only on a change or a
    // forced refresh.
    return SendCached(g_stateCache.fogMode, mode, 0, Report::Result, [&](gpu::Device& device) {
        if (g_stateCache.programmableShaders) {
            const int flags[4] = {mode == 3, mode == 1, mode == 2, mode != 0};
            device.SetVertexShaderConstantB(0, flags, 4);
        }
        return device.SetRenderState(RenderState::FogVertexMode, std::uint32_t(mode));
    });
}
int SetFogColorState(std::uint32_t color) {
    return SendRenderState(g_stateCache.fogColor, color, RenderState::FogColor, color, 0,
                           Report::Result);
}

// There is no early return: the batch is flushed on every call. Each changed end rewrites the fog
// constants, so a change to both writes them twice. The first write pairs the new start with the
// old end; the second has both new values. Always returns 0.
int SetFogRangeState(float start, float end) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    DeviceStateCache& c = g_stateCache;
    FlushVertexBatch();
    if (c.fogStart != start || c.forcedRefresh) {
        c.fogStart = start;
        device->SetRenderState(RenderState::FogStart, FloatBits(start));
        WriteFogConstants();
    }
    if (c.fogEnd != end || c.forcedRefresh) {
        c.fogEnd = end;
        device->SetRenderState(RenderState::FogEnd, FloatBits(end));
        WriteFogConstants();
    }
    return 0;
}

int SetFogDensityState(float density) {
    return SendCached(g_stateCache.fogDensity, density, 0, Report::Result,
                      [&](gpu::Device& device) {
                          // Stored before WriteFogConstants, which reads the density from the
                          // cache. SendCached would only store it after the send.
                          g_stateCache.fogDensity = density;
                          WriteFogConstants();
                          return device.SetRenderState(RenderState::FogDensity, FloatBits(density));
                      });
}

int SetFilterState(int mode) {
    if (!GraphicsDevice()) return -1;
    if (mode < 0 || mode > 2) return -1;
    DeviceStateCache& c = g_stateCache;
    if (c.filterMode == mode && !c.forcedRefresh) return 0;
    FlushVertexBatch();
    // Only the first stageCount samplers are set, capped at kStageCount. With stageCount 0, only
    // filterMode is recorded.
    for (int i = 0; i < c.stageCount && i < gpu::kStageCount; ++i)
        SendSamplerFilters(i, kFilterRows[mode]);
    c.filterMode = mode;
    return 0;
}

int SetMaxAnisotropyState(int value) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    DeviceStateCache& c = g_stateCache;
    // The comparison uses the unclamped request. A request of 0 against a cached 1 passes here, is
    // clamped to 1, and then every sampler is skipped as already equal.
    if (c.maxAnisotropy == value && !c.forcedRefresh) return 0;
    if (value < 1) value = 1;
    FlushVertexBatch();
    for (int i = 0; i < c.stageCount && i < gpu::kStageCount; ++i) {
        CachedSampler& s = c.samplers[i];
        if (s.maxAnisotropy == std::uint32_t(value) && !c.forcedRefresh) continue;
        device->SetSamplerState(std::uint32_t(i), gpu::SamplerState::MaxAnisotropy,
                                std::uint32_t(value));
        s.maxAnisotropy = std::uint32_t(value);
    }
    c.maxAnisotropy = value;
    return 0;
}

int SetAddressUState(int mode, int sampler) {
    return SetAddressState(gpu::SamplerState::AddressU, &CachedSampler::addressU, mode, sampler);
}
int SetAddressVState(int mode, int sampler) {
    return SetAddressState(gpu::SamplerState::AddressV, &CachedSampler::addressV, mode, sampler);
}

int SetTextureTransformState(int stage, int on, const gpu::Matrix& matrix) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    DeviceStateCache& c = g_stateCache;
    const auto transform = [](int s) {
        return gpu::TransformType(std::uint32_t(gpu::TransformType::Texture0) + std::uint32_t(s));
    };
    // Stage -1 sets the first four stages and always sends, ignoring the cache.
    if (stage == -1) {
        FlushVertexBatch();
        for (int s = 0; s < 4; ++s) {
            if (on == 1) {
                device->SetTextureStageState(std::uint32_t(s),
                                             gpu::StageState::TextureTransformFlags,
                                             gpu::kTextureTransformCount3);
                device->SetTransform(transform(s), matrix);
            } else {
                device->SetTextureStageState(std::uint32_t(s),
                                             gpu::StageState::TextureTransformFlags,
                                             gpu::kTextureTransformDisable);
            }
            c.textureTransforms[s].on = on;
            c.textureTransforms[s].matrix = matrix;
        }
        return 0;
    }
    if (stage < 0 || stage >= gpu::kStageCount) return 0;
    CachedTextureTransform& t = c.textureTransforms[stage];
    // A stage already off is left alone when asked for off. Only `on == 1` switches a stage on;
    // any other value sends disable, but that value is still stored.
    if (!t.on && !on) return 0;
    FlushVertexBatch();
    if (on == 1) {
        // A stage already on receives only the new matrix; its transform flags are kept.
        if (!t.on)
            device->SetTextureStageState(std::uint32_t(stage),
                                         gpu::StageState::TextureTransformFlags,
                                         gpu::kTextureTransformCount3);
        device->SetTransform(transform(stage), matrix);
    } else {
        device->SetTextureStageState(std::uint32_t(stage), gpu::StageState::TextureTransformFlags,
                                     gpu::kTextureTransformDisable);
    }
    t.on = on;
    t.matrix = matrix;
    return 0;
}

// Nothing reaches the device here. blendDirty marks that the blend setup must be rebuilt, which
// SetInitialDeviceState and ResendDeviceState do through ApplyBlendState.
int SetBlendInputs(int blendMode, int imageAlpha, int oneBitAlpha) {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    if (c.blendMode == blendMode && c.imageAlpha == imageAlpha && c.oneBitAlpha == oneBitAlpha &&
        !c.forcedRefresh)
        return 0;
    FlushVertexBatch();
    c.blendMode = blendMode;
    c.imageAlpha = imageAlpha;
    c.oneBitAlpha = oneBitAlpha;
    c.blendDirty = 1;
    return 0;
}

int SetImageTexture(gpu::TextureId texture) {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    // No forced-refresh test is made here, which is why ResendDeviceState first clears
    // imageTexture to None. The texture is only recorded and marked dirty.
    if (c.imageTexture == texture) return 0;
    FlushVertexBatch();
    c.textureDirty = 1;
    // Blend setup is redone only when the image texture appears or disappears, not when one
    // texture replaces another.
    if ((c.imageTexture == gpu::TextureId::None) != (texture == gpu::TextureId::None))
        c.blendDirty = 1;
    c.imageTexture = texture;
    return 0;
}

int SetBlendTexture(gpu::TextureId texture, int parameter, int range) {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    bool same = c.blendTexture == texture;
    // With no blend texture, parameter and range take no part in the comparison. A value of -1
    // keeps the stored parameter or range.
    if (texture != gpu::TextureId::None)
        same = same && c.blendParam == parameter && c.blendRange == range;
    if (same && !c.forcedRefresh) return 0;
    FlushVertexBatch();
    c.blendTexture = texture;
    if (parameter != -1) c.blendParam = parameter;
    if (range != -1) c.blendRange = range;
    c.blendDirty = 1;
    return 0;
}

int SetViewportState(const gpu::Viewport& viewport) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    DeviceStateCache& c = g_stateCache;
    const gpu::Viewport& v = c.viewport;
    if (v.x == viewport.x && v.y == viewport.y && v.width == viewport.width &&
        v.height == viewport.height && !c.forcedRefresh)
        return 0;
    FlushVertexBatch();
    // The open scene is ended before the viewport changes.
    EndSceneIfOpen();
    const gpu::Result result = device->SetViewport(viewport);
    // On failure the cache keeps the old viewport, so an identical call is tried again. The
    // logging call's return becomes the result.
    if (!gpu::Succeeded(result)) {
        return WriteLogFormat("ビューポートのセットに失敗しました ErrorCode %x",
                              static_cast<unsigned>(result));
    }
    c.viewport = viewport;
    return 0;
}

int SetScissorState(const gpu::Rect& rect) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    DeviceStateCache& c = g_stateCache;
    const gpu::Rect& s = c.scissor;
    if (s.left == rect.left && s.right == rect.right && s.top == rect.top &&
        s.bottom == rect.bottom && !c.forcedRefresh)
        return 0;
    FlushVertexBatch();
    EndSceneIfOpen();
    device->SetScissorRect(rect);
    c.scissor = rect;
    return 0;
}

int SetBlendRenderState(std::uint32_t& remembered, gpu::RenderState state, std::uint32_t value) {
    // The caller supplies which cached field backs the state. Failure returns -1, as does a call
    // without a device.
    return SendRenderState(remembered, value, state, value, -1, Report::Result);
}

int SetStageState(int stage, gpu::StageState state, std::uint32_t value) {
    if (stage < 0 || stage >= gpu::kStageCount) return -1;
    CachedStage& s = g_stateCache.stages[stage];
    const auto send = [&](auto& remembered) {
        using Field = std::remove_reference_t<decltype(remembered)>;
        // Field(value) converts the value to the cached field's type for the comparison, while the
        // device always receives the raw value.
        return SendCached(remembered, Field(value), -1, Report::Result, [&](gpu::Device& device) {
            return device.SetTextureStageState(std::uint32_t(stage), state, value);
        });
    };
    switch (state) {
        case gpu::StageState::ColorOp:
            return send(s.colorOp);
        case gpu::StageState::ColorArg1:
            return send(s.colorArg1);
        case gpu::StageState::ColorArg2:
            return send(s.colorArg2);
        case gpu::StageState::AlphaOp:
            return send(s.alphaOp);
        case gpu::StageState::AlphaArg1:
            return send(s.alphaArg1);
        case gpu::StageState::AlphaArg2:
            return send(s.alphaArg2);
        case gpu::StageState::TexCoordIndex:
            return send(s.texCoordIndex);
        // Stage states without a cached field are refused and never sent.
        default:
            return -1;
    }
}

int SetStageTexture(int stage, gpu::TextureId texture) {
    if (stage < 0 || stage >= gpu::kStageCount) return -1;
    return SendCached(
        g_stateCache.stages[stage].texture, texture, -1, Report::Result,
        [&](gpu::Device& device) { return device.SetTexture(std::uint32_t(stage), texture); });
}

// Not cached: every call flushes and sends.
int SetDitherState(int on) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    FlushVertexBatch();
    return gpu::Succeeded(device->SetRenderState(RenderState::DitherEnable, on ? 1u : 0u)) ? 0 : -1;
}

// Not cached. The view also goes to registers 6 to 9, and the light positions and directions are
// rewritten because they are kept in view space.
int SetViewTransformD3D(const gpu::Matrix& matrix) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    device->SetTransform(gpu::TransformType::View, matrix);
    SendTransposed(6, matrix);
    SendViewSpaceLights(matrix);
    return 0;
}

int SetProjectionTransformD3D(const gpu::Matrix& matrix) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    device->SetTransform(gpu::TransformType::Projection, matrix);
    SendTransposed(2, matrix);
    return 0;
}

void SetVertexConstants(int first, const float* values, int count) {
    SetConstants(g_stateCache.vertexConstants, 256, first, values, count, [&](gpu::Device& d) {
        d.SetVertexShaderConstantF(std::uint32_t(first), values, std::uint32_t(count));
    });
}

void SetPixelConstants(int first, const float* values, int count) {
    SetConstants(g_stateCache.pixelConstants, 32, first, values, count, [&](gpu::Device& d) {
        d.SetPixelShaderConstantF(std::uint32_t(first), values, std::uint32_t(count));
    });
}

void RestoreDefaultShaderConstants() {
    gpu::Device* device = GraphicsDevice();
    DeviceStateCache& c = g_stateCache;
    if (!device || !c.programmableShaders || !c.defaultsDisplaced) return;
    // Re-uploads the full copies, all 256 vertex and 32 pixel registers, then clears the flag so
    // SetConstants skips the restore until it is set again.
    device->SetVertexShaderConstantF(0, &c.vertexConstants[0][0], 256);
    device->SetPixelShaderConstantF(0, &c.pixelConstants[0][0], 32);
    c.defaultsDisplaced = 0;
}

int ResetTexCoordIndices() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    DeviceStateCache& c = g_stateCache;
    for (int s = 0; s < gpu::kStageCount; ++s) {
        // Stage s is set to read texture coordinate set s, sent only where the cache differs or
        // under a forced refresh.
        if (c.stages[s].texCoordIndex == std::uint32_t(s) && !c.forcedRefresh) continue;
        device->SetTextureStageState(std::uint32_t(s), gpu::StageState::TexCoordIndex,
                                     std::uint32_t(s));
        c.stages[s].texCoordIndex = std::uint32_t(s);
    }
    return 0;
}

int SetLightWithEnable(int index, int enable, const gpu::Light& light) {
    if (!GraphicsDevice()) return 0;
    // Light data is sent only when enabling. Disabling only switches the light off, leaving its
    // data on the device.
    if (enable == 1) SetLightD3D(light, index);
    EnableLightD3D(index, enable);
    return 0;
}

void SetInitialDeviceState() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return;
    DeviceStateCache& c = g_stateCache;
    PrefillVertexBatch(1);
    DrawSettings& settings = g_drawSettings;
    const FilterRow row =
        c.filterMode >= 0 && c.filterMode <= 2 ? kFilterRows[c.filterMode] : FilterRow{0, 0, 0};
    for (int i = 0; i < gpu::kStageCount; ++i) {
        for (int axis = 0; axis < 2; ++axis)
            if (settings.textureAddress[i][axis] == 0) settings.textureAddress[i][axis] = 3;
        CachedSampler& s = c.samplers[i];
        s.addressU = std::uint32_t(settings.textureAddress[i][0]);
        s.addressV = std::uint32_t(settings.textureAddress[i][1]);
        device->SetSamplerState(std::uint32_t(i), gpu::SamplerState::AddressU, s.addressU);
        device->SetSamplerState(std::uint32_t(i), gpu::SamplerState::AddressV, s.addressV);
        // A held mode of 3 (none yet) keeps the remembered filters; filters never set are
        // point, since 0 would switch sampling off.
        if (c.filterMode >= 0 && c.filterMode <= 2) {
            s.magFilter = row.mag;
            s.minFilter = row.min;
            s.mipFilter = row.mip;
        } else {
            if (s.magFilter == 0) s.magFilter = 1;
            if (s.minFilter == 0) s.minFilter = 1;
        }
        device->SetSamplerState(std::uint32_t(i), gpu::SamplerState::MagFilter, s.magFilter);
        device->SetSamplerState(std::uint32_t(i), gpu::SamplerState::MinFilter, s.minFilter);
        device->SetSamplerState(std::uint32_t(i), gpu::SamplerState::MipFilter, s.mipFilter);
        s.maxAnisotropy = 1;
    }
    device->SetRenderState(RenderState::CullMode, gpu::kCullNone);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::ShadeMode, gpu::kShadeFlat);
    device->SetRenderState(RenderState::DitherEnable, 0);
    device->SetRenderState(RenderState::SpecularEnable, 1);
    device->SetRenderState(RenderState::AmbientMaterialSource, 0);
    device->SetRenderState(RenderState::FogEnable, 0);
    device->SetRenderState(RenderState::FogVertexMode, 0);
    device->SetRenderState(RenderState::FogColor, 0);
    device->SetRenderState(RenderState::FogStart, FloatBits(0.0f));
    device->SetRenderState(RenderState::FogEnd, FloatBits(1.0f));

    // The cache is filled after the device calls. States not sent in this function, such as the Z
    // states, are only recorded here.
    c.blend = CachedBlendStates{};
    // With stageCount 0, SetFilterState and SetMaxAnisotropyState change no sampler until the
    // count is raised.
    c.stageCount = 0;
    for (CachedStage& stage : c.stages)
        stage = CachedStage{gpu::TextureId::None, 0, 2, 0, 1, 2, 0, 1};
    c.forcedRefresh = 0;
    c.inScene = 0;
    c.zEnable = 1;
    c.zWrite = 0;
    c.zFunc = gpu::kCmpLessEqual;
    c.depthBias = 0;
    c.cullCode = 0;
    c.lighting = 1;
    c.shadeMode = 1;
    c.specularEnable = 1;
    c.fogEnable = 0;
    c.fogMode = 0;
    c.fogColor = 0;
    c.fogStart = 0.0f;
    c.fogEnd = 1.0f;
    // Mode 3 matches no valid request, so the next SetFilterState with 0, 1 or 2 always reaches
    // the samplers.
    c.filterMode = 3;
    c.maxAnisotropy = 1;
    c.imageTexture = gpu::TextureId::None;
    c.blendTexture = gpu::TextureId::None;
    c.blendParam = -1;
    c.blendMode = c.imageAlpha = c.oneBitAlpha = c.brightFlag = c.paramFlag = 0;
    c.blendDirty = 1;
    c.textureDirty = 0;
    c.drawNothing = 0;
    // Render target and viewport start as the full back buffer at the stored size: 640 by 480 when
    // the size is unset.
    c.renderTarget = g_device.backBuffer;
    c.viewport = gpu::Viewport{
        0, 0, std::uint32_t(ScreenWidth()), std::uint32_t(ScreenHeight()), 0.0f, 1.0f};
    c.diffuseColor = 0xFFFFFFFF;
    PrefillVertexBatch(1);

    ReapplyDeviceStates();
    BeginSceneIfNeeded();
    PrepareDrawState(nullptr, gpu::TextureId::None, 0);
    // blendDirty is set above, so the blend setup is always applied once the scene is open.
    if (c.blendDirty || c.textureDirty) ApplyBlendState(0);
}

// Pushes the whole cache to the device again. forcedRefresh makes each cached setter send even
// though it is handed the value it already holds. Returns -1 without a device, otherwise 0.
int ResendDeviceState() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    DeviceStateCache& c = g_stateCache;
    const DrawSettings& settings = g_drawSettings;
    device->SetRenderState(RenderState::DitherEnable, 0);
    c.forcedRefresh = 1;
    c.imageTexture = gpu::TextureId::None;
    // Pending vertices are discarded rather than drawn before the state is rebuilt.
    EmptyVertexBatch();

    SetBlendInputs(c.blendMode, c.imageAlpha, c.oneBitAlpha);
    SetCullState(c.cullCode);
    SetFilterState(c.filterMode);
    SetBlendInputs(c.blendMode, c.imageAlpha, c.oneBitAlpha);
    SetShadeModeState(c.shadeMode);
    SetMaxAnisotropyState(c.maxAnisotropy);
    SetCullState(c.cullCode);
    for (int i = 0; i < gpu::kStageCount; ++i) {
        SetAddressUState(int(c.samplers[i].addressU), i);
        SetAddressVState(int(c.samplers[i].addressV), i);
    }
    for (int i = 0; i < gpu::kStageCount; ++i) {
        const CachedTextureTransform t = c.textureTransforms[i];
        // Sent whatever the remembered flag says: the new device knows nothing yet.
        device->SetTextureStageState(
            std::uint32_t(i), gpu::StageState::TextureTransformFlags,
            t.on ? gpu::kTextureTransformCount3 : gpu::kTextureTransformDisable);
        if (t.on)
            device->SetTransform(
                gpu::TransformType(std::uint32_t(gpu::TransformType::Texture0) + std::uint32_t(i)),
                t.matrix);
    }
    SetFogEnableState(c.fogEnable);
    SetFogModeState(c.fogMode);
    SetFogColorState(c.fogColor);
    SetFogRangeState(c.fogStart, c.fogEnd);
    SetFogDensityState(c.fogDensity);
    SetZEnableState(c.zEnable);
    SetZWriteState(c.zWrite);
    SetZFuncState(c.zFunc);
    SetDepthBiasState(c.depthBias);
    SetWorldMatrix(&settings.world);
    SetViewMatrix(&settings.view);
    SetProjectionMatrix(&settings.projection);
    SetScreenMatrix(&settings.screen);
    SetMaterialD3D(c.material);
    SetSpecularEnableState(c.specularEnable);
    SetDiffuseSourceState(c.diffuseSource);
    SetSpecularSourceState(c.specularSource);
    SetAmbientColourD3D(c.ambientColour);
    SetLightingState(c.lighting);
    // Lights of type 0 are skipped entirely, neither set nor enabled.
    for (int i = 0; i < 256; ++i) {
        if (c.lights[i].type == 0) continue;
        SetLightD3D(c.lights[i], i);
        EnableLightD3D(i, c.lightEnabled[i]);
    }
    const IntRect& r = settings.region;
    // The viewport comes from the draw settings' region: {10, 20, 330, 260} gives x 10, y 20,
    // width 320 and height 240.
    SetViewportState(gpu::Viewport{std::uint32_t(r.left), std::uint32_t(r.top),
                                   std::uint32_t(r.right - r.left), std::uint32_t(r.bottom - r.top),
                                   0.0f, 1.0f});
    SetScissorState(gpu::Rect{r.left, r.top, r.right, r.bottom});
    ResetTexCoordIndices();
    ApplyBlendState(0);
    ReapplyDeviceStates();
    // Cleared only at the end, so every setter above compares nothing.
    c.forcedRefresh = 0;
    return 0;
}

int ChangeFogMode(int mode) {
    DrawSettings& settings = g_drawSettings;
    const bool d3d = GraphicsDevice() != nullptr;
    // Returns early only when both the draw settings and, with a device, the cache already hold
    // the mode. Otherwise the settings are updated even without a device.
    if (settings.fogMode == mode && (!d3d || g_stateCache.fogMode == mode)) return 0;
    FlushVertexBatch();
    settings.fogMode = mode;
    if (d3d) SetFogModeState(mode);
    return 0;
}

int ChangeFogColor(int red, int green, int blue) {
    // Each channel is masked to 8 bits and alpha is forced to FF. Red 255, green 128 and blue 0
    // give 0xFFFF8000.
    const std::uint32_t color = 0xFF000000u | std::uint32_t(red & 255) << 16 |
                                std::uint32_t(green & 255) << 8 | std::uint32_t(blue & 255);
    DrawSettings& settings = g_drawSettings;
    const bool d3d = GraphicsDevice() != nullptr;
    if (settings.fogColor == color && (!d3d || g_stateCache.fogColor == color)) return 0;
    FlushVertexBatch();
    settings.fogColor = color;
    if (d3d) SetFogColorState(color);
    return 0;
}

int ChangeFogRange(float start, float end) {
    DrawSettings& settings = g_drawSettings;
    const bool d3d = GraphicsDevice() != nullptr;
    // Both ends must match in the settings and, with a device, in the cache for the call to be
    // skipped.
    if (settings.fogStart == start && settings.fogEnd == end &&
        (!d3d || (g_stateCache.fogStart == start && g_stateCache.fogEnd == end)))
        return 0;
    FlushVertexBatch();
    settings.fogStart = start;
    settings.fogEnd = end;
    if (d3d) SetFogRangeState(start, end);
    return 0;
}
