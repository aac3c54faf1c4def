// The built-in map editor over the live play field: its state, and the switches the camera
// and the stage frame read.
#pragma once

#include <cstdint>

enum MapEditorMode : std::uint8_t {
    EditorStagePick = 0,
    EditorMapSize = 1,
    EditorTilePaint = 2,
    EditorTilePalette = 3,
    EditorBasePlace = 4,
    EditorGroupPick = 5,
    EditorBaseEdit = 6,
};

// The editor's state, cleared on the scene's first frame (SceneFrame 180).
struct MapEditorState {
    std::uint8_t mode;       // MapEditorMode
    std::uint8_t stagePick;  // 0 to 7, shown in the stage pick
    std::uint8_t record;     // the base record edited within the selected list
    std::uint8_t chip;       // the tile value painted
    std::uint8_t group;      // the selected group, 0 to 7
    // The map cell under the mouse. Ints, not bytes: a pointer outside the window gives
    // negative cells, and a cell past 127 must not wrap.
    int cellX, cellY;
    // 1 = test play: the heroine stays put, play runs and the camera follows her as in a stage.
    std::uint8_t locked;
    std::uint8_t overview;  // 1 = the mini-map overlay is shown
    // 1 while the pointer lies outside the screen or on its outermost pixel rows and columns
    // (x 0 or 639, y 0 or 479): the camera then scrolls toward the heroine under it.
    std::uint8_t pointerOutside;
    std::int32_t mouseX, mouseY;        // screen pixels, window-relative
    std::int32_t field;                 // cursor of the current mode's list
    std::uint32_t leftHeld, rightHeld;  // frames held, 1 = fresh press
    std::uint32_t spaceHeld, vHeld;
    std::uint8_t wheel;  // 1 when the wheel moved since the last frame
};

extern MapEditorState MapEditor;

// One frame of the editor, input then drawing (the scene's second handler, after StageFrame).
void MapEditorFrame();
