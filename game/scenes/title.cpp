// Title scene.
#include "game/scene_handlers.h"

// FIXME: the title comes with issue 25; until then the scene draws nothing.
void TitleFrame() {}
