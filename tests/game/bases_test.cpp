// Bases and the lap director: putting bases up from the map's lists, their states by the
// heroine's distance, breeding, the fall and its wipe-out score, the laps and the clear.
#include "game/stage/bases.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/stage_fixture.h"

namespace gametest::bases_test {
namespace {

// Fixture shared by every test here: SetUp brings the stage globals to a known state, and the
// helpers place bases and actors directly in their pools, then count the sounds and effects a pass
// leaves behind.
class BasesTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // Effect handles are numbered 100 + id so that SoundPlays can turn a recorded handle back
        // into its effect number, for example effect 18 into handle 118.
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        // The stage clear test expects this handle to be the first one stopped, as
        // StopSoundHandle(41).
        Assets.BgmHandle = 41;
        FrameLoop.SceneId = SceneStage;
        StageState.Laps.StageClearCounter = 0;
        // Lap frame 48 leaves the first group 16 passes away, since groups come up from lap frame
        // 64.
        StageState.Laps.LapTimer = 48;
        StageState.HeroineSide.InvocationFrames = 0;
        StageState.ActorSide.FieldCreatureLive = 0;
        StageState.ActorSide.HurtThisStage = 0;
        SpecialTune.SpecialMusicHandle = -1;
        SettingsAndProgress.ProgressData = ProgressRecord{};
        // The heroine far from everything unless a test moves her.
        StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 100000.0f;
        StagePools.CompanionRecord.owner = 1;
    }

    // One director pass as the frame runs it, the sound cool-downs counted down before it.
    static void DirectorPass() {
        // With every cool-down at zero before the pass, no effect is held back by an earlier pass,
        // so loops that count plays see each one.
        std::memset(Input.SoundEffectCooldowns, 0, sizeof Input.SoundEffectCooldowns);
        UpdateBaseDirector();
    }

    // Resets the whole record before setting the few fields a test needs, so nothing carries over
    // from an earlier case. Timer 16 matches the timer of a freshly spawned base, so a single pass
    // is expected to leave 17.
    static LiveBase& PutBase(int slot, std::uint8_t state, float x, float y) {
        LiveBase& base = StagePools.LiveBases[slot];
        base = LiveBase{};
        base.slot = static_cast<std::uint16_t>(slot);
        base.state = state;
        base.x = x;
        base.y = y;
        base.timer = 16;
        return base;
    }

    // Makes a live actor of kind 1, a kind the wipe-out removes (kind 8 is spared), tied to a base
    // through baseLink, with owner equal to its own slot.
    static ActorRecord& PutActor(int slot, int baseSlot, float x, float y) {
        ActorRecord& actor = StagePools.ActorPool[slot];
        actor = ActorRecord{};
        actor.state = 1;
        actor.kind = 1;
        actor.baseLink = static_cast<std::uint8_t>(baseSlot);
        actor.x = x;
        actor.y = y;
        actor.owner = static_cast<std::uint16_t>(slot);
        return actor;
    }

    // Counts recorded plays of one effect at arguments 1,1. Effect 19 is matched as the exact
    // string "PlaySoundHandle(119,1,1)".
    static int SoundPlays(int effect) {
        const std::vector<std::string> plays = standin::CallsOf("PlaySoundHandle");
        return static_cast<int>(
            std::count(plays.begin(), plays.end(),
                       "PlaySoundHandle(" + std::to_string(100 + effect) + ",1,1)"));
    }

    // Counts only live effects (state nonzero) of one kind, such as sparks 6 and 7 or score
    // pop-ups 5.
    static int EffectsOfKind(int kind) {
        return static_cast<int>(
            std::count_if(std::begin(StagePools.EffectPool), std::end(StagePools.EffectPool),
                          [&](const ActorRecord& e) { return e.state != 0 && e.kind == kind; }));
    }
};

// ---------------------------------------------------------------------------------------------
// Putting a base up

TEST_F(BasesTest, SpawnedBaseTakesItsQuotasFromGaugeAndLap) {
    // The inputs are gauge, lap and bonus switch; every, quota and bonus are the values expected
    // on the spawned base.
    struct Case {
        int gauge;
        int lap;
        int bonusSwitch;
        int every;
        int quota;
        int bonus;
    };
    // q = gauge / 1000, L = lap: every = (32 - q - L) mod 256 held at 16 and above, but 32
    // whenever quota = q + L + 8 is below 32.
    const Case cases[] = {
        {12000, 3, 0, 32, 23, 0},      // q + L = 15: quota 23 < 32
        {30000, 7, 1, 251, 45, 2000},  // 37: 32 - 37 = -5 = 251
        {20000, 4, 0, 16, 32, 0},      // 24: every 8 held at 16, quota exactly 32
        {28000, 4, 2, 16, 40, 0},      // 32: every 0 held at 16; a switch of 2 is no bonus
        {500, 0, 1, 32, 8, 2000},      // the start gauge
    };
    // Worked case {500, 0}: q = 500 / 1000 truncates to 0, so quota = 0 + 0 + 8 = 8. That is below
    // 32, so every is 32, and switch 1 gives the 2000 bonus.
    for (const Case& c : cases) {
        // Clearing slot 0 makes it the first free slot, so each case's base lands there.
        StagePools.LiveBases[0] = LiveBase{};
        StagePools.HeroineRecord.value = c.gauge;
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        SettingsAndProgress.ProgressData.baseBonusSwitch = static_cast<std::uint8_t>(c.bonusSwitch);
        // Refilled on every case, because taking a place lowers this count.
        StageMap.BaseCount[c.lap][2] = 1;
        // The first argument becomes the base's type and the second picks the group list of the
        // current lap, as the next test shows with BaseCount[2][3].
        SpawnLiveBase(5, 2);
        SCOPED_TRACE(c.gauge);
        EXPECT_EQ(StagePools.LiveBases[0].specialEvery, c.every);
        EXPECT_EQ(StagePools.LiveBases[0].specialQuota, c.quota);
        EXPECT_EQ(StagePools.LiveBases[0].bonus, c.bonus);
    }
}

TEST_F(BasesTest, SpawnedBaseStartsBreedingAtADrawnPlaceInTheFirstFreeSlot) {
    StagePools.LiveBases[0].state = 5;  // gone: slots are never reused
    StageState.Laps.LapIndex = 2;
    // Two places, so the draw's limit is count - 1 = 1, and the scripted draw of 1 takes place
    // index 1.
    StageMap.BaseCount[2][3] = 2;
    BaseRecord& place = StageMap.BaseRecords[2][3][1];
    place.x = 320;
    place.y = 640;
    place.shape = BaseRing;
    place.centreX = 400;
    place.centreY = 600;
    place.rangeX = 90;
    place.rangeY = 70;
    StagePools.LiveBases[1].actorCount = 9;  // leftovers of nothing: every field is written
    StagePools.LiveBases[1].felledBy = 1;
    // ScriptDraws fixes what the draw returns, and Draws() afterwards reports the limits the code
    // asked for.
    ScriptDraws({1});

    SpawnLiveBase(7, 3);

    const LiveBase& base = StagePools.LiveBases[1];
    EXPECT_EQ(Draws(), (std::vector<int>{1}));
    EXPECT_EQ(base.type, 7);
    EXPECT_EQ(base.state, 1);
    EXPECT_EQ(base.strength, 100);
    EXPECT_EQ(base.slot, 1);
    EXPECT_EQ(base.felledBy, 0);
    EXPECT_EQ(base.timer, 16);
    EXPECT_EQ(base.spawnClock, 0);
    EXPECT_EQ(base.actorCount, 0);
    EXPECT_EQ(base.spawnCount, 0);
    EXPECT_EQ(base.x, 336.0f);  // the place's cell + 16
    EXPECT_EQ(base.y, 624.0f);  // and - 16
    EXPECT_EQ(base.shape, BaseRing);
    EXPECT_EQ(base.centreX, 400);
    EXPECT_EQ(base.centreY, 600);
    EXPECT_EQ(base.rangeX, 90);
    EXPECT_EQ(base.rangeY, 70);
    // Taking a place lowers the list's count from 2 to 1.
    EXPECT_EQ(StageMap.BaseCount[2][3], 1);
}

TEST_F(BasesTest, FullTableTakesNoBaseAndDrawsNothing) {
    // State 5 in every slot leaves no free slot. The code finds that before drawing, so no draw
    // happens and the list keeps its count.
    for (int i = 0; i < kLiveBaseCount; ++i) StagePools.LiveBases[i].state = 5;
    StageMap.BaseCount[0][0] = 3;
    SpawnLiveBase(1, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(StageMap.BaseCount[0][0], 3);
}

TEST_F(BasesTest, TakingAPlaceMovesOnlyTheLaterPositionsDown) {
    struct Case {
        int count;
        int drawn;
        int drawLimit;
        int countAfter;
        int takenX;                // of the base: place x + 16
        std::vector<int> xsAfter;  // x of places 0 to 3 afterwards
    };
    // Places 0 to 3 sit at x 100, 200, 300, 400 (y 10 x the same), shapes 0, 1, 2, 0.
    const Case cases[] = {
        {3, 0, 2, 2, 116, {200, 300, 300, 400}},  // place 0 of three: 1 and 2 move down
        {3, 2, 2, 2, 316, {100, 200, 300, 400}},  // the last place: nothing moves
        {1, 0, 0, 0, 116, {100, 200, 300, 400}},
        {0, 0, -1, 0, 116, {100, 200, 300, 400}},     // empty: one draw, place 0, no wrap
        {200, 7, 7, 7, 816, {100, 200, 300, 400}},    // a count past the list is held at 8
        {200, 250, 7, 7, 816, {100, 200, 300, 400}},  // and so is a draw
    };
    // Trace of the first case: the draw takes place 0 (x 100), so the base gets x 116 and y 10 -
    // 16 = -6. Places 1 and 2 move down to 0 and 1, slot 2 keeps its old 300, and place 3 lies
    // past the count and is left alone.
    for (const Case& c : cases) {
        // Clears the recorded draws, so Draws() holds only this case's single draw.
        standin::Reset();
        // A fresh map for each case, so no earlier case's shifts remain.
        StageMap = StageMapBlock{};
        StageState.Laps.LapIndex = 1;
        for (int k = 0; k < kBasePlaces; ++k) {
            BaseRecord& place = StageMap.BaseRecords[1][4][k];
            place.x = 100 * (k + 1);
            place.y = 10 * (k + 1);
            place.shape = static_cast<std::uint8_t>(k % 3);
        }
        StageMap.BaseCount[1][4] = static_cast<std::uint8_t>(c.count);
        ScriptDraws({c.drawn});
        LiveBase base{};
        FillLiveBaseFromMap(&base, 4);
        SCOPED_TRACE(c.count * 1000 + c.drawn);
        EXPECT_EQ(Draws(), (std::vector<int>{c.drawLimit}));
        EXPECT_EQ(StageMap.BaseCount[1][4], c.countAfter);
        EXPECT_EQ(base.x, static_cast<float>(c.takenX));
        // The expected y is the taken place's y minus 16. For example, x 816 comes from place 7 at
        // y 80, which gives 64.
        EXPECT_EQ(base.y, static_cast<float>((c.takenX - 16) / 10 - 16));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(StageMap.BaseRecords[1][4][k].x, c.xsAfter[k]) << k;
            EXPECT_EQ(StageMap.BaseRecords[1][4][k].y, c.xsAfter[k] / 10) << k;
            // Only x and y move down; each shape stays at its own index, which is why place 0
            // keeps shape 0 after place 1's position has moved into it.
            EXPECT_EQ(StageMap.BaseRecords[1][4][k].shape, k % 3) << k;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The lap director

TEST_F(BasesTest, GroupsComeUpAt64Plus24FramesEach) {
    StageMap.GroupCount[0][0] = 3;
    for (int g = 0; g < 3; ++g) {
        StageMap.BaseCount[0][g] = 1;
        // Types 10, 11 and 12 show which group produced which slot.
        StageMap.GroupBaseType[0][g] = static_cast<std::uint8_t>(10 + g);
    }
    std::vector<int> upAt;  // lap frames at which a base came up
    // One hundred passes from frame 48 reach frame 147, past the third group's frame 112.
    for (int pass = 0; pass < 100; ++pass) {
        const int frame = StageState.Laps.LapTimer;
        const int before = static_cast<int>(
            std::count_if(std::begin(StagePools.LiveBases), std::end(StagePools.LiveBases),
                          [](const LiveBase& b) { return b.state; }));
        DirectorPass();
        const int after = static_cast<int>(
            std::count_if(std::begin(StagePools.LiveBases), std::end(StagePools.LiveBases),
                          [](const LiveBase& b) { return b.state; }));
        // The frame is read before the pass, so a base counted as up at 64 came up in the pass
        // that began at lap frame 64.
        if (after != before) upAt.push_back(frame);
    }
    // That is 64 + 24 × g for groups g = 0, 1, 2.
    EXPECT_EQ(upAt, (std::vector<int>{64, 88, 112}));
    EXPECT_EQ(StagePools.LiveBases[0].type, 10);
    EXPECT_EQ(StagePools.LiveBases[2].type, 12);
    EXPECT_EQ(StageState.Laps.LapIndex, 0);  // bases stand: the lap goes on
}

TEST_F(BasesTest, EmptyLapEndsAtFrame66AndOpensItsGate) {
    FrameLoop.StageIndex = 0;  // gate 0 of stage 0 opens in lap 4
    StageState.Laps.LapIndex = 3;
    StageState.Laps.LapTimer = 65;
    StageMap.SizeX = StageMap.SizeY = 4;
    // A closed gate tile that the lap change is expected to open.
    SetTile(2, 1, kTileClosedGate);
    // At frame 65 the empty lap does not end; the pass only steps the timer to 66.
    DirectorPass();
    EXPECT_EQ(StageState.Laps.LapIndex, 3);
    EXPECT_EQ(StageState.Laps.LapTimer, 66);
    // Starting at frame 66 with nothing up and no groups listed, the lap ends.
    DirectorPass();
    EXPECT_EQ(StageState.Laps.LapIndex, 4);
    EXPECT_EQ(StageState.Laps.LapTimer, 1);  // 0 at the new lap, then the pass's step
    EXPECT_EQ(Tile(2, 1), kTileOpenGate);
}

TEST_F(BasesTest, LapWaitsForEveryLiveBaseIncludingAFallingOne) {
    StageState.Laps.LapTimer = 200;
    // Slot 0 is gone and does not hold the lap.
    PutBase(0, 5, 0, 0);
    PutBase(1, 6, 0, 0);  // handed to the actors: not the director's
    // State 4 is a falling base; it still counts as live and keeps the lap open.
    PutBase(2, 4, 0, 0);
    DirectorPass();
    EXPECT_EQ(StageState.Laps.LapIndex, 0);
    // Once the falling base is gone, no base from 1 to 4 remains and the lap moves on.
    StagePools.LiveBases[2].state = 5;
    DirectorPass();
    EXPECT_EQ(StageState.Laps.LapIndex, 1);
}

// Breeding (1) turns to standing (2) when d² ≤ 45,796: dx 214 switches, but dx 214 with dy 1
// (45,797) does not. Standing turns back to breeding only once d² passes 55,225: dx 235 with dy 1
// (55,226) goes back to 1, while (100, 100) at 20,000 stays standing.
TEST_F(BasesTest, StandingAndBreedingSwitchAtTheirDistances) {
    struct Case {
        std::uint8_t state;
        float dx;
        float dy;
        std::uint8_t stateAfter;
    };
    // 214^2 = 45,796 stands; 235^2 = 55,225 still stands.
    const Case cases[] = {
        {1, 214, 0, 2}, {1, 214, 1, 1}, {1, 0, 214, 2},
        {2, 235, 0, 2}, {2, 235, 1, 1}, {2, 100, 100, 2},
    };
    for (const Case& c : cases) {
        // A spawn clock of 5 makes it visible whether the clock stepped.
        PutBase(0, c.state, 1000, 1000).spawnClock = 5;
        StageState.Laps.LapTimer = 200;
        StagePools.HeroineRecord.x = 1000 + c.dx;
        StagePools.HeroineRecord.y = 1000 + c.dy;
        DirectorPass();
        SCOPED_TRACE(c.dx * 1000 + c.dy);
        EXPECT_EQ(StagePools.LiveBases[0].state, c.stateAfter);
        // A change sets the timer to 0 before the pass's step; staying runs it on from 16.
        EXPECT_EQ(StagePools.LiveBases[0].timer, c.state != c.stateAfter ? 1 : 17);
        // The spawn clock runs only for a base that stays breeding.
        EXPECT_EQ(StagePools.LiveBases[0].spawnClock, c.state == 1 && c.stateAfter == 1 ? 6 : 5);
    }
}

TEST_F(BasesTest, FrozenPlayHoldsABreedingBase) {
    PutBase(0, 1, 1000, 1000).spawnClock = 5;
    StageState.Laps.LapTimer = 200;
    // Close enough that a base in play would switch to standing.
    StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 1000;  // near enough to stand
    StageState.Events.EventState.freeze = 1;
    // With play frozen, the base stays breeding and its spawn clock holds at 5, while its timer
    // still steps.
    DirectorPass();
    EXPECT_EQ(StagePools.LiveBases[0].state, 1);
    EXPECT_EQ(StagePools.LiveBases[0].spawnClock, 5);
    EXPECT_EQ(StagePools.LiveBases[0].timer, 17);
}

// State 3 holds only while the side named by felledBy (0 the heroine, 1 the companion) is in state
// 3 with kind 4 or 5. Any other case returns the base to 1, and a felledBy of 7 names neither
// side.
TEST_F(BasesTest, EngagementHoldsWhileTheEngagingSideDrains) {
    struct Case {
        std::uint8_t felledBy;
        std::uint8_t heroineState, heroineKind;
        std::uint8_t companionState, companionKind;
        std::uint8_t stateAfter;
    };
    const Case cases[] = {
        {0, 3, 4, 0, 0, 3},  // the heroine drains
        {0, 3, 5, 0, 0, 3},  // or fells
        {0, 3, 3, 3, 9, 1},  // throwing is no base action; the companion is not the engager
        {0, 4, 4, 0, 0, 1},  // an air action is not state 3
        {1, 0, 0, 3, 4, 3},  // the companion
        {1, 3, 4, 2, 4, 1}, {7, 3, 4, 3, 4, 1},  // nobody's engagement
    };
    for (const Case& c : cases) {
        // The heroine sits at the far position from SetUp, so a released base goes back to
        // breeding rather than standing.
        PutBase(0, 3, 1000, 1000).felledBy = c.felledBy;
        StageState.Laps.LapTimer = 200;
        StagePools.HeroineRecord.state = c.heroineState;
        StagePools.HeroineRecord.kind = c.heroineKind;
        StagePools.CompanionRecord.state = c.companionState;
        StagePools.CompanionRecord.kind = c.companionKind;
        DirectorPass();
        // A single number per case makes the trace readable, for example 134 for felledBy 1,
        // heroine kind 3 and companion kind 4.
        SCOPED_TRACE(c.felledBy * 100 + c.heroineKind * 10 + c.companionKind);
        EXPECT_EQ(StagePools.LiveBases[0].state, c.stateAfter);
    }
}

// Traces of the one-base, bonus-0 cases: t = 112 lies inside 120 of 400, is a multiple of 8, and
// 95 < 96, so the base breeds. t = 12 is a multiple of 12 with 127 < 128, so it breeds. t = 8 with
// c = 96 fails, because every-8 stops at 96. t = 400 wraps to 0 and breeds.
TEST_F(BasesTest, BreedingRateFollowsWindowsAndCounts) {
    struct Case {
        int live;
        int bonus;
        int t;
        int c;
        bool spawns;
    };
    const Case cases[] = {
        // One base, bonus below 1000: 120 of 400 frames; every 8 below 96, every 12 below 128.
        {1, 0, 0, 95, true},
        {1, 0, 4, 0, false},
        {1, 0, 112, 95, true},
        {1, 0, 120, 0, false},
        {1, 0, 399, 0, false},
        {1, 0, 400, 0, true},
        {1, 0, 8, 96, false},
        {1, 0, 12, 96, true},
        {1, 0, 12, 127, true},
        {1, 0, 12, 128, false},
        // Bonus 1000: 120 of 240; every 8 below 144, every 12 below 192.
        {1, 1000, 240, 143, true},
        {1, 1000, 248, 144, false},
        {1, 1000, 252, 191, true},
        {1, 1000, 252, 192, false},
        {1, 1000, 120, 0, false},
        {1, 1999, 360, 0, false},
        // Bonus 2000: 120 of 320; every 8 below 191, every 12 below 255.
        {1, 2000, 320, 190, true},
        {1, 2000, 328, 191, false},
        {1, 2000, 324, 254, true},
        {1, 2000, 324, 255, false},
        {1, 2000, 200, 0, false},
        {1, 2000, 640, 0, true},
        // Two bases: 120 of 600; every 8 below 42, every 12 below 64.
        {2, 0, 600, 41, true},
        {2, 0, 608, 42, false},
        {2, 0, 612, 63, true},
        {2, 0, 612, 64, false},
        {2, 0, 480, 0, false},
        {2, 2000, 400, 0, false},
        // Any other number: 120 of 1000; every 8 below 42, every 16 below 64.
        {3, 0, 1000, 41, true},
        {3, 0, 1012, 42, false},
        {3, 0, 1008, 63, true},
        {3, 0, 1008, 64, false},
        {3, 0, 600, 0, false},
        {8, 2000, 400, 0, false},
        {0, 0, 0, 0, true},
        {0, 0, 16, 50, true},
        {0, 0, 12, 50, false},
    };
    // Both two-base bonus 2000 and eight-base bonus 2000 at t = 400 give false. Under the one-base
    // bonus-2000 window, 400 mod 320 = 80 would have bred, so the bonus counts only when one base
    // is live. Zero live bases fall into the "any other number" row: 16 is a multiple of 16 and
    // breeds, 12 does not.
    for (const Case& c : cases) {
        LiveBase base{};
        base.bonus = static_cast<std::int16_t>(c.bonus);
        base.spawnClock = c.t;
        base.actorCount = static_cast<std::uint8_t>(c.c);
        EXPECT_EQ(BaseSpawnsThisFrame(base, c.live), c.spawns)
            << c.live << " bases, bonus " << c.bonus << ", t " << c.t << ", c " << c.c;
    }
}

TEST_F(BasesTest, ActorCountIsRecountedUnlessFalling) {
    StageState.Laps.LapTimer = 200;
    // A standing base, close to the heroine so it stays standing, is the one recounted.
    PutBase(3, 2, 1000, 1000);
    // A falling base with a stale count of 30, which must survive the pass.
    PutBase(4, 4, 1000, 1000).actorCount = 30;
    StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 1000;
    PutActor(0, 3, 0, 0);
    PutActor(1, 3, 0, 0).kind = 8;  // every live kind counts
    PutActor(2, 3, 0, 0).state = 0;
    PutActor(3, 4, 0, 0);
    PutActor(4, 7, 0, 0);
    DirectorPass();
    // Actors 0 and 1 are live and link to slot 3; actor 2 is dead, and actors 3 and 4 link
    // elsewhere.
    EXPECT_EQ(StagePools.LiveBases[3].actorCount, 2);
    EXPECT_EQ(StagePools.LiveBases[4].actorCount, 30);  // frozen when the fall began
}

TEST_F(BasesTest, SparksFollowTheTimerAndTheBonus) {
    struct Case {
        int timer;
        int bonus;
        int kind6;
        int kind7;
        int kind22;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0}, {1, 1000, 2, 0, 0}, {1, 2000, 2, 0, 1},  {5, 2000, 1, 0, 0},
        {3, 0, 0, 1, 0}, {3, 1000, 0, 2, 0}, {11, 2000, 0, 1, 0}, {2, 2000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Zero(StagePools.EffectPool);
        // Standing is used so that no bred actor appears among the counted effects.
        LiveBase& base = PutBase(0, 2, 1000, 1000);  // standing: nothing bred
        base.timer = c.timer;
        base.bonus = static_cast<std::int16_t>(c.bonus);
        StageState.Laps.LapTimer = 200;
        StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 1000;
        DirectorPass();
        SCOPED_TRACE(c.timer * 10000 + c.bonus);
        EXPECT_EQ(EffectsOfKind(6), c.kind6);
        EXPECT_EQ(EffectsOfKind(7), c.kind7);
        EXPECT_EQ(EffectsOfKind(22), c.kind22);
        // Whatever sparks are made, the timer steps by exactly one.
        EXPECT_EQ(base.timer, c.timer + 1);
    }
}

TEST_F(BasesTest, StrikeLockoutRunsDownToZero) {
    StageState.Laps.LapTimer = 200;
    PutBase(0, 2, 1000, 1000).strikeLockout = 2;
    StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 1000;
    // Two passes bring 2 down to 0, and a third leaves it at 0 without going below.
    for (int expected : {1, 0, 0}) {
        DirectorPass();
        EXPECT_EQ(StagePools.LiveBases[0].strikeLockout, expected);
    }
}

TEST_F(BasesTest, FallSoundsThriceSweepsOutwardAndEndsAtTimer96) {
    StageState.Laps.LapTimer = 200;
    LiveBase& base = PutBase(0, 4, 1000, 1000);
    // The fall starts from timer 0, so the pass count equals the timer.
    base.timer = 0;
    // The sweep radius is 28 × timer, read before the step. At timer 4 it is 112 > 100, while at 3
    // it is 84.
    PutActor(0, 0, 1100, 1000);  // 100 px: inside once the radius passes 100
    PutActor(1, 0, 1000, 1168);  // 168 px: exactly 6 x 28, strictly inside only at 7
    std::vector<int> fellAt;
    int timerAtGone = -1;
    for (int pass = 0; pass < 100; ++pass) {
        // Both the timer and the actors' states are read before the pass, so each fall is put down
        // at the timer value that caught it.
        const int timer = base.timer;
        const bool a0 = StagePools.ActorPool[0].state, a1 = StagePools.ActorPool[1].state;
        DirectorPass();
        if (a0 && !StagePools.ActorPool[0].state) fellAt.push_back(timer);
        if (a1 && !StagePools.ActorPool[1].state) fellAt.push_back(timer);
        if (base.state == 5 && timerAtGone < 0) timerAtGone = timer;
    }
    EXPECT_EQ(fellAt, (std::vector<int>{4, 7}));
    // Effect 18 plays three times during the fall and effect 17 twice.
    EXPECT_EQ(SoundPlays(18), 3);
    EXPECT_EQ(SoundPlays(17), 2);
    // The base becomes gone in the pass that begins at timer 96.
    EXPECT_EQ(timerAtGone, 96);
    EXPECT_EQ(EffectsOfKind(6) + EffectsOfKind(7), 0);  // no sparks while falling
}

// Only the feller's gauge counts, and each wiped actor adds the same points to the run score and
// shows them in one kind-5 pop-up.
TEST_F(BasesTest, WipeOutScoresEachActorByTheFellersGauge) {
    struct Case {
        int felledBy;
        int gauge;
        int actorCount;
        int points;
    };
    // trunc(g^2 / 3,000,000 x 1.5 f) + 50, at most 10,000.
    const Case cases[] = {
        {0, 0, 30, 50},       // gauge 0
        {0, 5000, 0, 50},     // no actors when the fall began
        {0, 9999, 20, 1049},  // 99,980,001 / 3e6 x 30 = 999.8
        // The companion's gauge: 9e6 x 3.3333333e-7 x 15 = 44.9999999, the single-precision
        // constant lying just below 1/3,000,000.
        {1, 3000, 10, 94},
        {0, 30000, 200, 10000},  // 90,000 capped
        {0, 60000, 255, 10000},  // the square passes the 32-bit range
    };
    for (const Case& c : cases) {
        Zero(StagePools.ActorPool);
        Zero(StagePools.EffectPool);
        SettingsAndProgress.CurrentRunRecord.runScore = 1000;
        // The side that did not fell the base gets 77777, so reading the wrong gauge would change
        // the points.
        StagePools.HeroineRecord.value = c.felledBy == 0 ? c.gauge : 77777;
        StagePools.CompanionRecord.value = c.felledBy == 1 ? c.gauge : 77777;
        LiveBase& base = PutBase(2, 4, 500, 500);
        base.felledBy = static_cast<std::uint8_t>(c.felledBy);
        base.actorCount = static_cast<std::uint8_t>(c.actorCount);
        // Both actors, at 10 px and 20 px, lie inside the radius of 30 and are wiped.
        PutActor(5, 2, 510, 500);
        PutActor(9, 2, 500, 480);
        WipeOutBaseActors(&base, 30);
        SCOPED_TRACE(c.gauge);
        EXPECT_EQ(StagePools.ActorPool[5].state, 0);
        EXPECT_EQ(StagePools.ActorPool[9].state, 0);
        // Two actors score, so the run score rises by 2 × points; for the gauge-0 case that is
        // 1000 + 100.
        EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, 1000u + 2u * c.points);
        int shown = 0;
        for (const ActorRecord& e : StagePools.EffectPool) {
            if (e.state && e.kind == 5) {
                EXPECT_EQ(e.value, c.points);
                ++shown;
            }
        }
        EXPECT_EQ(shown, 2);
    }
}

TEST_F(BasesTest, WipeOutSparesOthersAndDropsTheMarkedActorsItem) {
    LiveBase& base = PutBase(2, 4, 500, 500);
    PutActor(0, 2, 500, 500).kind = 8;  // kind 8 is never wiped out
    PutActor(1, 3, 500, 500);           // another base's
    // At exactly 30 px, a distance equal to the radius is not inside.
    PutActor(2, 2, 530, 500);           // on the radius: not strictly inside
    // The marked actor, once wiped, leaves an item worth 1500 at its own x.
    PutActor(3, 2, 520, 500).flag = 1;  // marked
    // Any points added carry the score past 999,999,999, and the result stays at that limit.
    SettingsAndProgress.CurrentRunRecord.runScore = 999999990;
    WipeOutBaseActors(&base, 30);
    EXPECT_EQ(StagePools.ActorPool[0].state, 1);
    EXPECT_EQ(StagePools.ActorPool[1].state, 1);
    EXPECT_EQ(StagePools.ActorPool[2].state, 1);
    EXPECT_EQ(StagePools.ActorPool[3].state, 0);
    EXPECT_EQ(StagePools.ItemPool[0].state, 1);
    EXPECT_EQ(StagePools.ItemPool[0].value, 1500);
    EXPECT_EQ(StagePools.ItemPool[0].x, 520.0f);
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, 999999999u);  // the score stops there
    EXPECT_EQ(StageState.StageCamera.ShakeAmplitude, 8);
    EXPECT_EQ(EffectsOfKind(0), 1);
    EXPECT_EQ(EffectsOfKind(1), 1);
}

TEST_F(BasesTest, SingleBaseStartsTheLapsStoryAtLapFrame72) {
    SettingsAndProgress.ConfigData.eventsOn = 1;
    StageState.Laps.LapIndex = 3;
    StageMap.GroupCount[3][0] = 0;
    // One standing base, kept standing by the heroine's closeness, and no groups in lap 3.
    PutBase(0, 2, 1000, 1000);
    StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 1000;
    StageState.Laps.LapTimer = 71;
    // The pass that starts at lap frame 71 starts nothing.
    DirectorPass();
    EXPECT_EQ(StageState.Events.EventState.active, 0);
    DirectorPass();  // lap frame 72
    EXPECT_EQ(StageState.Events.EventState.active, 1);
    EXPECT_EQ(StageState.Events.EventState.kind, 0);
    // The story started is kind 0, indexed by the lap number 3.
    EXPECT_EQ(StageState.Events.EventState.index, 3);

    // With two live bases nothing starts.
    StageState.Events.EventState = EventStateRecord{};
    // A second live base, breeding far away, is enough to keep the story from starting.
    PutBase(1, 1, 90000, 90000);
    StageState.Laps.LapTimer = 72;
    DirectorPass();
    EXPECT_EQ(StageState.Events.EventState.active, 0);
}

TEST_F(BasesTest, EmptiedLastLapClearsTheStageOnce) {
    struct Case {
        std::uint32_t averageGauge;
        std::int16_t training;
        std::uint8_t hurt;
        // Inputs are the run's average gauge, the companion's timer and the hurt flag. The three
        // flags are the achievements expected for each.
        bool lowGauge, untrained, unhurt;
    };
    const Case cases[] = {
        {499, 0, 0, true, true, true},
        {500, 1, 1, false, false, false},
        {0, -5, 1, true, true, false},
    };
    // Achievement 13 needs an average gauge below 500 (499 yes, 500 no). Achievement 16 needs a
    // companion timer of 0 or less (0 and -5 yes, 1 no). Achievement 12 needs no hurt this stage.
    for (const Case& c : cases) {
        standin::Reset();
        SettingsAndProgress.ProgressData = ProgressRecord{};
        StageState.Laps.StageClearCounter = 0;
        FrameLoop.StageIndex = 5;
        StageState.Laps.LapIndex = 7;
        StageState.Laps.LapTimer = 66;
        SpecialTune.SpecialMusicHandle = -1;
        SettingsAndProgress.CurrentRunRecord.runAverageGauge = c.averageGauge;
        StagePools.CompanionRecord.timer = c.training;
        StageState.ActorSide.HurtThisStage = c.hurt;
        // Only a gone base stands, so lap 7, the last, is empty when frame 66 comes.
        PutBase(0, 5, 0, 0);
        DirectorPass();
        // The second pass must not clear again; the counter stays at 1, the lap stays 7 and the
        // timer keeps running to 68.
        DirectorPass();
        SCOPED_TRACE(c.averageGauge);
        EXPECT_EQ(StageState.Laps.StageClearCounter, 1);
        EXPECT_EQ(StageState.Laps.LapIndex, 7);
        EXPECT_EQ(StageState.Laps.LapTimer, 68);
        EXPECT_EQ(standin::CountOf("StopSoundHandle") > 0, true);
        // The stage music, handle 41 from SetUp, is the first sound stopped at the clear.
        EXPECT_EQ(standin::CallsOf("StopSoundHandle")[0], "StopSoundHandle(41)");
        EXPECT_EQ(standin::CallsOf("LoadSoundHandle"),
                  (std::vector<std::string>{"LoadSoundHandle(\"Resource\\BGM\\12.bgm\",3,-1)"}));
        EXPECT_EQ(SoundPlays(19), 1);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[5], 1);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[13], c.lowGauge);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[16], c.untrained);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[12], c.unhurt);
    }
}

TEST_F(BasesTest, DirectorRestsInTheMapEditor) {
    // In the map editor scene, the pass neither steps the lap timer nor raises a base, even at
    // group frame 64.
    FrameLoop.SceneId = SceneMapEditor;
    StageState.Laps.LapTimer = 64;
    StageMap.GroupCount[0][0] = 1;
    DirectorPass();
    EXPECT_EQ(StageState.Laps.LapTimer, 64);
    EXPECT_EQ(StagePools.LiveBases[0].state, 0);
}

// ---------------------------------------------------------------------------------------------
// Hostile maps

// Runs the director through every lap, felling each lap's bases once all its groups are up,
// until the stage clears; false if it has not cleared within 8 laps' time.
bool RunEveryLap(std::vector<int>* typesSeen) {
    // The budget is 8 laps of 300 passes each.
    for (int pass = 0; pass < 8 * 300; ++pass) {
        std::memset(Input.SoundEffectCooldowns, 0, sizeof Input.SoundEffectCooldowns);
        UpdateBaseDirector();
        // Returns as soon as the clear counter moves, which happens on the last lap.
        if (StageState.Laps.StageClearCounter != 0) return true;
        // 64 + 24 × 8 = 256 is past the frame of the eighth group (232), so every group of the lap
        // is up before any base is felled.
        if (StageState.Laps.LapTimer < 64 + 24 * 8) continue;
        for (LiveBase& base : StagePools.LiveBases) {
            // Only states 1 to 4 are live bases. Each type is recorded in slot order, then the
            // base is marked gone so the lap can end.
            if (base.state < 1 || base.state > 4) continue;
            typesSeen->push_back(base.type);
            base.state = 5;
        }
    }
    return false;
}

TEST_F(BasesTest, HostileMapsRunEveryLapWithoutWrappingTheirLists) {
    struct Case {
        const char* what;
        int groups;       // GroupCount of every lap, as stored
        int count;        // BaseCount of every list, as stored
        int placeX, placeY;
        int range;
        int shape;
        int countAfter;   // every list once each group has taken one place
        int bases;        // bases put up over the stage
    };
    // "empty lists" leaves counts at 0 without wrapping below it. A stored count of 255 is held at
    // 8, so one taken place leaves 7. A group count of 255 is held at 8 groups. With no groups
    // nothing comes up, yet every empty lap still ends and the stage clears.
    const Case cases[] = {
        {"empty lists", 8, 0, 100, 200, 180, 0, 0, 64},
        {"full lists", 8, 8, 100, 200, 180, 1, 7, 64},
        {"counts past the list", 255, 255, 100, 200, 180, 2, 7, 64},
        {"places at the coordinate limits", 1, 3, 16383, -16383, 16383, 255, 2, 8},
        {"no groups", 0, 5, 0, 0, 0, 0, 5, 0},
    };
    for (const Case& c : cases) {
        standin::Reset();
        Zero(StagePools.LiveBases);
        StageMap = StageMapBlock{};
        StageMap.SizeX = StageMap.SizeY = 120;
        StageState.Laps.StageClearCounter = 0;
        StageState.Laps.LapIndex = 0;
        StageState.Laps.LapTimer = 48;
        StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 0;
        for (int lap = 0; lap < kMapLaps; ++lap) {
            StageMap.GroupCount[lap][0] = static_cast<std::uint8_t>(c.groups);
            for (int g = 0; g < kMapGroups; ++g) {
                StageMap.BaseCount[lap][g] = static_cast<std::uint8_t>(c.count);
                // Every type from 0 to 255 turns up over the stage's lists.
                StageMap.GroupBaseType[lap][g] = static_cast<std::uint8_t>(lap * 32 + g * 4 + 3);
                for (BaseRecord& place : StageMap.BaseRecords[lap][g]) {
                    // The ranges are laid in as -range, range, range, -range, and the checks below
                    // expect rangeX = range and rangeY = -range to reach the base exactly as
                    // stored.
                    place = BaseRecord{1, c.placeX, c.placeY, static_cast<std::uint8_t>(c.shape),
                                       -c.range, c.range, c.range, -c.range};
                }
            }
        }
        std::vector<int> types;
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RunEveryLap(&types));
        EXPECT_EQ(StageState.Laps.LapIndex, 7);
        EXPECT_EQ(static_cast<int>(types.size()), c.bases);
        int used = 0;
        // Every used slot belongs to a distinct base, because gone slots are not reused, so the
        // count of used slots must equal the count of bases put up.
        for (const LiveBase& base : StagePools.LiveBases) {
            if (base.state == 0) continue;
            ++used;
            EXPECT_EQ(base.x, static_cast<float>(c.placeX + 16));
            EXPECT_EQ(base.y, static_cast<float>(c.placeY - 16));
            EXPECT_EQ(base.shape, c.shape);
            EXPECT_EQ(base.rangeX, c.range);
            EXPECT_EQ(base.rangeY, -c.range);
        }
        EXPECT_EQ(used, c.bases);
        for (int lap = 0; lap < kMapLaps; ++lap) {
            for (int g = 0; g < kMapGroups; ++g) {
                // Only the first min(groups, 8) lists of a lap give up a place; the rest keep
                // their stored count.
                const int taken = g < std::min(c.groups, 8) ? 1 : 0;
                const int expected = taken ? c.countAfter : c.count;
                EXPECT_EQ(StageMap.BaseCount[lap][g], expected) << lap << "," << g;
            }
        }
        // With all 64 bases felled lap by lap, types appear in lap-then-group order, so groups
        // rise in list order and no list is skipped or repeated.
        if (c.bases == 64) {
            std::vector<int> expectedTypes;
            for (int lap = 0; lap < 8; ++lap) {
                for (int g = 0; g < 8; ++g) expectedTypes.push_back(lap * 32 + g * 4 + 3);
            }
            EXPECT_EQ(types, expectedTypes);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reaching a base

TEST_F(BasesTest, FindBaseInReachTakesTheFirstStandingBaseWithinTheRadius) {
    struct Case {
        const char* name;
        int lap;
        int lastLapState;
        int invocation;
        bool fieldCreatureOnFirst;
        float dx;  // of the record from both standing bases
        bool found;
        int link;  // the slot linked, when found
    };
    const Case cases[] = {
        {"on the radius", 0, 0, 0, false, 42, true, 4},
        {"past it", 0, 0, 0, false, 43, false, 0},
        {"field creature's base skipped", 0, 0, 0, true, 10, true, 6},
        {"invocation", 0, 0, 5, false, 10, false, 0},
        {"last-lap gate passed", 0, 1, 0, false, 10, false, 0},
        {"counting up after it", 0, 2, 0, false, 10, false, 0},
        {"lap 7, two live bases", 7, 0, 0, false, 10, true, 4},
    };
    for (const Case& c : cases) {
        Zero(StagePools.LiveBases);
        // The breeding base sits in a lower slot than the standing ones and at the same spot, yet
        // it is never chosen.
        PutBase(1, 1, 1000, 1000);  // breeding: never reached
        PutBase(4, 2, 1000, 1000);
        PutBase(6, 2, 1000, 1000);
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        StageState.Laps.LastLapState = c.lastLapState;
        StageState.HeroineSide.InvocationFrames = c.invocation;
        // When the field creature is live, its base (slot 4) is passed over, and the next standing
        // base, slot 6, is taken.
        StageState.ActorSide.FieldCreatureLive = c.fieldCreatureOnFirst;
        StageState.ActorSide.FieldCreatureBase = 4;
        ActorRecord record{};
        record.x = 1000 + c.dx;
        record.y = 1000;
        record.owner = 1;
        record.baseLink = 99;
        SCOPED_TRACE(c.name);
        // With the third argument true, the call only reports whether a base is in reach and
        // leaves baseLink untouched.
        EXPECT_EQ(FindBaseInReach(&record, 42, true), c.found);
        EXPECT_EQ(record.baseLink, 99);  // only testing
        // Without it, the call links the record to the chosen slot and sets that base's felledBy
        // to 1 for this record with owner 1.
        EXPECT_EQ(FindBaseInReach(&record, 42), c.found);
        EXPECT_EQ(record.baseLink, c.found ? c.link : 99);
        if (c.found) {
            EXPECT_EQ(StagePools.LiveBases[c.link].felledBy, 1);
        }
    }
}

TEST_F(BasesTest, LastBaseOfTheLastLapIsOutOfReachUntilAnActorEndsTheLap) {
    // On lap 7, the last, slot 0 is the only live base and slot 1 is gone.
    StageState.Laps.LapIndex = 7;
    PutBase(0, 2, 1000, 1000);
    PutBase(1, 5, 1000, 1000);
    ActorRecord record{};
    record.x = record.y = 1000;
    // A LastLapState of 0 or 1 keeps the last base out of reach, whether the call only tests or
    // links.
    for (int lastLap : {0, 1}) {
        StageState.Laps.LastLapState = lastLap;
        EXPECT_FALSE(FindBaseInReach(&record, 42, true)) << lastLap;
        EXPECT_FALSE(FindBaseInReach(&record, 42)) << lastLap;
    }
    // With LastLapState at -1 the base is reachable again, and a linking call ties the record to
    // slot 0.
    StageState.Laps.LastLapState = -1;
    EXPECT_TRUE(FindBaseInReach(&record, 42, true));
    EXPECT_TRUE(FindBaseInReach(&record, 42));
    EXPECT_EQ(record.baseLink, 0);
}

}  // namespace
}  // namespace gametest::bases_test
