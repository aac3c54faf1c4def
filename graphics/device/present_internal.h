// The front-screen refresh timer and the clear of the draw target, shared by the draw
// settings, start-up and the message pump. Not a public header.
#pragma once

#include "platform/gpu/gpu.h"
#include "softrender/mem_img.h"

struct GraphEntry;

// Arms the 32 ms front-screen refresh (the draw target became the front screen).
void ArmFrontScreenTimer();
void DisarmFrontScreenTimer();
// Called by the pump: runs the refresh when 32 ms passed since it was armed or last ran.
void RunFrontScreenTimer();
// The refresh itself: presents again while the front screen is the draw target.
void FrontScreenTimerProc();

// Fills the draw target with the background colour (and clears the Z buffer on the device).
int ClearDrawTarget();

// The graphics handle that is the draw target; null for the screen.
GraphEntry* CurrentTargetEntry();
// The draw target on the device: a draw-target handle's first tile surface with its texture
// size, or the screen's surface with the back-buffer format and the screen size.
struct DeviceTarget {
    platform::gpu::SurfaceId surface = platform::gpu::SurfaceId::None;
    platform::gpu::Format format = platform::gpu::Format::Unknown;
    int width = 0, height = 0;
};
int CurrentDeviceTarget(DeviceTarget* out);
// The draw target on the software path (the handle's image or the primary); null when unusable.
MEMIMG* CurrentSoftTarget();
// 0 <= x1 < x2 <= target width and 0 <= y1 < y2 <= target height.
int IsTargetRectangle(int x1, int y1, int x2, int y2);
