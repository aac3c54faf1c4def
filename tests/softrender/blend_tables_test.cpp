// The blend lookup tables against their defining formulas, and the ramp's examples.
#include "softrender/blend_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace blend_tables_test {
namespace {

TEST(BlendTables, ZeroBeforeBuildAndEqualToTheirFormulasAfter) {
    // Checked before any build: the table starts zeroed, and once built this entry is 255 * 255 /
    // 255 = 255.
    EXPECT_EQ(BlendProductTable[255][255], 0u);
    EXPECT_EQ(BuildBlendTables(), 0);
    for (int p = 0; p < 256; ++p) {
        // Column 0 lies outside the 256 - 255 .. 256 + 255 span the loop indexes, so the build
        // leaves it zero.
        EXPECT_EQ(BlendScaleTable[p][0], 0) << p;
        for (int d = -255; d <= 255; ++d) {
            // C++ division truncates toward zero.
            ASSERT_EQ(BlendScaleTable[p][256 + d], d * p / 255) << p << " " << d;
        }
    }
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ(BlendProductTable[r][k], static_cast<std::uint32_t>(k * r / 255));
    for (int a = 0; a < 64; ++a)
        for (int s = 0; s < 64; ++s)
            for (int d = 0; d < 64; ++d)
                ASSERT_EQ(BlendLerpCube[a][s][d], (s * a + d * (63 - a)) / 63);
    // The layout readers rely on.
    EXPECT_EQ(&BlendLerpCube[1][0][0] - &BlendLerpCube[0][0][0], 64 * 64);
    // Flat offset 63 * 64 reaches [32][63][0]: (63 * 32 + 0 * 31) / 63 = 32.
    EXPECT_EQ(*(&BlendLerpCube[32][0][0] + 63 * 64 + 0), 32);
    EXPECT_EQ(BlendProductTable[128][255], 128u);
    EXPECT_EQ(BlendProductTable[128][1], 0u);
    // -128 / 255 truncates to 0, not -1.
    EXPECT_EQ(BlendScaleTable[128][256 - 1], 0);
    EXPECT_EQ(BlendScaleTable[1][256 - 255], -1);
    // A pointer to the d = 0 column lets readers index with a signed difference: centre[-200] is
    // [255][56], -200 * 255 / 255.
    const std::int32_t* centre = &BlendScaleTable[255][256];
    EXPECT_EQ(centre[-200], -200);
}

TEST(BlendTables, GraphRampExamples) {
    // The ramp is rebuilt on each call, so each result is copied out before the next build
    // overwrites it.
    auto ramp = [](int p, int r) {
        BuildBlendGraphRamp(p, r);
        return std::vector<int>(BlendGraphRamp, BlendGraphRamp + 256);
    };
    for (int r : {0, 1, 77, 255}) {
        for (int v : ramp(0, r)) EXPECT_EQ(v, 255) << r;
    }
    // p 128, r 0: step 65536, base 256 - 65792 * 128 / 256 = -32640, so e = 256v - 32640 gives
    // -128, 128, 384 at v 127, 128, 129.
    const std::vector<int> hard = ramp(128, 0);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(hard[v], v <= 127 ? 0 : v == 128 ? 128 : 255) << v;
    const std::vector<int> slope = ramp(128, 255);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(slope[v], v) << v;
    for (int r : {0, 255}) {
        const std::vector<int> top = ramp(255, r);
        for (int v = 0; v < 255; ++v) EXPECT_EQ(top[v], 0) << r << " " << v;
        // r 0: base = 256 - 65535, so 65280 - 65279 = 1.
        EXPECT_EQ(top[255], 1) << r;
    }
    const std::vector<int> mid = ramp(64, 128);
    // step 65536 / 129 = 508, base 256 - 764 * 64 / 256 = 65; v 95 adds 24320 / 129 = 188.
    EXPECT_EQ(mid[0], 65);
    EXPECT_EQ(mid[95], 253);
    EXPECT_EQ(mid[96], 255);
    // Every entry against the formula with clamping.
    for (int p = 0; p < 256; p += 17) {
        for (int r = 0; r < 256; r += 15) {
            const std::vector<int> got = ramp(p, r);
            const int step = 65536 / (r + 1);
            const int base = 256 - ((step + 256) * p) / 256;
            for (int v = 0; v < 256; ++v) {
                int e = (256 * v) / (r + 1) + base;
                e = e < 0 ? 0 : e > 255 ? 255 : e;
                ASSERT_EQ(got[v], e) << p << " " << r << " " << v;
            }
        }
    }
}

}  // namespace
}  // namespace blend_tables_test
