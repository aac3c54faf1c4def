// Pickup items.
// FIXME: only the pool exists; the items come with their issue (UpdateItems does nothing until
// then).
#pragma once

#include "game/stage/actor_record.h"

constexpr int kItemCount = 16;

extern ActorRecord ItemPool[kItemCount];

void UpdateItems();
// Drops an item of `kind` worth `value` at the source's position into the first free slot
// (a full pool: nothing happens).
void SpawnItem(const ActorRecord* source, int kind, int value);
