// The stage guardian: approach, hover into a cruise by stage, the end of a cruise, the volleys
// by life, stage 2's lane jump, stage 6's dashes, stage 7's renewal and drain, and its death.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/game/stage_fixture.h"

namespace gametest::guardian_test {
namespace {

// The tables hold values scaled by 256, so dividing gives unit components. The mask wraps any
// angle into 0 to 255; for example, -1 reads entry 255.
float Cos(int angle) {
    return CosineTable[angle & 0xFF] / 256.0f;
}
float Sin(int angle) {
    return SineTable[angle & 0xFF] / 256.0f;
}

class GuardianTest : public StageTest {
protected:
    // Puts the scene in a stage on a 120 by 120 map. Each sound effect gets a handle other than
    // the reset's -1. The heroine sits at (3500, 3500) with value 500.
    void SetUp() override {
        StageTest::SetUp();
        FrameLoop.SceneId = SceneStage;
        StageMap.SizeX = StageMap.SizeY = 120;
        StageState.Laps.StageClearCounter = 0;
        for (int i = 0; i < kSoundEffectCount; ++i) Assets.SoundEffectHandles[i] = 100 + i;
        StagePools.HeroineRecord.x = 3500;
        StagePools.HeroineRecord.y = 3500;
        StagePools.HeroineRecord.value = 500;
    }

    // The guardian of `stage` in slot 0.
    static ActorRecord& Guardian(int stage, int state, float x, float y) {
        FrameLoop.StageIndex = stage;
        ActorRecord& g = StagePools.ActorPool[0];
        g = ActorRecord{};
        // The kind is 30 plus the stage, and life is 1800 + 100 x stage. Stage 7 therefore starts
        // at 2500, the life used in its volley cases.
        g.kind = static_cast<std::uint8_t>(30 + stage);
        g.special = 2;
        g.state = static_cast<std::uint8_t>(state);
        g.x = x;
        g.y = y;
        g.value = 1800 + 100 * stage;
        // Points the stage state at slot 0, the slot this helper always fills.
        StageState.ActorSide.GuardianSlot = 0;
        return g;
    }
    // One frame of the guardian, its sound cool-downs run out as a frame loop would.
    static void Step(ActorRecord& g) {
        std::memset(Input.SoundEffectCooldowns, 0, sizeof Input.SoundEffectCooldowns);
        UpdateActor(&g, 0);
    }
    static int LiveOfKind(int kind) {
        int n = 0;
        // Counts only live actors, those with nonzero state; each bool match adds 0 or 1.
        for (const ActorRecord& a : StagePools.ActorPool) n += a.state != 0 && a.kind == kind;
        return n;
    }
    static int EffectsOfKind(int kind) {
        int n = 0;
        for (const ActorRecord& e : StagePools.EffectPool) n += e.state != 0 && e.kind == kind;
        return n;
    }
};

// The heroine is at (1000, 1000) and the guardian is 640 to her left. It closes at distance / 128
// per frame, so it moves from 360 to 365.
TEST_F(GuardianTest, ApproachesUntilWithin250ThenHovers) {
    StagePools.HeroineRecord.x = 1000;
    StagePools.HeroineRecord.y = 1000;
    ActorRecord& g = Guardian(0, 5, 360, 1000);
    Step(g);
    EXPECT_EQ(g.state, 5);
    EXPECT_FLOAT_EQ(g.vx, 5);  // 640 / 128
    EXPECT_FLOAT_EQ(g.x, 365);
    g.x = 751;  // 249 away: below 62,500
    Step(g);
    EXPECT_EQ(g.state, 1);
    // On the switching frame the speed is 249 / 128 halved, and the hover's age starts counting at
    // 1.
    EXPECT_FLOAT_EQ(g.vx, 249.0f / 128 / 2);
    EXPECT_EQ(g.age, 1);
}

TEST_F(GuardianTest, HoverTurnsIntoACruiseByStage) {
    struct Case {
        const char* name;
        int stage;
        float x;
        float y;
        std::vector<int> draws;   // the hover's wait, the across draw, then the down draws
        std::vector<int> limits;  // what each draw was limited to
        float vx;
        float vy;
    };
    // Each case lists the scripted draws and the limit each draw was taken under. The first limit
    // is always 120, the hover's wait. Cases with four draws take an extra draw limited to 1.
    const Case cases[] = {
        {"left of the bounds, above the band", 0, 200, 400, {0, 5, 3}, {120, 8, 8}, 2.5f, 0.8f},
        {"right of the bounds, below the band", 1, 3500, 700, {0, 2, 4}, {120, 8, 8}, -2.2f, -0.9f},
        {"between the lanes, in the band, up",
         2,
         1600,
         300,
         {0, 2, 1, 3},
         {120, 8, 1, 4},
         -2.2f,
         -0.5f},
        {"second lane's left part", 2, 1800, 300, {0, 2, 0, 3}, {120, 8, 1, 4}, 2.2f, 0.5f},
        {"away from the heroine, up faster",
         3,
         1350,
         1000,
         {0, 4, 1, 12},
         {120, 8, 1, 12},
         -2.4f,
         -1.4f},
        {"stage 4's steeper band", 4, 600, 200, {0, 0, 16}, {120, 8, 16}, -2.0f, 2.6f},
        {"stage 7 outside the bounds", 7, 900, 1580, {0, 14, 0, 4}, {120, 14, 1, 4}, 3.4f, 0.6f},
        {"stage 7 between the bounds", 7, 1000, 1500, {0, 8, 12}, {120, 8, 12}, -2.8f, 1.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::Reset();
        ActorRecord& g = Guardian(c.stage, 1, c.x, c.y);
        // Age 120 ends the hover on this step, which is why the state is 2 afterward.
        g.age = 120;
        ScriptDraws(c.draws);
        Step(g);
        EXPECT_EQ(Draws(), c.limits);
        EXPECT_EQ(g.state, 2);
        EXPECT_NEAR(g.vx, c.vx, 1e-5);
        EXPECT_NEAR(g.vy, c.vy, 1e-5);
        // Facing is 0 when moving right and 1 otherwise.
        EXPECT_EQ(g.facing, c.vx > 0 ? 0 : 1);
        // The position already moves by the new velocity on the step that starts the cruise.
        EXPECT_FLOAT_EQ(g.x, c.x + g.vx);
    }
}

TEST_F(GuardianTest, CruiseEndsByTimeOrAtTheLanesEnds) {
    struct Case {
        const char* name;
        int stage;
        float x;
        float vx;
        int age;
        int state;
    };
    // With stage 0 heading left, x 63 ends the cruise while 66 does not. Stage 5 at 1153 heading
    // right ends it. Age 90 ends it anywhere in the lane.
    const Case cases[] = {
        {"in the lane", 0, 300, -2, 50, 2},
        {"left below the lane", 0, 63, -2, 10, 4},
        {"left at the lane's end", 0, 66, -2, 10, 2},
        {"right beyond the lane", 5, 1153, 2, 10, 4},
        {"time is up", 0, 300, 2, 90, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorRecord& g = Guardian(c.stage, 2, c.x, 500);
        g.vx = c.vx;
        g.age = c.age;
        Step(g);
        EXPECT_EQ(g.state, c.state);
    }
}

// Stage 0's first pattern: 16 type-3 shots every 16, 30 or 100 frames from age 50.
TEST_F(GuardianTest, VolleyPeriodFollowsLife) {
    struct Case {
        int life;
        int age;
        bool fires;
    };
    // The cases fit three tiers counted from age 50. Life 1200 and up fires every 100, 600 to 1199
    // every 30, and below 600 every 16. For example, 599 fires at 66 = 50 + 16 and 98 = 50 + 48
    // but not at 100, and 1200 stays silent at 80.
    const Case cases[] = {
        {1800, 50, true}, {1800, 66, false}, {599, 66, true},   {599, 98, true},
        {1199, 80, true}, {1199, 66, false}, {1200, 80, false}, {599, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life * 1000 + c.age);
        // Clearing the pool keeps shots from the previous case out of the count.
        Zero(StagePools.ActorPool);
        ActorRecord& g = Guardian(0, 4, 1000, 1000);
        g.value = c.life;
        g.age = c.age;
        Step(g);
        EXPECT_EQ(LiveOfKind(11), c.fires ? 16 : 0);
    }
}

// Every stage's patterns: which shots a volley spawns at a given age and life.
TEST_F(GuardianTest, VolleysOfEveryPattern) {
    struct Case {
        int stage;
        int link;
        int life;
        int age;
        int kind;  // the kind the volley's spawn type makes
        int shots;
    };
    const Case cases[] = {
        {0, 1, 1800, 90, 12, 2},    // every 30 from 60: params 2 and 3
        {0, 1, 1800, 80, 12, 0},    // between volleys
        {1, 0, 500, 55, 13, 1},     // every 5
        {1, 1, 900, 80, 13, 6},     // params 10 to 15
        {1, 1, 900, 110, 13, 0},    // every 60 above 800
        {1, 1, 700, 110, 13, 6},    // every 30 below
        {2, 0, 1000, 65, 15, 3},    // every 15
        {3, 0, 1800, 78, 16, 4},    // every 4 up to 80
        {3, 0, 1800, 80, 16, 0},    // past the window
        {3, 0, 500, 119, 16, 4},    // every 3 up to 120
        {3, 1, 700, 110, 17, 2},    // every 30: params k + 10 and k
        {4, 0, 1300, 98, 18, 16},   // every 8 up to 100
        {4, 0, 1299, 104, 18, 16},  // every 6 up to 130
        {4, 1, 1800, 60, 19, 1},    // one pillar
        {5, 0, 1800, 50, 20, 32},   // the first volley
        {5, 0, 1800, 80, 20, 0},    // every 120 above 1400
        {5, 1, 600, 80, 20, 32},    // every 30 below 700
        {6, 0, 1000, 50, 21, 2},    // two mothers
        {7, 0, 2500, 76, 22, 1},    // every 4 up to 80
        {7, 0, 2500, 80, 22, 0},    // past the window
        {7, 2, 800, 108, 22, 1},    // up to 110 below 900
        {7, 3, 1000, 104, 23, 1},   // every 12 from 80
        {7, 3, 1000, 100, 23, 0},   // between volleys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + "/" + std::to_string(c.link) + " life " +
                     std::to_string(c.life) + " age " + std::to_string(c.age));
        Zero(StagePools.ActorPool);
        ActorRecord& g = Guardian(c.stage, 4, 1000, 1000);
        g.link = static_cast<std::uint16_t>(c.link);
        g.value = c.life;
        g.age = c.age;
        Step(g);
        EXPECT_EQ(LiveOfKind(c.kind), c.shots);
        // A volley never ends a pattern: the state stays 4 in every case.
        EXPECT_EQ(g.state, 4);
    }
}

TEST_F(GuardianTest, PatternEndsSetAgeAndLink) {
    struct Case {
        int stage;
        int link;
        int lastAge;  // the pattern is still on at this age and ends the frame after
        int ageAfter;
        int linkAfter;
    };
    // ageAfter is read after the ending step's own aging. A value of 1 means the hover restarts
    // from 0, and 121, 91 or 111 mean it restarts from 120, 90 or 110. linkAfter is the next
    // pattern; stage 7 goes 0 to 1, 2 to 3, and 3 back to 0.
    const Case cases[] = {
        {0, 0, 179, 1, 1},   {0, 1, 209, 1, 0},   {1, 0, 179, 1, 1},   {1, 1, 209, 1, 0},
        {2, 0, 209, 1, 1},   {2, 1, 479, 1, 0},   {3, 0, 179, 1, 1},   {3, 1, 269, 1, 0},
        {4, 0, 159, 121, 1}, {4, 1, 329, 1, 0},   {5, 0, 159, 121, 1}, {5, 1, 209, 1, 0},
        {6, 0, 199, 91, 1},  {7, 0, 139, 111, 1}, {7, 2, 139, 111, 3}, {7, 3, 179, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 10 + c.link);
        // With the heroine on the left, facing 1 shows that the guardian turned toward her when
        // the pattern ended.
        StagePools.HeroineRecord.x = 0;  // to the guardian's left: it turns to face her
        ActorRecord& g = Guardian(c.stage, 4, 1000, 1000);
        g.link = static_cast<std::uint16_t>(c.link);
        g.age = c.lastAge;
        Step(g);
        EXPECT_EQ(g.state, 4);
        Step(g);
        EXPECT_EQ(g.state, 1);
        EXPECT_EQ(g.age, c.ageAfter);
        EXPECT_EQ(g.link, c.linkAfter);
        EXPECT_EQ(g.facing, 1);
    }
}

TEST_F(GuardianTest, LifeLostMidPatternFiresTheRestFaster) {
    ActorRecord& g = Guardian(0, 4, 1000, 1000);
    g.age = 50;
    int volleys = 0;
    std::vector<int> ages;
    while (g.state == 4) {
        // Before age 70, life 1800 fires every 100, so 66 stays silent. From age 70, life 500 adds
        // volleys at 50 + 32 and 50 + 48.
        if (g.age == 70) g.value = 500;  // from here every 16 frames: 82 and 98
        const int before = LiveOfKind(11);
        const int age = g.age;
        Step(g);
        if (LiveOfKind(11) > before) ages.push_back(age);
        volleys += LiveOfKind(11) > before;
    }
    EXPECT_EQ(ages, (std::vector<int>{50, 82, 98}));
    EXPECT_EQ(volleys, 3);
    // The end at 180: hovering with age 0 (then aged) and the second pattern next.
    EXPECT_EQ(g.state, 1);
    EXPECT_EQ(g.age, 1);
    EXPECT_EQ(g.link, 1);
}

TEST_F(GuardianTest, Stage2JumpsToTheOtherLaneAfterItsRing) {
    struct Case {
        float x;
        float y;
        int life;
        float xAfter;
        float yAfter;
        int shots;
    };
    // The ring grows as life falls: 16 shots at 1800, 32 at 1000 and 64 at 500. Each position
    // moves to a fixed spot in the other lane.
    const Case cases[] = {
        {1800, 200, 1800, 1424, 432, 16},
        {1500, 300, 1000, 2032, 176, 32},
        {1728, 288, 500, 1424, 176, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Zero(StagePools.ActorPool);
        // The flash is cleared first, so reading 8 afterward proves this step set it.
        StageState.StageCamera.FlashTimer = 0;
        ActorRecord& g = Guardian(2, 4, c.x, c.y);
        g.link = 1;
        g.age = 120;
        g.value = c.life;
        Step(g);
        EXPECT_EQ(LiveOfKind(15), c.shots);
        EXPECT_FLOAT_EQ(g.x, c.xAfter);
        EXPECT_FLOAT_EQ(g.y, c.yAfter);
        EXPECT_EQ(StageState.StageCamera.FlashTimer, 8);
    }
}

TEST_F(GuardianTest, Stage6DashesThreeTimesThenRestsAtAge40) {
    StagePools.HeroineRecord.x = 2000;
    StagePools.HeroineRecord.y = 1000;
    ActorRecord& g = Guardian(6, 4, 1000, 1000);
    g.link = 1;
    g.value = 1800;  // w = 25: aim at 105, stop at 135
    std::vector<int> dashAges;
    int frames = 0;
    // The 2000-frame cap ends the loop even if the guardian never leaves state 4.
    while (g.state == 4 && frames < 2000) {
        const int age = g.age;
        const bool still = g.vx == 0 && g.vy == 0;
        Step(g);
        // A dash is counted on the step where a still guardian gains speed. The recorded age is
        // the one before that step.
        if (still && (g.vx != 0 || g.vy != 0)) dashAges.push_back(age);
        ++frames;
    }
    EXPECT_EQ(dashAges, (std::vector<int>{105, 105, 105}));
    EXPECT_EQ(g.state, 1);
    // The guardian rests at age 40, so after its aging it reads 41, with link back at 0.
    EXPECT_EQ(g.age, 41);
    EXPECT_EQ(g.link, 0);
    // Ages 0 to 175, 76 to 175, 76 to 265.
    EXPECT_EQ(frames, 176 + 100 + 190);
    // One landing mark per dash, numbered 0 to 2.
    std::vector<int> marks;
    for (const ActorRecord& e : StagePools.EffectPool) {
        // Landing marks are kind 38 and carry their dash number in angle.
        if (e.state != 0 && e.kind == 38) marks.push_back(e.angle);
    }
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 2}));
}

TEST_F(GuardianTest, DashAimsOneStepPastTheHeroine) {
    StagePools.HeroineRecord.x = 2000;
    StagePools.HeroineRecord.y = 1000;
    ActorRecord& g = Guardian(6, 4, 1000, 1000);
    g.link = 2;
    g.value = 500;  // w = 15
    g.age = 95;
    Step(g);
    // The heroine is straight to the right, so the direction is 0 and the aim is one step past it.
    EXPECT_EQ(g.angle, 1);  // 1 minus direction 0
    EXPECT_FLOAT_EQ(g.vx, Cos(1) * 12);
    // Speed is 12 along angle 1. Because sine is negated, vy comes out slightly negative, which
    // points up.
    EXPECT_FLOAT_EQ(g.vy, Sin(1) * 12);
}

TEST_F(GuardianTest, Stage7IsRenewedOnceBelow600) {
    ActorRecord& g = Guardian(7, 2, 1000, 1000);
    g.value = 599;
    Step(g);
    // Life below 600 renews the guardian: it goes back to hover, link becomes 100, life is raised
    // to 600 and the timer is set to 127.
    EXPECT_EQ(g.state, 1);
    EXPECT_EQ(g.link, 100);
    EXPECT_EQ(g.value, 600);
    EXPECT_EQ(g.timer, 127);
    g.value = 300;
    Step(g);
    // Link 100 marks the renewal as used, so a second drop to 300 leaves life at 300.
    EXPECT_EQ(g.value, 300);

    // Not while an event freezes play.
    ActorRecord& h = Guardian(7, 2, 1000, 1000);
    h.value = 599;
    StageState.Events.EventState.freeze = 1;
    Step(h);
    // A frozen event skips the renewal: link stays 0 and life stays 599.
    EXPECT_EQ(h.link, 0);
    EXPECT_EQ(h.value, 599);
}

class DrainTest : public GuardianTest {
protected:
    void SetUp() override {
        GuardianTest::SetUp();
        // Base 5 is drained (state 6), and base 3 is live at (800, 600) with spawn clock 40. The
        // heroine's gauge of 501 makes the halving visible.
        StagePools.LiveBases[5].state = 6;
        StagePools.LiveBases[3].state = 1;
        StagePools.LiveBases[3].x = 800;
        StagePools.LiveBases[3].y = 600;
        StagePools.LiveBases[3].spawnClock = 40;
        StagePools.HeroineRecord.value = 501;
    }
    // A renewed stage-7 guardian at the start of a drain: its first draw finds a free slot,
    // its second a drained base, its third base 3.
    ActorRecord& StartDrain() {
        ActorRecord& g = Guardian(7, 4, 1000, 1000);
        g.link = 100;
        g.value = 600;
        g.age = 60;
        // The draw 0 lands on a free slot, 5 on the drained base, and 3 on the live base.
        ScriptDraws({0, 5, 3});
        Step(g);
        return g;
    }
};

TEST_F(DrainTest, DrawsABaseSkippingFreeAndDrainedSlots) {
    ActorRecord& g = StartDrain();
    // Worked: 600 / 400 is 1 in integer division, so each draw's limit is 39 - 20 = 19.
    EXPECT_EQ(Draws(), (std::vector<int>{19, 19, 19}));  // 39 - 20 x (600 / 400)
    EXPECT_EQ(g.angle, 3);
    // The guardian sits 24 left of and 16 above the base: 800 - 24 = 776 and 600 - 16 = 584.
    EXPECT_FLOAT_EQ(g.x, 776);  // beside the base, facing right
    EXPECT_FLOAT_EQ(g.y, 584);
    EXPECT_FLOAT_EQ(g.speed, 600);
    EXPECT_EQ(g.state, 4);
    // Starting the drain spawns two effects of kind 39.
    EXPECT_EQ(EffectsOfKind(39), 2);
}

TEST_F(DrainTest, An600FrameDrainFellsTheBaseAndHalvesTheGauge) {
    ActorRecord& g = StartDrain();
    while (g.age < 780) Step(g);
    // The step at age 780 has not yet felled the base, and the gauge is untouched.
    EXPECT_EQ(StagePools.LiveBases[3].state, 1);
    EXPECT_EQ(StagePools.HeroineRecord.value, 501);
    Step(g);
    EXPECT_EQ(StagePools.LiveBases[3].state, 6);
    EXPECT_EQ(StagePools.LiveBases[3].spawnClock, 0);
    // The next step fells the base (state 6, spawn clock 0) and halves the gauge in integers, 501
    // to 250, with nine kind-34 effects.
    EXPECT_EQ(StagePools.HeroineRecord.value, 250);
    EXPECT_EQ(EffectsOfKind(34), 9);
    while (g.state == 4) Step(g);
    EXPECT_EQ(g.age, 1);  // left after age 839 with age 0, then aged
    EXPECT_EQ(g.state, 1);
    // Link stays 100 after the drain, so the renewal does not fire again.
    EXPECT_EQ(g.link, 100);
}

TEST_F(DrainTest, DamageDuringTheDrainBreaksIt) {
    ActorRecord& g = StartDrain();
    while (g.age < 300) Step(g);
    // Life falling below its drain start of 600 breaks the drain. Link becomes 101 and age jumps
    // to 17, with a flash of 8.
    g.value = 590;
    Step(g);
    EXPECT_EQ(g.link, 101);
    EXPECT_EQ(g.age, 17);
    EXPECT_EQ(StageState.StageCamera.FlashTimer, 8);
    while (g.state == 4) Step(g);
    EXPECT_EQ(g.link, 100);
    EXPECT_EQ(StagePools.LiveBases[3].state, 1);
    // A broken drain leaves the base up and the gauge at 501.
    EXPECT_EQ(StagePools.HeroineRecord.value, 501);
}

TEST_F(DrainTest, NoBaseIn78TriesEndsTheDrain) {
    StagePools.LiveBases[3].state = 0;
    ActorRecord& g = Guardian(7, 4, 1000, 1000);
    g.link = 100;
    g.value = 300;
    g.age = 60;
    Step(g);
    // Life 300 / 400 is 0, so every draw is limited to 39. 78 failed tries end the drain and send
    // the guardian back to hover.
    EXPECT_EQ(Draws(), std::vector<int>(78, 39));
    EXPECT_EQ(g.state, 1);
    EXPECT_EQ(g.link, 100);
    EXPECT_EQ(g.age, 1);
}

TEST_F(GuardianTest, FlungGuardianDiesAfter128FramesAndEndsTheLastLap) {
    struct Case {
        int stage;
        int drainedBase;  // a base in state 6, or -1
        bool achievement;
    };
    // Achievement 17 is set only for stage 7 with no drained base.
    const Case cases[] = {{7, -1, true}, {7, 2, false}, {3, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 10 + c.drainedBase);
        // Bases are cleared each case, so a drained base exists only when the case asks for one.
        Zero(StagePools.LiveBases);
        SettingsAndProgress.ProgressData.achievements[17] = 0;
        // LastLapState is reset each case, so reading -1 shows that this death ended the lap.
        StageState.Laps.LastLapState = 1;
        if (c.drainedBase >= 0) StagePools.LiveBases[c.drainedBase].state = 6;
        ActorRecord& g = Guardian(c.stage, 7, 1000, 1000);
        g.age = 128;
        Step(g);
        // At age 128 the guardian survives one more step and is cleared on the next.
        EXPECT_EQ(g.state, 7);
        Step(g);
        EXPECT_EQ(g.state, 0);
        EXPECT_EQ(StageState.Laps.LastLapState, -1);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[17], c.achievement ? 1 : 0);
    }
}

TEST_F(GuardianTest, FlungGuardianFirstRisesAwayFromTheHeroine) {
    StagePools.HeroineRecord.x = 500;
    ActorRecord& g = Guardian(1, 7, 1000, 1000);
    ScriptDraws({10});
    Step(g);
    // The heroine at 500 is left of the guardian at 1000, so vx is +1, away from her. The scripted
    // draw 10 yields vy -2.95, and x moves by vx in the same step.
    EXPECT_FLOAT_EQ(g.vx, 1.0f);
    EXPECT_FLOAT_EQ(g.vy, -2.95f);
    EXPECT_FLOAT_EQ(g.x, 1001);
}

}  // namespace
}  // namespace gametest::guardian_test
