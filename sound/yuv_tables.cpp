// BT.601 studio-range coefficients with 14 fraction bits (scaled by 16384):
// R = 1.164 (Y-16) + 1.596 (V-128), G = 1.164 (Y-16) - 0.391 (U-128) - 0.813 (V-128),
// B = 1.164 (Y-16) + 2.018 (U-128).
#include "sound/yuv_tables.h"

YuvToRgbTables g_yuvTables;

int BuildYuvToRgbTables() {
    for (int value = -512; value < 768; ++value) {
        g_yuvTables.clamp[value + 512] = static_cast<std::uint8_t>(value < 0     ? 0
                                                                   : value > 255 ? 255
                                                                                 : value);
    }
    for (int i = 0; i < 256; ++i) {
        g_yuvTables.redFromV[i] = 26148 * (i - 128);
        g_yuvTables.greenFromU[i] = -6406 * (i - 128);
        g_yuvTables.greenFromV[i] = -13320 * (i - 128);
        g_yuvTables.blueFromU[i] = 33062 * (i - 128);
        g_yuvTables.luma[i] = 19070 * (i - 16);
    }
    return 0;
}
