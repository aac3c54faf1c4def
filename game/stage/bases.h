// Bases and the lap director: the live bases of the stage, lap by lap.
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/stage_pools.h"
#include "game/stage/stage_state.h"

// One pass of the lap director: puts up the lap's bases, breeds, stands and fells them, and
// opens the next lap or clears the stage once none is live.
void UpdateBaseDirector();
// Whether a breeding base spawns an actor at its spawn clock, given the live bases this pass.
bool BaseSpawnsThisFrame(const LiveBase& base, int liveBases);
// Puts up one base of the current lap for `group` in the first free slot (none: nothing).
void SpawnLiveBase(std::uint8_t type, std::uint8_t group);
// Moves `base` to a place drawn from the current lap's list for `group` and takes the place
// off the list.
void FillLiveBaseFromMap(LiveBase* base, std::uint8_t group);
// Whether a standing base lies within `radius` of the record; unless only testing, links the
// record to it (`baseLink`) and marks the base as felled by the record's side.
bool FindBaseInReach(ActorRecord* record, int radius, bool testOnly = false);
// Removes and scores the base's actors within `radius` of it.
void WipeOutBaseActors(LiveBase* base, int radius);
