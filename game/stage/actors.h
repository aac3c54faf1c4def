// The actor pool: creatures, enemies, the stage guardian and the enemies' shots, with the
// side state beside it.
// FIXME: only the pool and its side state exist; the driver, the spawners and the behaviour
// come with the actors' issues (the calls below do nothing until then).
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"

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
void SpawnSpecialActor(int type);
