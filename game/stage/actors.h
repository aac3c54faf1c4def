// The actor pool: creatures, enemies, the stage guardian and the enemies' shots, with the
// side state beside it.
// FIXME: only the pool and its side state exist; the driver, the spawners and the behaviour
// come with the actors' issues (the calls below do nothing until then).
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/bases.h"

constexpr int kActorCount = 512;
constexpr std::int32_t kNoGuardian = 9999;

extern ActorRecord ActorPool[kActorCount];
extern std::int32_t GuardianSlot;  // slot of the stage guardian, 9999 for none
extern std::uint8_t FieldCreatureLive;
extern std::uint8_t FieldCreatureSlot;
extern std::uint8_t FieldCreatureBase;
extern std::int32_t MarkedSpawnCounter;  // ordinary base spawns since the last marked actor
extern std::uint8_t HurtThisStage;       // 1 once an actor has hurt the heroine this stage

void SpawnActorsFromMap();
void UpdateActors();
void DismissAllActors();
// Creatures leaving `base` (types 0 and 1), the stage guardian (2, no base read) and the
// creature a shot knocks out of a base (10).
void SpawnSpecialActor(int type, LiveBase* base);
// Enemy shots and the resident hazard, types 0 to 15, from `source` (for type 2 a bare point).
void SpawnActorByType(int type, ActorRecord* source, int param);
// False while the invocation runs; else whether a live actor of kind 8 exists.
bool AnyLiveKind8Actor();
// Every live kind-8 actor strictly within `radius` of `center` is captured (state 10).
void CaptureActorsInRadius(const ActorRecord* center, int radius);
