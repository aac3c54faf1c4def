// The frame of PutMemImg: refusals, clipping as a crop of the unclipped draw, the run-length
// path against the plain path, the two MMX settings, sub-image views and the blend image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "blit_reference.h"
#include "blit_test_image.h"
#include "softrender/blend_tables.h"
#include "softrender/blit_put.h"
#include "softrender/render_state.h"

namespace blit_frame_test {
namespace {

// A source of the kind with noisy pixels, some transparent, alpha 0, 255 and between.
void Fill(const TestImage& img, BlitSourceKind kind, std::mt19937& rnd) {
    const bool is32 = img.view.base->kind == kMemImgXrgb;
    if (kind == kPalette) {
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t v = rnd();
            std::memcpy(img.view.base->palette + i * (is32 ? 4 : 2), &v, is32 ? 4 : 2);
        }
        img.view.base->colorsUsed = 256;
    }
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) {
            std::uint32_t v = rnd();
            if (kind == kPalette) v &= 0xFF;
            if (kind == kDirect && !is32) v &= 0xFFFF;
            if (kind != kAlpha && rnd() % 4 == 0) v = img.view.base->transparentColor;
            if (kind == kAlpha) {
                const std::uint32_t a = rnd() % 3 == 0 ? 0 : rnd() % 2 ? 255 : rnd() & 0xFF;
                v = is32 ? (v & 0xFFFFFF) | a << 24 : (v & 0xFF00FFFF) | a << 16;
            }
            img.Set(x, y, v);
        }
    }
}

// Alpha 0 becomes alpha 1, so that no pixel falls in a transparent run.
void RaiseAlphaZero(const TestImage& img) {
    const int alphaShift = img.view.base->kind == kMemImgXrgb ? 24 : 16;
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) {
            const std::uint32_t v = img.Get(x, y);
            if (((v >> alphaShift) & 0xFF) == 0) img.Set(x, y, v | 1u << alphaShift);
        }
    }
}

void FillNoise(const TestImage& img, std::mt19937& rnd) {
    for (int y = 0; y < img.view.height; ++y)
        for (int x = 0; x < img.view.width; ++x) img.Set(x, y, rnd());
}

class BlitFrame : public testing::Test {
protected:
    void SetUp() override {
        BuildBlendTables();
        BuildBlendGraphRamp(128, 255);
        SetSoftBrightColor(255, 255, 255);
        SetSoftMmx(1);
    }
};

TEST_F(BlitFrame, RefusalsDrawNothing) {
    std::mt19937 rnd(7);
    TestImage dst32(9, 5, kMemImgXrgb, 0, 0, 0);
    TestImage dst16(9, 5, kMemImgRgb565, 0, 0, 0);
    TestImage palTarget(9, 5, kMemImgXrgb, 1, 0, 0);
    TestImage alphaTarget(9, 5, kMemImgXrgb, 0, 1, 0);
    TestImage value8(9, 5, kMemImgValue8, 0, 0, 0);
    TestImage value16(9, 5, kMemImgValue16, 0, 0, 0);
    TestImage src32(5, 3, kMemImgXrgb, 0, 0, 0x12345678);
    TestImage src16(5, 3, kMemImgRgb565, 0, 0, 0x1234);
    TestImage smallBlend(4, 3, kMemImgValue8, 0, 0, 0);
    TestImage shortBlend(5, 2, kMemImgValue8, 0, 0, 0);
    TestImage pal16(5, 3, kMemImgRgb565, 1, 0, 3);
    TestImage alpha16(5, 3, kMemImgRgb565, 0, 1, 0);
    for (const TestImage* img : {&dst32, &dst16, &palTarget, &alphaTarget, &value8, &value16,
                                 &src32, &src16, &smallBlend, &shortBlend, &pal16, &alpha16}) {
        FillNoise(*img, rnd);
    }
    SetSoftDrawArea(0, 0, 9, 5);
    struct Case {
        const char* what;
        const TestImage& dst;
        const TestImage& src;
        int mode, p, x;
        const TestImage* blend;
    };
    const Case cases[] = {
        {"kinds differ", dst32, src16, 0, 255, 0, nullptr},
        {"kinds differ, 16-bit target", dst16, src32, 0, 255, 0, nullptr},
        {"kinds differ, palette source", dst32, pal16, 0, 255, 0, nullptr},
        {"palette target", palTarget, src32, 0, 255, 0, nullptr},
        {"alpha target", alphaTarget, src32, 0, 255, 0, nullptr},
        {"one-value kinds", value8, value8, 0, 255, 0, nullptr},
        {"16-bit values", value16, value16, 0, 255, 0, nullptr},
        {"mode 5", dst32, src32, 5, 255, 0, nullptr},
        {"mode 6", dst16, pal16, 6, 255, 0, nullptr},
        {"mode 7", dst16, alpha16, 7, 255, 0, nullptr},
        {"mode 8", dst32, src32, 8, 128, 0, nullptr},
        {"mode 9", dst32, src32, 9, 255, 0, nullptr},
        {"mode 9, 16-bit", dst16, src16, 9, 255, 0, nullptr},
        {"mode 12", dst32, src32, 12, 255, 0, nullptr},
        {"mode -1", dst32, src32, -1, 255, 0, nullptr},
        {"mode 1 at p 0", dst32, src32, 1, 0, 0, nullptr},
        {"mode 2 at p 0", dst16, src16, 2, 0, 0, nullptr},
        {"mode 2 at p 0, palette", dst16, pal16, 2, 0, 0, nullptr},
        {"mode 3 at p 0, direct", dst16, src16, 3, 0, 0, nullptr},
        {"mode 3 at p 0, alpha", dst16, alpha16, 3, 0, 0, nullptr},
        {"outside the draw area", dst32, src32, 0, 255, 9, nullptr},
        {"blend image smaller than the source", dst32, src32, 0, 255, 0, &smallBlend},
        {"blend image shorter than the source", dst16, src16, 1, 100, 0, &shortBlend},
    };
    for (const Case& c : cases) {
        SetSoftBlendMode(c.mode, c.p);
        const auto before = c.dst.All();
        PutMemImg(const_cast<MEMIMG*>(&c.dst.view), &c.src.view, c.x, 1, 0,
                  c.blend ? &c.blend->view : nullptr);
        EXPECT_EQ(c.dst.All(), before) << c.what;
    }
    // An empty draw area draws nothing either.
    SetSoftBlendMode(0, 255);
    SetSoftDrawArea(3, 2, 3, 4);
    const auto before = dst32.All();
    PutMemImg(&dst32.view, &src32.view, 0, 0, 0, nullptr);
    EXPECT_EQ(dst32.All(), before);
}

// Each clip edge alone: the clipped draw equals the unclipped draw inside the draw area and
// leaves everything outside it, in every mode, format, source kind and flag.
TEST_F(BlitFrame, ClippedDrawIsTheCropOfTheUnclippedDraw) {
    std::mt19937 rnd(11);
    const int W = 15, H = 9, x = 3, y = 2, w = 9, h = 5;
    const IntRect areas[] = {{5, 0, W, H}, {0, 0, 8, H}, {0, 4, W, H}, {0, 0, W, 5}, {4, 3, 9, 6}};
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        for (BlitSourceKind sk : {kPalette, kDirect, kAlpha}) {
            for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
                for (int variant = 0; variant < 4; ++variant) {
                    const bool blend = variant & 1;
                    SetSoftBrightColor(255, variant & 2 ? 200 : 255, 255);
                    SetSoftBlendMode(mode, 200);
                    TestImage src(w, h, kind, sk == kPalette, sk == kAlpha, sk == kPalette ? 3 : 0);
                    Fill(src, sk, rnd);
                    TestImage blendImage(w, h, kMemImgValue8, 0, 0, 0, 0);
                    FillNoise(blendImage, rnd);
                    TestImage whole(W, H, kind, 0, 0, 0);
                    FillNoise(whole, rnd);
                    const auto original = whole.All();
                    for (int flag : {0, 2}) {
                        std::memcpy(whole.view.pixels, original.data(), original.size());
                        SetSoftDrawArea(0, 0, W, H);
                        const MEMIMG* b = blend ? &blendImage.view : nullptr;
                        PutMemImg(&whole.view, &src.view, x, y, flag, b);
                        for (const IntRect& area : areas) {
                            TestImage clipped(W, H, kind, 0, 0, 0);
                            std::memcpy(clipped.view.pixels, original.data(), original.size());
                            SetSoftDrawArea(area.left, area.top, area.right, area.bottom);
                            PutMemImg(&clipped.view, &src.view, x, y, flag, b);
                            for (int yy = 0; yy < H; ++yy) {
                                for (int xx = 0; xx < W; ++xx) {
                                    const bool in = xx >= area.left && xx < area.right &&
                                                    yy >= area.top && yy < area.bottom;
                                    std::uint32_t old = 0;
                                    std::memcpy(&old,
                                                original.data() + yy * whole.view.base->pitch +
                                                    xx * whole.Bytes(),
                                                whole.Bytes());
                                    ASSERT_EQ(clipped.Get(xx, yy), in ? whole.Get(xx, yy) : old)
                                        << "kind " << kind << " source " << sk << " mode " << mode
                                        << " variant " << variant << " flag " << flag << " at "
                                        << xx << "," << yy << " area " << area.left << ","
                                        << area.top << "," << area.right << "," << area.bottom;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Where the rules agree the run-length walk and the plain path with the test give the same
// pixels; the families that differ (mode 1 p 128 or the 16-bit cube, modes 2 and 3 at p 255)
// are left to the edge-value table, and mode 4 is drawn from sources without alpha-0 pixels
// (which only its plain path writes).
TEST_F(BlitFrame, RunLengthPathEqualsThePlainPathWhereTheRulesAgree) {
    std::mt19937 rnd(13);
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        for (BlitSourceKind sk : {kPalette, kDirect, kAlpha}) {
            for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
                for (int variant = 0; variant < 4; ++variant) {
                    for (int p : {0, 1, 100, 128, 200, 255}) {
                        const bool blend = variant & 1, white = !(variant & 2);
                        const bool plainColour = !blend && white && sk != kAlpha;
                        if (mode == 1 && plainColour && (kind == kMemImgRgb565 || p == 128))
                            continue;
                        if ((mode == 2 || mode == 3) && plainColour && p == 255) continue;
                        SetSoftBrightColor(white ? 255 : 90, 255, white ? 255 : 30);
                        SetSoftBlendMode(mode, p);
                        // Runs longer than 64 pixels split; odd width.
                        TestImage src(141, 3, kind, sk == kPalette, sk == kAlpha,
                                      sk == kPalette ? 3 : 0);
                        Fill(src, sk, rnd);
                        for (int xx = 0; xx < 70; ++xx) src.Set(xx, 1, src.Get(0, 0));
                        if (mode == 4 && sk == kAlpha) RaiseAlphaZero(src);
                        WriteRunTableForTest(&src.view);
                        TestImage blendImage(141, 3, kMemImgValue8, 0, 0, 0, 0);
                        FillNoise(blendImage, rnd);
                        TestImage a(143, 5, kind, 0, 0, 0), b(143, 5, kind, 0, 0, 0);
                        FillNoise(a, rnd);
                        std::memcpy(b.view.pixels, a.view.pixels, a.All().size());
                        SetSoftDrawArea(0, 0, 143, 5);
                        const MEMIMG* bl = blend ? &blendImage.view : nullptr;
                        PutMemImg(&a.view, &src.view, 1, 1, 1, bl);
                        PutMemImg(&b.view, &src.view, 1, 1, 2, bl);
                        ASSERT_EQ(a.All(), b.All())
                            << "kind " << kind << " source " << sk << " mode " << mode
                            << " variant " << variant << " p " << p;
                    }
                }
            }
        }
    }
}

// The p = 128 half blend: the MMX pair loop and the plain loop give the same bits.
TEST_F(BlitFrame, HalfBlendIsTheSameWithAndWithoutMmx) {
    std::mt19937 rnd(17);
    SetSoftBlendMode(1, 128);
    SetSoftDrawArea(0, 0, 40, 6);
    for (BlitSourceKind sk : {kPalette, kDirect}) {
        for (int flag : {0, 2}) {
            TestImage src(37, 5, kMemImgXrgb, sk == kPalette, 0, sk == kPalette ? 3 : 0x12345678);
            Fill(src, sk, rnd);
            TestImage a(40, 6, kMemImgXrgb, 0, 0, 0), b(40, 6, kMemImgXrgb, 0, 0, 0);
            FillNoise(a, rnd);
            std::memcpy(b.view.pixels, a.view.pixels, a.All().size());
            const auto before = a.All();
            SetSoftMmx(1);
            PutMemImg(&a.view, &src.view, 1, 1, flag, nullptr);
            SetSoftMmx(0);
            PutMemImg(&b.view, &src.view, 1, 1, flag, nullptr);
            EXPECT_EQ(a.All(), b.All()) << sk << " " << flag;
            EXPECT_NE(a.All(), before);
        }
    }
}

// A sub-image view shares the run table of its base, which describes the base: it takes the
// plain path and draws its own pixels, in every mode and from every source kind.
TEST_F(BlitFrame, SubImageOfAnImageWithARunTableDrawsItsOwnPixels) {
    std::mt19937 rnd(19);
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        for (BlitSourceKind sk : {kPalette, kDirect, kAlpha}) {
            for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
                const std::uint32_t key = sk == kPalette ? 3 : 0;
                TestImage src(11, 7, kind, sk == kPalette, sk == kAlpha, key);
                Fill(src, sk, rnd);
                WriteRunTableForTest(&src.view);
                MEMIMG sub{};
                MakeSubMemImg(&sub, &src.view, 3, 2, 11 - 3, 7 - 2);
                // The same pixels (and palette) in an image of their own, without a run table.
                TestImage copy(8, 5, kind, sk == kPalette, sk == kAlpha, key, 0);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 8; ++x) copy.Set(x, y, src.Get(x + 3, y + 2));
                if (sk == kPalette)
                    std::memcpy(copy.view.base->palette, src.view.base->palette, 1024);
                SetSoftBlendMode(mode, 77);
                SetSoftDrawArea(0, 0, 10, 7);
                TestImage a(10, 7, kind, 0, 0, 0), b(10, 7, kind, 0, 0, 0);
                FillNoise(a, rnd);
                std::memcpy(b.view.pixels, a.view.pixels, a.All().size());
                PutMemImg(&a.view, &sub, 1, 1, 1, nullptr);
                PutMemImg(&b.view, &copy.view, 1, 1, 1, nullptr);
                EXPECT_EQ(a.All(), b.All())
                    << "kind " << kind << " source " << sk << " mode " << mode;
                ReleaseMemImg(&sub);
            }
        }
    }
}

// A run table that does not describe its image (stale, or damaged) never leads the walk
// outside the drawn rectangle: runs past the row's end are cut, a missing row end stops at the
// table's end.
TEST_F(BlitFrame, ARunTableThatDoesNotMatchStaysInsideTheRectangle) {
    std::mt19937 rnd(23);
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        for (BlitSourceKind sk : {kPalette, kDirect, kAlpha}) {
            for (int trial = 0; trial < 20; ++trial) {
                TestImage src(9, 5, kind, sk == kPalette, sk == kAlpha, 3);
                Fill(src, sk, rnd);
                const std::size_t tableBytes = (9 + 5) * 5;
                for (std::size_t i = 0; i < tableBytes; ++i)
                    src.view.base->runTable[i] = static_cast<std::uint8_t>(rnd());
                if (trial % 2) std::memset(src.view.base->runTable, 0x7F, tableBytes);
                src.view.base->runTableValid = 1;
                TestImage blendImage(9, 5, kMemImgValue8, 0, 0, 0, 0);
                FillNoise(blendImage, rnd);
                TestImage dst(15, 11, kind, 0, 0, 0);
                FillNoise(dst, rnd);
                const auto before = dst.All();
                SetSoftBlendMode(trial % 3 == 0 ? 0 : 1, 100);
                SetSoftDrawArea(0, 0, 15, 11);
                PutMemImg(&dst.view, &src.view, 2, 3, 1, trial % 4 ? nullptr : &blendImage.view);
                for (int y = 0; y < 11; ++y) {
                    for (int x = 0; x < 15; ++x) {
                        if (x >= 2 && x < 11 && y >= 3 && y < 8) continue;
                        std::uint32_t old = 0;
                        std::memcpy(&old,
                                    before.data() + y * dst.view.base->pitch + x * dst.Bytes(),
                                    dst.Bytes());
                        ASSERT_EQ(dst.Get(x, y), old)
                            << kind << " " << sk << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// A draw area reaching past the destination (the graphics code keeps it inside, nothing here
// relies on that) is cut to the destination's own pixels.
TEST_F(BlitFrame, ADrawAreaPastTheDestinationIsCutToIt) {
    std::mt19937 rnd(29);
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        TestImage src(7, 5, kind, 0, 1, 0);
        Fill(src, kAlpha, rnd);
        for (const auto& [x, y] :
             {std::pair{-3, -2}, std::pair{6, 4}, std::pair{-8, 0}, std::pair{0, 9}}) {
            TestImage dst(9, 7, kind, 0, 0, 0);
            FillNoise(dst, rnd);
            RefSettings s;
            s.mode = 1;
            s.p = 90;
            s.area = {-50, -50, 50, 50};
            const auto expected = ReferencePutMemImg(dst.view, src.view, x, y, 2, nullptr, s);
            SetSoftBlendMode(s.mode, s.p);
            SetSoftDrawArea(s.area.left, s.area.top, s.area.right, s.area.bottom);
            PutMemImg(&dst.view, &src.view, x, y, 2, nullptr);
            EXPECT_EQ(dst.All(), expected) << kind << " at " << x << "," << y;
        }
    }
}

// Mode 11 at p = 255 without blend image, alpha or bright colour lands exactly on the product
// m, for every source and destination value of every channel and field.
TEST_F(BlitFrame, MixAtFullWeightIsTheProductForEveryValue) {
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        const bool is32 = kind == kMemImgXrgb;
        const int n = is32 ? 256 : 64;
        auto pixel = [is32](int v) -> std::uint32_t {
            if (is32) return 0xAB000000u | std::uint32_t(v) * 0x010101u;
            const std::uint32_t rb = std::min(v, 31);
            return rb << 11 | std::uint32_t(v) << 5 | rb;
        };
        TestImage src(n, n, kind, 0, 0, 0);
        TestImage dst(n, n, kind, 0, 0, 0);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                src.Set(x, y, pixel(x));
                dst.Set(x, y, pixel(y));
            }
        }
        SetSoftBlendMode(11, 255);
        SetSoftDrawArea(0, 0, n, n);
        PutMemImg(&dst.view, &src.view, 0, 0, 0, nullptr);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                std::uint32_t want;
                if (is32) {
                    want = 0xAB000000u | std::uint32_t(x * y >> 8) * 0x010101u;
                } else {
                    const int rb = std::min(x, 31) * std::min(y, 31) >> 5;
                    want = std::uint32_t(rb << 11 | (x * y >> 6) << 5 | rb);
                }
                ASSERT_EQ(dst.Get(x, y), want) << kind << " s " << x << " d " << y;
            }
        }
    }
}

// The blend image is read at source coordinates: a source cut on the left by the draw area
// reads the blend image from the same column as the source.
TEST_F(BlitFrame, BlendImageFollowsTheSourceNotTheDestination) {
    TestImage src(6, 1, kMemImgXrgb, 0, 0, 0x12345678);
    TestImage blend(6, 1, kMemImgValue8, 0, 0, 0, 0);
    for (int x = 0; x < 6; ++x) {
        src.Set(x, 0, 0x00FFFFFF);
        blend.Set(x, 0, x * 40);
    }
    TestImage dst(6, 1, kMemImgXrgb, 0, 0, 0);
    for (int x = 0; x < 6; ++x) dst.Set(x, 0, 0);
    SetSoftBlendMode(0, 255);
    SetSoftDrawArea(0, 0, 6, 1);
    PutMemImg(&dst.view, &src.view, -3, 0, 0, &blend.view);
    for (int x = 0; x < 3; ++x) {
        const std::uint32_t f = (x + 3) * 40;  // ramp is the identity
        const std::uint32_t v = 255 * f / 256;
        EXPECT_EQ(dst.Get(x, 0), v | v << 8 | v << 16) << x;
    }
    EXPECT_EQ(dst.Get(3, 0), 0u);
}

// Palette sources read their own palette, every entry, also those past the colours in use
// (which a copy of the used entries alone would fill with another image's colours).
TEST_F(BlitFrame, PaletteSourcesReadTheirOwnPalette) {
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        const int entry = kind == kMemImgXrgb ? 4 : 2;
        TestImage first(2, 1, kind, 1, 0, 0xFFFF);
        TestImage second(2, 1, kind, 1, 0, 0xFFFF);
        for (const TestImage* img : {&first, &second}) {
            const std::uint32_t colour = img == &first ? 0x00112233 : 0x00445566;
            for (int i = 0; i < 256; ++i)
                std::memcpy(img->view.base->palette + i * entry, &colour, entry);
            img->Set(0, 0, 0);
            img->Set(1, 0, 200);
            img->view.base->colorsUsed = 1;
        }
        TestImage dst(2, 1, kind, 0, 0, 0);
        SetSoftDrawArea(0, 0, 2, 1);
        for (int mode : {0, 1, 2}) {
            SetSoftBlendMode(mode, mode == 1 ? 128 : 255);
            for (const TestImage* img : {&first, &second}) {
                dst.Set(0, 0, 0);
                dst.Set(1, 0, 0);
                // One pixel at a time, so that 16-bit pixel pairs do not tie them together.
                for (int x = 0; x < 2; ++x) {
                    MEMIMG pixel{};
                    MakeSubMemImg(&pixel, &img->view, x, 0, 1, 1);
                    PutMemImg(&dst.view, &pixel, x, 0, 0, nullptr);
                    ReleaseMemImg(&pixel);
                }
                EXPECT_EQ(dst.Get(1, 0), dst.Get(0, 0)) << kind << " mode " << mode;
            }
        }
    }
}

// Drawing into an image leaves its run table stale (it no longer describes the pixels).
TEST_F(BlitFrame, DrawingIntoAnImageMarksItsRunTableStale) {
    TestImage target(4, 2, kMemImgXrgb, 0, 0, 0);
    TestImage src(2, 2, kMemImgXrgb, 0, 0, 0x12345678);
    std::mt19937 rnd(3);
    FillNoise(target, rnd);
    FillNoise(src, rnd);
    WriteRunTableForTest(&target.view);
    SetSoftBlendMode(0, 255);
    SetSoftDrawArea(0, 0, 4, 2);
    PutMemImg(&target.view, &src.view, 1, 0, 0, nullptr);
    EXPECT_EQ(target.view.base->runTableValid, 0);
}

// Drawing into an image makes its run table and premultiplied copy stale, so that a later draw
// of that image with flag 1 reads its new pixels: a stale table would still skip the pixels
// that were of the transparent colour before.
TEST_F(BlitFrame, AnImageDrawnIntoIsDrawnLaterAsThePlainPathDrawsIt) {
    for (const int kind : {kMemImgXrgb, kMemImgRgb565}) {
        const std::uint32_t key = kind == kMemImgXrgb ? 0x00FF00FF : 0xF81F;
        const std::uint32_t paint = kind == kMemImgXrgb ? 0x00123456 : 0x1234;
        TestImage image(9, 4, kind, 0, 0, key);
        std::mt19937 rnd(39);
        FillNoise(image, rnd);
        for (int x = 0; x < 9; ++x) image.Set(x, 1, key);  // a transparent row, and a column
        for (int y = 0; y < 4; ++y) image.Set(4, y, key);
        WriteRunTableForTest(&image.view);
        image.view.base->premultipliedValid = 1;
        ASSERT_EQ(image.view.base->runTableValid, 1);

        TestImage brush(9, 2, kind, 0, 0, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x) brush.Set(x, y, paint);
        SetSoftBlendMode(0, 255);
        SetSoftDrawArea(0, 0, 9, 4);
        PutMemImg(&image.view, &brush.view, 0, 1, 0, nullptr);  // over the transparent row
        EXPECT_EQ(image.view.base->runTableValid, 0) << kind;
        EXPECT_EQ(image.view.base->premultipliedValid, 0) << kind;

        // Flag 1 on a whole image would walk a valid table; flag 2 always tests each pixel.
        TestImage byTable(11, 6, kind, 0, 0, 0);
        TestImage byPixel(11, 6, kind, 0, 0, 0);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 11; ++x) {
                byTable.Set(x, y, 0);
                byPixel.Set(x, y, 0);
            }
        }
        SetSoftDrawArea(0, 0, 11, 6);
        PutMemImg(&byTable.view, &image.view, 1, 1, 1, nullptr);
        PutMemImg(&byPixel.view, &image.view, 1, 1, 2, nullptr);
        EXPECT_EQ(byTable.All(), byPixel.All()) << kind;
        EXPECT_EQ(byTable.Get(3, 2), paint) << kind;  // the painted row, once transparent
        EXPECT_EQ(byTable.Get(5, 4), 0u) << kind;     // the column, still transparent below it
    }
}

}  // namespace
}  // namespace blit_frame_test
