// The device-state cache of the Direct3D path: every render state, sampler state, texture
// transform, viewport, scissor rectangle and shader constant goes through it, is sent only when
// it differs from what the device holds (or while a forced refresh runs), and flushes the vertex
// batch first, so queued vertices are drawn under the state they were queued with. It also owns
// the scene bracket, the initial device state and the public fog settings. Not a public header
// except for the fog calls.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

namespace gpu = platform::gpu;

struct CachedSampler {
    std::uint32_t magFilter = 0, minFilter = 0, mipFilter = 0;
    std::uint32_t maxAnisotropy = 1;
    std::uint32_t addressU = 0, addressV = 0;
};

struct CachedStage {
    gpu::TextureId texture = gpu::TextureId::None;
    std::uint32_t texCoordIndex = 0;
    std::uint16_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    std::uint16_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
};

struct CachedTextureTransform {
    int on = 0;
    gpu::Matrix matrix;
};

// The blend states kept by the blend-state application.
struct CachedBlendStates {
    std::uint32_t alphaTestEnable = 0, alphaRef = 0, alphaFunc = 0, alphaBlendEnable = 0;
    std::uint32_t textureFactor = 0, srcBlend = 0, destBlend = 0, blendOp = 0;
};

struct DeviceStateCache {
    int forcedRefresh = 0;
    int inScene = 0;
    int drawStateTriple[3] = {};  // last three arguments of the per-draw state preparation
    int zEnable = 0, zWrite = 0, zFunc = 0;
    std::uint32_t depthBias = 0;
    int cullCode = 0;
    int lighting = 0, shadeMode = 0, specularEnable = 0;
    int diffuseSource = 0, specularSource = 0;
    int fogEnable = 0, fogMode = 0;
    std::uint32_t fogColor = 0;
    float fogStart = 0.0f, fogEnd = 0.0f, fogDensity = 0.0f;
    int filterMode = 3;  // 3: no mode yet, so the next request is always sent
    int maxAnisotropy = 1;
    CachedSampler samplers[gpu::kStageCount];
    CachedTextureTransform textureTransforms[gpu::kStageCount];
    gpu::TextureId imageTexture = gpu::TextureId::None;
    gpu::TextureId blendTexture = gpu::TextureId::None;
    int blendParam = -1, blendRange = 0;
    int blendMode = 0, imageAlpha = 0, oneBitAlpha = 0, brightFlag = 0, paramFlag = 0;
    int blendDirty = 1, textureDirty = 0;
    int drawNothing = 0;
    CachedBlendStates blend;
    int stageCount = 0;
    CachedStage stages[gpu::kStageCount];
    std::uint32_t fvf = 0;
    // Shaders and vertex declaration bound on the device; the per-draw state preparation
    // unbinds the shaders unless a draw asks to keep them.
    gpu::VertexShaderId vertexShader = gpu::VertexShaderId::None;
    gpu::PixelShaderId pixelShader = gpu::PixelShaderId::None;
    gpu::VertexDeclId vertexDeclaration = gpu::VertexDeclId::None;
    // Which lighting the library's vertex shaders must do: two bits per light 0 to 3 (0 off,
    // 1 directional, 2 point, 3 spot), kept by the light calls.
    int lightShaderSelection = 0;
    gpu::SurfaceId renderTarget = gpu::SurfaceId::None;
    gpu::Viewport viewport;
    gpu::Rect scissor;
    std::uint32_t diffuseColor = 0xFFFFFFFF;
    // Lights, material and ambient colour as last sent.
    gpu::Light lights[256];
    int lightEnabled[256] = {};
    int highestEnabledLight = 0;
    gpu::Material material;
    std::uint32_t ambientColour = 0;  // 0xAARRGGBB as last set
    float ambient[4] = {};            // the same as red, green, blue, alpha floats
    // Shader-constant copies of the programmable path.
    float vertexConstants[256][4] = {};
    float pixelConstants[32][4] = {};
    int defaultsDisplaced = 0;
    int programmableShaders = 0;  // the device runs the library's shaders
};

extern DeviceStateCache g_stateCache;

// Scene bracket.
void BeginSceneIfNeeded();
void EndSceneIfOpen();

// Cached setters; each returns at once without a device.
int SetZEnableState(int request);
int SetZWriteState(int value);
int SetZFuncState(int value);
int SetDepthBiasState(std::uint32_t value);
int SetCullState(int code);
int SetLightingState(int on);
int SetShadeModeState(int mode);
int SetSpecularEnableState(int on);
int SetDiffuseSourceState(int flag);
int SetSpecularSourceState(int flag);
int SetFogEnableState(int on);
int SetFogModeState(int mode);
int SetFogColorState(std::uint32_t color);
int SetFogRangeState(float start, float end);
int SetFogDensityState(float density);
int SetFilterState(int mode);
int SetMaxAnisotropyState(int value);
// Sampler -1 is all eight.
int SetAddressUState(int mode, int sampler);
int SetAddressVState(int mode, int sampler);
// Stage -1 is stages 0 to 3.
int SetTextureTransformState(int stage, int on, const gpu::Matrix& matrix);
int SetBlendInputs(int blendMode, int imageAlpha, int oneBitAlpha);
int SetImageTexture(gpu::TextureId texture);
int SetBlendTexture(gpu::TextureId texture, int parameter, int range);
int SetViewportState(const gpu::Viewport& viewport);
int SetScissorState(const gpu::Rect& rect);
// The blend-state application's values: a render state remembered in `remembered`, a stage
// value or a stage texture remembered in the stage's record.
int SetBlendRenderState(std::uint32_t& remembered, gpu::RenderState state, std::uint32_t value);
int SetStageState(int stage, gpu::StageState state, std::uint32_t value);
int SetStageTexture(int stage, gpu::TextureId texture);
// Sent whatever the device holds (nothing remembers it).
int SetDitherState(int on);

// Uncached device operations.
int SetViewTransformD3D(const gpu::Matrix& matrix);
int SetProjectionTransformD3D(const gpu::Matrix& matrix);
void SetVertexConstants(int first, const float* values, int count);
void SetPixelConstants(int first, const float* values, int count);
void RestoreDefaultShaderConstants();
int ResetTexCoordIndices();
int SetLightWithEnable(int index, int enable, const gpu::Light& light);

// Whole-cache operations.
void SetInitialDeviceState();
int ResendDeviceState();

// Public fog settings.
int ChangeFogMode(int mode);
int ChangeFogColor(int red, int green, int blue);
int ChangeFogRange(float start, float end);
