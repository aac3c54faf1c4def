// Where the heroine and her companion stand when each stage starts, in world pixels, by stage
// index: written once for the stage start, the sample maps (which carve the start pocket there)
// and their previews.
#pragma once

#include <cstdint>

struct StartPlace {
    float heroineX, heroineY;
    std::uint8_t heroineFacing;  // 1 faces left
    float companionX, companionY;
};

inline constexpr int kStartPlaceCount = 8;  // one per stage

inline constexpr StartPlace kStartPlaces[kStartPlaceCount] = {
    {128, 950, 0, 596, 410},     {128, 160, 0, -72, -140}, {3200, 275, 1, 3400, -25},
    {1750, 420, 1, 1950, 120},   {84, 1060, 0, -116, 760}, {628, 480, 0, 428, 180},
    {1900, 1700, 1, 2100, 1400}, {1040, 300, 0, 840, 0},
};
