// The companion: idles beside the heroine, wanders, comes back, attacks what comes near and
// carries out her four orders (two blasts, the carry and launch, the ritual).
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/stage_pools.h"

constexpr std::int16_t kTrainingMax = 30000;

void UpdateCompanion(ActorRecord* record);
// Runs the current action kind (1 to 7) of a companion in state 4.
void CompanionAction(ActorRecord* record);
// Fills `slot` (a free ShotPool record) with a companion shot of kind 5 to 9; `index` is the
// slot's index in the pool.
void SpawnCompanionShot(ActorRecord* slot, const ActorRecord* companion, int kind, int index);
// Whether an actor that can be struck is close in front of or behind the record; turns the
// record to face the first one found.
bool DetectActorNearby(ActorRecord* record);
// Whether the companion's ritual can take the record's drain (the marker and the heroine's
// down action read it).
bool IsInCompanionActionRange(const ActorRecord* record);

// The companion's training counter (its timer) rises by `amount`, held at 30000; reaching it
// earns the achievement.
void RaiseTrainingCounter(int amount);
// The heroine (owner 0) or the companion (owner 1); null for any other owner value.
ActorRecord* OwnerRecord(int owner);
