// The blend lookup tables and their builders.
#include "softrender/blend_tables.h"

std::uint8_t BlendLerpCube[64][64][64];
std::uint32_t BlendProductTable[256][256];
std::int32_t BlendScaleTable[256][512];
std::uint8_t BlendGraphRamp[256];

int BuildBlendTables() {
    // Entry 256 + d holds trunc(d * p / 255): a numerator running from -255 p upward by p.
    for (int p = 0; p < 256; ++p) {
        int numerator = -255 * p;
        for (int i = 1; i < 512; ++i, numerator += p) BlendScaleTable[p][i] = numerator / 255;
    }
    for (int r = 0; r < 256; ++r) {
        std::uint32_t numerator = 0;
        for (int k = 0; k < 256; ++k, numerator += static_cast<std::uint32_t>(r)) {
            BlendProductTable[r][k] = numerator / 255;
        }
    }
    for (int a = 0; a < 64; ++a) {
        for (int s = 0; s < 64; ++s) {
            for (int d = 0; d < 64; ++d) {
                BlendLerpCube[a][s][d] = static_cast<std::uint8_t>((s * a + d * (63 - a)) / 63);
            }
        }
    }
    return 0;
}

void BuildBlendGraphRamp(int borderParam, int borderRange) {
    // step spreads the 256 levels over the range; base moves the threshold up with P.
    const int step = 65536 / (borderRange + 1);
    const int base = 256 - ((step + 256) * borderParam) / 256;
    for (int v = 0; v < 256; ++v) {
        int factor = (256 * v) / (borderRange + 1) + base;
        if (factor < 0) factor = 0;
        if (factor > 255) factor = 255;
        BlendGraphRamp[v] = static_cast<std::uint8_t>(factor);
    }
}
