// The shot pool: spawning by held directions and powered volleys, every kind's life and motion,
// the strike rules by kind on fixture actors, the catch, the base strikes and their releases,
// and the heroine's shot count falling once however a bullet ends.
#include <gtest/gtest.h>

#include "tests/game/player_fixture.h"

namespace gametest::shots_test {
namespace {

// Most shots spawn here, and actors placed at the same spot are struck at zero distance.
constexpr float kShotX = 600.0f;
constexpr float kShotY = 300.0f;

class ShotsTest : public PlayerTest {
protected:
    // Resets the pool slot, marks it live with state 1, and seeds trailX/trailY[0] with the
    // truncated position. It returns the pool entry so that tests can tune its fields.
    static ActorRecord& MakeShot(int slot, int kind, float x = kShotX, float y = kShotY) {
        ActorRecord& s = StagePools.ShotPool[slot];
        s = ActorRecord{};
        s.state = 1;
        s.kind = static_cast<std::uint8_t>(kind);
        s.x = x;
        s.y = y;
        s.trailX[0] = static_cast<std::int16_t>(x);
        s.trailY[0] = static_cast<std::int16_t>(y);
        return s;
    }
    // Makes a live kind-1 actor whose owner field is its own slot number. value is the figure that
    // strikes reduce in these tests.
    static ActorRecord& MakeActor(int slot, float x, float y, int value) {
        ActorRecord& a = StagePools.ActorPool[slot];
        a = ActorRecord{};
        a.state = 1;
        a.kind = 1;
        a.value = value;
        a.owner = static_cast<std::uint16_t>(slot);
        a.x = x;
        a.y = y;
        return a;
    }
    // Updates until slot 0 is freed; the number of updates it took, or -1 after `limit`.
    static int UpdatesUntilFreed(int limit) {
        // Counting starts at 1, so the result equals the number of UpdateShots calls, including
        // the one that freed the slot.
        for (int n = 1; n <= limit; ++n) {
            UpdateShots();
            if (StagePools.ShotPool[0].state == 0) return n;
        }
        return -1;
    }
};

TEST_F(ShotsTest, EveryKindLivesItsNumberOfFrames) {
    struct Case {
        int kind;
        int state;
        int owner;
        int link;
        int updates;  // freed on this update: the first whose starting age passes the limit
    };
    // Companion kinds 5 ride on the companion; kind 6 stands with vx 0; kind 2 is fading
    // (three frames of only counting, then until its age passes 8).
    for (const Case& c :
         {Case{1, 1, 0, 1, 50}, Case{4, 1, 0, 0, 74}, Case{5, 1, 1, 0, 38}, Case{6, 1, 1, 0, 182},
          Case{7, 1, 1, 0, 482}, Case{9, 1, 1, 0, 10}, Case{2, 2, 0, 0, 10}}) {
        // Each case re-runs the fixture set-up so pools and counters start fresh.
        SetUp();
        ActorRecord& s = MakeShot(0, c.kind);
        s.state = static_cast<std::uint8_t>(c.state);
        s.owner = static_cast<std::uint16_t>(c.owner);
        s.link = static_cast<std::uint16_t>(c.link);
        // Only bullets of kind 1 start with a count of 1. The check afterwards requires it to
        // reach 0 for them, and to stay at 0 for every other kind.
        StageState.HeroineSide.HeroineShotCount = c.kind == 1 ? 1 : 0;
        EXPECT_EQ(UpdatesUntilFreed(600), c.updates) << "kind " << c.kind;
        EXPECT_EQ(StageState.HeroineSide.HeroineShotCount, 0);
    }
}

// After two updates vy is 1.0, so gravity adds 0.5 per update and y has moved 0.5 then 1.0. x
// moves by vx 2 each update, 4 in all, and trailY[0] holds 300, the truncated 300.5.
TEST_F(ShotsTest, BulletsFallBlastsWaitAndSpeedUpHomingShotsGainSpeed) {
    ActorRecord& bullet = MakeShot(0, 1);
    bullet.vx = 2.0f;
    UpdateShots();
    UpdateShots();
    EXPECT_FLOAT_EQ(bullet.vy, 1.0f);
    EXPECT_FLOAT_EQ(bullet.y, kShotY + 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(bullet.x, kShotX + 4.0f);
    EXPECT_EQ(bullet.trailY[0], static_cast<int>(kShotY + 0.5f));

    SetUp();
    ActorRecord& blast = MakeShot(0, 6);
    blast.owner = 1;
    blast.vx = 4.0f;
    // With cooldown 3, the blast neither moves nor ages for three updates before its age starts
    // counting.
    blast.cooldown = 3;
    for (int i = 0; i < 3; ++i) UpdateShots();
    EXPECT_FLOAT_EQ(blast.x, kShotX);
    EXPECT_EQ(blast.age, 0);
    for (int i = 0; i < 33; ++i) UpdateShots();  // ages 0 to 32 move at 4
    EXPECT_FLOAT_EQ(blast.x, kShotX + 33 * 4.0f);
    UpdateShots();  // age 33: 4 x 1.1
    EXPECT_FLOAT_EQ(blast.vx, 4.0f * 1.1f);

    SetUp();
    ActorRecord& homing = MakeShot(0, 4);
    homing.speed = 1.0f;
    for (int i = 0; i < 7; ++i) UpdateShots();  // ages 5 and 6 add 0.02 each
    EXPECT_FLOAT_EQ(homing.speed, 1.0f + 0.02f + 0.02f);
    // With no actor to home on, link becomes 9999, and vx equals speed, so the shot heads straight
    // along angle 0.
    EXPECT_EQ(homing.link, 9999);  // no actor to home on
    EXPECT_FLOAT_EQ(homing.vx, homing.speed);
}

TEST_F(ShotsTest, TheShotCountFallsOnceHoweverABulletEnds) {
    struct Case {
        const char* how;
        float x, y, vx, vy;
        int link;
        bool actor;
    };
    // The four cases end the bullet by striking an actor, by moving down into the map at y 945, by
    // leaving the bounds at x 1320, and by ageing out as a powered shot (link 1).
    for (const Case& c : {Case{"strike", kShotX, kShotY, 0, 0, 0, true},
                          Case{"map", kShotX, 945.0f, 0, 10.0f, 0, false},
                          Case{"bounds", 1320.0f, kShotY, 10.0f, 0, 0, false},
                          Case{"powered age", kShotX, kShotY, 0, 0, 1, false}}) {
        SetUp();
        ActorRecord& s = MakeShot(0, 1, c.x, c.y);
        s.vx = c.vx;
        s.vy = c.vy;
        s.link = static_cast<std::uint16_t>(c.link);
        if (c.actor) MakeActor(3, kShotX, kShotY, 5);
        StageState.HeroineSide.HeroineShotCount = 1;
        EXPECT_GT(UpdatesUntilFreed(60), 0) << c.how;
        // Ten extra updates after the bullet is freed must not lower the count again, so it ends
        // at exactly 0 and never below.
        for (int i = 0; i < 10; ++i) UpdateShots();
        EXPECT_EQ(StageState.HeroineSide.HeroineShotCount, 0) << c.how;
    }
}

// Of the six actors, slots 0, 1 and 5 are caught. Slot 2 at exactly 48 px is not, slot 3 (special
// 1) is skipped, and slot 4 is already held.
TEST_F(ShotsTest, ACatchTakesEveryOrdinaryCreatureWithin48PixelsInOneFrame) {
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionGather;
    // The field sits at (x + 28, y - 16) in front of her.
    const float fx = StagePools.HeroineRecord.x + 28.0f;
    const float fy = StagePools.HeroineRecord.y - 16.0f;
    MakeShot(0, 2, fx, fy);
    MakeActor(0, fx, fy + 30.0f, 5);      // 30 below
    MakeActor(1, fx + 47.0f, fy, 5);      // 47: inside
    MakeActor(2, fx - 48.0f, fy, 5);      // 48: outside
    MakeActor(3, fx, fy, 5).special = 1;  // the field creature: not for catching
    MakeActor(4, fx, fy, 5).state = 8;    // already held
    MakeActor(5, fx + 10.0f, fy, 5);
    // The field's own sparkle (age 0 is a multiple of 8) draws first.
    ScriptDraws({0, 3, 0, 5});
    UpdateShots();
    const int held[] = {0, 1, 5};
    for (int slot : held) {
        EXPECT_EQ(StagePools.ActorPool[slot].state, 8) << slot;
        EXPECT_EQ(StagePools.ActorPool[slot].link, 0);
        EXPECT_EQ(StagePools.ActorPool[slot].value, 5);
    }
    EXPECT_EQ(StagePools.ActorPool[2].state, 1);
    EXPECT_EQ(StagePools.ActorPool[3].state, 1);
    // A catch sets the heroine's cooldown to 3.
    EXPECT_EQ(StagePools.HeroineRecord.cooldown, 3);
    EXPECT_EQ(Draws(), (std::vector<int>{255, 12, 1, 16, 12, 1, 16, 12, 1, 16}));
    // The first: speed 0.3 + 4.0; the shot lies straight up (192): 1 - 192 + (5 + 16) = 86.
    const ActorRecord& first = StagePools.ActorPool[0];
    EXPECT_FLOAT_EQ(first.speed, 4.3f);
    EXPECT_EQ(first.angle, 86);
    EXPECT_FLOAT_EQ(first.vx, CosineTable[86] / 256.0f * 4.3f / 2.0f);
    EXPECT_EQ(StagePools.ShotPool[0].state, 1);  // the field goes on
}

// Fields up to lastLap set up the case, valueAfter and those after it are the expected results,
// and training is checked against CompanionRecord.timer.
struct StrikeCase {
    const char* name;
    int shotKind;
    int special;
    int value;
    int state;
    int age;
    int shotCooldown;
    int lastLap;
    // expectations
    int valueAfter;
    int stateAfter;
    bool shotLives;
    int training;
};

// For example, a bullet takes a value-5 actor to 4 and is freed. A bullet on a value-1 actor downs
// it, giving state 7 with value reset to 5. A bullet on a downed value-1 actor finishes it at
// value 0, state 0.
TEST_F(ShotsTest, EachKindStrikesByItsRule) {
    const StrikeCase cases[] = {
        {"bullet wounds", 1, 0, 5, 1, 0, 0, 0, 4, 1, false, 0},
        {"bullet downs", 1, 0, 1, 1, 0, 0, 0, 5, 7, false, 0},
        {"bullet finishes the downed", 1, 0, 1, 7, 0, 0, 0, 0, 0, false, 0},
        {"homing hits 10", 4, 0, 10, 1, 0, 0, 0, 5, 7, false, 0},
        {"homing on a boss hits 4", 4, 1, 10, 1, 0, 0, 0, 6, 1, false, 0},
        {"punch on a boss", 5, 1, 100, 1, 0, 0, 0, 59, 1, false, 0},
        {"punch stuns", 5, 0, 5, 1, 0, 0, 0, 5, 7, true, 0},
        {"punch leaves the downed", 5, 0, 5, 7, 0, 0, 0, 4, 7, true, 0},
        {"blast on the guardian", 6, 2, 100, 1, 0, 0, 2, 59, 1, true, 1},
        {"guardian before the last lap", 6, 2, 100, 1, 0, 0, 1, 100, 1, true, 0},
        {"blast skips a downed at age 6", 6, 0, 5, 7, 6, 0, 0, 5, 7, true, 0},
        {"blast strikes a downed at age 7", 6, 0, 5, 7, 7, 0, 0, 5, 7, true, 1},
        {"field on the field creature", 7, 1, 100, 1, 0, 0, 0, 93, 1, true, 1},
        {"field holds off bosses while cooling", 7, 1, 100, 1, 0, 3, 0, 100, 1, true, 0},
        {"field on a downed before age 8", 7, 0, 5, 7, 7, 0, 0, 5, 7, true, 0},
        {"end blast stuns", 9, 0, 5, 1, 0, 0, 0, 5, 7, true, 2},
        // 300 - 1 - 200, then the blast it leaves in slot 1 strikes in the same pass (- 1 - 24).
        {"launch strike on a boss", 8, 1, 300, 1, 0, 0, 0, 74, 1, false, 3},
    };
    for (const StrikeCase& c : cases) {
        SetUp();
        StageState.Laps.LastLapState = c.lastLap;
        ActorRecord& shot = MakeShot(0, c.shotKind);
        // Kinds 5 and above are given owner 1, as the companion-side cases elsewhere in this file
        // use.
        shot.owner = c.shotKind >= 5 ? 1 : 0;
        shot.cooldown = static_cast<std::int16_t>(c.shotCooldown);
        if (c.shotKind == 1) StageState.HeroineSide.HeroineShotCount = 1;
        if (c.shotKind == 5) {
            // The punch sits 8 px in front of the companion.
            StagePools.CompanionRecord.x = kShotX - 8.0f;
            StagePools.CompanionRecord.y = kShotY;
        }
        if (c.shotKind == 8) {
            // It rides on the companion beside the launched heroine.
            StagePools.HeroineRecord.state = HeroineGroundAction;
            StagePools.HeroineRecord.kind = ActionLaunched;
            StagePools.CompanionRecord.x = kShotX;
            StagePools.CompanionRecord.y = kShotY + 4.0f;
            StagePools.CompanionRecord.state = 4;
            StagePools.CompanionRecord.kind = 6;
            StageState.HeroineSide.CarryMode = 1;
        }
        ActorRecord& a = MakeActor(7, kShotX, kShotY, c.value);
        a.special = static_cast<std::uint8_t>(c.special);
        a.state = static_cast<std::uint8_t>(c.state);
        a.age = c.age;
        // One pass must apply the whole strike, including any shot the strike leaves behind.
        UpdateShots();
        EXPECT_EQ(a.value, c.valueAfter) << c.name;
        EXPECT_EQ(a.state, c.stateAfter) << c.name;
        EXPECT_EQ(StagePools.ShotPool[0].state != 0, c.shotLives) << c.name;
        EXPECT_EQ(StagePools.CompanionRecord.timer, c.training) << c.name;
        // After the launch strike the heroine is airborne at vy -8, CarryMode is cleared, and
        // LiveShots(9) reports the blast left in slot 1.
        if (c.shotKind == 8) {
            EXPECT_EQ(StagePools.HeroineRecord.state, HeroineAir);
            EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, -8.0f);
            EXPECT_EQ(StageState.HeroineSide.CarryMode, 0);
            EXPECT_EQ(LiveShots(9), 1);
        }
        // The end blast sets 8 frames of hit stop and marks its link as 1.
        if (c.shotKind == 9) {
            EXPECT_EQ(FrameLoop.HitStopFrames, 8);
            EXPECT_EQ(StagePools.ShotPool[0].link, 1);
        }
    }
}

// In every case the bullet stays live. Untouchable, shielded and kind-10 actors are left
// unchanged, while actors of kinds 9 and 12 are freed, kind 12 with a single 255 draw.
TEST_F(ShotsTest, ShotsPassOverWhatCannotBeStruckAndFreeShotsAndCrystals) {
    struct Case {
        const char* name;
        int actorKind;
        int timer;
        int value;
        int valueAfter;
        int stateAfter;
        std::vector<int> draws;
    };
    for (const Case& c :
         {Case{"untouchable", 1, 0, 999999, 999999, 1, {}}, Case{"shielded", 1, 3, 5, 5, 1, {}},
          Case{"kind 10", 10, 0, 5, 5, 1, {}}, Case{"an enemy shot is freed", 9, 0, 5, 5, 0, {}},
          Case{"kind 12 is freed with a spark", 12, 0, 5, 5, 0, {255}}}) {
        SetUp();
        standin::Reset();
        MakeShot(0, 1);
        StageState.HeroineSide.HeroineShotCount = 1;
        ActorRecord& a = MakeActor(2, kShotX, kShotY, c.value);
        a.kind = static_cast<std::uint8_t>(c.actorKind);
        a.timer = static_cast<std::int16_t>(c.timer);
        UpdateShots();
        EXPECT_EQ(a.value, c.valueAfter) << c.name;
        EXPECT_EQ(a.state, c.stateAfter) << c.name;
        EXPECT_EQ(StagePools.ShotPool[0].state, 1)
            << c.name;  // a bullet goes only by the common ending
        EXPECT_EQ(Draws(), c.draws) << c.name;
    }
}

// The met creature's speed is 10 + 2 = 12, and vx -12 sends it back toward the first. The first
// turns to angle 0 at its own speed of 10, gets timer 64, and its shot stays live.
TEST_F(ShotsTest, AThrownCreatureThrowsWhatItMeetsOrWoundsABoss) {
    ActorRecord& thrown = MakeActor(2, kShotX, kShotY, 5);
    thrown.state = 9;
    thrown.speed = 10.0f;
    MakeShot(0, 3).link = 2;
    ActorRecord& met = MakeActor(5, kShotX + 10.0f, kShotY, 5);
    UpdateShots();
    // The creature it meets is thrown too, back toward the first; the first turns toward it.
    EXPECT_EQ(met.state, 9);
    EXPECT_EQ(met.value, 5);
    EXPECT_EQ(met.link, 0);
    EXPECT_FLOAT_EQ(met.speed, 12.0f);
    EXPECT_EQ(met.angle, 128);
    EXPECT_FLOAT_EQ(met.vx, -12.0f);
    EXPECT_EQ(met.cooldown, 4);
    EXPECT_EQ(thrown.angle, 0);
    EXPECT_FLOAT_EQ(thrown.vx, 10.0f);
    EXPECT_EQ(thrown.timer, 64);
    EXPECT_EQ(StagePools.ShotPool[0].state, 1);
    // Two sparks at the creature met, then the new throw's speed.
    EXPECT_EQ(Draws(), (std::vector<int>{255, 255, 16}));

    // On the field creature: 1 + 19, then 3 more; the thrown one is stunned; the shot goes.
    SetUp();
    ActorRecord& rider = MakeActor(2, kShotX, kShotY, 5);
    rider.state = 9;
    MakeShot(0, 3).link = 2;
    // The boss sits 80 px away and is still struck: its value drops from 100 to 77, and the rider
    // is stunned to state 7.
    ActorRecord& boss = MakeActor(5, kShotX + 80.0f, kShotY, 100);
    boss.special = 1;
    UpdateShots();
    EXPECT_EQ(boss.value, 77);
    EXPECT_EQ(boss.cooldown, 0);
    EXPECT_EQ(rider.state, 7);
    EXPECT_EQ(rider.timer, 64);
    EXPECT_EQ(StagePools.ShotPool[0].state, 0);
    // The creature it rides is gone (or not thrown any more): the shot goes with it.
    SetUp();
    // A link of 600 points past the actor pool, so the shot is freed on the first update.
    MakeShot(0, 3).link = 600;
    UpdateShots();
    EXPECT_EQ(StagePools.ShotPool[0].state, 0);
}

// Worked cases: 621.9 truncates to 621, giving a difference of 21 and a strike. 577.5 truncates to
// 577, giving -23, and 529 ≥ 484. 30000² = 900,000,000 still fits in 32 bits, so there is no
// strike. 65536² = 2³² wraps to 0, so the shot strikes.
TEST_F(ShotsTest, TheReachIsTheWrappingSquareOfTruncatedDifferences) {
    struct Case {
        float dx;
        bool struck;
    };
    // A bullet reaches 22: 21 x 21 = 441 < 484. Positions are truncated before they are
    // subtracted, and the squares wrap in 32 bits, so 65,536 px squares to 0.
    for (const Case& c : {Case{21.0f, true}, Case{21.9f, true}, Case{22.0f, false},
                          Case{-22.5f, false}, Case{30000.0f, false}, Case{65536.0f, true}}) {
        SetUp();
        MakeShot(0, 1);
        StageState.HeroineSide.HeroineShotCount = 1;
        ActorRecord& a = MakeActor(1, kShotX + c.dx, kShotY, 5);
        UpdateShots();
        EXPECT_EQ(a.value == 4, c.struck) << c.dx;
    }
}

// A powered bullet that takes a boss's last point downs it as any finishing strike does (state 7,
// value 0): left in its state with no life, no strike could reach it again and it never fell.
TEST_F(ShotsTest, APoweredBulletDownsABossItFinishes) {
    // With LastLapState 2, the guardian (special 2) can be struck as well as special 1.
    // InvocationFrames 100 powers the bullet, and the finishing strike resets the actor's age to 0
    // and adds 10 to the run score.
    for (const int special : {1, 2}) {
        SetUp();
        StageState.Laps.LastLapState = 2;
        StageState.HeroineSide.InvocationFrames = 100;
        MakeShot(0, 1);
        StageState.HeroineSide.HeroineShotCount = 1;
        ActorRecord& a = MakeActor(7, kShotX, kShotY, 1);
        a.special = static_cast<std::uint8_t>(special);
        a.age = 30;
        UpdateShots();
        EXPECT_EQ(a.value, 0) << special;
        EXPECT_EQ(a.state, 7) << special;
        EXPECT_EQ(a.age, 0) << special;
        EXPECT_EQ(StagePools.ShotPool[0].state, 0) << special;
        EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, 10u) << special;
    }
}

// With gauge 99999, the raised gauge is 100011, and 100011² = 10,002,200,121 exceeds 32 bits.
// Divided by 10000 it gives 1,000,220, which is capped at 1,000,000; the 500 case gives 512² /
// 10000 = 26.
TEST_F(ShotsTest, APoweredKillScoresTheSquareOfTheGaugeInSixtyFourBits) {
    struct Case {
        int gauge;
        std::uint32_t score;  // min(1,000,000, (gauge + 12)^2 / 10000) + 10
    };
    for (const Case& c : {Case{500, 26 + 10}, Case{9999, 10022 + 10}, Case{99999, 1000000 + 10}}) {
        SetUp();
        StageState.HeroineSide.InvocationFrames = 100;
        StagePools.HeroineRecord.value = c.gauge;
        MakeShot(0, 1).link = 1;
        StageState.HeroineSide.HeroineShotCount = 1;
        ActorRecord& a = MakeActor(4, kShotX, kShotY, 1);
        UpdateShots();
        EXPECT_EQ(a.state, 0);
        EXPECT_EQ(StagePools.HeroineRecord.value, c.gauge + 12);
        EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, c.score) << c.gauge;
    }
    // The score stops at 999,999,999.
    SetUp();
    // Starting 4 below the cap, the kill's points are clamped, so the score ends at 999,999,999
    // and does not wrap.
    SettingsAndProgress.CurrentRunRecord.runScore = 999999995;
    MakeShot(0, 1);
    MakeActor(4, kShotX, kShotY, 1);
    UpdateShots();
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, 999999999u);
}

// Kind 7 adds 20 per strike. Crossing 1000 releases two creatures at angle 0, reaching 2000
// releases them at angle 1 (1990 + 20 is held at 2000), and a nonzero lockout blocks the raise
// entirely.
TEST_F(ShotsTest, CompanionBlastsRaiseABasesBonusAndReleaseItsCreaturesAtHalfAndFull) {
    struct Case {
        int shotKind;
        int bonus;
        int lockout;
        int bonusAfter;
        int releaseAngle;  // -1: no release
    };
    for (const Case& c :
         {Case{7, 980, 0, 1000, 0}, Case{7, 960, 0, 980, -1}, Case{7, 1990, 0, 2000, 1},
          Case{7, 2000, 0, 2000, -1}, Case{7, 500, 1, 500, -1}, Case{8, 0, 0, 1000, 0},
          Case{6, 1900, 0, 2000, 1}, Case{9, 500, 0, 1000, 0}}) {
        SetUp();
        ActorRecord& shot = MakeShot(0, c.shotKind);
        shot.owner = 1;
        if (c.shotKind == 8) StagePools.HeroineRecord.state = HeroineGroundAction;
        StagePools.CompanionRecord.x = kShotX;
        StagePools.CompanionRecord.y = kShotY + 4.0f;
        LiveBase& base = StagePools.LiveBases[6];
        base.state = 2;
        base.slot = 6;
        base.x = kShotX;
        base.y = kShotY;
        base.bonus = static_cast<std::int16_t>(c.bonus);
        base.strikeLockout = static_cast<std::uint8_t>(c.lockout);
        UpdateShots();
        EXPECT_EQ(base.bonus, c.bonusAfter) << c.shotKind << " " << c.bonus;
        // A release is counted as live effects of kind 24 or 25, and each release produces exactly
        // two.
        int released = 0;
        for (const ActorRecord& e : StagePools.EffectPool) {
            if (e.state == 0 || (e.kind != 24 && e.kind != 25)) continue;
            released += 1;
            EXPECT_EQ(e.angle, c.releaseAngle);
        }
        EXPECT_EQ(released, c.releaseAngle < 0 ? 0 : 2);
        if (c.bonusAfter != c.bonus) {
            // The lockout set on a raise is indexed by shotKind - 6, so kinds 6, 7, 8 and 9 set 6,
            // 6, 8 and 24 frames.
            const int lockouts[] = {6, 6, 8, 24};
            EXPECT_EQ(base.strikeLockout, lockouts[c.shotKind - 6]);
        }
    }
}

// Down is ignored on the ground: kDown with facing 0 aims like no input at all (angle 16, offset
// 16, -4). Holding up with a side direction overwrites facing, to 0 for right and 1 for left.
TEST_F(ShotsTest, SpawnedBulletsAimByTheHeldDirections) {
    struct Case {
        int mask;
        int facing;
        bool airborne;
        int angle;  // with the spread draw 6, which adds nothing
        float dx, dy;
        int facingAfter;
    };
    for (const Case& c :
         {Case{0, 0, false, 16, 16, -4, 0}, Case{kUp, 1, false, 68, -2, -18, 1},
          Case{kUp | kRight, 1, true, 40, 18, -4, 0}, Case{kUp | kLeft, 0, false, 88, -24, -8, 1},
          Case{kDown, 1, true, 188, -6, 12, 1}, Case{kDown, 0, false, 16, 16, -4, 0},
          Case{kDown | kLeft, 0, true, 152, -6, 10, 1}}) {
        SetUp();
        standin::Reset();
        Hold(c.mask);
        StagePools.HeroineRecord.facing = static_cast<std::uint8_t>(c.facing);
        StagePools.HeroineRecord.flag = c.airborne ? 1 : 0;
        ScriptDraws({6});
        // Every spawn raises the heroine's shot count to 1 and makes a single draw, recorded as
        // 11.
        SpawnShot(&StagePools.ShotPool[3], &StagePools.HeroineRecord, 1, 0);
        const ActorRecord& s = StagePools.ShotPool[3];
        EXPECT_EQ(s.angle, c.angle) << c.mask;
        EXPECT_FLOAT_EQ(s.x, StagePools.HeroineRecord.x + c.dx) << c.mask;
        EXPECT_FLOAT_EQ(s.y, StagePools.HeroineRecord.y + c.dy) << c.mask;
        EXPECT_EQ(StagePools.HeroineRecord.facing, c.facingAfter);
        EXPECT_EQ(StageState.HeroineSide.HeroineShotCount, 1);
        EXPECT_EQ(Draws(), std::vector<int>{11});
    }
}

TEST_F(ShotsTest, PoweredAndHomingSpawnsAndTheThrownRider) {
    // Powered, n = 0 at InvocationFrames 8: 246 - trunc(-4 sin 64) = 246 - 4.
    StageState.HeroineSide.InvocationFrames = 8;
    SpawnShot(&StagePools.ShotPool[0], &StagePools.HeroineRecord, 1, 0);
    EXPECT_EQ(StagePools.ShotPool[0].angle, 242);
    EXPECT_EQ(StagePools.ShotPool[0].link, 1);
    // The velocity equals CosineTable[242] / 256 × 12, so the powered speed is 12 and the table
    // stores values scaled by 256.
    EXPECT_FLOAT_EQ(StagePools.ShotPool[0].vx, CosineTable[242] / 256.0f * 12.0f);
    EXPECT_TRUE(Draws().empty());
    // Homing, n = 1, level: 60 + 226 = 286, plus the draw 8 minus 8, mod 256.
    ScriptDraws({8});
    SpawnShot(&StagePools.ShotPool[1], &StagePools.HeroineRecord, 4, 1);
    EXPECT_EQ(StagePools.ShotPool[1].angle, 30);
    EXPECT_FLOAT_EQ(StagePools.ShotPool[1].speed, 12.0f);
    EXPECT_EQ(Draws(), std::vector<int>{16});
    // Other kinds change nothing.
    StagePools.ShotPool[2] = ActorRecord{};
    // A kind-5 spawn is not handled here and leaves the zeroed slot with state 0.
    SpawnShot(&StagePools.ShotPool[2], &StagePools.HeroineRecord, 5, 0);
    EXPECT_EQ(StagePools.ShotPool[2].state, 0);

    struct Rider {
        int catcherSlot;
        int catcherOwner;
        bool made;
    };
    // The creature's holder and its owner are looked up; past the pool or the pair: no shot.
    for (const Rider& r : {Rider{7, 1, true}, Rider{300, 0, false}, Rider{7, 5, false}}) {
        StagePools.ShotPool[9] = ActorRecord{};
        StagePools.ShotPool[7].owner = static_cast<std::uint16_t>(r.catcherOwner);
        // Because creature is a copy outside the pool, link 42 on the made shot can only come from
        // the owner field that MakeActor sets to the slot number.
        ActorRecord creature = MakeActor(42, 100.0f, 200.0f, 5);
        creature.link = static_cast<std::uint16_t>(r.catcherSlot);
        SpawnShot(&StagePools.ShotPool[9], &creature, 3, 0);
        EXPECT_EQ(StagePools.ShotPool[9].state != 0, r.made)
            << r.catcherSlot << " " << r.catcherOwner;
        if (!r.made) continue;
        EXPECT_EQ(StagePools.ShotPool[9].link, 42);
        // The rider shot takes its owner, 1, from the holder shot in slot 7.
        EXPECT_EQ(StagePools.ShotPool[9].owner, 1);
        EXPECT_FLOAT_EQ(StagePools.ShotPool[9].x, 100.0f);
    }
}

TEST_F(ShotsTest, TheCatchFadesWhenSheStopsAndTheLaunchStrikeEndsInABlast) {
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionGather;
    ActorRecord& field = MakeShot(0, 2);
    UpdateShots();
    EXPECT_EQ(field.state, 1);
    // While she gathers, the field follows her at x + 28.
    EXPECT_FLOAT_EQ(field.x, StagePools.HeroineRecord.x + 28.0f);
    StagePools.HeroineRecord.state = HeroineStand;
    UpdateShots();
    // Once she stands, the field switches to state 2, the fading state, with its age reset.
    EXPECT_EQ(field.state, 2);
    EXPECT_EQ(field.age, 0);

    SetUp();
    StagePools.CompanionRecord.x = 700.0f;
    StagePools.CompanionRecord.y = 200.0f;
    StagePools.HeroineRecord.state = HeroineGroundAction;
    ActorRecord& strike = MakeShot(0, 8);
    strike.owner = 1;
    UpdateShots();
    // The launch strike sits 4 px above the companion: 200 - 4 = 196.
    EXPECT_FLOAT_EQ(strike.y, 196.0f);
    StagePools.HeroineRecord.state = HeroineAir;
    UpdateShots();
    // Freed, and the blast takes the first free slot: the same one.
    EXPECT_EQ(StagePools.ShotPool[0].kind, 9);
    EXPECT_EQ(StagePools.ShotPool[0].state, 1);
    EXPECT_FLOAT_EQ(StagePools.ShotPool[0].y, 196.0f);
}

}  // namespace
}  // namespace gametest::shots_test
