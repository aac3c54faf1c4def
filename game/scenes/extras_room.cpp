// Extras room.
#include "game/scenes/extras_room.h"

#include "game/scene_handlers.h"

int WallpaperViewGraph = -1;

// FIXME: the room comes with issue 33; until then the scene draws nothing and never loads a
// wallpaper picture.
void ExtrasRoomFrame() {}
