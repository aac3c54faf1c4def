// Screen settings, display modes and the start and end of the graphics system.
#pragma once

struct DisplayModeRecord {
    int width;
    int height;
    int bits;
    int refreshRate;
};

// Width and height asked for (640 by 480 when unset).
int QueryGraphModeSize(int* width, int* height);
// Colour depth asked for (16 when unset).
int QueryColorDepth();
int CountDisplayModes();
// All four fields are -1 for an index outside the list.
DisplayModeRecord QueryDisplayMode(int index);
// 1 allows the Direct3D path, 0 refuses it; only before start-up.
int ChangeHardwareUse(int use);
int IsHardwareUseAllowed();

int StartGraphicsSystem();
int EndGraphicsSystem();
