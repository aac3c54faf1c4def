// The heroine: her record, states, action kinds, the stage-wide modes others read, and her
// per-frame update (input, actions, gravity, conveyors, map collision, the gauge).
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/special_tune.h"  // SpecialMusicHandle
#include "game/stage/stage_pools.h"

enum HeroineState : int {
    HeroineStand = 0,
    HeroineWalk = 1,
    HeroineAir = 2,
    HeroineGroundAction = 3,
    HeroineAirAction = 4,
    HeroineKnockback = 5,
    HeroineDefeat = 6,
};

enum HeroineActionKind : int {
    ActionRapidShot = 1,
    ActionGather = 2,
    ActionThrow = 3,
    ActionDrainBase = 4,
    ActionFellBase = 5,
    ActionChooseOrder = 6,
    ActionGiveOrder = 7,
    ActionLaunched = 8,
    ActionInvoke = 9,
    ActionDrainCompanion = 10,
    ActionFuseCompanion = 11,
};

constexpr std::int32_t kGaugeMax = 9999;
constexpr std::uint32_t kStageScoreCap = 999999999;

void UpdateHeroine(ActorRecord* record);

// The steps of UpdateHeroine, each on the same record; in a namespace of their own because two
// of them share their names with states.
namespace heroine {
void MoveHeroineByInput(ActorRecord* record);
void HeroineAction(ActorRecord* record);
void ApplyHeroineGravity(ActorRecord* record);
void HeroineKnockback(ActorRecord* record);
void HeroineDefeat(ActorRecord* record);
void ApplyConveyorTiles(ActorRecord* record);
void CollideHeroineWithMap(ActorRecord* record);
void DrainHeroineGauge(ActorRecord* record);
}  // namespace heroine

// Adds points to the stage score, which stops at 999,999,999.
void AddStageScore(std::int64_t points);
// The byte angle of player 0's held directions (a throw, a launch): a side with up or down
// gives the diagonal, none gives the facing. Up and down count only without the other, left
// and right likewise.
int HeldDirectionAngle(int facing);
