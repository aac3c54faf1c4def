// Bases and the lap director.
#include "game/stage/bases.h"

LiveBase LiveBases[kLiveBaseCount] = {};
int StageClearCounter = 0;
