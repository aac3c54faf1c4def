// PutMemImg against the naive per-pixel model over every mode, format, source kind and flag,
// with the edge values of the blend rules as a table, and the frame's refusals and paths.
#include "softrender/blit_put.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "blit_reference.h"
#include "graphics/cpu_features.h"
#include "softrender/blend_tables.h"
#include "softrender/render_state.h"

namespace {

struct Image {
    Image(int w, int h, int kind, int palette, int alpha, std::uint32_t transparent, int work = 1) {
        CreateMemImg(&view, w, h, -1, transparent, kind, palette, alpha, work, nullptr);
    }
    ~Image() { ReleaseMemImg(&view); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    int Bytes() const { return MemImgBytesPerPixel(&view); }
    std::uint8_t* At(int x, int y) const {
        return view.pixels + y * view.base->pitch + x * Bytes();
    }
    void Set(int x, int y, std::uint32_t v) const { std::memcpy(At(x, y), &v, Bytes()); }
    std::uint32_t Get(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, At(x, y), Bytes());
        return v;
    }
    void SetPalette(int i, std::uint32_t v) const {
        std::memcpy(view.base->palette + i * (view.base->kind == kMemImgXrgb ? 4 : 2), &v,
                    view.base->kind == kMemImgXrgb ? 4 : 2);
    }
    std::vector<std::uint8_t> Bytes_() const {
        return {view.pixels, view.pixels + std::size_t(view.base->pitch) * view.height};
    }
    MEMIMG view{};
};

enum SourceKind { kPalette, kDirect, kAlpha };

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // A byte with the extremes and their neighbours over-represented.
    std::uint32_t Byte() {
        static constexpr std::uint32_t kEdges[] = {0, 1, 127, 128, 254, 255};
        return Below(3) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(256));
    }
    std::uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24; }
    std::uint32_t Rgb565() {
        static constexpr std::uint32_t kEdges[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821};
        return Below(4) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(65536));
    }

private:
    std::mt19937 engine_;
};

void FillSource(const Image& img, SourceKind kind, bool is32, Random& rnd) {
    const MemImgBase* b = img.view.base;
    if (kind == kPalette) {
        for (int i = 0; i < 256; ++i) img.SetPalette(i, is32 ? rnd.Word() : rnd.Rgb565());
    }
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) {
            std::uint32_t v;
            if (kind == kPalette) {
                v = rnd.Below(4) == 0 ? b->transparentColor & 0xFF : rnd.Byte();
            } else if (kind == kDirect) {
                v = is32 ? rnd.Word() : rnd.Rgb565();
                const int pick = rnd.Below(6);
                if (pick == 0) v = b->transparentColor;
                // The transparent colour but for the byte that carries no colour.
                if (pick == 1 && is32) v = b->transparentColor ^ 0x01000000;
            } else {
                static constexpr std::uint32_t kAlphas[] = {0, 255, 1, 254, 128};
                const std::uint32_t a = rnd.Below(2) ? kAlphas[rnd.Below(5)] : rnd.Byte();
                v = is32 ? (rnd.Word() & 0xFFFFFF) | a << 24
                         : rnd.Rgb565() | a << 16 | rnd.Byte() << 24;
            }
            img.Set(x, y, v);
        }
    }
}

std::uint32_t TransparentFor(SourceKind kind, bool is32, Random& rnd) {
    if (kind == kPalette) return rnd.Below(8) == 0 ? 0x1FF : rnd.Byte();
    return is32 ? rnd.Word() : rnd.Rgb565();
}

void Apply(const RefSettings& s) {
    SetSoftBlendMode(s.mode, s.p);
    SetSoftBrightColor(s.red, s.green, s.blue);
    SetSoftDrawArea(s.area.left, s.area.top, s.area.right, s.area.bottom);
    SetMmxAvailable(s.mmx);
}

std::string Describe(const RefSettings& s, int x, int y, int flag, bool blend, bool runs) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "mode %d p %d bright %d,%d,%d mmx %d at %d,%d flag %d blend %d runs %d", s.mode,
                  s.p, s.red, s.green, s.blue, s.mmx, x, y, flag, blend, runs);
    return text;
}

class BlitMatchesReference : public testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void SetUp() override { BuildBlendTables(); }
};

TEST_P(BlitMatchesReference, EveryFlagCombinationOnRandomImages) {
    const auto [kind, sourceKindInt, mode] = GetParam();
    const auto sourceKind = static_cast<SourceKind>(sourceKindInt);
    const bool is32 = kind == kMemImgXrgb;
    Random rnd(1000u + kind * 100 + sourceKindInt * 20 + mode);
    const int dstW = 19, dstH = 11;
    const IntRect area{1, 1, dstW - 1, dstH - 1};  // a guard border the draw must not touch
    static constexpr int kParams[] = {0, 1, 127, 128, 129, 254, 255, -1};
    const int brights[][3] = {{255, 255, 255}, {254, 255, 255}, {-1, -1, -1}};
    int draws = 0;
    for (int round = 0; round < 2; ++round) {
        for (int blend = 0; blend < 2; ++blend) {
            for (const auto& bright : brights) {
                for (int flag = 0; flag < 3; ++flag) {
                    for (int param : kParams) {
                        for (int mmx = 0; mmx < 2; ++mmx) {
                            for (int clipped = 0; clipped < 2; ++clipped) {
                                const int w = 2 * rnd.Range(2, 6) + 1, h = rnd.Range(3, 7);
                                Image dst(dstW, dstH, kind, 0, 0, 0);
                                for (int y = 0; y < dstH; ++y)
                                    for (int x = 0; x < dstW; ++x)
                                        dst.Set(x, y, is32 ? rnd.Word() : rnd.Rgb565());
                                Image src(w, h, kind, sourceKind == kPalette, sourceKind == kAlpha,
                                          TransparentFor(sourceKind, is32, rnd));
                                FillSource(src, sourceKind, is32, rnd);
                                if (rnd.Below(4) != 0) WriteRunTableForTest(&src.view);
                                Image blendImage(w + rnd.Below(2), h + rnd.Below(2), kMemImgValue8,
                                                 0, 0, 0, 0);
                                for (int y = 0; y < blendImage.view.height; ++y)
                                    for (int x = 0; x < blendImage.view.width; ++x)
                                        blendImage.Set(x, y, rnd.Byte());
                                if (rnd.Below(2))
                                    BuildBlendGraphRamp(128, 255);
                                else
                                    BuildBlendGraphRamp(rnd.Byte(), rnd.Byte());

                                RefSettings s;
                                s.mode = mode;
                                s.p = param < 0 ? rnd.Byte() : param;
                                s.red = bright[0] < 0 ? int(rnd.Byte()) : bright[0];
                                s.green = bright[1] < 0 ? int(rnd.Byte()) : bright[1];
                                s.blue = bright[2] < 0 ? int(rnd.Byte()) : bright[2];
                                s.area = area;
                                s.mmx = mmx;
                                int x, y;
                                if (clipped) {
                                    x = rnd.Range(-w + 1, dstW - 1);
                                    y = rnd.Range(-h + 1, dstH - 1);
                                } else {
                                    x = rnd.Range(1, dstW - 1 - w);
                                    y = rnd.Range(1, dstH - 1 - h);
                                }
                                const MEMIMG* b = blend ? &blendImage.view : nullptr;
                                const auto expected =
                                    ReferencePutMemImg(dst.view, src.view, x, y, flag, b, s);
                                Apply(s);
                                PutMemImg(&dst.view, &src.view, x, y, flag, b);
                                ++draws;
                                ASSERT_EQ(dst.Bytes_(), expected)
                                    << Describe(s, x, y, flag, blend, src.view.base->runTableValid);
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(draws, 2 * 2 * 3 * 3 * 8 * 2 * 2);
}

std::string ParamName(const testing::TestParamInfo<std::tuple<int, int, int>>& info) {
    static const char* kSources[] = {"Palette", "Direct", "Alpha"};
    return std::string(std::get<0>(info.param) == kMemImgXrgb ? "Xrgb" : "Rgb565") +
           kSources[std::get<1>(info.param)] + "Mode" + std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AllModes, BlitMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kPalette, kDirect, kAlpha),
                                          testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         ParamName);

}  // namespace
