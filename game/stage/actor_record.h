// The one record shape of everything that moves in a stage: heroine, companion, actors, shots,
// items, effects, background particles and emote balloons. What a field means for one kind of
// record is told by the code that owns its pool.
#pragma once

#include <cstddef>
#include <cstdint>

struct ActorRecord {
    std::uint8_t kind;
    float x;  // world pixels; for actors and items the centre of the collision box
    float y;  // growing downward
    float vx;
    float vy;
    std::int16_t trailX[8];  // the last eight positions, newest first
    std::int16_t trailY[8];
    float speed;
    std::int16_t timer;
    std::int32_t age;
    std::int32_t value;
    std::uint16_t link;
    std::uint8_t state;  // 0: the slot is free
    std::uint8_t angle;
    std::uint8_t phase;
    std::uint8_t baseLink;
    std::uint8_t special;
    std::int16_t cooldown;
    std::uint16_t owner;
    std::uint8_t facing;  // 0 right, 1 left
    std::uint8_t flag;
};

// The record's fields, once, for the stage digest and its test: a visitor has Field (name,
// field) and Items (name, array). Pools are emptied whole at a stage's start.
template <class V>
void VisitFields(V& v, ActorRecord& r) {
    v.Field("kind", r.kind);
    v.Field("x", r.x);
    v.Field("y", r.y);
    v.Field("vx", r.vx);
    v.Field("vy", r.vy);
    v.Items("trailX", r.trailX);
    v.Items("trailY", r.trailY);
    v.Field("speed", r.speed);
    v.Field("timer", r.timer);
    v.Field("age", r.age);
    v.Field("value", r.value);
    v.Field("link", r.link);
    v.Field("state", r.state);
    v.Field("angle", r.angle);
    v.Field("phase", r.phase);
    v.Field("baseLink", r.baseLink);
    v.Field("special", r.special);
    v.Field("cooldown", r.cooldown);
    v.Field("owner", r.owner);
    v.Field("facing", r.facing);
    v.Field("flag", r.flag);
}

// The first free slot (state 0) of a pool, or null when every slot is live. Every spawner goes
// through it and returns at once on null, so a full pool writes nothing and draws no random
// number.
template <std::size_t N>
ActorRecord* TakeFreeSlot(ActorRecord (&pool)[N]) {
    for (ActorRecord& record : pool) {
        if (record.state == 0) return &record;
    }
    return nullptr;
}

// A position truncated toward zero, as the map and the bases count it; values beyond the int
// range (a record flung far off the map) saturate instead of being undefined.
inline int TruncToInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The record `slot` of a pool, or null for a slot outside it (an index taken from a field).
template <std::size_t N>
ActorRecord* PoolSlot(ActorRecord (&pool)[N], long long slot) {
    if (slot < 0 || slot >= static_cast<long long>(N)) return nullptr;
    return &pool[slot];
}

// Ages the trail by one entry and stores the truncated position as the newest, before the
// record moves.
inline void PushTrail(ActorRecord& record) {
    for (int i = 7; i > 0; --i) {
        record.trailX[i] = record.trailX[i - 1];
        record.trailY[i] = record.trailY[i - 1];
    }
    record.trailX[0] = static_cast<std::int16_t>(TruncToInt(record.x));
    record.trailY[0] = static_cast<std::int16_t>(TruncToInt(record.y));
}
