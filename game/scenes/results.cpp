// Results, grades and play statistics.
#include "game/scene_handlers.h"

// FIXME: the results come with issue 32; until then the scene draws nothing.
void ResultsFrame() {}
