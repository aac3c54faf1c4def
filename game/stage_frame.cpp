// Stage start and the stage's frame.
#include "game/scene_handlers.h"

// FIXME: the stage frame comes with the stage issue (issue 27); until then it draws nothing.
void StageFrame() {}
