// Options and key configuration.
#include "game/scene_handlers.h"

// FIXME: both scenes come with issue 33; until then they draw nothing.
void OptionsFrame() {}
void KeyConfigFrame() {}
