// The 3-D model system's start and end hooks and its device hooks. No operation of the system
// loads or creates a model, so the tables stay empty.
#pragma once

// Direct3D path only; a second start changes nothing.
int StartModelSystem();
int EndModelSystem();
int IsModelSystemStarted();
int ReleaseModelDeviceParts();
int RecreateModelBuffers();
int RestoreModelTextures();
