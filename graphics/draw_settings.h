// Draw settings: the draw target and the restore callback.
#pragma once

using RestoreCallback = void (*)();

// Stores the function that restores graphics after device loss; null puts back the built-in one.
int SetRestoreCallback(RestoreCallback callback);
// -4 front screen, -2 back screen, or a graphics handle.
int ChangeDrawTarget(int target);
