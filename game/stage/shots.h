// The shot pool: the heroine's and the companion's shots.
// FIXME: only the pool exists; the shots come with their issue (UpdateShots does nothing
// until then).
#pragma once

#include "game/stage/actor_record.h"

constexpr int kShotCount = 255;

extern ActorRecord ShotPool[kShotCount];

void UpdateShots();
