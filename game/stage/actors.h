// The actor pool: creatures, enemies, the stage guardian and the enemies' shots, with the
// side state beside it; its frame driver, map collision, spawners and the behaviour of every
// actor but the guardian (guardian.h).
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/bases.h"
#include "game/stage/stage_pools.h"
#include "game/stage/stage_state.h"

// Actor states every kind shares.
enum ActorState : std::uint8_t {
    ActorFree = 0,
    ActorResting = 1,
    ActorWandering = 2,
    ActorChasing = 3,
    ActorEmerging = 5,
    ActorTrembling = 6,
    ActorFlung = 7,
    ActorHeld = 8,
    ActorThrown = 9,
    ActorCaptured = 10,
};

// `special` of an actor.
constexpr std::uint8_t kOrdinaryActor = 0;
constexpr std::uint8_t kFieldCreature = 1;
constexpr std::uint8_t kGuardianActor = 2;

constexpr int kCapturableKind = 8;
constexpr int kFieldCreatureKind = 26;
constexpr int kFirstGuardianKind = 30;
constexpr int kLastGuardianKind = 37;
constexpr std::int32_t kUnwoundable = 999999;  // a `value` shots cannot wound

// Places the resident hazard on every marker tile (192 to 207), column by column.
void SpawnActorsFromMap();
// One frame of every live actor, in slot order.
void UpdateActors();
// One frame of the live actor in `slot`.
void UpdateActor(ActorRecord* record, int slot);
// The kind's speed factor within 0.1 of its base, in steps of 0.02 (one draw).
float ActorSpeedFactor(int kind);
// Sets the resting, wandering and chasing actors of base `baseSlot` that still have life
// chasing.
void ResetOwnedActors(int baseSlot);
// Moves a moved actor against the map's solid tiles and clamps it to the map's edges; a
// thrown actor that touches anything becomes a flung one.
void CollideActorWithMap(ActorRecord* record);
// Sends every active actor trembling (the heroine's defeat).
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

// Small rules the actor behaviour and the guardian share.
namespace actor_rules {
// The squared distance of the truncated differences, in 64 bits: no range or position wraps.
std::int64_t SquaredDistance64(float x1, float y1, float x2, float y2);
// The stage guardian's record, or null when GuardianSlot names no actor slot.
ActorRecord* Guardian();
// Whether a running event freezes play.
bool PlayFrozen();
// The byte angle an actor at (x, y) aims at a target with: 1 minus the direction toward it.
std::uint8_t AimAt(float x, float y, const ActorRecord& target);
// vx, vy := unit(angle) times `speed`.
void SetVelocity(ActorRecord* record, int angle, float speed);
void MoveByVelocity(ActorRecord* record);
// `facing` 0 when the heroine lies to the record's right, else 1.
void TurnTowardHeroine(ActorRecord* record);
}  // namespace actor_rules
