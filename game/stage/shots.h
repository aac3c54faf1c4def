// The shot pool: the heroine's shots (kinds 1 to 4, kind 3 riding on a thrown creature) and
// the companion's (kinds 5 to 9); their motion, their strikes on actors and bases, the tiles
// they damage.
#pragma once

#include "game/stage/actor_record.h"
#include "game/stage/stage_pools.h"

void UpdateShots();
// Fills `slot` (a free record the caller found) with a shot of kind 1 to 4 made by `maker`;
// `n` is the shot's index within a volley. Other kinds change nothing.
void SpawnShot(ActorRecord* slot, ActorRecord* maker, int kind, int n);
