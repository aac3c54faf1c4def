// The program's entry and its frame loop: start-up, one pass a frame, teardown.
#pragma once

// Returns -1 when the library cannot start, else 0 after the teardown.
int GameMain();

// GameMain in its three parts, for the headless runner and tests. GameStart gives -1 when the
// library could not start (nothing to tear down), 1 when Escape was held at the end of the
// start-up (no pass runs), else 0. GamePass runs one pass and gives 1 once the loop must end.
int GameStart();
int GamePass();
int GameTeardown();
// The game's own steps of a pass, which the loop and the headless stage driver share: the
// input word, the sound cool-downs, the scene's handlers, then `beforeCounters` (the loop's
// meter and pause; null for none) and the frame counters.
void RunGameSteps(void (*beforeCounters)());
// SceneFrame (held while a hit-stop counts down), GlobalFrame and the play time.
void AdvanceFrameCounters();

// Handler of the exit scene.
void ExitFrame();
// Prints the frames-per-second figure (the default font) over every scene at this place.
void DrawFpsMeter();
inline constexpr int kFpsMeterX = 565;
inline constexpr int kFpsMeterY = 465;
// Updates the pause-key state; returns the number of F5 presses so far (odd = paused).
int CountPauseKey();
// True in the stage (or editor) scene while no event freezes play.
bool IsInPlay();
