// The shot pool: the heroine's and the companion's shots.
// FIXME: only the pool exists; the shots come with their issue (UpdateShots does nothing
// until then).
#pragma once

#include "game/stage/actor_record.h"

constexpr int kShotCount = 255;

extern ActorRecord ShotPool[kShotCount];

void UpdateShots();
// Fills `slot` (a free record the caller found) with a shot of kind 1 to 4 made by `maker`;
// `n` is the shot's index within a volley. Other kinds change nothing.
void SpawnShot(ActorRecord* slot, ActorRecord* maker, int kind, int n);
