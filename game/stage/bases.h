// Bases and the lap director: the live bases of the stage, lap by lap.
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/stage_state.h"

constexpr int kLiveBaseCount = 80;

struct LiveBase {
    std::uint8_t type;
    float x;  // world position of the base
    float y;
    std::int32_t centreX;  // centre and reach of its area
    std::int32_t centreY;
    std::int32_t rangeX;
    std::int32_t rangeY;
    std::uint16_t slot;
    std::uint8_t strength;
    std::uint8_t state;  // 0: free slot
    std::int32_t timer;
    std::int32_t spawnClock;
    std::uint8_t felledBy;
    std::uint8_t actorCount;
    std::uint8_t spawnCount;
    std::uint8_t specialQuota;
    std::uint8_t specialEvery;
    std::int16_t bonus;
    std::uint8_t strikeLockout;
    std::uint8_t shape;
};

// The base's fields, once, for the stage digest and its test (see VisitFields of ActorRecord).
template <class V>
void VisitFields(V& v, LiveBase& b) {
    v.Field("type", b.type);
    v.Field("x", b.x);
    v.Field("y", b.y);
    v.Field("centreX", b.centreX);
    v.Field("centreY", b.centreY);
    v.Field("rangeX", b.rangeX);
    v.Field("rangeY", b.rangeY);
    v.Field("slot", b.slot);
    v.Field("strength", b.strength);
    v.Field("state", b.state);
    v.Field("timer", b.timer);
    v.Field("spawnClock", b.spawnClock);
    v.Field("felledBy", b.felledBy);
    v.Field("actorCount", b.actorCount);
    v.Field("spawnCount", b.spawnCount);
    v.Field("specialQuota", b.specialQuota);
    v.Field("specialEvery", b.specialEvery);
    v.Field("bonus", b.bonus);
    v.Field("strikeLockout", b.strikeLockout);
    v.Field("shape", b.shape);
}

extern LiveBase LiveBases[kLiveBaseCount];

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
