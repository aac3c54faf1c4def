// Byte-angle tables and small geometry, against values worked out by hand.
#include "game/game_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace game_math_test {
namespace {

// Each test of this fixture builds the trig tables in SetUp, so every lookup below reads filled
// tables rather than zeros.
class GameMathTest : public ::testing::Test {
protected:
    void SetUp() override { BuildTrigTables(); }
};

TEST_F(GameMathTest, TablesCarryTheShortPiAndTheThreeExactEntries) {
    // cos(64 x 2 x 3.141592 / 256) x 256 = (pi/2 - 1.570796) x 256.
    EXPECT_NEAR(CosineTable[64], 8.366e-5, 0.01e-5);
    // An exact zero here would mean the table used full-precision pi; the short pi leaves a small
    // positive residue at the quarter turn.
    EXPECT_NE(CosineTable[64], 0.0f);
    EXPECT_NEAR(SineTable[128], -1.673e-4, 0.01e-4);
    // The entries at 0, 64, 128 and 192 are exact. Sine is negated, so a quarter turn gives -256
    // and three quarters give +256.
    EXPECT_EQ(SineTable[64], -256.0f);
    EXPECT_EQ(SineTable[192], 256.0f);
    EXPECT_EQ(CosineTable[128], -256.0f);
    EXPECT_EQ(CosineTable[0], 256.0f);
    // EXPECT_EQ treats -0.0f and 0.0f as equal, so this checks only that the entry is zero, not
    // its sign.
    EXPECT_EQ(SineTable[0], -0.0f);
    // Negated sine: an angle below 128 points up the screen.
    EXPECT_NEAR(SineTable[32], -181.019, 0.001);
    // 256 x cos(45 degrees) = 181.019. The same magnitude appears as -181.019 in the negated sine
    // at 32.
    EXPECT_NEAR(CosineTable[32], 181.019, 0.001);
}

TEST_F(GameMathTest, ArctanTableInByteAngleUnits) {
    struct Case {
        int index;
        int value;
    };
    // trunc(atan(i / 512) x 128 / 3.141592)
    const Case cases[] = {{0, 0}, {1, 0}, {13, 1}, {256, 18}, {512, 32}, {170, 13}, {511, 31}};
    // Worked examples: 13 / 512 gives atan 0.0254, which times 128 / 3.141592 is 1.03, truncated
    // to 1. 170 / 512 gives 13.06, truncated to 13. The streamed index names a failing case.
    for (const Case& c : cases) EXPECT_EQ(ArctanTable[c.index], c.value) << c.index;
}

TEST_F(GameMathTest, DirectionToOverEveryOctant) {
    struct Case {
        int x, y, angle;
    };
    // Each octant is the table angle mirrored. (3, 1) gives trunc(atan(1/3) x 128 / pi) = 13, so
    // (-3, 1) is 128 - 13 = 115, (-1, -3) is 128 + 51 = 179 and (3, -1) is 256 - 13 = 243. With y
    // growing downward, 64 points down.
    const Case cases[] = {
        {10, 0, 0},     {0, 10, 64},     {-10, 0, 128}, {0, -10, 192}, {10, 10, 32}, {0, 0, 0},
        {10, -10, 224}, {-10, -10, 160}, {3, 1, 13},    {-3, 1, 115},  {1, 3, 51},   {-1, -3, 179},
        {3, -1, 243},   {-1, 3, 77},     {1, -3, 205},  {-3, -1, 141},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectionTo(0, 0, c.x, c.y), c.angle) << c.x << "," << c.y;
    // Only the difference counts: (103 - 100, 101 - 100) = (3, 1) gives the same 13.
    EXPECT_EQ(DirectionTo(100, 100, 103, 101), 13);
}

TEST_F(GameMathTest, DirectionToFarApartPointsStaysInTheTable) {
    // deltaY x 512 passes 32 bits here; the angle is still the diagonal's.
    EXPECT_EQ(DirectionTo(0, 0, 5000000, 5000000), 32);
    // One unit short of the diagonal truncates to 31, not 32.
    EXPECT_EQ(DirectionTo(0, 0, 5000000, 4999999), 31);
    const int lo = std::numeric_limits<std::int32_t>::min();
    const int hi = std::numeric_limits<std::int32_t>::max();
    // hi - lo does not fit in 32 bits. The expected angles are still those of the true directions:
    // 0 to the right, 192 straight up, 32 on the diagonal.
    EXPECT_EQ(DirectionTo(lo, 0, hi, 0), 0);
    EXPECT_EQ(DirectionTo(0, hi, 0, lo), 192);
    EXPECT_EQ(DirectionTo(lo, lo, hi, hi), 32);
}

TEST_F(GameMathTest, SquaredDistanceTruncatesTheDifferences) {
    EXPECT_EQ(SquaredDistance(0.9f, 0, 0, 0), 0);
    EXPECT_EQ(SquaredDistance(3.5f, 4.5f, 0, 0), 25);
    // Here the differences are truncated, not the coordinates: -3.7 - 1.5 = -5.2 becomes -5 and
    // 2.2 becomes 2, so 25 + 4 = 29.
    EXPECT_EQ(SquaredDistance(-3.7f, 2.2f, 1.5f, 0), 29);
    // 50000^2 x 2 wraps in 32 bits.
    EXPECT_EQ(SquaredDistance(50000, 50000, 0, 0), 705032704);
    // Out of range: the truncation gives INT32_MIN, whose square wraps to 0.
    EXPECT_EQ(SquaredDistance(1e20f, 0, 0, 0), 0);
}

TEST_F(GameMathTest, WithinRadiusTruncatesFirstAndIsStrict) {
    // Truncated first: (-3, 2) to (1, 0) is 20 < 25, though the float distance is 29.
    EXPECT_TRUE(WithinRadius(-3.7f, 2.2f, 1.5f, 0, 5));
    // (3, 4) is exactly 25 = 5 x 5, so the strict less-than rejects it.
    EXPECT_FALSE(WithinRadius(3, 4, 0, 0, 5));
    // 3.9 truncates to 3, giving 9 + 9 = 18 < 25.
    EXPECT_TRUE(WithinRadius(3, 3.9f, 0, 0, 5));
    // A zero radius never holds, not even for coincident points, because 0 < 0 is false.
    EXPECT_FALSE(WithinRadius(0, 0, 0, 0, 0));
}

TEST_F(GameMathTest, BoxesThatOnlyTouchDoNotOverlap) {
    EXPECT_FALSE(BoxesOverlap(0, 0, 10, 0, 5, 5, 5, 5));
    // Raising the seventh argument from 5 to 6 turns touching into overlapping. Rows 183 and 184
    // show that a fourth argument of 20 separates the boxes while 9.5 does not.
    EXPECT_TRUE(BoxesOverlap(0, 0, 10, 0, 5, 5, 6, 5));
    EXPECT_FALSE(BoxesOverlap(0, 0, 10, 20, 5, 5, 6, 5));
    EXPECT_TRUE(BoxesOverlap(0, 0, 10, 9.5f, 5, 5, 6, 5));
    // A half-unit shift of the first argument already overlaps, so the box test does not truncate
    // the way the distance tests do.
    EXPECT_TRUE(BoxesOverlap(0.5f, 0, 10, 0, 5, 5, 5, 5));
}

TEST_F(GameMathTest, WeightedMeanAndTrainingTimerLength) {
    // Worked: (2 x 3 + 6 x 1) / 4 = 3. Then (1.5 x 1 - 1.5 x 2) / 3 = -0.5.
    EXPECT_DOUBLE_EQ(WeightedMean(2.0f, 6.0f, 3, 1), 3.0);
    EXPECT_DOUBLE_EQ(WeightedMean(1.5f, -1.5f, 1, 2), -0.5);
    struct Case {
        int timer, frames;
    };
    // The cases fit 30 x (60 - timer / 1000, truncated toward zero), never below 900. For example,
    // 1500 gives 30 x 59 = 1770, -2500 gives 30 x 62 = 1860, and 32767 gives 840, which is raised
    // to 900.
    const Case cases[] = {{0, 1800},     {1500, 1770}, {29999, 930}, {30000, 900},
                          {-2500, 1860}, {32767, 900}, {-999, 1800}};
    for (const Case& c : cases) {
        EXPECT_EQ(TrainingTimerLength(static_cast<std::int16_t>(c.timer)), c.frames) << c.timer;
    }
}

// This is a plain TEST with no fixture, because truncation needs no tables.
TEST(TruncToInt32, TowardZeroWithTheIndefiniteValueOutsideTheRange) {
    const int lo = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(TruncToInt32(-5.2), -5);
    EXPECT_EQ(TruncToInt32(2147483647.9), 2147483647);
    // One past the top gives INT32_MIN, not a wrapped value. Values below the range and NaN give
    // the same result.
    EXPECT_EQ(TruncToInt32(2147483648.0), lo);
    EXPECT_EQ(TruncToInt32(-2147483648.9), lo);
    EXPECT_EQ(TruncToInt32(std::numeric_limits<double>::quiet_NaN()), lo);
}

}  // namespace
}  // namespace game_math_test
