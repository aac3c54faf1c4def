// The stage guardian's branch of the actor behaviour: approach, hover, cruise along its lane
// and fire its stage's attack patterns (stage 6 dashes, stage 7 drains bases once weakened).
#pragma once

#include "game/stage/actor_record.h"

// One frame of a guardian (kinds 30 to 37) in states 1 to 6; its flung death is the shared
// flung state's.
void UpdateGuardian(ActorRecord* guardian);
