// What the actor pool's files share: small rules of kinds, life and distance, and the
// behaviour steps the pool driver calls (the creatures' and the enemy shots').
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/game_math.h"
#include "game/stage/actors.h"

namespace actor_parts {

constexpr int kFirstShotKind = 9;  // enemy shots and the hazard are kinds 9 to 25

inline bool IsCreatureKind(int kind) {
    return (kind >= 0 && kind <= kCapturableKind) || (kind >= kFieldCreatureKind && kind <= 29);
}

// Life an ordinary creature starts and recovers with.
inline std::int32_t CreatureLife(int kind) {
    if (kind == 3) return 9;
    if (kind == kCapturableKind) return 2;
    return 3;
}

// Lengths are held to 2^30 before squaring, so two squares add up within 64 bits whatever
// a base's range or a record's position holds.
inline std::int64_t Square(std::int64_t v) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 30;
    v = std::clamp(v, -kLimit, kLimit);
    return v * v;
}

// The flung state every release and every thrown actor's contact enters (one draw for the
// angle, one for the speed).
void Fling(ActorRecord* record);

// The shared states of creatures (creature_behaviour.cpp).
void FlungOrdinary(ActorRecord* record);
// The field creature and the guardian die over 128 frames once flung.
void FlungBoss(ActorRecord* record);
void Held(ActorRecord* record);
void Thrown(ActorRecord* record);
void Captured(ActorRecord* record);
// Resting, wandering, chasing, emerging and trembling creatures.
void UpdateCreature(ActorRecord* record);

// One frame of an enemy shot or the hazard (enemy_shots.cpp).
void UpdateShot(ActorRecord& record);

}  // namespace actor_parts
