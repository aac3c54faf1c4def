// The mask screen's switches. No operation of the system creates the mask buffers, so mask
// drawing is never in effect: the switch refuses and the hooks change nothing.
#pragma once

int IsMaskScreenOn();
// -1 and no change while no mask buffers exist (always).
int ChangeMaskScreenUse(int on);
int MaskBeforeDraw(int x1, int y1, int x2, int y2);
int MaskAfterDraw(int x1, int y1, int x2, int y2);
int ReleaseMaskScreen();
int RecreateMaskScreen();
int EndMaskScreen();
