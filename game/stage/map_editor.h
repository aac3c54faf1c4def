// The built-in map editor: the switches the camera reads.
// FIXME: both stay 0 until the editor's issue lands.
#pragma once

extern int EditorTestPlay;        // 1 while the editor plays the map
extern int EditorPointerOutside;  // 1 while the pointer is outside the map view
