// Extras room.
#include "game/scene_handlers.h"

// FIXME: the room comes with issue 33; until then the scene draws nothing.
void ExtrasRoomFrame() {}
