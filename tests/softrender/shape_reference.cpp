// The shape model: every pixel a shape visits, in order, collected first, then blended one by
// one with 64-bit rules.
#include "shape_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace {

using I64 = std::int64_t;
using Points = std::vector<std::pair<I64, I64>>;

// State shared by Open and Blend for one shape. out starts as a copy of the frame and is what each
// reference function returns; drawn false means nothing is painted.
struct Frame {
    std::vector<std::uint8_t> out;
    bool drawn = false;
    bool is32 = false;
    std::uint32_t colour = 0;
    RefSettings rule;  // entered mode, white bright (the colour is scaled already)
    I64 left = 0, top = 0, right = 0, bottom = 0;  // draw area inside the view
    // Byte offset of the view's first pixel from the frame's first byte; pitch is bytes per row.
    std::ptrdiff_t origin = 0;
    int pitch = 0;
};

// The refusals, the draw area and the prepared colour shared by the three.
Frame Open(const MEMIMG& frame, const MEMIMG& dst, std::uint32_t colour, const RefSettings& s) {
    Frame f;
    // out starts as the frame's bytes, so every refusal below returns the frame unchanged.
    f.out.assign(frame.pixels, frame.pixels + std::size_t(frame.base->pitch) * frame.height);
    const MemImgBase* b = dst.base;
    // Refused: paletted or alpha views, kinds other than Xrgb and Rgb565, and a pixel size that
    // does not match the kind.
    if (b->usePalette || b->useAlpha) return f;
    if (b->kind != kMemImgXrgb && b->kind != kMemImgRgb565) return f;
    f.is32 = b->kind == kMemImgXrgb;
    if (b->colorFormat->bytesPerPixel != (f.is32 ? 4 : 2)) return f;
    int mode = s.mode;
    // The accepted modes are 0 to 4, 10 and 11.
    if (mode < 0 || (mode > 4 && mode < 10) || mode > 11) return f;
    // Mode 1 at the full parameter is handled as mode 0.
    if (mode == 1 && s.p == 255) mode = 0;
    if ((mode == 1 || mode == 2 || mode == 3) && s.p == 0) return f;
    // The draw area is cut to the view; an empty or reversed result, such as {9, 9, 2, 2}, draws
    // nothing.
    f.left = std::max(s.area.left, 0);
    f.top = std::max(s.area.top, 0);
    f.right = std::min(s.area.right, dst.width);
    f.bottom = std::min(s.area.bottom, dst.height);
    if (f.right <= f.left || f.bottom <= f.top) return f;
    f.drawn = true;
    f.rule = s;
    f.rule.mode = mode;
    // The colour is scaled here, so the blend gets white brightness and must not scale again.
    f.rule.red = f.rule.green = f.rule.blue = 255;
    // Only exact white brightness skips scaling; 254 in any channel goes through it.
    const bool white = s.red == 255 && s.green == 255 && s.blue == 255;
    if (f.is32) {
        f.colour = colour;
        if (!white) {
            // Channels run blue, green, red from the low byte. Each becomes value * brightness /
            // 256, so 255 at 254 gives 253, and the top byte is kept.
            const int bright[3] = {s.blue, s.green, s.red};
            f.colour = colour & 0xFF000000;
            for (int c = 0; c < 3; ++c)
                f.colour |= (((colour >> (8 * c)) & 0xFF) * bright[c] / 256) << (8 * c);
        }
    } else {
        // Rgb565 keeps red in the top 5 bits, green in the middle 6 and blue in the low 5, each
        // scaled by its brightness / 256; red 31 at 128 gives 15. The upper 16 bits of the colour
        // are dropped.
        const std::uint32_t c = colour & 0xFFFF;
        f.colour = c;
        if (!white) {
            f.colour = ((c >> 11) * s.red / 256) << 11 | (((c >> 5) & 63) * s.green / 256) << 5 |
                       (c & 31) * s.blue / 256;
        }
    }
    f.origin = dst.pixels - frame.pixels;
    f.pitch = b->pitch;
    return f;
}

// Blends the points in the order given: each is read from out, blended and written back. A point
// listed twice is therefore blended twice, which is what the counting tests measure.
void Blend(Frame& f, const Points& points) {
    const int n = f.is32 ? 4 : 2;
    for (const auto& [x, y] : points) {
        // Nothing outside the draw area may be visited.
        if (x < f.left || x >= f.right || y < f.top || y >= f.bottom) std::abort();
        std::uint8_t* at = f.out.data() + f.origin + y * f.pitch + x * n;
        std::uint32_t d = 0;
        std::memcpy(&d, at, n);
        const std::uint32_t r =
            ReferenceBlendGeneral(f.is32, false, false, f.colour, 255, 0, d, f.rule);
        std::memcpy(at, &r, n);
    }
}

int Trunc(double v) {  // toward zero, INT_MIN outside
    // The negated test also sends NaN to INT32_MIN; the callers' clamps then bring the value back
    // to the area edge.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return int(v);
}

}  // namespace

// Cuts the box to the draw area and visits its pixels row by row from the top, each row left to
// right; a null rect means the whole view.
std::vector<std::uint8_t> ReferenceBox(const MEMIMG& frame, const MEMIMG& dst, const IntRect* rect,
                                       std::uint32_t colour, const RefSettings& s) {
    Frame f = Open(frame, dst, colour, s);
    if (!f.drawn) return f.out;
    I64 l = 0, t = 0, r = dst.width, b = dst.height;
    if (rect) {
        // Corners are put in order, so a reversed rectangle draws the same pixels; the bounds and
        // loops are 64-bit, so INT_MIN and INT_MAX corners cannot overflow.
        l = std::min(rect->left, rect->right), r = std::max(rect->left, rect->right);
        t = std::min(rect->top, rect->bottom), b = std::max(rect->top, rect->bottom);
    }
    Points points;
    for (I64 y = std::max(t, f.top); y < std::min(b, f.bottom); ++y)
        for (I64 x = std::max(l, f.left); x < std::min(r, f.right); ++x) points.push_back({x, y});
    Blend(f, points);
    return f.out;
}

// Cuts the segment to the draw area, letting the end point lie one pixel beyond it, then walks
// from the start along the longer axis, leaving out the end pixel.
std::vector<std::uint8_t> ReferenceLine(const MEMIMG& frame, const MEMIMG& dst, int x1, int y1,
                                        int x2, int y2, std::uint32_t colour,
                                        const RefSettings& s) {
    Frame f = Open(frame, dst, colour, s);
    if (!f.drawn) return f.out;
    const int left = int(f.left), top = int(f.top), right = int(f.right), bottom = int(f.bottom);
    // The segment must meet the area grown by one pixel: some point of it within the columns
    // left - 1 .. right and rows top - 1 .. bottom. Parametrised exactly: t in [0, 1] with
    // x(t) = x1 + t dx; the t-interval of each slab intersected.
    {
        const long double dx = (long double)x2 - x1, dy = (long double)y2 - y1;
        long double lo = 0, hi = 1;
        auto slab = [&](long double p0, long double d, long double a, long double b) {
            if (d == 0) {
                // A segment parallel to a slab and outside it meets nothing; lo = 2 makes lo > hi.
                if (p0 < a || p0 > b) lo = 2;
                return;
            }
            long double t0 = (a - p0) / d, t1 = (b - p0) / d;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        };
        slab(x1, dx, left - 1, right);
        slab(y1, dy, top - 1, bottom);
        if (lo > hi) return f.out;
    }
    // mx is the change in x per row and my the change in y per column, with bx and by their values
    // at row 0 and column 0.
    const double mx = y1 == y2 ? 0 : (double(x2) - x1) / (double(y2) - y1);
    const double my = x1 == x2 ? 0 : (double(y2) - y1) / (double(x2) - x1);
    const double bx = x1 - mx * y1, by = y1 - my * x1;
    // The start is moved onto the area and the end onto the area grown by one pixel, because the
    // end pixel is not drawn. A line from x -10 to 10 across a 6-wide view becomes 0 to 6 and
    // draws columns 0 to 5.
    if (x1 < left) {
        x1 = left;
        y1 = Trunc(my * left + by);
    } else if (x1 >= right) {
        x1 = right - 1;
        y1 = Trunc(my * (right - 1) + by);
    }
    if (x2 < left) {
        x2 = left - 1;
        y2 = Trunc(my * (left - 1) + by);
    } else if (x2 >= right) {
        x2 = right;
        y2 = Trunc(my * right + by);
    }
    if (y1 < top) {
        y1 = top;
        x1 = Trunc(mx * top + bx);
    } else if (y1 >= bottom) {
        y1 = bottom - 1;
        x1 = Trunc(mx * (bottom - 1) + bx);
    }
    if (y2 < top) {
        y2 = top - 1;
        x2 = Trunc(mx * (top - 1) + bx);
    } else if (y2 >= bottom) {
        y2 = bottom;
        x2 = Trunc(mx * bottom + bx);
    }
    // The clamps also catch Trunc's INT32_MIN and any rounding left by the intercepts.
    x1 = std::clamp(x1, left, right - 1);
    x2 = std::clamp(x2, left - 1, right);
    y1 = std::clamp(y1, top, bottom - 1);
    y2 = std::clamp(y2, top - 1, bottom);
    // The coordinates now lie within one pixel of the area, so these differences cannot overflow.
    const I64 lx = std::abs(x2 - x1), ly = std::abs(y2 - y1);
    const I64 sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    Points points;
    // k runs to the longer length minus one, so the end is left out and equal ends give no points.
    // The other coordinate is k * ly / lx truncated, so 0,0 to 4,2 gives 0,0 1,0 2,1 3,1.
    if (lx >= ly) {
        for (I64 k = 0; k < lx; ++k) points.push_back({x1 + sx * k, y1 + sy * (k * ly / lx)});
    } else {
        for (I64 k = 0; k < ly; ++k) points.push_back({x1 + sx * (k * lx / ly), y1 + sy * k});
    }
    Blend(f, points);
    return f.out;
}

std::vector<std::uint8_t> ReferenceCircle(const MEMIMG& frame, const MEMIMG& dst, int cx, int cy,
                                          int radius, std::uint32_t colour, int fill,
                                          const RefSettings& s) {
    Frame f = Open(frame, dst, colour, s);
    // A negative radius draws nothing.
    if (!f.drawn || radius < 0) return f.out;
    // The recurrence: (x, y, d) for each x while x <= y.
    struct Step {
        I64 x, y, d;
    };
    std::vector<Step> steps;
    // Walk state: x starts at 0, y at the radius, and the decision d at 3 - 2r.
    I64 x = 0, y = radius, d = 3 - 2 * I64(radius);
    // A bounding square beside the area leaves every point and span outside it.
    const I64 r64 = radius;
    // Tested before the walk, so a far-off shape also skips the walk's steps, about 0.7 times the
    // radius in number.
    if (cx + r64 < f.left || cx - r64 >= f.right || cy + r64 < f.top || cy - r64 >= f.bottom)
        return f.out;
    while (x <= y) {
        steps.push_back({x, y, d});
        // When d >= 0, y moves inward first and the correction uses the new y. Radius 1 gives one
        // step (0, 1, 1), after which x 1 exceeds y 0.
        if (d >= 0) {
            --y;
            d -= 4 * y;
        }
        d += 4 * x + 6;
        ++x;
    }
    Points points;
    auto inside = [&](I64 px, I64 py) {
        return px >= f.left && px < f.right && py >= f.top && py < f.bottom;
    };
    if (!fill) {
        const I64 r = r64;
        for (const Step& st : steps) {
            const I64 sx = st.x, sy = st.y;
            const std::pair<I64, I64> all[8] = {
                {cx - sy, cy + sx}, {cx + sy, cy + sx}, {cx - sy, cy - sx}, {cx + sy, cy - sx},
                {cx - sx, cy + sy}, {cx + sx, cy + sy}, {cx - sx, cy - sy}, {cx + sx, cy - sy}};
            const std::pair<I64, I64> axis[4] = {
                {cx - r, cy}, {cx + r, cy}, {cx, cy + r}, {cx, cy - r}};
            // At x 0 the eight points fold onto four axis points, each listed once. At x = y the
            // two groups give the same four points, which are listed twice.
            if (sx == 0) {
                for (const auto& p : axis)
                    if (inside(p.first, p.second)) points.push_back(p);
            } else {
                for (const auto& p : all)
                    if (inside(p.first, p.second)) points.push_back(p);
            }
        }
    } else {
        // Spans in the order the walk makes them; each row keeps its first.
        std::map<I64, std::pair<I64, I64>> first;
        auto span = [&](I64 row, I64 a, I64 b) {
            // emplace keeps an existing entry, so the first span for each row wins and every row
            // is drawn once.
            if (row >= f.top && row < f.bottom) first.emplace(row, std::make_pair(a, b));
        };
        // The centre row's span comes first, at full width.
        span(cy, cx - r64, cx + r64);
        for (const Step& st : steps) {
            // Rows cy ± x get half-width y; this is skipped at x 0, where the row is the centre
            // row already given.
            if (st.x > 0) {
                span(cy + st.x, cx - st.y, cx + st.y);
                span(cy - st.x, cx - st.y, cx + st.y);
            }
            // When d >= 0 the walk is about to lower y, so rows cy ± y get their span with
            // half-width x before it moves.
            if (st.d >= 0) {
                span(cy + st.y, cx - st.x, cx + st.x);
                span(cy - st.y, cx - st.x, cx + st.x);
            }
        }
        // The map visits rows top to bottom; each span is inclusive at both ends and cut to the
        // area's columns.
        for (const auto& [row, ends] : first) {
            for (I64 px = std::max(ends.first, f.left); px <= std::min(ends.second, f.right - 1);
                 ++px)
                points.push_back({px, row});
        }
    }
    Blend(f, points);
    return f.out;
}
