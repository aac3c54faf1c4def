// The plain image blit's frame: refusals, clipping, the choice of path, the per-call values
// and the dispatch into the mode loops.
#include "softrender/blit_put.h"

#include <algorithm>
#include <cstdint>

#include "pixels/clip_rect.h"
#include "softrender/blit_dispatch.h"
#include "softrender/blit_fast.h"
#include "softrender/render_state.h"

namespace {

using softblit::BlitCall;
using softblit::Source;
using softblit::Target;
using softblit::Walk;

// Index into the mode tables, or -1 for a mode without software code (5 to 9, outside 0-11).
int ModeIndex(int mode) {
    for (int i = 0; i < softblit::kBlitModeCount; ++i) {
        if (softblit::kBlitModes[i] == mode) return i;
    }
    return -1;
}

int ExpectedBytesPerPixel(const MemImgBase* base) {
    if (base->usePalette) return 1;
    if (base->kind == kMemImgXrgb || base->useAlpha) return 4;
    return 2;
}

// The run table is walked only for a whole image: a sub-image view shares its base's table,
// whose rows describe the base from its first pixel, so such a view takes the plain path.
bool IsWholeImage(const MEMIMG* view) {
    const MemImgBase* base = view->base;
    return view->pixels == base->pixels && view->width == base->width &&
           view->height == base->height;
}

int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void PutMemImg(MEMIMG* destination, const MEMIMG* source, int x, int y, int transparent,
               const MEMIMG* blendImage) {
    if (!IsMemImgUsable(destination) || !IsMemImgUsable(source)) return;
    const MemImgBase* db = destination->base;
    const MemImgBase* sb = source->base;
    if (sb->kind != db->kind) return;
    if (db->usePalette || db->useAlpha) return;
    if (db->kind != kMemImgRgb565 && db->kind != kMemImgXrgb) return;
    if (db->colorFormat->bytesPerPixel != ExpectedBytesPerPixel(db) ||
        sb->colorFormat->bytesPerPixel != ExpectedBytesPerPixel(sb)) {
        return;
    }
    // A blend image is read at source coordinates, so it must cover the whole source.
    if (blendImage && (!IsMemImgUsable(blendImage) || blendImage->width < source->width ||
                       blendImage->height < source->height)) {
        return;
    }

    int mode = g_softRender.blendMode;
    // The setter clamps the parameter; clamped again because it indexes the tables.
    const int p = std::clamp(g_softRender.blendParam, 0, 255);
    const bool palette = sb->usePalette != 0;
    if (ModeIndex(mode) < 0) return;
    if (mode == 1 && p == 255) mode = 0;  // mode 1 at full weight draws exactly as mode 0
    if ((mode == 1 || mode == 2) && p == 0) return;
    // Mode 3 at p = 0 still runs for palette sources: their packed subtract of 0 sets the
    // low bits of green and red and clears the fourth byte.
    if (mode == 3 && p == 0 && !palette) return;

    // Clip to the draw area, and to the destination itself so that no draw area can lead the
    // loops outside its pixels.
    IntRect rect{x, y, ClampToInt(static_cast<long long>(x) + source->width),
                 ClampToInt(static_cast<long long>(y) + source->height)};
    ClipRect(&rect, &g_softRender.drawArea);
    const IntRect inside{0, 0, destination->width, destination->height};
    ClipRect(&rect, &inside);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    const long long offsetX = static_cast<long long>(rect.left) - x;
    const long long offsetY = static_cast<long long>(rect.top) - y;

    const bool runs = transparent == 1 && sb->runTableValid == 1 && sb->runTable != nullptr &&
                      w == source->width && h == source->height && IsWholeImage(source);
    const Walk walk = runs ? Walk::kRuns : transparent ? Walk::kKeyed : Walk::kPlain;

    const int dstBytes = db->colorFormat->bytesPerPixel;
    const int srcBytes = sb->colorFormat->bytesPerPixel;
    BlitCall call;
    call.dst = destination->pixels + static_cast<std::ptrdiff_t>(rect.top) * db->pitch +
               static_cast<std::ptrdiff_t>(rect.left) * dstBytes;
    call.src = source->pixels + offsetY * sb->pitch + offsetX * srcBytes;
    call.width = w;
    call.height = h;
    call.dstSkip = db->pitch - static_cast<std::ptrdiff_t>(w) * dstBytes;
    call.srcSkip = sb->pitch - static_cast<std::ptrdiff_t>(w) * srcBytes;
    if (blendImage) {
        const int blendPitch = blendImage->base->pitch;
        call.blend = blendImage->pixels + offsetY * blendPitch + offsetX;
        call.blendSkip = blendPitch - w;
    }
    call.transparent = sb->transparentColor;
    call.palette = sb->palette;  // the source's own palette, every entry its own
    if (runs) {
        call.runs = sb->runTable;
        call.runsEnd = sb->runTable + static_cast<std::ptrdiff_t>(sb->width + 5) * sb->height;
    }
    call.mmx = g_softRender.mmx != 0;
    const std::uint32_t bright = SoftBrightColor();
    call.bp = softblit::MakeBlendParams(p, bright);

    const Source kind = palette        ? Source::kPalette
                        : sb->useAlpha ? Source::kAlpha
                                       : Source::kDirect;
    const bool notWhite = bright != 0xFFFFFF;
    const Target target = db->kind == kMemImgXrgb ? Target::k32 : Target::k16;
    // A fast path where the table has one, else the generated scalar member.
    softblit::BlitFn run =
        softblit::FindFastBlit({target, kind, mode, blendImage != nullptr, notWhite, walk});
    if (!run) {
        run = target == Target::k32
                  ? softblit::FindBlit<Target::k32>(kind, ModeIndex(mode), blendImage != nullptr,
                                                    notWhite, walk)
                  : softblit::FindBlit<Target::k16>(kind, ModeIndex(mode), blendImage != nullptr,
                                                    notWhite, walk);
    }
    run(call);
    // The destination's run table and premultiplied copy no longer describe its pixels: a later
    // draw that walked the old table would skip or blend the wrong pixels.
    MarkMemImgWritten(destination);
}
