// The triangle fill's frame: refusals, the once-per-call set-up (vertex orders, gradients,
// edges), the colour and table rows, and the dispatch into the span loops.
#include "softrender/mem_img_triangle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "softrender/blend_tables.h"
#include "softrender/render_state.h"
#include "softrender/triangle_loops.h"

namespace softtri {

namespace {

// Half of one whole unit at kFraction fraction bits; it puts each vertex at its pixel's centre, so
// X and Y differences stay whole units.
constexpr std::int64_t kHalf = std::int64_t(1) << (kFraction - 1);

// The double's integer part, saturated into 64 bits.
std::int64_t TruncateSaturated(double value) {
    // Values at or beyond ±2^63 would make the cast undefined, so they are pinned to the int64
    // ends first.
    if (value >= 0x1p63) return INT64_MAX;
    if (value <= -0x1p63) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// numerator * 2^18 / det in double, truncated toward zero.
std::int64_t Gradient(Wide numerator, Wide det) {
    // The 2^18 factor gives the result 18 fraction bits: numerator 3 over det 2 yields 393216,
    // that is 1.5 texels per pixel.
    return TruncateSaturated(static_cast<double>(numerator) * 262144.0 / static_cast<double>(det));
}

// The exchange sort of both orders: i before j swapped only on a strictly greater key.
void SortOrder(const std::int64_t* key, int* order) {
    // Sorts three indices so that their keys ascend, and equal keys keep their index order: keys
    // 5, 3, 3 turn {0, 1, 2} into {1, 2, 0}.
    for (int i = 0; i < 2; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (key[order[i]] > key[order[j]]) std::swap(order[i], order[j]);
        }
    }
}

// Needs y1 at least one whole row below y0, which every call here has. The segment holds the start
// X, the X step per whole row and the first row.
Segment MakeSegment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const std::int64_t rows = (y1 - y0) >> kFraction;
    // Shifting the centred Y drops the half unit and leaves the whole pixel row, negative rows
    // included.
    return {x0, (x1 - x0) / rows, y0 >> kFraction};  // the step truncates toward zero
}

// Both halves of the side are the same segment, and the switch row INT64_MAX is never reached.
Side OneSegment(const Segment& s) {
    return {{s, s}, INT64_MAX};
}

// C++ division truncates, so an inexact negative quotient steps down one: FloorDiv(-7, 2) is -4.
Wide FloorDiv(Wide n, Wide d) {  // d > 0
    Wide q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}

Wide CeilDiv(Wide n, Wide d) {  // d > 0
    Wide q = n / d;
    if (n % d != 0 && n > 0) ++q;
    return q;
}

}  // namespace

// Returns false only for collinear vertices, before anything is written to out.
bool SetUpTriangle(const MemImgVertex* vertices, TriangleSetup* out) {
    std::int64_t x[3], y[3], u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = std::int64_t(vertices[i].x) * (std::int64_t(1) << kFraction) + kHalf;
        y[i] = std::int64_t(vertices[i].y) * (std::int64_t(1) << kFraction) + kHalf;
        u[i] = std::int64_t(vertices[i].u) * (std::int64_t(1) << kFraction);
        v[i] = std::int64_t(vertices[i].v) * (std::int64_t(1) << kFraction);
    }
    // a orders the vertices by X from left to right, and o orders them by Y from top to bottom.
    int a[3] = {0, 1, 2};
    int o[3] = {0, 1, 2};
    SortOrder(x, a);
    SortOrder(y, o);

    // Whole differences from the leftmost vertex (at most 33 bits each).
    const Wide dx1 = (x[a[1]] - x[a[0]]) >> kFraction, dx2 = (x[a[2]] - x[a[0]]) >> kFraction;
    const Wide dy1 = (y[a[1]] - y[a[0]]) >> kFraction, dy2 = (y[a[2]] - y[a[0]]) >> kFraction;
    const Wide du1 = (u[a[1]] - u[a[0]]) >> kFraction, du2 = (u[a[2]] - u[a[0]]) >> kFraction;
    const Wide dv1 = (v[a[1]] - v[a[0]]) >> kFraction, dv2 = (v[a[2]] - v[a[0]]) >> kFraction;
    // Twice the signed area in whole units; zero means the three vertices are collinear.
    const Wide det = dy1 * dx2 - dy2 * dx1;
    if (det == 0) return false;

    TriangleSetup& s = *out;
    // Cramer's rule solves du = dudx dx + dudy dy over both edges from the leftmost vertex. Edges
    // (10, 0) with du 20 and (0, 10) with du 0 give det -100 and dudx 2 << 18.
    s.dudx = Gradient(dy1 * du2 - dy2 * du1, det);
    s.dudy = Gradient(du1 * dx2 - dx1 * du2, det);
    s.dvdx = Gradient(dy1 * dv2 - dv1 * dy2, det);
    s.dvdy = Gradient(dv1 * dx2 - dv2 * dx1, det);
    // The leftmost vertex is the point the gradients are measured from: its X and Y as whole
    // pixels, its U and V still in fixed point.
    s.xr = x[a[0]] >> kFraction;
    s.yr = y[a[0]] >> kFraction;
    s.ur = u[a[0]];
    s.vr = v[a[0]];

    // Top, middle and bottom by Y; on a tie the lower vertex index comes first.
    const int t = o[0], m = o[1], b = o[2];
    s.top = y[t] >> kFraction;
    s.bottom = y[b] >> kFraction;
    if (y[t] == y[m]) {
        // Flat top: the top vertex with the smaller X starts the left side (t on a tie).
        const int topLeft = x[m] < x[t] ? m : t, topRight = topLeft == t ? m : t;
        s.left = OneSegment(MakeSegment(x[topLeft], y[topLeft], x[b], y[b]));
        s.right = OneSegment(MakeSegment(x[topRight], y[topRight], x[b], y[b]));
    } else if (y[m] == y[b]) {
        // Flat bottom: both sides start at the top vertex, and the middle vertex takes the left on
        // a tie in X.
        const int bottomLeft = x[b] < x[m] ? b : m, bottomRight = bottomLeft == m ? b : m;
        s.left = OneSegment(MakeSegment(x[t], y[t], x[bottomLeft], y[bottomLeft]));
        s.right = OneSegment(MakeSegment(x[t], y[t], x[bottomRight], y[bottomRight]));
    } else {
        // Each edge's X change per 2^18 of Y. Both edges leave the top vertex, so the larger slope
        // lies further right. With t (0, 0), m (10, 5) and b (0, 10), s1 is above s2 = 0, so the
        // middle vertex is on the right.
        const double s1 =
            static_cast<double>(x[m] - x[t]) / (static_cast<double>(y[m] - y[t]) / 262144.0);
        const double s2 =
            static_cast<double>(x[b] - x[t]) / (static_cast<double>(y[b] - y[t]) / 262144.0);
        const Side longSide = OneSegment(MakeSegment(x[t], y[t], x[b], y[b]));
        const Segment upper = MakeSegment(x[t], y[t], x[m], y[m]);
        if (s1 >= s2) {
            // Middle on the right: its lower segment starts one unit right of the vertex.
            s.left = longSide;
            // From the middle vertex's row on, the lower segment takes over from the upper one.
            s.right = {{upper, MakeSegment(x[m] + 1, y[m], x[b], y[b])}, y[m] >> kFraction};
        } else {
            // Mirror case: the two-segment side is on the left, and its lower segment starts at
            // the vertex itself.
            s.left = {{upper, MakeSegment(x[m], y[m], x[b], y[b])}, y[m] >> kFraction};
            s.right = longSide;
        }
    }
    return true;
}

// Narrows the inclusive range [lo, hi] to the i with 0 <= base + step i <= limit, in exact Wide
// arithmetic. It returns false when no i remains, and lo and hi are then unchanged. Base -5, step
// 2 and limit 10 on [0, 100] give [3, 7].
bool NarrowToSource(Wide base, Wide step, Wide limit, std::int64_t& lo, std::int64_t& hi) {
    Wide first = lo, last = hi;
    if (step == 0) {
        // A zero step keeps either the whole range or none of it.
        if (base < 0 || base > limit) return false;
    } else if (step > 0) {
        first = std::max(first, CeilDiv(-base, step));
        last = std::min(last, FloorDiv(limit - base, step));
    } else {
        first = std::max(first, CeilDiv(base - limit, -step));
        last = std::min(last, FloorDiv(base, -step));
    }
    if (first > last) return false;
    // first and last lie within the original lo and hi, so they fit back into 64 bits.
    lo = static_cast<std::int64_t>(first);
    hi = static_cast<std::int64_t>(last);
    return true;
}

}  // namespace softtri

namespace {

using softblit::Source;
using softblit::Target;

// The flat fill's colour: each byte (32-bit) or field (16-bit) through the product row of its
// bright channel, with no white shortcut; the 32-bit fourth byte is kept.
std::uint32_t PrepareFlatColour(std::uint32_t colour, bool is32, std::uint32_t bright) {
    // The bright colour is packed 0xRRGGBB, so channel 0 is blue, 1 green and 2 red. Each channel
    // picks the product-table row of its own bright byte.
    const auto row = [bright](int c) { return BlendProductTable[(bright >> (8 * c)) & 0xFF]; };
    if (is32) {
        std::uint32_t out = colour & 0xFF000000;
        for (int c = 0; c < 3; ++c) out |= row(c)[(colour >> (8 * c)) & 0xFF] << (8 * c);
        return out;
    }
    colour &= 0xFFFF;  // higher bits would index outside the rows
    // The RGB565 fields: red (top five bits) goes through the red row, green (six bits) through
    // the green row and blue (five bits) through the blue row.
    return row(2)[colour >> 11] << 11 | row(1)[(colour >> 5) & 63] << 5 | row(0)[colour & 31];
}

}  // namespace

void PutMemImgTriangle(MEMIMG* destination, const MEMIMG* source, const MemImgVertex* vertices,
                       int transparent, const MEMIMG* blendImage, std::uint32_t colour) {
    if (destination == nullptr || !IsMemImgUsable(destination) || vertices == nullptr) return;
    if (source != nullptr && !IsMemImgUsable(source)) return;
    const MemImgBase* db = destination->base;
    const MemImgBase* sb = source ? source->base : nullptr;
    if (sb && sb->kind != db->kind) return;
    if (db->usePalette || db->useAlpha) return;
    softtri::TriangleCall call;
    if (!softtri::SetUpTriangle(vertices, &call.setup)) return;
    if (!softshape::IsPlainTarget(destination)) return;  // kinds 2 and 3, inconsistent formats
    if (sb && sb->colorFormat->bytesPerPixel != softshape::ExpectedBytesPerPixel(sb)) return;
    const bool palette = sb && sb->usePalette;
    const int p = softshape::SoftBlendParam();
    const int mode = softshape::EnteredMode(g_softRender.blendMode, p, palette);
    if (mode < 0) return;
    // A blend image is read at texel positions, so it must cover the whole source.
    const bool blend = sb && blendImage;
    if (blend && (!IsMemImgUsable(blendImage) || blendImage->width < source->width ||
                  blendImage->height < source->height)) {
        return;
    }
    call.area = softshape::DrawAreaInside(destination);
    if (call.area.right <= call.area.left || call.area.bottom <= call.area.top) return;

    const bool is32 = db->kind == kMemImgXrgb;
    const std::uint32_t bright = SoftBrightColor();
    call.dst = destination->pixels;
    call.dstPitch = db->pitch;
    call.bp = softblit::MakeBlendParams(p, bright);
    const int modeIndex = softshape::ModeIndex(mode);
    softtri::TriangleFn run;
    if (sb) {
        call.src = source->pixels;
        call.srcPitch = sb->pitch;
        // The last fixed-point texel position inside the source, inclusive: a width of 4 allows U
        // up to (4 << kFraction) - 1.
        call.srcLimitU = (std::int64_t(source->width) << softtri::kFraction) - 1;
        call.srcLimitV = (std::int64_t(source->height) << softtri::kFraction) - 1;
        if (blend) {
            call.blend = blendImage->pixels;
            call.blendPitch = blendImage->base->pitch;
        }
        call.transparent = sb->transparentColor;
        call.palette = sb->palette;
        const Source kind = palette        ? Source::kPalette
                            : sb->useAlpha ? Source::kAlpha
                                           : Source::kDirect;
        // Only a bright colour other than white picks the loops that scale texels by it.
        const bool notWhite = bright != 0xFFFFFF;
        run = is32 ? softtri::FindTextured<Target::k32>(kind, modeIndex, blend, notWhite,
                                                        transparent != 0)
                   : softtri::FindTextured<Target::k16>(kind, modeIndex, blend, notWhite,
                                                        transparent != 0);
    } else {
        // The flat colour is scaled by the bright colour once here, so the flat loops are chosen
        // by mode alone.
        call.colour = PrepareFlatColour(colour, is32, bright);
        run = is32 ? softtri::FindFlat<Target::k32>(modeIndex)
                   : softtri::FindFlat<Target::k16>(modeIndex);
    }
    run(call);
    // Reached after every run, whether or not the triangle covered any pixel of the draw area.
    MarkMemImgWritten(destination);
}
