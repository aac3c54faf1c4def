// The radar's blips, collected on odd frames of play.
// FIXME: only the table exists; collecting and drawing come with the radar's issue.
#pragma once

#include <cstdint>

constexpr int kRadarBlipCount = 550;

struct RadarBlipEntry {
    std::uint8_t type;  // 0 end of the list, 1 heroine or companion, 2 actor, 3 base, 4 item,
                        // 5 the stage guardian
    std::int32_t x;     // world position, truncated toward zero
    std::int32_t y;
};

extern RadarBlipEntry RadarBlip[kRadarBlipCount];

void CollectRadarBlips();
