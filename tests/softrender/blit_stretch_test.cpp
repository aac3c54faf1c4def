// PutMemImgStretched against the naive model over every mode, format, source kind, flag and a
// table of geometries; the stepping's edge cases, the packed operations and p = 0 as tables;
// clipping; and the refusals and bad inputs.
#include "softrender/blit_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "scaled_test_support.h"
#include "softrender/blend_tables.h"
#include "softrender/blit_put.h"
#include "stretch_reference.h"

namespace {
namespace blit_stretch_test {

// A source of w x h drawn into a rectangle of rw x rh (negative: that axis mirrored).
struct Geometry {
    // Label printed with a failing geometry; the draw itself never reads it.
    const char* what;
    // w and h are the source image's size; rw and rh are the destination rectangle's extent, and
    // their signs decide which corner the rectangle is built from below.
    int w, h, rw, rh;
};

// Covers shrinking, enlarging by whole and fractional ratios, mirroring on either or both axes, a
// single-pixel source and the own size. The random test takes one entry per flag combination.
constexpr Geometry kGeometries[] = {
    {"half", 12, 10, 6, 5},
    {"third", 12, 9, 4, 3},
    {"two thirds", 9, 6, 6, 4},
    {"double", 6, 5, 12, 10},
    {"triple", 5, 4, 15, 12},
    {"five thirds", 6, 6, 10, 10},
    {"mirrored in x", 7, 5, -11, 8},
    {"mirrored in y", 7, 5, 9, -7},
    {"mirrored in both", 8, 6, -5, -9},
    {"own size mirrored", 8, 6, -8, 6},
    {"own size mirrored in both", 8, 6, -8, -6},
    {"1 x 1 into a large rectangle", 1, 1, 20, 15},
    {"1 x N into a large rectangle", 1, 7, 18, 14},
    {"a large source into a tiny one", 40, 30, 3, 2},
    {"own size", 7, 5, 7, 5},
};
// Number of entries (15), used to wrap the flag index onto the table.
constexpr int kGeometryCount = sizeof kGeometries / sizeof kGeometries[0];

// With the random offsets below, a rectangle can start before the top-left corner or run past the
// right or bottom edge, so clipping is exercised on every side.
constexpr int kDstW = 24, kDstH = 18;

// The parameters are the image kind, the source kind as an int (cast back in the test) and the
// draw mode.
class StretchMatchesReference : public testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    // Builds the blend tables before each test, so they exist before any draw.
    void SetUp() override { BuildBlendTables(); }
};

TEST_P(StretchMatchesReference, EveryFlagAndGeometryOnRandomImages) {
    const auto [kind, sourceKindInt, mode] = GetParam();
    const auto sourceKind = static_cast<BlitSourceKind>(sourceKindInt);
    // The seed is derived from the three parameters, so a failing parameter set replays the same
    // images and settings.
    ScaledRandom rnd(7000u + kind * 100 + sourceKindInt * 20 + mode);
    // Runs the body once per combination of the transparency and blend flags. The index modulo
    // kGeometryCount walks the geometry table and starts over when there are more combinations
    // than entries.
    ForEachDrawFlags([&](const DrawFlags& f, int index) {
        const Geometry& g = kGeometries[index % kGeometryCount];
        RandomDraw draw(kind, sourceKind, g.w, g.h, kDstW, kDstH, rnd);
        // Random settings for this mode and these flags; the fields printed on failure (p,
        // brightness, MMX flag) come from here, and the area is replaced just below.
        RefSettings s = RandomSettings(mode, f, rnd);
        // A guard border the draw must not touch, or an area cut inside it.
        s.area = rnd.Below(2) ? IntRect{1, 1, kDstW - 1, kDstH - 1}
                              : IntRect{1 + rnd.Below(5), 1 + rnd.Below(5),
                                        kDstW - 1 - rnd.Below(5), kDstH - 1 - rnd.Below(5)};
        // Absolute extents; the sign only chooses which side the rectangle starts from.
        const int aw = g.rw < 0 ? -g.rw : g.rw, ah = g.rh < 0 ? -g.rh : g.rh;
        // Offsets start at -4. For the 20-wide "1 x 1" entry the bound is 24 - 20 + 8 = 12, so the
        // right edge can pass x = 24.
        const int x = rnd.Below(kDstW - aw + 8) - 4;
        const int y = rnd.Below(kDstH - ah + 8) - 4;
        // For a negative rw the left edge is x + aw and the right edge is x. For example,
        // "mirrored in x" at x = 2 gives left 13 and right 2, and the blit receives the rectangle
        // in that reversed order.
        const IntRect rect{g.rw < 0 ? x + aw : x, g.rh < 0 ? y + ah : y, g.rw < 0 ? x : x + aw,
                           g.rh < 0 ? y : y + ah};
        // A blend image is passed only when the flag combination asks for one.
        const MEMIMG* b = f.blend ? &draw.blend.view : nullptr;
        // The model runs first, on the untouched destination and with the settings passed
        // directly. ApplySettings then installs the same settings for the real draw, which changes
        // draw.dst in place.
        const auto expected =
            ReferencePutMemImgStretched(draw.dst.view, draw.src.view, rect, f.transparent, b, s);
        ApplySettings(s);
        PutMemImgStretched(&draw.dst.view, &draw.src.view, &rect, f.transparent, b);
        // All() holds every byte of the rows and their padding, so a write outside the area or
        // past a row's end also fails here.
        ASSERT_EQ(draw.dst.All(), expected)
            << g.what << ": mode " << s.mode << " p " << s.p << " bright " << s.red << ","
            << s.green << "," << s.blue << " mmx " << s.mmx << " flag " << f.transparent
            << " blend " << f.blend << " rect " << rect.left << "," << rect.top << "," << rect.right
            << "," << rect.bottom;
    });
}

// Builds each instantiation's name from its parameter tuple through the shared helper.
std::string ParamName(const testing::TestParamInfo<std::tuple<int, int, int>>& info) {
    return ScaledParamName(info.param);
}

// Modes with software code, each run over both image kinds and all three source kinds.
INSTANTIATE_TEST_SUITE_P(AllModes, StretchMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kPalette, kDirect, kAlpha),
                                          testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         ParamName);
// Modes without software code draw nothing (the model returns the destination unchanged).
INSTANTIATE_TEST_SUITE_P(ModesWithoutCode, StretchMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kDirect),
                                          testing::Values(5, 6, 7, 8, 9, 12, -1)),
                         ParamName);

// ---- the stepping's edge cases: which source column each visible pixel takes ----

struct StepCase {
    // Label for the case; the test name uses the index instead.
    const char* what;
    // The source is sourceWidth x 1.
    int sourceWidth;
    // Destination rectangle one row high; any part left of areaLeft is clipped away.
    IntRect rect;
    // Left edge of the draw area; pixels from here to x = 16 are read back.
    int areaLeft;
    bool fast;  // the mode-0 copy (fast rule); else the same copy through a general loop
    // Expected source column of each drawn pixel from areaLeft on. For example, in "4 to 8, 3
    // clipped" the unclipped 8 pixels take 0,0,1,1,2,2,3,3; the 3 pixels left of x = 0 are cut,
    // leaving 1,2,2,3,3.
    std::vector<int> columns;
};

class StretchSteps : public testing::TestWithParam<StepCase> {};

TEST_P(StretchSteps, PickTheColumnsTheRulesGive) {
    const StepCase& c = GetParam();
    // Built here because this suite has no SetUp.
    BuildBlendTables();
    // Pixel value = column + 1; a 32-bit source with alpha 255 everywhere: with the
    // transparency flag on its mode-0 copy stores the word whole through a general loop.
    TestImage src(c.sourceWidth, 1, kMemImgXrgb, 0, c.fast ? 0 : 1, 0xFFFFFFFF);
    // Each pixel stores column + 1, so a zero in the destination means untouched. No value here
    // equals the transparent key 0xFFFFFFFF, so the transparency flag skips no pixel.
    for (int x = 0; x < c.sourceWidth; ++x) src.Set(x, 0, 0xFF000000u | (x + 1));
    TestImage dst(16, 1, kMemImgXrgb, 0, 0, 0);
    // The constructor fills with 0xBE bytes; clearing to 0 makes "nonzero" mean "written".
    for (int x = 0; x < 16; ++x) dst.Set(x, 0, 0);
    RefSettings s;
    // The area runs from areaLeft to the end of the 16-pixel row.
    s.area = IntRect{c.areaLeft, 0, 16, 1};
    ApplySettings(s);
    // Transparency flag 1 and no blend image.
    PutMemImgStretched(&dst.view, &src.view, &c.rect, 1, nullptr);
    std::vector<int> got;
    for (int x = c.areaLeft; x < 16; ++x) {
        const std::uint32_t v = dst.Get(x, 0);
        // The low 16 bits minus one recover the column, and the alpha byte is ignored. Zero pixels
        // are left out, so a pixel that stays undrawn shows up as a shorter list.
        if (v != 0) got.push_back(int(v & 0xFFFF) - 1);
    }
    // After this check the model runs on the destination already drawn. Since each pixel it would
    // write carries its column in the value, the bytes stay equal only when the model picks the
    // same columns.
    EXPECT_EQ(got, c.columns);
    // The model's literal stepping agrees.
    EXPECT_EQ(ReferencePutMemImgStretched(dst.view, src.view, c.rect, 1, nullptr, s), dst.All());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchSteps,
    testing::Values(StepCase{"8 to 4, general", 8, {0, 0, 4, 1}, 0, false, {0, 2, 4, 6}},
                    StepCase{"8 to 4, fast", 8, {0, 0, 4, 1}, 0, true, {0, 1, 3, 5}},
                    StepCase{"4 to 8, 3 clipped", 4, {-3, 0, 5, 1}, 0, false, {1, 2, 2, 3, 3}},
                    StepCase{"4 to 8, 3 clipped, fast", 4, {-3, 0, 5, 1}, 0, true, {1, 2, 2, 3, 3}},
                    StepCase{"3 to 5", 3, {0, 0, 5, 1}, 0, false, {0, 0, 1, 1, 2}},
                    StepCase{"3 to 6", 3, {0, 0, 6, 1}, 0, true, {0, 0, 1, 1, 2, 2}},
                    StepCase{"mirrored 4 to 4", 4, {4, 0, 0, 1}, 0, true, {3, 2, 1, 0}},
                    StepCase{
                        "50 to 10 mirrored", 4, {8, 0, 0, 1}, 0, false, {3, 3, 2, 2, 1, 1, 0, 0}}),
    [](const testing::TestParamInfo<StepCase>& info) {
        // Cases are named by index because test names may hold only letters, digits and
        // underscores, and the labels contain spaces and commas.
        return "Case" + std::to_string(info.index);
    });

// ---- the packed operations and p = 0, one 1 x 1 source stretched over two pixels ----

struct PixelCase {
    // Label shown on failure.
    const char* what;
    // Image kind, shared by source and destination.
    int kind;
    BlitSourceKind source;
    // Mode, p and MMX flag, installed through ApplySettings before the draw.
    int mode, p, mmx;
    // src is the source pixel, or palette entry 0 for a palette source; dst is the start value of
    // both destination pixels; expected is what each must hold afterwards.
    std::uint32_t src, dst, expected;
};

class StretchPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(StretchPixels, GiveTheRulesResult) {
    const PixelCase& c = GetParam();
    BuildBlendTables();
    // The palette flag follows the source kind; the alpha flag is off.
    TestImage src(1, 1, c.kind, c.source == kPalette, 0, 0xFFFFFFFF);
    if (c.source == kPalette) {
        src.SetPalette(0, c.src);
        src.Set(0, 0, 0);
    } else {
        src.Set(0, 0, c.src);
    }
    // Two destination pixels: the 1 x 1 source stretched over both must give each the same value.
    TestImage dst(2, 1, c.kind, 0, 0, 0);
    dst.Set(0, 0, c.dst);
    dst.Set(1, 0, c.dst);
    RefSettings s;
    s.mode = c.mode;
    s.p = c.p;
    s.mmx = c.mmx;
    // An area covering exactly the two pixels.
    s.area = IntRect{0, 0, 2, 1};
    ApplySettings(s);
    const IntRect rect{0, 0, 2, 1};
    // Transparency flag 0 and no blend image.
    PutMemImgStretched(&dst.view, &src.view, &rect, 0, nullptr);
    EXPECT_EQ(dst.Get(0, 0), c.expected) << c.what;
    EXPECT_EQ(dst.Get(1, 0), c.expected) << c.what;
}

// Short names keep each table row on one line.
constexpr int kX = kMemImgXrgb, kR = kMemImgRgb565;

// Among the p = 0 rows, modes 1, 2, 10 and 11 and mode 3 on a direct source leave the destination
// as it was. Modes 0 and 4, and mode 3 on a palette source, still change it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchPixels,
    testing::Values(
        // The packed add (low-bit restore at every p, MMX flag or not).
        PixelCase{"add 1 on 1", kX, kDirect, 2, 255, 1, 0x010101, 0x010101, 0x010102},
        PixelCase{"add 0x80 on 0x80", kX, kDirect, 2, 255, 1, 0x808080, 0x808080, 0x01FFFFFF},
        PixelCase{"add blue 1 on 0xFF", kX, kDirect, 2, 255, 0, 0x000001, 0x0000FF, 0x0001FF},
        PixelCase{"add 0 clears X", kX, kDirect, 2, 255, 1, 0, 0xFF123456, 0x00123456},
        PixelCase{"add 16-bit blue carry", kR, kDirect, 2, 255, 0, 0x0014, 0x0014, 0x003F},
        // The packed subtract, and the byte-wise one of the MMX fast loop.
        PixelCase{"subtract 3 from 10", kX, kDirect, 3, 255, 0, 0x030303, 0x0A0A0A, 0x090907},
        PixelCase{"subtract 1 from 0", kX, kDirect, 3, 255, 0, 0x010101, 0, 0x010000},
        PixelCase{"subtract 0", kX, kDirect, 3, 255, 0, 0, 0xFF0A0B0C, 0x000B0B0C},
        PixelCase{"subtract 3 from 10, MMX", kX, kDirect, 3, 255, 1, 0x030303, 0x0A0A0A, 0x070707},
        PixelCase{"subtract 0, MMX", kX, kPalette, 3, 255, 1, 0, 0xFF0A0B0C, 0xFF0A0B0C},
        PixelCase{"subtract X too, MMX", kX, kDirect, 3, 255, 1, 0x10000000, 0xFF0A0B0C,
                  0xEF0A0B0C},
        PixelCase{"subtract 0, 16-bit", kR, kDirect, 3, 255, 1, 0, 0x1234, 0x1A14},
        PixelCase{"subtract itself, 16-bit", kR, kDirect, 3, 255, 0, 0x5555, 0x5555, 0x0800},
        // p = 0 per mode and source kind.
        PixelCase{"mode 1 p 0", kX, kDirect, 1, 0, 0, 0xFFFFFF, 0x123456, 0x123456},
        PixelCase{"mode 2 p 0", kX, kPalette, 2, 0, 0, 0xFFFFFF, 0x123456, 0x123456},
        PixelCase{"mode 3 p 0 direct", kX, kDirect, 3, 0, 0, 0xFFFFFF, 0xFF0A0B0C, 0xFF0A0B0C},
        PixelCase{"mode 3 p 0 palette", kX, kPalette, 3, 0, 0, 0xFFFFFF, 0xFF0A0B0C, 0x000B0B0C},
        PixelCase{"mode 3 p 0 palette, 16-bit", kR, kPalette, 3, 0, 0, 0xFFFF, 0x1234, 0x1A14},
        PixelCase{"mode 0 p 0 draws", kX, kDirect, 0, 0, 0, 0x00ABCDEF, 0x123456, 0x00ABCDEF},
        PixelCase{"mode 4 p 0 draws", kX, kDirect, 4, 0, 0, 0x646464, 0xC8C8C8, 0x4E4E4E},
        PixelCase{"mode 10 p 0 keeps", kX, kPalette, 10, 0, 0, 0, 0x7F123456, 0x7F123456},
        PixelCase{"mode 11 p 0 keeps", kR, kDirect, 11, 0, 0, 0, 0x1234, 0x1234},
        // Mode 1 at p = 128 is the 8-bit mix (no half blend): 200 over 100 gives 150.
        PixelCase{"mode 1 p 128", kX, kDirect, 1, 128, 1, 0xC8C8C8, 0xFF646464, 0xFF969696},
        // 16-bit mode 1 takes the difference table (no cube): 31 over 0 gives 15, 0 over 31 16.
        PixelCase{"mode 1 p 128, 16-bit", kR, kDirect, 1, 128, 0, 0xF800, 0x001F, 0x7810}),
    [](const testing::TestParamInfo<PixelCase>& info) {
        // Named by index for the same reason as the step cases.
        return "Case" + std::to_string(info.index);
    });

// ---- clipping ----

TEST(StretchClip, GeneralLoopsEqualTheCropOfTheUnclippedDraw) {
    BuildBlendTables();
    // A fixed seed, so a failure reproduces.
    ScaledRandom rnd(42);
    // Each geometry is tried against each of the four clipped edges in both image kinds.
    for (const Geometry& g : kGeometries) {
        for (int edge = 0; edge < 4; ++edge) {
            for (int is32 = 0; is32 < 2; ++is32) {
                const int kind = is32 ? kMemImgXrgb : kMemImgRgb565;
                // A source with an alpha channel, which FillRandomSource fills as an alpha source.
                TestImage src(g.w, g.h, kind, 0, 1, 0);
                FillRandomSource(src, kAlpha, is32, rnd);
                // whole gets the unclipped draw and cut the clipped one. Both start from the same
                // random bytes, copied pitch times height so the padding matches too.
                TestImage whole(kDstW, kDstH, kind, 0, 0, 0), cut(kDstW, kDstH, kind, 0, 0, 0);
                FillRandomPixels(whole, rnd);
                std::memcpy(cut.view.pixels, whole.view.pixels,
                            std::size_t(whole.view.base->pitch) * kDstH);
                const int aw = g.rw < 0 ? -g.rw : g.rw, ah = g.rh < 0 ? -g.rh : g.rh;
                // From (2, 2) every rectangle in the table fits the 24 x 18 destination: the
                // widest (20) ends at x = 22 and the tallest (15) at y = 17, so whole holds the
                // complete draw.
                const int x = 2, y = 2;
                const IntRect rect{g.rw < 0 ? x + aw : x, g.rh < 0 ? y + ah : y,
                                   g.rw < 0 ? x : x + aw, g.rh < 0 ? y : y + ah};
                // Mode 4 with source alpha: a general loop that writes every pixel it reaches.
                RefSettings s;
                s.mode = 4;
                s.area = IntRect{0, 0, kDstW, kDstH};
                ApplySettings(s);
                // Unclipped reference draw with the full area.
                PutMemImgStretched(&whole.view, &src.view, &rect, 0, nullptr);
                IntRect area{0, 0, kDstW, kDstH};
                // The inset is at least 1, so the cut falls inside the rectangle. For the 3 x 2
                // geometry the bound is max(1, min(3, 2) - 1) = 1.
                const int inset = 1 + rnd.Below(std::max(1, std::min(aw, ah) - 1));
                // Only one edge moves per pass, so each edge's clipping is checked alone, starting
                // partway into the stepping.
                if (edge == 0) area.left = x + inset;
                if (edge == 1) area.top = y + inset;
                if (edge == 2) area.right = x + aw - inset;
                if (edge == 3) area.bottom = y + ah - inset;
                // Set directly rather than through ApplySettings, which keeps mode 4 from the
                // first draw.
                SetSoftDrawArea(area.left, area.top, area.right, area.bottom);
                PutMemImgStretched(&cut.view, &src.view, &rect, 0, nullptr);
                for (int yy = 0; yy < kDstH; ++yy) {
                    for (int xx = 0; xx < kDstW; ++xx) {
                        const bool inside = xx >= area.left && xx < area.right && yy >= area.top &&
                                            yy < area.bottom;
                        // Outside the area cut keeps its old bytes while whole was drawn over, so
                        // only pixels inside the area are compared.
                        if (!inside) continue;
                        ASSERT_EQ(cut.Get(xx, yy), whole.Get(xx, yy))
                            << g.what << " edge " << edge << " at " << xx << "," << yy;
                    }
                }
            }
        }
    }
}

// ---- refusals and bad input: nothing drawn, nothing written outside the clipped rectangle ----

TEST(StretchRefusals, DrawNothing) {
    BuildBlendTables();
    ScaledRandom rnd(9);
    // Only this image's bytes are compared after each case.
    TestImage dst(16, 16, kMemImgXrgb, 0, 0, 0);
    FillRandomPixels(dst, rnd);
    const auto before = dst.All();
    TestImage src(4, 4, kMemImgXrgb, 0, 0, 0);
    FillRandomSource(src, kDirect, true, rnd);
    // Left unfilled: the case expects a 16-bit source to be refused whatever it holds.
    TestImage src16(4, 4, kMemImgRgb565, 0, 0, 0);
    TestImage wide(65537 * 2, 1, kMemImgXrgb, 0, 0, 0);
    TestImage overrun(100000, 1, kMemImgXrgb, 0, 0, 0);
    // A one-byte-per-pixel image 3 wide, narrower than the 4 x 4 source; the last argument 0 asks
    // for no work buffers.
    TestImage smallBlend(3, 4, kMemImgValue8, 0, 0, 0, 0);
    TestImage paletteDst(16, 16, kMemImgXrgb, 1, 0, 0);
    TestImage alphaDst(16, 16, kMemImgXrgb, 0, 1, 0);
    MEMIMG empty{};
    // Views of src: empty is 0 wide and 2 tall at (1, 1), flat is 2 wide and 0 tall. Each holds a
    // reference to src's pixels until released at the end.
    MakeSubMemImg(&empty, &src.view, 1, 1, 0, 2);
    MEMIMG flat{};
    MakeSubMemImg(&flat, &src.view, 1, 1, 2, 0);
    // Zeroed and never created; used for the "released source" case.
    MEMIMG released{};

    struct Case {
        const char* what;
        MEMIMG* dst;
        const MEMIMG* src;
        IntRect rect;
        int mode, p;
        const MEMIMG* blend;
    };
    // Every case below is expected to leave dst's bytes as they were.
    const Case cases[] = {
        {"width 0", &dst.view, &src.view, {10, 10, 10, 50}, 0, 255, nullptr},
        {"height 0", &dst.view, &src.view, {1, 5, 9, 5}, 0, 255, nullptr},
        {"16-bit source", &dst.view, &src16.view, {0, 0, 8, 8}, 0, 255, nullptr},
        {"palette destination", &paletteDst.view, &src.view, {0, 0, 8, 8}, 0, 255, nullptr},
        {"alpha destination", &alphaDst.view, &src.view, {0, 0, 8, 8}, 0, 255, nullptr},
        {"source width 0", &dst.view, &empty, {0, 0, 8, 8}, 0, 255, nullptr},
        {"source height 0", &dst.view, &flat, {0, 0, 8, 8}, 0, 255, nullptr},
        {"released source", &dst.view, &released, {0, 0, 8, 8}, 0, 255, nullptr},
        {"width 32768", &dst.view, &src.view, {-16384, 0, 16384, 8}, 0, 255, nullptr},
        {"height 32768", &dst.view, &src.view, {0, 16384, 8, -16384}, 0, 255, nullptr},
        {"corners at the int limits",
         &dst.view,
         &src.view,
         {INT32_MIN, 0, INT32_MAX, 8},
         0,
         255,
         nullptr},
        {"corners at the int limits, mirrored",
         &dst.view,
         &src.view,
         {0, INT32_MAX, 8, INT32_MIN},
         0,
         255,
         nullptr},
        {"ratio 0", &dst.view, &wide.view, {0, 0, 2, 1}, 0, 255, nullptr},
        {"a truncated ratio that overruns the source",
         &dst.view,
         &overrun.view,
         {0, 0, 3, 1},
         0,
         255,
         nullptr},
        {"blend image smaller than the source",
         &dst.view,
         &src.view,
         {0, 0, 8, 8},
         0,
         255,
         &smallBlend.view},
        {"mode 7", &dst.view, &src.view, {0, 0, 8, 8}, 7, 255, nullptr},
        {"mode 1 p 0", &dst.view, &src.view, {0, 0, 8, 8}, 1, 0, nullptr},
        {"outside the draw area", &dst.view, &src.view, {20, 20, 30, 30}, 0, 255, nullptr},
    };
    // Each case gets its own mode and p and the full 16 x 16 area before its draw.
    for (const Case& c : cases) {
        RefSettings s;
        s.mode = c.mode;
        s.p = c.p;
        s.area = IntRect{0, 0, 16, 16};
        ApplySettings(s);
        PutMemImgStretched(c.dst, c.src, &c.rect, 0, c.blend);
        EXPECT_EQ(dst.All(), before) << c.what;
    }
    // A null rectangle pointer is tested outside the table, since Case holds the rectangle by
    // value.
    PutMemImgStretched(&dst.view, &src.view, nullptr, 0, nullptr);
    EXPECT_EQ(dst.All(), before) << "no rectangle";
    // Drops the references held by empty and flat; src releases its own when it goes out of scope.
    ReleaseMemImg(&empty);
    ReleaseMemImg(&flat);
}

TEST(StretchRefusals, ADrawAreaPastTheDestinationIsCutToIt) {
    BuildBlendTables();
    ScaledRandom rnd(3);
    TestImage dst(10, 8, kMemImgRgb565, 0, 0, 0);
    FillRandomPixels(dst, rnd);
    TestImage src(3, 2, kMemImgRgb565, 0, 0, 0x10000);
    FillRandomSource(src, kDirect, false, rnd);
    RefSettings s;
    // An area reaching 50 pixels past every side of the 10 x 8 destination.
    s.area = IntRect{-50, -50, 50, 50};
    const IntRect rect{12, 10, -4, -6};  // mirrored, past every edge
    // The model is given the same oversized area, and the real draw must match it byte for byte,
    // rows and padding included.
    const auto expected = ReferencePutMemImgStretched(dst.view, src.view, rect, 1, nullptr, s);
    ApplySettings(s);
    PutMemImgStretched(&dst.view, &src.view, &rect, 1, nullptr);
    EXPECT_EQ(dst.All(), expected);
}

TEST(StretchFrame, TheOwnSizeInOrderIsThePlainBlitAndEveryDrawMarksItsTarget) {
    BuildBlendTables();
    ScaledRandom rnd(5);
    // A source with alpha, filled as an alpha source.
    TestImage src(5, 4, kMemImgXrgb, 0, 1, 0);
    FillRandomSource(src, kAlpha, true, rnd);
    TestImage a(12, 12, kMemImgXrgb, 0, 0, 0), b(12, 12, kMemImgXrgb, 0, 0, 0);
    RefSettings s;
    s.area = IntRect{0, 0, 12, 12};
    ApplySettings(s);
    // 5 x 4 at (3, 2): the source's own size, not mirrored.
    const IntRect rect{3, 2, 8, 6};
    // Set beforehand, so reading back 0 shows the draw itself cleared the flag.
    a.view.base->runTableValid = 1;
    PutMemImgStretched(&a.view, &src.view, &rect, 0, nullptr);
    // The plain blit at the same corner into b; both destinations start from the same constructor
    // fill.
    PutMemImg(&b.view, &src.view, 3, 2, 0, nullptr);
    EXPECT_EQ(a.All(), b.All());
    EXPECT_EQ(a.view.base->runTableValid, 0);
    // Twice the source's 5 x 4, so the scaled loops run, and they must clear the flag too.
    const IntRect doubled{0, 0, 10, 8};
    a.view.base->runTableValid = 1;
    PutMemImgStretched(&a.view, &src.view, &doubled, 0, nullptr);
    EXPECT_EQ(a.view.base->runTableValid, 0);
}

}  // namespace blit_stretch_test
}  // namespace
