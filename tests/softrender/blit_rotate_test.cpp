// PutMemImgRotated against the naive model over every mode, format, source kind and flag at
// a table of angles, scales, source sizes and centres; the blit's edge cases; clipping; and the
// mends: what draws nothing and what must still fill the screen.
#include "softrender/blit_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "rotate_reference.h"
#include "scaled_test_support.h"
#include "softrender/blend_tables.h"

namespace {
namespace blit_rotate_test {

// A float approximation of pi, so the quarter-turn angles built from it are close to, but not
// exactly, multiples of pi/2.
constexpr float kPi = 3.14159265f;
// Read by `index % 6`. It mixes the four quarter turns with two angles that are not right angles,
// one of them negative.
constexpr float kAngles[] = {0.0f, kPi / 2, kPi, 3 * kPi / 2, 0.3f, -2.5f};
// Read by `(index / 6) % 5`, so one flag index fixes both the angle and the scale. For example,
// index 7 gives angle kPi / 2 and scale 1.0. The -1.0 entry drives the negative-scale path.
constexpr float kScales[] = {0.5f, 1.0f, 1.5f, 2.0f, -1.0f};
// Source width and height pairs, picked at random per draw. They include a single texel and odd
// and even sizes in both directions, so the centre texel is exact or falls between texels.
constexpr int kSizes[][2] = {{1, 1}, {1, 5}, {4, 6}, {5, 3}, {7, 7}, {8, 5}, {6, 9}};
constexpr int kDstW = 40, kDstH = 32;

// The parameter tuple is (destination/source pixel format, source kind, blend mode). The name
// builder below turns it into the test name.
class RotateMatchesReference : public testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    // Both the blit and the model read the blend tables, so they are built before each test.
    void SetUp() override { BuildBlendTables(); }
};

TEST_P(RotateMatchesReference, EveryFlagAngleAndScaleOnRandomImages) {
    const auto [kind, sourceKindInt, mode] = GetParam();
    const auto sourceKind = static_cast<BlitSourceKind>(sourceKindInt);
    // The seed depends only on the parameters, so a failing case repeats exactly on the next run.
    ScaledRandom rnd(9000u + kind * 100 + sourceKindInt * 20 + mode);
    // The callback runs once per flag combination. Its index picks the angle and scale, while the
    // size, images, settings, area and centre come from `rnd`.
    ForEachDrawFlags([&](const DrawFlags& f, int index) {
        const float angle = kAngles[index % 6];
        const float scale = kScales[(index / 6) % 5];
        const auto& size = kSizes[rnd.Below(7)];
        RandomDraw draw(kind, sourceKind, size[0], size[1], kDstW, kDstH, rnd);
        RefSettings s = RandomSettings(mode, f, rnd);
        // Either the whole screen less a one-pixel border, or a random inset on every side. This
        // puts the clip edges at varying distances from the picture.
        s.area = rnd.Below(2) ? IntRect{1, 1, kDstW - 1, kDstH - 1}
                              : IntRect{2 + rnd.Below(6), 2 + rnd.Below(6),
                                        kDstW - 2 - rnd.Below(6), kDstH - 2 - rnd.Below(6)};
        // Centres near an edge of the draw area (either side of it), or inside.
        int cx = 4 + rnd.Below(kDstW - 8), cy = 4 + rnd.Below(kDstH - 8);
        // Values 0 to 3 move the centre to within a few pixels of one edge of the draw area, on
        // either side of it. Any other value keeps the inner centre chosen above.
        const int edge = rnd.Below(5);
        if (edge == 0) cx = s.area.left + rnd.Below(9) - 4;
        if (edge == 1) cx = s.area.right + rnd.Below(9) - 4;
        if (edge == 2) cy = s.area.top + rnd.Below(9) - 4;
        if (edge == 3) cy = s.area.bottom + rnd.Below(9) - 4;
        // The blend image is passed only when the blend flag is on. Otherwise the blit gets null,
        // the same as the model.
        const MEMIMG* b = f.blend ? &draw.blend.view : nullptr;
        // The model runs first because it reads the destination's current pixels, and the blit
        // overwrites them in place.
        const auto expected = ReferencePutMemImgRotated(draw.dst.view, draw.src.view, cx, cy, angle,
                                                        scale, f.transparent, b, s);
        // The model takes its settings as an argument, but the blit reads the global mode, factor,
        // bright colour, area and mmx choice. These must be installed just before the call.
        ApplySettings(s);
        // The sixth argument is the mirror flag, which this comparison always leaves off.
        PutMemImgRotated(&draw.dst.view, &draw.src.view, cx, cy, angle, scale, f.transparent, 0, b);
        // Inside the lambda, ASSERT_EQ returns only from this flag combination's callback. The
        // other combinations still run and report.
        ASSERT_EQ(draw.dst.All(), expected)
            << "angle " << angle << " scale " << scale << " size " << size[0] << "x" << size[1]
            << " centre " << cx << "," << cy << " mode " << s.mode << " p " << s.p << " bright "
            << s.red << "," << s.green << "," << s.blue << " mmx " << s.mmx << " flag "
            << f.transparent << " blend " << f.blend;
    });
}

std::string ParamName(const testing::TestParamInfo<std::tuple<int, int, int>>& info) {
    return ScaledParamName(info.param);
}

// Modes 0 to 4, 10 and 11 are checked for every source kind in both destination formats.
INSTANTIATE_TEST_SUITE_P(AllModes, RotateMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kPalette, kDirect, kAlpha),
                                          testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         ParamName);
// The remaining mode values, including -1, run only against alpha sources.
INSTANTIATE_TEST_SUITE_P(ModesWithoutCode, RotateMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kAlpha),
                                          testing::Values(5, 6, 7, 8, 9, 12, -1)),
                         ParamName);

// ---- the rotated blit's edge cases ----

constexpr std::uint32_t kSentinel = 0xDEADBEEF;

// A 32-bit source whose texel (x, y) is 0x00YYXX01 (never 0 or the sentinel).
struct Card {
    Card(int w, int h, int kind = kMemImgXrgb, int alpha = 0)
        : image(w, h, kind, 0, alpha, 0xFFFFFFFF) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.Set(x, y, Texel(x, y));
    }
    // Packs y into bits 16 and up, x into bits 8 to 15, and 1 into the low byte. For example, (3,
    // 2) gives 0x00020301, so every drawn pixel names the texel it came from.
    static std::uint32_t Texel(int x, int y) { return std::uint32_t(y) << 16 | x << 8 | 1; }
    TestImage image;
};

// The fill value marks pixels the blit never touched. Building a Screen also installs default
// settings with an area covering the whole screen, so any mode change must come after the Screen
// is constructed.
struct Screen {
    explicit Screen(int w = 24, int h = 24, std::uint32_t fill = kSentinel)
        : image(w, h, kMemImgXrgb, 0, 0, 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.Set(x, y, fill);
        RefSettings s;
        s.area = IntRect{0, 0, w, h};
        ApplySettings(s);
    }
    TestImage image;
};

// The 4x4 card centred at (10, 10) lands on columns and rows 8 to 11. Texel (2, 2) sits at the
// centre pixel, and every pixel around the block keeps the sentinel.
TEST(RotateEdgeCases, AngleZeroAtScaleOneCopiesAroundTheCentreTexelAndLeavesTheRing) {
    BuildBlendTables();
    Card card(4, 4);
    Screen screen;
    PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, 0.0f, 1.0f, 0, 0, nullptr);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool inImage = x >= 8 && x < 12 && y >= 8 && y < 12;
            EXPECT_EQ(screen.image.Get(x, y), inImage ? Card::Texel(x - 8, y - 8) : kSentinel)
                << x << "," << y;
        }
    }
}

TEST(RotateEdgeCases, TheMirrorFlagAtAngleZeroMirrorsLeftToRight) {
    BuildBlendTables();
    Card card(4, 4);
    Screen screen;
    PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, 0.0f, 1.0f, 0, 1, nullptr);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Texel (0, 0) at the top-right. The triangles take their corners half a pixel in
            // and sample pixel centres, which puts the mirrored columns one to the right of
            // the unmirrored draw's 8 to 11.
            if (x >= 9 && x < 13 && y >= 8 && y < 12) {
                // Column 9 shows texel column 3 and column 12 shows texel column 0.
                EXPECT_EQ(screen.image.Get(x, y), Card::Texel(12 - x, y - 8)) << x << "," << y;
            } else {
                EXPECT_EQ(screen.image.Get(x, y), kSentinel) << x << "," << y;
            }
        }
    }
}

// At scale 2 the 4x4 card covers columns and rows 6 to 13, with each texel spread over a 2x2
// block. For example, pixel (13, 7) shows texel (3, 0).
TEST(RotateEdgeCases, AngleZeroAtScaleTwoCoversTwoByTwoPerTexel) {
    BuildBlendTables();
    Card card(4, 4);
    Screen screen;
    PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, 0.0f, 2.0f, 0, 0, nullptr);
    for (int y = 6; y < 14; ++y) {
        for (int x = 6; x < 14; ++x) {
            EXPECT_EQ(screen.image.Get(x, y), Card::Texel((x - 6) / 2, (y - 6) / 2))
                << x << "," << y;
        }
    }
    // Columns 5 and 14 lie just outside the doubled picture on the centre row.
    EXPECT_EQ(screen.image.Get(5, 10), kSentinel);
    EXPECT_EQ(screen.image.Get(14, 10), kSentinel);
}

TEST(RotateEdgeCases, AQuarterTurnTurnsClockwise) {
    BuildBlendTables();
    Card card(5, 5);
    Screen screen;
    PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, kPi / 2, 1.0f, 0, 0, nullptr);
    // Right of the centre: the texel above the source's centre; below it: the one to the right.
    EXPECT_EQ(screen.image.Get(10, 10), Card::Texel(2, 2));
    EXPECT_EQ(screen.image.Get(11, 10), Card::Texel(2, 1));
    EXPECT_EQ(screen.image.Get(10, 11), Card::Texel(3, 2));
    // The source's top-left corner lands at the top-right.
    EXPECT_EQ(screen.image.Get(12, 8), Card::Texel(0, 0));
}

// Scale -1 maps offset (ox, oy) from the centre to texel (2 - ox, 2 - oy). For example, pixel (12,
// 10) shows texel (0, 2).
TEST(RotateEdgeCases, ANegativeScaleTurnsByAnExtraHalfTurn) {
    BuildBlendTables();
    Card card(5, 5);
    Screen screen;
    PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, 0.0f, -1.0f, 0, 0, nullptr);
    for (int oy = -2; oy <= 2; ++oy)
        for (int ox = -2; ox <= 2; ++ox)
            EXPECT_EQ(screen.image.Get(10 + ox, 10 + oy), Card::Texel(2 - ox, 2 - oy));
}

TEST(RotateEdgeCases, Mode7AndMode1AtZeroDrawNothing) {
    BuildBlendTables();
    Card card(5, 5);
    // Each case gets a fresh Screen before SetSoftBlendMode, because the Screen constructor
    // installs mode 0 and would overwrite the mode under test.
    for (const auto& [mode, p] : {std::pair{7, 255}, std::pair{1, 0}}) {
        Screen screen;
        SetSoftBlendMode(mode, p);
        const auto before = screen.image.All();
        PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, 0.3f, 1.5f, 0, 0, nullptr);
        EXPECT_EQ(screen.image.All(), before) << mode;
    }
}

// In the 16-bit alpha source each texel is a 32-bit value: the alpha is in the top byte and the
// 565 colour is in the low 16 bits.
TEST(RotateEdgeCases, SixteenBitAlphaTexelsAreFourBytes) {
    BuildBlendTables();
    TestImage src(3, 1, kMemImgRgb565, 0, 1, 0);
    src.Set(0, 0, 0xAB001234);  // alpha 0: skipped with the flag on
    src.Set(1, 0, 0xCDFFF800);  // alpha 255: stored whole (byte 3 not read)
    src.Set(2, 0, 0x00FF07E0);
    TestImage dst(8, 3, kMemImgRgb565, 0, 0, 0);
    for (int x = 0; x < 8; ++x) dst.Set(x, 1, 0x5555);
    RefSettings s;
    s.area = IntRect{0, 0, 8, 3};
    ApplySettings(s);
    // Transparency flag on and centre (4, 1). The three source texels land on columns 3, 4 and 5
    // of row 1.
    PutMemImgRotated(&dst.view, &src.view, 4, 1, 0.0f, 1.0f, 1, 0, nullptr);
    EXPECT_EQ(dst.Get(3, 1), 0x5555u);
    // Only the low 16 bits reach the 565 destination.
    EXPECT_EQ(dst.Get(4, 1), 0xF800u);
    EXPECT_EQ(dst.Get(5, 1), 0x07E0u);
}

// An alpha-0 white texel over 0xFF102030 at factor 200. Modes 0, 10 and 11 leave the pixel as it
// was, and mode 4 is expected to give 0xFF000000.
TEST(RotateEdgeCases, AlphaZeroFollowsThePlainBlitPerMode) {
    BuildBlendTables();
    TestImage src(1, 1, kMemImgXrgb, 0, 1, 0);
    src.Set(0, 0, 0x00FFFFFF);  // alpha 0
    for (const auto& [mode, expected] : {std::pair{0, 0xFF102030u}, std::pair{4, 0xFF000000u},
                                         std::pair{11, 0xFF102030u}, std::pair{10, 0xFF102030u}}) {
        TestImage dst(3, 3, kMemImgXrgb, 0, 0, 0);
        dst.Set(1, 1, 0xFF102030);
        RefSettings s;
        s.mode = mode;
        s.p = 200;
        s.area = IntRect{0, 0, 3, 3};
        ApplySettings(s);
        PutMemImgRotated(&dst.view, &src.view, 1, 1, 0.0f, 1.0f, 1, 0, nullptr);
        EXPECT_EQ(dst.Get(1, 1), expected) << "mode " << mode;
    }
}

// ---- clipping: quarter turns at scale 1 and 2 are the crop of the unclipped draw ----

TEST(RotateClip, QuarterTurnsEqualTheCropOfTheUnclippedDraw) {
    BuildBlendTables();
    ScaledRandom rnd(17);
    for (float angle : {0.0f, kPi / 2, kPi, 3 * kPi / 2}) {
        for (float scale : {1.0f, 2.0f}) {
            for (int edge = 0; edge < 4; ++edge) {
                TestImage src(7, 5, kMemImgXrgb, 0, 1, 0);
                FillRandomSource(src, kAlpha, true, rnd);
                TestImage whole(kDstW, kDstH, kMemImgXrgb, 0, 0, 0);
                TestImage cut(kDstW, kDstH, kMemImgXrgb, 0, 0, 0);
                FillRandomPixels(whole, rnd);
                // Both destinations start from the same random background, so any difference comes
                // only from the clip.
                std::memcpy(cut.view.pixels, whole.view.pixels,
                            std::size_t(whole.view.base->pitch) * kDstH);
                RefSettings s;
                s.mode = 4;
                s.area = IntRect{0, 0, kDstW, kDstH};
                ApplySettings(s);
                PutMemImgRotated(&whole.view, &src.view, 20, 16, angle, scale, 0, 0, nullptr);
                IntRect area{0, 0, kDstW, kDstH};
                // The cut lies 1 to 5 pixels from the centre. This puts the clip edge through the
                // picture, not beyond it.
                const int cut1 = 1 + rnd.Below(5);
                if (edge == 0) area.left = 20 - cut1;
                if (edge == 1) area.top = 16 - cut1;
                if (edge == 2) area.right = 20 + cut1;
                if (edge == 3) area.bottom = 16 + cut1;
                // Only the area changes here. The mode 4 installed by ApplySettings stays in force
                // for the clipped draw.
                SetSoftDrawArea(area.left, area.top, area.right, area.bottom);
                PutMemImgRotated(&cut.view, &src.view, 20, 16, angle, scale, 0, 0, nullptr);
                for (int y = area.top; y < area.bottom; ++y)
                    for (int x = area.left; x < area.right; ++x)
                        ASSERT_EQ(cut.Get(x, y), whole.Get(x, y))
                            << angle << " " << scale << " edge " << edge << " at " << x << "," << y;
            }
        }
    }
}

// ---- the mends ----

TEST(RotateMends, DrawNothingWhereTheMappingWouldWrapOrDivideByZero) {
    // Each case must leave the screen unchanged, with the mirror flag both off and on. The
    // exception is scale 1e-4, which is checked unmirrored only.
    BuildBlendTables();
    Card card(16, 16);
    TestImage wide(8192, 2, kMemImgXrgb, 0, 0, 0);
    // One column narrower than the 16x16 card it would blend.
    TestImage smallBlend(15, 16, kMemImgValue8, 0, 0, 0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        const MEMIMG* src;
        int cx, cy;
        float angle, scale;
        const MEMIMG* blend;
    };
    const Case cases[] = {
        {"scale 0", &card.image.view, 12, 12, 0.3f, 0.0f, nullptr},
        {"scale NaN", &card.image.view, 12, 12, 0.3f, nan, nullptr},
        {"scale infinite", &card.image.view, 12, 12, 0.3f, inf, nullptr},
        {"angle NaN", &card.image.view, 12, 12, nan, 1.0f, nullptr},
        {"angle infinite", &card.image.view, 12, 12, -inf, 1.0f, nullptr},
        {"scale 1e-4", &card.image.view, 12, 12, 0.3f, 1e-4f, nullptr},
        {"8192 wide", &wide.view, 12, 12, 0.0f, 1.0f, nullptr},
        {"blend image smaller than the source", &card.image.view, 12, 12, 0.0f, 1.0f,
         &smallBlend.view},
        // Far centres whose picture would land on the screen if the mapping wrapped.
        {"centre at +10000", &card.image.view, 10000, 12, 0.0f, 1000.0f, nullptr},
        {"centre at -10000", &card.image.view, 12, -10000, 0.3f, 1000.0f, nullptr},
        {"centre at +2^30", &card.image.view, 1 << 30, 1 << 30, 0.0f, 1.0f, nullptr},
        {"centre at -2^30", &card.image.view, -(1 << 30), 12, 0.0f, 1.0f, nullptr},
        {"centre at -2^30 scaled", &card.image.view, -(1 << 30), 12, 0.0f, 1e9f, nullptr},
    };
    for (const Case& c : cases) {
        // The mirrored path draws the quadrilateral of the corners in whole pixels, which at
        // scale 1e-4 can still cover a pixel: no wrap there.
        const int mirrors = c.scale == 1e-4f ? 1 : 2;
        for (int mirror = 0; mirror < mirrors; ++mirror) {
            Screen screen;
            const auto before = screen.image.All();
            PutMemImgRotated(&screen.image.view, c.src, c.cx, c.cy, c.angle, c.scale, 0, mirror,
                             c.blend);
            EXPECT_EQ(screen.image.All(), before) << c.what << " mirror " << mirror;
        }
    }
}

// Large scales and tall sources must match the model. At scale 30 and above, the picture must also
// reach every destination pixel.
TEST(RotateMends, LargeScalesFillTheScreenAndTallSourcesAreReadWhole) {
    BuildBlendTables();
    ScaledRandom rnd(23);
    struct Case {
        int w, h;
        float angle, scale;
    };
    // A 640x480 source at scale 30, a 64x64 source at scale 300, and two 5000-row sources at scale
    // 1 and at a quarter turn with scale 0.01.
    for (const Case& c : {Case{640, 480, 0.0f, 30.0f}, Case{64, 64, 0.3f, 300.0f},
                          Case{3, 5000, 0.3f, 1.0f}, Case{2, 5000, kPi / 2, 0.01f}}) {
        TestImage src(c.w, c.h, kMemImgXrgb, 0, 0, 0);
        FillRandomSource(src, kDirect, true, rnd);
        TestImage dst(64, 48, kMemImgXrgb, 0, 0, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) dst.Set(x, y, kSentinel);
        RefSettings s;
        s.area = IntRect{0, 0, 64, 48};
        const auto expected =
            ReferencePutMemImgRotated(dst.view, src.view, 32, 24, c.angle, c.scale, 0, nullptr, s);
        ApplySettings(s);
        PutMemImgRotated(&dst.view, &src.view, 32, 24, c.angle, c.scale, 0, 0, nullptr);
        EXPECT_EQ(dst.All(), expected) << c.w << "x" << c.h << " scale " << c.scale;
        // True only for the first two cases, whose scaled pictures are far larger than the 64x48
        // destination.
        if (c.scale >= 30.0f) {
            int untouched = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) untouched += dst.Get(x, y) == kSentinel;
            EXPECT_EQ(untouched, 0) << c.w << "x" << c.h << " scale " << c.scale;
        }
    }
}

TEST(RotateFrame, EveryDrawMarksItsTarget) {
    BuildBlendTables();
    Card card(4, 4);
    Screen screen;
    // The flag is set beforehand so that finding 0 afterwards shows the rotated draw cleared it.
    screen.image.view.base->runTableValid = 1;
    PutMemImgRotated(&screen.image.view, &card.image.view, 10, 10, 0.3f, 1.0f, 0, 0, nullptr);
    EXPECT_EQ(screen.image.view.base->runTableValid, 0);
}

}  // namespace blit_rotate_test
}  // namespace
