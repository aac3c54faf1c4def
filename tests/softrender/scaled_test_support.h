// Random images and settings for the stretched and rotated blit tests: sources with
// transparent-colour pixels, alpha 0, 255 and in between, and extreme channel values.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <tuple>

#include "blit_reference.h"
#include "blit_test_image.h"
#include "softrender/blend_tables.h"
#include "softrender/render_state.h"

class ScaledRandom {
public:
    explicit ScaledRandom(unsigned seed) : engine_(seed) {}
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    // A byte, one time in three one of the extremes or their neighbours.
    std::uint32_t Byte() {
        static constexpr std::uint32_t kEdges[] = {0, 255, 1, 254, 128, 127};
        return Below(3) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(256));
    }
    std::uint32_t Pixel(bool is32) {
        static constexpr std::uint32_t kEdges565[] = {0, 0xFFFF, 0xF800, 0x07E0, 0x001F};
        if (is32) return Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24;
        return Below(4) == 0 ? kEdges565[Below(5)] : std::uint32_t(Below(65536));
    }

private:
    std::mt19937 engine_;
};

inline std::uint32_t RandomTransparent(BlitSourceKind kind, bool is32, ScaledRandom& rnd) {
    if (kind == kPalette) return rnd.Below(6) == 0 ? 0x100 + rnd.Byte() : rnd.Byte();
    // Above 0xFFFF now and then: the 16-bit fast copy compares only its low half.
    if (!is32 && rnd.Below(6) == 0) return 0x10000 | rnd.Pixel(false);
    return rnd.Pixel(is32);
}

inline void FillRandomSource(const TestImage& img, BlitSourceKind kind, bool is32,
                             ScaledRandom& rnd) {
    const std::uint32_t key = img.view.base->transparentColor;
    if (kind == kPalette) {
        for (int i = 0; i < 256; ++i) img.SetPalette(i, rnd.Pixel(is32));
    }
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) {
            std::uint32_t v = 0;
            const int pick = rnd.Below(5);
            if (kind == kPalette) {
                v = pick == 0 ? key & 0xFF : rnd.Byte();
            } else if (kind == kDirect) {
                v = pick == 0 ? (is32 ? key : key & 0xFFFF) : rnd.Pixel(is32);
                if (pick == 1 && is32) v = key ^ 0x01000000;  // differs only in the fourth byte
            } else {
                static constexpr std::uint32_t kAlphas[] = {0, 255, 1, 254};
                const std::uint32_t a = pick < 2 ? kAlphas[rnd.Below(4)] : rnd.Byte();
                v = is32 ? (rnd.Pixel(true) & 0xFFFFFF) | a << 24
                         : rnd.Pixel(false) | a << 16 | rnd.Byte() << 24;
            }
            img.Set(x, y, v);
        }
    }
}

inline void FillRandomPixels(const TestImage& img, ScaledRandom& rnd) {
    const bool is32 = img.view.base->kind == kMemImgXrgb;
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) img.Set(x, y, rnd.Pixel(is32));
    }
}

// One draw's flags.
struct DrawFlags {
    bool blend;
    const int* bright;  // red, green, blue; -1 picks a random byte
    int transparent;
    int param;  // -1 picks a random byte
    int mmx;
};

// Every combination of blend image, bright colour (white, one byte 254, dark, random), transparency
// flag (off, 1, another non-zero value), p (0, 1, 128, 254, 255, random) and MMX flag, with a
// running index.
template <class Fn>
void ForEachDrawFlags(Fn fn) {
    static constexpr int kParams[] = {0, 1, 128, 254, 255, -1};
    static constexpr int kBrights[][3] = {
        {255, 255, 255}, {255, 254, 255}, {40, 70, 20}, {-1, -1, -1}};
    int index = 0;
    for (int blend = 0; blend < 2; ++blend)
        for (const auto& bright : kBrights)
            for (int flag : {0, 1, 5})
                for (int param : kParams)
                    for (int mmx = 0; mmx < 2; ++mmx)
                        fn(DrawFlags{blend != 0, bright, flag, param, mmx}, index++);
}

// The images of one random draw: destination noise, a source with transparent-colour pixels
// or alpha, and a blend image at least the source's size (with a random ramp).
struct RandomDraw {
    RandomDraw(int kind, BlitSourceKind sourceKind, int w, int h, int dstW, int dstH,
               ScaledRandom& rnd)
        : dst(dstW, dstH, kind, 0, 0, 0),
          src(w, h, kind, sourceKind == kPalette, sourceKind == kAlpha,
              RandomTransparent(sourceKind, kind == kMemImgXrgb, rnd)),
          blend(w + rnd.Below(2), h + rnd.Below(2), kMemImgValue8, 0, 0, 0, 0) {
        FillRandomPixels(dst, rnd);
        FillRandomSource(src, sourceKind, kind == kMemImgXrgb, rnd);
        for (int y = 0; y < blend.view.height; ++y)
            for (int x = 0; x < blend.view.width; ++x) blend.Set(x, y, rnd.Byte());
        BuildBlendGraphRamp(int(rnd.Byte()), int(rnd.Byte()));
    }
    TestImage dst, src, blend;
};

// Settings of one random draw; -1 for p or a bright byte picks a random byte.
inline RefSettings RandomSettings(int mode, const DrawFlags& f, ScaledRandom& rnd) {
    RefSettings s;
    s.mode = mode;
    s.p = f.param < 0 ? int(rnd.Byte()) : f.param;
    s.red = f.bright[0] < 0 ? int(rnd.Byte()) : f.bright[0];
    s.green = f.bright[1] < 0 ? int(rnd.Byte()) : f.bright[1];
    s.blue = f.bright[2] < 0 ? int(rnd.Byte()) : f.bright[2];
    s.mmx = f.mmx;
    return s;
}

inline void ApplySettings(const RefSettings& s) {
    SetSoftBlendMode(s.mode, s.p);
    SetSoftBrightColor(s.red, s.green, s.blue);
    SetSoftDrawArea(s.area.left, s.area.top, s.area.right, s.area.bottom);
    SetSoftMmx(s.mmx);
}

// Test names of the (kind, source kind, mode) parameters.
inline std::string ScaledParamName(const std::tuple<int, int, int>& param) {
    static const char* kSources[] = {"Palette", "Direct", "Alpha"};
    const int mode = std::get<2>(param);
    return std::string(std::get<0>(param) == kMemImgXrgb ? "Xrgb" : "Rgb565") +
           kSources[std::get<1>(param)] + "Mode" +
           (mode < 0 ? "Minus" + std::to_string(-mode) : std::to_string(mode));
}
