// The frame every drawing call runs its draw in: the mask hooks around it and, on a device
// that cannot blend subtractively, the three-pass subtract. Not a public header.
#pragma once

#include "pixels/clip_rect.h"

// 1 when blend mode 3 has to be drawn in three passes on the device path.
bool NeedsSubtractEmulation();
// White box in subtract mode over the rectangle, then blend mode 5 for the draw itself.
void BeginSubtractEmulation(const IntRect& rect);
// White box in subtract mode over the rectangle again, then blend mode 3 back.
void EndSubtractEmulation(const IntRect& rect);

int RunMaskBeforeDraw(const IntRect& rect);
int RunMaskAfterDraw(const IntRect& rect);

// Runs `draw` between the mask hooks, wrapped in the subtract emulation when the draw goes to
// the device and the device needs it. Returns the draw's result.
template <class Draw>
int DrawInFrame(const IntRect& rect, bool onDevice, Draw&& draw) {
    RunMaskBeforeDraw(rect);
    const bool emulate = onDevice && NeedsSubtractEmulation();
    if (emulate) BeginSubtractEmulation(rect);
    const int result = draw();
    if (emulate) EndSubtractEmulation(rect);
    RunMaskAfterDraw(rect);
    return result;
}
