// The actor pool.
#include "game/stage/actors.h"

ActorRecord ActorPool[kActorCount] = {};
std::int32_t GuardianSlot = kNoGuardian;
std::uint8_t FieldCreatureLive = 0;
std::uint8_t FieldCreatureSlot = 0;
std::uint8_t FieldCreatureBase = 0;
std::int32_t MarkedSpawnCounter = 0;
std::uint8_t HurtThisStage = 0;

// FIXME: the actor spawners' issue reads the placement marks; until then no actor is placed.
void SpawnActorsFromMap() {}
// FIXME: the actor driver's issue moves the pool; until then it stands still.
void UpdateActors() {}
// FIXME: the actor driver's issue sends every actor away on defeat.
void DismissAllActors() {}
// FIXME: the actor spawners' issue puts up the stage's special actors.
void SpawnSpecialActor(int, LiveBase*) {}
// FIXME: the actor spawners' issue.
void SpawnActorByType(int, ActorRecord*, int) {}
// FIXME: the actor driver's issue.
bool AnyLiveKind8Actor() {
    return false;
}
// FIXME: the actor driver's issue.
void CaptureActorsInRadius(const ActorRecord*, int) {}
