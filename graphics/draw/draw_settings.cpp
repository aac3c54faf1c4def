// Draw settings and colour values. Every setter keeps the software renderer's state block in
// step (the software blits read it), and in the Direct3D path pushes its change through the
// state cache.
#include "graphics/draw_settings.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/lights_d3d.h"
#include "graphics/device/present_internal.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/lights.h"
#include "graphics/mask_screen.h"
#include "graphics/model_system.h"
#include "graphics/screen.h"
#include "pixels/color_format.h"
#include "softrender/blend_tables.h"
#include "softrender/mem_img_format.h"
#include "softrender/render_state.h"
#include "system/message_pump.h"
#include "system/window.h"

// The one settings block that every setter here changes.
DrawSettings g_drawSettings;

namespace {

constexpr float kHalfFieldTangent = 0.5773502588272095f;  // tan(pi / 6)
constexpr float kDefaultFieldOfView = 1.0471976f;         // pi / 3

void RestoreAllGraphsCallback() {
    RestoreAllGraphs();
}

void WaitUnlessActive() {
    if (!IsAppActive()) WaitWhileInactive();
}

// The size of a draw target: the screen for the screen targets, else the handle's.
int TargetSize(int target, int* width, int* height) {
    // The negative handles are the screen targets and take the screen's size.
    if (target < 0) {
        *width = ScreenWidth();
        *height = ScreenHeight();
        return 0;
    }
    return QueryGraphSize(target, width, height);
}

void SyncSoftBright() {
    const DrawSettings& s = g_drawSettings;
    SetSoftBrightColor(s.brightRed, s.brightGreen, s.brightBlue);
}

// The 3-D state for a target of w x h: world identity, the target's viewport matrix, a
// camera that shows the target's pixels at depth 0 at their own size.
void ResetTargetCamera(int w, int h) {
    DrawSettings& s = g_drawSettings;
    Matrix4 identity;
    MatrixIdentity(&identity);
    SetWorldMatrix(&identity);
    Matrix4 viewport;
    // The viewport matrix is centred on the target and kept, with its inverse, as the region's
    // until ChangeDrawRegion replaces them.
    MatrixViewport(&viewport, static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f,
                   static_cast<float>(w), static_cast<float>(h));
    s.regionViewport = viewport;
    MatrixInverse(&s.regionViewportInverse, &viewport);
    SetScreenMatrix(&viewport);
    // At this distance, the default vertical field of pi / 3 spans exactly h pixels at z 0; for
    // example h = 480 gives 240 / 0.57735 ≈ 415.7.
    const float distance = static_cast<float>(h / 2) / kHalfFieldTangent;
    const Vector3 eye{static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f, -distance};
    // The camera looks along +z from -distance, so the plane z = 0 lies ahead of it.
    const Vector3 at{eye.x, eye.y, -distance + 1.0f};
    const Vector3 up{0.0f, 1.0f, 0.0f};
    Matrix4 view;
    MatrixLookAt(&view, &eye, &at, &up);
    SetViewMatrix(&view);
    s.projectionKind = 0;
    s.fieldOfView = kDefaultFieldOfView;
    // The near plane lies at a tenth of the distance, and the far plane 20000 beyond it.
    s.nearZ = distance * 0.1f;
    s.farZ = distance + 20000.0f;
    BuildProjectionMatrix();
}

int SetDrawTargetChecked(int target) {
    // These four values are screen targets; any other value must be a graph handle whose texture
    // can be drawn to.
    const bool screenTarget = target == -4 || target == -2 || target == -3 || target == -5;
    GraphEntry* entry = screenTarget ? nullptr : LookupGraphEntry(target);
    if (!screenTarget && entry == nullptr) return -1;
    if (entry && (entry->texture == nullptr || !entry->texture->drawTarget)) return -1;
    DrawSettings& s = g_drawSettings;
    if (g_screen.direct3DOn) {
        if (GraphicsDevice()) {
            // Batched vertices are drawn and the scene is ended before the render target changes,
            // so they land on the old target.
            FlushVertexBatch();
            EndSceneIfOpen();
            SetRenderTargetSurface(entry && entry->drawPieceCount > 0
                                       ? entry->drawPieces[0].tile->surface
                                       : ScreenSurface());
        }
    } else {
        // The software path draws into the handle's software image, or into the primary screen
        // image for a screen target.
        g_softRender.drawTarget = entry ? &entry->softImage : &g_softScreen.primary;
    }
    s.drawTarget = target;
    if (target == -4) ArmFrontScreenTimer();

    int width = 0;
    int height = 0;
    TargetSize(target, &width, &height);
    // The size is compared with the previous target's: a new size resets the region to the whole
    // target, while the same size keeps the current region.
    const bool resized = width != s.targetWidth || height != s.targetHeight;
    s.targetWidth = width;
    s.targetHeight = height;
    // The camera first: it puts the whole target's viewport matrix in the region's place,
    // which the region then replaces with its own, so a kept region keeps its projection.
    ResetTargetCamera(width, height);
    if (resized) {
        ChangeDrawRegion(0, 0, width, height);
    } else {
        ChangeDrawRegion(s.region.left, s.region.top, s.region.right, s.region.bottom);
    }
    return 0;
}

}  // namespace

std::uint32_t ComputeDiffuseColor() {
    const DrawSettings& s = g_drawSettings;
    // Alpha is 255 with no blending and the blend parameter otherwise; for example mode 1,
    // parameter 128 and white give 0x80FFFFFF.
    const std::uint32_t alpha = s.blendMode == 0 ? 255u : std::uint32_t(s.blendParam);
    return alpha << 24 | std::uint32_t(s.brightRed) << 16 | std::uint32_t(s.brightGreen) << 8 |
           s.brightBlue;
}

void UpdateDiffuseColor() {
    if (g_screen.direct3DOn) g_stateCache.diffuseColor = ComputeDiffuseColor();
}

const ColorFormat* ScreenColorFormat() {
    const bool depth16 = QueryColorDepth() == 16;
    if (g_screen.direct3DOn)
        return GetD3DFormatColorFormat(
            std::uint32_t(depth16 ? gpu::Format::R5G6B5 : gpu::Format::X8R8G8B8));
    return GetMemImgColorFormat(depth16 ? kMemImgRgb565 : kMemImgXrgb, 0, 0);
}

int SetRestoreCallback(RestoreCallback callback) {
    // A null callback installs the default that restores all graphs, so after this call the stored
    // callback is never null.
    g_drawSettings.restore = callback ? callback : RestoreAllGraphsCallback;
    return 0;
}

int CallRestoreCallback() {
    // A null stored callback falls back to restoring all graphs; model textures and fonts are
    // rebuilt in either case.
    RestoreCallback callback =
        g_drawSettings.restore ? g_drawSettings.restore : RestoreAllGraphsCallback;
    callback();
    RestoreModelTextures();
    RecreateAllFonts();
    return 0;
}

int HasRestoreCallback() {
    return g_drawSettings.restore ? 1 : 0;
}

int ChangeDrawTarget(int target) {
    if (!g_screen.started) return -1;
    WaitUnlessActive();
    // Mask drawing is taken out of the change and given back its switch on every way out.
    const int maskUse = IsMaskScreenOn();
    ChangeMaskScreenUse(0);
    const int result = SetDrawTargetChecked(target);
    ChangeMaskScreenUse(maskUse);
    return result;
}

int QueryDrawTarget() {
    return g_drawSettings.drawTarget;
}

int QueryAskedDrawRegion(int region[4]) {
    // The region as it was last asked, before ordering and clamping.
    for (int i = 0; i < 4; ++i) region[i] = g_drawSettings.askedRegion[i];
    return 0;
}

int ChangeDrawRegion(int x1, int y1, int x2, int y2) {
    DrawSettings& s = g_drawSettings;
    s.askedRegion[0] = x1;
    s.askedRegion[1] = y1;
    s.askedRegion[2] = x2;
    s.askedRegion[3] = y2;
    int width = 0;
    int height = 0;
    // An unknown draw target fails after the asked region has already been stored.
    if (TargetSize(s.drawTarget, &width, &height) != 0) return -1;
    // The corners are ordered and then clamped to the target; for example (700, -10, 100, 50) on
    // 640x480 gives (100, 0, 640, 50).
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::clamp(x1, 0, width);
    x2 = std::clamp(x2, 0, width);
    y1 = std::clamp(y1, 0, height);
    y2 = std::clamp(y2, 0, height);
    s.region = IntRect{x1, y1, x2, y2};
    s.regionF[0] = static_cast<float>(x1);
    s.regionF[1] = static_cast<float>(y1);
    s.regionF[2] = static_cast<float>(x2);
    s.regionF[3] = static_cast<float>(y2);
    SetSoftDrawArea(x1, y1, x2, y2);
    // A zero-width or zero-height region only sets emptyRegion and leaves the device viewport as
    // it was; the draw calls check the flag.
    if (x1 == x2 || y1 == y2) {
        s.emptyRegion = 1;
        return 0;
    }
    s.emptyRegion = 0;
    if (!g_screen.direct3DOn) return 0;
    if (!GraphicsDevice()) return -1;
    const int w = x2 - x1;
    const int h = y2 - y1;
    SetViewportState(gpu::Viewport{std::uint32_t(x1), std::uint32_t(y1), std::uint32_t(w),
                                   std::uint32_t(h), 0.0f, 1.0f});
    SetScissorState(gpu::Rect{x1, y1, x2, y2});
    // The region's viewport matrix maps to the region's own centre and size.
    MatrixViewport(&s.regionViewport, static_cast<float>(x1) + static_cast<float>(w) / 2.0f,
                   static_cast<float>(y1) + static_cast<float>(h) / 2.0f, static_cast<float>(w),
                   static_cast<float>(h));
    MatrixInverse(&s.regionViewportInverse, &s.regionViewport);
    // The projection is resent with the new inverse viewport, and the cached combined matrices are
    // marked stale.
    SendDeviceProjection();
    s.combinedValid = 0;
    return 0;
}

int ChangeBlendMode(int mode, int parameter) {
    DrawSettings& s = g_drawSettings;
    if (mode == s.blendMode && parameter == s.blendParam) return 0;
    WaitUnlessActive();
    s.blendMode = mode;
    // The parameter is kept in 0..255; the software blend state and the device's diffuse colour
    // follow it.
    s.blendParam = std::clamp(parameter, 0, 255);
    SetSoftBlendMode(s.blendMode, s.blendParam);
    UpdateDiffuseColor();
    return 0;
}

int ChangeBrightColor(int red, int green, int blue) {
    DrawSettings& s = g_drawSettings;
    if (red == s.brightRed && green == s.brightGreen && blue == s.brightBlue) return 0;
    s.brightRed = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
    s.brightGreen = static_cast<std::uint8_t>(std::clamp(green, 0, 255));
    s.brightBlue = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
    SyncSoftBright();
    UpdateDiffuseColor();
    return 0;
}

int ChangeBrightColorPacked(std::uint32_t rgb) {
    DrawSettings& s = g_drawSettings;
    const std::uint32_t current =
        std::uint32_t(s.brightRed) << 16 | std::uint32_t(s.brightGreen) << 8 | s.brightBlue;
    // Only the low 24 bits are compared and stored; the top byte does not count.
    if ((rgb & 0xFFFFFF) == current) return 0;
    s.brightRed = static_cast<std::uint8_t>(rgb >> 16);
    s.brightGreen = static_cast<std::uint8_t>(rgb >> 8);
    s.brightBlue = static_cast<std::uint8_t>(rgb);
    SyncSoftBright();
    UpdateDiffuseColor();
    return 0;
}

int ChangeFilterMode(int mode) {
    DrawSettings& s = g_drawSettings;
    if (mode == s.filterMode) return 0;
    s.filterMode = mode;
    // The device's filter state is set only on the Direct3D path; the software path keeps just the
    // stored mode.
    if (g_screen.direct3DOn) SetFilterState(mode);
    return 0;
}

int QueryFilterMode() {
    return g_drawSettings.filterMode;
}

int ChangeBlendGraph(int handle, int borderParameter, int borderRange) {
    DrawSettings& s = g_drawSettings;
    if (handle == s.blendGraph && borderParameter == s.borderParam && borderRange == s.borderRange)
        return 0;
    GraphEntry* entry = nullptr;
    if (handle != -1) {
        entry = LookupGraphEntry(handle);
        if (!entry) return -1;
    }
    WaitUnlessActive();
    s.blendGraph = handle == -1 ? -1 : handle;
    s.borderParam = std::clamp(borderParameter, 0, 255);
    s.borderRange = std::clamp(borderRange, 0, 255);
    // On the software path, the blend image's software image is used, with a ramp built from the
    // border parameter and range.
    if (!g_screen.direct3DOn) {
        g_softRender.blendImage = entry ? &entry->softImage : nullptr;
        BuildBlendGraphRamp(s.borderParam, s.borderRange);
        return 0;
    }
    if (!GraphicsDevice()) return -1;
    if (!entry) {
        // -1 clears the device's blend texture.
        SetBlendTexture(gpu::TextureId::None, -1, -1);
        return 0;
    }
    const GraphTexture* record = entry->texture;
    if (!record || !record->textures || record->tileCount < 1) return -1;
    // Blend coordinates are image pixels over the first tile's texture size.
    const GraphTile& tile = record->tiles[0];
    s.blendTexWidth = float(tile.textureWidth);
    s.blendTexHeight = float(tile.textureHeight);
    s.blendTexInvWidth = 1.0f / s.blendTexWidth;
    s.blendTexInvHeight = 1.0f / s.blendTexHeight;
    return SetBlendTexture(tile.texture, s.borderParam, s.borderRange);
}

int ChangeTransColor(int red, int green, int blue) {
    // At 8-bit colour depth the transparent colour is not changed.
    if (QueryColorDepth() == 8) return 0;
    // Packed as 0xRRGGBB from each value's low byte.
    g_drawSettings.transColor = std::uint32_t(red & 255) << 16 | std::uint32_t(green & 255) << 8 |
                                std::uint32_t(blue & 255);
    return 0;
}

int ChangeVSyncWait(int on) {
    // Stored inverted: noVSyncWait is 1 when waiting is off.
    g_drawSettings.noVSyncWait = on == 0 ? 1 : 0;
    return 0;
}

int QueryVSyncWait() {
    return g_drawSettings.noVSyncWait ? 0 : 1;
}

int ChangeSmallScreenFlag(int flag) {
    g_drawSettings.smallScreen = flag;
    return 0;
}

int ChangeInertGraphicsFlag(int flag) {
    // inertFlag is 1 only when the flag is 0.
    g_drawSettings.inertFlag = flag == 0 ? 1 : 0;
    return 0;
}

int ChangeGraphLoadFlag(int flag) {
    // loadFlag is 0 only when the flag is exactly 1.
    g_drawSettings.loadFlag = flag != 1 ? 1 : 0;
    return 0;
}

int QueryGraphLoadFlag() {
    return g_drawSettings.loadFlag;
}

int ChangeGraphTextureDepth(int depth) {
    g_drawSettings.textureDepth = depth;
    return 0;
}
int QueryGraphTextureDepth() {
    return g_drawSettings.textureDepth;
}
int ChangeGraphDrawableOnCreate(int flag) {
    g_drawSettings.drawableOnCreate = flag;
    return 0;
}
int QueryGraphDrawableOnCreate() {
    return g_drawSettings.drawableOnCreate;
}
int ChangeGraphTransAlpha(int flag) {
    g_drawSettings.transAlpha = flag;
    return 0;
}
int QueryGraphTransAlpha() {
    return g_drawSettings.transAlpha;
}
int ChangeGraphAlphaOnCreate(int flag) {
    g_drawSettings.alphaOnCreate = flag;
    return 0;
}
int QueryGraphAlphaOnCreate() {
    return g_drawSettings.alphaOnCreate;
}
int ChangeGraphUnmanagedTextures(int flag) {
    g_drawSettings.unmanagedTextures = flag;
    return 0;
}
int QueryGraphUnmanagedTextures() {
    return g_drawSettings.unmanagedTextures;
}

std::uint32_t MakeScreenColor(int red, int green, int blue) {
    const ColorFormat* f = ScreenColorFormat();
    const auto channel = [](int value, int width, int shift) {
        const std::uint32_t byte = std::uint32_t(value) & 255u;
        // Each channel keeps its top `width` bits, moved to its shift; for example 200 in a 5-bit
        // field gives 25. The noChannelMask bits are added in after.
        return width ? (byte >> (8 - width)) << shift : 0u;
    };
    return channel(red, f->redWidth, f->redShift) + channel(green, f->greenWidth, f->greenShift) +
           channel(blue, f->blueWidth, f->blueShift) + f->noChannelMask;
}

int SplitScreenColor(std::uint32_t value, int* red, int* green, int* blue) {
    const ColorFormat* f = ScreenColorFormat();
    const auto channel = [value](std::uint32_t mask, int shift, int width) {
        if (!width) return 0;
        // The field is scaled back to 0..255; for example a 5-bit 25 gives 25 x 255 / 31 = 205.
        return int(((value & mask) >> shift) * 255u / ((1u << width) - 1u));
    };
    if (red) *red = channel(f->redMask, f->redShift, f->redWidth);
    if (green) *green = channel(f->greenMask, f->greenShift, f->greenWidth);
    if (blue) *blue = channel(f->blueMask, f->blueShift, f->blueWidth);
    return 0;
}

int ResetDrawSettings() {
    DrawSettings& s = g_drawSettings;
    // Kept across a reset: the small-screen and no-wait switches, the restore callback and the
    // inert flag (the light table lives elsewhere).
    DrawSettings fresh;
    fresh.smallScreen = s.smallScreen;
    fresh.noVSyncWait = s.noVSyncWait;
    fresh.restore = s.restore;
    fresh.inertFlag = s.inertFlag;
    fresh.defaultLight = s.defaultLight;  // the light table outlives resets, and its light too
    fresh.targetWidth = fresh.targetHeight = 0;
    fresh.drawTarget = 0;
    // The fresh block, carrying the few kept fields, replaces the whole settings block at once.
    s = fresh;

    s.blendGraph = -1;
    // Any texture address mode left at 0 becomes 3.
    for (auto& stage : s.textureAddress)
        for (int& mode : stage)
            if (mode == 0) mode = 3;
    s.depth2D = 0.2f;
    s.stageWords[0] = s.stageWords[1] = s.stageWords[2] = s.stageWords[3] = 0;
    s.stageWordsB[0] = s.stageWordsB[1] = 4;
    s.maxAnisotropy = 1;
    s.transAlpha = 1;
    s.filterMode = 0;
    s.blendMode = 0;
    s.blendParam = 0;
    SetSoftBlendMode(0, 0);
    g_softRender.blendImage = nullptr;
    // The stored bytes are 0 now, so white is a change and is stored.
    ChangeBrightColor(255, 255, 255);
    ChangeFogMode(3);
    ChangeFogColor(255, 255, 255);
    ChangeFogRange(0.0f, 1500.0f);

    s.textureDepth = 0;
    s.maskUse = 1;
    s.maskInUse = 0;
    // With both target sizes at 0, the change to -4 counts as a resize, so the camera and the
    // region are set for the whole screen.
    s.drawTarget = -2;
    ChangeDrawTarget(-4);
    ChangeDrawRegion(0, 0, s.targetWidth, s.targetHeight);

    // A kept light is reused if it still exists; otherwise a new directional light is made.
    if (!QueryLight(s.defaultLight)) s.defaultLight = CreateDirectionalLight(1.0f, -1.0f, 1.0f);

    // These camera values replace the near, far and field values that ResetTargetCamera wrote
    // during the target change.
    s.nearZ = 10.0f;
    s.farZ = 10000.0f;
    s.projectionKind = 0;
    s.aspectFactor = 1.0f;
    s.fieldOfView = kDefaultFieldOfView;
    MatrixIdentity(&s.projection);

    // The default material is a grey diffuse and specular with no ambient or emissive light.
    s.material.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    s.material.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    s.material.specular = {0.8f, 0.8f, 0.8f, 0.0f};
    s.material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    s.material.power = 20.0f;
    s.materialSwitch = 1;
    return 0;
}
