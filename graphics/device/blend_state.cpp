// Blend states and texture stages of the Direct3D path. The draw settings and the drawn
// image's kind of transparency pick a row of the blend-mode table and a texture-stage
// configuration; every value then goes to the device through the state cache, which sends only
// what changed (everything while a forced refresh runs) and flushes the batch first.
#include "graphics/device/blend_state.h"

#include <algorithm>

#include "graphics/device/lights_d3d.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_textures.h"
#include "graphics/lights.h"

DrawStateSwitches g_drawStateSwitches;

namespace {

using gpu::RenderState;
using gpu::StageState;

// A render state or blend factor the device keeps as it holds it.
constexpr std::int64_t kLeave = -1;
// A stage value the device keeps.
constexpr std::uint16_t kKeep = 0xFFFF;

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kFactorColorOnly = 0x00FFFFFF;
constexpr std::uint32_t kAlphaTestReference = 16;

// ---- The blend-mode table --------------------------------------------------------------------

// Colour kinds: 0 plain, 1 multiply weighted by alpha, 2 inverted colour.
struct BlendModeRow {
    std::int64_t dest, src;
    int colorKind;
    std::uint32_t op;
    bool blending;
};

constexpr BlendModeRow BlendModeTable[kBlendModeCount] = {
    {kLeave, kLeave, 0, gpu::kBlendOpAdd, false},
    {gpu::kBlendInvSrcAlpha, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendZero, gpu::kBlendInvDestColor, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendSrcColor, gpu::kBlendZero, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpAdd, true},
    {kLeave, kLeave, 0, gpu::kBlendOpAdd, false},
    {kLeave, kLeave, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendZero, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendZero, gpu::kBlendInvDestColor, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendInvSrcAlpha, gpu::kBlendSrcAlpha, 2, gpu::kBlendOpAdd, true},
    {gpu::kBlendSrcColor, gpu::kBlendZero, 1, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpRevSubtract, true},
};

// The subtract mode on a device with blend operations.
constexpr BlendModeRow kSubtractWithBlendOp = {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0,
                                               gpu::kBlendOpRevSubtract, true};

// ---- Texture-stage configurations ----------------------------------------------------------

// Which texture a stage takes when the configuration is sent.
enum class StageTexture : std::uint8_t { None, Image, Blend };

struct StageRecord {
    StageTexture texture;
    int texCoordIndex;  // -1: leave
    std::uint16_t alphaArg1, alphaArg2, alphaOp, colorArg1, colorArg2, colorOp;
};

// A stage count and the stages, the last one sent being a DISABLE stage.
struct StageConfig {
    int count;
    StageRecord stages[gpu::kStageCount];
};

// Operation (arg1, arg2) pairs; kKeep for an argument the operation does not read.
struct StageOp {
    std::uint16_t op, arg1, arg2;
};

constexpr std::uint16_t Arg(std::uint32_t a) {
    return std::uint16_t(a);
}
constexpr StageOp Select1(std::uint32_t a) {
    return {gpu::kOpSelectArg1, Arg(a), kKeep};
}
constexpr StageOp Select2(std::uint32_t a) {
    return {gpu::kOpSelectArg2, kKeep, Arg(a)};
}
constexpr StageOp Op(std::uint32_t op, std::uint32_t a1, std::uint32_t a2) {
    return {std::uint16_t(op), Arg(a1), Arg(a2)};
}

constexpr StageRecord Stage(StageTexture texture, int index, StageOp color, StageOp alpha) {
    return {texture, index, alpha.arg1, alpha.arg2, alpha.op, color.arg1, color.arg2, color.op};
}

constexpr StageRecord kDisableStage = {StageTexture::None, -1,    kKeep, kKeep,
                                       gpu::kOpDisable,    kKeep, kKeep, gpu::kOpDisable};

constexpr std::uint32_t kDiffuse = gpu::kArgDiffuse, kCurrent = gpu::kArgCurrent,
                        kTexture = gpu::kArgTexture, kFactor = gpu::kArgTFactor,
                        kSpecular = gpu::kArgSpecular;

// Drawing without a texture, by colour kind.
constexpr StageConfig kColorConfigs[3] = {
    {1, {Stage(StageTexture::None, 0, Select1(kDiffuse), Select1(kDiffuse)), kDisableStage}},
    {1,
     {Stage(StageTexture::None, 0, Op(gpu::kOpBlendDiffuseAlpha, kDiffuse, kFactor),
            Select1(kDiffuse)),
      kDisableStage}},
    {1,
     {Stage(StageTexture::None, 0, Select1(kDiffuse | gpu::kArgComplement), Select1(kDiffuse)),
      kDisableStage}},
};

// Colour kind 1 lightens towards white where the image is transparent, so a multiply leaves
// the target alone there.
constexpr StageRecord kMultiplyStage = Stage(
    StageTexture::None, 1, Op(gpu::kOpBlendCurrentAlpha, kCurrent, kFactor), Select1(kCurrent));

// An image without a blend image: colour kind, bright flag, parameter flag and transparency
// case t (0 opaque, 1 image alpha, 2 one-bit alpha or depth test).
constexpr StageConfig ImageConfig(int colorKind, int bright, int parameter, int t) {
    const std::uint32_t texel = colorKind == 2 ? kTexture | gpu::kArgComplement : kTexture;
    const StageOp color = bright ? Op(gpu::kOpModulate, texel, kDiffuse) : Select1(texel);
    const StageOp alpha = t == 0      ? Select2(kDiffuse)
                          : parameter ? Op(gpu::kOpModulate, kTexture, kDiffuse)
                                      : Select1(kTexture);
    StageConfig config{1, {Stage(StageTexture::Image, 0, color, alpha), kDisableStage}};
    if (colorKind == 1) {
        config.count = 2;
        config.stages[1] = kMultiplyStage;
        config.stages[2] = kDisableStage;
    }
    return config;
}

constexpr auto MakeImageConfigs() {
    struct Table {
        StageConfig rows[3][2][2][3];
    } table{};
    for (int kind = 0; kind < 3; ++kind)
        for (int bright = 0; bright < 2; ++bright)
            for (int parameter = 0; parameter < 2; ++parameter)
                for (int t = 0; t < 3; ++t)
                    table.rows[kind][bright][parameter][t] =
                        ImageConfig(kind, bright, parameter, t);
    return table;
}
constexpr auto kImageConfigs = MakeImageConfigs();

// Under a blend image: stage 0 carries the blend image's alpha (plus or minus the texture
// factor's), the image's colour comes in on its own stage. The image stage's colour operation
// is filled in from the bright flag when the configuration is used. Rows by t, then P.
constexpr StageRecord kBlendStage0 =
    Stage(StageTexture::Blend, 0, Select2(kDiffuse), Op(gpu::kOpAdd, kTexture, kFactor));
constexpr StageOp kImageColor = Select1(kTexture);
constexpr StageRecord TimesDiffuseStage(int index) {
    return Stage(StageTexture::None, index, Select1(kCurrent),
                 Op(gpu::kOpModulate, kDiffuse, kCurrent));
}
constexpr StageRecord kImageTimesCurrent =
    Stage(StageTexture::Image, 1, kImageColor, Op(gpu::kOpModulate, kTexture, kCurrent));

constexpr StageConfig kBlendConfigs[3][2] = {
    {{2,
      {kBlendStage0,
       Stage(StageTexture::Image, 1, kImageColor, Op(gpu::kOpModulate, kCurrent, kDiffuse)),
       kDisableStage}},
     {2,
      {kBlendStage0,
       Stage(StageTexture::Image, 1, kImageColor, Op(gpu::kOpModulate, kDiffuse, kCurrent)),
       kDisableStage}}},
    {{3,
      {kBlendStage0,
       Stage(StageTexture::None, 1, Select1(kCurrent), Op(gpu::kOpModulate, kSpecular, kCurrent)),
       kImageTimesCurrent, kDisableStage}},
     {4,
      {kBlendStage0,
       Stage(StageTexture::None, 1, Select1(kCurrent), Op(gpu::kOpModulate, kSpecular, kCurrent)),
       kImageTimesCurrent, TimesDiffuseStage(0), kDisableStage}}},
    {{2, {kBlendStage0, kImageTimesCurrent, kDisableStage}},
     {3, {kBlendStage0, kImageTimesCurrent, TimesDiffuseStage(1), kDisableStage}}},
};

// Soft edges of a blend image by border range: up to 64, up to 128, larger.
struct BorderRow {
    int maxRange;
    std::uint16_t stage1Op;
    int s, h, scale;
};
constexpr BorderRow kBorderRows[3] = {
    {64, gpu::kOpModulate4x, 1280, 1024, 64},
    {128, gpu::kOpModulate2x, 768, 512, 128},
    {255, gpu::kOpModulate, 512, 256, 255},
};

// ---- Building the states -----------------------------------------------------------------

struct BlendStates {
    std::int64_t alphaFunc = kLeave, alphaRef = kLeave, alphaTest = 0, blendEnable = 0;
    std::int64_t factor = kWhite, src = kLeave, dest = kLeave, op = gpu::kBlendOpAdd;
};

struct BuiltStates {
    BlendStates blend;
    StageConfig config;
    int vertexType;
    int drawNothing;
};

// The stage whose texture is the image's.
int ImageStage() {
    const DeviceStateCache& c = g_stateCache;
    if (c.blendTexture == gpu::TextureId::None) return 0;
    return c.imageAlpha ? 2 : 1;
}

// The alpha test, blending and texture factor of a blend image's border parameter p and
// range r, with the operations of stages 0 and 1 that go with them.
void ApplyBorder(BuiltStates& out, int p, int r) {
    const DeviceStateCache& c = g_stateCache;
    BlendStates& b = out.blend;
    if (r < 2) {
        // A hard edge: drawn where the blend value reaches p.
        b.alphaTest = 1;
        b.alphaRef = (c.imageAlpha || c.oneBitAlpha) && p == 0 ? 1 : p;
        b.alphaFunc = gpu::kCmpGreaterEqual;
        b.blendEnable = 0;
        b.factor = kFactorColorOnly;
        return;
    }
    b.alphaTest = 0;
    b.alphaRef = b.alphaFunc = kLeave;
    b.blendEnable = 1;
    const BorderRow& row = r <= 64 ? kBorderRows[0] : r <= 128 ? kBorderRows[1] : kBorderRows[2];
    out.config.stages[1].alphaOp = row.stage1Op;
    // Stage 1 multiplies (blend value +- factor) by M, so the edge's width is 255 / M of the
    // blend values; d walks the edge across the whole range as p goes 0 to 255.
    const int d = row.s - p * row.s / 255;
    std::uint32_t alpha;
    if (d < row.h) {
        out.config.stages[0].alphaOp = gpu::kOpSubtract;
        alpha = std::uint32_t(255 - d * 255 / row.h);
    } else {
        alpha = std::uint32_t((d - row.h) * row.scale / 256);
    }
    b.factor = alpha << 24 | kFactorColorOnly;
}

BuiltStates BuildStates() {
    const DeviceStateCache& c = g_stateCache;
    const BlendModeRow& row = c.blendMode == 3 && g_deviceFacts.blendOpSupported
                                  ? kSubtractWithBlendOp
                                  : BlendModeTable[c.blendMode];
    const bool blending = BlendModeTable[c.blendMode].blending;
    BuiltStates out{};
    BlendStates& b = out.blend;
    b.src = row.src;
    b.dest = row.dest;
    b.op = row.op;
    if (c.imageTexture == gpu::TextureId::None) {
        out.vertexType = 0;
        out.config = kColorConfigs[row.colorKind];
        b.alphaTest = 0;
        b.blendEnable = blending;
        b.factor = row.colorKind == 1 ? std::int64_t(kWhite) : kLeave;
        return out;
    }
    if (c.blendTexture == gpu::TextureId::None) {
        out.vertexType = 1;
        const bool depthTest = c.zEnable == 1;
        const int t = c.imageAlpha ? 1 : (c.oneBitAlpha || depthTest) ? 2 : 0;
        out.config = kImageConfigs.rows[row.colorKind][c.brightFlag][c.paramFlag][t];
        if (c.oneBitAlpha || depthTest) {
            b.alphaTest = 1;
            b.alphaRef = c.oneBitAlpha ? kAlphaTestReference : 0;
            b.alphaFunc = gpu::kCmpGreater;
        }
        if (c.imageAlpha && !blending) {
            b.src = gpu::kBlendSrcAlpha;
            b.dest = gpu::kBlendInvSrcAlpha;
        }
        b.blendEnable = c.imageAlpha || blending;
        return out;
    }
    out.vertexType = 2;
    const int t = c.imageAlpha ? 1 : c.oneBitAlpha ? 2 : 0;
    out.config = kBlendConfigs[t][c.paramFlag];
    for (StageRecord& stage : out.config.stages)
        if (stage.texture == StageTexture::Image && c.brightFlag) {
            stage.colorOp = gpu::kOpModulate;
            stage.colorArg2 = Arg(kDiffuse);
        }
    if (!blending) {
        b.src = gpu::kBlendSrcAlpha;
        b.dest = gpu::kBlendInvSrcAlpha;
    }
    const int p = std::clamp(c.blendParam, 0, 255);
    out.drawNothing = p == 255;
    ApplyBorder(out, p, std::clamp(c.blendRange, 0, 255));
    return out;
}

// ---- Sending --------------------------------------------------------------------------------

// Raises the forced-refresh flag for a scope.
class ForcedRefresh {
public:
    ForcedRefresh() : saved_(g_stateCache.forcedRefresh) { g_stateCache.forcedRefresh = 1; }
    ~ForcedRefresh() { g_stateCache.forcedRefresh = saved_; }

private:
    int saved_;
};

// A leave value sends nothing, or, in a forced refresh, the remembered value again (for the
// blend factors only when it is a factor other than ZERO).
void SendBlendValue(std::uint32_t& remembered, RenderState state, std::int64_t value,
                    bool factor = false) {
    if (value == kLeave) {
        if (!g_stateCache.forcedRefresh || (factor && remembered <= 1)) return;
        value = remembered;
    }
    SetBlendRenderState(remembered, state, std::uint32_t(value));
}

void SendTextureFactor(std::int64_t value) {
    DeviceStateCache& c = g_stateCache;
    if (value == kLeave) {
        if (!c.forcedRefresh) return;
        value = c.blend.textureFactor;
    }
    const std::uint32_t factor = std::uint32_t(value);
    if (factor == c.blend.textureFactor && !c.forcedRefresh) return;
    SetBlendRenderState(c.blend.textureFactor, RenderState::TextureFactor, factor);
    // Shaders read the factor from pixel constant 5 as blue, green, red, alpha.
    const float constant[4] = {float(factor & 255) / 255.0f, float((factor >> 8) & 255) / 255.0f,
                               float((factor >> 16) & 255) / 255.0f, float(factor >> 24) / 255.0f};
    SetPixelConstants(5, constant, 1);
}

gpu::TextureId TextureOf(StageTexture texture) {
    switch (texture) {
        case StageTexture::Image:
            return g_stateCache.imageTexture;
        case StageTexture::Blend:
            return g_stateCache.blendTexture;
        default:
            return gpu::TextureId::None;
    }
}

void SendStages(const StageConfig& config, int texturesOnly) {
    const int sent = config.count < gpu::kStageCount ? config.count + 1 : gpu::kStageCount;
    for (int i = 0; i < sent; ++i) {
        if (!texturesOnly && i >= 2 && config.stages[i - 1].alphaOp == gpu::kOpDisable) break;
        const StageRecord& s = config.stages[i];
        SetStageTexture(i, TextureOf(s.texture));
        if (s.texCoordIndex != -1)
            SetStageState(i, StageState::TexCoordIndex, std::uint32_t(s.texCoordIndex));
        if (texturesOnly) continue;
        const std::pair<StageState, std::uint16_t> values[6] = {
            {StageState::AlphaOp, s.alphaOp},     {StageState::AlphaArg1, s.alphaArg1},
            {StageState::AlphaArg2, s.alphaArg2}, {StageState::ColorOp, s.colorOp},
            {StageState::ColorArg1, s.colorArg1}, {StageState::ColorArg2, s.colorArg2}};
        for (const auto& [state, value] : values)
            if (value != kKeep) SetStageState(i, state, value);
    }
}

void SetDrawNothing(int on) {
    if (g_stateCache.drawNothing == on) return;
    FlushVertexBatch();  // what is queued was queued under the old flag
    g_stateCache.drawNothing = on;
}

// A shader bound for one draw must not shape the next, nor must the vertex format it
// displaced be taken as still set.
void UnbindShaders(gpu::Device& device) {
    DeviceStateCache& c = g_stateCache;
    if (c.vertexShader != gpu::VertexShaderId::None) {
        FlushVertexBatch();
        device.SetVertexShader(gpu::VertexShaderId::None);
        c.vertexShader = gpu::VertexShaderId::None;
        c.fvf = 0;
    }
    if (c.pixelShader != gpu::PixelShaderId::None) {
        FlushVertexBatch();
        device.SetPixelShader(gpu::PixelShaderId::None);
        c.pixelShader = gpu::PixelShaderId::None;
    }
}

}  // namespace

int PrepareDrawState(const GraphTexture* record, gpu::TextureId texture, int flags) {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    const DrawSettings& settings = g_drawSettings;
    const DrawStateSwitches& sw = g_drawStateSwitches;
    if (!(flags & kDrawKeepShaders)) UnbindShaders(*GraphicsDevice());
    if ((flags & kDrawLighting) && !sw.lightingOff) {
        // Sends the lights when they changed, and switches lighting on in any case.
        PushLightsToDevice();
        DrawSettings& pending = g_drawSettings;
        if (pending.materialSwitch) {
            SetMaterialD3D(pending.material);
            pending.materialSwitch = 0;
        }
        SetDiffuseSourceState(sw.vertexColourDiffuse);
        SetSpecularSourceState(sw.vertexColourSpecular);
    } else {
        SetLightingState(0);
    }
    SetSpecularEnableState((flags & kDrawSpecular) && !sw.specularOff ? 1 : 0);
    const DepthSettings& depth = flags & kDraw3DDepth ? sw.depth3D : sw.depth2D;
    if (depth.enable == 0) {
        SetZEnableState(0);
    } else {
        SetZEnableState(depth.enable);
        SetZWriteState(depth.write);
        SetZFuncState(depth.func);
        SetDepthBiasState(depth.bias);
    }
    SetFogEnableState(flags & kDrawFog ? sw.fog : 0);

    if (!(flags & kDrawKeepBlend)) {
        const int mode = settings.blendMode;
        int imageAlpha = 0, oneBitAlpha = 0;
        if (record && texture != gpu::TextureId::None && (flags & kDrawTransparent) &&
            (record->alpha || record->transAlpha)) {
            if ((mode == 0 || mode == 8) &&
                ((flags & kDrawWholePixel) || settings.filterMode != 1)) {
                imageAlpha = record->alpha;
                oneBitAlpha = record->transAlpha;
            } else {
                imageAlpha = 1;
            }
        }
        const bool white =
            settings.brightRed == 255 && settings.brightGreen == 255 && settings.brightBlue == 255;
        const int bright = (flags & kDrawAlwaysBright) || !white ? 1 : 0;
        const int parameter =
            (flags & kDrawAlwaysParameter) || mode != 0 || sw.parameterInMode0 ? 1 : 0;
        if (bright != c.brightFlag || parameter != c.paramFlag) {
            FlushVertexBatch();
            c.brightFlag = bright;
            c.paramFlag = parameter;
            c.blendDirty = 1;
        }
        if (texture != c.imageTexture) SetImageTexture(texture);
        SetBlendInputs(mode, imageAlpha, oneBitAlpha);
        if (c.blendDirty || c.textureDirty) ApplyBlendState(0);
    }

    SetShadeModeState(flags & kDrawGouraud ? gpu::kShadeGouraud : gpu::kShadeFlat);
    SetFilterState(settings.filterMode);
    SetMaxAnisotropyState(settings.maxAnisotropy);
    SetCullState(sw.cullCode);
    if (flags & kDrawSettingsAddress) {
        for (int i = 0; i < gpu::kStageCount; ++i)
            SetAddressUState(settings.textureAddress[i][0], i);
        for (int i = 0; i < gpu::kStageCount; ++i)
            SetAddressVState(settings.textureAddress[i][1], i);
    } else {
        for (int i = 0; i < 4; ++i) SetAddressUState(gpu::kAddressClamp, i);
        for (int i = 0; i < 4; ++i) SetAddressVState(gpu::kAddressClamp, i);
    }
    return 0;
}

int ApplyBlendState(int texturesOnly) {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    if (!c.forcedRefresh && !c.blendDirty) {
        if (!c.textureDirty) return -1;
        SetStageTexture(ImageStage(), c.imageTexture);
        c.textureDirty = 0;
        return 0;
    }
    c.blendDirty = 0;
    c.textureDirty = 0;
    // A mode the table has no row for (the setter stores any) draws nothing, as the software
    // blits do.
    if (c.blendMode < 0 || c.blendMode >= kBlendModeCount) {
        SetDrawNothing(1);
        return 0;
    }
    const BuiltStates built = BuildStates();
    SetDrawNothing(built.drawNothing);
    ChangeBatchVertexType(built.vertexType);

    if (built.config.count != c.stageCount) {
        c.stageCount = built.config.count;
        ForcedRefresh force;
        SetFilterState(c.filterMode);
        SetMaxAnisotropyState(c.maxAnisotropy);
    }

    const BlendStates& b = built.blend;
    CachedBlendStates& r = c.blend;
    SendBlendValue(r.alphaFunc, RenderState::AlphaFunc, b.alphaFunc);
    SendBlendValue(r.alphaRef, RenderState::AlphaRef, b.alphaRef);
    SendBlendValue(r.alphaTestEnable, RenderState::AlphaTestEnable, b.alphaTest);
    SendBlendValue(r.alphaBlendEnable, RenderState::AlphaBlendEnable, b.blendEnable);
    SendTextureFactor(b.factor);
    SendBlendValue(r.srcBlend, RenderState::SrcBlend, b.src, true);
    SendBlendValue(r.destBlend, RenderState::DestBlend, b.dest, true);
    SendBlendValue(r.blendOp, RenderState::BlendOp, b.op);
    SendStages(built.config, texturesOnly);
    return 0;
}

int ResetTextureStageDefaults() {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    FlushVertexBatch();
    {
        ForcedRefresh force;
        for (int i = 0; i < 4; ++i) {
            SetAddressUState(int(c.samplers[i].addressU), i);
            SetAddressVState(int(c.samplers[i].addressV), i);
        }
        constexpr std::uint32_t kIndices[4] = {0, 1, 1, 0};
        for (int i = 0; i < 4; ++i) SetStageState(i, StageState::TexCoordIndex, kIndices[i]);
        SetShadeModeState(c.shadeMode);
        SetLightingState(c.lighting);
        SetCullState(0);
    }
    SetDitherState(0);
    if (c.programmableShaders) {
        constexpr float kVertexDefaults[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        constexpr float kPixelDefaults[4] = {0.0f, 0.5f, 1.0f, 2.0f};
        SetVertexConstants(0, kVertexDefaults, 1);
        SetPixelConstants(0, kPixelDefaults, 1);
    }
    c.fvf = 0;
    return 0;
}

int ReapplyDeviceStates() {
    if (!GraphicsDevice()) return -1;
    DeviceStateCache& c = g_stateCache;
    // The defaults below switch culling off; what is restored is the cull mode from before.
    const int cullCode = c.cullCode;
    c.forcedRefresh = 1;
    SetViewportState(c.viewport);
    SetScissorState(c.scissor);
    ResetTextureStageDefaults();
    SetFilterState(c.filterMode);
    ApplyBlendState(0);
    SetZEnableState(c.zEnable);
    SetZWriteState(c.zWrite);
    SetZFuncState(c.zFunc);
    SetDepthBiasState(c.depthBias);
    SetCullState(cullCode);
    SetShadeModeState(c.shadeMode);
    c.forcedRefresh = 0;
    return 0;
}
