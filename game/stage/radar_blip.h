// One blip of the radar's table.
#pragma once

#include <cstdint>

constexpr int kRadarBlipCount = 550;

struct RadarBlipEntry {
    std::uint8_t type;  // 0 end of the list, 1 heroine or companion, 2 actor, 3 base, 4 item,
                        // 5 the stage guardian
    std::int32_t x;     // world position, truncated toward zero
    std::int32_t y;
};

// The blip's fields, once, for the stage digest and its test (see VisitFields of ActorRecord).
template <class V>
void VisitFields(V& v, RadarBlipEntry& b) {
    v.Field("type", b.type);
    v.Field("x", b.x);
    v.Field("y", b.y);
}
