// The frame loop's state block.
#include "game/game_state.h"

int SceneId = SceneOpeningLogo;
int SceneFrame = 0;
int GlobalFrame = 0;
int StageIndex = 0;
int HitStopFrames = 0;
int SlowDownFrames = 0;
int QuitRequested = 0;
int FrameStartMs = 0;
std::uint8_t DoubleSpeedActive = 0;
int PauseKeyHold = 0;
int PauseCount = 0;
std::uint8_t TransitionCaptureRequest = 0;
int TransitionImage = -1;
int TransitionFadeFrames = 0;
int MainFont = -1;
int GlyphSheetLarge[kGlyphSheetLargeCount] = {};
int GlyphSheetSmall[kGlyphSheetSmallCount] = {};
unsigned int ColorWhite = 0, ColorBlack = 0, ColorRed = 0, ColorGreen = 0, ColorBlue = 0,
             ColorYellow = 0, ColorViolet = 0, ColorCyan = 0, ColorPink = 0;
FpsMeterRecord FpsMeter{};
