// The built-in map editor.
#include "game/stage/map_editor.h"

#include "game/scene_handlers.h"

int EditorTestPlay = 0;
int EditorPointerOutside = 0;
int EditorLocked = 0;

// FIXME: the editor comes with issue 33; nothing enters its scene anyway.
void MapEditorFrame() {}
