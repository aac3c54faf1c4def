// The built-in map editor: the switches the camera reads.
// FIXME: all stay 0 until the editor's issue lands.
#pragma once

extern int EditorTestPlay;        // 1 while the editor plays the map
extern int EditorPointerOutside;  // 1 while the pointer is outside the map view
// 0 while the heroine follows the mouse: the stage frame then runs no play update.
extern int EditorLocked;
