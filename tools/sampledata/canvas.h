// Drawing surface of the sample-data generator: float colour with premultiplied alpha,
// anti-aliased shapes from signed distances, gradient paints, additive glows, and the three
// ways a finished picture leaves it (keyed on pure green, composited on black, or opaque).
#pragma once

#include <cstdint>
#include <vector>

namespace sampledata {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an alpha of 1 (or the given one).
Color Hex(std::uint32_t rgb, float alpha = 1.0f);
Color Mix(Color a, Color b, float t);
Color Scale(Color c, float k);  // colour channels only

struct Point {
    float x = 0, y = 0;
};

// Where a paint's colour comes from: a flat colour, or a gradient between two colours along
// the segment from `from` to `to` (linear) or from the centre `from` out to radius |to-from|.
struct Paint {
    enum Kind { kFlat, kLinear, kRadial } kind = kFlat;
    Color a, b;
    Point from, to;
};
Paint Flat(Color c);
Paint Linear(Color a, Color b, Point from, Point to);
Paint Radial(Color inner, Color outer, Point centre, float radius);

// A shape's look: its paint, and an optional outline of the given width drawn outside it.
struct Style {
    Paint fill;
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    bool additive = false;  // add the colour instead of covering (glows)
};
Style Filled(Color c, Color outline = {0, 0, 0, 0}, float outlineWidth = 0);
Style Shaded(Color top, Color bottom, float y0, float y1, Color outline = {0, 0, 0, 0},
             float outlineWidth = 0);

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;  // premultiplied, row by row

    Canvas(int w, int h);
    Color& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Color& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Restricts drawing to a rectangle (a frame of a sheet); (0, 0, width, height) by default.
    void Clip(int x, int y, int w, int h);
    void Unclip() { Clip(0, 0, width, height); }
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
};

// Shapes. Coordinates are canvas pixels (pixel centres at +0.5).
void FillCircle(Canvas& canvas, Point c, float radius, const Style& style);
void FillEllipse(Canvas& canvas, Point c, float rx, float ry, float angle, const Style& style);
void FillCapsule(Canvas& canvas, Point a, Point b, float radius, const Style& style);
void FillRoundBox(Canvas& canvas, float x0, float y0, float x1, float y1, float corner,
                  const Style& style);
void FillPolygon(Canvas& canvas, const std::vector<Point>& points, const Style& style);
void FillRing(Canvas& canvas, Point c, float inner, float outer, const Style& style);
// Strokes a polyline with round joins.
void StrokePolyline(Canvas& canvas, const std::vector<Point>& points, float radius,
                    const Style& style);
// Fills the whole clip area with a paint.
void FillAll(Canvas& canvas, const Paint& paint);
// Soft additive glow: colour x intensity x falloff(distance / radius), falloff 1 at the
// centre and 0 at the radius, shaped by `power`.
void AddGlow(Canvas& canvas, Point c, float radius, Color color, float power = 2.0f);

// A per-pixel function over the clip area: colour = f(x, y) composited over what is there.
template <class F>
void ShadePixels(Canvas& canvas, F f) {
    for (int y = canvas.clipY0; y < canvas.clipY1; ++y)
        for (int x = canvas.clipX0; x < canvas.clipX1; ++x) {
            const Color c = f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            Color& d = canvas.At(x, y);
            d.r = c.r * c.a + d.r * (1 - c.a);
            d.g = c.g * c.a + d.g * (1 - c.a);
            d.b = c.b * c.a + d.b * (1 - c.a);
            d.a = c.a + d.a * (1 - c.a);
        }
}

// The canvas scaled to a smaller size, each target pixel the average of the source area it
// covers.
Canvas Shrink(const Canvas& source, int width, int height);

// Output as 0xRRGGBB values, row by row.
// Keyed: pixels less than half covered become pure green (the transparent colour); a covered
// pixel that happens to be pure green is moved off it by one step.
std::vector<std::uint32_t> KeyedPixels(const Canvas& canvas);
// On black: the premultiplied colour as it is (additive effects).
std::vector<std::uint32_t> OnBlackPixels(const Canvas& canvas);
// Glows: on black, with the pixels that stay black keyed out, so the picture works both
// added and drawn with transparency.
std::vector<std::uint32_t> GlowPixels(const Canvas& canvas);

constexpr std::uint32_t kKeyGreen = 0x00FF00;

}  // namespace sampledata
