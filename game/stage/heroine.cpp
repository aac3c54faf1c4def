// The heroine.
#include "game/stage/heroine.h"

ActorRecord HeroineRecord{};
int AirStopMode = 0;
int CarryMode = 0;
