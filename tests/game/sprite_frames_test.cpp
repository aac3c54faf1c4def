// Sprite frames from state and age, against rows worked by hand.
#include "game/stage/sprite_frames.h"

#include <gtest/gtest.h>

#include "game/stage/heroine.h"
#include "tests/game/game_fixture.h"

namespace sprite_frames_test {
namespace {

using gametest::GameTest;

// Clears hanging and carrying so each test starts with a free heroine. Tests that need either mode
// set it and turn it back off.
class SpriteFramesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        StageState.HeroineSide.AirStopMode = StageState.HeroineSide.CarryMode = 0;
    }
};

// Builds a zeroed record with state, age and kind. State and kind are byte fields, so the casts
// keep only the low byte of what is passed.
ActorRecord Record(int state, int age, int kind = 0) {
    ActorRecord r{};
    r.state = static_cast<std::uint8_t>(state);
    r.age = age;
    r.kind = static_cast<std::uint8_t>(kind);
    return r;
}

TEST_F(SpriteFramesTest, HeroineOnTheGroundAndInTheAir) {
    EXPECT_EQ(HeroineFrame(Record(HeroineStand, 35)), 3);
    EXPECT_EQ(HeroineFrame(Record(HeroineWalk, 40)), 0);
    EXPECT_EQ(HeroineFrame(Record(HeroineWalk, 35)), 5);
    ActorRecord air = Record(HeroineAir, 25);
    // A fall speed of 5.5 gives frame 0 and 5.6 gives frame 1, so the switch to the falling frame
    // lies between them.
    air.vy = 5.5f;
    EXPECT_EQ(HeroineFrame(air), 0);
    air.vy = 5.6f;
    EXPECT_EQ(HeroineFrame(air), 1);
    StageState.HeroineSide.AirStopMode = 1;  // hanging
    EXPECT_EQ(HeroineFrame(air), 2);
    // Steering while hanging (left held) shows frame 4. A freeze event cancels that, and frame 2
    // returns.
    Input.HoldLeft[0] = 3;
    EXPECT_EQ(HeroineFrame(air), 4);
    StageState.Events.EventState.freeze = 1;
    EXPECT_EQ(HeroineFrame(air), 2);
    StageState.Events.EventState.freeze = 0;
    Input.HoldLeft[0] = 0;
    StageState.HeroineSide.AirStopMode = 0;
    // Carried in the air (CarryMode 2), she shows the hanging frame 2, not the fall frame.
    StageState.HeroineSide.CarryMode = 2;
    EXPECT_EQ(HeroineFrame(air), 2);
    // Knockback, defeat and a state beyond the known ones all give frame 0 at this age.
    EXPECT_EQ(HeroineFrame(Record(HeroineKnockback, 25)), 0);
    EXPECT_EQ(HeroineFrame(Record(HeroineDefeat, 25)), 0);
    EXPECT_EQ(HeroineFrame(Record(9, 25)), 0);
}

TEST_F(SpriteFramesTest, HeroineActions) {
    struct Case {
        int kind, age, sceneFrame;
        int frame;
    };
    // Gather, drain and choose are tried at different SceneFrame values with age 0. The others are
    // tried at set ages, and Launched turns into the hidden marker at age 42. Kinds outside the
    // action list give 0.
    const Case cases[] = {
        {ActionGather, 0, 13, 20},
        {ActionDrainBase, 0, 18, 18},
        {ActionChooseOrder, 0, 6, 19},
        {ActionDrainCompanion, 0, 0, 18},
        {ActionThrow, 5, 0, 21},
        {ActionFellBase, 5, 0, 21},
        {ActionInvoke, 5, 0, 21},
        {ActionFuseCompanion, 5, 0, 21},
        {ActionGiveOrder, 5, 0, 21},
        {ActionLaunched, 41, 0, 4},
        {ActionLaunched, 42, 0, kHeroineHidden},
        {0, 5, 0, 0},
        {12, 5, 0, 0},
    };
    for (const Case& c : cases) {
        FrameLoop.SceneFrame = c.sceneFrame;
        EXPECT_EQ(HeroineFrame(Record(HeroineGroundAction, c.age, c.kind)), c.frame) << c.kind;
    }
    // An air action with flag 1: give-order shows frame 3, or 21 once hanging.
    ActorRecord give = Record(HeroineAirAction, 0, ActionGiveOrder);
    give.flag = 1;
    EXPECT_EQ(HeroineFrame(give), 3);
    StageState.HeroineSide.AirStopMode = 1;
    EXPECT_EQ(HeroineFrame(give), 21);
}

TEST_F(SpriteFramesTest, RapidShotReadsTheOwnersHolds) {
    struct Case {
        int airborne;
        int up, down, left, right;
        int owner;
        int frame;
    };
    FrameLoop.SceneFrame = 13;  // (13 / 6) mod 6 = 2
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0, 3},
        {1, 1, 0, 0, 1, 0, 1},
        {1, 0, 1, 0, 0, 0, 4},
        {1, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 1, 0, 8},
        {0, 1, 0, 1, 0, 0, 14},
        {0, 1, 0, 0, 0, 0, 2},
        {0, 0, 0, 0, 0, 0, 0},
        // An owner outside 0 to 3 holds nothing.
        {1, 1, 0, 0, 0, 200, 1},
        {0, 1, 0, 0, 0, 7, 0},
    };
    // Each case holds directions on input slot 0, which owner 0 reads. Owners 200 and 7 get the
    // frames of no holds at all (1 in the air, 0 on the ground), so their holds count for nothing.
    for (const Case& c : cases) {
        Input.HoldUp[0] = c.up;
        Input.HoldDown[0] = c.down;
        Input.HoldLeft[0] = c.left;
        Input.HoldRight[0] = c.right;
        ActorRecord h = Record(HeroineGroundAction, 0, ActionRapidShot);
        h.flag = static_cast<std::uint8_t>(c.airborne);
        h.owner = static_cast<std::uint16_t>(c.owner);
        EXPECT_EQ(HeroineFrame(h), c.frame)
            << c.airborne << c.up << c.down << c.left << c.right << " " << c.owner;
    }
    // Carried: no walking frames.
    Input.HoldRight[0] = 1;
    Input.HoldUp[0] = 0;
    // With CarryMode 1, the held right that gave frame 8 above gives 0.
    StageState.HeroineSide.CarryMode = 1;
    EXPECT_EQ(HeroineFrame(Record(HeroineGroundAction, 0, ActionRapidShot)), 0);
}

TEST_F(SpriteFramesTest, CompanionOrders) {
    struct Case {
        int state, kind, age, angle;
        int frame;
    };
    const Case cases[] = {
        {1, 0, 35, 0, 3},  {2, 0, 28, 0, 0},  {3, 0, 27, 0, 3},  {4, 1, 23, 0, 1},
        {4, 1, 24, 0, 2},  {4, 1, 40, 0, 3},  {4, 2, 67, 0, 4},  {4, 2, 76, 0, 6},
        {4, 2, 0, 1, 7},   {4, 3, 51, 0, 10}, {4, 3, 52, 0, 12}, {4, 4, 21, 0, 18},
        {4, 6, 41, 0, 11}, {4, 6, 42, 0, 23}, {4, 7, 5, 0, 20},  {4, 8, 5, 0, 0},
        {0, 1, 5, 0, 0},
    };
    // Each case gives state, order kind, age and angle. An order kind outside the table (8), or
    // state 0, gives 0.
    for (const Case& c : cases) {
        ActorRecord r = Record(c.state, c.age, c.kind);
        r.angle = static_cast<std::uint8_t>(c.angle);
        EXPECT_EQ(CompanionFrame(r), c.frame) << c.state << " " << c.kind << " " << c.age;
    }
    // No order in this list changes the bright colour; order 5, in the next test, does.
    EXPECT_EQ(standin::CountOf("ChangeBrightColor"), 0);
}

TEST_F(SpriteFramesTest, CompanionOrderFiveBlinksDarkerFromAge97) {
    struct Case {
        int age;
        int frame;
        bool darker;
    };
    // Darker on the frames where a mod 8 < 4, from 97 on.
    const Case cases[] = {{96, 19, false}, {97, 19, true},  {100, 19, false},
                          {104, 19, true}, {819, 19, true}, {820, 20, false}};
    // Worked with the mod-8 rule: 97 mod 8 = 1 and 104 mod 8 = 0 darken, while 100 mod 8 = 4 does
    // not. Age 96 comes before the rule starts, and at 820 the frame moves to 20 with no
    // darkening.
    for (const Case& c : cases) {
        // Reset per case so the recorder's list holds only what this CompanionFrame call issued.
        standin::Reset();
        EXPECT_EQ(CompanionFrame(Record(4, c.age, 5)), c.frame) << c.age;
        EXPECT_EQ(standin::S().calls,
                  c.darker ? std::vector<std::string>{"ChangeBrightColor(128,128,128)"}
                           : std::vector<std::string>{})
            << c.age;
    }
}

TEST_F(SpriteFramesTest, CreatureLooksByKind) {
    struct Case {
        int kind, state, frame;
    };
    const Case cases[] = {{4, 7, 9},   {4, 2, 8},  {1, 1, 2}, {27, 6, 3}, {28, 10, 5},
                          {29, 11, 6}, {8, 5, 16}, {9, 1, 0}, {9, 6, 1},  {255, 1, 0}};
    // Kind 9 switches frame by state (0 in state 1, 1 in state 6). Kind 255 gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(ActorFrameByKind(Record(c.state, 0, c.kind)), c.frame)
            << c.kind << " " << c.state;
    }
}

TEST_F(SpriteFramesTest, GuardianFrames) {
    struct Case {
        int stage, state, link, age;
        int frame;
    };
    const Case cases[] = {
        // Stage 3, state 4, link 0: v = a / 7 + 8, 0 at v 8; from 48 on, (a - 48) / 4 + 11.
        {3, 4, 0, 0, 0},
        {3, 4, 0, 6, 0},
        {3, 4, 0, 7, 9},
        {3, 4, 0, 21, 10},
        {3, 4, 0, 47, 10},
        {3, 4, 0, 48, 11},
        {3, 4, 0, 52, 12},
        {3, 4, 0, 70, 15},
        {3, 4, 1, 59, 10},
        {3, 4, 1, 60, 11},
        // Shared rules.
        {5, 0, 0, 30, 0},
        {5, 1, 0, 35, 3},
        {5, 2, 0, 13, 7},
        {5, 3, 0, 9, 0},
        {5, 7, 0, 9, 4},
        {5, 8, 0, 9, 0},
        {5, 6, 0, 35, 3},
        {5, 5, 0, 13, 7},
        // Stage 0.
        {0, 4, 0, 47, 5},
        {0, 4, 0, 58, 19},
        {0, 4, 1, 39, 5},
        {0, 4, 1, 100, 13},
        {0, 4, 1, 150, 17},
        // Stages 1, 2, 4.
        {1, 4, 0, 47, 11},
        {1, 4, 0, 48, 12},
        {2, 4, 1, 69, 11},
        {2, 4, 1, 90, 14},
        {4, 4, 1, 55, 11},
        {4, 4, 1, 60, 13},
        // Stage 5 and 7.
        {5, 4, 0, 13, 11},
        {7, 4, 100, 13, 11},
        {7, 4, 101, 13, 4},
        {7, 4, 2, 37, 15},
        {7, 4, 2, 44, 10},
        {7, 4, 205, 69, 15},
        {7, 4, 205, 80, 18},
        // Beyond the stages.
        {8, 4, 0, 13, 0},
        {-1, 1, 0, 35, 0},
    };
    // Worked with the formulas: age 6 gives v = 6 / 7 + 8 = 8, hence 0; age 7 gives 9; age 52
    // gives (52 − 48) / 4 + 11 = 12. Ages 21, 47 and 70 expect 10, 10 and 15, below what the
    // formulas give, so both runs stop at a last frame. Link 1 moves the second run's start to 60.
    // Stages 8 and −1 give 0.
    for (const Case& c : cases) {
        FrameLoop.StageIndex = c.stage;
        ActorRecord r = Record(c.state, c.age);
        r.link = static_cast<std::uint16_t>(c.link);
        EXPECT_EQ(StageActorFrame(r), c.frame)
            << c.stage << " " << c.state << " " << c.link << " " << c.age;
    }
}

TEST_F(SpriteFramesTest, StageSixGuardianMovingOrStill) {
    // On stage 6 the guardian's horizontal speed picks the frames: still, it holds 11; moving, it
    // counts through four frames.
    FrameLoop.StageIndex = 6;
    ActorRecord r = Record(4, 13);
    EXPECT_EQ(StageActorFrame(r), 11);  // link 0
    r.link = 1;
    EXPECT_EQ(StageActorFrame(r), 11);  // still
    r.vx = 0.5f;
    EXPECT_EQ(StageActorFrame(r), 8);  // (13 / 4) mod 4 + 5
}

}  // namespace
}  // namespace sprite_frames_test
