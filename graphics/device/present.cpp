// Presenting frames on either path, the vertical-blank wait, the 32 ms front-screen refresh
// and the lock of the draw target.
#include "platform/present.h"

#include <cstring>

#include "graphics/device/lights_d3d.h"
#include "graphics/device/present_internal.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "pixels/image_convert.h"
#include "platform/clock.h"
#include "platform/gpu/vertical_blank.h"
#include "platform/threads.h"
#include "softrender/mem_img_fill.h"
#include "softrender/render_state.h"
#include "system/log.h"
#include "system/screen_log.h"
#include "system/system_state.h"
#include "system/window.h"

// Counts calls to WaitVerticalBlank, including those that find the blank already under way.
std::uint64_t g_verticalBlankWaits = 0;

namespace {

// The delay, in milliseconds, from one front-screen refresh to the next.
constexpr std::uint32_t kFrontScreenPeriod = 32;

struct FrontScreenTimer {
    int armed = 0;
    // RunFrontScreenTimer compares this with a wrapping signed difference, so the millisecond
    // counter may roll over.
    std::uint32_t due = 0;  // milliseconds since start
};

// This is what UnlockDrawTarget gives back: surface is the one locked, either the draw target
// itself or copy, and copy is released on unlock.
struct LockState {
    int locked = 0;
    gpu::SurfaceId surface = gpu::SurfaceId::None;
    gpu::SurfaceId copy = gpu::SurfaceId::None;  // system-memory copy, when one was made
};

FrontScreenTimer g_frontTimer;
LockState g_lock;

struct PresentRects {
    gpu::Rect source;
    gpu::Rect destination;
};

// An emulated screen always sends 320x240 and, in a window, shows it at 640x480. Otherwise the
// window destination is the screen size times the window scale, truncated: 640x480 at 1.5 gives
// 960x720. Full screen uses the source as the destination.
PresentRects ComputePresentRects() {
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    const bool emulated = IsScreenEmulated();
    PresentRects r;
    r.source = emulated ? gpu::Rect{0, 0, 320, 240} : gpu::Rect{0, 0, width, height};
    if (IsWindowMode()) {
        double scaleX = 1.0;
        double scaleY = 1.0;
        QueryWindowScale(&scaleX, &scaleY);
        r.destination = emulated ? gpu::Rect{0, 0, 640, 480}
                                 : gpu::Rect{0, 0, static_cast<int>(width * scaleX),
                                             static_cast<int>(height * scaleY)};
    } else {
        r.destination = r.source;
    }
    return r;
}

int PresentOnDevice(const PresentRects& rects) {
    FlushVertexBatch();
    EndSceneIfOpen();
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    // On an emulated screen, the 320x240 corner of the sub back buffer is doubled onto the back
    // buffer, first with point filtering and, only if that fails, with no filter.
    if (IsScreenEmulated()) {
        if (EnsureSubBackBuffer() != 0) return -1;
        const gpu::Rect from{0, 0, 320, 240};
        const gpu::Rect to{0, 0, 640, 480};
        if (!gpu::Succeeded(device->StretchRect(g_device.subBackBuffer, &from, g_device.backBuffer,
                                                &to, gpu::TextureFilter::Point)) &&
            !gpu::Succeeded(device->StretchRect(g_device.subBackBuffer, &from, g_device.backBuffer,
                                                &to, gpu::TextureFilter::None)))
            return -1;
    } else if (g_device.subBackBuffer != gpu::SurfaceId::None) {
        // Otherwise a sub back buffer, when one exists, is copied whole onto the back buffer.
        if (!gpu::Succeeded(device->StretchRect(g_device.subBackBuffer, nullptr,
                                                g_device.backBuffer, nullptr,
                                                gpu::TextureFilter::None)))
            return -1;
    }
    // Without a swap chain the copy is still made, but nothing is presented and 0 is returned.
    if (!g_device.swapChain) return 0;
    gpu::Result result;
    // Only a non-emulated window passes the rectangles; every other case presents the whole back
    // buffer.
    if (IsWindowMode() && !IsScreenEmulated()) {
        result = device->Present(&rects.source, &rects.destination);
    } else {
        result = device->Present(nullptr, nullptr);
    }
    return gpu::Succeeded(result) ? 0 : -1;
}

int PresentSoftware(const PresentRects& rects) {
    MEMIMG& primary = g_softScreen.primary;
    // An unusable primary counts as success, with nothing shown.
    if (!IsMemImgUsable(&primary)) return 0;
    if (!g_drawSettings.noVSyncWait) WaitVerticalBlank();
    // A 16-bit primary is sent as 565; any other depth is sent as 32-bit XRGB.
    const platform::PresentFormat format = primary.base->colorFormat->bitDepth == 16
                                               ? platform::PresentFormat::Rgb565
                                               : platform::PresentFormat::Xrgb8888;
    platform::PresentRect source{rects.source.left, rects.source.top, rects.source.right,
                                 rects.source.bottom};
    // The destination keeps its size but moves to the origin, so (10, 20, 650, 500) becomes (0, 0,
    // 640, 480).
    platform::PresentRect destination{0, 0, rects.destination.right - rects.destination.left,
                                      rects.destination.bottom - rects.destination.top};
    if (IsScreenEmulated()) {
        source = {0, 0, 320, 240};
        destination = {0, 0, 640, 480};
    }
    // The primary's own pitch: its rows need not be packed to 4 bytes. A window that cannot
    // be drawn into is passed over, as a missing device context was.
    platform::PresentSoftwareFrame(primary.pixels, primary.width, primary.height,
                                   primary.base->pitch, format, source, destination);
    return 0;
}

void ReleaseLockCopy() {
    gpu::Device* device = GraphicsDevice();
    if (device && g_lock.copy != gpu::SurfaceId::None) device->Release(g_lock.copy);
    g_lock.copy = gpu::SurfaceId::None;
}

// First tries a read-only lock of the requested rectangle on the target itself. If that fails, the
// rectangle is stretched into a new w by h render target, read back into a system-memory surface,
// and that whole surface is locked; the copy stays in g_lock until unlock.
int LockOnDevice(const LockRectangle& r, int w, int h, GraphImage* image) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    DeviceTarget target;
    if (CurrentDeviceTarget(&target) != 0) return -1;
    const gpu::SurfaceId surface = target.surface;
    const gpu::Format format = target.format;
    const ColorFormat* colorFormat = GetD3DFormatColorFormat(std::uint32_t(format));
    if (!colorFormat) return -1;
    const gpu::Rect rect{r.x1, r.y1, r.x2, r.y2};
    gpu::LockedRect locked;
    if (gpu::Succeeded(device->LockRect(surface, locked, &rect, gpu::kLockReadOnly))) {
        g_lock.surface = surface;
    } else {
        gpu::SurfaceId renderTarget = gpu::SurfaceId::None;
        if (!gpu::Succeeded(device->CreateRenderTarget(std::uint32_t(w), std::uint32_t(h), format,
                                                       false, renderTarget)))
            return WriteLog("バックバッファロック用描画可能サーフェスの作成に失敗しました\n");
        gpu::SurfaceId copy = gpu::SurfaceId::None;
        if (!gpu::Succeeded(device->CreateOffscreenPlainSurface(
                std::uint32_t(w), std::uint32_t(h), format, gpu::Pool::SystemMem, copy))) {
            device->Release(renderTarget);
            return WriteLog("バックバッファロック用システムメモリサーフェスの作成に失敗しました\n");
        }
        const gpu::Rect whole{0, 0, w, h};
        // Nothing may be read through a lock that did not happen.
        const bool copied =
            gpu::Succeeded(device->StretchRect(surface, &rect, renderTarget, &whole,
                                               gpu::TextureFilter::None)) &&
            gpu::Succeeded(device->GetRenderTargetData(renderTarget, copy)) &&
            gpu::Succeeded(device->LockRect(copy, locked, nullptr, gpu::kLockReadOnly));
        // The intermediate render target is released whether or not the copy succeeded; only the
        // system-memory copy outlives this call.
        device->Release(renderTarget);
        if (!copied) {
            device->Release(copy);
            return -1;
        }
        g_lock.copy = copy;
        g_lock.surface = copy;
    }
    // The image points straight at the locked bits with the lock's pitch, so it stays valid only
    // until UnlockDrawTarget.
    image->format = *colorFormat;
    image->width = w;
    image->height = h;
    image->pitch = locked.pitch;
    image->pixels = locked.bits;
    image->mipmapCount = 0;
    return 0;
}

// The on-screen log over the whole screen, unblended and in its own colours; the draw region,
// blend and bright colour are put back afterwards.
void DrawScreenLogOverFrame() {
    DrawSettings& s = g_drawSettings;
    const IntRect region = s.region;
    const int blendMode = s.blendMode, blendParam = s.blendParam;
    const int red = s.brightRed, green = s.brightGreen, blue = s.brightBlue;
    ChangeDrawRegion(0, 0, ScreenWidth(), ScreenHeight());
    ChangeBlendMode(0, 0);
    s.brightRed = s.brightGreen = s.brightBlue = 255;
    SetSoftBrightColor(255, 255, 255);
    // With Direct3D on, the white bright colour must also reach the device's diffuse colour before
    // the log is drawn.
    if (g_screen.direct3DOn) UpdateDiffuseColor();
    DrawScreenLog();
    ChangeDrawRegion(region.left, region.top, region.right, region.bottom);
    ChangeBlendMode(blendMode, blendParam);
    ChangeBrightColor(red, green, blue);
}

// Converts the locked draw-target rectangle into each piece of a texture handle.
int CaptureIntoTiles(const GraphEntry& entry, const GraphImage& image) {
    // Each piece locks its own rectangle in its tile texture at (sourceX, sourceY) and receives
    // the image area that starts at (destX, destY), with the piece's size. A piece whose lock
    // fails makes the result -1, but the remaining pieces are still converted.
    gpu::Device* device = GraphicsDevice();
    const GraphTexture& texture = *entry.texture;
    if (texture.compressedKind != 0) return -1;  // no conversion writes blocks
    const ColorFormat* format =
        GetD3DFormatColorFormat(std::uint32_t(g_deviceFacts.textureFormats[texture.formatIndex]));
    if (!device || !format) return -1;
    int result = 0;
    for (int i = 0; i < entry.drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry.drawPieces[i];
        const gpu::Rect lockRect{piece.sourceX, piece.sourceY, piece.sourceX + piece.width,
                                 piece.sourceY + piece.height};
        gpu::LockedRect locked;
        if (!gpu::Succeeded(device->LockRect(piece.tile->texture, 0, locked, &lockRect, 0))) {
            result = -1;
            continue;
        }
        const IntRect from{piece.destX, piece.destY, piece.destX + piece.width,
                           piece.destY + piece.height};
        ConvertGraphImageRect(locked.bits, locked.pitch, format, image.pixels, image.pitch,
                              &image.format, nullptr, 0, nullptr, 0, 0, &from, 0, 1,
                              texture.transColor, QueryImageConvertMode(), 0, 0, 0, 0);
        device->UnlockRect(piece.tile->texture, 0);
    }
    return result;
}

}  // namespace

GraphEntry* CurrentTargetEntry() {
    const int target = g_drawSettings.drawTarget;
    // Returns null for the front and back screens, which callers take to mean the screen itself;
    // for any other target it returns the handle's entry, which may be null for an unknown handle.
    if (target == kFrontScreen || target == kBackScreen) return nullptr;
    return LookupGraphEntry(target);
}

// Returns -1 when the screen has no surface, or when the handle has no device texture or no
// pieces. For a handle, the size reported is the first tile's texture size.
int CurrentDeviceTarget(DeviceTarget* out) {
    const GraphEntry* entry = CurrentTargetEntry();
    if (!entry) {
        out->surface = ScreenSurface();
        out->format = g_deviceFacts.backBufferFormat;
        out->width = ScreenWidth();
        out->height = ScreenHeight();
        return out->surface == gpu::SurfaceId::None ? -1 : 0;
    }
    const GraphTexture* texture = entry->texture;
    if (!texture || texture->software || entry->drawPieceCount < 1) return -1;
    const GraphTile& tile = *entry->drawPieces[0].tile;
    out->surface = tile.surface;
    out->format = g_deviceFacts.textureFormats[texture->formatIndex];
    out->width = tile.textureWidth;
    out->height = tile.textureHeight;
    return 0;
}

MEMIMG* CurrentSoftTarget() {
    GraphEntry* entry = CurrentTargetEntry();
    // Falls back to the software primary only when no graph entry is the target.
    MEMIMG* image = entry ? &entry->softImage : &g_softScreen.primary;
    return IsMemImgUsable(image) ? image : nullptr;
}

int IsTargetRectangle(int x1, int y1, int x2, int y2) {
    const DrawSettings& s = g_drawSettings;
    // The bounds are half-open against the target size. With a 640x480 target, (0, 0, 640, 480)
    // passes, while (10, 10, 10, 20) fails because an empty width is refused.
    return 0 <= x1 && x1 < x2 && x2 <= s.targetWidth && 0 <= y1 && y1 < y2 && y2 <= s.targetHeight;
}

// Returns -1 before the system has started or once it is quitting; the on-screen log is drawn into
// the frame before the frame is shown.
int PresentFrame() {
    if (!g_system.started || g_system.quitFlag) return -1;
    if (IsScreenLogOn()) DrawScreenLogOverFrame();
    const PresentRects rects = ComputePresentRects();
    if (g_screen.direct3DOn) return PresentOnDevice(rects);
    return PresentSoftware(rects);
}

int PresentFrameAfterScene() {
    // Full-screen Direct3D makes sure the sub back buffer exists first, so PresentOnDevice has one
    // to copy.
    if (!IsWindowMode() && g_screen.direct3DOn) EnsureSubBackBuffer();
    return PresentFrame();
}

void WaitVerticalBlank() {
    // The zero-millisecond sleep yields the thread first; without the service, the refresh rate is
    // taken as 60.
    platform::SleepMilliseconds(0);
    const VerticalBlankService* service = g_device.directDraw;
    const std::uint32_t refresh = service ? service->refreshRate : 60;
    ++g_verticalBlankWaits;
    if (platform::gpu::IsInVerticalBlank(refresh)) return;
    platform::gpu::WaitForVerticalBlank(refresh);
}

void ArmFrontScreenTimer() {
    g_frontTimer.armed = 1;
    g_frontTimer.due = platform::MillisecondsSinceStart() + kFrontScreenPeriod;
}

void DisarmFrontScreenTimer() {
    g_frontTimer.armed = 0;
}

void RunFrontScreenTimer() {
    if (!g_frontTimer.armed) return;
    // Reading the unsigned difference as signed survives counter wrap. With due 0xFFFFFFF0, a now
    // of 0x00000010 gives 0x20, which is positive, so the timer fires; a now of 0xFFFFFFE0 gives
    // -16, so it waits.
    if (std::int32_t(platform::MillisecondsSinceStart() - g_frontTimer.due) < 0) return;
    FrontScreenTimerProc();
}

void FrontScreenTimerProc() {
    // Disarming first keeps the timer off when the draw target is not -4; it is rearmed only after
    // a present, so the next run comes 32 ms later.
    g_frontTimer.armed = 0;
    if (g_drawSettings.drawTarget != -4) return;
    if (!IsWindowMode() && g_screen.direct3DOn) EnsureSubBackBuffer();
    PresentFrame();
    ArmFrontScreenTimer();
}

int ClearDrawTarget() {
    // Only the low 24 bits are used, so 0xFF336699 clears to red 51, green 102 and blue 153, with
    // full alpha on the software path.
    const std::uint32_t background = g_deviceFacts.backgroundColor & 0xFFFFFF;
    if (!g_screen.direct3DOn) {
        MEMIMG* target = g_softRender.drawTarget;
        if (!target || !IsMemImgUsable(target)) return 0;
        FillMemImgRect(target, nullptr,
                       MatchColorValue(target->base->colorFormat, int(background >> 16),
                                       int(background >> 8 & 255), int(background & 255), 255));
        return 0;
    }
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    FlushVertexBatch();
    EndSceneIfOpen();
    DeviceTarget target;
    if (CurrentDeviceTarget(&target) == 0) device->ColorFill(target.surface, nullptr, background);
    // The Z clear uses a viewport over the whole target, then the viewport is set back to the draw
    // region: a region of (10, 20, 110, 70) gives origin (10, 20) and size 100x50.
    if (g_device.zBuffer != gpu::SurfaceId::None) {
        const DrawSettings& s = g_drawSettings;
        SetViewportState(gpu::Viewport{0, 0, std::uint32_t(s.targetWidth),
                                       std::uint32_t(s.targetHeight), 0.0f, 1.0f});
        device->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
        const IntRect& r = s.region;
        SetViewportState(gpu::Viewport{std::uint32_t(r.left), std::uint32_t(r.top),
                                       std::uint32_t(r.right - r.left),
                                       std::uint32_t(r.bottom - r.top), 0.0f, 1.0f});
    }
    return 0;
}

int LockDrawTarget(const LockRectangle* rect, GraphImage* image) {
    FlushVertexBatch();
    EndSceneIfOpen();
    // A lock while locked gives the earlier one back first.
    UnlockDrawTarget();
    const LockRectangle r = *rect;
    // The rectangle is checked only after the earlier lock is released, so even a rejected
    // rectangle ends any earlier lock.
    if (!IsTargetRectangle(r.x1, r.y1, r.x2, r.y2)) return -1;
    const int w = r.x2 - r.x1;
    const int h = r.y2 - r.y1;
    if (g_screen.direct3DOn) {
        if (LockOnDevice(r, w, h, image) != 0) return -1;
    } else {
        const MEMIMG* source = CurrentSoftTarget();
        if (!source) return -1;
        const int bytes = source->base->colorFormat->bytesPerPixel;
        image->format = *source->base->colorFormat;
        image->width = w;
        image->height = h;
        image->pitch = source->base->pitch;
        // Points at (x1, y1) in the target and keeps its pitch. With 4 bytes per pixel, pitch
        // 2560, x1 10 and y1 2, the offset is 40 + 5120 = 5160.
        image->pixels = source->pixels + std::size_t(r.x1) * std::size_t(bytes) +
                        std::size_t(r.y1) * std::size_t(source->base->pitch);
        image->mipmapCount = 0;
    }
    // Set only after either path succeeds, so a failed lock leaves nothing for UnlockDrawTarget to
    // undo.
    g_lock.locked = 1;
    return 0;
}

int UnlockDrawTarget() {
    if (!g_lock.locked) return 0;
    gpu::Device* device = GraphicsDevice();
    if (g_screen.direct3DOn && device) {
        // The locked surface is either the target itself or the system-memory copy, and the copy
        // is released afterwards. Software locks point into the target's own memory and need
        // nothing undone.
        if (g_lock.surface != gpu::SurfaceId::None) device->UnlockRect(g_lock.surface);
        ReleaseLockCopy();
    }
    g_lock.surface = gpu::SurfaceId::None;
    g_lock.locked = 0;
    return 0;
}

int CaptureDrawTarget(int x1, int y1, int x2, int y2, int handle) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (!entry || !entry->texture) return -1;
    FlushVertexBatch();
    EndSceneIfOpen();
    if (!IsTargetRectangle(x1, y1, x2, y2)) return -1;
    // The handle must be exactly the rectangle's size: a 100x50 handle needs x2 - x1 = 100 and y2
    // - y1 = 50.
    if (entry->width != x2 - x1 || entry->height != y2 - y1) return -1;
    const GraphTexture& texture = *entry->texture;
    if (!g_screen.direct3DOn) {
        // Every handle holds a software image on this path.
        const MEMIMG* source = CurrentSoftTarget();
        if (!source || !IsMemImgUsable(&entry->softImage)) return -1;
        const IntRect r{x1, y1, x2, y2};
        // Copied into the handle's software image at (0, 0).
        CopyMemImgRect(&entry->softImage, source, &r, 0, 0);
        return 0;
    }
    gpu::Device* device = GraphicsDevice();
    if (!device || texture.software || entry->drawPieceCount < 1) return -1;
    // A handle that is itself a render target is filled with one device copy into the first
    // piece's tile, at that piece's source offset. Any other handle goes through a lock of the
    // draw target and a conversion for each piece.
    if (texture.drawTarget) {
        DeviceTarget target;
        if (CurrentDeviceTarget(&target) != 0) return -1;
        const GraphDrawPiece& piece = entry->drawPieces[0];
        const gpu::Rect from{x1, y1, x2, y2};
        const gpu::Rect to{piece.sourceX, piece.sourceY, piece.sourceX + entry->width,
                           piece.sourceY + entry->height};
        return gpu::Succeeded(device->StretchRect(target.surface, &from, piece.tile->surface, &to,
                                                  gpu::TextureFilter::None))
                   ? 0
                   : -1;
    }
    const LockRectangle r{x1, y1, x2, y2};
    GraphImage image{};
    if (LockDrawTarget(&r, &image) != 0) return -1;
    const int result = CaptureIntoTiles(*entry, image);
    // Unlocked whatever the conversion returned, so the lock never outlives the capture.
    UnlockDrawTarget();
    return result;
}
