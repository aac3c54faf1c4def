// The rotated blit's set-up: the turned corners and their box, the inverse mapping's start
// values and steps in 18-bit fixed point (single-precision float in a fixed order of rounding),
// the checks that keep that mapping exact, and the dispatch into the rotated loops; the
// mirrored path's quadrilateral.
#include "softrender/blit_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "pixels/clip_rect.h"
#include "softrender/blit_checks.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/render_state.h"
#include "softrender/rotate_dispatch.h"
#include "softrender/scaled_fast.h"
#include "system/base_util.h"

namespace {

using softblit::Source;
using softblit::Target;

constexpr float kFixedFloat = 262144.0f;  // one pixel or texel in 18-bit fixed point
constexpr long long kFixed = 262144;
// Sources below 8192 keep W << 18 and H << 18 below 2^31, so a negative position fails the
// unsigned bounds test.
constexpr int kMaxSourceSize = 8191;
// Within this many pixels (|ox| + |oy|) of the centre the mapping's 32-bit products are exact.
constexpr long long kMaxReach = 8191;

bool FitsInt32(long long v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Truncation toward zero; false for a value that is not finite or does not fit.
bool TruncateTo32(float v, long long* out) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return false;
    *out = static_cast<long long>(v);
    return true;
}
bool TruncateTo62(float v, long long* out) {
    if (!(std::fabs(v) < 4.6e18f)) return false;
    *out = static_cast<long long>(v);
    return true;
}

struct FixedPoint {
    long long x, y;
};

// P0 to P3 (top-left, bottom-left, bottom-right, top-right after turning) in 64-bit fixed
// point: the centre shifted by 18 plus each offset, a float sum in the order written.
bool TurnCorners(int cx, int cy, const MEMIMG* source, float scale, int s, int c, FixedPoint p[4]) {
    const float hw = static_cast<float>(static_cast<unsigned>(source->width)) * scale * 0.5f;
    const float hh = static_cast<float>(static_cast<unsigned>(source->height)) * scale * 0.5f;
    const float wc = hw * static_cast<float>(c);
    const float ws = hw * static_cast<float>(s);
    const float hc = hh * static_cast<float>(c);
    const float hs = hh * static_cast<float>(s);
    const float offsets[4][2] = {
        {hs - wc, -hc - ws}, {-wc - hs, hc - ws}, {wc - hs, hc + ws}, {wc + hs, ws - hc}};
    for (int i = 0; i < 4; ++i) {
        long long x, y;
        if (!TruncateTo62(offsets[i][0], &x) || !TruncateTo62(offsets[i][1], &y)) return false;
        p[i] = {cx * kFixed + x, cy * kFixed + y};
    }
    return true;
}

int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The texel position of one destination pixel along one axis: the integer numerator (32-bit
// products, exact within kMaxReach of the centre) over the scale, truncated, plus the source
// centre. False when the quotient leaves 32 bits.
bool MapBack(long long numerator, float scale, long long centre, long long* out) {
    long long q;
    if (!TruncateTo32(static_cast<float>(numerator) / scale, &q)) return false;
    *out = q + centre;
    return FitsInt32(*out);
}

struct Mapping {
    long long u0, v0, u1, v1, duy, dvy, dux, dvx;
};

// Start values at the box's top-left pixel and at its exclusive bottom, and the steps; false
// when any of them, or any position the walk reaches, would not be the exact 32-bit value.
bool MapBox(const IntRect& box, int cx, int cy, const MEMIMG* source, float scale, int sN, int cN,
            int c, Mapping* m) {
    const long long centreU = static_cast<long long>(source->width >> 1) * kFixed;
    const long long centreV = static_cast<long long>(source->height >> 1) * kFixed;
    for (long long x : {box.left, box.right - 1}) {
        for (long long y : {box.top, box.bottom}) {
            if (std::llabs(x - cx) + std::llabs(y - cy) > kMaxReach) return false;
        }
    }
    const long long ox = static_cast<long long>(box.left) - cx;
    const long long oyTop = static_cast<long long>(box.top) - cy;
    const long long oyBottom = static_cast<long long>(box.bottom) - cy;
    if (!MapBack(ox * cN - oyTop * sN, scale, centreU, &m->u0) ||
        !MapBack(oyTop * cN + ox * sN, scale, centreV, &m->v0) ||
        !MapBack(ox * cN - oyBottom * sN, scale, centreU, &m->u1) ||
        !MapBack(oyBottom * cN + ox * sN, scale, centreV, &m->v1)) {
        return false;
    }
    const long long rows = box.bottom - box.top;
    m->duy = (m->u1 - m->u0) / rows;
    m->dvy = (m->v1 - m->v0) / rows;
    if (!FitsInt32(m->u1 - m->u0) || !FitsInt32(m->v1 - m->v0)) return false;
    if (!TruncateTo32(static_cast<float>(c) / scale, &m->dux) ||
        !TruncateTo32(static_cast<float>(sN) / scale, &m->dvx)) {
        return false;
    }
    // u and v are linear in the row and column: their extremes are at the box's corners.
    const long long lastColumn = box.right - box.left - 1;
    for (long long r : {0LL, rows - 1}) {
        for (long long i : {0LL, lastColumn}) {
            if (!FitsInt32(m->u0 + r * m->duy + i * m->dux) ||
                !FitsInt32(m->v0 + r * m->dvy + i * m->dvx)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void PutMemImgQuad(MEMIMG* destination, const MEMIMG* source, const MemImgPoint corners[4],
                   int transparent, const MEMIMG* blendImage) {
    if (!IsMemImgUsable(destination) || !IsMemImgUsable(source)) return;
    long long minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min<long long>(minX, corners[i].x);
        maxX = std::max<long long>(maxX, corners[i].x);
        minY = std::min<long long>(minY, corners[i].y);
        maxY = std::max<long long>(maxY, corners[i].y);
    }
    // Only a test: the triangles clip themselves.
    IntRect box{ClampToInt(minX - 2), ClampToInt(minY - 2), ClampToInt(maxX + 4),
                ClampToInt(maxY + 4)};
    ClipRect(&box, &g_softRender.drawArea);
    if (box.left == box.right || box.top == box.bottom) return;
    const int w = source->width, h = source->height;
    const MemImgVertex v[4] = {{corners[0].x, corners[0].y, 0, 0},
                               {corners[1].x, corners[1].y, w, 0},
                               {corners[2].x, corners[2].y, 0, h},
                               {corners[3].x, corners[3].y, w, h}};
    // Two triangles sharing the edge from corner 1 to corner 2.
    PutMemImgTriangle(destination, source, &v[0], transparent, blendImage, 0);
    PutMemImgTriangle(destination, source, &v[1], transparent, blendImage, 0);
}

void PutMemImgRotated(MEMIMG* destination, const MEMIMG* source, int centerX, int centerY,
                      float angle, float scale, int transparent, int mirror,
                      const MEMIMG* blendImage) {
    if (!softblit::CanBlit(destination, source)) return;
    const MemImgBase* db = destination->base;
    const MemImgBase* sb = source->base;
    const int sw = source->width, sh = source->height;
    if (sw < 1 || sh < 1 || sw > kMaxSourceSize || sh > kMaxSourceSize) return;
    // The mapping divides by the scale.
    if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0.0f) return;

    float sineN, cosineN, sine, cosine;
    SinCos(-angle, &sineN, &cosineN);
    SinCos(angle, &sine, &cosine);
    const int sN = FloatToInt(sineN * kFixedFloat);
    const int cN = FloatToInt(cosineN * kFixedFloat);
    const int s = FloatToInt(sine * kFixedFloat);
    const int c = FloatToInt(cosine * kFixedFloat);
    FixedPoint p[4];
    if (!TurnCorners(centerX, centerY, source, scale, s, c, p)) return;

    if (mirror) {
        // The source's texel (0, 0) goes to P3: mirrored within its own frame, then turned.
        static constexpr int kOrder[4] = {3, 0, 2, 1};
        MemImgPoint corners[4];
        for (int i = 0; i < 4; ++i) {
            const long long x = p[kOrder[i]].x / kFixed, y = p[kOrder[i]].y / kFixed;
            if (!FitsInt32(x) || !FitsInt32(y)) return;
            corners[i] = {static_cast<int>(x), static_cast<int>(y)};
        }
        PutMemImgQuad(destination, source, corners, transparent, blendImage);
        return;
    }

    if (!softblit::BlendImageFits(blendImage, source)) return;
    const int param = softblit::BlitParam(g_softRender.blendParam);
    const bool palette = sb->usePalette != 0;
    const int mode = softblit::DrawnMode(g_softRender.blendMode, param, palette);
    if (mode < 0) return;

    long long minX = p[0].x, maxX = minX, minY = p[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    // The box reaches 2 pixels beyond the corners up and left, 4 down and right; clipped to the
    // draw area, and to the destination so that no draw area leads outside it.
    IntRect box{ClampToInt(minX / kFixed - 2), ClampToInt(minY / kFixed - 2),
                ClampToInt(maxX / kFixed + 4), ClampToInt(maxY / kFixed + 4)};
    ClipRect(&box, &g_softRender.drawArea);
    const IntRect inside{0, 0, destination->width, destination->height};
    ClipRect(&box, &inside);
    if (box.left == box.right || box.top == box.bottom) return;

    Mapping m;
    if (!MapBox(box, centerX, centerY, source, scale, sN, cN, c, &m)) return;

    softblit::RotateCall call;
    call.images = softblit::PrepareImages(destination, source, blendImage, box, param);
    call.u0 = static_cast<std::uint32_t>(m.u0);
    call.v0 = static_cast<std::uint32_t>(m.v0);
    call.dux = static_cast<std::uint32_t>(m.dux);
    call.dvx = static_cast<std::uint32_t>(m.dvx);
    call.duy = static_cast<std::uint32_t>(m.duy);
    call.dvy = static_cast<std::uint32_t>(m.dvy);
    call.uLimit = static_cast<std::uint32_t>(sw) << 18;
    call.vLimit = static_cast<std::uint32_t>(sh) << 18;
    // Only general loops: no fast or MMX loops and none of the plain blit's special members
    // (their wide forms draw the same).
    const Source kind = softblit::SourceKindOf(sb);
    const int modeIndex = softblit::BlitModeIndex(mode);
    const bool notWhite = SoftBrightColor() != 0xFFFFFF;
    const bool keyed = transparent != 0;
    const bool is32 = db->kind == kMemImgXrgb;
    const softblit::RotateFn run =
        is32 ? softblit::FindRotate<Target::k32>(kind, modeIndex, blendImage != nullptr, notWhite,
                                                 keyed)
             : softblit::FindRotate<Target::k16>(kind, modeIndex, blendImage != nullptr, notWhite,
                                                 keyed);
    const softblit::RotateFn wide = blendImage
                                        ? nullptr
                                        : softblit::FindRotateWide(is32 ? Target::k32 : Target::k16,
                                                                   kind, mode, notWhite, keyed);
    (wide ? wide : run)(call);
    MarkMemImgWritten(destination);
}
