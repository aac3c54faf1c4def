// The actor pool: the spawners' fields and draws, the pool services, the map collision, the
// shared states, the creatures' senses, the enemy shots' lives and the hurt rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "game/stage/event_engine.h"
#include "tests/game/stage_fixture.h"

namespace gametest::actors_test {
namespace {

// One map cell is 32 pixels a side, which is where the 3840 figure in the comment comes from.
constexpr int kOpenMapCells = 120;  // an open map 3840 pixels square
// The map's width and height in pixels. The edge-clamp test writes its expected positions as
// offsets from this, so changing the cell count moves those expectations with it.
constexpr float kMapPixels = 32.0f * kOpenMapCells;

// Masking with 0xFF wraps any angle onto the table's 256 steps, so -1 reads entry 255 and 257
// reads entry 1. Dividing by 256 turns the table's entries into a float. Expected velocities are
// built from these same two tables, so they match the code under test without any tolerance for a
// different cosine.
float Cos(int angle) {
    return CosineTable[angle & 0xFF] / 256.0f;
}
// The same wrap and scale as Cos, applied to the sine table.
float Sin(int angle) {
    return SineTable[angle & 0xFF] / 256.0f;
}

// A fixture shared by every test in this file. It runs the stage fixture's set-up first and then
// forces the fields that the actor code branches on, so each test starts in the stage scene, on
// frame 0 of stage 0, with no clear, hurt, invocation or grace counters running.
class ActorsTest : public StageTest {
protected:
    // The base set-up must run first; the assignments that follow would otherwise be overwritten
    // by it.
    void SetUp() override {
        StageTest::SetUp();
        // Several hurt rules check the scene; setting SceneStage here lets hurt apply by default.
        // The no-harm test switches the scene away to show it does not.
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 0;
        FrameLoop.StageIndex = 0;
        StageState.Laps.StageClearCounter = 0;
        StageState.ActorSide.MarkedSpawnCounter = 0;
        StageState.ActorSide.FieldCreatureLive = 0;
        StageState.ActorSide.HurtThisStage = 0;
        StageState.HeroineSide.InvocationFrames = 0;
        StageState.HeroineSide.GraceFrames = 0;
        // A 120 by 120 map with no tiles set, so nothing collides unless a test calls SetTile.
        StageMap.SizeX = StageMap.SizeY = kOpenMapCells;
        // Giving sound effect i the handle 100 + i lets SoundsOf recover which effect a recorded
        // PlaySoundHandle call played.
        for (int i = 0; i < kSoundEffectCount; ++i) Assets.SoundEffectHandles[i] = 100 + i;
        Assets.BgmHandle = 77;
        // The heroine stands far from everything unless a test moves her.
        StagePools.HeroineRecord.x = 3000;
        StagePools.HeroineRecord.y = 3000;
        // The heroine's value field is the gauge that the hurt rules scale. 500 is well above the
        // fatal level of 99 that HurtRules checks, so a hit here is never fatal.
        StagePools.HeroineRecord.value = 500;
        StagePools.HeroineRecord.state = HeroineStand;
    }

    // Clears a pool slot and places an actor in it. The first trail entry is seeded with the
    // position truncated to int16. Owner is set to the slot's own index. baseLink 255 marks the
    // actor as having no base, which the wandering test relies on in its "no base" case. The
    // reference is returned so a caller can set one more field in the same expression, as in
    // Place(...).vx = 3.
    static ActorRecord& Place(int slot, int kind, int state, float x, float y) {
        ActorRecord& a = StagePools.ActorPool[slot];
        a = ActorRecord{};
        a.kind = static_cast<std::uint8_t>(kind);
        a.state = static_cast<std::uint8_t>(state);
        a.x = x;
        a.y = y;
        a.trailX[0] = static_cast<std::int16_t>(x);
        a.trailY[0] = static_cast<std::int16_t>(y);
        a.owner = static_cast<std::uint16_t>(slot);
        a.baseLink = 255;
        return a;
    }
    // Every slot gets a nonzero state. The tests treat state 0 as a free slot, so afterwards no
    // spawn can find room.
    static void FillPool() {
        for (ActorRecord& a : StagePools.ActorPool) a.state = 1;
    }
    // Clears a live base and gives it the position (500, 300) and specialEvery 32. The spawner
    // tests derive their expected numbers from these defaults, for example x = 500 - 4 + 3 = 499,
    // and KindAndMark relies on the 32.
    static LiveBase& Base(int slot, int type, int state) {
        LiveBase& b = StagePools.LiveBases[slot];
        b = LiveBase{};
        b.slot = static_cast<std::uint16_t>(slot);
        b.type = static_cast<std::uint8_t>(type);
        b.state = static_cast<std::uint8_t>(state);
        b.x = 500;
        b.y = 300;
        b.specialEvery = 32;
        return b;
    }
    // Counts recorded sound calls for one effect by matching the exact text "PlaySoundHandle(<100
    // + effect>,1,1)". A call made with other arguments, or recorded in a different format, would
    // not be counted.
    static int SoundsOf(int effect) {
        const std::vector<std::string> calls = standin::CallsOf("PlaySoundHandle");
        return static_cast<int>(
            std::count(calls.begin(), calls.end(),
                       "PlaySoundHandle(" + std::to_string(100 + effect) + ",1,1)"));
    }
};

// ---------------------------------------------------------------------------------------------
// SpawnSpecialActor

TEST_F(ActorsTest, CreatureLeavingABaseTakesItsFieldsAndDrawsInOrder) {
    LiveBase& base = Base(5, 2, 1);
    // Occupying slot 0 makes the spawn land in slot 1. The assertion owner == 1 then shows that
    // owner records the slot actually used.
    StagePools.ActorPool[0].state = 1;  // the first free slot is 1
    ScriptDraws({5, 4, 3, 2, 1});
    SpawnSpecialActor(0, &base);
    const ActorRecord& a = StagePools.ActorPool[1];
    EXPECT_EQ(Draws(), (std::vector<int>{10, 12, 8, 8, 1}));
    // Kind 2's factor is 1.1, and draw 5 adds 5 × 0.02 while 0.1 is taken off, giving 1.1 again.
    // The angle 62 uses the bound-12 draw of 4, and the position uses the two bound-8 draws of 3
    // and 2.
    const float speed = 1.1f + 5 * 0.02f - 0.1f;  // kind 2's factor, draw 5
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.state, 5);
    EXPECT_EQ(a.age, 0);
    EXPECT_FLOAT_EQ(a.speed, speed);
    EXPECT_EQ(a.angle, 62);  // 58 + 4
    EXPECT_FLOAT_EQ(a.vx, Cos(62) * speed);
    EXPECT_FLOAT_EQ(a.vy, Sin(62) * speed);
    EXPECT_FLOAT_EQ(a.x, 499);  // 500 - 4 + 3
    EXPECT_FLOAT_EQ(a.y, 286);  // 300 - 16 + 2
    // Facing 1 matches the scripted 1 returned to the last draw, whose bound is 1.
    EXPECT_EQ(a.facing, 1);
    EXPECT_EQ(a.value, 3);
    EXPECT_EQ(a.baseLink, 5);
    EXPECT_EQ(a.owner, 1);
    EXPECT_EQ(a.special, 0);
    EXPECT_EQ(a.flag, 0);
    // Each spawn from a base bumps its spawnCount. An unmarked ordinary creature also advances
    // MarkedSpawnCounter, here from 0 to 1.
    EXPECT_EQ(base.spawnCount, 1);
    EXPECT_EQ(StageState.ActorSide.MarkedSpawnCounter, 1);
}

// Type 10 releases the creature already flung, in state 7 with age 4 and timer 64. Its draws are
// one of bound 10, three of bound 32 (the angle offset and the two speed offsets), two of bound 8
// and one of bound 1.
TEST_F(ActorsTest, CreatureKnockedOutOfABaseIsFlung) {
    LiveBase& base = Base(2, 3, 1);
    ScriptDraws({5, 10, 20, 30, 3, 2, 1});
    SpawnSpecialActor(10, &base);
    const ActorRecord& a = StagePools.ActorPool[0];
    EXPECT_EQ(Draws(), (std::vector<int>{10, 32, 32, 32, 8, 8, 1}));
    EXPECT_EQ(a.kind, 3);
    EXPECT_EQ(a.state, 7);
    EXPECT_EQ(a.age, 4);
    EXPECT_EQ(a.timer, 64);
    EXPECT_EQ(a.angle, 58);                 // 48 + 10
    EXPECT_FLOAT_EQ(a.vx, Cos(58) * 6.0f);  // 4.0 + 0.1 x 20
    EXPECT_FLOAT_EQ(a.vy, Sin(58) * 7.0f);  // 4.0 + 0.1 x 30
    // Kind 3's life is 9. The recovery test expects the same 9 when a flung kind 3 comes back to
    // rest.
    EXPECT_EQ(a.value, 9);                  // kind 3
}

// The capturable kind: one spawn in `specialEvery`, while quota lasts, and in the last lap only
// while at most one base is live; the mark: one ordinary creature in 501.
TEST_F(ActorsTest, KindAndMarkOfABaseCreature) {
    // Each case sets the lap, an optional second base's state, the base's spawnCount and
    // specialQuota, and the mark counter. It then checks the kind, value, flag, quota and counter
    // afterwards. Worked example "32nd spawn": count 31 makes this the 32nd, a multiple of 32, so
    // with quota 2 the creature becomes kind 8 with value 2, the quota drops to 1 and the mark
    // counter stays at 7.
    struct Case {
        const char* name;
        int lap;
        int otherBaseState;  // another base's state, 0 for none
        int spawnCount;
        int quota;
        int marked;
        int kind;
        int value;
        int flag;
        int quotaAfter;
        int markedAfter;
    };
    // In the last lap (index 7) a second base in state 2 keeps the special kind away, while one in
    // state 4 ("falling") does not count as live. Lap 6 has no such limit. Counter 500 means this
    // spawn is the 501st: it is flagged and the counter returns to 0. Counter 499 only steps to
    // 500.
    const Case cases[] = {
        {"32nd spawn", 0, 0, 31, 2, 7, 8, 2, 0, 1, 7},
        {"not a multiple", 0, 0, 30, 2, 7, 2, 3, 0, 2, 8},
        {"quota spent", 0, 0, 31, 0, 7, 2, 3, 0, 0, 8},
        {"last lap, two live", 7, 2, 31, 2, 7, 2, 3, 0, 2, 8},
        {"last lap, other falling", 7, 4, 31, 2, 7, 8, 2, 0, 1, 7},
        {"lap 6, two live", 6, 3, 31, 2, 7, 8, 2, 0, 1, 7},
        {"501st is marked", 0, 0, 0, 0, 500, 2, 3, 1, 0, 0},
        {"500th is not", 0, 0, 0, 0, 499, 2, 3, 0, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pools are cleared each case so the previous case's creature in slot 0 cannot push
        // this spawn into slot 1.
        Zero(StagePools.ActorPool);
        Zero(StagePools.LiveBases);
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        LiveBase& base = Base(0, 2, 1);
        if (c.otherBaseState) Base(1, 2, c.otherBaseState);
        base.spawnCount = static_cast<std::uint8_t>(c.spawnCount);
        base.specialQuota = static_cast<std::uint8_t>(c.quota);
        StageState.ActorSide.MarkedSpawnCounter = c.marked;
        SpawnSpecialActor(0, &base);
        EXPECT_EQ(StagePools.ActorPool[0].kind, c.kind);
        EXPECT_EQ(StagePools.ActorPool[0].value, c.value);
        EXPECT_EQ(StagePools.ActorPool[0].flag, c.flag);
        EXPECT_EQ(base.specialQuota, c.quotaAfter);
        EXPECT_EQ(StageState.ActorSide.MarkedSpawnCounter, c.markedAfter);
    }
}

// Type 1 spawns the field creature as kind 26 with special 1. Its position comes from the first
// two draws, bounds 1520 and 700: draws 100 and 200 give (300, 280). Its facing comes from the
// bound-1 draw and its angle from 58 plus the bound-12 draw.
TEST_F(ActorsTest, FieldCreatureTakesItsPlaceFromFourDraws) {
    FrameLoop.StageIndex = 2;
    LiveBase& base = Base(9, 1, 1);
    ScriptDraws({100, 200, 1, 5});
    SpawnSpecialActor(1, &base);
    const ActorRecord& a = StagePools.ActorPool[0];
    // Stage 2 sets the value 64 × (2 + 8). The spawn also records that a field creature is live,
    // with its slot and the index of the base it came from.
    EXPECT_EQ(Draws(), (std::vector<int>{1520, 700, 1, 12}));
    EXPECT_EQ(a.kind, 26);
    EXPECT_EQ(a.special, 1);
    EXPECT_EQ(a.state, 5);
    EXPECT_FLOAT_EQ(a.x, 300);
    EXPECT_FLOAT_EQ(a.y, 280);
    EXPECT_EQ(a.facing, 1);
    EXPECT_EQ(a.angle, 63);
    EXPECT_FLOAT_EQ(a.vx, Cos(63) * 0.5f);
    EXPECT_EQ(a.value, 640);  // 64 x (2 + 8)
    EXPECT_EQ(StageState.ActorSide.FieldCreatureLive, 1);
    EXPECT_EQ(StageState.ActorSide.FieldCreatureSlot, 0);
    EXPECT_EQ(StageState.ActorSide.FieldCreatureBase, 9);
}

// Type 2 places the guardian by a per-stage table relative to the heroine and makes no draws. Its
// kind is 30 + stage and its value 1800 + 100 × stage.
TEST_F(ActorsTest, GuardianIsPlacedByStageWithoutDrawing) {
    struct Case {
        int stage;
        float x;
        float y;
        int facing;
    };
    // The heroine stands at (2000, 1500).
    const Case cases[] = {
        {0, 1360, 1200, 0}, {1, 1360, 1250, 0}, {2, 2640, 1200, 1}, {3, 1360, 1200, 0},
        {4, 1360, 1900, 0}, {5, 2640, 1200, 1}, {6, 1660, 900, 0},  {7, 1660, 900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        Zero(StagePools.ActorPool);
        // Slot 0 is taken each round so the guardian lands in slot 1, and GuardianSlot must record
        // that 1.
        StagePools.ActorPool[0].state = 1;
        FrameLoop.StageIndex = c.stage;
        StagePools.HeroineRecord.x = 2000;
        StagePools.HeroineRecord.y = 1500;
        SpawnSpecialActor(2, nullptr);
        const ActorRecord& g = StagePools.ActorPool[1];
        EXPECT_EQ(g.kind, 30 + c.stage);
        EXPECT_EQ(g.special, 2);
        EXPECT_EQ(g.state, 5);
        EXPECT_FLOAT_EQ(g.x, c.x);
        EXPECT_FLOAT_EQ(g.y, c.y);
        EXPECT_EQ(g.facing, c.facing);
        EXPECT_EQ(g.value, 1800 + 100 * c.stage);
        EXPECT_EQ(StageState.ActorSide.GuardianSlot, 1);
    }
    EXPECT_TRUE(Draws().empty());
}

// With every slot busy, the valid special types 0, 1 and 10 and the shot types 4 and 15 each
// return before drawing or touching the base or the field-creature counters.
TEST_F(ActorsTest, FullPoolOrUnknownTypeWritesAndDrawsNothing) {
    LiveBase& base = Base(0, 2, 1);
    FillPool();
    SpawnSpecialActor(0, &base);
    SpawnSpecialActor(1, &base);
    SpawnSpecialActor(10, &base);
    SpawnActorByType(4, &StagePools.HeroineRecord, 1);
    SpawnActorByType(15, &StagePools.HeroineRecord, 1);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(base.spawnCount, 0);
    EXPECT_EQ(StageState.ActorSide.FieldCreatureLive, 0);

    // With the pool empty again, special types outside 0, 1, 2 and 10 and shot types outside 0 to
    // 15 also change nothing. The slot stays free and no draw is made.
    Zero(StagePools.ActorPool);
    for (int type : {3, 4, 5, 9, 11, 255}) SpawnSpecialActor(type, &base);
    SpawnActorByType(16, &StagePools.HeroineRecord, 0);
    SpawnActorByType(-1, &StagePools.HeroineRecord, 0);
    EXPECT_EQ(StagePools.ActorPool[0].state, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(base.spawnCount, 0);
}

// ---------------------------------------------------------------------------------------------
// SpawnActorByType

TEST_F(ActorsTest, EnemyShotsTakeTheirTypesFields) {
    ActorRecord& guardian = Place(0, 30, 4, 0, 0);
    StageState.ActorSide.GuardianSlot = 0;
    ActorRecord source{};
    source.x = 1000;
    source.y = 800;

    // Type 0: aimed from the source at the heroine straight to its right (direction 0).
    StagePools.HeroineRecord.x = 1100;
    StagePools.HeroineRecord.y = 800;
    SpawnActorByType(0, &source, 0);
    // a is a copy, not a reference, so later spawns into slot 1 do not change the values being
    // checked.
    ActorRecord a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 9);
    // The aim rule stores 1 minus the direction to the heroine: direction 0 gives angle 1. The
    // velocity is taken at speed 3.
    EXPECT_EQ(a.angle, 1);
    EXPECT_FLOAT_EQ(a.vx, Cos(1) * 3);
    EXPECT_FLOAT_EQ(a.vy, Sin(1) * 3);
    EXPECT_EQ(a.value, 99);
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(a.owner, 1);

    // Type 1 from a source facing left: the muzzle is at (958, 826); the heroine straight below
    // it lies in direction 64, so the aim is 1 - 64 = 193.
    source.facing = 1;
    StagePools.HeroineRecord.x = 958;
    StagePools.HeroineRecord.y = 926;
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(1, &source, 0);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 10);
    EXPECT_EQ(a.angle, 193);
    EXPECT_FLOAT_EQ(a.x, 958);
    EXPECT_FLOAT_EQ(a.y, 826);
    // Types 1 and 2 both give value 999999, as the hazard test also shows.
    EXPECT_EQ(a.value, 999999);
    EXPECT_EQ(a.facing, 0);

    // Type 4, odd param 3, the guardian facing left, draw 1: 80 - (1 + 8).
    guardian.facing = 1;
    StagePools.ActorPool[1].state = 0;
    ScriptDraws({1});
    SpawnActorByType(4, &source, 3);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 12);
    EXPECT_EQ(a.angle, 71);
    EXPECT_FLOAT_EQ(a.x, 1015);
    EXPECT_FLOAT_EQ(a.y, 780);
    EXPECT_FLOAT_EQ(a.vx, Cos(71) * 6);
    EXPECT_FLOAT_EQ(a.speed, 3);
    EXPECT_EQ(a.value, 2);

    // Type 5 with param 23, the guardian facing right: a slide from its left flank.
    guardian.facing = 0;
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(5, &source, 23);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 13);
    EXPECT_EQ(a.angle, 0);
    // Param 23 gives a slide at speed 2 straight left along the flank, with link 2 and value 20.
    EXPECT_FLOAT_EQ(a.vx, -2);
    EXPECT_FLOAT_EQ(a.vy, 0);
    EXPECT_FLOAT_EQ(a.x, 936);
    EXPECT_FLOAT_EQ(a.y, 656);  // 800 - (96 x 1 + 48)
    EXPECT_EQ(a.link, 2);
    EXPECT_EQ(a.value, 20);

    // Type 5 with param 4, the guardian facing left: angle 16 - 24 = 248, speed 20, vx negated.
    guardian.facing = 1;
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(5, &source, 4);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.angle, 248);
    EXPECT_FLOAT_EQ(a.speed, 20);
    EXPECT_FLOAT_EQ(a.vx, -(Cos(248) * 20));
    EXPECT_FLOAT_EQ(a.vy, Sin(248) * 20);
    EXPECT_EQ(a.link, 0);

    // Type 7 with param 26 (p 16): angle 64 + 256 - 28 = 36, two rings of 128 out from her.
    StagePools.HeroineRecord.x = 2000;
    StagePools.HeroineRecord.y = 1000;
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(7, &source, 26);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 15);
    EXPECT_EQ(a.angle, 36);
    EXPECT_FLOAT_EQ(a.x, 2000 - 2.0f * 128 * Cos(36));
    EXPECT_FLOAT_EQ(a.y, 1000 - 2.0f * 128 * Sin(36));
    EXPECT_EQ(a.link, 1);
    EXPECT_FLOAT_EQ(a.speed, 1);

    // Type 9 with param 12, the guardian facing left, gauge 500, frame 10: u = 19930,
    // u mod 24 = 10, u mod 128 = 90; angle -(10 + 18) + 128 = 100.
    StagePools.HeroineRecord.value = 500;
    // SceneFrame feeds the u in the comment above, so changing the frame changes this shot's angle
    // and y.
    FrameLoop.SceneFrame = 10;
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(9, &source, 12);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 17);
    EXPECT_EQ(a.angle, 100);
    EXPECT_FLOAT_EQ(a.x, 1600);
    EXPECT_FLOAT_EQ(a.y, 922);  // 800 - 32 + 90 + 64
    EXPECT_EQ(a.state, 5);
    EXPECT_EQ(a.facing, 1);
    EXPECT_FLOAT_EQ(a.vx, Cos(100) * 20);

    // Type 12 with param 117: m 17 starts in state 5 with link 1; its angle becomes 1 after
    // the velocity took frame + 136.
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(12, &source, 117);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 20);
    EXPECT_EQ(a.angle, 1);
    EXPECT_EQ(a.state, 5);
    EXPECT_EQ(a.link, 1);
    EXPECT_FLOAT_EQ(a.vx, Cos(146) * 1.5f);
    EXPECT_FLOAT_EQ(a.x, 1000 + Cos(146) * 1.5f);

    // Type 13 with param 130, the heroine straight right (direction 0): 65 - 16640 = 65 mod 256.
    StagePools.HeroineRecord.x = 1500;
    StagePools.HeroineRecord.y = 800;
    StagePools.ActorPool[1].state = 0;
    SpawnActorByType(13, &source, 130);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 21);
    EXPECT_EQ(a.angle, 65);
    EXPECT_FLOAT_EQ(a.x, 1000 + 160 * Cos(65));
    EXPECT_EQ(a.state, 5);
    EXPECT_EQ(a.link, 3);
    EXPECT_FLOAT_EQ(a.speed, 0);

    // Type 15 with param 2, the guardian facing left, draw 5: a = 48 + 5 - 16 = 37, angle 91.
    StagePools.ActorPool[1].state = 0;
    ScriptDraws({5});
    SpawnActorByType(15, &source, 2);
    a = StagePools.ActorPool[1];
    EXPECT_EQ(a.kind, 23);
    EXPECT_EQ(a.angle, 91);
    EXPECT_FLOAT_EQ(a.speed, 7);
    EXPECT_FLOAT_EQ(a.vx, 0.5f * Cos(91) * 7);
    EXPECT_FLOAT_EQ(a.y, 800 + 2 * Sin(91) * 7);
}

// Type 2 places a kind 25 hazard 16 pixels right of and below the point, with no base (baseLink
// 255) and value 999999.
TEST_F(ActorsTest, HazardAndBeamWithoutAGuardian) {
    ActorRecord point{};
    point.x = 64;
    point.y = 96;
    SpawnActorByType(2, &point, 0);
    EXPECT_EQ(StagePools.ActorPool[0].kind, 25);
    EXPECT_FLOAT_EQ(StagePools.ActorPool[0].x, 80);
    EXPECT_FLOAT_EQ(StagePools.ActorPool[0].y, 112);
    EXPECT_EQ(StagePools.ActorPool[0].baseLink, 255);
    EXPECT_EQ(StagePools.ActorPool[0].value, 999999);

    // No guardian (9999 or a slot past the pool) reads as one facing right.
    for (int slot : {9999, 512, -1}) {
        StageState.ActorSide.GuardianSlot = slot;
        StagePools.ActorPool[1].state = 0;
        SpawnActorByType(14, &point, 0);
        EXPECT_EQ(StagePools.ActorPool[1].kind, 22);
        EXPECT_FLOAT_EQ(StagePools.ActorPool[1].vx, 12);
        EXPECT_FLOAT_EQ(StagePools.ActorPool[1].x, 88);
    }
}

// SpawnActorsFromMap turns marker tiles into kind 25 hazards centred in their cells, at 32 ×
// column + 16 and 32 × row + 16. Values 192, 200 and 207 count as markers, while 191 and 208 do
// not.
TEST_F(ActorsTest, MarkerTilesSpawnHazardsColumnByColumn) {
    StageMap.SizeX = 4;
    StageMap.SizeY = 4;
    SetTile(2, 3, 192);
    SetTile(2, 1, 207);
    SetTile(0, 3, 200);
    SetTile(1, 1, 191);  // not a marker
    SetTile(1, 2, 208);  // not a marker
    SetTile(5, 0, 192);  // outside the map's columns
    SpawnActorsFromMap();
    // Columns are scanned in order and rows within a column, so cell (0, 3) fills slot 0, then (2,
    // 1) and then (2, 3). The tile at column 5 lies past the 4-column map and spawns nothing.
    const float expected[][2] = {{16, 112}, {80, 48}, {80, 112}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(StagePools.ActorPool[i].kind, 25);
        EXPECT_FLOAT_EQ(StagePools.ActorPool[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(StagePools.ActorPool[i].y, expected[i][1]);
    }
    EXPECT_EQ(StagePools.ActorPool[3].state, 0);
    // The marker tile itself is left in place after its hazard spawns.
    EXPECT_EQ(Tile(2, 3), 192);
}

// ---------------------------------------------------------------------------------------------
// Pool services

TEST_F(ActorsTest, SpeedFactorsByKind) {
    // Each kind's factor is its base plus 0.02 times a draw, less 0.1. With draw 10 that is base +
    // 0.1; with draw 0 it is base - 0.1. Kinds without a listed factor, including 9, 29, 255 and
    // -4, use base 0.
    const struct {
        int kind;
        float base;
    } cases[] = {{0, 1.0f},  {1, 1.5f}, {2, 1.1f},   {3, 0.8f},  {5, 0.5f},
                 {7, 1.0f},  {8, 0.5f}, {26, 0.5f},  {27, 0.6f}, {28, 0.5f},
                 {29, 0.0f}, {9, 0.0f}, {255, 0.0f}, {-4, 0.0f}};
    for (const auto& c : cases) {
        ScriptDraws({10});
        EXPECT_FLOAT_EQ(ActorSpeedFactor(c.kind), c.base + 10 * 0.02f - 0.1f) << c.kind;
        ScriptDraws({0});
        EXPECT_FLOAT_EQ(ActorSpeedFactor(c.kind), c.base - 0.1f) << c.kind;
    }
}

TEST_F(ActorsTest, DismissCaptureAndKind8Query) {
    Place(0, 2, 1, 100, 100);
    Place(1, 2, 4, 100, 100);
    Place(2, 2, 5, 100, 100);
    Place(3, 8, 3, 100, 100);
    // DismissAllActors draws once with bound 16 for each of slots 0, 1 and 3 and uses the result
    // as their age. The emerging actor in state 5 draws nothing and keeps its state.
    ScriptDraws({3, 9, 15});
    DismissAllActors();
    EXPECT_EQ(Draws(), (std::vector<int>{16, 16, 16}));
    EXPECT_EQ(StagePools.ActorPool[0].state, 6);
    EXPECT_EQ(StagePools.ActorPool[0].age, 3);
    EXPECT_EQ(StagePools.ActorPool[1].age, 9);
    EXPECT_EQ(StagePools.ActorPool[2].state, 5);
    EXPECT_EQ(StagePools.ActorPool[3].age, 15);

    // A live kind 8 is found, but any remaining InvocationFrames make the query answer false.
    EXPECT_TRUE(AnyLiveKind8Actor());
    StageState.HeroineSide.InvocationFrames = 5;
    EXPECT_FALSE(AnyLiveKind8Actor());
    StageState.HeroineSide.InvocationFrames = 0;

    // Strictly within the radius: 29 pixels away is caught, 30 is not.
    ActorRecord centre{};
    centre.x = 500;
    centre.y = 500;
    // 529 is 29 pixels from the centre and is caught: state 10 with its velocity zeroed. 530, at
    // exactly the radius, is not. The kind 7 at distance 0 is never caught, so the capture is
    // limited by kind.
    Place(4, 8, 2, 529, 500).vx = 3;
    Place(5, 8, 2, 530, 500);
    Place(6, 7, 2, 500, 500);
    // The companion's angle counts captures. Starting at 254, the first capture reaches 255, and
    // the later capture must leave it at 255 rather than wrap to 0.
    StagePools.CompanionRecord.angle = 254;
    CaptureActorsInRadius(&centre, 30);
    EXPECT_EQ(StagePools.ActorPool[4].state, 10);
    EXPECT_FLOAT_EQ(StagePools.ActorPool[4].vx, 0);
    EXPECT_EQ(StagePools.ActorPool[5].state, 2);
    EXPECT_EQ(StagePools.ActorPool[6].state, 2);
    EXPECT_EQ(StagePools.CompanionRecord.angle, 255);
    Place(5, 8, 2, 510, 500);
    CaptureActorsInRadius(&centre, 30);
    EXPECT_EQ(StagePools.ActorPool[5].state, 10);
    EXPECT_EQ(StagePools.CompanionRecord.angle, 255);
}

// ResetOwnedActors(3) sends every actor with base link 3 in state 1 or 2 and a nonzero value into
// the chase (state 3) and restarts its age. The emerging one in state 5, the one with base link 4
// and the one with value 0 keep their state.
TEST_F(ActorsTest, ResetOwnedActorsTurnsTheLivingGroupChasing) {
    Place(0, 0, 1, 0, 0).baseLink = 3;
    Place(1, 0, 2, 0, 0).baseLink = 3;
    Place(2, 0, 5, 0, 0).baseLink = 3;
    Place(3, 0, 1, 0, 0).baseLink = 4;
    Place(4, 0, 2, 0, 0).baseLink = 3;
    for (int i = 0; i < 5; ++i) {
        StagePools.ActorPool[i].value = 3;
        StagePools.ActorPool[i].age = 50;
    }
    StagePools.ActorPool[4].value = 0;
    ResetOwnedActors(3);
    const int states[] = {3, 3, 5, 1, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(StagePools.ActorPool[i].state, states[i]) << i;
    EXPECT_EQ(StagePools.ActorPool[0].age, 0);
    EXPECT_EQ(StagePools.ActorPool[3].age, 50);
}

// ---------------------------------------------------------------------------------------------
// CollideActorWithMap

TEST_F(ActorsTest, ThrownActorTouchingTheTopEdgeIsFlungWithTimer48) {
    ActorRecord& a = Place(0, 2, 9, 500, 5);
    a.vy = -6;
    ScriptDraws({10, 6});
    CollideActorWithMap(&a);
    EXPECT_EQ(Draws(), (std::vector<int>{28, 12}));
    EXPECT_EQ(a.state, 7);
    EXPECT_EQ(a.timer, 48);
    EXPECT_FLOAT_EQ(a.y, 12);
    EXPECT_EQ(a.angle, 60);
    EXPECT_FLOAT_EQ(a.speed, 5.6f);
    EXPECT_FLOAT_EQ(a.vx, Cos(60) * 5.6f);
    EXPECT_EQ(a.value, 5);
    EXPECT_EQ(a.age, 0);
}

// Each case puts the actor 12 pixels into a floor row at y 640 and expects it to rest at 628. A
// flung actor (7) bounces up at no less than 4 a frame, so vy 1.5 becomes -4 and 7 becomes -7. A
// wandering one (2) stops. A thrown one (9) is flung with its timer raised to at least 8.
TEST_F(ActorsTest, LandingOnTilesBouncesFlungAndFlingsThrown) {
    for (int c = 0; c < kOpenMapCells; ++c) SetTile(c, 20, 1);  // a floor at y 640
    struct Case {
        int state;
        float vy;
        int timer;
        float vyAfter;
        int stateAfter;
        int timerAfter;
    };
    const Case cases[] = {
        {7, 1.5f, 0, -4.0f, 7, 0},                             // bounces up at least 4 a frame
        {7, 7.0f, 0, -7.0f, 7, 0},  {2, 3.0f, 0, 0.0f, 2, 0},  // a creature stops on the floor
        {9, 3.0f, 3, 0.0f, 7, 8},                              // thrown: flung, timer at least 8
        {9, 3.0f, 20, 0.0f, 7, 20},
    };
    for (const Case& c : cases) {
        // The trace shows state × 100 + timer, so the two thrown cases can be told apart.
        SCOPED_TRACE(c.state * 100 + c.timer);
        ActorRecord& a = Place(0, 2, c.state, 500, 620);
        a.y = 632;  // moved 12 down into the floor
        a.vy = c.vy;
        a.timer = static_cast<std::int16_t>(c.timer);
        CollideActorWithMap(&a);
        EXPECT_FLOAT_EQ(a.y, 628);  // resting on the floor
        EXPECT_EQ(a.state, c.stateAfter);
        EXPECT_EQ(a.timer, c.timerAfter);
        // A thrown actor's vy after landing is not checked.
        if (c.state != 9) {
            EXPECT_FLOAT_EQ(a.vy, c.vyAfter);
        }
    }
}

// Here x + 12 reaches 3708, so x is set to 3695, which is 3840 - 145. The bottom edge uses the
// same arithmetic and gives kMapPixels + 11.
TEST_F(ActorsTest, EdgeClampsAndTheFieldCreaturesBox) {
    // Right: x + 12 reaches 3840 - 132, x becomes 3840 - 133 - 12; bottom likewise.
    ActorRecord& a = Place(0, 2, 2, 3696, 3860);
    CollideActorWithMap(&a);
    EXPECT_FLOAT_EQ(a.x, kMapPixels - 145);
    EXPECT_FLOAT_EQ(a.y, kMapPixels + 11);
    // At 3695.5, x + 12 is 3707.5, short of 3708, so x is left as it was.
    ActorRecord& b = Place(1, 2, 2, 3695.5f, 100);
    CollideActorWithMap(&b);
    EXPECT_FLOAT_EQ(b.x, 3695.5f);

    // The field creature is never moved against tiles, only clamped with half 48.
    SetTile(0, 3, 1);
    ActorRecord& f = Place(2, 26, 2, 20, 100);
    f.special = 1;
    f.trailY[0] = 90;
    CollideActorWithMap(&f);
    EXPECT_FLOAT_EQ(f.x, 56);
    EXPECT_FLOAT_EQ(f.y, 100);
}

// ---------------------------------------------------------------------------------------------
// Creatures

TEST_F(ActorsTest, NoticeRadiusByKind) {
    // A creature at rest (state 2) starts chasing (state 3) only when the heroine is strictly
    // nearer than its notice radius. The radius itself does not count. 9999 marks the kinds that
    // notice her from anywhere on this map.
    const struct {
        int kind;
        int notice;
    } cases[] = {{0, 240}, {1, 240}, {2, 240}, {3, 240},   {4, 9999}, {5, 200},
                 {6, 128}, {7, 128}, {8, 96},  {26, 9999}, {29, 9999}};
    for (const auto& c : cases) {
        // Each kind is tried one pixel inside and exactly at its radius, with the heroine placed
        // that far straight to the right.
        for (int distance : {c.notice - 1, c.notice}) {
            SCOPED_TRACE(c.kind * 100000 + distance);
            Zero(StagePools.ActorPool);
            ActorRecord& a = Place(0, c.kind, 2, 1000, 1000);
            a.age = 5;
            StagePools.HeroineRecord.x = 1000.0f + static_cast<float>(distance);
            StagePools.HeroineRecord.y = 1000;
            UpdateActor(&a, 0);
            EXPECT_EQ(a.state, distance < c.notice ? 3 : 2);
        }
    }
}

TEST_F(ActorsTest, ChaseRangeByKind) {
    // Once chasing, a creature goes back to rest (state 1) when she is at or beyond its chase
    // range, but only for kinds that let go. Kinds 2, 4 and 26 keep chasing in these cases.
    const struct {
        int kind;
        int chase;
        bool letsGo;  // returns to rest once she is out of range
    } cases[] = {{0, 300, true}, {2, 400, false}, {3, 300, true}, {4, 9999, false}, {5, 300, true},
                 {6, 200, true}, {7, 200, true},  {8, 256, true}, {26, 9999, false}};
    for (const auto& c : cases) {
        for (int distance : {c.chase - 1, c.chase}) {
            SCOPED_TRACE(c.kind * 100000 + distance);
            Zero(StagePools.ActorPool);
            ActorRecord& a = Place(0, c.kind, 3, 1000, 1000);
            a.age = 10;
            StagePools.HeroineRecord.x = 1000.0f + static_cast<float>(distance);
            StagePools.HeroineRecord.y = 1000;
            UpdateActor(&a, 0);
            // Kinds with range 9999 never rest here; for kind 4 its letsGo being false already
            // covers this.
            const bool rests = distance >= c.chase && c.letsGo && c.chase != 9999;
            EXPECT_EQ(a.state, rests ? 1 : 3);
        }
    }
}

// When a kind 2 notices her, every creature with the same base link also starts chasing, even one
// far away at (200, 200).
TEST_F(ActorsTest, Kind2SetsItsGroupChasingAndChasesAtLeast240Frames) {
    ActorRecord& a = Place(0, 2, 2, 1000, 1000);
    a.baseLink = 6;
    a.value = 3;
    Place(1, 0, 1, 200, 200).baseLink = 6;
    StagePools.ActorPool[1].value = 3;
    StagePools.HeroineRecord.x = 1100;
    StagePools.HeroineRecord.y = 1000;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 3);
    EXPECT_EQ(StagePools.ActorPool[1].state, 3);

    // Out of sight it keeps chasing up to age 239 and rests after.
    StagePools.HeroineRecord.x = 3000;
    a.age = 239;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 3);
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 1);
}

// Freezing the event state stops a resting kind 0 from noticing her 10 pixels away. It also ends a
// kind 4's chase, which otherwise never lets go.
TEST_F(ActorsTest, FrozenPlayStopsNoticingAndEndsChases) {
    StageState.Events.EventState.freeze = 1;
    StagePools.HeroineRecord.x = 1010;
    StagePools.HeroineRecord.y = 1000;
    ActorRecord& a = Place(0, 0, 2, 1000, 1000);
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 2);
    ActorRecord& b = Place(1, 4, 3, 1000, 1000);
    UpdateActor(&b, 1);
    EXPECT_EQ(b.state, 1);
}

// A wandering creature inside its base's area turns by R(8) - 4; outside it heads for the
// centre (away from it when too close to a ring's centre) and turns by R(48) - 24.
TEST_F(ActorsTest, WanderingAroundTheBasesArea) {
    struct Case {
        const char* name;
        int shape;
        int rangeX;
        int rangeY;
        int bonus;
        int baseLink;
        float dx;
        float dy;
        bool inside;
        int angle;  // outside: 1 minus the direction to the centre (+ 128 too close)
    };
    // The disc's radius is rangeX plus 25 for every 1000 of bonus: 125 at 1000 and 150 at 2000.
    // Worked angle: 101 to the right of the centre, the centre lies in direction 128, so the new
    // angle is 1 - 128 = 129 when the turn draw gives 0. Below the centre it is 1 - 192, which is
    // 65.
    const Case cases[] = {
        {"disc, on its edge", 0, 100, 0, 0, 4, 100, 0, true, 0},
        {"disc, just outside", 0, 100, 0, 0, 4, 101, 0, false, 129},
        {"disc at bonus 1000 reaches 125", 0, 100, 0, 1000, 4, 125, 0, true, 0},
        {"disc at bonus 2000 reaches 150", 0, 100, 0, 2000, 4, 0, 150, true, 0},
        {"disc at bonus 2000, past 150", 0, 100, 0, 2000, 4, 0, 151, false, 65},
        {"box, within both halves", 1, 101, 61, 0, 4, 99, -59, true, 0},
        {"box, across at twice the half", 1, 101, 61, 0, 4, -100, 0, false, 1},
        {"box, down at twice the half", 1, 101, 61, 0, 4, 0, 60, false, 65},
        {"ring, too close", 2, 50, 100, 0, 4, 40, 0, false, 1},
        {"ring, at its inner edge", 2, 50, 100, 0, 4, 50, 0, true, 0},
        {"ring, beyond its outer edge", 2, 50, 100, 0, 4, 101, 0, false, 129},
        {"any other shape", 7, 1, 1, 0, 4, 900, 0, true, 0},
        {"no base", 0, 1, 1, 0, 255, 900, 0, true, 0},
        {"past the table", 0, 1, 1, 0, 80, 900, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset clears the recorded draws so Draws() lists only this case's.
        standin::Reset();
        LiveBase& base = Base(4, 0, 1);
        base.shape = static_cast<std::uint8_t>(c.shape);
        base.rangeX = c.rangeX;
        base.rangeY = c.rangeY;
        base.bonus = static_cast<std::int16_t>(c.bonus);
        base.centreX = 1000;
        base.centreY = 1000;
        ActorRecord& a = Place(0, 0, 2, 1000 + c.dx, 1000 + c.dy);
        a.baseLink = static_cast<std::uint8_t>(c.baseLink);
        a.angle = 77;
        // A scripted value equal to half the bound makes the turn R(8) - 4 or R(48) - 24 come to
        // 0, so the angle shows only the heading rule.
        ScriptDraws({c.inside ? 4 : 24, 0});  // both turns by 0
        UpdateActor(&a, 0);
        // The second draw of bound 280 is made in every case, inside the area or not.
        EXPECT_EQ(Draws(), (std::vector<int>{c.inside ? 8 : 48, 280}));
        EXPECT_EQ(a.angle, c.inside ? 77 : c.angle);
    }
}

// An emerging creature (state 5) rises along its angle with speed from a bound-16 draw. At age 72,
// seen as 73, it comes to rest in state 1 and its age restarts at 1.
TEST_F(ActorsTest, EmergingThenResting) {
    ActorRecord& a = Place(0, 2, 5, 1000, 1000);
    a.angle = 64;
    a.age = 1;
    ScriptDraws({10});
    UpdateActor(&a, 0);
    EXPECT_EQ(Draws(), (std::vector<int>{16}));
    // Up at 5.0 + 0.2 x 10, less 0.3, blended 4 : 1 with itself.
    EXPECT_FLOAT_EQ(a.vy, Sin(64) * 7.0f + 0.3f);
    EXPECT_FLOAT_EQ(a.y, 1000 + a.vy);
    a.age = 72;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(a.age, 1);

    // Trembling: still, one pixel down at age 0 mod 8 and up at 4.
    ActorRecord& t = Place(1, 2, 6, 1000, 1000);
    t.vx = 3;
    t.age = 8;
    UpdateActor(&t, 1);
    EXPECT_FLOAT_EQ(t.y, 1001);
    EXPECT_FLOAT_EQ(t.vx, 0);
    t.age = 12;
    UpdateActor(&t, 1);
    EXPECT_FLOAT_EQ(t.y, 1000);
}

TEST_F(ActorsTest, Kind7HopsAndTurnsAtTheMapsEdge) {
    for (const auto& [x, turns] : {std::pair{2000.0f, false}, std::pair{3692.0f, true}}) {
        SCOPED_TRACE(x);
        standin::Reset();
        // At x 3692 the next hop would pass the right-edge limit, so it turns to face left. At
        // 2000 it keeps facing right.
        ActorRecord& a = Place(0, 7, 2, x, 1000);
        a.speed = 2;
        a.vx = 1;
        a.age = 5;
        ScriptDraws({4});
        UpdateActor(&a, 0);
        EXPECT_EQ(Draws(), (std::vector<int>{8}));  // kind 7 never draws its rest
        EXPECT_EQ(a.facing, turns ? 1 : 0);
        // Target 2 (the hop before the turn), blended 4 : 1 with -2 or 2.
        EXPECT_FLOAT_EQ(a.vx, turns ? (4 * -2.0f + 2) / 5 : 2.0f);
        // vy ends at 0.1, matching the 0.1 of gravity noted in the wall test.
        EXPECT_FLOAT_EQ(a.vy, 0.1f);
    }
}

// Kind 6 aims at the heroine while its age is below 2 and then keeps that course. From age 49 its
// target speed is 0, so vx keeps only 4/5 of itself each frame. At age 151 it rests and its age
// restarts.
TEST_F(ActorsTest, Kind6LungesThenHoldsAndRests) {
    StagePools.HeroineRecord.x = 1100;
    StagePools.HeroineRecord.y = 1000;
    ActorRecord& a = Place(0, 6, 3, 1000, 1000);
    a.speed = 1;
    a.age = 1;  // it aims only below age 2, then keeps its course
    ScriptDraws({12});
    UpdateActor(&a, 0);
    EXPECT_EQ(a.angle, 1);  // 1 minus direction 0, turned by 12 - 12
    EXPECT_FLOAT_EQ(a.vx, Cos(1) * 4 / 5);
    const float lunge = a.vx;
    a.age = 60;  // from 49 on the target is held at 0
    UpdateActor(&a, 0);
    EXPECT_FLOAT_EQ(a.vx, lunge * 4 / 5);
    EXPECT_EQ(a.state, 3);
    a.age = 151;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(a.age, 1);
}

// A flung creature (state 7) lies until age 600, or 300 for kind 3. It then returns to rest with
// its kind's life restored (3 for kind 2, 9 for kind 3, 2 for kind 8) and age 1.
TEST_F(ActorsTest, FlungCreatureRecoversAfter600FramesOr300ForKind3) {
    for (const auto& [kind, recovery, life] :
         {std::tuple{2, 600, 3}, std::tuple{3, 300, 9}, std::tuple{8, 600, 2}}) {
        SCOPED_TRACE(kind);
        ActorRecord& a = Place(0, kind, 7, 1000, 1000);
        a.age = recovery - 1;
        a.value = 1;
        UpdateActor(&a, 0);
        EXPECT_EQ(a.state, 7);
        UpdateActor(&a, 0);
        EXPECT_EQ(a.state, 1);
        EXPECT_EQ(a.value, life);
        EXPECT_EQ(a.age, 1);
    }
}

TEST_F(ActorsTest, FlungCreatureRebouncesOffAWall) {
    // A solid column at x 1280. The actor at 1268 is flush against it with its 12-pixel
    // half-width.
    for (int r = 0; r < kOpenMapCells; ++r) SetTile(40, r, 1);  // a wall at x 1280
    // The rebound reverses vx but caps it at 8, so 10 comes back as -8. The actor also turns to
    // face left.
    for (const auto& [vx, vxAfter] : {std::pair{4.0f, -4.0f}, std::pair{10.0f, -8.0f}}) {
        // Flush against the wall: the move is undone and x stays where the frame began.
        ActorRecord& a = Place(0, 2, 7, 1268, 1000);
        a.age = 10;
        a.vx = vx;
        a.vy = -0.1f;  // with gravity, level
        UpdateActor(&a, 0);
        EXPECT_FLOAT_EQ(a.x, 1268);  // pushed back against the wall
        EXPECT_FLOAT_EQ(a.vx, vxAfter);
        EXPECT_EQ(a.facing, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Held, thrown and captured

TEST_F(ActorsTest, ThrowAngleByHeldDirections) {
    // A held actor (state 8) whose holder is throwing goes to state 9. Its angle is a base set by
    // the held directions plus a spread draw, whose bound is 4 for diagonals and up or down and 3
    // for level throws. Right beats left and up beats down. With nothing held, the facing picks 1
    // or 124.
    struct Case {
        const char* name;
        bool right, left, up, down;
        int facing;
        int base;
        int spread;
    };
    const Case cases[] = {
        {"right and up", true, false, true, false, 0, 30, 4},
        {"right and down", true, false, false, true, 0, 222, 4},
        {"right", true, false, false, false, 1, 1, 3},
        {"left and up", false, true, true, false, 0, 94, 4},
        {"left and down", false, true, false, true, 0, 158, 4},
        {"left", false, true, false, false, 0, 124, 3},
        {"up", false, false, true, false, 0, 62, 4},
        {"down", false, false, false, true, 0, 190, 4},
        {"none facing right", false, false, false, false, 0, 1, 3},
        {"none facing left", false, false, false, false, 1, 124, 3},
        {"right wins over left", true, true, false, false, 1, 1, 3},
        {"up wins over down", false, false, true, true, 0, 62, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zero(StagePools.ActorPool);
        Zero(StagePools.ShotPool);
        standin::Reset();
        Input.HoldRight[0] = c.right;
        Input.HoldLeft[0] = c.left;
        Input.HoldUp[0] = c.up;
        Input.HoldDown[0] = c.down;
        StagePools.HeroineRecord.state = HeroineGroundAction;
        StagePools.HeroineRecord.kind = ActionThrow;
        StagePools.HeroineRecord.facing = static_cast<std::uint8_t>(c.facing);
        // Shot 4, owned by the heroine (owner 0), is what link 4 points the held actor at.
        StagePools.ShotPool[4].state = 1;
        StagePools.ShotPool[4].owner = 0;
        StagePools.ShotPool[4].x = 1000;
        StagePools.ShotPool[4].y = 1000;
        ActorRecord& a = Place(0, 2, 8, 1000, 1000);
        a.link = 4;
        a.age = 30;  // outside the steering's scale window
        // The scripted 7 answers the bound-16 draw and the 2 answers the spread draw, so each case
        // expects base + 2.
        ScriptDraws({7, 2});
        UpdateActor(&a, 0);
        EXPECT_EQ(a.state, 9);
        EXPECT_EQ(a.angle, c.base + 2);
        EXPECT_FLOAT_EQ(a.speed, 12.7f);
        std::vector<int> draws = Draws();
        ASSERT_GE(draws.size(), 2u);
        EXPECT_EQ(draws[draws.size() - 2], 16);
        EXPECT_EQ(draws.back(), c.spread);
    }
}

TEST_F(ActorsTest, HeldActorIsReleasedWhenItsHolderStopsOrItsShotIsGone) {
    struct Case {
        const char* name;
        int link;
        int owner;
        int holderState;
        int holderKind;
        int stateAfter;
    };
    // A held actor stays held (state 8) while its holder is in state 3 with an action above 1. It
    // is dropped and flung (state 7) with value 5 when the holder is in any other state, when link
    // 255 lies past the shot pool, or when the shot's owner 7 names no holder. Owner 1 makes the
    // companion the holder.
    const Case cases[] = {
        {"holder gathering", 4, 0, 3, 2, 8},          {"holder walking", 4, 0, 1, 2, 7},
        {"holder's action below 2", 4, 0, 3, 1, 7},   {"companion holds", 4, 1, 3, 5, 8},
        {"shot slot past the pool", 255, 0, 3, 2, 7}, {"shot owner out of range", 4, 7, 3, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zero(StagePools.ShotPool);
        StagePools.ShotPool[4].owner = static_cast<std::uint16_t>(c.owner);
        StagePools.ShotPool[4].x = 1000;
        StagePools.ShotPool[4].y = 1000;
        ActorRecord* holder =
            c.owner == 1 ? &StagePools.CompanionRecord : &StagePools.HeroineRecord;
        // Both holders are cleared first so that only the chosen one holds in state 3.
        StagePools.HeroineRecord.state = StagePools.CompanionRecord.state = 0;
        holder->state = static_cast<std::uint8_t>(c.holderState);
        holder->kind = static_cast<std::uint8_t>(c.holderKind);
        ActorRecord& a = Place(0, 2, 8, 1000, 1000);
        a.link = static_cast<std::uint16_t>(c.link);
        UpdateActor(&a, 0);
        EXPECT_EQ(a.state, c.stateAfter);
        if (c.stateAfter == 7) {
            EXPECT_EQ(a.value, 5);
        }
    }
}

// A captured actor (state 10) moves toward the companion at a speed that rises to at most 20, here
// from 19.9. Its angle is 1 minus the direction to the companion, 128, which gives 129.
TEST_F(ActorsTest, CapturedActorFollowsTheCompanionUntilReleasedOrConsumed) {
    StagePools.CompanionRecord.x = 1000;
    StagePools.CompanionRecord.y = 1000;
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.kind = 5;
    ActorRecord& a = Place(0, 8, 10, 1100, 1000);
    a.speed = 19.9f;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 10);
    EXPECT_EQ(a.timer, 1);  // held at 2, then counted down
    EXPECT_FLOAT_EQ(a.speed, 20);
    EXPECT_EQ(a.angle, 129);  // 1 minus direction 128
    EXPECT_FLOAT_EQ(a.x, 1100 + Cos(129) * 20);

    // Close to the companion it stands still.
    a.x = 1010;
    a.vx = 5;
    UpdateActor(&a, 0);
    EXPECT_FLOAT_EQ(a.vx, 0);
    EXPECT_FLOAT_EQ(a.x, 1010);

    // Kind 7 keeps it only from age 108 on.
    StagePools.CompanionRecord.kind = 7;
    StagePools.CompanionRecord.age = 108;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 10);
    StagePools.CompanionRecord.age = 107;
    ScriptDraws({10, 20});
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 7);
    EXPECT_FLOAT_EQ(a.speed, 11);
    EXPECT_EQ(a.angle, 36);

    // The heroine's fusion consumes it at her age 16.
    ActorRecord& b = Place(1, 8, 10, 1010, 1000);
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionFuseCompanion;
    StagePools.HeroineRecord.age = 16;
    UpdateActor(&b, 1);
    EXPECT_EQ(b.state, 0);
}

// A kind 13 picked up instead ends at once. It is removed without ageing, takes one from the
// heroine's cooldown, and leaves a kind 14 blast in the next free slot.
TEST_F(ActorsTest, Kind13BlowsUpInsteadOfBeingHeld) {
    StagePools.HeroineRecord.cooldown = 3;
    ActorRecord& a = Place(0, 13, 8, 1000, 1000);
    a.age = 7;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.age, 7);  // the frame ends: no ageing
    EXPECT_EQ(StagePools.HeroineRecord.cooldown, 2);
    EXPECT_EQ(StagePools.ActorPool[1].kind, 14);
    EXPECT_EQ(StagePools.ActorPool[1].state, 1);
}

// ---------------------------------------------------------------------------------------------
// Enemy shots

TEST_F(ActorsTest, EnemyShotLivesAndPhaseSwitches) {
    struct Case {
        int kind;
        int state;
        int link;
        // The age the frame sees is the stored age plus one. For example, kind 9 with age 48
        // survives while 49 removes it, so its life is 48 frames.
        int age;  // the age the frame sees
        int stateAfter;
    };
    // Phase limits here: kind 11 switches to state 5 after 64 frames and then lasts 8. Kind 14
    // switches after 48. Kind 17 lasts 210, and 150 in state 5. Kind 25 never ends in states 1 and
    // 5. A state a kind has no handling for, such as 6 for kind 25, 5 for kind 9 or 2 for kind 24,
    // removes the shot.
    const Case cases[] = {
        {9, 1, 0, 48, 1},      {9, 1, 0, 49, 0},   {10, 1, 0, 128, 1}, {10, 1, 0, 129, 0},
        {11, 1, 0, 64, 1},     {11, 1, 0, 65, 5},  {11, 5, 0, 8, 5},   {11, 5, 0, 9, 0},
        {13, 1, 1, 119, 1},    {13, 1, 1, 120, 0}, {14, 1, 0, 48, 1},  {14, 1, 0, 49, 5},
        {14, 5, 0, 9, 0},      {15, 1, 0, 240, 1}, {15, 1, 0, 241, 0}, {16, 1, 0, 211, 0},
        {17, 1, 0, 210, 1},    {17, 1, 0, 211, 0}, {17, 5, 0, 150, 5}, {17, 5, 0, 151, 0},
        {18, 1, 0, 241, 0},    {20, 1, 0, 361, 0}, {20, 5, 0, 361, 0}, {22, 1, 0, 49, 0},
        {23, 1, 0, 721, 5},    {23, 5, 0, 12, 5},  {23, 5, 0, 13, 0},  {25, 1, 0, 100000, 1},
        {25, 5, 0, 100000, 5}, {25, 6, 0, 0, 0},   {9, 5, 0, 0, 0},    {24, 2, 0, 0, 0},
        {21, 5, 0, 196, 0},    {21, 1, 0, 181, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.state) + "@" +
                     std::to_string(c.age));
        Zero(StagePools.ActorPool);
        ActorRecord& a = Place(0, c.kind, c.state, 1000, 1000);
        a.link = static_cast<std::uint16_t>(c.link);
        a.age = c.age;
        a.speed = 1;
        UpdateActor(&a, 0);
        EXPECT_EQ(a.state, c.stateAfter);
        // A second phase starts its own count.
        if (c.stateAfter == 5 && c.state == 1) {
            EXPECT_EQ(a.age, 1);
        }
    }
}

// Each case places a guardian in slot 0 (state 7 for down), steps the shot in slot 1 once, and
// counts the live actors from slot 2 up to see which children were spawned.
TEST_F(ActorsTest, EnemyShotSwitchesWithinTheirLives) {
    struct Case {
        const char* name;
        int kind;
        int state;
        int link;
        int age;
        bool guardianDown;
        int stateAfter;
        int ageAfter;
        int linkAfter;
        int childrenAfter;  // live actors besides the shot and the guardian
    };
    // Kind 21 with link 2 restarts its volley at age 61 and spends one repeat. With link 0 it just
    // ages. At age 64 it fires five children. Once the guardian is down it jumps ahead to age 182.
    const Case cases[] = {
        {"kind 20 switches at 4 link", 20, 1, 2, 72, false, 5, 73, 2, 0},
        {"kind 20 keeps its phase", 20, 1, 2, 73, false, 1, 74, 2, 0},
        {"kind 20 switches back", 20, 5, 1, 68, false, 1, 69, 1, 0},
        {"kind 19 lands after 95", 19, 5, 1, 96, false, 1, 1, 1, 0},
        {"kind 21 repeats its volleys", 21, 5, 2, 180, false, 5, 61, 1, 0},
        {"kind 21 without repeats waits", 21, 5, 0, 180, false, 5, 181, 0, 0},
        {"kind 21 fires five children", 21, 5, 0, 64, false, 5, 65, 0, 5},
        {"kind 21 skips ahead once the guardian falls", 21, 5, 0, 100, true, 5, 182, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zero(StagePools.ActorPool);
        Place(0, 30, c.guardianDown ? 7 : 4, 100, 100);
        StageState.ActorSide.GuardianSlot = 0;
        ActorRecord& a = Place(1, c.kind, c.state, 1000, 1000);
        a.link = static_cast<std::uint16_t>(c.link);
        a.age = c.age;
        UpdateActor(&a, 1);
        EXPECT_EQ(a.state, c.stateAfter);
        EXPECT_EQ(a.age, c.ageAfter);
        EXPECT_EQ(a.link, c.linkAfter);
        int children = 0;
        for (int i = 2; i < kActorCount; ++i) children += StagePools.ActorPool[i].state != 0;
        EXPECT_EQ(children, c.childrenAfter);
    }
}

// Kind 15 turns by 32 a frame while its age is between 64 and 79: 10 + 32 = 42. From age 80 on it
// aims at the heroine at speed 7.
TEST_F(ActorsTest, Kind15TurnsThenAimsAtTheHeroine) {
    StagePools.HeroineRecord.x = 1000;
    StagePools.HeroineRecord.y = 1500;  // straight below: direction 64
    ActorRecord& a = Place(0, 15, 1, 1000, 1000);
    a.angle = 10;
    a.age = 70;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.angle, 42);  // 32 a frame from 64 to 79
    a.age = 80;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.angle, 193);  // 1 - 64
    EXPECT_FLOAT_EQ(a.vx, Cos(193) * 7);
    EXPECT_FLOAT_EQ(a.vy, Sin(193) * 7);

    // The ring's shots set off at 64 when their speed field is 0, else at 112.
    ActorRecord& ring = Place(1, 15, 1, 500, 500);
    ring.link = 1;
    ring.angle = 64;
    ring.speed = 1;
    ring.age = 64;
    UpdateActor(&ring, 1);
    EXPECT_FLOAT_EQ(ring.vy, 0);
    ring.age = 112;
    UpdateActor(&ring, 1);
    EXPECT_FLOAT_EQ(ring.vy, Sin(64) * 8);
}

// At age 211, one past its 210-frame life, kind 12 is removed and leaves a single kind 34 effect.
TEST_F(ActorsTest, Kind12BurstsAtItsEndAndOnTheFrameAfterAHit) {
    ActorRecord& a = Place(0, 12, 1, 1000, 1000);
    a.age = 211;
    a.speed = 3;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(LiveEffects(), 1);
    EXPECT_EQ(StagePools.EffectPool[0].kind, 34);

    // It hits the heroine: state 2, then it bursts on its next frame.
    StagePools.HeroineRecord.x = 2000;
    StagePools.HeroineRecord.y = 2000;
    ActorRecord& b = Place(1, 12, 1, 2000, 2000);
    b.age = 20;
    // Speed 0 keeps it on top of the heroine. The hit sets the shot to state 2 and knocks her
    // back, and the next update bursts it into a second effect.
    b.speed = 0;
    UpdateActor(&b, 1);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
    UpdateActor(&b, 1);
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(LiveEffects(), 2);
}

// Without a link, kind 13 ends after 480 frames. It spawns a kind 14 blast and plays sound effect
// 32 once.
TEST_F(ActorsTest, Kind13WithoutLinkBlastsAfter480) {
    ActorRecord& a = Place(0, 13, 1, 1000, 1000);
    a.age = 481;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(StagePools.ActorPool[1].kind, 14);
    EXPECT_EQ(SoundsOf(32), 1);
}

// The floor for kind 23 is y 1792. Its vy of 5 gains 0.1 of gravity to 5.1 and is reflected by a
// factor of 1.2 plus 0.01 times a draw, here 8.
TEST_F(ActorsTest, Kind23BouncesFasterOffTheFloorAndTurnsAtItsWalls) {
    ActorRecord& a = Place(0, 23, 1, 1000, 1791);
    a.vy = 5;
    ScriptDraws({8});
    UpdateActor(&a, 0);
    EXPECT_FLOAT_EQ(a.y, 1792);
    EXPECT_FLOAT_EQ(a.vy, -(1.2f + 0.01f * 8) * 5.1f);

    // Its side walls are x 768 and 1504. Crossing one clamps x onto the wall and reverses vx.
    ActorRecord& b = Place(1, 23, 1, 770, 1000);
    b.vx = -3;
    UpdateActor(&b, 1);
    EXPECT_FLOAT_EQ(b.x, 768);
    EXPECT_FLOAT_EQ(b.vx, 3);
    ActorRecord& c = Place(2, 23, 1, 1503, 1000);
    c.vx = 2;
    UpdateActor(&c, 2);
    EXPECT_FLOAT_EQ(c.x, 1504);
    EXPECT_FLOAT_EQ(c.vx, -2);
}

// Kind 19 follows the live guardian. With link 2 at age 5 it moves to state 5, its link steps down
// to 1, its angle becomes 64, and it sets the guardian's age to 90.
TEST_F(ActorsTest, Kind19FollowsTheGuardianAndFreesWithoutOne) {
    ActorRecord& g = Place(0, 34, 4, 500, 500);
    StageState.ActorSide.GuardianSlot = 0;
    ActorRecord& pillar = Place(1, 19, 1, 600, 600);
    pillar.age = 5;
    pillar.link = 2;
    pillar.angle = 0;
    UpdateActor(&pillar, 1);
    EXPECT_EQ(pillar.state, 5);
    EXPECT_EQ(pillar.link, 1);
    EXPECT_EQ(pillar.angle, 64);
    EXPECT_EQ(g.age, 90);

    // Once the guardian is down (state 7) the shot is removed; with no guardian slot at all it is
    // removed too.
    pillar.state = 1;
    g.state = 7;
    UpdateActor(&pillar, 1);
    EXPECT_EQ(pillar.state, 0);

    ActorRecord& orphan = Place(2, 19, 1, 600, 600);
    StageState.ActorSide.GuardianSlot = 9999;
    UpdateActor(&orphan, 2);
    EXPECT_EQ(orphan.state, 0);
}

// ---------------------------------------------------------------------------------------------
// Hurting the heroine

TEST_F(ActorsTest, HurtRules) {
    struct Case {
        const char* name;
        int stage;
        int gauge;
        int bonusSwitch;
        int stateAfter;
        int gaugeAfter;
    };
    // A gauge below 100 is fatal. Otherwise the gauge keeps 0.65 in stages 0 to 2, 0.5 in stage 4
    // and 0.4 in stage 7, truncated, so 999 becomes 649. The base-bonus switch makes any hit
    // fatal, even with 5000.
    const Case cases[] = {
        {"99 is fatal", 0, 99, 0, HeroineDefeat, 0},
        {"100 in stage 4 is halved", 4, 100, 0, HeroineKnockback, 50},
        {"stage 0 keeps 0.65", 0, 1000, 0, HeroineKnockback, 650},
        {"stage 2 keeps 0.65", 2, 999, 0, HeroineKnockback, 649},
        {"stage 7 keeps 0.4", 7, 1000, 0, HeroineKnockback, 400},
        {"the base-bonus switch makes every hit fatal", 3, 5000, 1, HeroineDefeat, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::Reset();
        // Clearing the sound cooldowns lets the hurt sound play in every case.
        for (int i = 0; i < kSoundEffectCount; ++i) Input.SoundEffectCooldowns[i] = 0;
        FrameLoop.StageIndex = c.stage;
        SettingsAndProgress.ProgressData.baseBonusSwitch = static_cast<std::uint8_t>(c.bonusSwitch);
        StagePools.HeroineRecord = ActorRecord{};
        StagePools.HeroineRecord.x = 1000;
        StagePools.HeroineRecord.y = 1000;
        StagePools.HeroineRecord.value = c.gauge;
        FrameLoop.HitStopFrames = 0;
        StageState.ActorSide.HurtThisStage = 0;
        // The shot is 10 pixels to her right, so a knockback pushes her left at vx -3.
        ActorRecord& a = Place(0, 9, 1, 1010, 1000);
        a.age = 1;
        UpdateActor(&a, 0);
        EXPECT_EQ(StagePools.HeroineRecord.state, c.stateAfter);
        EXPECT_EQ(StagePools.HeroineRecord.value, c.gaugeAfter);
        EXPECT_EQ(StageState.ActorSide.HurtThisStage, 1);
        EXPECT_EQ(StagePools.HeroineRecord.flag, 1);
        const bool fatal = c.stateAfter == HeroineDefeat;
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vx,
                        fatal ? 0.0f : -3.0f);  // pushed away from the shot
        EXPECT_FLOAT_EQ(StagePools.HeroineRecord.vy, fatal ? -8.0f : -5.0f);
        // A fatal hit sets 48 frames of hit stop and stops one sound. Either kind of hit plays
        // effect 4 once, marks HurtThisStage and sets her flag.
        EXPECT_EQ(FrameLoop.HitStopFrames, fatal ? 48 : 0);
        EXPECT_EQ(standin::CountOf("StopSoundHandle"), fatal ? 1 : 0);
        EXPECT_EQ(SoundsOf(4), 1);
    }
}

TEST_F(ActorsTest, NoHarmWhileProtectedOrOutOfTouch) {
    struct Case {
        const char* name;
        void (*set)(ActorRecord&);
    };
    // Each case changes one condition away from a hit that would otherwise land, a kind 25 hazard
    // 10 pixels off. The gauge must stay 500.
    const Case cases[] = {
        {"invulnerable", [](ActorRecord&) { StagePools.HeroineRecord.timer = 1; }},
        {"grace", [](ActorRecord&) { StageState.HeroineSide.GraceFrames = 1; }},
        {"knocked back", [](ActorRecord&) { StagePools.HeroineRecord.state = HeroineKnockback; }},
        {"defeated", [](ActorRecord&) { StagePools.HeroineRecord.state = HeroineDefeat; }},
        {"actor emerging", [](ActorRecord& a) { a.state = 5; }},
        {"frozen", [](ActorRecord&) { StageState.Events.EventState.freeze = 1; }},
        {"cleared", [](ActorRecord&) { StageState.Laps.StageClearCounter = 1; }},
        {"not the stage scene", [](ActorRecord&) { FrameLoop.SceneId = SceneResults; }},
        // Boxes 8 + 8 wide that only touch do not overlap.
        {"touching only", [](ActorRecord& a) { a.x = 1016; }},
        {"kind 14's box reaches 30",
         [](ActorRecord& a) {
             a.kind = 14;
             a.x = 1030;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StagePools.HeroineRecord = ActorRecord{};
        StagePools.HeroineRecord.x = 1000;
        StagePools.HeroineRecord.y = 1000;
        StagePools.HeroineRecord.value = 500;
        StageState.HeroineSide.GraceFrames = 0;
        StageState.Events.EventState.freeze = 0;
        StageState.Laps.StageClearCounter = 0;
        FrameLoop.SceneId = SceneStage;
        ActorRecord& a = Place(0, 25, 1, 1010, 1000);
        c.set(a);
        UpdateActor(&a, 0);
        EXPECT_EQ(StagePools.HeroineRecord.value, 500);
    }
    // Kind 14's box reaches one pixel further.
    StagePools.HeroineRecord = ActorRecord{};
    StagePools.HeroineRecord.x = 1000;
    StagePools.HeroineRecord.y = 1000;
    StagePools.HeroineRecord.value = 500;
    ActorRecord& blast = Place(0, 14, 1, 1029, 1000);
    UpdateActor(&blast, 0);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
}

TEST_F(ActorsTest, FieldCreatureHurtsWithin90Pixels) {
    // The field creature hurts when it is strictly within 90 pixels: 89 knocks her back, 90 does
    // not.
    for (const auto& [distance, hurts] : {std::pair{89, true}, std::pair{90, false}}) {
        StagePools.HeroineRecord = ActorRecord{};
        StagePools.HeroineRecord.x = 1000;
        StagePools.HeroineRecord.y = 1000;
        StagePools.HeroineRecord.value = 500;
        ActorRecord& f = Place(0, 26, 1, 1000, 1000.0f + static_cast<float>(distance));
        f.special = 1;
        f.age = 1;
        UpdateActor(&f, 0);
        EXPECT_EQ(StagePools.HeroineRecord.state == HeroineKnockback, hurts) << distance;
    }
}

// While the stage-clear counter runs, UpdateActors removes kind 8 creatures and leaves at least
// one effect in their place. A kind 2 keeps its state.
TEST_F(ActorsTest, ClearedStageMakesKind8Vanish) {
    StageState.Laps.StageClearCounter = 3;
    ActorRecord& a = Place(0, 8, 2, 1000, 1000);
    ActorRecord& b = Place(1, 2, 2, 1000, 1000);
    UpdateActors();
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(b.state, 2);
    EXPECT_GE(LiveEffects(), 1);
}

// A cooldown of 2 drops to 1 while the actor neither ages nor moves. Its timer still counts down,
// and its overlap with the heroine 5 pixels away still hurts her.
TEST_F(ActorsTest, CooldownFreezesBehaviourButNotTimerOrHurt) {
    StagePools.HeroineRecord.x = 1000;
    StagePools.HeroineRecord.y = 1000;
    ActorRecord& a = Place(0, 9, 1, 1005, 1000);
    a.vx = 2;
    a.cooldown = 2;
    a.timer = 5;
    a.age = 10;
    UpdateActor(&a, 0);
    EXPECT_EQ(a.cooldown, 1);
    EXPECT_EQ(a.age, 10);
    EXPECT_FLOAT_EQ(a.x, 1005);
    EXPECT_EQ(a.timer, 4);
    EXPECT_EQ(StagePools.HeroineRecord.state, HeroineKnockback);
}

}  // namespace
}  // namespace gametest::actors_test

namespace gametest::actors_test {
namespace {

// Records with any kind, state, link and base link, guardians and bases with any fields, and
// positions at the float range's ends: the pool runs without reading outside a table (the
// sanitized build checks) and keeps every slot's state a byte it can dispatch on.
TEST_F(ActorsTest, AnyFieldValuesRunWithoutFault) {
    // A fixed-seed linear congruential generator, so every run sees the same values. It returns
    // the top 24 bits of each step.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // The extreme positions of ±1e30 and tens of thousands lie far outside the 3840-pixel map,
    // which exercises the edge clamps and any conversion of position to a cell.
    const float positions[] = {0.0f, -1e30f, 1e30f, 1000.0f, -40000.0f, 70000.0f, 0.5f};
    for (int round = 0; round < 8; ++round) {
        // Each of the 8 rounds uses a different stage index, so every stage's tables are reached.
        FrameLoop.StageIndex = round;
        for (LiveBase& b : StagePools.LiveBases) {
            b.state = static_cast<std::uint8_t>(next() % 8);
            b.shape = static_cast<std::uint8_t>(next() % 5);
            // rangeX takes either sign, so the area checks see negative ranges as well.
            b.rangeX = static_cast<std::int32_t>(next()) * (next() % 2 ? 1 : -1);
            b.rangeY = static_cast<std::int32_t>(next());
            b.centreX = static_cast<std::int32_t>(next());
            b.bonus = static_cast<std::int16_t>(next());
            b.x = positions[next() % 7];
        }
        for (int i = 0; i < kActorCount; ++i) {
            ActorRecord& a = StagePools.ActorPool[i];
            a.kind = static_cast<std::uint8_t>(next());
            a.state = static_cast<std::uint8_t>(next() % 12);
            a.special = static_cast<std::uint8_t>(next() % 4);
            a.link = static_cast<std::uint16_t>(next());
            a.baseLink = static_cast<std::uint8_t>(next());
            a.angle = static_cast<std::uint8_t>(next());
            a.value = static_cast<std::int32_t>(next()) - 4000000;
            a.age = static_cast<std::int32_t>(next() % 1000);
            a.speed = positions[next() % 7];
            a.x = positions[next() % 7];
            a.y = positions[next() % 7];
            a.vx = positions[next() % 7];
        }
        // Guardian slots inside the pool, negative, at the pool's end and far beyond it, one per
        // round.
        const std::int32_t guardianSlots[] = {9999, -5, 600, 3, 511, 0, 512, 70000};
        StageState.ActorSide.GuardianSlot = guardianSlots[round];
        for (ActorRecord& s : StagePools.ShotPool) s.owner = static_cast<std::uint16_t>(next() % 4);
        StagePools.HeroineRecord.state = static_cast<std::uint8_t>(next() % 8);
        StagePools.HeroineRecord.kind = static_cast<std::uint8_t>(next() % 12);
        for (int frame = 0; frame < 20; ++frame) {
            UpdateActors();
            // Emptying the effect pool every frame keeps effect spawns from running out of room
            // over the 20 frames.
            Zero(StagePools.EffectPool);
        }
        DismissAllActors();
        // A radius of 1 << 20 covers every position tried except the ±1e30 ones.
        CaptureActorsInRadius(&StagePools.HeroineRecord, 1 << 20);
        UpdateActors();
    }
    // Every slot must end with a state no higher than 11, the largest state this test writes into
    // the pool.
    for (const ActorRecord& a : StagePools.ActorPool) EXPECT_LE(a.state, 11);
}

}  // namespace
}  // namespace gametest::actors_test
