// Shapes are drawn from signed distances: a pixel's coverage is 0.5 - distance, clamped to
// 0..1, which gives one pixel of anti-aliasing on every edge at any scale.
#include "tools/sampledata/canvas.h"

#include <algorithm>
#include <cmath>

namespace sampledata {

namespace {

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// For a linear paint, t is the point's projection onto the from-to line divided by its squared
// length. For example, from (0,0) to (0,10), a point at y = 5 gives t = 0.5, an even mix, while
// points beyond either end clamp to a or b. For a radial paint, t is the distance from `from`
// divided by the length from-to. A zero length gives colour a.
Color PaintAt(const Paint& paint, float x, float y) {
    switch (paint.kind) {
        case Paint::kFlat:
            return paint.a;
        case Paint::kLinear: {
            const float dx = paint.to.x - paint.from.x, dy = paint.to.y - paint.from.y;
            const float len2 = dx * dx + dy * dy;
            const float t =
                len2 > 0 ? ((x - paint.from.x) * dx + (y - paint.from.y) * dy) / len2 : 0;
            return Mix(paint.a, paint.b, Clamp01(t));
        }
        case Paint::kRadial: {
            const float radius = Length(paint.to.x - paint.from.x, paint.to.y - paint.from.y);
            const float t = radius > 0 ? Length(x - paint.from.x, y - paint.from.y) / radius : 0;
            return Mix(paint.a, paint.b, Clamp01(t));
        }
    }
    return paint.a;
}

// Canvas colours are kept premultiplied by alpha: the over-blend adds the colour times its
// effective alpha and scales what was there by 1 - a. For example, opaque red at coverage 0.5 on
// an empty pixel gives r = 0.5, a = 0.5, which KeyedPixels divides back to r = 1. The additive
// blend only adds, and keeps the larger alpha.
void Blend(Color& d, Color c, float coverage, bool additive) {
    const float a = c.a * coverage;
    if (a <= 0) return;
    if (additive) {
        d.r += c.r * a, d.g += c.g * a, d.b += c.b * a;
        d.a = std::max(d.a, a);
        return;
    }
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

// Runs `distance` (signed, negative inside) over the pixels of a bounding box and paints.
template <class Distance>
void PaintShape(Canvas& canvas, float x0, float y0, float x1, float y1, const Style& style,
                Distance distance) {
    // Widening the box by the outline width plus 1.5 covers the outline and its one-pixel fringe.
    // The upper bounds are exclusive, which is why they take +1, and the box is cut to the clip
    // rectangle.
    const float grow = style.outlineWidth + 1.5f;
    const int ix0 = std::max(canvas.clipX0, static_cast<int>(std::floor(x0 - grow)));
    const int iy0 = std::max(canvas.clipY0, static_cast<int>(std::floor(y0 - grow)));
    const int ix1 = std::min(canvas.clipX1, static_cast<int>(std::ceil(x1 + grow)) + 1);
    const int iy1 = std::min(canvas.clipY1, static_cast<int>(std::ceil(y1 + grow)) + 1);
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float d = distance(px, py);
            Color& target = canvas.At(x, y);
            // The outline is painted first and the fill over it. The outline's coverage uses d -
            // outlineWidth, so it reaches outlineWidth beyond the edge. For example, with
            // outlineWidth 2, a pixel at d = 1 gets full outline (0.5 - (1 - 2) clamps to 1) and
            // no fill.
            if (style.outlineWidth > 0) {
                const float oc = Clamp01(0.5f - (d - style.outlineWidth));
                if (oc > 0) Blend(target, style.outline, oc, style.additive);
            }
            const float fc = Clamp01(0.5f - d);
            if (fc > 0) Blend(target, PaintAt(style.fill, px, py), fc, style.additive);
        }
    }
}

// The projection parameter is clamped to 0..1, so points past an end measure to that endpoint. A
// zero-length segment measures to a.
float SegmentDistance(float px, float py, Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? Clamp01(((px - a.x) * dx + (py - a.y) * dy) / len2) : 0;
    return Length(px - (a.x + t * dx), py - (a.y + t * dy));
}

}  // namespace

// 0xRRGGBB to floats in 0..1. For example, 0xFF8000 gives r = 1, g = 128/255 ≈ 0.502, b = 0.
Color Hex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            alpha};
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color Scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Paint Flat(Color c) {
    return {Paint::kFlat, c, c, {}, {}};
}
Paint Linear(Color a, Color b, Point from, Point to) {
    return {Paint::kLinear, a, b, from, to};
}
// The radius is kept as a point that far to the right of the centre. PaintAt recovers it as the
// from-to length.
Paint Radial(Color inner, Color outer, Point centre, float radius) {
    return {Paint::kRadial, inner, outer, centre, {centre.x + radius, centre.y}};
}

Style Filled(Color c, Color outline, float outlineWidth) {
    return {Flat(c), outline, outlineWidth, false};
}

// Both gradient ends share x = 0, so dx is 0 and only y matters: top at y0, bottom at y1, clamped
// outside that range.
Style Shaded(Color top, Color bottom, float y0, float y1, Color outline, float outlineWidth) {
    return {Linear(top, bottom, {0, y0}, {0, y1}), outline, outlineWidth, false};
}

Canvas::Canvas(int w, int h)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, Color{0, 0, 0, 0}) {
    Unclip();
}

// A rectangle reaching past the canvas is cut to it. A negative w or h leaves the far edge at or
// before the near one, so drawing does nothing.
void Canvas::Clip(int x, int y, int w, int h) {
    clipX0 = std::clamp(x, 0, width);
    clipY0 = std::clamp(y, 0, height);
    clipX1 = std::clamp(x + w, 0, width);
    clipY1 = std::clamp(y + h, 0, height);
}

void FillCircle(Canvas& canvas, Point c, float radius, const Style& style) {
    PaintShape(canvas, c.x - radius, c.y - radius, c.x + radius, c.y + radius, style,
               [&](float x, float y) { return Length(x - c.x, y - c.y) - radius; });
}

// Each point is rotated into the ellipse's frame and scaled by the radii. The bounding square uses
// the larger radius so that it covers the ellipse at any angle.
void FillEllipse(Canvas& canvas, Point c, float rx, float ry, float angle, const Style& style) {
    const float r = std::max(rx, ry);
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float k = std::min(rx, ry);
    PaintShape(canvas, c.x - r, c.y - r, c.x + r, c.y + r, style, [&](float x, float y) {
        const float dx = x - c.x, dy = y - c.y;
        const float u = (dx * cs + dy * sn) / rx, v = (-dx * sn + dy * cs) / ry;
        // Distance scaled by the smaller radius: exact on circles, close enough on ellipses
        // of the proportions drawn here.
        return (Length(u, v) - 1.0f) * k;
    });
}

void FillCapsule(Canvas& canvas, Point a, Point b, float radius, const Style& style) {
    PaintShape(canvas, std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius,
               std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, style,
               [&](float x, float y) { return SegmentDistance(x, y, a, b) - radius; });
}

void FillRoundBox(Canvas& canvas, float x0, float y0, float x1, float y1, float corner,
                  const Style& style) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The inner box is shrunk by the corner radius on each side. The distance to it, minus the
    // corner, gives the rounded edge.
    const float hx = (x1 - x0) / 2 - corner, hy = (y1 - y0) / 2 - corner;
    PaintShape(canvas, x0, y0, x1, y1, style, [&](float x, float y) {
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
               corner;
    });
}

void FillPolygon(Canvas& canvas, const std::vector<Point>& points, const Style& style) {
    if (points.size() < 3) return;
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // The distance is to the nearest edge. Inside is decided by crossing a ray to the right, which
    // is even-odd, so self-crossing polygons leave alternate regions empty. The division runs only
    // when a.y and b.y differ, because the crossing test requires that.
    PaintShape(canvas, x0, y0, x1, y1, style, [&](float x, float y) {
        float best = 1e30f;
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            best = std::min(best, SegmentDistance(x, y, a, b));
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside ? -best : best;
    });
}

void FillRing(Canvas& canvas, Point c, float inner, float outer, const Style& style) {
    // The ring is a band around the mid circle. For example, inner 8 and outer 12 give mid 10 and
    // half 2, so a pixel 11 from the centre has d = |11 - 10| - 2 = -1, which is inside.
    const float mid = (inner + outer) / 2, half = (outer - inner) / 2;
    PaintShape(canvas, c.x - outer, c.y - outer, c.x + outer, c.y + outer, style,
               [&](float x, float y) { return std::fabs(Length(x - c.x, y - c.y) - mid) - half; });
}

void StrokePolyline(Canvas& canvas, const std::vector<Point>& points, float radius,
                    const Style& style) {
    if (points.empty()) return;
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    PaintShape(canvas, x0 - radius, y0 - radius, x1 + radius, y1 + radius, style,
               [&](float x, float y) {
                   // Starting from the distance to the first point makes a single-point polyline a
                   // dot of the given radius.
                   float best = Length(x - points[0].x, y - points[0].y);
                   for (std::size_t i = 1; i < points.size(); ++i)
                       best = std::min(best, SegmentDistance(x, y, points[i - 1], points[i]));
                   return best - radius;
               });
}

void FillAll(Canvas& canvas, const Paint& paint) {
    ShadePixels(canvas, [&](float x, float y) { return PaintAt(paint, x, y); });
}

// Adds light falling off as (1 - d)^power times the colour's alpha, where d is the distance over
// the radius. For example, with power 2 at half the radius, k = 0.25 * alpha. Colour channels may
// go above 1 and are clamped only when packed; alpha is capped at 1.
void AddGlow(Canvas& canvas, Point c, float radius, Color color, float power) {
    const int ix0 = std::max(canvas.clipX0, static_cast<int>(std::floor(c.x - radius)));
    const int iy0 = std::max(canvas.clipY0, static_cast<int>(std::floor(c.y - radius)));
    const int ix1 = std::min(canvas.clipX1, static_cast<int>(std::ceil(c.x + radius)) + 1);
    const int iy1 = std::min(canvas.clipY1, static_cast<int>(std::ceil(c.y + radius)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            const float d =
                Length(static_cast<float>(x) + 0.5f - c.x, static_cast<float>(y) + 0.5f - c.y) /
                radius;
            if (d >= 1) continue;
            const float k = std::pow(1 - d, power) * color.a;
            Color& t = canvas.At(x, y);
            t.r += color.r * k, t.g += color.g * k, t.b += color.b * k;
            t.a = std::min(1.0f, t.a + k);
        }
}

// Area-weighted box filter: each output pixel averages the source pixels its footprint covers,
// each weighted by its overlap. For example, shrinking 3 pixels to 2 gives a scale of 1.5, and
// output 0 covers 0..1.5: source 0 with weight 1 and source 1 with weight 0.5. width and height
// must be above 0.
Canvas Shrink(const Canvas& source, int width, int height) {
    Canvas out(width, height);
    const float sx = static_cast<float>(source.width) / static_cast<float>(width);
    const float sy = static_cast<float>(source.height) / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        const float fy0 = static_cast<float>(y) * sy, fy1 = fy0 + sy;
        for (int x = 0; x < width; ++x) {
            const float fx0 = static_cast<float>(x) * sx, fx1 = fx0 + sx;
            Color sum{0, 0, 0, 0};
            float total = 0;
            for (int j = static_cast<int>(fy0);
                 j < std::min(source.height, static_cast<int>(std::ceil(fy1))); ++j) {
                const float wy =
                    std::min(fy1, static_cast<float>(j + 1)) - std::max(fy0, static_cast<float>(j));
                for (int i = static_cast<int>(fx0);
                     i < std::min(source.width, static_cast<int>(std::ceil(fx1))); ++i) {
                    const float w = wy * (std::min(fx1, static_cast<float>(i + 1)) -
                                          std::max(fx0, static_cast<float>(i)));
                    const Color& c = source.At(i, j);
                    sum.r += c.r * w, sum.g += c.g * w, sum.b += c.b * w, sum.a += c.a * w;
                    total += w;
                }
            }
            out.At(x, y) = {sum.r / total, sum.g / total, sum.b / total, sum.a / total};
        }
    }
    return out;
}

namespace {

// Each channel is clamped to 0..1, rounded to 0..255 and packed as 0xRRGGBB.
std::uint32_t Pack(float r, float g, float b) {
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

// Pixels below half alpha become kKeyGreen. The others are un-premultiplied and lose their alpha.
// A real pixel that packs to kKeyGreen is moved to 0x00FE00 so that it is not read as transparent.
std::vector<std::uint32_t> KeyedPixels(const Canvas& canvas) {
    std::vector<std::uint32_t> out(canvas.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Color& c = canvas.pixels[i];
        if (c.a < 0.5f) {
            out[i] = kKeyGreen;
            continue;
        }
        std::uint32_t v = Pack(c.r / c.a, c.g / c.a, c.b / c.a);
        if (v == kKeyGreen) v = 0x00FE00;
        out[i] = v;
    }
    return out;
}

// Premultiplied colour packed directly, which equals the picture composited over black.
std::vector<std::uint32_t> OnBlackPixels(const Canvas& canvas) {
    std::vector<std::uint32_t> out(canvas.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Color& c = canvas.pixels[i];
        out[i] = Pack(c.r, c.g, c.b);
    }
    return out;
}

std::vector<std::uint32_t> GlowPixels(const Canvas& canvas) {
    std::vector<std::uint32_t> out = OnBlackPixels(canvas);
    for (std::uint32_t& v : out) {
        const std::uint32_t sum = (v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF);
        // Pixels whose channel sum is under 3, for example 1, 1, 0, count as black and become the
        // key colour.
        if (sum < 3)
            v = kKeyGreen;
        else if (v == kKeyGreen)
            v = 0x00FE00;
    }
    return out;
}

}  // namespace sampledata
