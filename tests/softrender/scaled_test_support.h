// Random images and settings for the stretched and rotated blit tests: sources with
// transparent-colour pixels, alpha 0, 255 and in between, and extreme channel values.
#pragma once

#include <cstdint>
#include <random>

#include "blit_reference.h"
#include "blit_test_image.h"
#include "softrender/render_state.h"
#include "system/sysinfo.h"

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

inline void ApplySettings(const RefSettings& s) {
    SetSoftBlendMode(s.mode, s.p);
    SetSoftBrightColor(s.red, s.green, s.blue);
    SetSoftDrawArea(s.area.left, s.area.top, s.area.right, s.area.bottom);
    SetMmxAvailable(s.mmx);
}
