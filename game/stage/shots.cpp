// The shot pool.
#include "game/stage/shots.h"

ActorRecord ShotPool[kShotCount] = {};

// FIXME: the shots' issue moves and strikes with them.
void UpdateShots() {}
// FIXME: the shots' issue fills the record.
void SpawnShot(ActorRecord*, ActorRecord*, int, int) {}
