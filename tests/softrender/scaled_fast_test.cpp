// The wide loops of the stretched and rotated blits against their scalar loops on the same
// inputs: sources larger than a register's worth of pixels, stretches at ratios that enlarge,
// shrink (onto exact halvings, where the two stepping rules differ) and mirror, turns at many
// angles and scales with centres near and past the draw area's edges; every source kind, mode,
// transparency flag, p and bright colour. The destinations, guard border included, must be
// byte-identical.
#include "softrender/scaled_fast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "scaled_test_support.h"
#include "softrender/blend_tables.h"
#include "softrender/blit_rotate.h"
#include "softrender/blit_stretch.h"
#include "system/fast_paths.h"

namespace scaled_fast_test {
namespace {

// The draw areas below stay at least one pixel inside these bounds, so the outer ring is never
// drawn; comparing all the bytes checks it as a guard border.
constexpr int kDstW = 70, kDstH = 40;

// Parameters are the destination kind, the source kind and the blend mode. TearDown switches fast
// paths back on, whatever state a test left behind.
class ScaledWide : public testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void SetUp() override {
        BuildBlendTables();
        SetFastPaths(true);
    }
    void TearDown() override { SetFastPaths(true); }
};

// Draws with the fast paths off and on into two copies of one destination; the bytes of both.
template <class Draw>
void ExpectSameBothWays(RandomDraw& draw, const RefSettings& s, Draw drawInto,
                        const std::string& what) {
    // The scalar copy starts from draw.dst's pixels. Settings are applied once for both draws; the
    // scalar draw runs first with fast paths off, then the original is drawn with them on.
    const bool is32 = draw.dst.view.base->kind == kMemImgXrgb;
    TestImage scalar(kDstW, kDstH, draw.dst.view.base->kind, 0, 0, 0);
    for (int y = 0; y < kDstH; ++y)
        for (int x = 0; x < kDstW; ++x) scalar.Set(x, y, draw.dst.Get(x, y));
    ApplySettings(s);
    SetFastPaths(false);
    drawInto(&scalar.view);
    SetFastPaths(true);
    drawInto(&draw.dst.view);
    ASSERT_EQ(draw.dst.All(), scalar.All()) << what << (is32 ? " xrgb" : " rgb565");
}

TEST_P(ScaledWide, StretchesDrawAsTheScalarLoops) {
    const auto [kind, sourceKindInt, mode] = GetParam();
    const auto sourceKind = static_cast<BlitSourceKind>(sourceKindInt);
    // The seed is derived from the three parameters, so each instantiation gets its own random
    // stream that can be reproduced.
    ScaledRandom rnd(3100u + kind * 100 + sourceKindInt * 20 + mode);
    // Source size and rectangle size (negative: mirrored).
    static constexpr int kShapes[][4] = {{13, 9, 26, 18},   {40, 30, 20, 15}, {23, 17, 31, 23},
                                         {33, 21, -33, 21}, {9, 9, 27, 27},   {60, 8, 41, -8},
                                         {7, 5, 66, 37},    {50, 38, 17, 13}};
    int index = 0;
    // Of the 288 flag combinations, the 144 with a blend image are skipped; index advances only
    // for drawn ones, so the eight shapes cycle over those.
    ForEachDrawFlags([&](const DrawFlags& f, int) {
        if (f.blend) return;  // no wide loop reads a blend image
        const auto& shape = kShapes[index++ % 8];
        RandomDraw draw(kind, sourceKind, shape[0], shape[1], kDstW, kDstH, rnd);
        RefSettings s = RandomSettings(mode, f, rnd);
        // The area is either the full inner rectangle or one shrunk by up to 6 pixels on each
        // side.
        s.area = rnd.Below(2) ? IntRect{1, 1, kDstW - 1, kDstH - 1}
                              : IntRect{1 + rnd.Below(7), 1 + rnd.Below(7),
                                        kDstW - 1 - rnd.Below(7), kDstH - 1 - rnd.Below(7)};
        const int aw = std::abs(shape[2]), ah = std::abs(shape[3]);
        // Since Below(n) gives 0 to n - 1, x runs from -5 to kDstW - aw + 4, so the rectangle can
        // overhang either edge by up to 5 pixels.
        const int x = rnd.Below(kDstW - aw + 10) - 5, y = rnd.Below(kDstH - ah + 10) - 5;
        // A negative size swaps the edges, making the rectangle mirrored: shape {33, 21, -33, 21}
        // at x = 10 gives left 43 and right 10.
        const IntRect rect{shape[2] < 0 ? x + aw : x, shape[3] < 0 ? y + ah : y,
                           shape[2] < 0 ? x : x + aw, shape[3] < 0 ? y : y + ah};
        ExpectSameBothWays(
            draw, s,
            [&](MEMIMG* dst) {
                PutMemImgStretched(dst, &draw.src.view, &rect, f.transparent, nullptr);
            },
            "stretch " + std::to_string(shape[0]) + "x" + std::to_string(shape[1]) + " to " +
                std::to_string(shape[2]) + "x" + std::to_string(shape[3]) + " mode " +
                std::to_string(mode) + " p " + std::to_string(s.p) + " flag " +
                std::to_string(f.transparent) + " mmx " + std::to_string(s.mmx));
    });
}

TEST_P(ScaledWide, TurnsDrawAsTheScalarLoops) {
    const auto [kind, sourceKindInt, mode] = GetParam();
    const auto sourceKind = static_cast<BlitSourceKind>(sourceKindInt);
    ScaledRandom rnd(4100u + kind * 100 + sourceKindInt * 20 + mode);
    static constexpr float kAngles[] = {0.0f, 1.5707964f, 3.1415927f, 0.3f, -2.5f, 0.785f, 5.9f};
    static constexpr float kScales[] = {1.0f, 0.5f, 1.5f, 2.0f, -1.0f, 0.8f};
    int index = 0;
    ForEachDrawFlags([&](const DrawFlags& f, int) {
        if (f.blend) return;
        // The angle steps on every draw and the scale on every seventh, covering all 42 pairs,
        // including a negative scale.
        const float angle = kAngles[index % 7], scale = kScales[(index / 7) % 6];
        ++index;
        RandomDraw draw(kind, sourceKind, 5 + rnd.Below(30), 5 + rnd.Below(20), kDstW, kDstH, rnd);
        RefSettings s = RandomSettings(mode, f, rnd);
        s.area = rnd.Below(2) ? IntRect{1, 1, kDstW - 1, kDstH - 1}
                              : IntRect{2 + rnd.Below(9), 2 + rnd.Below(9),
                                        kDstW - 2 - rnd.Below(9), kDstH - 2 - rnd.Below(9)};
        // Centres range from -10 to kDstW + 9 and -10 to kDstH + 9, so they can fall past the
        // destination's edges.
        const int cx = rnd.Below(kDstW + 20) - 10, cy = rnd.Below(kDstH + 20) - 10;
        ExpectSameBothWays(
            draw, s,
            [&](MEMIMG* dst) {
                PutMemImgRotated(dst, &draw.src.view, cx, cy, angle, scale, f.transparent, 0,
                                 nullptr);
            },
            "turn " + std::to_string(angle) + " scale " + std::to_string(scale) + " centre " +
                std::to_string(cx) + "," + std::to_string(cy) + " mode " + std::to_string(mode) +
                " p " + std::to_string(s.p) + " flag " + std::to_string(f.transparent));
    });
}

std::string ParamName(const testing::TestParamInfo<std::tuple<int, int, int>>& info) {
    return ScaledParamName(info.param);
}

// The combinations give 30 instantiations: two destination kinds, three source kinds and modes 0
// to 4.
INSTANTIATE_TEST_SUITE_P(AllModes, ScaledWide,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kPalette, kDirect, kAlpha),
                                          testing::Values(0, 1, 2, 3, 4)),
                         ParamName);

TEST(ScaledWideSwitch, TheSwitchTurnsEveryWideLoopOff) {
    using softblit::Source;
    using softblit::Target;
    SetFastPaths(true);
    // With fast paths on, each lookup finds a wide loop for these arguments; with them off, every
    // one returns null.
    EXPECT_NE(softblit::FindStretchWide(Target::k32, Source::kAlpha, 0, false, true), nullptr);
    EXPECT_NE(softblit::FindRotateWide(Target::k32, Source::kDirect, 2, false, false), nullptr);
    EXPECT_NE(softblit::FindStretchFastWide(Target::k16, Source::kDirect, true,
                                            softblit::FastLeaf::kCopy),
              nullptr);
    SetFastPaths(false);
    EXPECT_EQ(softblit::FindStretchWide(Target::k32, Source::kAlpha, 0, false, true), nullptr);
    EXPECT_EQ(softblit::FindRotateWide(Target::k32, Source::kDirect, 2, false, false), nullptr);
    EXPECT_EQ(softblit::FindStretchFastWide(Target::k16, Source::kDirect, true,
                                            softblit::FastLeaf::kCopy),
              nullptr);
    // Fast paths are switched back on for the tests that follow.
    SetFastPaths(true);
}

}  // namespace
}  // namespace scaled_fast_test
