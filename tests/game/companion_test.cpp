// The companion: sitting out the first stage's early laps, the order marker, the attack on a
// creature that comes near, the two blasts with and without a free shot slot, the carry's
// catch, give-up, end and launch, and the ritual's fuse and failure.
#include <gtest/gtest.h>

#include "tests/game/player_fixture.h"

namespace gametest::companion_test {
namespace {

class CompanionTest : public PlayerTest {
protected:
    // Puts the companion straight into action state 4 with the order's kind at age 0, as an order
    // would, so each test counts ages from its first update.
    static void StartAction(int kind) {
        ActorRecord& c = StagePools.CompanionRecord;
        c.state = 4;
        c.kind = static_cast<std::uint8_t>(kind);
        c.age = 0;
    }
    // Runs only the companion's own update, with no heroine or actor updates between frames.
    static void Update(int frames) {
        for (int i = 0; i < frames; ++i) UpdateCompanion(&StagePools.CompanionRecord);
    }
    // Counts the effects in use of one kind, such as the marker (33) and the sparks (23).
    static int LiveEffectsOfKind(int kind) {
        int live = 0;
        for (const ActorRecord& e : StagePools.EffectPool) live += e.state != 0 && e.kind == kind;
        return live;
    }
};

TEST_F(CompanionTest, InTheFirstStageItWaitsForLapFour) {
    struct Case {
        int stage;
        int lap;
        bool moves;
    };
    // SetUp per case restarts from the fixture's companion at x 400. With vx 2, a companion that
    // updates moves off 400 and ages to 1, while stage 0 before lap 4 does neither.
    for (const Case& c : {Case{0, 3, false}, Case{0, 4, true}, Case{1, 0, true}}) {
        SetUp();
        FrameLoop.StageIndex = c.stage;
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        StagePools.CompanionRecord.vx = 2.0f;
        UpdateCompanion(&StagePools.CompanionRecord);
        EXPECT_EQ(StagePools.CompanionRecord.age, c.moves ? 1 : 0);
        EXPECT_EQ(StagePools.CompanionRecord.x != 400.0f, c.moves) << c.stage << " " << c.lap;
    }
}

TEST_F(CompanionTest, FarFromHerItReturnsAndWanderingDrawsItsTurnsInOrder) {
    // Idle 300 px from the point above her: the wait draw, then back to her.
    StagePools.CompanionRecord.x = StagePools.HeroineRecord.x + 300.0f;
    // The first update draws the wander wait from 128 and, being too far from her, switches to
    // returning (state 3); the next frame draws from 24.
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.state, 3);
    EXPECT_EQ(Draws(), std::vector<int>{128});
    Update(1);
    EXPECT_EQ(Draws(), (std::vector<int>{128, 24}));
    // Returning ends in idle (state 1) once it is within 64 px of the point 72 above her; the 400
    // frames only bound the loop.
    for (int i = 0; i < 400 && StagePools.CompanionRecord.state == 3; ++i) Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.state, 1);
    EXPECT_TRUE(WithinRadius(StagePools.CompanionRecord.x, StagePools.CompanionRecord.y,
                             StagePools.HeroineRecord.x, StagePools.HeroineRecord.y - 72.0f, 64));

    struct Case {
        float dx;
        std::vector<int> draws;  // more than 200 px from her: aim back with a spread of 48
    };
    // Wandering draws its turn from 8 when close and from 48 past 200 px, then draws from 30.
    for (const Case& c : {Case{30.0f, {8, 30}}, Case{250.0f, {48, 30}}}) {
        SetUp();
        standin::Reset();
        StagePools.CompanionRecord.state = 2;
        StagePools.CompanionRecord.x = StagePools.HeroineRecord.x + c.dx;
        StagePools.CompanionRecord.y = StagePools.HeroineRecord.y - 72.0f;
        Update(1);
        EXPECT_EQ(Draws(), c.draws) << c.dx;
    }
    // A wait that runs out (draw 0, age 128) sends it wandering with a new heading.
    SetUp();
    standin::Reset();
    // Age 127 plus this update makes 128, and the scripted 0 for the wait ends it. The heading is
    // then drawn from 255 (giving 77), then from 32.
    StagePools.CompanionRecord.age = 127;
    ScriptDraws({0, 77, 32});
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.state, 2);
    EXPECT_EQ(StagePools.CompanionRecord.angle, 77);
    EXPECT_EQ(Draws(), (std::vector<int>{128, 255, 32}));
}

TEST_F(CompanionTest, TheMarkerShowsOnTheFrameTheCooldownReachesZero) {
    // A cooldown of 2 reaches 0 on the second update. The marker effect 33 appears then, and the
    // third update adds no second one.
    StagePools.CompanionRecord.cooldown = 2;
    Update(1);
    EXPECT_EQ(LiveEffectsOfKind(33), 0);
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.cooldown, 0);
    EXPECT_EQ(LiveEffectsOfKind(33), 1);
    Update(1);
    EXPECT_EQ(LiveEffectsOfKind(33), 1);
}

TEST_F(CompanionTest, ACreatureCloseByStartsAnAttackThatPunchesAtAgeTwentyFour) {
    struct Case {
        int chance;  // the RandomUpTo (32) draw
        bool actorNear;
        bool attacks;
    };
    // The chance is drawn from 32 after the wait, even with no creature near. A draw of 7 starts
    // the attack and 8 does not, and without a creature nothing starts.
    for (const Case& c : {Case{7, true, true}, Case{8, true, false}, Case{0, false, false}}) {
        SetUp();
        standin::Reset();
        if (c.actorNear) {
            // Slot 5 is live, 60 px left of the companion and 10 px below it.
            ActorRecord& a = StagePools.ActorPool[5];
            a.state = 1;
            a.value = 3;
            a.x = StagePools.CompanionRecord.x - 60.0f;
            a.y = StagePools.CompanionRecord.y + 10.0f;
        }
        ScriptDraws({0, c.chance});
        Update(1);
        // The wander wait draws first, then the chance.
        EXPECT_EQ(Draws(), (std::vector<int>{128, 32}));
        EXPECT_EQ(StagePools.CompanionRecord.state, c.attacks ? 4 : 1);
        if (!c.attacks) continue;
        EXPECT_EQ(StagePools.CompanionRecord.facing, 1);  // the creature lies to the left
        // Twenty-four frames into the action, the punch makes one shot of kind 5.
        Update(24);
        EXPECT_EQ(LiveShots(5), 1);
        // Made 8 px to its left before it lunged 4 px left in the same frame.
        EXPECT_FLOAT_EQ(StagePools.ShotPool[0].x, StagePools.CompanionRecord.x - 4.0f);
        // By age 96 the attack is over and it is idle again.
        Update(72);
        EXPECT_EQ(StagePools.CompanionRecord.state, 1);
    }
}

TEST_F(CompanionTest, BlastOrdersMakeNoShotIntoAFullPoolButTheFieldStillFlashes) {
    struct Case {
        int order;
        int shotAge;  // the action age of the shot
        int shotKind;
    };
    for (const Case& c : {Case{2, 68, 6}, Case{3, 52, 7}}) {
        // FillShots leaves one free shot slot or none. With none there is no shot and no shake,
        // yet order 3 still sets the flash timer.
        for (int freeSlots : {1, 0}) {
            SetUp();
            FillShots(freeSlots);
            StartAction(c.order);
            Update(c.shotAge);
            EXPECT_EQ(LiveShots(c.shotKind), freeSlots) << c.order;
            EXPECT_EQ(StageState.StageCamera.ShakeAmplitude != 0, freeSlots == 1) << c.order;
            EXPECT_EQ(StageState.StageCamera.FlashTimer != 0, c.order == 3);
        }
    }
}

TEST_F(CompanionTest, TheCarryCatchesAFallingHeroineAndTossesAStandingOne) {
    // Standing within reach: tossed up.
    StagePools.CompanionRecord.x = StagePools.HeroineRecord.x;
    StagePools.CompanionRecord.y = StagePools.HeroineRecord.y + 16.0f;
    // The companion sits 16 px under her, so she is within reach while standing.
    StartAction(4);
    Update(1);
    EXPECT_EQ(StagePools.HeroineRecord.flag, 1);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, -8.0f);
    EXPECT_EQ(StageState.HeroineSide.CarryMode, 0);
    // Falling within reach: caught and carried beside her.
    StagePools.HeroineRecord.vy = 2.0f;
    // vy 2 counts as falling. Facing 1 puts the caught companion 12 px to her left and resets the
    // action's age.
    StagePools.HeroineRecord.facing = 1;
    Update(1);
    EXPECT_EQ(StageState.HeroineSide.CarryMode, 1);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, 0.0f);
    EXPECT_EQ(StagePools.CompanionRecord.age, 0);
    EXPECT_FLOAT_EQ(StagePools.CompanionRecord.x, StagePools.HeroineRecord.x - 12.0f);
    EXPECT_FLOAT_EQ(StagePools.CompanionRecord.y, StagePools.HeroineRecord.y + 16.0f);
}

TEST_F(CompanionTest, TheCarryGivesUpAt128AndEndsAt600) {
    // She hangs out of reach in the air: it waits under her and gives up.
    StagePools.HeroineRecord.flag = 1;
    StagePools.HeroineRecord.y = 300.0f;
    StartAction(4);
    Update(127);
    EXPECT_EQ(StagePools.CompanionRecord.state, 4);
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.state, 1);

    SetUp();
    StagePools.HeroineRecord.flag = 1;
    StagePools.HeroineRecord.state = HeroineAir;
    StartAction(4);
    // Carrying from the start, the carry lasts 600 updates, then clears CarryMode and idles.
    StageState.HeroineSide.CarryMode = 1;
    Update(599);
    EXPECT_EQ(StagePools.CompanionRecord.state, 4);
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.state, 1);
    EXPECT_EQ(StageState.HeroineSide.CarryMode, 0);

    // A knock-back ends it at once.
    SetUp();
    StartAction(4);
    StageState.HeroineSide.CarryMode = 1;
    StagePools.HeroineRecord.state = HeroineKnockback;
    Update(1);
    EXPECT_EQ(StageState.HeroineSide.CarryMode, 0);
}

TEST_F(CompanionTest, AJumpPressDuringTheCarryLaunchesHerByTheHeldDirections) {
    struct Case {
        int mask;
        int facing;
        int angle;
    };
    // Angles run on a 256-step circle: 0 right, 32 up-right, 128 left, 160 down-left, 192 down. Up
    // and down cancel to her facing, and no direction while facing right gives 0.
    for (const Case& c : {Case{kRight | kUp, 0, 32}, Case{kLeft | kDown, 0, 160},
                          Case{kUp | kDown, 1, 128}, Case{kDown, 0, 192}, Case{0, 0, 0}}) {
        SetUp();
        StartAction(4);
        StageState.HeroineSide.CarryMode = 1;
        StagePools.HeroineRecord.flag = 1;
        StagePools.HeroineRecord.facing = static_cast<std::uint8_t>(c.facing);
        Hold(c.mask | kB1);
        Update(1);
        EXPECT_EQ(StagePools.CompanionRecord.kind, 6);
        EXPECT_EQ(StagePools.HeroineRecord.state, HeroineGroundAction);
        EXPECT_EQ(StagePools.HeroineRecord.kind, ActionLaunched);
        EXPECT_EQ(StagePools.HeroineRecord.angle, c.angle) << c.mask;
    }
}

TEST_F(CompanionTest, AnUnfusedRitualKnocksTheHeroineBackAt816AndDefeatsHerAt912) {
    StartAction(5);
    // After 816 updates without a fuse, the kind turns to 7, she is knocked back, and the camera
    // turns to the companion (mode 2).
    Update(816);
    EXPECT_EQ(StagePools.CompanionRecord.kind, 7);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
    EXPECT_EQ(StageState.StageCamera.CameraFocusMode, 2);
    // Ninety-six frames after 816, at 912, she is defeated, with value 0, vy -8 and achievement 9
    // set.
    Update(95);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
    Update(1);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineDefeat);
    EXPECT_EQ(StagePools.HeroineRecord.value, 0);
    EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, -8.0f);
    EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[9], 1);
}

TEST_F(CompanionTest, AFusedRitualEndsAt920WithoutHarm) {
    StartAction(5);
    Update(816);
    // The heroine fused in time (her FuseCompanion sets the companion's age to 820).
    SetUp();
    StartAction(5);
    // After 815 updates she takes the fuse action, so on the 816th update the kind stays 5.
    Update(815);
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionFuseCompanion;
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.kind, 5);
    // This is set by hand as her FuseCompanion would set it; 100 more updates reach 920.
    StagePools.CompanionRecord.age = 820;
    Update(99);
    EXPECT_EQ(StagePools.CompanionRecord.state, 4);
    Update(1);
    EXPECT_EQ(StagePools.CompanionRecord.state, 1);
    // She keeps the fuse action, and emote slot 1 shows kind 1.
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineGroundAction);
    EXPECT_EQ(StagePools.EmoteSlots[1].kind, 1);
}

TEST_F(CompanionTest, TheRitualDrawsFourSparksOfTwoDrawsEveryFourthFrame) {
    StartAction(5);
    // At age 96 the ritual's value is 300.
    Update(96);
    EXPECT_EQ(StagePools.CompanionRecord.value, 300);
    standin::Reset();
    Update(4);  // ages 97 to 100: only 98 has age mod 4 = 2
    // Each of the four sparks draws from 24 then 63, and each is an effect of kind 23.
    EXPECT_EQ(Draws(), (std::vector<int>{24, 63, 24, 63, 24, 63, 24, 63}));
    EXPECT_EQ(LiveEffectsOfKind(23), 4);
}

TEST_F(CompanionTest, TheHeroineDrainsTheRitualOnlyCloseByWhileAKindEightActorLives) {
    StartAction(5);
    StagePools.CompanionRecord.age = 100;
    StagePools.CompanionRecord.x = StagePools.HeroineRecord.x + 90.0f;
    StagePools.CompanionRecord.y = StagePools.HeroineRecord.y;
    StagePools.ActorPool[0].state = 1;
    StagePools.ActorPool[0].kind = 8;
    // The actors' own test decides whether a kind-8 actor lives; the range is 96 px.
    const bool kindEightLives = AnyLiveKind8Actor();
    EXPECT_EQ(IsInCompanionActionRange(&StagePools.HeroineRecord), kindEightLives);
    StagePools.CompanionRecord.x = StagePools.HeroineRecord.x + 97.0f;
    EXPECT_FALSE(IsInCompanionActionRange(&StagePools.HeroineRecord));
    StagePools.CompanionRecord.x = StagePools.HeroineRecord.x;
    // At age 96 it is out of range even at her own x.
    StagePools.CompanionRecord.age = 96;
    EXPECT_FALSE(IsInCompanionActionRange(&StagePools.HeroineRecord));
}

}  // namespace
}  // namespace gametest::companion_test
