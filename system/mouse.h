// The mouse cursor's visibility, the mouse position in the game's screen coordinates, the
// wheel and the queue of clicks.
#pragma once

// 1 show, 0 hide, -1 apply the stored setting again.
int ChangeCursorVisible(int flag);
// The pump's full-screen cursor step.
void AutoShowMenuBar();
int QueryMousePosition(int* x, int* y);
int ChangeMousePosition(int x, int y);
// The accumulated wheel steps; non-zero clear sets them to 0 after reading.
int QueryMouseWheel(int clear);
// Queues a click (1 left, 2 right, 4 middle) at the current position; at most 32 are kept.
void RecordMouseClick(int button);
