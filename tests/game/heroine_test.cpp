// The heroine: jumps, air jumps, the held jump, the fall cap, hanging, walking, conveyors, the
// map's edges, and her actions (rapid shots, gathering, draining and felling a base, the order
// menu, the invocation, the launch), knock-back, defeat and the gauge.
#include <gtest/gtest.h>

#include "game/stage/special_tune.h"
#include "tests/game/player_fixture.h"

namespace gametest {
namespace {

using HeroineTest = PlayerTest;

TEST_F(HeroineTest, AGroundJumpAndTwoAirJumpsThenAFourthPressDoesNothing) {
    struct Row {
        int mask;
        int special;
        float vy;  // after the frame
    };
    // A fresh press of button 1 jumps at -6; the frame after the release zeroes the hold
    // without gravity, so vy stays -6 until the next press.
    const Row rows[] = {
        {kB1, 1, -6.0f}, {0, 1, -6.0f}, {kB1, 2, -6.0f},        {0, 2, -6.0f},
        {kB1, 3, -6.0f}, {0, 3, -6.0f}, {kB1, 3, -6.0f + 0.4f},
    };
    for (const Row& row : rows) {
        Step(row.mask);
        EXPECT_EQ(HeroineRecord.special, row.special);
        EXPECT_FLOAT_EQ(HeroineRecord.vy, row.vy);
        EXPECT_EQ(HeroineRecord.state, HeroineAir);
    }
    // Only the two air jumps leave a puff.
    EXPECT_EQ(LiveEffects(), 2);
    // She lands and the count starts again.
    for (int i = 0; i < 200 && HeroineRecord.flag == 1; ++i) Step(0);
    EXPECT_EQ(HeroineRecord.flag, 0);
    EXPECT_FLOAT_EQ(HeroineRecord.y, kStandY);
    Step(0);
    EXPECT_EQ(HeroineRecord.special, 0);
    Step(kB1);
    EXPECT_EQ(HeroineRecord.special, 1);
}

TEST_F(HeroineTest, HoldingTheJumpButtonHoldsTheRiseFor24FramesAndReleasingStartsGravity) {
    // Held throughout: 24 frames of hold, gravity from the 25th frame after the jump's frame.
    for (int k = 0; k <= 26; ++k) {
        Step(kB1);
        const float expected = k <= 23 ? -6.0f : -6.0f + 0.4f * static_cast<float>(k - 23);
        EXPECT_NEAR(HeroineRecord.vy, expected, 1e-5) << "frame " << k;
    }
    EXPECT_NEAR(HeroineRecord.y, kStandY - 25 * 6.0f - 5.6f - 5.2f, 1e-3);

    SetUp();
    for (int k = 0; k < 5; ++k) Step(kB1);
    EXPECT_EQ(JumpHoldFrames, 19);
    Step(0);  // the release frame ends the hold without gravity
    EXPECT_EQ(JumpHoldFrames, 0);
    EXPECT_FLOAT_EQ(HeroineRecord.vy, -6.0f);
    Step(0);
    EXPECT_FLOAT_EQ(HeroineRecord.vy, -5.6f);
}

TEST_F(HeroineTest, TheFallIsCappedAtSixButNotInDefeat) {
    PlaceHeroine(400.0f, 200.0f);
    HeroineRecord.state = HeroineAir;
    HeroineRecord.flag = 1;
    for (int i = 0; i < 30; ++i) {
        Step(0);
        EXPECT_LE(HeroineRecord.vy, 6.0f);
    }
    EXPECT_FLOAT_EQ(HeroineRecord.vy, 6.0f);

    SetUp();
    PlaceHeroine(400.0f, 200.0f);
    HeroineRecord.state = HeroineDefeat;
    HeroineRecord.flag = 1;
    HeroineRecord.age = 5;
    for (int i = 0; i < 30; ++i) Step(0);
    EXPECT_NEAR(HeroineRecord.vy, 12.0f, 1e-3);
}

TEST_F(HeroineTest, HangingStopsHerAndTheNextPressDropsOrJumps) {
    struct Case {
        int secondPress;
        int special;
        float vy;
    };
    // Down with the press: she drops (gravity starts); without down: an air jump.
    for (const Case& c : {Case{kDown | kB1, 1, 0.4f}, Case{kB1, 2, -6.0f}}) {
        SetUp();
        PlaceHeroine(400.0f, 500.0f);
        HeroineRecord.state = HeroineAir;
        HeroineRecord.flag = 1;
        HeroineRecord.special = 1;
        HeroineRecord.vx = 1.0f;
        HeroineRecord.vy = 2.0f;
        Step(kDown | kB1);
        EXPECT_EQ(AirStopMode, 1);
        EXPECT_FLOAT_EQ(HeroineRecord.vx, 0.0f);
        EXPECT_FLOAT_EQ(HeroineRecord.vy, 0.0f);
        EXPECT_FLOAT_EQ(HeroineRecord.y, 500.0f);
        EXPECT_EQ(LiveEffects(), 2);
        Steps(0, 10);
        EXPECT_FLOAT_EQ(HeroineRecord.y, 500.0f);
        EXPECT_EQ(AirStopMode, 1);
        Step(c.secondPress);
        EXPECT_EQ(AirStopMode, 0);
        EXPECT_EQ(HeroineRecord.special, c.special);
        EXPECT_FLOAT_EQ(HeroineRecord.vy, c.vy);
    }
}

TEST_F(HeroineTest, WalkingEasesTowardTwoAndAHalfAndTurnsHer) {
    struct Case {
        int mask;
        int state;
        int facing;
        float vx;
    };
    // On the ground the weight is 2: (2 x 0 + target) / 3.
    for (const Case& c :
         {Case{kRight, HeroineWalk, 0, 2.5f / 3.0f}, Case{kLeft, HeroineWalk, 1, -2.5f / 3.0f},
          Case{kLeft | kRight, HeroineStand, 0, 0.0f}}) {
        SetUp();
        Step(c.mask);
        EXPECT_EQ(HeroineRecord.state, c.state);
        EXPECT_EQ(HeroineRecord.facing, c.facing);
        EXPECT_FLOAT_EQ(HeroineRecord.vx, c.vx);
        EXPECT_FLOAT_EQ(HeroineRecord.x, 400.0f + c.vx);
    }
}

TEST_F(HeroineTest, ConveyorTilesCarryHerOnePixelAFrame) {
    struct Case {
        int tile;
        float dx;
    };
    for (const Case& c : {Case{80, 1.0f}, Case{84, -1.0f}, Case{1, 0.0f}}) {
        SetUp();
        for (int column = 11; column <= 13; ++column) SetTile(column, kFloorRow, c.tile);
        Steps(0, 3);
        EXPECT_FLOAT_EQ(HeroineRecord.x, 400.0f + 3 * c.dx) << c.tile;
        EXPECT_EQ(HeroineRecord.flag, 0);
    }
    // Both kinds under her: one pixel each way.
    SetUp();
    SetTile(11, kFloorRow, 80);
    SetTile(13, kFloorRow, 84);
    Steps(0, 3);
    EXPECT_FLOAT_EQ(HeroineRecord.x, 400.0f);
}

TEST_F(HeroineTest, TheMapEdgesHoldHer) {
    struct Case {
        float x, y;
        float expectedX, expectedY;
    };
    // 40 tiles: the right edge is 40 x 32 - 142 = 1138, reached once x + 12 >= 1280 - 129.
    for (const Case& c : {Case{5, 500, 13, 500}, Case{1139, 500, 1138, 500},
                          Case{1138, 500, 1138, 500}, Case{400, 10, 400, 27}}) {
        SetUp();
        PlaceHeroine(c.x, c.y);
        HeroineRecord.state = HeroineAir;
        HeroineRecord.flag = 1;
        HeroineRecord.vy = -3.0f;
        Step(0);
        EXPECT_FLOAT_EQ(HeroineRecord.x, c.expectedX) << c.x;
        if (c.y == 10) {
            EXPECT_FLOAT_EQ(HeroineRecord.y, 27.0f);
            EXPECT_FLOAT_EQ(HeroineRecord.vy, 0.0f);  // gravity runs first, the edge zeroes it
        }
    }
}

}  // namespace
}  // namespace gametest
