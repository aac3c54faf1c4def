// Pickup items: dropped by marked actors, they leap out, fall and bounce on the map, and the
// heroine or the companion collects them on touch for the companion's training.
#pragma once

#include "game/stage/actor_record.h"
#include "game/stage/stage_pools.h"

constexpr int kItemLifeFrames = 3600;

// Moves, bounces, collects and ages the live items in slot order; a collection ends the pass.
void UpdateItems();
// Drops an item of `kind` worth `value` at the source's position into the first free slot
// (a full pool: nothing happens and nothing is drawn).
void SpawnItem(const ActorRecord* source, int kind, int value);
// Keeps the item's airborne mark, bounces it off a floor and holds it inside the map.
void CollideItemWithMap(ActorRecord* item);
// Whether the heroine or the companion (in that order) touches the item and collects it.
bool TryCollectItem(ActorRecord* item);
