// The one record shape of everything that moves in a stage: heroine, companion, actors, shots,
// items, effects, background particles and emote balloons. What a field means for one kind of
// record is told by the code that owns its pool.
#pragma once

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
