// Score ranking and replay browser.
#include "game/scene_handlers.h"

// FIXME: both scenes come with issue 32; until then they draw nothing.
void RankingFrame() {}
void ReplayBrowserFrame() {}
