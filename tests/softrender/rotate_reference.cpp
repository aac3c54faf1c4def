// The naive model of the rotated blit: the trigonometric integers, the corners and their box
// in the blit's own order of float steps (64-bit corners), then for every pixel of the clipped
// box its own u = U0 + r * DUY + i * DUX and v likewise, computed directly, the unsigned bounds
// test, and the plain blit's per-pixel model with the rotated blit's texel rules. A draw whose
// mapping would leave the exact 32-bit range (a pixel beyond 8191 of the centre, a quotient or a
// position past 32 bits) draws nothing.
#include "rotate_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "system/base_util.h"

namespace {

bool Fits(long double v) {
    return v >= -2147483648.0L && v < 2147483648.0L;
}

}  // namespace

std::vector<std::uint8_t> ReferencePutMemImgRotated(const MEMIMG& dst, const MEMIMG& src, int cx,
                                                    int cy, float angle, float scale,
                                                    int transparent, const MEMIMG* blend,
                                                    const RefSettings& s) {
    const MemImgBase* db = dst.base;
    const MemImgBase* sb = src.base;
    std::vector<std::uint8_t> out(dst.pixels, dst.pixels + std::size_t(db->pitch) * dst.height);
    const std::vector<std::uint8_t> untouched = out;
    if (sb->kind != db->kind || db->usePalette || db->useAlpha) return out;
    if (db->kind != kMemImgXrgb && db->kind != kMemImgRgb565) return out;
    const long long w = src.width, h = src.height;
    if (w < 1 || h < 1 || w >= 8192 || h >= 8192) return out;
    if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0.0f) return out;
    if (blend && (blend->width < src.width || blend->height < src.height)) return out;
    RefSettings k = s;
    if (k.mode < 0 || (k.mode > 4 && k.mode < 10) || k.mode > 11) return out;
    if (k.mode == 1 && k.p == 255) k.mode = 0;
    if ((k.mode == 1 || k.mode == 2) && k.p == 0) return out;
    if (k.mode == 3 && k.p == 0 && !sb->usePalette) return out;

    float fsN, fcN, fs, fc;
    SinCos(-angle, &fsN, &fcN);
    SinCos(angle, &fs, &fc);
    const long long sN = (long long)(fsN * 262144.0f), cN = (long long)(fcN * 262144.0f);
    const long long sI = (long long)(fs * 262144.0f), cI = (long long)(fc * 262144.0f);
    const float hw = float(w) * scale * 0.5f, hh = float(h) * scale * 0.5f;
    const float wc = hw * float(cI), ws = hw * float(sI), hc = hh * float(cI), hs = hh * float(sI);
    const float offsets[4][2] = {
        {hs - wc, -hc - ws}, {-wc - hs, hc - ws}, {wc - hs, hc + ws}, {wc + hs, ws - hc}};
    long long minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const long long x = (long long)cx * 262144 + (long long)offsets[i][0];
        const long long y = (long long)cy * 262144 + (long long)offsets[i][1];
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    const long long left = std::max<long long>({minX / 262144 - 2, s.area.left, 0});
    const long long top = std::max<long long>({minY / 262144 - 2, s.area.top, 0});
    const long long right = std::min<long long>({maxX / 262144 + 4, s.area.right, dst.width});
    const long long bottom = std::min<long long>({maxY / 262144 + 4, s.area.bottom, dst.height});
    if (right <= left || bottom <= top) return out;

    // Every pixel of the box, and its exclusive bottom edge, within 8191 of the centre.
    for (long long y = top; y <= bottom; ++y) {
        for (long long x = left; x < right; ++x) {
            if (std::llabs(x - cx) + std::llabs(y - cy) > 8191) return untouched;
        }
    }
    bool exact = true;
    auto axis = [&](long long numerator, long long centre) {
        const float q = float(numerator) / scale;
        if (!Fits(q)) exact = false;
        return exact ? (long long)q + centre : 0;
    };
    const long long centreU = (w >> 1) << 18, centreV = (h >> 1) << 18;
    const long long ox = left - cx, oyTop = top - cy, oyBottom = bottom - cy;
    const long long u0 = axis(ox * cN - oyTop * sN, centreU);
    const long long v0 = axis(oyTop * cN + ox * sN, centreV);
    const long long u1 = axis(ox * cN - oyBottom * sN, centreU);
    const long long v1 = axis(oyBottom * cN + ox * sN, centreV);
    const float fdux = float(cI) / scale, fdvx = float(sN) / scale;
    if (!exact || !Fits(fdux) || !Fits(fdvx)) return untouched;
    for (long long v : {u0, v0, u1, v1, u1 - u0, v1 - v0})
        if (!Fits(v)) return untouched;
    const long long duy = (u1 - u0) / (bottom - top), dvy = (v1 - v0) / (bottom - top);
    const long long dux = (long long)fdux, dvx = (long long)fdvx;

    const int n = db->kind == kMemImgXrgb ? 4 : 2;
    for (long long y = top; y < bottom; ++y) {
        for (long long x = left; x < right; ++x) {
            const long long r = y - top, i = x - left;
            const long long u = u0 + r * duy + i * dux, v = v0 + r * dvy + i * dvx;
            if (!Fits(u) || !Fits(v)) return untouched;
            if (std::uint32_t(u) >= std::uint32_t(w << 18) ||
                std::uint32_t(v) >= std::uint32_t(h << 18)) {
                continue;
            }
            std::uint8_t* at = out.data() + std::size_t(y) * db->pitch + std::size_t(x) * n;
            std::uint32_t value = 0;
            std::memcpy(&value, at, n);
            if (ReferenceTexelPixel(dst, src, int(std::uint32_t(u) >> 18),
                                    int(std::uint32_t(v) >> 18), transparent, blend, k,
                                    RefGeometry::kRotated, &value)) {
                std::memcpy(at, &value, n);
            }
        }
    }
    return out;
}
