// Opening logo, failed-stage and ending scenes.
#include "game/scene_handlers.h"

// FIXME: the three scenes come with issue 25; until then they draw nothing (and the opening
// logo never hands over to the title).
void OpeningLogoFrame() {}
void StageFailedFrame() {}
void EndingFrame() {}
