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
    {&ColorWhite, 255, 255, 255}, {&ColorBlack, 0, 0, 0},    {&ColorRed, 255, 0, 0},
    {&ColorGreen, 0, 255, 0},     {&ColorBlue, 0, 0, 255},   {&ColorYellow, 255, 255, 0},
    {&ColorViolet, 160, 96, 255}, {&ColorCyan, 0, 255, 255}, {&ColorPink, 255, 214, 214},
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
    if (DoubleSpeedActive && (GlobalFrame & 1) == 0) return;
    if (TransitionCaptureRequest == 1) {
        CaptureDrawTarget(0, 0, kScreenWidth, kScreenHeight, TransitionImage);
        TransitionFadeFrames = kTransitionFadeFrames;
        TransitionCaptureRequest = 0;
        PresentFrame();
    } else {
        TransitionCaptureRequest = 0;
        if (ScreenSettings.halfRate == 0 || (GlobalFrame & 1) != 0) PresentFrame();
    }
    const int elapsed = ElapsedMilliseconds(FrameStartMs, ReadFrameClock());
    if (elapsed < kFrameMilliseconds) WaitFrameTime(kFrameMilliseconds - elapsed);
    if (SlowDownFrames > 0) {
        WaitFrameTime(kSlowDownMilliseconds);
        SlowDownFrames -= 1;
    }
}

// Between the scene and the frame counters of the program's pass: the meter, the double-speed
// switch and the pause.
void MeterAndPause() {
    ChangeBlendMode(0, 255);
    DrawFpsMeter();
    DoubleSpeedActive =
        (SceneId == SceneStage || SceneId == SceneResults) && ProgressData.fastPlaySwitch == 1;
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
    ConfigData = ConfigRecord{0, 20, 19, 1};
    ProgressData.points = 0;
    ProgressData.articlesReadCount = 0;
    ResetScoreTable();
    ReadSaveFile("Data\\cnf.dat", 0);
    ReadSaveFile("Data\\data.sav", 4);
    ReadSaveFile("Data\\config.sav", 3);
    ReadSaveFile("Data\\score.sav", 2);
    ReadSaveFile("Data\\key.inf", 1);
    ChangeScreenMode(kScreenWidth, kScreenHeight, ScreenSettings.color16 != 0 ? 16 : 32,
                     kRefreshRate);
    ChangeWindowMode(ScreenSettings.windowMode != 0 ? 1 : 0);
    ChangeCursorVisible(0);
    ChangeWindowTitle("＊初期化中＊");

    if (StartLibrary() == -1) return -1;

    // Exactly 1 switches the wait off; 1 - field is what the wait switch is given.
    ChangeVSyncWait(static_cast<int>(1u - ScreenSettings.noVSyncWait));
    ChangeCursorVisible(0);
    ChangeArchiveKeyString("pelvo");
    ChangeArchiveExtension("lhd");
    LoadAssets(1);
    MainFont = CreateFontToHandle(nullptr, 14, 6, 3, -1, -1, 0, -1, -1);
    ChangeDefaultFontSize(12);
    ChangeDefaultFontThickness(6);
    ChangeDrawRegion(0, 0, kScreenWidth, kScreenHeight);
    ChangeDefaultFontType(3);
    InitNewspaperTables();

    char title[kWindowTitleSize];
    ComposeWindowTitle(RandomUpTo(kSubtitleDrawMax), title);
    ChangeWindowTitle(title);

    ChangeDrawTarget(kBackScreenTarget);
    TransitionImage = CreateBlankGraph(kScreenWidth, kScreenHeight);
    LoadDividedGraphFile("Resource\\font00.dat", kGlyphSheetLargeCount, 26, 3, 20, 32,
                         GlyphSheetLarge, 0);
    LoadDividedGraphFile("Resource\\font00s.dat", kGlyphSheetSmallCount, 10, 1, 10, 13,
                         GlyphSheetSmall, 0);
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
    if (const SceneRow* row = FindSceneRow(SceneId)) {
        row->first();
        if (row->second) row->second();
    }

    if (beforeCounters) beforeCounters();
    AdvanceFrameCounters();
}

void AdvanceFrameCounters() {
    if (HitStopFrames == 0) {
        SceneFrame += 1;
    } else if (HitStopFrames > 0) {
        HitStopFrames -= 1;
    }
    GlobalFrame += 1;
    ProgressData.playTimeFrames += 1;
}

int GamePass() {
    FrameStartMs = ReadFrameClock();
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
        while (QuitRequested == 0) {
            if (GamePass() != 0) break;
        }
    }
    return GameTeardown();
}

int CountPauseKey() {
    if (IsKeyDown(kKeyF5)) {
        PauseKeyHold += 1;
        if (PauseKeyHold == 1) PauseCount += 1;
    } else {
        PauseKeyHold = 0;
    }
    return PauseCount;
}

void DrawFpsMeter() {
    // In double speed only the passes that are shown count (odd GlobalFrame before the
    // increment); DoubleSpeedActive is still the previous pass's here.
    const bool counted = DoubleSpeedActive == 0 || (GlobalFrame & 1) != 0;
    if (counted) {
        if (FpsMeter.count == 0) FpsMeter.startMs = ReadFrameClock();
        if (FpsMeter.count == kFpsMeterPasses - 1) {
            FpsMeter.endMs = ReadFrameClock();
            FpsMeter.count = 0;
            // 50 passes over the elapsed milliseconds; no figure when no time has passed.
            const int elapsed = ElapsedMilliseconds(FpsMeter.startMs, FpsMeter.endMs);
            if (elapsed > 0) FpsMeter.figure = 1000.0 / (elapsed * 0.02);
        } else {
            FpsMeter.count += 1;
        }
    }
    if (FpsMeter.figure != 0) PrintFormattedText(565, 465, ColorWhite, "FPS %.1f", FpsMeter.figure);
}

void ExitFrame() {
    if (SceneFrame == kExitReleaseFrame) {
        ReleaseAllGraphs(0);
        DeleteAllSoundHandles();
    }
    if (SceneFrame == kExitQuitFrame) QuitRequested = 1;
    if (TransitionFadeFrames >= 1 && SceneFrame < kExitFadeEndFrame) {
        const int t = TransitionFadeFrames;
        ChangeFilterMode(1);
        // The blend call clamps the strength to 255.
        ChangeBlendMode(2, static_cast<int>(t * 0.05 * 255));
        PutGraphRotated(kScreenWidth / 2, kScreenHeight / 2,
                        1 + (kTransitionFadeFrames - t) * 0.002, 0.0, TransitionImage, 1, 0);
        TransitionFadeFrames -= 1;
        ChangeFilterMode(0);
    }
}

bool IsInPlay() {
    return (SceneId == SceneStage || SceneId == SceneMapEditor) &&
           StageState.Events.EventState.freeze == 0;
}
