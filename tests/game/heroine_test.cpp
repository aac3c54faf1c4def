// The heroine: jumps, air jumps, the held jump, the fall cap, hanging, walking, conveyors, the
// map's edges, and her actions (rapid shots, gathering, draining and felling a base, the order
// menu, the invocation, the launch), knock-back, defeat and the gauge.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/stage/special_tune.h"
#include "tests/game/player_fixture.h"

namespace gametest::heroine_test {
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
        EXPECT_EQ(StagePools.HeroineRecord.special, row.special);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, row.vy);
        EXPECT_EQ(StagePools.HeroineRecord.state, HeroineAir);
    }
    // Only the two air jumps leave a puff.
    EXPECT_EQ(LiveEffects(), 2);
    // She lands and the count starts again.
    for (int i = 0; i < 200 && StagePools.HeroineRecord.flag == 1; ++i) Step(0);
    EXPECT_EQ(StagePools.HeroineRecord.flag, 0);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.y, kStandY);
    Step(0);
    EXPECT_EQ(StagePools.HeroineRecord.special, 0);
    Step(kB1);
    EXPECT_EQ(StagePools.HeroineRecord.special, 1);
}

TEST_F(HeroineTest, HoldingTheJumpButtonHoldsTheRiseFor24FramesAndReleasingStartsGravity) {
    // Held throughout: 24 frames of hold, gravity from the 25th frame after the jump's frame.
    for (int k = 0; k <= 26; ++k) {
        Step(kB1);
        const float expected = k <= 23 ? -6.0f : -6.0f + 0.4f * static_cast<float>(k - 23);
        EXPECT_NEAR(StagePools.HeroineRecord.vy, expected, 1e-5) << "frame " << k;
    }
    EXPECT_NEAR(StagePools.HeroineRecord.y, kStandY - 25 * 6.0f - 5.6f - 5.2f, 1e-3);

    SetUp();
    for (int k = 0; k < 5; ++k) Step(kB1);
    EXPECT_EQ(StageState.HeroineSide.JumpHoldFrames, 19);
    Step(0);  // the release frame ends the hold without gravity
    EXPECT_EQ(StageState.HeroineSide.JumpHoldFrames, 0);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, -6.0f);
    Step(0);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, -5.6f);
}

TEST_F(HeroineTest, TheFallIsCappedAtSixButNotInDefeat) {
    PlaceHeroine(400.0f, 200.0f);
    StagePools.HeroineRecord.state = HeroineAir;
    StagePools.HeroineRecord.flag = 1;
    for (int i = 0; i < 30; ++i) {
        Step(0);
        EXPECT_LE(StagePools.HeroineRecord.vy, 6.0f);
    }
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, 6.0f);

    SetUp();
    PlaceHeroine(400.0f, 200.0f);
    StagePools.HeroineRecord.state = HeroineDefeat;
    StagePools.HeroineRecord.flag = 1;
    StagePools.HeroineRecord.age = 5;
    for (int i = 0; i < 30; ++i) Step(0);
    EXPECT_NEAR(StagePools.HeroineRecord.vy, 12.0f, 1e-3);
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
        StagePools.HeroineRecord.state = HeroineAir;
        StagePools.HeroineRecord.flag = 1;
        StagePools.HeroineRecord.special = 1;
        StagePools.HeroineRecord.vx = 1.0f;
        StagePools.HeroineRecord.vy = 2.0f;
        Step(kDown | kB1);
        EXPECT_EQ(StageState.HeroineSide.AirStopMode, 1);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vx, 0.0f);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, 0.0f);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.y, 500.0f);
        EXPECT_EQ(LiveEffects(), 2);
        Steps(0, 10);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.y, 500.0f);
        EXPECT_EQ(StageState.HeroineSide.AirStopMode, 1);
        Step(c.secondPress);
        EXPECT_EQ(StageState.HeroineSide.AirStopMode, 0);
        EXPECT_EQ(StagePools.HeroineRecord.special, c.special);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, c.vy);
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
        EXPECT_EQ(StagePools.HeroineRecord.state, c.state);
        EXPECT_EQ(StagePools.HeroineRecord.facing, c.facing);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vx, c.vx);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.x, 400.0f + c.vx);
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
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.x, 400.0f + 3 * c.dx) << c.tile;
        EXPECT_EQ(StagePools.HeroineRecord.flag, 0);
    }
    // Both kinds under her: one pixel each way.
    SetUp();
    SetTile(11, kFloorRow, 80);
    SetTile(13, kFloorRow, 84);
    Steps(0, 3);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.x, 400.0f);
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
        StagePools.HeroineRecord.state = HeroineAir;
        StagePools.HeroineRecord.flag = 1;
        StagePools.HeroineRecord.vy = -3.0f;
        Step(0);
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.x, c.expectedX) << c.x;
        if (c.y == 10) {
            EXPECT_FLOAT_EQ(StagePools.HeroineRecord.y, 27.0f);
            EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy,
                            0.0f);  // gravity runs first, the edge zeroes it
        }
    }
}

}  // namespace
}  // namespace gametest::heroine_test

namespace gametest::heroine_test {
namespace {

class HeroineActionTest : public PlayerTest {
protected:
    // A standing base right where she stands.
    static LiveBase& BaseUnderHer(int slot) {
        LiveBase& base = StagePools.LiveBases[slot];
        base = LiveBase{};
        base.state = 2;
        base.slot = static_cast<std::uint16_t>(slot);
        base.strength = 100;
        base.x = StagePools.HeroineRecord.x;
        base.y = StagePools.HeroineRecord.y;
        return base;
    }
};

TEST_F(HeroineActionTest, RapidShotFiresOnOddAgesFromThreeAndAgainAfterTwelveWhileHeld) {
    Step(kB0);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineGroundAction);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionRapidShot);
    // Shots after frames 1 to 16: ages 1 to 11, then 12 goes back to 2 and 3 comes again.
    const int expected[16] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    for (int f = 0; f < 16; ++f) {
        Step(kB0);
        EXPECT_EQ(LiveShots(1), expected[f]) << "frame " << f + 1;
    }
    EXPECT_EQ(StageState.HeroineSide.HeroineShotCount, 7);
    // One aim draw per unpowered shot.
    EXPECT_EQ(Draws(), std::vector<int>(7, 11));
    // Released at age 6: ages 7, 9 and 11 still fire, and the pattern ends at 12.
    Steps(0, 6);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineStand);
    EXPECT_EQ(LiveShots(1), 10);
}

TEST_F(HeroineActionTest, SixteenLiveShotsStopTheFireAndAFullPoolDrawsNothing) {
    struct Case {
        int liveCount;
        int freeSlots;
        int shots;
    };
    for (const Case& c : {Case{16, 255, 0}, Case{15, 255, 1}, Case{0, 0, 0}}) {
        SetUp();
        standin::Reset();
        FillShots(c.freeSlots);
        StageState.HeroineSide.HeroineShotCount = c.liveCount;
        Steps(kB0, 12);
        int made = 0;
        for (const ActorRecord& s : StagePools.ShotPool) made += s.state != 0 && s.kind == 1;
        EXPECT_EQ(made, c.shots) << c.liveCount << " " << c.freeSlots;
        EXPECT_EQ(StageState.HeroineSide.HeroineShotCount, c.liveCount + c.shots);
        EXPECT_EQ(Draws().size(), static_cast<std::size_t>(c.shots));
    }
}

TEST_F(HeroineActionTest, PoweredRapidShotFiresVolleysOfThreeAndTwoHomingShotsOnAgeNine) {
    StageState.HeroineSide.InvocationFrames = 100;
    StageState.HeroineSide.HeroineShotCount = 16;  // the limit does not hold while powered
    Step(kB0);
    Steps(kB0, 11);
    EXPECT_EQ(LiveShots(1), 15);  // ages 3, 5, 7, 9, 11
    EXPECT_EQ(LiveShots(4), 2);   // age 9 is the one odd age from 3 with age mod 8 = 1
    // Powered bullets aim without a draw; each homing shot draws its spread.
    EXPECT_EQ(Draws(), (std::vector<int>{16, 16}));
    EXPECT_EQ(StagePools.HeroineRecord.timer, 15);  // held at 16, then counted down
}

TEST_F(HeroineActionTest, DrainingAStandingBaseAHundredFramesFellsIt) {
    struct Case {
        int gauge;
        int actors;
        std::uint32_t points;  // trunc((c + 1) x 100 x gauge^2 x 0.000001), at least 1
        int gaugeAfter;        // + 150 + trunc(2.5 c), at most 9999
    };
    for (const Case& c : {Case{500, 0, 25, 650}, Case{1000, 4, 500, 1160}, Case{20, 0, 1, 170},
                          Case{9999, 10, 109978, 9999}}) {
        SetUp();
        StagePools.HeroineRecord.value = c.gauge;
        LiveBase& base = BaseUnderHer(3);
        base.actorCount = static_cast<std::uint8_t>(c.actors);
        Step(kDown | kB0);
        EXPECT_EQ(StagePools.HeroineRecord.kind, ActionDrainBase);
        EXPECT_EQ(StagePools.HeroineRecord.baseLink, 3);
        Steps(kDown | kB0, 4);
        EXPECT_EQ(base.state, 3);  // engaged at age 4
        Steps(kDown | kB0, 99);
        EXPECT_EQ(base.strength, 1);
        EXPECT_EQ(StagePools.HeroineRecord.kind, ActionDrainBase);
        Step(kDown | kB0);  // the hundredth frame from age 5
        EXPECT_EQ(base.strength, 0);
        EXPECT_EQ(StagePools.HeroineRecord.kind, ActionFellBase);
        EXPECT_EQ(StagePools.HeroineRecord.age, 0);
        Steps(0, 16);
        EXPECT_EQ(base.state, 4);
        EXPECT_EQ(StageState.HeroineSide.BaseFelledFlag, 1);
        EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, c.points) << c.gauge;
        EXPECT_EQ(StagePools.HeroineRecord.value, c.gaugeAfter);
        EXPECT_EQ(StageState.StageCamera.CameraFocusMode, 3);
        Steps(0, 26);
        EXPECT_EQ(StagePools.HeroineRecord.state, HeroineStand);
        EXPECT_EQ(StageState.StageCamera.CameraFocusMode, 0);
        EXPECT_EQ(StagePools.HeroineRecord.timer, 119);
    }
}

TEST_F(HeroineActionTest, ReleasingTheDrainReturnsTheBaseAtTheAgeThirtyTwoCheck) {
    LiveBase& base = BaseUnderHer(5);
    Step(kDown | kB0);
    Steps(kDown | kB0, 10);
    Steps(kDown, 21);
    EXPECT_EQ(base.state, 3);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionDrainBase);
    Step(kDown);  // age 32
    EXPECT_EQ(base.state, 1);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineStand);
    EXPECT_EQ(base.strength, 100 - 28);  // ages 5 to 32
}

TEST_F(HeroineActionTest, TheInvocationNeedsAGaugeAboveAThousandOncePerStage) {
    struct Case {
        int gauge;
        int invocationFrames;
        bool invoked;
    };
    for (const Case& c : {Case{1000, 0, false}, Case{1001, 0, true}, Case{5000, -1, false}}) {
        SetUp();
        StagePools.HeroineRecord.value = c.gauge;
        StageState.HeroineSide.InvocationFrames = c.invocationFrames;
        Step(kB0 | kB1);
        EXPECT_EQ(StagePools.HeroineRecord.kind == ActionInvoke, c.invoked) << c.gauge;
        if (!c.invoked) continue;
        // Pressed in the air of her own jump: she hangs there.
        EXPECT_EQ(StagePools.HeroineRecord.state, HeroineGroundAction);
        EXPECT_EQ(StageState.HeroineSide.AirStopMode, 1);
        Steps(kB0 | kB1, 47);
        EXPECT_EQ(StageState.HeroineSide.InvocationFrames, 0);
        Step(0);  // age 48
        EXPECT_EQ(StageState.HeroineSide.InvocationFrames, 1340);
        Steps(0, 32);  // age 80
        EXPECT_EQ(StagePools.HeroineRecord.state, HeroineStand);
        EXPECT_EQ(standin::CallsOf("LoadSoundHandle"),
                  std::vector<std::string>{"LoadSoundHandle(\"Resource\\BGM\\14.bgm\",3,-1)"});
        EXPECT_NE(SpecialTune.SpecialMusicHandle, -1);
    }
}

TEST_F(HeroineActionTest, TheOrderMenuWrapsAndRefusesWhatCannotBeDone) {
    Step(kB2);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionChooseOrder);
    struct Press {
        int mask;
        int order;
    };
    const Press presses[] = {{kB2 | kLeft, 5},  {kB2, 5}, {kB2 | kRight, 2}, {kB2, 2},
                             {kB2 | kUp, 4},    {kB2, 4}, {kB2 | kDown, 3},  {kB2, 3},
                             {kB2 | kRight, 4}, {kB2, 4}, {kB2 | kLeft, 3}};
    for (const Press& p : presses) {
        Step(p.mask);
        EXPECT_EQ(StagePools.CompanionRecord.baseLink, p.order);
    }
    // Released before age 16: the menu stays open until a release at 16 or later.
    Steps(0, 4);
    EXPECT_EQ(StagePools.HeroineRecord.age, 15);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionChooseOrder);
    Step(0);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionGiveOrder);

    struct Case {
        int order;
        int companionCooldown;
        bool given;
    };
    // Order 5 needs a kind-8 actor; any order waits for the companion's cooldown.
    for (const Case& c : {Case{3, 1, false}, Case{5, 0, false}, Case{2, 0, true}}) {
        SetUp();
        StagePools.CompanionRecord.cooldown = static_cast<std::int16_t>(c.companionCooldown);
        Step(kB2);
        StagePools.CompanionRecord.baseLink = static_cast<std::uint8_t>(c.order);
        Steps(kB2, 15);
        Step(0);
        EXPECT_EQ(StagePools.HeroineRecord.state, c.given ? HeroineGroundAction : HeroineStand);
        if (!c.given) continue;
        ScriptDraws({1});
        Steps(0, 3);  // age 3 gives the order
        EXPECT_EQ(StagePools.CompanionRecord.state, 4);
        EXPECT_EQ(StagePools.CompanionRecord.kind, 2);
        EXPECT_EQ(StagePools.CompanionRecord.cooldown, 1800);
        EXPECT_EQ(StagePools.CompanionRecord.timer, 200);
        EXPECT_EQ(StagePools.CompanionRecord.angle, 1);
        EXPECT_EQ(Draws(), std::vector<int>{1});
    }
}

TEST_F(HeroineActionTest, TheTrainingCounterStopsAtThirtyThousandAndEarnsItsAchievement) {
    StagePools.CompanionRecord.timer = 29900;
    RaiseTrainingCounter(200);
    EXPECT_EQ(StagePools.CompanionRecord.timer, 30000);
    EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[15], 1);
}

TEST_F(HeroineActionTest, KnockbackLastsFortyEightFramesThenGivesGrace) {
    StagePools.HeroineRecord.state = HeroineKnockback;
    StagePools.HeroineRecord.vx = 3.0f;
    Steps(0, 47);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
    Step(0);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineStand);
    EXPECT_EQ(StageState.HeroineSide.GraceFrames, 127);  // 128, counted down in the same frame
    EXPECT_EQ(StagePools.EmoteSlots[0].kind, 1);
    // A failing ritual holds the knock-back.
    SetUp();
    StagePools.HeroineRecord.state = HeroineKnockback;
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.kind = 7;
    Steps(0, 60);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
    EXPECT_EQ(StagePools.HeroineRecord.age, 0);
}

TEST_F(HeroineActionTest, TheGaugeDrainsOnTicksUnlessProtectedAndDefeatComesAtZero) {
    struct Case {
        int sceneFrame;
        int gauge;
        int timer;
        int gaugeAfter;
        bool defeated;
    };
    for (const Case& c : {Case{301, 500, 0, 499, false}, Case{302, 500, 0, 500, false},
                          Case{301, 500, 3, 500, false}, Case{301, 1, 0, 0, true},
                          Case{300, 0, 0, 0, true}, Case{300, 0, 2, 0, false}}) {
        SetUp();
        FrameLoop.SceneFrame = c.sceneFrame;
        StagePools.HeroineRecord.value = c.gauge;
        StagePools.HeroineRecord.timer = static_cast<std::int16_t>(c.timer);
        Step(0);
        EXPECT_EQ(StagePools.HeroineRecord.value, c.gaugeAfter) << c.sceneFrame << " " << c.gauge;
        EXPECT_EQ(StagePools.HeroineRecord.state == HeroineDefeat, c.defeated);
        if (c.defeated) {
            EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, -8.0f);
            EXPECT_EQ(FrameLoop.HitStopFrames, 48);
        }
    }
}

}  // namespace
}  // namespace gametest::heroine_test

namespace gametest::heroine_test {
namespace {

using HeroineLaterActionTest = PlayerTest;

TEST_F(HeroineLaterActionTest, GatheringWithCreaturesHeldEndsInAThrowAimedByTheHeldDirections) {
    struct Case {
        int mask;
        int facing;
        int angle;
    };
    for (const Case& c : {Case{kRight | kUp, 0, 32}, Case{kLeft | kDown, 0, 160}, Case{kUp, 1, 64},
                          Case{0, 1, 128}, Case{0, 0, 0}}) {
        SetUp();
        StagePools.HeroineRecord.facing = static_cast<std::uint8_t>(c.facing);
        Step(kDown | kB0);
        EXPECT_EQ(StagePools.HeroineRecord.kind, ActionGather);
        Steps(kDown | kB0, 3);
        Step(kDown | kB0);  // age 4: the catching field
        EXPECT_EQ(LiveShots(2), 1);
        StagePools.HeroineRecord.cooldown = 2;  // two creatures caught
        Steps(0, 28);                // age 32, released: the throw follows
        EXPECT_EQ(StagePools.HeroineRecord.kind, ActionThrow);
        EXPECT_EQ(StagePools.HeroineRecord.timer, 7);
        Step(c.mask);  // age 1 of the throw
        EXPECT_EQ(StagePools.HeroineRecord.angle, c.angle) << c.mask << " " << c.facing;
        Steps(0, 27);
        EXPECT_EQ(StagePools.HeroineRecord.state, HeroineStand);
    }
}

TEST_F(HeroineLaterActionTest, TheLaunchWaitsFliesAndEndsInTheAirOrAgainstAWall) {
    ActorRecord& h = StagePools.HeroineRecord;
    PlaceHeroine(400.0f, 500.0f);
    h.flag = 1;
    h.state = HeroineGroundAction;
    h.kind = ActionLaunched;
    h.angle = 0;
    h.cooldown = 3;
    StageState.HeroineSide.CarryMode = 1;
    Steps(0, 3);  // the pause: age held at 0
    EXPECT_EQ(h.age, 0);
    Steps(0, 41);
    EXPECT_EQ(h.age, 41);
    EXPECT_FLOAT_EQ(h.x, 400.0f);
    Step(0);  // age 42: 12 px a frame along angle 0, eased once by the carry's 4 : 1
    EXPECT_FLOAT_EQ(h.vx, 12.0f * 12.0f / 13.0f * 4.0f / 5.0f);
    Steps(0, 43);  // to age 85, in the air as AirAction
    EXPECT_EQ(h.state, HeroineAirAction);
    EXPECT_EQ(h.kind, ActionLaunched);
    Step(0);  // age 86
    EXPECT_EQ(h.state, HeroineAir);
    EXPECT_FLOAT_EQ(h.vx, 0.0f);
    EXPECT_EQ(h.timer, 95);

    // Against the right edge after age 42: the launch ends and the companion lets go.
    SetUp();
    PlaceHeroine(1100.0f, 500.0f);
    h.flag = 1;
    h.state = HeroineGroundAction;
    h.kind = ActionLaunched;
    h.age = 42;
    StageState.HeroineSide.CarryMode = 1;
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.kind = 6;
    // In the air the action runs as AirAction.
    for (int i = 0; i < 10 && h.kind == ActionLaunched && h.state != HeroineAir; ++i) Step(0);
    EXPECT_EQ(h.state, HeroineAir);
    EXPECT_FLOAT_EQ(h.x, 1138.0f);
    EXPECT_EQ(h.timer, 63);
    EXPECT_EQ(StagePools.CompanionRecord.age, 86);
}

TEST_F(HeroineLaterActionTest, FusingTheRitualScoresTheGatheredCountIntoScoreAndGauge) {
    struct Case {
        int gathered;
        int gauge;
        int training;
        std::uint32_t points;  // trunc(500 n^2 x gauge x 0.0005)
        int gaugeAfter;        // + 40 n, at most 9999
        int trainingAfter;     // - 1000, not below 0
    };
    for (const Case& c : {Case{10, 500, 1500, 12500, 900, 500}, Case{0, 500, 200, 0, 500, 0},
                          Case{255, 9990, 0, 162399937, 9999, 0}}) {
        SetUp();
        ActorRecord& h = StagePools.HeroineRecord;
        h.value = c.gauge;
        h.state = HeroineGroundAction;
        h.kind = ActionFuseCompanion;
        h.age = 15;
        StagePools.CompanionRecord.state = 4;
        StagePools.CompanionRecord.kind = 5;
        StagePools.CompanionRecord.angle = static_cast<std::uint8_t>(c.gathered);
        StagePools.CompanionRecord.timer = static_cast<std::int16_t>(c.training);
        standin::Reset();
        Step(0);  // age 16
        EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, c.points) << c.gathered;
        EXPECT_EQ(h.value, c.gaugeAfter);
        EXPECT_EQ(StagePools.CompanionRecord.timer, c.trainingAfter);
        EXPECT_EQ(StagePools.CompanionRecord.age, 820);
        EXPECT_EQ(FrameLoop.SlowDownFrames, 16);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[14], c.gathered >= 100 ? 1 : 0);
        // Two rings of five: one angle draw, then one speed draw a piece.
        std::vector<int> ringDraws;
        for (int d : Draws()) {
            if (d == 12 || !ringDraws.empty()) ringDraws.push_back(d);
        }
        EXPECT_EQ(std::count(ringDraws.begin(), ringDraws.end(), 12), 10);
    }
}

}  // namespace
}  // namespace gametest::heroine_test

namespace gametest::heroine_test {
namespace {

using HeroineRitualTest = PlayerTest;

TEST_F(HeroineRitualTest, WithAKindEightActorAliveOrderFiveIsGivenAndTheRitualCanBeDrained) {
    ActorRecord& creature = StagePools.ActorPool[0];
    creature.state = 1;
    creature.kind = 8;
    creature.value = 5;
    creature.x = 2000.0f;
    creature.y = 100.0f;
    ASSERT_TRUE(AnyLiveKind8Actor());
    Step(kB2);
    Step(kB2 | kLeft);  // 2 wraps to 5
    Steps(kB2, 14);
    Step(0);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionGiveOrder);
    Steps(0, 3);
    EXPECT_EQ(StagePools.CompanionRecord.state, 4);
    EXPECT_EQ(StagePools.CompanionRecord.kind, 5);

    const ActorRecord kindEight = creature;
    SetUp();
    StagePools.ActorPool[0] = kindEight;
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.kind = 5;
    StagePools.CompanionRecord.age = 100;
    StagePools.CompanionRecord.value = 300;
    StagePools.CompanionRecord.x = StagePools.HeroineRecord.x + 60.0f;
    // 60^2 + 60^2 = 7200 <= 9216.
    StagePools.CompanionRecord.y = StagePools.HeroineRecord.y - 60.0f;
    Step(kDown | kB0);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionDrainCompanion);
    // Ages 1 to 4, then one point a frame from age 5 (32 goes back to 24 while held).
    Steps(kDown | kB0, 303);
    EXPECT_EQ(StagePools.CompanionRecord.value, 1);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionDrainCompanion);
    EXPECT_EQ(StageState.StageCamera.CameraFocusMode, 2);
    Step(kDown | kB0);
    EXPECT_EQ(StagePools.CompanionRecord.value, 0);
    EXPECT_EQ(StagePools.HeroineRecord.kind, ActionFuseCompanion);
}

}  // namespace
}  // namespace gametest::heroine_test
