// What the shape fill tests share: a random source of edge-heavy values, a destination view
// inside a larger frame (the frame's border is a guard the draws must leave alone), and the
// render settings applied from a reference record.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "blit_reference.h"
#include "blit_test_image.h"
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

inline void ApplySettings(const RefSettings& s) {
    SetSoftBlendMode(s.mode, s.p);
    SetSoftBrightColor(s.red, s.green, s.blue);
    // Set directly: the setter orders the corners, and an inverted area must stay one.
    g_softRender.drawArea = s.area;
}

// Mode, parameter, bright colour (0xRRGGBB) and draw area, applied at once.
inline RefSettings ApplySettings(int mode, int p, std::uint32_t bright, IntRect area) {
    RefSettings s;
    s.mode = mode;
    s.p = p;
    s.red = int(bright >> 16);
    s.green = int((bright >> 8) & 0xFF);
    s.blue = int(bright & 0xFF);
    s.area = area;
    ApplySettings(s);
    return s;
}

inline std::string DescribeSettings(const RefSettings& s) {
    char text[160];
    std::snprintf(text, sizeof text, "mode %d p %d bright %d,%d,%d area %d,%d,%d,%d", s.mode, s.p,
                  s.red, s.green, s.blue, s.area.left, s.area.top, s.area.right, s.area.bottom);
    return text;
}
