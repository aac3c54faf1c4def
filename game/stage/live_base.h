// One live base of the stage: the record the lap director keeps for each base it puts up.
#pragma once

#include <cstdint>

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
