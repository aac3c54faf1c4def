// The front-screen refresh timer and the clear of the draw target, shared by the draw
// settings, start-up and the message pump. Not a public header.
#pragma once

// Arms the 32 ms front-screen refresh (the draw target became the front screen).
void ArmFrontScreenTimer();
void DisarmFrontScreenTimer();
// Called by the pump: runs the refresh when 32 ms passed since it was armed or last ran.
void RunFrontScreenTimer();
// The refresh itself: presents again while the front screen is the draw target.
void FrontScreenTimerProc();

// Fills the draw target with the background colour (and clears the Z buffer on the device).
int ClearDrawTarget();
