// The heroine: her record, states, action kinds and the stage-wide modes others read.
// FIXME: only her record and side state exist; the heroine herself comes with her issue
// (UpdateHeroine does nothing until then).
#pragma once

#include "game/stage/actor_record.h"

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

extern ActorRecord HeroineRecord;
extern int AirStopMode;  // 1 while she hangs in the air
extern int CarryMode;    // above 0 while the companion carries her
// Frames left of the invocation (1340 at its start); -1 once it has ended, 0 before its use.
extern int InvocationFrames;
extern int GraceFrames;              // knock-back grace: actors do not hurt her
extern int JumpHoldFrames;           // after a jump, gravity waits while button 1 stays held
extern int HeroineShotCount;         // live shots of kind 1
extern int SpecialMusicHandle;       // the defeat or invocation music
extern std::uint8_t BaseFelledFlag;  // 1 once she has felled a base in this stage

void UpdateHeroine(ActorRecord* record);
