// One pass of the frame loop over the stand-in: its calls, counters, pause, screenshots,
// presenting and pacing, the meter, the exit scene and the scene table.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "game/frame_loop_internal.h"
#include "game/scene_handlers.h"
#include "tests/game/game_fixture.h"

namespace frame_pass_test {
namespace {

using gametest::GameTest;
using gametest::kSceneWithoutHandler;
using standin::S;

// Each test here starts in a scene that has no handler, so a pass runs only the frame loop's own
// steps unless AfterHandler adds scene behaviour. It also creates MapData/00.lhm filled with zero
// bytes for the tests that enter the stage scene.
class PassTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The handlerless scene keeps the expected call list of APassMakesItsCallsInOrder free of
        // any scene's own calls. Tests that need a real scene set SceneId themselves after SetUp.
        FrameLoop.SceneId = kSceneWithoutHandler;
        // Passes of the stage scene play stage 0 on an empty map; without one the stage would
        // leave for the title at its start.
        std::filesystem::create_directory(scratch_->File("MapData"));
        qvtest::WriteFileBytes(scratch_->File("MapData/00.lhm"), std::string(30984, '\0'));
    }
    // Acts as the scene's handler: `act` runs right after the handler's place in the pass
    // (the blend reset that follows it).
    template <class F>
    void AfterHandler(F act) {
        // This replaces any earlier hook, and the hook fires on every ChangeBlendMode call. In a
        // scene whose handler also changes the blend mode, act can therefore run more than once
        // per pass. Callers that must act once test FrameLoop.GlobalFrame == 0, which holds only
        // during the first pass.
        S().onCall = [act](const std::string& name) {
            if (name == "ChangeBlendMode") act();
        };
    }
};

// Each step of one idle pass appears exactly once. WaitMilliseconds gets 17 because the clock did
// not move between the frame-start read and the pacing read.
TEST_F(PassTest, APassMakesItsCallsInOrder) {
    // 0 keeps the loop running; EscapeOrAClosedWindowEndsTheLoop shows that 1 ends it.
    EXPECT_EQ(GamePass(), 0);
    const std::vector<std::string> expected = {
        "QueryMilliseconds()",  // frame start
        "ClearDrawTarget()",
        "QueryPadInput(4097)",  // pad 1 with the keyboard
        "ChangeBlendMode(0,255)",
        "QueryMilliseconds()",  // the meter's first counted pass
        "IsKeyDown(63)",        // F5
        "IsKeyDown(25)",        // P
        "PresentFrame()",         "QueryMilliseconds()",
        "WaitMilliseconds(17)",   "PumpMessagesLocked()",
        "IsKeyDown(1)",  // Escape
    };
    EXPECT_EQ(S().calls, expected);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);
    EXPECT_EQ(FrameLoop.GlobalFrame, 1);
    // The play-time counter in the progress data advances once per pass, together with both frame
    // counters.
    EXPECT_EQ(SettingsAndProgress.ProgressData.playTimeFrames, 1u);
}

// Escape held makes the pass return 1, and so does a pump result of -1. Once the single queued
// pump result has been used, the next pass's pump no longer reports a close, and that pass returns
// 0.
TEST_F(PassTest, EscapeOrAClosedWindowEndsTheLoop) {
    S().keysHeld = {1};
    EXPECT_EQ(GamePass(), 1);
    S().keysHeld = {};
    S().pumpResults = {-1};
    EXPECT_EQ(GamePass(), 1);
    EXPECT_EQ(GamePass(), 0);
}

// The handler switches to the title during the first pass only. SceneFrame ends at 1 because the
// counter is advanced after the handler's place in the same pass. The switching pass is still
// presented once.
TEST_F(PassTest, ASceneSwitchTakesEffectInTheNextPassAtFrameOne) {
    AfterHandler([] {
        if (FrameLoop.GlobalFrame == 0) {
            FrameLoop.SceneId = SceneTitle;
            FrameLoop.SceneFrame = 0;
        }
    });
    GamePass();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);  // the pass that switched still advanced the new counter
    EXPECT_EQ(standin::CountOf("PresentFrame"), 1);
}

// HitStopFrames is set to 3 inside pass 1, and that pass already holds the frame and counts down.
// Trace: pass 1 gives 3→2, pass 2 gives 2→1 and pass 3 gives 1→0, all holding SceneFrame at 10.
// Pass 4 sees 0 and advances SceneFrame to 11. GlobalFrame keeps advancing throughout.
TEST_F(PassTest, HitStopHoldsTheSceneFrameAndCountsDown) {
    FrameLoop.SceneFrame = 10;
    AfterHandler([] {
        if (FrameLoop.GlobalFrame == 0) FrameLoop.HitStopFrames = 3;
    });
    std::vector<int> frames, stops;
    for (int i = 0; i < 4; ++i) {
        GamePass();
        frames.push_back(FrameLoop.SceneFrame);
        stops.push_back(FrameLoop.HitStopFrames);
    }
    EXPECT_EQ(frames, (std::vector<int>{10, 10, 10, 11}));
    EXPECT_EQ(stops, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(FrameLoop.GlobalFrame, 4);
}

// A negative count is neither counted down nor lets SceneFrame advance, while GlobalFrame still
// rises each pass.
TEST_F(PassTest, ANegativeHitStopStopsTheSceneFrameForGood) {
    FrameLoop.SceneFrame = 5;
    FrameLoop.HitStopFrames = -2;
    GamePass();
    GamePass();
    EXPECT_EQ(FrameLoop.SceneFrame, 5);
    EXPECT_EQ(FrameLoop.HitStopFrames, -2);
    EXPECT_EQ(FrameLoop.GlobalFrame, 2);
}

// Pacing: 17 ms from the frame start, 51 more per slow-down pass.
TEST_F(PassTest, PacingWaitsForTheRestOf17Milliseconds) {
    // elapsed is the number of milliseconds of work the handler adds to the clock. slowDown is
    // SlowDownFrames before the pass, waits is the expected list of wait calls, and slowDownAfter
    // is the counter after the pass.
    struct Case {
        int elapsed;
        int slowDown;
        std::vector<std::string> waits;
        int slowDownAfter;
    };
    // Worked rows: 5 ms of work waits 17-5 = 12, and 17 ms or more waits nothing. A positive
    // slow-down adds one 51 ms wait and lowers the counter by one (2→1), even when the base wait
    // is skipped at 30 ms. A negative slow-down adds no wait and stays unchanged.
    const Case cases[] = {
        {0, 0, {"WaitMilliseconds(17)"}, 0},
        {5, 0, {"WaitMilliseconds(12)"}, 0},
        {16, 0, {"WaitMilliseconds(1)"}, 0},
        {17, 0, {}, 0},
        {40, 0, {}, 0},
        {5, 2, {"WaitMilliseconds(12)", "WaitMilliseconds(51)"}, 1},
        {30, 1, {"WaitMilliseconds(51)"}, 0},
        {30, -3, {}, -3},
    };
    for (const Case& c : cases) {
        // The recorded calls are cleared so that CallsOf sees only this case's pass.
        standin::Reset();
        FrameLoop.SlowDownFrames = c.slowDown;
        // The value is copied into a local so the hook, which stays installed after the pass,
        // captures a plain int by value.
        const int work = c.elapsed;
        AfterHandler([work] { S().now += work; });
        GamePass();
        EXPECT_EQ(standin::CallsOf("WaitMilliseconds"), c.waits) << c.elapsed;
        EXPECT_EQ(FrameLoop.SlowDownFrames, c.slowDownAfter) << c.elapsed;
    }
}

// From 0x7FFFFFFC the clock runs 4 ms to wrap at 2^31 and then 6 more, which makes 10 ms of work
// and a wait of 17-10 = 7. ElapsedMilliseconds takes the start first and the current reading
// second, and reduces the difference modulo 2^31.
TEST_F(PassTest, PacingMeasuresAcrossTheClocksWrap) {
    S().now = 0x7FFFFFFC;               // 31-bit clock: 4 ms before it wraps to 0
    AfterHandler([] { S().now = 6; });  // 10 ms of work
    GamePass();
    EXPECT_EQ(standin::CallsOf("WaitMilliseconds"),
              std::vector<std::string>{"WaitMilliseconds(7)"});
    EXPECT_EQ(ElapsedMilliseconds(0x7FFFFFFF, 0), 1);
    EXPECT_EQ(ElapsedMilliseconds(100, 100), 0);
}

// Only a fastPlaySwitch of exactly 1, in the stage or results scene, turns double speed on. The
// values 2, 0 and 255 do not. State carries over from case to case, so each pass also recomputes
// the flag from the current scene.
TEST_F(PassTest, DoubleSpeedOnlyAtExactlyOneInTheStageAndResults) {
    struct Case {
        int scene;
        std::uint8_t fastPlay;
        int active;
    };
    const Case cases[] = {
        {SceneStage, 1, 1},     {SceneResults, 1, 1}, {SceneStage, 2, 0},     {SceneStage, 0, 0},
        {SceneResults, 255, 0}, {SceneTitle, 1, 0},   {SceneMapEditor, 1, 0},
    };
    for (const Case& c : cases) {
        FrameLoop.SceneId = c.scene;
        SettingsAndProgress.ProgressData.fastPlaySwitch = c.fastPlay;
        GamePass();
        EXPECT_EQ(FrameLoop.DoubleSpeedActive, c.active) << c.scene << " " << int(c.fastPlay);
    }
}

// In double speed, passes that leave GlobalFrame even are neither presented nor paced, and
// the slow-down waits for the next presented pass.
TEST_F(PassTest, DoubleSpeedSkipsPresentAndWaitsOnEvenPasses) {
    // Pass 1 sets DoubleSpeedActive and is presented. The pending slow-down survives the skipped
    // pass 2 untouched. Pass 3 then waits the full 17 ms plus 51 ms and spends the slow-down.
    FrameLoop.SceneId = SceneStage;
    SettingsAndProgress.ProgressData.fastPlaySwitch = 1;
    GamePass();  // GlobalFrame 1: DoubleSpeedActive becomes 1 here, presented
    standin::Reset();
    FrameLoop.SlowDownFrames = 1;
    GamePass();  // GlobalFrame 2: skipped
    EXPECT_EQ(standin::CountOf("PresentFrame"), 0);
    EXPECT_EQ(standin::CountOf("WaitMilliseconds"), 0);
    EXPECT_EQ(FrameLoop.SlowDownFrames, 1);
    GamePass();  // GlobalFrame 3
    EXPECT_EQ(standin::CountOf("PresentFrame"), 1);
    EXPECT_EQ(standin::CallsOf("WaitMilliseconds"),
              (std::vector<std::string>{"WaitMilliseconds(17)", "WaitMilliseconds(51)"}));
    EXPECT_EQ(FrameLoop.SlowDownFrames, 0);
}

// Half rate presents only the passes that leave GlobalFrame odd, that is passes 1 and 3. Unlike
// double speed, it still paces all four passes.
TEST_F(PassTest, HalfRatePresentsOddPassesAndPacesEveryPass) {
    SettingsAndProgress.ScreenSettings.halfRate = 1;
    std::vector<int> presented;
    for (int i = 0; i < 4; ++i) {
        const int before = standin::CountOf("PresentFrame");
        GamePass();
        presented.push_back(standin::CountOf("PresentFrame") - before);
    }
    EXPECT_EQ(presented, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(standin::CountOf("WaitMilliseconds"), 4);
}

// The request is raised inside the handler and served before PresentFrame in the same pass. The
// capture covers the whole 640x480 target, and its last argument is TransitionImage printed in
// decimal. Serving it starts a 30-pass fade and clears the request.
TEST_F(PassTest, ACaptureCopiesTheFrameAndStartsTheFade) {
    FrameLoop.TransitionImage = 0x0801ABCD;
    AfterHandler([] { FrameLoop.TransitionCaptureRequest = 1; });
    GamePass();
    EXPECT_EQ(
        standin::CallsNamed({"CaptureDrawTarget", "PresentFrame"}),
        (std::vector<std::string>{"CaptureDrawTarget(0,0,640,480,134327245)", "PresentFrame()"}));
    EXPECT_EQ(FrameLoop.TransitionFadeFrames, 30);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 0);
}

// On the skipped even pass the request stays at 1, and it is served on the next presented pass.
TEST_F(PassTest, ACaptureRequestWaitsForAPresentedDoubleSpeedPass) {
    FrameLoop.SceneId = SceneStage;
    SettingsAndProgress.ProgressData.fastPlaySwitch = 1;
    GamePass();  // GlobalFrame 1
    FrameLoop.TransitionCaptureRequest = 1;
    GamePass();  // GlobalFrame 2: not presented, request pending
    EXPECT_EQ(standin::CountOf("CaptureDrawTarget"), 0);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);
    GamePass();  // GlobalFrame 3
    EXPECT_EQ(standin::CountOf("CaptureDrawTarget"), 1);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 0);
}

// Unlike double speed, a capture forces an even half-rate pass to be presented.
TEST_F(PassTest, ACaptureOnAnEvenHalfRatePassIsPresentedAllTheSame) {
    SettingsAndProgress.ScreenSettings.halfRate = 1;
    GamePass();  // GlobalFrame 1
    const int before = standin::CountOf("PresentFrame");
    FrameLoop.TransitionCaptureRequest = 1;
    GamePass();  // GlobalFrame 2
    EXPECT_EQ(standin::CountOf("CaptureDrawTarget"), 1);
    EXPECT_EQ(standin::CountOf("PresentFrame"), before + 1);
}

// Only the value 1 captures; any other nonzero value is simply cleared.
TEST_F(PassTest, ARequestOtherThanOneIsClearedWithoutACapture) {
    FrameLoop.TransitionCaptureRequest = 2;
    GamePass();
    EXPECT_EQ(standin::CountOf("CaptureDrawTarget"), 0);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 0);
}

// Key 0x19 is the P key checked in each pass. The file name is built from the date record: a
// four-digit year, then the other five fields zero-padded to two digits. A held key saves a
// screenshot on every pass, not once per press.
TEST_F(PassTest, PHeldSavesAScreenshotNamedByTheDateEveryPass) {
    S().keysHeld = {0x19};
    S().date = DateTimeRecord{2027, 3, 4, 5, 6, 7};
    GamePass();
    GamePass();
    const std::vector<std::string> shot(
        2, "SaveDrawTargetPng(0,0,640,480,\"ScreenShot\\20270304050607.png\",-1)");
    EXPECT_EQ(standin::CallsOf("SaveDrawTargetPng"), shot);
}

// The pause idles inside pass 1. Pump 2 releases F5, which leaves the game paused; pump 4 presses
// it again, which resumes. Pump 5 is the pass's own pump.
TEST_F(PassTest, F5PausesAndASecondPressResumes) {
    // F5 goes down in pass 1; the idle pumps until it is released and pressed again.
    int pumps = 0;
    S().keysHeld = {0x3F};
    S().onCall = [&](const std::string& name) {
        if (name != "PumpMessagesLocked") return;
        ++pumps;
        if (pumps == 2) S().keysHeld = {};      // released: still paused
        if (pumps == 4) S().keysHeld = {0x3F};  // pressed again: resumes
    };
    GamePass();
    // PauseCount counts both the press that paused and the press that resumed.
    EXPECT_EQ(FrameLoop.PauseCount, 2);
    EXPECT_EQ(pumps, 5);  // four idle steps, then the pass's own pump
    EXPECT_EQ(FrameLoop.GlobalFrame, 1);
    EXPECT_EQ(standin::CountOf("WaitMilliseconds"), 4 + 1);  // the idle's sleeps, the pacing
    // Holding F5 on counts once.
    S().onCall = nullptr;
    // F5 stays held into this pass without a new press, so PauseCount does not change.
    GamePass();
    EXPECT_EQ(FrameLoop.PauseCount, 2);
    EXPECT_EQ(FrameLoop.PauseKeyHold, 2);
}

// The first pump releases F5 but keeps P held. The third idle pump returns -1, which ends only the
// idle. The pass then goes on to its screenshot, its present and its own pump, and that pump's
// result decides the return value.
TEST_F(PassTest, APausedPassStillTakesScreenshotsAndAClosedWindowEndsTheIdle) {
    S().keysHeld = {0x3F, 0x19};
    S().pumpResults = {0, 0, -1};
    S().onCall = [&](const std::string& name) {
        if (name == "PumpMessagesLocked") S().keysHeld = {0x19};
    };
    EXPECT_EQ(GamePass(), 0 /* the pass's own pump gives 0 again */);
    EXPECT_EQ(FrameLoop.PauseCount, 1);
    // Three idle steps, each with a screenshot, and the pass's own.
    EXPECT_EQ(standin::CountOf("SaveDrawTargetPng"), 4);
    EXPECT_EQ(standin::CountOf("PresentFrame"), 1);
}

// Each pass adds 20 ms and so never waits. The first 49 passes only count. On the 50th, 1000 /
// (980 × 0.02) = 1000 / 19.6 ≈ 51.02 gives the figure, printed with one decimal at 565,465. The
// next pass prints the figure again.
TEST_F(PassTest, TheMeterShowsFiftyPassesOverTheirTimeAfterFiftyPasses) {
    AfterHandler([] { S().now += 20; });
    for (int i = 0; i < 49; ++i) GamePass();
    EXPECT_EQ(standin::CountOf("PrintFormattedText"), 0);
    EXPECT_EQ(FrameLoop.FpsMeter.count, 49);
    GamePass();
    // 49 passes of 20 ms between the first and the last counted: 1000 / (980 x 0.02).
    EXPECT_DOUBLE_EQ(FrameLoop.FpsMeter.figure, 1000.0 / (980 * 0.02));
    EXPECT_EQ(standin::CallsOf("PrintFormattedText"),
              std::vector<std::string>{"PrintFormattedText(565,465,0,\"FPS 51.0\")"});
    GamePass();
    EXPECT_EQ(standin::CountOf("PrintFormattedText"), 2);
}

// With no time between the first and last counted pass, the formula would divide by zero. The
// meter instead drops its count back to 0, leaves the figure at 0 and prints nothing.
TEST_F(PassTest, TheMeterSkipsAFigureWhenNoTimeHasPassed) {
    S().onCall = [](const std::string& name) {
        if (name == "WaitMilliseconds") S().now -= 17;  // a clock that stands still
    };
    for (int i = 0; i < 50; ++i) GamePass();
    EXPECT_EQ(FrameLoop.FpsMeter.count, 0);
    EXPECT_EQ(FrameLoop.FpsMeter.figure, 0.0);
    EXPECT_EQ(standin::CountOf("PrintFormattedText"), 0);
}

// With the previous pass's DoubleSpeedActive set, only odd GlobalFrames count.
TEST_F(PassTest, InDoubleSpeedTheMeterCountsOnlyOddFrames) {
    // The passes run GlobalFrame from 10 up to 16. Only the passes that leave it at 11, 13 and 15
    // are counted.
    FrameLoop.DoubleSpeedActive = 1;
    FrameLoop.SceneId = SceneStage;
    SettingsAndProgress.ProgressData.fastPlaySwitch = 1;
    FrameLoop.GlobalFrame = 10;
    for (int i = 0; i < 6; ++i) GamePass();
    EXPECT_EQ(FrameLoop.FpsMeter.count, 3);
}

// With 30 fade frames the alpha is trunc(30 × 0.05 × 255) = 382, and the scale is 1. The picture
// is drawn centred at 320,240 under filter mode 1, and the filter and blend are then restored.
TEST_F(PassTest, TheExitSceneFadesTheCapturedPictureAndQuitsAt120) {
    FrameLoop.SceneId = SceneExit;
    FrameLoop.TransitionImage = 77;
    FrameLoop.TransitionFadeFrames = 30;
    FrameLoop.SceneFrame = 0;
    GamePass();
    EXPECT_EQ(standin::CallsNamed({"ChangeFilterMode", "ChangeBlendMode", "PutGraphRotated"}),
              (std::vector<std::string>{"ChangeFilterMode(1)", "ChangeBlendMode(2,382)",
                                        "PutGraphRotated(320,240,1,0,77,1,0)",
                                        "ChangeFilterMode(0)", "ChangeBlendMode(0,255)"}));
    standin::Reset();
    FrameLoop.TransitionFadeFrames = 10;
    // The scale grows with the fade frames already used: 1 + (30 − 10) × 0.002 = 1.04. Each drawn
    // pass lowers the fade by one.
    GamePass();
    // trunc(10 x 0.05 x 255) = 127; scale 1 + 20 x 0.002.
    EXPECT_EQ(standin::CallsNamed({"ChangeBlendMode", "PutGraphRotated"}),
              (std::vector<std::string>{"ChangeBlendMode(2,127)",
                                        "PutGraphRotated(320,240,1.04,0,77,1,0)",
                                        "ChangeBlendMode(0,255)"}));
    EXPECT_EQ(FrameLoop.TransitionFadeFrames, 9);
}

// TransitionFadeFrames is left at its default, so no picture is drawn. The handler sees SceneFrame
// before the pass advances it, so the release happens in the pass that sees 118 and the quit in
// the pass that sees 120.
TEST_F(PassTest, TheExitSceneQuitsAtItsFrame120WithoutACapture) {
    FrameLoop.SceneId = SceneExit;
    FrameLoop.SceneFrame = 117;
    GamePass();  // handler sees 117
    EXPECT_EQ(standin::CountOf("ReleaseAllGraphs"), 0);
    GamePass();  // 118: everything released
    EXPECT_EQ(standin::CallsNamed({"ReleaseAllGraphs", "DeleteAllSoundHandles"}),
              (std::vector<std::string>{"ReleaseAllGraphs(0)", "DeleteAllSoundHandles()"}));
    GamePass();  // 119
    EXPECT_EQ(FrameLoop.QuitRequested, 0);
    GamePass();  // 120
    EXPECT_EQ(FrameLoop.QuitRequested, 1);
    EXPECT_EQ(standin::CountOf("PutGraphRotated"), 0);
}

// From SceneFrame 100 the fade is neither drawn nor counted down.
TEST_F(PassTest, TheExitSceneStopsDrawingTheFadeAtFrame100) {
    FrameLoop.SceneId = SceneExit;
    FrameLoop.SceneFrame = 100;
    FrameLoop.TransitionFadeFrames = 5;
    GamePass();
    EXPECT_EQ(standin::CountOf("PutGraphRotated"), 0);
    EXPECT_EQ(FrameLoop.TransitionFadeFrames, 5);
}

// FindSceneRow gives each scene id up to two handlers, first and then second. Scene 5 pairs the
// stage handler with results, and scene 50 pairs it with the map editor. Ids missing from the
// table give nullptr.
TEST(SceneTable, EachSceneRunsItsHandlersInOrder) {
    struct Row {
        int id;
        SceneHandler first;
        SceneHandler second;
    };
    const Row rows[] = {
        {0, TitleFrame, nullptr},         {4, StageFrame, nullptr},
        {5, StageFrame, ResultsFrame},    {6, ExitFrame, nullptr},
        {7, StageFailedFrame, nullptr},   {8, EndingFrame, nullptr},
        {9, OpeningLogoFrame, nullptr},   {15, RankingFrame, nullptr},
        {16, KeyConfigFrame, nullptr},    {17, ReplayBrowserFrame, nullptr},
        {18, OptionsFrame, nullptr},      {20, ExtrasRoomFrame, nullptr},
        {50, StageFrame, MapEditorFrame},
    };
    for (const Row& row : rows) {
        const SceneRow* found = FindSceneRow(row.id);
        // ASSERT stops this test before a missing row is dereferenced.
        ASSERT_NE(found, nullptr) << row.id;
        EXPECT_EQ(found->first, row.first) << row.id;
        EXPECT_EQ(found->second, row.second) << row.id;
    }
    for (int id : {-1, 1, 2, 3, 10, 19, 21, 49, 51}) EXPECT_EQ(FindSceneRow(id), nullptr) << id;
}

// Only the stage or the map editor, each with a freeze value of 0, counts as in play.
TEST_F(GameTest, IsInPlayOnlyInTheStageOrEditorWithoutAFreezingEvent) {
    struct Case {
        int scene;
        std::uint8_t freeze;
        bool inPlay;
    };
    const Case cases[] = {{SceneStage, 0, true},  {SceneMapEditor, 0, true},
                          {SceneStage, 1, false}, {SceneResults, 0, false},
                          {SceneTitle, 0, false}, {SceneMapEditor, 1, false}};
    for (const Case& c : cases) {
        FrameLoop.SceneId = c.scene;
        StageState.Events.EventState.freeze = c.freeze;
        EXPECT_EQ(IsInPlay(), c.inPlay) << c.scene << " " << int(c.freeze);
    }
}

}  // namespace
}  // namespace frame_pass_test
