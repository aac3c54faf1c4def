// Pickup items: the leap of a drop, falling and bouncing on the map, the edge clamps, who
// collects and what it gives, and expiry.
#include "game/stage/items.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/text/event_tables.h"
#include "tests/game/stage_fixture.h"

namespace gametest::items_test {
namespace {

class ItemsTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // Effect id n gets handle 100 + n, so a logged handle of 108 names effect 8.
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        StageMap.SizeX = 20;  // the right clamp at 640 - 132 = 508
        StageMap.SizeY = 15;  // the bottom at 480
        // Stage 1 keeps the first-stage remark from firing unless a test selects stage 0.
        FrameLoop.StageIndex = 1;
        // Both collectors far away unless a test moves them.
        StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = -5000.0f;
        StagePools.CompanionRecord.x = StagePools.CompanionRecord.y = -5000.0f;
        StagePools.CompanionRecord.owner = 1;
    }

    // Clears the slot, marks it live with value 1500, and seeds the first trail entry with the
    // truncated position. It returns the slot so a test can adjust it.
    static ActorRecord& PutItem(int slot, float x, float y, float vx, float vy) {
        ActorRecord& item = StagePools.ItemPool[slot];
        item = ActorRecord{};
        item.state = 1;
        item.x = x;
        item.y = y;
        item.vx = vx;
        item.vy = vy;
        item.value = 1500;
        item.trailX[0] = static_cast<std::int16_t>(x);
        item.trailY[0] = static_cast<std::int16_t>(y);
        return item;
    }
};

TEST_F(ItemsTest, DropLeapsUpAtADrawnAngleAndSpeed) {
    struct Case {
        // Each angle step adds 1 to 56, each speed step adds 0.02 to 4.0, and the phase draw is
        // taken as it is. For example, 8, 4, 2 gives angle 64, speed 4.08 and phase 2.
        std::vector<int> draws;  // angle spread, speed step, phase
        int angle;
        double speed;
        int phase;
    };
    const Case cases[] = {
        {{0, 0, 0}, 56, 4.0, 0},
        {{8, 4, 2}, 64, 4.08, 2},
        {{16, 8, 4}, 72, 4.16, 4},
    };
    for (const Case& c : cases) {
        standin::Reset();
        Zero(StagePools.ItemPool);
        // With slot 0 taken, the drop must land in slot 1, the first free one.
        StagePools.ItemPool[0].state = 1;  // the first free slot is taken
        ActorRecord source{};
        source.x = 300.5f;
        source.y = 400.25f;
        ScriptDraws(c.draws);
        SpawnItem(&source, 0, 1500);
        const ActorRecord& item = StagePools.ItemPool[1];
        // Angles run on a 256-step circle, so 64 is a quarter turn and points straight up with vx
        // near 0.
        const double radians = c.angle * 2 * 3.14159265358979 / 256;
        SCOPED_TRACE(c.angle);
        // Draws() logs the range asked for each draw: 16 for the angle spread, 8 for the speed, 4
        // for the phase.
        EXPECT_EQ(Draws(), (std::vector<int>{16, 8, 4}));
        EXPECT_EQ(item.state, 1);
        EXPECT_EQ(item.x, 300.5f);
        EXPECT_EQ(item.y, 400.25f);
        EXPECT_EQ(item.angle, c.angle);
        EXPECT_EQ(item.phase, c.phase);
        EXPECT_EQ(item.kind, 0);
        EXPECT_EQ(item.value, 1500);
        EXPECT_EQ(item.flag, 1);
        EXPECT_EQ(item.age, 0);
        // Up the screen: the sine is negated.
        EXPECT_NEAR(item.vx, std::cos(radians) * c.speed, 1e-4);
        EXPECT_NEAR(item.vy, -std::sin(radians) * c.speed, 1e-4);
    }
}

TEST_F(ItemsTest, FullPoolLosesTheDropWithoutDrawing) {
    for (ActorRecord& item : StagePools.ItemPool) item.state = 1;
    ActorRecord source{};
    SpawnItem(&source, 0, 1500);
    // With no free slot, no draw is made at all.
    EXPECT_TRUE(Draws().empty());
    for (const ActorRecord& item : StagePools.ItemPool) EXPECT_EQ(item.age, 0);
}

TEST_F(ItemsTest, ItemFallsWithGravityUpToFive) {
    struct Case {
        float vy;
        float vyAfter;
    };
    // Gravity adds 0.1 per frame and caps vy at 5: -2 becomes -1.9, 4.8 becomes 4.9, and 4.95
    // would reach 5.05 but is held at 5.
    const Case cases[] = {{-2.0f, -1.9f}, {4.95f, 5.0f}, {5.0f, 5.0f}, {4.8f, 4.9f}};
    for (const Case& c : cases) {
        ActorRecord& item = PutItem(0, 200.0f, 200.0f, 1.5f, c.vy);
        // A marker value in the trail head shows that the trail shifts one step.
        item.trailX[0] = 7;
        UpdateItems();
        SCOPED_TRACE(c.vy);
        EXPECT_FLOAT_EQ(item.vy, c.vyAfter);
        EXPECT_FLOAT_EQ(item.x, 201.5f);
        EXPECT_FLOAT_EQ(item.y, 200.0f + c.vyAfter);
        EXPECT_EQ(item.trailX[0], 200);  // the position before the move
        EXPECT_EQ(item.trailX[1], 7);
        EXPECT_EQ(item.age, 1);
        EXPECT_EQ(item.flag, 1);  // nothing solid below
    }
}

TEST_F(ItemsTest, ItemLandingOnAFloorBouncesBackAtItsFallingSpeed) {
    // Row 10 of 32-pixel tiles puts the floor's top at y 320.
    for (int column = 0; column < 20; ++column) SetTile(column, 10, 1);  // the floor at y 320
    ActorRecord& item = PutItem(0, 200.0f, 305.0f, 0.0f, 4.9f);
    item.flag = 0;
    UpdateItems();
    // 5.0 takes its bottom row to 321, inside the floor: set back on it, 320 - 12 = 308.
    EXPECT_FLOAT_EQ(item.y, 308.0f);
    // The fall speed is reversed whole, so the item leaves the floor at -5.
    EXPECT_FLOAT_EQ(item.vy, -5.0f);

    // And it keeps bouncing, each time from the same floor.
    int bounces = 0;
    for (int frame = 0; frame < 250; ++frame) {
        const float before = item.vy;
        UpdateItems();
        // A bounce is a frame on which vy turns from falling to rising.
        if (before > 0 && item.vy < 0) {
            ++bounces;
            EXPECT_FLOAT_EQ(item.y, 308.0f);
            EXPECT_NEAR(item.vy, -5.0f, 0.05f);
        }
    }
    EXPECT_GE(bounces, 2);
}

TEST_F(ItemsTest, AirborneMarkIsSetOnlyWithNothingSolidBelow) {
    for (int column = 0; column < 20; ++column) SetTile(column, 10, 1);
    ActorRecord& resting = PutItem(0, 200.0f, 308.0f, 0.0f, 0.0f);
    resting.flag = 0;
    CollideItemWithMap(&resting);
    EXPECT_EQ(resting.flag, 0);  // one pixel below is the floor
    ActorRecord& above = PutItem(1, 200.0f, 307.0f, 0.0f, 0.0f);
    above.flag = 0;
    CollideItemWithMap(&above);
    // At 307 the pixel under its bottom row is still air, so it is marked airborne.
    EXPECT_EQ(above.flag, 1);
}

TEST_F(ItemsTest, EdgesHoldTheItemInsideTheMap) {
    struct Case {
        float x, y, vy;
        float xAfter, yAfter, vyAfter;
    };
    // The right and bottom clamps set the item one pixel inside the limit, for example 496 to 495
    // and 492 to 491. The top clamp also zeroes the upward speed, while the bottom clamp keeps vy.
    const Case cases[] = {
        {15.9f, 200, 2, 16, 200, 2},                                     // x - 12 below 4
        {16, 200, 2, 16, 200, 2},                                        // exactly 4: kept
        {496, 200, 2, 495, 200, 2},                                      // x + 12 reaches 508
        {495.9f, 200, 2, 495.9f, 200, 2}, {200, 11.5f, -3, 200, 12, 0},  // y - 12 below 0
        {200, 12, -3, 200, 12, -3},       {200, 492, 2, 200, 491, 2},    // y - 12 reaches 480
        {200, 491.9f, 2, 200, 491.9f, 2},
    };
    for (const Case& c : cases) {
        ActorRecord& item = PutItem(0, c.x, c.y, 0, c.vy);
        CollideItemWithMap(&item);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_FLOAT_EQ(item.x, c.xAfter);
        EXPECT_FLOAT_EQ(item.y, c.yAfter);
        EXPECT_FLOAT_EQ(item.vy, c.vyAfter);
    }
}

TEST_F(ItemsTest, HeroineCollectsFirstAndTheCompanionTrainsEitherWay) {
    struct Case {
        float heroineDistance;
        std::uint8_t heroineState;
        float companionDistance;
        std::uint8_t companionState;
        bool collected;
    };
    // Collection needs a distance strictly under 32. The heroine is checked first and still
    // collects in state 6. The companion collects only up to state 6.
    const Case cases[] = {
        {10, 0, 10, 0, true},   // both touch: the heroine takes it
        {32, 0, 31, 1, true},   // 32 is not strictly within: the companion
        {31, 6, 40, 0, true},   // the heroine defeated still collects
        {40, 0, 31, 7, false},  // a companion past state 6 does not
        {32, 0, 32, 0, false},
    };
    for (const Case& c : cases) {
        standin::Reset();
        Zero(StagePools.EmoteSlots);
        // On collection the timer gains the item's value of 1500, from 100 to 1600.
        StagePools.CompanionRecord.timer = 100;
        ActorRecord& item = PutItem(4, 1000, 1000, 0, 0);
        StagePools.HeroineRecord.x = 1000 + c.heroineDistance;
        StagePools.HeroineRecord.y = 1000;
        StagePools.HeroineRecord.state = c.heroineState;
        StagePools.CompanionRecord.x = 1000;
        StagePools.CompanionRecord.y = 1000 - c.companionDistance;
        StagePools.CompanionRecord.state = c.companionState;
        SCOPED_TRACE(c.heroineDistance * 100 + c.companionDistance);
        EXPECT_EQ(TryCollectItem(&item), c.collected);
        EXPECT_EQ(item.state, c.collected ? 0 : 1);
        EXPECT_EQ(StagePools.CompanionRecord.timer, c.collected ? 1600 : 100);
        // Handle 108 is effect 8, so it sounds once per collection.
        EXPECT_EQ(standin::CallsOf("PlaySoundHandle"),
                  c.collected ? std::vector<std::string>{"PlaySoundHandle(108,1,1)"}
                              : std::vector<std::string>{});
        // The balloon goes over the companion whoever collected.
        EXPECT_EQ(StagePools.EmoteSlots[1].state, c.collected ? 1 : 0);
        if (c.collected) {
            EXPECT_EQ(StagePools.EmoteSlots[1].kind, 3);
            EXPECT_EQ(StagePools.EmoteSlots[1].owner, 1);
        }
    }
}

TEST_F(ItemsTest, TrainingStopsAt30000AndUnlocksItsAchievement) {
    struct Case {
        std::int16_t before;
        std::int16_t after;
        bool unlocked;
    };
    const Case cases[] = {
        {28499, 29999, false}, {28500, 30000, true}, {29999, 30000, true}, {30000, 30000, true}};
    for (const Case& c : cases) {
        // Progress is cleared so the achievement flag reflects this collection alone.
        SettingsAndProgress.ProgressData = ProgressRecord{};
        StagePools.CompanionRecord.timer = c.before;
        ActorRecord& item = PutItem(0, 0, 0, 0, 0);
        StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 0;
        ASSERT_TRUE(TryCollectItem(&item));
        EXPECT_EQ(StagePools.CompanionRecord.timer, c.after) << c.before;
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[15], c.unlocked) << c.before;
    }
}

TEST_F(ItemsTest, FirstStageStartsItsRemarkWhenNoEventRuns) {
    SettingsAndProgress.ConfigData.eventsOn = 1;
    struct Case {
        int stage;
        std::uint8_t eventActive;
        bool remark;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}};
    for (const Case& c : cases) {
        StageState.Events.EventState = EventStateRecord{};
        // Cleared so each case starts with no remark marked as seen.
        std::memset(EventTables.RemarkSeenFlags, 0, sizeof EventTables.RemarkSeenFlags);
        StageState.Events.EventState.active = c.eventActive;
        StageState.Events.EventState.kind = 3;
        FrameLoop.StageIndex = c.stage;
        StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 0;
        ActorRecord& item = PutItem(0, 0, 0, 0, 0);
        ASSERT_TRUE(TryCollectItem(&item));
        SCOPED_TRACE(c.stage * 10 + c.eventActive);
        EXPECT_EQ(StageState.Events.EventState.kind, c.remark ? 1 : 3);
        // The remark sets kind 1 and active 1 only on stage 0 with no event running. Otherwise the
        // kind stays 3 and the active flag is left as it was.
        EXPECT_EQ(StageState.Events.EventState.active, c.remark || c.eventActive ? 1 : 0);
    }
}

TEST_F(ItemsTest, CollectionEndsThePassForLaterSlots) {
    ActorRecord& early = PutItem(2, 100, 100, 1, 0);
    ActorRecord& taken = PutItem(3, 200, 100, 0, 0);
    ActorRecord& later = PutItem(5, 300, 100, 1, 0);
    later.age = 3599;  // would expire on this pass
    StagePools.HeroineRecord.x = 200;
    StagePools.HeroineRecord.y = 100;
    // The heroine sits on slot 3, so the pass collects it after updating slot 2 and then stops,
    // leaving slot 5 unmoved and unaged.
    UpdateItems();
    EXPECT_EQ(early.age, 1);
    EXPECT_FLOAT_EQ(early.x, 101);
    EXPECT_EQ(taken.state, 0);
    EXPECT_EQ(taken.age, 0);  // collected before it ages
    EXPECT_EQ(later.state, 1);
    EXPECT_EQ(later.age, 3599);
    EXPECT_FLOAT_EQ(later.x, 300);
    EXPECT_FLOAT_EQ(later.vy, 0);
    UpdateItems();
    EXPECT_EQ(later.state, 0);  // its 3600th frame
}

TEST_F(ItemsTest, UntouchedItemExpiresAfter3600Frames) {
    for (int column = 0; column < 20; ++column) SetTile(column, 10, 1);
    // Resting on the floor, the item neither falls nor bounces, so only its age changes.
    ActorRecord& item = PutItem(0, 200.0f, 308.0f, 0.0f, 0.0f);
    for (int frame = 1; frame < 3600; ++frame) UpdateItems();
    EXPECT_EQ(item.state, 1);
    EXPECT_EQ(item.age, 3599);
    UpdateItems();
    // The 3600th update removes it, at age 3600.
    EXPECT_EQ(item.state, 0);
}

}  // namespace
}  // namespace gametest::items_test
