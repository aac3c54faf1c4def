// What the shape fill tests share: a random source of edge-heavy values, a destination view
// inside a larger frame (the frame's border is a guard the draws must leave alone), and the
// render settings applied from a reference record.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "blit_reference.h"
#include "blit_test_image.h"
#include "pixels/graph_image.h"
#include "softrender/render_state.h"

class ShapeRandom {
public:
    explicit ShapeRandom(unsigned seed) : engine_(seed) {}
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    std::int32_t Any() { return static_cast<std::int32_t>(engine_()); }
    std::uint32_t Byte() {
        static constexpr std::uint32_t kEdges[] = {0, 1, 127, 128, 254, 255};
        return Below(3) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(256));
    }
    std::uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24; }
    std::uint32_t Rgb565() {
        static constexpr std::uint32_t kEdges[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821};
        return Below(4) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(65536));
    }
    std::uint32_t Pixel(bool is32) { return is32 ? Word() : Rgb565(); }

private:
    std::mt19937 engine_;
};

// A destination view of w x h at (4, 4) of a frame four pixels larger on every side.
struct FramedTarget {
    FramedTarget(int w, int h, int kind) : frame(w + 8, h + 8, kind, 0, 0, 0, 0) {
        MakeSubMemImg(&view, &frame.view, 4, 4, w, h);
    }
    ~FramedTarget() { ReleaseMemImg(&view); }
    void Fill(ShapeRandom& rnd) const {
        const bool is32 = frame.view.base->kind == kMemImgXrgb;
        for (int y = 0; y < frame.view.height; ++y)
            for (int x = 0; x < frame.view.width; ++x) frame.Set(x, y, rnd.Pixel(is32));
    }
    TestImage frame;
    MEMIMG view{};
};

// Named apart from the blit tests' ApplySettings: two inline functions of one name and
// different bodies are one function to the linker.
inline void ApplyShapeSettings(const RefSettings& s) {
    SetSoftBlendMode(s.mode, s.p);
    SetSoftBrightColor(s.red, s.green, s.blue);
    // Set directly: the setter orders the corners, and an inverted area must stay one.
    g_softRender.drawArea = s.area;
}

// Mode, parameter, bright colour (0xRRGGBB) and draw area, applied at once.
inline RefSettings ApplyShapeSettings(int mode, int p, std::uint32_t bright, IntRect area) {
    RefSettings s;
    s.mode = mode;
    s.p = p;
    s.red = int(bright >> 16);
    s.green = int((bright >> 8) & 0xFF);
    s.blue = int(bright & 0xFF);
    s.area = area;
    ApplyShapeSettings(s);
    return s;
}

inline std::string DescribeSettings(const RefSettings& s) {
    char text[160];
    std::snprintf(text, sizeof text, "mode %d p %d bright %d,%d,%d area %d,%d,%d,%d", s.mode, s.p,
                  s.red, s.green, s.blue, s.area.left, s.area.top, s.area.right, s.area.bottom);
    return text;
}

// A draw area for a w x h view: the view, one reaching outside it, an empty or inverted one,
// or one inside it.
inline IntRect RandomArea(ShapeRandom& rnd, int w, int h) {
    switch (rnd.Below(6)) {
        case 0:
            return {0, 0, w, h};
        case 1:
            return {rnd.Range(-9, 0), rnd.Range(-9, 0), rnd.Range(w, w + 9), rnd.Range(h, h + 9)};
        case 2:
            return {rnd.Range(0, w), rnd.Range(0, h), rnd.Range(-2, 2), rnd.Range(-2, 2)};
        default:
            return {rnd.Range(0, w / 2), rnd.Range(0, h / 2), rnd.Range(w / 2 + 1, w),
                    rnd.Range(h / 2 + 1, h)};
    }
}

// A contact-sheet cell: a gradient background to draw on.
inline void PaintCellBackground(const TestImage& cell) {
    const bool is32 = cell.view.base->kind == kMemImgXrgb;
    for (int y = 0; y < cell.view.height; ++y)
        for (int x = 0; x < cell.view.width; ++x)
            cell.Set(x, y, is32 ? (x * 4) << 8 | (y * 4) : ((x / 2) << 5) | (y / 2));
}

// Copies a cell into the XRGB sheet at (left, top), widening RGB565 to 8 bits a channel.
inline void CopyCellToSheet(const TestImage& cell, GraphImage* sheet, int left, int top) {
    const bool is32 = cell.view.base->kind == kMemImgXrgb;
    for (int y = 0; y < cell.view.height; ++y) {
        for (int x = 0; x < cell.view.width; ++x) {
            std::uint32_t v = cell.Get(x, y);
            if (!is32) {
                v = ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 |
                    (v & 31) * 255 / 31;
            }
            auto* at = static_cast<std::uint8_t*>(sheet->pixels) + (top + y) * sheet->pitch +
                       (left + x) * 4;
            std::memcpy(at, &v, 4);
        }
    }
}
