// Fixed-point YUV-to-RGB tables for Theora frames.
#pragma once

#include <cstdint>

struct YuvToRgbTables {
    std::uint8_t clamp[1280];  // index value + 512 for values -512 to 767
    std::int32_t redFromV[256];
    std::int32_t greenFromU[256];
    std::int32_t greenFromV[256];
    std::int32_t blueFromU[256];
    std::int32_t luma[256];
};

extern YuvToRgbTables g_yuvTables;

int BuildYuvToRgbTables();

// The clamp table read at a value from -512 to 767.
inline std::uint8_t ClampYuv(int value) {
    return g_yuvTables.clamp[value + 512];
}
