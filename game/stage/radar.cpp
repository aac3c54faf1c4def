// The radar.
#include "game/stage/radar.h"

RadarBlipEntry RadarBlip[kRadarBlipCount] = {};

// FIXME: the radar's issue rebuilds the table; until then it stays empty.
void CollectRadarBlips() {}
