// The event engine on the stand-in: refusals, slides, line timing, buttons, the random news
// timer and its draws, follow-ups, the 24-line end, readings, titles and the box's draw trace.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"
#include "game/text/event_tables.h"
#include "tests/game/game_fixture.h"

namespace event_engine_test {
namespace {

using gametest::GameTest;
using standin::CallsNamed;
using standin::S;

// A stage play's state before each test: events on, the stage scene, nothing live.
class EventEngineTest : public GameTest {
protected:
    // Puts every piece of shared state the event engine reads back to a known start: no event, no
    // slide, no lap progress, no guardian, no live bases, stage 0. The tables are refilled after
    // StageIndex is set, because MakeEvent in earlier tests writes over their lines in place, and
    // the conversation table is filled per stage (the stage-seven test refills it after changing
    // the stage).
    void SetUp() override {
        GameTest::SetUp();
        FrameLoop.SceneId = SceneStage;
        SettingsAndProgress.ConfigData.eventsOn = 1;
        StagePools.HeroineRecord = ActorRecord{};
        StagePools.CompanionRecord = ActorRecord{};
        // Bases left at state 0 are not counted as live, so the random news timer cannot start an
        // event by itself during a test.
        std::memset(StagePools.LiveBases, 0, sizeof StagePools.LiveBases);
        StageState.Laps.StageClearCounter = 0;
        StageState.Laps.LastLapState = 0;
        StageState.ActorSide.GuardianSlot = kNoGuardian;
        std::memset(StagePools.ActorPool, 0, sizeof StagePools.ActorPool);
        // A slide count left over from an earlier test would make UpdateEvent keep sliding instead
        // of timing lines, so both slides and the line timer start at zero.
        StageState.Events.EventLineTimer = StageState.Events.EventSlideIn =
            StageState.Events.EventSlideOut = 0;
        InitNewspaperTables();
        FrameLoop.StageIndex = 0;
        FillStageStoryTable();
        FillRemarkTable();
        FillStageConversationTable();
    }
    // A test event written over the table: lines of the given times, the last with command.
    static void MakeEvent(int kind, int index, const std::vector<int>& times, int lastCommand) {
        // EventLineAt hands back a const pointer into the table. The cast lets the test overwrite
        // the real lines, so that StartEvent and UpdateEvent later read exactly these lines.
        EventLine* lines = const_cast<EventLine*>(EventLineAt(kind, index, 0));
        // Clearing all kEventLinesPerEvent lines gives every unused line time 0 and command 0, so
        // no text or command from the filled table survives past the given lines.
        std::memset(lines, 0, sizeof(EventLine) * kEventLinesPerEvent);
        for (std::size_t i = 0; i < times.size(); ++i) {
            // Times are stored in a byte, so they must stay within 0 to 255. The tests use 48 to
            // 192.
            lines[i].time = static_cast<std::uint8_t>(times[i]);
            lines[i].portrait = 1;
            std::snprintf(lines[i].text1, sizeof lines[i].text1, "line %zu", i);
        }
        // Only the last given line carries the command, and times must not be empty. Command 1
        // ends the event plainly, 2 asks for a news follow-up, and 0 lets the event run on to the
        // 24-line limit.
        lines[times.size() - 1].command = static_cast<std::uint8_t>(lastCommand);
    }
    // Steps until the slide-in is over: 30 calls after the start.
    static void SlideIn() {
        // StartEvent sets EventSlideIn to 1 and each call adds one, so 29 calls reach 30. The next
        // call ends the slide. An ASSERT here only returns from this helper, not from the calling
        // test.
        for (int i = 0; i < 29; ++i) UpdateEvent();
        ASSERT_EQ(StageState.Events.EventSlideIn, 30u);
    }
    // States cycle 1, 2, 3, 4, so each of the n bases sits in a state that the random timer
    // counts; states 5 and above are not counted.
    static void SetLiveBases(int n) {
        std::memset(StagePools.LiveBases, 0, sizeof StagePools.LiveBases);
        for (int i = 0; i < n; ++i)
            StagePools.LiveBases[i].state = static_cast<std::uint8_t>(1 + i % 4);
    }
    // Calls until the line index moves or the event ends, counting them.
    static int CallsUntilLineMoves() {
        // The count includes the call that moves the line. For the last line, the event starts its
        // slide-out instead of advancing, and that call also ends the count. The result is -1 if
        // neither happens in 999 calls.
        const int line = StageState.Events.EventState.lineIndex;
        for (int n = 1; n < 1000; ++n) {
            UpdateEvent();
            if (StageState.Events.EventState.lineIndex != line ||
                StageState.Events.EventSlideOut > 0)
                return n;
        }
        return -1;
    }
};

// The cases give the refusal rules. With events off, only kind 5 and the stage-0 story index 4
// still start. A defeated heroine blocks every kind, kind 5 included, except in the extras room. A
// remark already seen is refused. Kind 6 is refused, and each kind has a top index: story below 8,
// remark below 16, article below 200, conversation below 4.
TEST_F(EventEngineTest, StartRefusals) {
    struct Case {
        const char* what;
        int eventsOn, stage, kind, index, heroineState, scene;
        bool seen, starts;
    };
    const Case cases[] = {
        {"events on", 1, 2, 0, 3, 0, SceneStage, false, true},
        {"events off", 0, 2, 0, 3, 0, SceneStage, false, false},
        {"events off, kind 5", 0, 2, 5, 0, 0, SceneStage, false, true},
        {"events off, stage 0 index 4", 0, 0, 0, 4, 0, SceneStage, false, true},
        {"events off, stage 1 index 4", 0, 1, 0, 4, 0, SceneStage, false, false},
        {"seen remark", 1, 0, 1, 2, 0, SceneStage, true, false},
        {"unseen remark", 1, 0, 1, 2, 0, SceneStage, false, true},
        {"defeated", 1, 0, 0, 3, HeroineDefeat, SceneStage, false, false},
        {"defeated, kind 5", 1, 0, 5, 0, HeroineDefeat, SceneStage, false, false},
        {"defeated in the extras room", 1, 0, 4, 7, HeroineDefeat, SceneExtrasRoom, false, true},
        {"events off in the extras room", 0, 2, 4, 7, 0, SceneExtrasRoom, false, false},
        {"kind 6", 1, 0, 6, 0, 0, SceneStage, false, false},
        {"story index 8", 1, 0, 0, 8, 0, SceneStage, false, false},
        {"remark index 16", 1, 0, 1, 16, 0, SceneStage, false, false},
        {"article index 200", 1, 0, 4, 200, 0, SceneStage, false, false},
        {"conversation index 4", 1, 0, 5, 4, 0, SceneStage, false, false},
    };
    for (const Case& c : cases) {
        // The record and the seen flags are reset for each case, so an event left active or a flag
        // set by the case before cannot refuse this start.
        StageState.Events.EventState = EventStateRecord{};
        SettingsAndProgress.ConfigData.eventsOn = c.eventsOn;
        FrameLoop.StageIndex = c.stage;
        FrameLoop.SceneId = c.scene;
        StagePools.HeroineRecord.state = static_cast<std::uint8_t>(c.heroineState);
        std::memset(EventTables.RemarkSeenFlags, 0, sizeof EventTables.RemarkSeenFlags);
        if (c.seen) EventTables.RemarkSeenFlags[c.index] = 1;
        StartEvent(static_cast<std::uint8_t>(c.kind), static_cast<std::uint8_t>(c.index));
        EXPECT_EQ(StageState.Events.EventState.active, c.starts ? 1 : 0) << c.what;
        if (c.starts) {
            EXPECT_EQ(StageState.Events.EventState.kind, c.kind) << c.what;
            EXPECT_EQ(StageState.Events.EventState.index, c.index) << c.what;
            // A started event always begins with slide-in count 1, whatever its kind.
            EXPECT_EQ(StageState.Events.EventSlideIn, 1u) << c.what;
        }
    }
}

TEST_F(EventEngineTest, StartSetsRemarkFlagAndFreezesWithTurns) {
    // Starting a remark sets its seen flag, which refuses the same remark later. A remark does not
    // freeze play.
    StartEvent(1, 2);
    EXPECT_EQ(EventTables.RemarkSeenFlags[2], 1);
    EXPECT_EQ(StageState.Events.EventState.freeze, 0);

    // Stage 0, index 4: freeze and face the companion.
    StagePools.HeroineRecord.x = 300;
    StagePools.CompanionRecord.x = 100;
    // With the heroine at x 300 and the companion at 100 she turns to facing 1; with the companion
    // at 400, to facing 0. Facing 1 is therefore toward lower x.
    StartEvent(0, 4);
    EXPECT_EQ(StageState.Events.EventState.freeze, 1);
    EXPECT_EQ(StagePools.HeroineRecord.facing, 1);
    StagePools.CompanionRecord.x = 400;
    StartEvent(0, 4);
    EXPECT_EQ(StagePools.HeroineRecord.facing, 0);

    // The gate conversation freezes and turns toward the guardian when there is one.
    StageState.ActorSide.GuardianSlot = 17;
    // The guardian at x 500 lies to the right of the heroine at 300, so she turns to facing 0.
    StagePools.ActorPool[17].x = 500;
    StartEvent(5, 0);
    EXPECT_EQ(StageState.Events.EventState.freeze, 1);
    EXPECT_EQ(StagePools.HeroineRecord.facing, 0);
    // A full pool refused the guardian: still frozen, no turn, no crash.
    StageState.ActorSide.GuardianSlot = kNoGuardian;
    StagePools.HeroineRecord.facing = 1;
    StartEvent(5, 0);
    EXPECT_EQ(StageState.Events.EventState.freeze, 1);
    EXPECT_EQ(StagePools.HeroineRecord.facing, 1);
    // Index 1 freezes only in stage 7.
    StartEvent(5, 1);
    EXPECT_EQ(StageState.Events.EventState.freeze, 0);
}

// During the slide-in, the box is drawn at x = -(30 - n)^2 / 16 in integer division. For example,
// n = 1 gives 841 / 16 = 52, n = 26 gives 16 / 16 = 1, and n = 29 gives 1 / 16 = 0.
TEST_F(EventEngineTest, SlideInTakesThirtyCallsAndTheBoxOffsets) {
    MakeEvent(1, 6, {100, 100}, 1);
    StartEvent(1, 6);
    struct Step {
        int slideIn;
        int offset;
    };
    // (30 - n)^2 / 16 while sliding in.
    const Step steps[] = {{1, 52}, {2, 49}, {10, 25}, {26, 1}, {29, 0}, {30, 0}};
    for (const Step& s : steps) {
        StageState.Events.EventSlideIn = static_cast<std::uint32_t>(s.slideIn);
        standin::Reset();
        DrawEventBox();
        // The last PutGraph of the box draw carries the slide offset as its x, at y 416.
        const auto puts = standin::CallsOf("PutGraph");
        ASSERT_FALSE(puts.empty());
        EXPECT_EQ(puts.back(), "PutGraph(" + std::to_string(-s.offset) + ",416,-1,1)") << s.slideIn;
    }
    StageState.Events.EventSlideIn = 1;
    SlideIn();
    EXPECT_EQ(StageState.Events.EventLineTimer, 0u);
    UpdateEvent();  // the 30th call ends the slide and counts the line's first frame
    EXPECT_EQ(StageState.Events.EventSlideIn, 0u);
    EXPECT_EQ(StageState.Events.EventLineTimer, 1u);

    // Slide-out offsets n^2 / 16, and the call reaching 31 only ends the event.
    StageState.Events.EventSlideOut = 8;
    standin::Reset();
    DrawEventBox();
    EXPECT_EQ(standin::CallsOf("PutGraph").back(), "PutGraph(-4,416,-1,1)");
    // At 30, the next call takes the count to 31. That call ends the event and resets the slide,
    // and because the line timer is unchanged, no line frame is counted on it.
    StageState.Events.EventSlideOut = 30;
    const std::uint32_t timer = StageState.Events.EventLineTimer;
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.active, 0);
    EXPECT_EQ(StageState.Events.EventSlideOut, 0u);
    EXPECT_EQ(StageState.Events.EventLineTimer, timer);
}

// The line moves once the count of calls reaches time × 1.1, with fractional products rounded up.
// So 100 gives 110 calls, 128 × 1.1 = 140.8 gives 141, and 48 × 1.1 = 52.8 gives 53.
TEST_F(EventEngineTest, LineTimesAreTimeTimesOnePointOne) {
    struct Case {
        int time;
        int calls;  // calls after the slide-in until the line moves
    };
    const Case cases[] = {{100, 110}, {160, 176}, {128, 141}, {48, 53}};
    for (const Case& c : cases) {
        MakeEvent(1, 6, {c.time, c.time}, 1);
        std::memset(EventTables.RemarkSeenFlags, 0, sizeof EventTables.RemarkSeenFlags);
        StartEvent(1, 6);
        SlideIn();
        EXPECT_EQ(CallsUntilLineMoves(), c.calls) << c.time;
        EXPECT_EQ(StageState.Events.EventState.lineIndex, 1) << c.time;
        // Moving to the next line starts its timer again from zero.
        EXPECT_EQ(StageState.Events.EventLineTimer, 0u);
    }
}

// HoldButton[3][0] is skip and [0][0] is decide; 1 means a fresh press and larger values mean held
// frames. A fresh skip always moves the line. A held skip moves it only after more than 32 frames,
// and then on scene frame 3 but not 4. A fresh decide moves it only while frozen or in the extras
// room, and a held decide never moves it.
TEST_F(EventEngineTest, ButtonsSkipLines) {
    struct Case {
        const char* what;
        int skipHold, decideHold, sceneFrame, scene;
        bool freeze, moves;
    };
    const Case cases[] = {
        {"fresh skip", 1, 0, 1, SceneStage, false, true},
        {"held skip, not fast yet", 2, 0, 3, SceneStage, false, false},
        {"held 32, frame 3", 32, 0, 3, SceneStage, false, false},
        {"held 33, frame 3", 33, 0, 3, SceneStage, false, true},
        {"held 33, frame 4", 33, 0, 4, SceneStage, false, false},
        {"decide in play", 0, 1, 1, SceneStage, false, false},
        {"decide while frozen", 0, 1, 1, SceneStage, true, true},
        {"decide in the extras room", 0, 1, 1, SceneExtrasRoom, false, true},
        {"decide held", 0, 2, 1, SceneStage, true, false},
    };
    for (const Case& c : cases) {
        // Times of 192 keep the line from timing out within the single call the case makes.
        MakeEvent(1, 6, {192, 192}, 1);
        StageState.Events.EventState = EventStateRecord{};
        std::memset(EventTables.RemarkSeenFlags, 0, sizeof EventTables.RemarkSeenFlags);
        FrameLoop.SceneId = c.scene;
        StartEvent(1, 6);
        SlideIn();
        // Freeze is set by hand after the start, because StartEvent chooses the freeze itself and
        // remark 6 does not freeze.
        StageState.Events.EventState.freeze = c.freeze ? 1 : 0;
        Input.HoldButton[3][0] = c.skipHold;
        Input.HoldButton[0][0] = c.decideHold;
        FrameLoop.SceneFrame = c.sceneFrame;
        UpdateEvent();
        EXPECT_EQ(StageState.Events.EventState.lineIndex, c.moves ? 1 : 0) << c.what;
    }
}

TEST_F(EventEngineTest, AFreezingLineNeverTimesOut) {
    // The stage-0 story index 4 freezes play. A frozen line neither counts time nor times out, so
    // only a decide press moves it.
    MakeEvent(0, 4, {132, 132}, 1);
    StartEvent(0, 4);  // the partner's arrival in stage 0
    ASSERT_EQ(StageState.Events.EventState.freeze, 1);
    SlideIn();
    for (int i = 0; i < 2000; ++i) UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.lineIndex, 0);
    EXPECT_EQ(StageState.Events.EventLineTimer, 0u);
    Input.HoldButton[0][0] = 1;
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.lineIndex, 1);
}

TEST_F(EventEngineTest, EventsOffStandsStillUnlessFrozen) {
    // With events off, the random timer stands still (5 stays 5). The gate conversation still
    // starts frozen, slides (count 2 after one call) and draws its box.
    SettingsAndProgress.ConfigData.eventsOn = 0;
    StageState.Events.EventState.timer = 5;
    SetLiveBases(3);
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.timer, 5u);
    StartEvent(5, 0);
    EXPECT_EQ(StageState.Events.EventState.freeze, 1);
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventSlideIn, 2u);
    standin::Reset();
    DrawEventBox();
    EXPECT_GT(standin::CountOf("PutGraph"), 0);
}

// The cases show that the timer counts down above 1 whatever the bases, for example 10 to 9 and 2
// to 1. The step from 1 to 0 needs two bases in states 1 to 4, and that step starts the queued
// nextKind and nextIndex. A timer at 0 stays at 0 and starts nothing.
TEST_F(EventEngineTest, RandomTimerCountsOnlyWithTwoLiveBases) {
    struct Case {
        int live;
        std::uint32_t before, after;
        bool starts;
    };
    const Case cases[] = {{0, 10, 9, false}, {1, 10, 9, false}, {1, 1, 1, false}, {0, 2, 1, false},
                          {2, 10, 9, false}, {2, 1, 0, true},   {2, 0, 0, false}};
    for (const Case& c : cases) {
        StageState.Events.EventState = EventStateRecord{};
        StageState.Events.EventState.timer = c.before;
        StageState.Events.EventState.nextKind = 4;
        StageState.Events.EventState.nextIndex = 9;
        SetLiveBases(c.live);
        UpdateEvent();
        EXPECT_EQ(StageState.Events.EventState.timer, c.after) << c.live << " " << c.before;
        EXPECT_EQ(StageState.Events.EventState.active, c.starts ? 1 : 0)
            << c.live << " " << c.before;
        if (c.starts) {
            // The started event slides in from the next call.
            EXPECT_EQ(StageState.Events.EventState.kind, 4);
            EXPECT_EQ(StageState.Events.EventState.index, 9);
            EXPECT_EQ(StageState.Events.EventSlideIn, 1u);
        }
    }
    // Bases in state 5 and above do not count; the extras room counts none.
    StageState.Events.EventState = EventStateRecord{};
    StageState.Events.EventState.timer = 1;
    SetLiveBases(0);
    // Only the base in state 2 counts here, one short of two, so the timer holds at 1.
    StagePools.LiveBases[0].state = 5;
    StagePools.LiveBases[1].state = 2;
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.timer, 1u);
    SetLiveBases(3);
    FrameLoop.SceneId = SceneExtrasRoom;
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.timer, 1u);
}

// InitStageEvents makes three draws in order. RandomUpTo(16) sets the timer to 1800 + 60 × draw,
// so 16 gives 2760. RandomUpTo(5) picks a range: below 3 draws RandomUpTo(24), 3 draws
// RandomUpTo(7), and higher draws RandomUpTo(16). The third draw indexes into the range for the
// stage pair. It also queues kind 4 and clears any active event and freeze.
TEST_F(EventEngineTest, InitStageEventsDrawsInOrder) {
    struct Case {
        int stage;
        std::deque<int> draws;
        std::uint32_t timer;
        int nextIndex;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, 1800, 0},   {0, {16, 2, 23}, 2760, 23}, {7, {5, 2, 24}, 2100, 99},
        {7, {5, 3, 7}, 2100, 131}, {7, {5, 4, 16}, 2100, 199}, {6, {0, 3, 0}, 1800, 124},
        {2, {0, 0, 0}, 1800, 25},  {4, {0, 4, 0}, 1800, 166},
    };
    for (const Case& c : cases) {
        FrameLoop.StageIndex = c.stage;
        standin::Reset();
        // The scripted draws are answered in order by the RandomUpTo calls.
        S().randomDraws = c.draws;
        StageState.Events.EventState.active = 1;
        StageState.Events.EventState.freeze = 1;
        InitStageEvents();
        EXPECT_EQ(standin::CallsOf("RandomUpTo"),
                  (std::vector<std::string>{"RandomUpTo(16)", "RandomUpTo(5)",
                                            c.draws[1] < 3    ? "RandomUpTo(24)"
                                            : c.draws[1] == 3 ? "RandomUpTo(7)"
                                                              : "RandomUpTo(16)"}))
            << c.stage;
        EXPECT_EQ(StageState.Events.EventState.timer, c.timer) << c.stage;
        EXPECT_EQ(StageState.Events.EventState.nextIndex, c.nextIndex) << c.stage;
        EXPECT_EQ(StageState.Events.EventState.nextKind, 4);
        EXPECT_EQ(StageState.Events.EventState.active, 0);
        EXPECT_EQ(StageState.Events.EventState.freeze, 0);
    }
}

// The pair is StageIndex / 2, so stages 4 and 5 share ranges. Each pair shifts the first range by
// 25, the second by 8 and the third by 17. For example, stage 3 (pair 1) gives 25 to 49, 108 to
// 115 and 149 to 165.
TEST_F(EventEngineTest, ArticleRangesByPairOfStages) {
    struct Case {
        int stage;
        int low[3], high[3];
    };
    // RandomUpTo(n) draws 0 to n.
    const Case cases[] = {{0, {0, 100, 132}, {24, 107, 148}},
                          {3, {25, 108, 149}, {49, 115, 165}},
                          {5, {50, 116, 166}, {74, 123, 182}},
                          {7, {75, 124, 183}, {99, 131, 199}}};
    for (const Case& c : cases) {
        FrameLoop.StageIndex = c.stage;
        const int ranges[3] = {0, 3, 4};
        for (int r = 0; r < 3; ++r) {
            for (int top = 0; top < 2; ++top) {
                standin::Reset();
                // A zero third draw gives each range's low end; the range's own top draw (24, 7 or
                // 16) gives its high end.
                const int within = top ? (r == 0 ? 24 : r == 1 ? 7 : 16) : 0;
                S().randomDraws = {0, ranges[r], within};
                InitStageEvents();
                EXPECT_EQ(StageState.Events.EventState.nextIndex, top ? c.high[r] : c.low[r])
                    << c.stage << " " << r;
            }
        }
    }
}

// Ending a non-story event draws RandomUpTo(32) and sets the timer to 1440 + 60 × draw (1 gives
// 1500, 31 gives 3300). With the news switch on, RandomUpTo(7) below 4 queues kind 3 from
// RandomUpTo(57); otherwise an article is picked as in InitStageEvents. A command-2 ending whose
// next draw is news queues a kind-2 follow-up chosen by the ending kind and index, with its own
// timer of 400 to 600.
TEST_F(EventEngineTest, EndingNewsDrawsAndFollowUps) {
    struct Case {
        int kind, index, command, newsSwitch;
        std::deque<int> draws;
        std::vector<std::string> calls;
        int nextKind, nextIndex;
        std::uint32_t timer;
    };
    const Case cases[] = {
        // No news switch: 32, then the article draw.
        {4, 3, 1, 0, {1, 0, 5}, {"RandomUpTo(32)", "RandomUpTo(5)", "RandomUpTo(24)"}, 4, 5, 1500},
        // News switch on, 7 draws below 4: news from 57.
        {3,
         2,
         1,
         1,
         {0, 3, 40},
         {"RandomUpTo(32)", "RandomUpTo(7)", "RandomUpTo(57)"},
         3,
         40,
         1440},
        {3,
         2,
         1,
         1,
         {0, 4, 0, 0},
         {"RandomUpTo(32)", "RandomUpTo(7)", "RandomUpTo(5)", "RandomUpTo(24)"},
         4,
         0,
         1440},
        // Follow-ups by the ending index, only when the next draw is news too.
        {3, 16, 2, 1, {0, 0, 1}, {"RandomUpTo(32)", "RandomUpTo(7)", "RandomUpTo(57)"}, 2, 5, 400},
        {3, 11, 2, 1, {0, 0, 1}, {}, 2, 1, 600},
        {3, 12, 2, 1, {0, 0, 1}, {}, 2, 3, 600},
        {3, 29, 2, 1, {0, 0, 1}, {}, 2, 6, 600},
        {3, 55, 2, 1, {0, 0, 1}, {}, 2, 7, 500},
        {3, 56, 2, 1, {0, 0, 1}, {}, 2, 8, 400},
        {2, 1, 2, 1, {0, 0, 1}, {}, 2, 2, 600},
        {2, 3, 2, 1, {0, 0, 1}, {}, 2, 4, 600},
        {3, 16, 2, 1, {0, 6, 0, 0}, {}, 4, 0, 1440},
        {3, 16, 1, 1, {0, 0, 1}, {}, 3, 1, 1440},
        {5, 0, 1, 0, {31, 0, 0}, {}, 4, 0, 3300},
    };
    for (const Case& c : cases) {
        SettingsAndProgress.ProgressData.newsSwitch = static_cast<std::uint8_t>(c.newsSwitch);
        // A single line of time 100 carrying the case's command, so the first skip ends the event.
        MakeEvent(c.kind, c.index, {100}, c.command);
        StageState.Events.EventState = EventStateRecord{};
        StartEvent(static_cast<std::uint8_t>(c.kind), static_cast<std::uint8_t>(c.index));
        ASSERT_EQ(StageState.Events.EventState.active, 1);
        SlideIn();
        // The first call after the slide-in counts the line's first frame. The draws are scripted
        // just before the skip call, so the ending's draws are the ones checked.
        UpdateEvent();
        Input.HoldButton[3][0] = 1;
        standin::Reset();
        S().randomDraws = c.draws;
        UpdateEvent();
        Input.HoldButton[3][0] = 0;
        // Skipping the last line starts the slide-out at 1, and that same call makes the ending's
        // draws.
        EXPECT_EQ(StageState.Events.EventSlideOut, 1u);
        if (!c.calls.empty()) {
            EXPECT_EQ(standin::CallsOf("RandomUpTo"), c.calls);
        }
        EXPECT_EQ(StageState.Events.EventState.nextKind, c.nextKind) << c.kind << " " << c.index;
        EXPECT_EQ(StageState.Events.EventState.nextIndex, c.nextIndex) << c.kind << " " << c.index;
        EXPECT_EQ(StageState.Events.EventState.timer, c.timer) << c.kind << " " << c.index;
    }
}

// A story ending makes no draws and only raises the timer to at least 60: 0 and 59 become 60,
// while 60 and 900 stay.
TEST_F(EventEngineTest, StoryEndRaisesTheTimerToSixty) {
    for (std::uint32_t before : {0u, 59u, 60u, 900u}) {
        MakeEvent(0, 2, {100}, 1);
        StageState.Events.EventState = EventStateRecord{};
        StartEvent(0, 2);
        StageState.Events.EventState.timer = before;
        SlideIn();
        Input.HoldButton[3][0] = 1;
        standin::Reset();
        UpdateEvent();
        Input.HoldButton[3][0] = 0;
        EXPECT_EQ(standin::CountOf("RandomUpTo"), 0);
        EXPECT_EQ(StageState.Events.EventState.timer, before < 60 ? 60u : before);
    }
}

// With no command on any line, the 24th line ends the event instead of moving on. lineIndex stops
// at 23 and the slide-out starts. Thirty more calls take the slide-out past 30 and close the
// event.
TEST_F(EventEngineTest, AnEventWithoutLastMarkEndsAfterTwentyFourLines) {
    std::vector<int> times(24, 48);
    MakeEvent(1, 6, times, 0);
    StartEvent(1, 6);
    SlideIn();
    for (int line = 0; line < 23; ++line) {
        CallsUntilLineMoves();
        ASSERT_EQ(StageState.Events.EventState.lineIndex, line + 1);
    }
    CallsUntilLineMoves();
    EXPECT_EQ(StageState.Events.EventState.lineIndex, 23);
    EXPECT_EQ(StageState.Events.EventSlideOut, 1u);
    for (int i = 0; i < 30; ++i) UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.active, 0);
}

TEST_F(EventEngineTest, DefeatOrClearStartsTheSlideOut) {
    MakeEvent(1, 6, {192, 192}, 1);
    StartEvent(1, 6);
    SlideIn();
    UpdateEvent();
    // A nonzero stage-clear counter ends the event during stage play by starting its slide-out.
    StageState.Laps.StageClearCounter = 1;
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventSlideOut, 1u);
    // In the extras room neither ends an article.
    StageState.Laps.StageClearCounter = 1;
    FrameLoop.SceneId = SceneExtrasRoom;
    MakeEvent(4, 0, {192}, 1);
    StartEvent(4, 0);
    SlideIn();
    UpdateEvent();
    EXPECT_EQ(StageState.Events.EventSlideOut, 0u);
}

TEST_F(EventEngineTest, ReadingsCountAndTheHundredAndEighthUnlocks) {
    FrameLoop.SceneId = SceneExtrasRoom;
    // Each article start in the extras room marks its read flag and adds one to the count, repeats
    // included. Going from 107 to 108 sets achievements[11].
    SettingsAndProgress.ProgressData.articlesReadCount = 106;
    StartEvent(4, 0);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesRead[0], 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 107u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[11], 0);
    StartEvent(4, 0);  // a repeat counts too
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 108u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[11], 1);
}

// Ending the gate conversation while LastLapState is 1 moves it to 2, resets the guardian's age,
// sets the heroine timer to 64 and lifts the freeze. It then swaps the music: the old handle is
// stopped and deleted, the stage's two-part track loaded (10a and 10b for stage 7, 09a and 09b
// otherwise), its volume set and played. Volume 20 maps to 255, 10 to 63 and 1 to 1.
TEST_F(EventEngineTest, GateConversationEndStartsTheLastLapMusic) {
    struct Case {
        int stage, volume, expectVolume;
        const char* head;
        const char* loop;
    };
    const Case cases[] = {{0, 20, 255, "Resource\\BGM\\09a.bgm", "Resource\\BGM\\09b.bgm"},
                          {7, 10, 63, "Resource\\BGM\\10a.bgm", "Resource\\BGM\\10b.bgm"},
                          {3, 1, 1, "Resource\\BGM\\09a.bgm", "Resource\\BGM\\09b.bgm"}};
    for (const Case& c : cases) {
        FrameLoop.StageIndex = c.stage;
        SettingsAndProgress.ConfigData.bgmVolume = c.volume;
        Assets.BgmHandle = 41;
        StageState.Laps.LastLapState = 1;
        StageState.ActorSide.GuardianSlot = 5;
        StagePools.ActorPool[5].age = 99;
        MakeEvent(5, 3, {100}, 1);
        StartEvent(5, 3);
        StageState.Events.EventState.freeze = 1;
        SlideIn();
        Input.HoldButton[3][0] = 1;
        UpdateEvent();
        Input.HoldButton[3][0] = 0;
        // The skip call started the slide-out at 1, and 29 more calls reach 30, so the checked
        // call below is the one that ends the event.
        for (int i = 0; i < 29; ++i) UpdateEvent();
        standin::Reset();
        // The load returns 900, which must then reach the volume and play calls and end up as the
        // new BgmHandle.
        S().nextSound = 900;
        UpdateEvent();
        EXPECT_EQ(StageState.Events.EventState.active, 0);
        EXPECT_EQ(StageState.Laps.LastLapState, 2);
        EXPECT_EQ(StagePools.ActorPool[5].age, 0);
        EXPECT_EQ(StagePools.HeroineRecord.timer, 64);
        EXPECT_EQ(StageState.Events.EventState.freeze, 0);
        EXPECT_EQ(CallsNamed({"StopSoundHandle", "DeleteSoundHandle", "LoadTwoPartSoundHandle",
                              "SetSoundHandleVolume", "PlaySoundHandle"}),
                  (std::vector<std::string>{
                      "StopSoundHandle(41)", "DeleteSoundHandle(41)",
                      std::string("LoadTwoPartSoundHandle(\"") + c.head + "\",\"" + c.loop + "\")",
                      "SetSoundHandleVolume(" + std::to_string(c.expectVolume) + ",900)",
                      "PlaySoundHandle(900,1,1)"}))
            << c.stage;
        EXPECT_EQ(Assets.BgmHandle, 900);
    }
}

TEST_F(EventEngineTest, FullActorPoolAtTheGateRunsClean) {
    // The guardian was refused: GuardianSlot stays 9999 through the whole conversation.
    StageState.ActorSide.GuardianSlot = kNoGuardian;
    StageState.Laps.LastLapState = 1;
    StartEvent(5, 0);
    ASSERT_EQ(StageState.Events.EventState.freeze, 1);
    SlideIn();
    // Alternating a fresh press (1) with a held one (2) gives a fresh decide every other call,
    // which is what moves a frozen line. The loop stops once the event ends, or after 200 calls.
    for (int i = 0; i < 200 && StageState.Events.EventState.active; ++i) {
        Input.HoldButton[0][0] = (i % 2) ? 1 : 2;
        UpdateEvent();
    }
    EXPECT_EQ(StageState.Events.EventState.active, 0);
    EXPECT_EQ(StageState.Laps.LastLapState, 2);
}

TEST_F(EventEngineTest, LeftConversationThenAReadingKeepsTheTitleMusic) {
    // F1 during the gate conversation leaves LastLapState at 1; an article read later in the
    // extras room must not start the last-lap music there.
    StageState.Laps.LastLapState = 1;
    FrameLoop.SceneId = SceneExtrasRoom;
    Assets.BgmHandle = 12;
    MakeEvent(4, 0, {100}, 1);
    StartEvent(4, 0);
    SlideIn();
    Input.HoldButton[3][0] = 1;
    UpdateEvent();
    Input.HoldButton[3][0] = 0;
    standin::Reset();
    // Thirty calls take the slide-out started by the skip through to the end of the event.
    for (int i = 0; i < 30; ++i) UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.active, 0);
    EXPECT_EQ(StageState.Laps.LastLapState, 1);
    EXPECT_EQ(standin::CountOf("LoadTwoPartSoundHandle"), 0);
    EXPECT_EQ(standin::CountOf("StopSoundHandle"), 0);
    EXPECT_EQ(Assets.BgmHandle, 12);
}

TEST_F(EventEngineTest, StageSevenConversationOneLeadsToTwo) {
    // The conversation table is refilled after the stage changes, because the stage-7
    // conversations differ. Ending conversation 1 there starts conversation 2 at once, with a
    // fresh slide-in.
    FrameLoop.StageIndex = 7;
    FillStageConversationTable();
    MakeEvent(5, 1, {100}, 1);
    StartEvent(5, 1);
    ASSERT_EQ(StageState.Events.EventState.freeze, 1);
    SlideIn();
    Input.HoldButton[0][0] = 1;
    UpdateEvent();
    Input.HoldButton[0][0] = 0;
    for (int i = 0; i < 30; ++i) UpdateEvent();
    EXPECT_EQ(StageState.Events.EventState.active, 1);
    EXPECT_EQ(StageState.Events.EventState.kind, 5);
    EXPECT_EQ(StageState.Events.EventState.index, 2);
    EXPECT_EQ(StageState.Events.EventSlideIn, 1u);
}

TEST_F(EventEngineTest, BoxDrawTrace) {
    TextHandles.ColorBlack = 0x10;
    TextHandles.ColorPink = 0x20;
    TextHandles.MainFont = 7;
    // The asset table ends at the row whose count is -1. The row is found by name so the graph
    // handles below land where the box draw reads them.
    const int row = [] {
        for (int r = 0; kAssetTable[r].count != -1; ++r) {
            if (std::strcmp(kAssetTable[r].name, "win7") == 0) return r;
        }
        return -1;
    }();
    const int faceRow = [] {
        for (int r = 0; kAssetTable[r].count != -1; ++r) {
            if (std::strcmp(kAssetTable[r].name, "face") == 0) return r;
        }
        return -1;
    }();
    ASSERT_GE(row, 0);
    ASSERT_GE(faceRow, 0);
    Assets.AssetGraphs[row][0] = 500;
    // Face graphs 600 + k let the trace show which portrait was used: portrait 5 is drawn as 605.
    for (int k = 0; k < 14; ++k) Assets.AssetGraphs[faceRow][k] = 600 + k;
    MakeEvent(1, 6, {100}, 1);
    EventLine* line = const_cast<EventLine*>(EventLineAt(1, 6, 0));
    // Text with format marks shows in the trace exactly as stored, as a quoted string argument.
    std::strcpy(line->text1, "100%d done");
    std::strcpy(line->text2, "%s");
    line->portrait = 5;
    StartEvent(1, 6);
    StageState.Events.EventState.freeze = 1;
    StageState.Events.EventSlideIn = 0;
    standin::Reset();
    DrawEventBox();
    // The order here is the box at y 426 drawn opaque, then a pink-tinted copy at alpha 96, then
    // the tint reset. After that come both lines at alpha 128 in colour 16 (ColorBlack), one pixel
    // right and down, then both lines opaque in colour 32 (ColorPink), 20 pixels apart. The
    // portrait is drawn last at (0, 416), with no slide offset because EventSlideIn is 0.
    const std::vector<std::string> expected = {
        "ChangeBlendMode(0,255)",
        "PutGraph(0,426,500,1)",
        "ChangeBrightColor(255,128,128)",
        "ChangeBlendMode(1,96)",
        "PutGraph(0,426,500,1)",
        "ChangeBrightColor(255,255,255)",
        "ChangeBlendMode(1,128)",
        "PrintFormattedTextWithFont(77,436,16,7,\"100%d done\")",
        "PrintFormattedTextWithFont(77,456,16,7,\"%s\")",
        "ChangeBlendMode(0,255)",
        "PrintFormattedTextWithFont(76,435,32,7,\"100%d done\")",
        "PrintFormattedTextWithFont(76,455,32,7,\"%s\")",
        "PutGraph(0,416,605,1)",
    };
    EXPECT_EQ(S().calls, expected);

    // Not drawn while idle, or with events off and no freeze outside the extras room.
    StageState.Events.EventState.freeze = 0;
    // With events off and no freeze outside the extras room, nothing is drawn; with no active
    // event, nothing is drawn either.
    SettingsAndProgress.ConfigData.eventsOn = 0;
    standin::Reset();
    DrawEventBox();
    EXPECT_TRUE(S().calls.empty());
    StageState.Events.EventState.active = 0;
    SettingsAndProgress.ConfigData.eventsOn = 1;
    DrawEventBox();
    EXPECT_TRUE(S().calls.empty());
}

TEST_F(EventEngineTest, ArticleTitles) {
    // Titles are formed as "No." plus the index + 1 in three digits, a space, then text2, so index
    // 199 reads No.200.
    EventLine* first = const_cast<EventLine*>(EventLineAt(4, 0, 0));
    std::strcpy(first->text2, "HEADLINE ONE");
    EventLine* last = const_cast<EventLine*>(EventLineAt(4, 199, 0));
    std::memset(last->text2, 'x', 51);
    last->text2[51] = 0;
    char out[80];
    FormatArticleTitle(out, sizeof out, 0);
    EXPECT_STREQ(out, "No.001 HEADLINE ONE");
    FormatArticleTitle(out, sizeof out, 199);
    EXPECT_EQ(std::string(out), "No.200 " + std::string(51, 'x'));
    // The output size holds.
    char small[10];
    std::memset(small, 'z', sizeof small);
    // With size 8 the title is cut to "No.001 " (7 characters plus the terminator), and small[8]
    // keeps its 'z', so nothing is written past the given size.
    FormatArticleTitle(small, 8, 0);
    EXPECT_STREQ(small, "No.001 ");
    EXPECT_EQ(small[8], 'z');
}

}  // namespace
}  // namespace event_engine_test
