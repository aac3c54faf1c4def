// The radar in the top-right corner: blips of the heroine, the companion, the actors, the live
// bases and the items around the camera, collected on odd frames of play and drawn every frame
// from the last collection.
#pragma once

#include "game/stage/stage_pools.h"

// Rebuilds the table.
void CollectRadarBlips();
// Draws the radar centred on (580 + offsetX, 60).
void DrawRadar(int offsetX);
