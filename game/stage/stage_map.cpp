// The stage map.
#include "game/stage/stage_map.h"

int SizeX = 0;
int SizeY = 0;
