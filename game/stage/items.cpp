// Pickup items.
#include "game/stage/items.h"

ActorRecord ItemPool[kItemCount] = {};

// FIXME: the items' issue drops, bounces and collects them.
void UpdateItems() {}
// FIXME: the items' issue.
void SpawnItem(const ActorRecord*, int, int) {}
