// Pickup items.
// FIXME: only the pool exists; the items come with their issue (UpdateItems does nothing until
// then).
#pragma once

#include "game/stage/actor_record.h"

constexpr int kItemCount = 16;

extern ActorRecord ItemPool[kItemCount];

void UpdateItems();
