// The built-in map editor.
#include "game/scene_handlers.h"

// FIXME: the editor comes with issue 33; nothing enters its scene anyway.
void MapEditorFrame() {}
