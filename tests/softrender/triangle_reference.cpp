// The triangle model: the set-up told step by step in exact arithmetic (differences and
// products in 128 bits), the walk in closed form, and the pixel rules of the blit reference.
#include "triangle_reference.h"

#include <algorithm>
#include <cstring>

#include "softrender/blend_tables.h"

namespace {

using I128 = __int128;
using I64 = std::int64_t;

// One pixel or texel in fixed point with 18 fraction bits, for positions, texture coordinates and
// gradients alike.
constexpr I64 kOne = I64(1) << 18;

// C++ division truncates toward zero, so a negative value with a remainder is moved down by one.
// For example, -1 gives -1 rather than 0, and 2^18 + 1 gives 1.
I64 FloorShift(I64 v) {  // floor(v / 2^18)
    I64 q = v / kOne;
    if (v % kOne != 0 && v < 0) --q;
    return q;
}

// The gradient in 18-bit fixed point, worked out in double. Both bounds become 2^63 as doubles, so
// values at or past ±2^63 clamp to the 64-bit limits. The rest truncate toward zero.
I64 Gradient(I128 numerator, I128 det) {
    const double g = double(numerator) * 262144.0 / double(det);
    if (g >= 9223372036854775807.0) return INT64_MAX;
    if (g <= -9223372036854775807.0) return INT64_MIN;
    return I64(g);
}

// One side of a span: x0 and step are 18-bit fixed point, and y0row is the whole row that x0
// belongs to.
struct Edge {
    I64 x0, y0row, step;  // start position, its row, step per row
};

// The step truncates toward zero. An edge from x 4.5 to 0.5 over 4 rows steps exactly -2^18 per
// row.
Edge EdgeOf(I64 xs, I64 ys, I64 xe, I64 ye) {
    const I64 rows = (ye - ys) / kOne;  // whole: both carry the same half
    return {xs, FloorShift(ys), (xe - xs) / rows};
}

struct Model {
    bool drawn = false;
    I64 top = 0, bottom = 0, middleRow = 0;
    Edge left[2], right[2];  // [1] from middleRow on (equal to [0] for one segment)
    I64 dudx = 0, dudy = 0, dvdx = 0, dvdy = 0, xr = 0, yr = 0, ur = 0, vr = 0;

    // Positions gain half a pixel, putting them at pixel centres, while texture coordinates gain
    // nothing. All of them are then scaled by 2^18.
    explicit Model(const MemImgVertex* v) {
        I64 X[3], Y[3], U[3], V[3];
        for (int i = 0; i < 3; ++i) {
            X[i] = I64(v[i].x) * kOne + kOne / 2;
            Y[i] = I64(v[i].y) * kOne + kOne / 2;
            U[i] = I64(v[i].u) * kOne;
            V[i] = I64(v[i].v) * kOne;
        }
        // ax holds the vertex indices in ascending x and oy in ascending y. The x order picks the
        // reference vertex a0 for the gradients, and the y order picks the top, middle and bottom
        // for the edges.
        int ax[3] = {0, 1, 2}, oy[3] = {0, 1, 2};
        for (int i = 0; i < 2; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                if (X[ax[i]] > X[ax[j]]) std::swap(ax[i], ax[j]);
                if (Y[oy[i]] > Y[oy[j]]) std::swap(oy[i], oy[j]);
            }
        }
        const int a0 = ax[0], a1 = ax[1], a2 = ax[2];
        // Each difference divides exactly because both ends carry the same fraction. dx and dy are
        // whole pixels and du and dv whole texels, held in 128 bits so the products below cannot
        // overflow.
        const I128 dx1 = (X[a1] - X[a0]) / kOne, dx2 = (X[a2] - X[a0]) / kOne;
        const I128 dy1 = (Y[a1] - Y[a0]) / kOne, dy2 = (Y[a2] - Y[a0]) / kOne;
        const I128 du1 = (U[a1] - U[a0]) / kOne, du2 = (U[a2] - U[a0]) / kOne;
        const I128 dv1 = (V[a1] - V[a0]) / kOne, dv2 = (V[a2] - V[a0]) / kOne;
        // Twice the signed area. It is 0 for equal, collinear, one-row or one-column vertices,
        // which draw nothing.
        const I128 det = dy1 * dx2 - dy2 * dx1;
        if (det == 0) return;
        drawn = true;
        // Cramer's rule for the plane through the three vertices. For example, (0,0), (4,0) and
        // (0,2) with u 0, 8 and 0 give det 8, dudx 2 texels per pixel (2·2^18) and dudy 0.
        dudx = Gradient(dy1 * du2 - dy2 * du1, det);
        dudy = Gradient(du1 * dx2 - dx1 * du2, det);
        dvdx = Gradient(dy1 * dv2 - dv1 * dy2, det);
        dvdy = Gradient(dv1 * dx2 - dv2 * dx1, det);
        // The reference point is a0's pixel (the floor drops the half) with its exact u and v, and
        // Texel measures every pixel from here.
        xr = FloorShift(X[a0]);
        yr = FloorShift(Y[a0]);
        ur = U[a0];
        vr = V[a0];
        const int t = oy[0], m = oy[1], b = oy[2];
        top = FloorShift(Y[t]);
        bottom = FloorShift(Y[b]);
        middleRow = FloorShift(Y[m]);
        // Flat top: the two top vertices, ordered by x, each run to the bottom vertex, and one
        // segment serves all rows.
        if (Y[t] == Y[m]) {
            const int tl = X[m] < X[t] ? m : t, tr = tl == t ? m : t;
            left[0] = left[1] = EdgeOf(X[tl], Y[tl], X[b], Y[b]);
            right[0] = right[1] = EdgeOf(X[tr], Y[tr], X[b], Y[b]);
        } else if (Y[m] == Y[b]) {
            const int bl = X[b] < X[m] ? b : m, br = bl == m ? b : m;
            left[0] = left[1] = EdgeOf(X[t], Y[t], X[bl], Y[bl]);
            right[0] = right[1] = EdgeOf(X[t], Y[t], X[br], Y[br]);
        } else {
            // Slopes in pixels per row. s1 >= s2 puts the middle vertex right of the long edge, so
            // the long edge is the left side throughout and the right side breaks at the middle
            // row. Equal slopes would be collinear, which det has already ruled out.
            const double s1 = double(X[m] - X[t]) / (double(Y[m] - Y[t]) / 262144.0);
            const double s2 = double(X[b] - X[t]) / (double(Y[b] - Y[t]) / 262144.0);
            if (s1 >= s2) {
                left[0] = left[1] = EdgeOf(X[t], Y[t], X[b], Y[b]);
                right[0] = EdgeOf(X[t], Y[t], X[m], Y[m]);
                // The lower right segment starts one fixed-point unit right of the middle vertex.
                right[1] = EdgeOf(X[m] + 1, Y[m], X[b], Y[b]);
            } else {
                left[0] = EdgeOf(X[t], Y[t], X[m], Y[m]);
                left[1] = EdgeOf(X[m], Y[m], X[b], Y[b]);
                right[0] = right[1] = EdgeOf(X[t], Y[t], X[b], Y[b]);
            }
        }
    }

    // Rows above the middle row use segment 0 and the rest segment 1. x is floored after adding
    // whole rows of step to the segment's start.
    static I64 At(const Edge* e, I64 y, I64 middle) {
        const Edge& s = y < middle ? e[0] : e[1];
        return FloorShift(s.x0 + (y - s.y0row) * s.step);
    }

    // For example, with top 0 and bottom 4 only rows 0 to 3 draw, and a row whose ends floor to 0
    // and 4 covers five pixels.
    bool Covers(I64 x, I64 y) const {
        if (!drawn || y < top || y >= bottom) return false;
        return At(left, y, middleRow) <= x && x <= At(right, y, middleRow);
    }

    // The texel of (x, y), or false when it lies outside w x h texels.
    bool Texel(I64 x, I64 y, int w, int h, int* tx, int* ty) const {
        // u and v are exact in 128 bits. A texel is taken only inside [0, w) by [0, h), so the
        // division by kOne acts as a floor.
        const I128 u = I128(ur) + I128(x - xr) * dudx + I128(y - yr) * dudy;
        const I128 v = I128(vr) + I128(x - xr) * dvdx + I128(y - yr) * dvdy;
        if (u < 0 || v < 0 || u >= I128(w) * kOne || v >= I128(h) * kOne) return false;
        *tx = int(u / kOne);
        *ty = int(v / kOne);
        return true;
    }
};

// Copies n bytes into a zeroed word, so a 2-byte read leaves the upper half 0.
std::uint32_t Read(const std::uint8_t* at, int n) {
    std::uint32_t v = 0;
    std::memcpy(&v, at, n);
    return v;
}

// The bytes per pixel a format must declare: 1 with a palette, 4 for XRGB or with alpha, 2
// otherwise. Any other declared size refuses the draw.
int ExpectedBytes(const MemImgBase* b) {
    return b->usePalette ? 1 : (b->kind == kMemImgXrgb || b->useAlpha) ? 4 : 2;
}

}  // namespace

bool ReferenceCovers(const MemImgVertex* vertices, std::int64_t x, std::int64_t y) {
    return Model(vertices).Covers(x, y);
}

std::vector<std::uint8_t> ReferenceTriangle(const MEMIMG& frame, const MEMIMG& dst,
                                            const MEMIMG* src, const MemImgVertex* vertices,
                                            int transparent, const MEMIMG* blend,
                                            std::uint32_t colour, const RefSettings& s) {
    const MemImgBase* db = dst.base;
    // The result is the whole frame, so the guard border around the view is compared as well.
    std::vector<std::uint8_t> out(frame.pixels,
                                  frame.pixels + std::size_t(frame.base->pitch) * frame.height);
    const MemImgBase* sb = src ? src->base : nullptr;
    if (sb && sb->kind != db->kind) return out;
    if (db->usePalette || db->useAlpha) return out;
    const Model model(vertices);
    if (!model.drawn) return out;
    if (db->kind != kMemImgXrgb && db->kind != kMemImgRgb565) return out;
    if (db->colorFormat->bytesPerPixel != ExpectedBytes(db)) return out;
    if (sb && sb->colorFormat->bytesPerPixel != ExpectedBytes(sb)) return out;
    // The mode rules match the stretched model: only 0 to 4, 10 and 11 draw, and mode 1 at 255
    // becomes mode 0. Modes 1 and 2 at p 0 refuse, as does mode 3 at p 0 unless the source has a
    // palette.
    int mode = s.mode;
    if (mode < 0 || (mode > 4 && mode < 10) || mode > 11) return out;
    const bool palette = sb && sb->usePalette;
    if (mode == 1 && s.p == 255) mode = 0;
    if ((mode == 1 || mode == 2) && s.p == 0) return out;
    if (mode == 3 && s.p == 0 && !palette) return out;
    if (src && blend && (blend->width < src->width || blend->height < src->height)) return out;

    const bool is32 = db->kind == kMemImgXrgb;
    const int n = is32 ? 4 : 2;
    RefSettings entered = s;
    entered.mode = mode;
    // The view's byte offset inside the frame, for addressing its pixels in the copy.
    const std::ptrdiff_t origin = dst.pixels - frame.pixels;
    // The draw area cut to the view. An empty or inverted area leaves the loops without rows or
    // columns.
    const int left = std::max(s.area.left, 0), top = std::max(s.area.top, 0);
    const int right = std::min(s.area.right, dst.width),
              bottom = std::min(s.area.bottom, dst.height);

    // The flat fill's colour: each byte or field through the product of its bright channel.
    std::uint32_t flat = 0;
    // For example, colour 0x00FF8040 with bright 128 gives 0x00804020: 255·128/255 is 128,
    // 128·128/255 is 64, and 64·128/255 is 32.
    if (!src) {
        const int bright[3] = {s.blue, s.green, s.red};
        if (is32) {
            flat = colour & 0xFF000000;
            for (int c = 0; c < 3; ++c)
                flat |= std::uint32_t(((colour >> (8 * c)) & 0xFF) * bright[c] / 255) << (8 * c);
        } else {
            const std::uint32_t c16 = colour & 0xFFFF;
            flat = ((c16 >> 11) * bright[2] / 255) << 11 |
                   (((c16 >> 5) & 63) * bright[1] / 255) << 5 | (c16 & 31) * bright[0] / 255;
        }
    }
    RefSettings flatSettings = entered;
    // The bright colour is already in `flat`, so the blend is given white to keep it from applying
    // twice.
    flatSettings.red = flatSettings.green = flatSettings.blue = 255;

    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!model.Covers(x, y)) continue;
            std::uint8_t* at = out.data() + origin + std::ptrdiff_t(y) * db->pitch + x * n;
            const std::uint32_t d = Read(at, n);
            std::uint32_t result;
            if (!src) {
                result = ReferenceBlendGeneral(is32, false, false, flat, 255, 0, d, flatSettings);
            } else {
                int tx, ty;
                if (!model.Texel(x, y, src->width, src->height, &tx, &ty)) continue;
                const std::uint8_t* texel = src->pixels + std::ptrdiff_t(ty) * sb->pitch;
                std::uint32_t c, key;
                int a = 255;
                // With a palette, the key is the index byte and the colour is read from palette
                // entries of n bytes each.
                if (palette) {
                    key = texel[tx];
                    c = Read(sb->palette + key * n, n);
                } else if (sb->useAlpha) {
                    const std::uint32_t cell = Read(texel + 4 * tx, 4);
                    c = is32 ? cell : cell & 0xFFFF;
                    key = cell;
                    a = is32 ? int(cell >> 24) : int((cell >> 16) & 0xFF);
                } else {
                    c = key = Read(texel + n * tx, n);
                }
                bool alphaFormula = false;
                // An alpha source never consults the colour key. Under the flag, alpha 0 skips the
                // pixel in modes 0 to 3 and in 16-bit mode 10 only, and alpha 255 takes the plain
                // formula. Without the flag, every texel goes through the alpha formula, even at
                // alpha 255.
                if (sb->useAlpha && !palette) {
                    if (transparent) {
                        const bool skipsZero = mode <= 3 || (mode == 10 && !is32);
                        if (a == 0 && skipsZero) continue;
                        alphaFormula = a != 255;
                    } else {
                        alphaFormula = true;
                    }
                } else if (transparent && key == sb->transparentColor) {
                    continue;
                }
                // The blend image is read at the texel's position, not the pixel's, and mapped
                // through BlendGraphRamp. Without a blend image the factor is 0.
                const int f =
                    blend
                        ? BlendGraphRamp[blend
                                             ->pixels[std::ptrdiff_t(ty) * blend->base->pitch + tx]]
                        : 0;
                result = ReferenceBlendGeneral(is32, blend != nullptr, alphaFormula, c, a, f, d,
                                               entered);
            }
            std::memcpy(at, &result, n);
        }
    }
    return out;
}
