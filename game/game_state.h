// The game-state globals of the frame loop: scene and frame counters, hit-stop, slow-down,
// the quit flag, the transition picture, the main font, the glyph sheets and the colours.
// Scenes read and assign them; a scene switch is SceneId := id with SceneFrame := 0 and takes
// effect in the next pass.
#pragma once

#include <cstdint>

enum SceneIdValue : int {
    SceneTitle = 0,
    SceneStage = 4,
    SceneResults = 5,
    SceneExit = 6,
    SceneStageFailed = 7,
    SceneEnding = 8,
    SceneOpeningLogo = 9,
    SceneRanking = 15,
    SceneKeyConfig = 16,
    SceneReplayBrowser = 17,
    SceneOptions = 18,
    SceneExtrasRoom = 20,
    SceneMapEditor = 50,
};

constexpr int kGlyphSheetLargeCount = 78;
constexpr int kGlyphSheetSmallCount = 10;

extern int SceneId;
extern int SceneFrame;
extern int GlobalFrame;
extern int StageIndex;
extern int HitStopFrames;
extern int SlowDownFrames;
extern int QuitRequested;
extern int FrameStartMs;
extern std::uint8_t DoubleSpeedActive;
extern int PauseKeyHold;
extern int PauseCount;
extern std::uint8_t TransitionCaptureRequest;
extern int TransitionImage;
extern int TransitionFadeFrames;
extern int MainFont;
extern int GlyphSheetLarge[kGlyphSheetLargeCount];
extern int GlyphSheetSmall[kGlyphSheetSmallCount];
extern unsigned int ColorWhite, ColorBlack, ColorRed, ColorGreen, ColorBlue, ColorYellow,
    ColorViolet, ColorCyan, ColorPink;

// The frames-per-second meter.
struct FpsMeterRecord {
    int count;    // counted passes, 0 to 49
    int startMs;  // time of the first counted pass of 50
    int endMs;
    double figure;  // 0 until the first 50 counted passes
};
extern FpsMeterRecord FpsMeter;
