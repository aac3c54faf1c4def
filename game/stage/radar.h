// The radar in the top-right corner: blips of the heroine, the companion, the actors, the live
// bases and the items around the camera, collected on odd frames of play and drawn every frame
// from the last collection.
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

extern RadarBlipEntry RadarBlip[kRadarBlipCount];

// Rebuilds the table.
void CollectRadarBlips();
// Draws the radar centred on (580 + offsetX, 60).
void DrawRadar(int offsetX);
