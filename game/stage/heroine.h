// The heroine: her record, states, action kinds and the stage-wide modes others read.
// FIXME: only what the camera and the sprite frames read exists; the heroine herself comes with
// her issue.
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
