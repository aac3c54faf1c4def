// The program's entry and the frame loop: start-up in its fixed order, one pass a frame
// (input, scene, meter, pause, counters, screenshot, present and pacing, replay, pump), the
// exit scene and the teardown.
#include "game/frame_loop.h"

#include <cstdio>

#include "game/assets.h"
#include "game/frame_loop_internal.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/stage/event_engine.h"
#include "game/window_title.h"

namespace {

constexpr int kWindowIconId = 117;
constexpr int kKeyEscape = 0x01;
constexpr int kKeyP = 0x19;
constexpr int kKeyF5 = 0x3F;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kRefreshRate = 60;
constexpr int kBackScreenTarget = -2;
constexpr int kFrameMilliseconds = 17;
constexpr int kSlowDownMilliseconds = 51;
// A paused pass sleeps this long between pumps instead of spinning.
constexpr int kPauseIdleMilliseconds = 4;
constexpr int kTransitionFadeFrames = 30;
constexpr int kExitReleaseFrame = 118;
constexpr int kExitQuitFrame = 120;
constexpr int kExitFadeEndFrame = 100;
constexpr int kFpsMeterPasses = 50;

constexpr SceneRow kSceneTable[] = {
    {SceneTitle, TitleFrame, nullptr},
    {SceneStage, StageFrame, nullptr},
    {SceneResults, StageFrame, ResultsFrame},
    {SceneExit, ExitFrame, nullptr},
    {SceneStageFailed, StageFailedFrame, nullptr},
    {SceneEnding, EndingFrame, nullptr},
    {SceneOpeningLogo, OpeningLogoFrame, nullptr},
    {SceneRanking, RankingFrame, nullptr},
    {SceneKeyConfig, KeyConfigFrame, nullptr},
    {SceneReplayBrowser, ReplayBrowserFrame, nullptr},
    {SceneOptions, OptionsFrame, nullptr},
    {SceneExtrasRoom, ExtrasRoomFrame, nullptr},
    {SceneMapEditor, StageFrame, MapEditorFrame},
};

struct ColorRow {
    unsigned int* color;
    int red, green, blue;
};

const ColorRow kColors[] = {
    {&TextHandles.ColorWhite, 255, 255, 255}, {&TextHandles.ColorBlack, 0, 0, 0},
    {&TextHandles.ColorRed, 255, 0, 0},       {&TextHandles.ColorGreen, 0, 255, 0},
    {&TextHandles.ColorBlue, 0, 0, 255},      {&TextHandles.ColorYellow, 255, 255, 0},
    {&TextHandles.ColorViolet, 160, 96, 255}, {&TextHandles.ColorCyan, 0, 255, 255},
    {&TextHandles.ColorPink, 255, 214, 214},
};

// While P is held, every pass writes the screen under the current second's name; two passes
// in one second write the same file.
void SaveScreenshotIfHeld() {
    if (!IsKeyDown(kKeyP)) return;
    DateTimeRecord now{};
    QueryLocalDateTime(&now);
    char name[64];
    std::snprintf(name, sizeof name, "ScreenShot\\%04d%02d%02d%02d%02d%02d.png", now.year,
                  now.month, now.day, now.hour, now.minute, now.second);
    SaveDrawTargetPng(0, 0, kScreenWidth, kScreenHeight, name, -1);
}

// Idles while the pause count is odd: only screenshots and the pump run.
void IdleWhilePaused() {
    if ((CountPauseKey() & 1) == 0) return;
    for (;;) {
        SaveScreenshotIfHeld();
        if (PumpMessagesLocked() == -1) return;
        WaitFrameTime(kPauseIdleMilliseconds);
        if ((CountPauseKey() & 1) == 0) return;
    }
}

void PresentAndPace() {
    // Double speed: every second pass is neither shown nor paced.
    if (FrameLoop.DoubleSpeedActive && (FrameLoop.GlobalFrame & 1) == 0) return;
    if (FrameLoop.TransitionCaptureRequest == 1) {
        CaptureDrawTarget(0, 0, kScreenWidth, kScreenHeight, FrameLoop.TransitionImage);
        FrameLoop.TransitionFadeFrames = kTransitionFadeFrames;
        FrameLoop.TransitionCaptureRequest = 0;
        PresentFrame();
    } else {
        FrameLoop.TransitionCaptureRequest = 0;
        if (SettingsAndProgress.ScreenSettings.halfRate == 0 || (FrameLoop.GlobalFrame & 1) != 0)
            PresentFrame();
    }
    const int elapsed = ElapsedMilliseconds(FrameLoop.FrameStartMs, ReadFrameClock());
    if (elapsed < kFrameMilliseconds) WaitFrameTime(kFrameMilliseconds - elapsed);
    if (FrameLoop.SlowDownFrames > 0) {
        WaitFrameTime(kSlowDownMilliseconds);
        FrameLoop.SlowDownFrames -= 1;
    }
}

// Between the scene and the frame counters of the program's pass: the meter, the double-speed
// switch and the pause.
void MeterAndPause() {
    ChangeBlendMode(0, 255);
    DrawFpsMeter();
    FrameLoop.DoubleSpeedActive =
        (FrameLoop.SceneId == SceneStage || FrameLoop.SceneId == SceneResults) &&
        SettingsAndProgress.ProgressData.fastPlaySwitch == 1;
    IdleWhilePaused();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal

const SceneRow* FindSceneRow(int sceneId) {
    for (const SceneRow& row : kSceneTable) {
        if (row.id == sceneId) return &row;
    }
    return nullptr;
}

int ElapsedMilliseconds(int start, int now) {
    // The clock has 31 bits: after it wraps, now - start is negative and would wait for weeks.
    const unsigned difference = static_cast<unsigned>(now) - static_cast<unsigned>(start);
    return static_cast<int>(difference & 0x7FFFFFFFu);
}

// ---------------------------------------------------------------------------------------------
// Public functions

int GameStart() {
    ChangeWindowIcon(kWindowIconId);
    SettingsAndProgress.ConfigData = ConfigRecord{0, 20, 19, 1};
    SettingsAndProgress.ProgressData.points = 0;
    SettingsAndProgress.ProgressData.articlesReadCount = 0;
    ResetScoreTable();
    ReadSaveFile("Data\\cnf.dat", 0);
    ReadSaveFile("Data\\data.sav", 4);
    ReadSaveFile("Data\\config.sav", 3);
    ReadSaveFile("Data\\score.sav", 2);
    ReadSaveFile("Data\\key.inf", 1);
    ChangeScreenMode(kScreenWidth, kScreenHeight,
                     SettingsAndProgress.ScreenSettings.color16 != 0 ? 16 : 32, kRefreshRate);
    ChangeWindowMode(SettingsAndProgress.ScreenSettings.windowMode != 0 ? 1 : 0);
    ChangeCursorVisible(0);
    ChangeWindowTitle("＊初期化中＊");

    if (StartLibrary() == -1) return -1;

    // Exactly 1 switches the wait off; 1 - field is what the wait switch is given.
    ChangeVSyncWait(static_cast<int>(1u - SettingsAndProgress.ScreenSettings.noVSyncWait));
    ChangeCursorVisible(0);
    ChangeArchiveKeyString("pelvo");
    ChangeArchiveExtension("lhd");
    LoadAssets(1);
    TextHandles.MainFont = CreateFontToHandle(nullptr, 14, 6, 3, -1, -1, 0, -1, -1);
    ChangeDefaultFontSize(12);
    ChangeDefaultFontThickness(6);
    ChangeDrawRegion(0, 0, kScreenWidth, kScreenHeight);
    ChangeDefaultFontType(3);
    InitNewspaperTables();

    char title[kWindowTitleSize];
    ComposeWindowTitle(RandomUpTo(kSubtitleDrawMax), title);
    ChangeWindowTitle(title);

    ChangeDrawTarget(kBackScreenTarget);
    FrameLoop.TransitionImage = CreateBlankGraph(kScreenWidth, kScreenHeight);
    LoadDividedGraphFile("Resource\\font00.dat", kGlyphSheetLargeCount, 26, 3, 20, 32,
                         TextHandles.GlyphSheetLarge, 0);
    LoadDividedGraphFile("Resource\\font00s.dat", kGlyphSheetSmallCount, 10, 1, 10, 13,
                         TextHandles.GlyphSheetSmall, 0);
    for (const ColorRow& row : kColors) *row.color = MakeScreenColor(row.red, row.green, row.blue);

    // The title music proper starts in the title scene.
    PlaySoundFromFile("Resource\\Bgm\\00.bgm", 3);
    StopSoundFromFile();

    return IsKeyDown(kKeyEscape) ? 1 : 0;
}

void RunGameSteps(void (*beforeCounters)()) {
    SampleInput(0);
    TickSoundCooldowns();

    // The row is taken once: a first handler that switches scenes still has the second run.
    if (const SceneRow* row = FindSceneRow(FrameLoop.SceneId)) {
        row->first();
        if (row->second) row->second();
    }

    if (beforeCounters) beforeCounters();
    AdvanceFrameCounters();
}

void AdvanceFrameCounters() {
    if (FrameLoop.HitStopFrames == 0) {
        FrameLoop.SceneFrame += 1;
    } else if (FrameLoop.HitStopFrames > 0) {
        FrameLoop.HitStopFrames -= 1;
    }
    FrameLoop.GlobalFrame += 1;
    SettingsAndProgress.ProgressData.playTimeFrames += 1;
}

int GamePass() {
    FrameLoop.FrameStartMs = ReadFrameClock();
    ClearDrawTarget();
    RunGameSteps(MeterAndPause);

    SaveScreenshotIfHeld();
    PresentAndPace();
    RunReplayStep();

    if (PumpMessagesLocked() == -1 || IsKeyDown(kKeyEscape)) return 1;
    return 0;
}

int GameTeardown() {
    StopMusicFile();
    ReleaseAllGraphs(0);
    DeleteAllSoundHandles();
    ReleaseAllBufferHandles();
    EndLibrary();
    return 0;
}

int GameMain() {
    const int started = GameStart();
    if (started == -1) return -1;
    if (started == 0) {
        while (FrameLoop.QuitRequested == 0) {
            if (GamePass() != 0) break;
        }
    }
    return GameTeardown();
}

int CountPauseKey() {
    if (IsKeyDown(kKeyF5)) {
        FrameLoop.PauseKeyHold += 1;
        if (FrameLoop.PauseKeyHold == 1) FrameLoop.PauseCount += 1;
    } else {
        FrameLoop.PauseKeyHold = 0;
    }
    return FrameLoop.PauseCount;
}

void DrawFpsMeter() {
    // In double speed only the passes that are shown count (odd GlobalFrame before the
    // increment); DoubleSpeedActive is still the previous pass's here.
    const bool counted = FrameLoop.DoubleSpeedActive == 0 || (FrameLoop.GlobalFrame & 1) != 0;
    if (counted) {
        if (FrameLoop.FpsMeter.count == 0) FrameLoop.FpsMeter.startMs = ReadFrameClock();
        if (FrameLoop.FpsMeter.count == kFpsMeterPasses - 1) {
            FrameLoop.FpsMeter.endMs = ReadFrameClock();
            FrameLoop.FpsMeter.count = 0;
            // 50 passes over the elapsed milliseconds; no figure when no time has passed.
            const int elapsed =
                ElapsedMilliseconds(FrameLoop.FpsMeter.startMs, FrameLoop.FpsMeter.endMs);
            if (elapsed > 0) FrameLoop.FpsMeter.figure = 1000.0 / (elapsed * 0.02);
        } else {
            FrameLoop.FpsMeter.count += 1;
        }
    }
    if (FrameLoop.FpsMeter.figure != 0)
        PrintFormattedText(kFpsMeterX, kFpsMeterY, TextHandles.ColorWhite, "FPS %.1f",
                           FrameLoop.FpsMeter.figure);
}

void ExitFrame() {
    if (FrameLoop.SceneFrame == kExitReleaseFrame) {
        ReleaseAllGraphs(0);
        DeleteAllSoundHandles();
    }
    if (FrameLoop.SceneFrame == kExitQuitFrame) FrameLoop.QuitRequested = 1;
    if (FrameLoop.TransitionFadeFrames >= 1 && FrameLoop.SceneFrame < kExitFadeEndFrame) {
        const int t = FrameLoop.TransitionFadeFrames;
        ChangeFilterMode(1);
        // The blend call clamps the strength to 255.
        ChangeBlendMode(2, static_cast<int>(t * 0.05 * 255));
        PutGraphRotated(kScreenWidth / 2, kScreenHeight / 2,
                        1 + (kTransitionFadeFrames - t) * 0.002, 0.0, FrameLoop.TransitionImage, 1,
                        0);
        FrameLoop.TransitionFadeFrames -= 1;
        ChangeFilterMode(0);
    }
}

bool IsInPlay() {
    return (FrameLoop.SceneId == SceneStage || FrameLoop.SceneId == SceneMapEditor) &&
           StageState.Events.EventState.freeze == 0;
}
