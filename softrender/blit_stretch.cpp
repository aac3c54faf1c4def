// The stretched blit's set-up: refusals, corner order and mirroring, the ratios, the clip
// offsets mapped back to the source, and the dispatch into the stretched loops.
#include "softrender/blit_stretch.h"

#include <cstdint>

#include "softrender/blit_checks.h"
#include "softrender/blit_put.h"
#include "softrender/render_state.h"
#include "softrender/scaled_fast.h"
#include "softrender/stretch_dispatch.h"

namespace {

using softblit::FastLeaf;
using softblit::Source;
using softblit::StretchCall;
using softblit::Target;

// One axis of the rectangle: ordered edges and direction, the size in 64 bits (corners at the
// int limits overflow 32).
struct Axis {
    int low, high, dir;
    long long size;
};

Axis OrderCorners(int a, int b) {
    if (a > b) return {b, a, -1, static_cast<long long>(a) - b};
    return {a, b, 1, static_cast<long long>(b) - a};
}

// The counters of one axis for a clipped start `offset` pixels into the rectangle: the source
// pixels the clipped part covers (q) and the counter's start value.
struct AxisStart {
    int q;
    std::int32_t err;
};

AxisStart MapBack(int offset, std::uint32_t ratio) {
    const std::uint32_t scaled = static_cast<std::uint32_t>(offset) << 16;  // offset < 32768
    return {static_cast<int>(scaled / ratio), static_cast<std::int32_t>(ratio - scaled % ratio)};
}

}  // namespace

void PutMemImgStretched(MEMIMG* destination, const MEMIMG* source, const IntRect* rect,
                        int transparent, const MEMIMG* blendImage) {
    if (rect == nullptr || !softblit::CanBlit(destination, source)) return;
    const MemImgBase* db = destination->base;
    const MemImgBase* sb = source->base;
    const int sw = source->width, sh = source->height;
    if (sw < 1 || sh < 1) return;

    const Axis ax = OrderCorners(rect->left, rect->right);
    const Axis ay = OrderCorners(rect->top, rect->bottom);
    if (ax.size == 0 || ay.size == 0) return;
    // Sizes below 32768 keep every size and clip offset shifted left by 16 within 31 bits.
    if (ax.size >= 32768 || ay.size >= 32768) return;
    if (ax.size == sw && ay.size == sh && ax.dir > 0 && ay.dir > 0) {
        PutMemImg(destination, source, ax.low, ay.low, transparent, blendImage);
        return;
    }
    if (!softblit::BlendImageFits(blendImage, source)) return;
    const int p = softblit::BlitParam(g_softRender.blendParam);
    const bool palette = sb->usePalette != 0;
    const int mode = softblit::DrawnMode(g_softRender.blendMode, p, palette);
    if (mode < 0) return;

    const auto ratioX = static_cast<std::uint32_t>((ax.size << 16) / sw);
    const auto ratioY = static_cast<std::uint32_t>((ay.size << 16) / sh);
    // A ratio of 0 (a source over 65536 times the rectangle) would never advance; a source so
    // large that the truncated ratio maps the last pixel past its edge is refused as well.
    if (ratioX == 0 || ratioY == 0) return;
    if (((ax.size - 1) << 16) / ratioX >= sw || ((ay.size - 1) << 16) / ratioY >= sh) return;

    // Clip to the draw area, and to the destination so that no draw area leads outside it.
    IntRect clipped{ax.low, ay.low, ax.high, ay.high};
    ClipRect(&clipped, &g_softRender.drawArea);
    const IntRect inside{0, 0, destination->width, destination->height};
    ClipRect(&clipped, &inside);
    if (clipped.left == clipped.right || clipped.top == clipped.bottom) return;
    const AxisStart sx = MapBack(clipped.left - ax.low, ratioX);
    const AxisStart sy = MapBack(clipped.top - ay.low, ratioY);

    StretchCall call;
    call.images = softblit::PrepareImages(destination, source, blendImage, clipped, p);
    call.column = ax.dir > 0 ? sx.q : sw - sx.q - 1;
    call.row = ay.dir > 0 ? sy.q : sh - sy.q - 1;
    call.dirX = ax.dir;
    call.dirY = ay.dir;
    call.ratioX = static_cast<std::int32_t>(ratioX);
    call.ratioY = static_cast<std::int32_t>(ratioY);
    call.errX0 = sx.err;
    call.errY0 = sy.err;
    const Source kind = softblit::SourceKindOf(sb);
    const bool notWhite = SoftBrightColor() != 0xFFFFFF;
    const bool keyed = transparent != 0;
    const bool is32 = db->kind == kMemImgXrgb;
    const bool plainColour = !blendImage && !notWhite && kind != Source::kAlpha;
    // No run-length path and none of the plain blit's special members: mode 1 at p = 128, the
    // 16-bit mode 1 (difference table, no lerp cube), 16-bit pairs and the p = 255 add all take
    // the general rule below.
    const Target target = is32 ? Target::k32 : Target::k16;
    softblit::StretchFn run;
    softblit::StretchFn wide;
    if (plainColour && (mode == 0 || (mode == 3 && p == 255))) {
        // The fast copy, and the fast subtract: with the MMX flag, 32-bit targets saturate all
        // four bytes. The 16-bit fast copy of a direct source compares only the low 16 bits
        // of the transparent colour.
        FastLeaf leaf = FastLeaf::kCopy;
        if (mode == 3)
            leaf = is32 && g_softRender.mmx == 1 ? FastLeaf::kSubtractBytes : FastLeaf::kSubtract;
        if (mode == 0 && !is32 && kind == Source::kDirect) call.images.transparent &= 0xFFFF;
        run = is32 ? softblit::FindStretchFast<Target::k32>(kind, keyed, leaf)
                   : softblit::FindStretchFast<Target::k16>(kind, keyed, leaf);
        wide = softblit::FindStretchFastWide(target, kind, keyed, leaf);
    } else {
        const int modeIndex = softblit::BlitModeIndex(mode);
        run = is32 ? softblit::FindStretch<Target::k32>(kind, modeIndex, blendImage != nullptr,
                                                        notWhite, keyed)
                   : softblit::FindStretch<Target::k16>(kind, modeIndex, blendImage != nullptr,
                                                        notWhite, keyed);
        wide =
            blendImage ? nullptr : softblit::FindStretchWide(target, kind, mode, notWhite, keyed);
    }
    (wide ? wide : run)(call);
    MarkMemImgWritten(destination);
}
