// The frame loop's state (scene and frame counters, hit-stop, slow-down, pause, the quit flag,
// the transition picture, the meter) and the main font, the glyph sheets and the colours, in
// two blocks whose fields the code names through them (FrameLoop.SceneId). Scenes read and
// assign them; a scene switch is SceneId := id with SceneFrame := 0 and takes effect in the
// next pass.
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

// The frames-per-second meter.
struct FpsMeterRecord {
    int count;    // counted passes, 0 to 49
    int startMs;  // time of the first counted pass of 50
    int endMs;
    double figure;  // 0 until the first 50 counted passes
};

// The frame loop's state. Nothing of it is set anew after start-up: the fields live for the
// whole run, so its list marks every field Kept.
struct FrameLoopBlock {
    int SceneId = SceneOpeningLogo;  // the scene whose handler runs in the next pass
    int SceneFrame = 0;              // frames since the scene began; stands still in a hit-stop
    int GlobalFrame = 0;             // passes since start-up
    int StageIndex = 0;              // the stage played or picked, 0 to 7
    int HitStopFrames = 0;
    int SlowDownFrames = 0;
    int QuitRequested = 0;  // non-zero ends the loop before the next pass
    int FrameStartMs = 0;
    std::uint8_t DoubleSpeedActive = 0;
    int PauseKeyHold = 0;  // passes F5 has been held
    int PauseCount = 0;    // F5 presses since start-up; odd is paused
    std::uint8_t TransitionCaptureRequest = 0;
    int TransitionImage = -1;
    int TransitionFadeFrames = 0;
    FpsMeterRecord FpsMeter{};
};

// What start-up makes once for every scene's text: the font, the glyph sheets and the nine
// colours.
struct TextHandlesBlock {
    int MainFont = -1;
    int GlyphSheetLarge[kGlyphSheetLargeCount] = {};
    int GlyphSheetSmall[kGlyphSheetSmallCount] = {};
    unsigned int ColorWhite = 0;
    unsigned int ColorBlack = 0;
    unsigned int ColorRed = 0;
    unsigned int ColorGreen = 0;
    unsigned int ColorBlue = 0;
    unsigned int ColorYellow = 0;
    unsigned int ColorViolet = 0;
    unsigned int ColorCyan = 0;
    unsigned int ColorPink = 0;
};

extern FrameLoopBlock FrameLoop;
extern TextHandlesBlock TextHandles;

template <class V>
void VisitFields(V& v, FrameLoopBlock& b) {
    v.Kept("SceneId", b.SceneId);
    v.Kept("SceneFrame", b.SceneFrame);
    v.Kept("GlobalFrame", b.GlobalFrame);
    v.Kept("StageIndex", b.StageIndex);
    v.Kept("HitStopFrames", b.HitStopFrames);
    v.Kept("SlowDownFrames", b.SlowDownFrames);
    v.Kept("QuitRequested", b.QuitRequested);
    v.Kept("FrameStartMs", b.FrameStartMs);
    v.Kept("DoubleSpeedActive", b.DoubleSpeedActive);
    v.Kept("PauseKeyHold", b.PauseKeyHold);
    v.Kept("PauseCount", b.PauseCount);
    v.Kept("TransitionCaptureRequest", b.TransitionCaptureRequest);
    v.Kept("TransitionImage", b.TransitionImage);
    v.Kept("TransitionFadeFrames", b.TransitionFadeFrames);
    v.Kept("FpsMeter", b.FpsMeter);
}

template <class V>
void VisitFields(V& v, TextHandlesBlock& b) {
    v.Kept("MainFont", b.MainFont);
    v.Kept("GlyphSheetLarge", b.GlyphSheetLarge);
    v.Kept("GlyphSheetSmall", b.GlyphSheetSmall);
    v.Kept("ColorWhite", b.ColorWhite);
    v.Kept("ColorBlack", b.ColorBlack);
    v.Kept("ColorRed", b.ColorRed);
    v.Kept("ColorGreen", b.ColorGreen);
    v.Kept("ColorBlue", b.ColorBlue);
    v.Kept("ColorYellow", b.ColorYellow);
    v.Kept("ColorViolet", b.ColorViolet);
    v.Kept("ColorCyan", b.ColorCyan);
    v.Kept("ColorPink", b.ColorPink);
}
