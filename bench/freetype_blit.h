// The comparison benchmarks' own FreeType work: one rendered gray glyph blended white into a
// 32-bit buffer, clipped to it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>

inline void BlendGlyphWhite(const FT_Bitmap& bitmap, int left, int top, std::uint32_t* target,
                            int width, int height) {
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        for (unsigned x = 0; x < bitmap.width; ++x) {
            const int px = left + int(x), py = top + int(y);
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            const unsigned a = bitmap.buffer[y * unsigned(bitmap.pitch) + x];
            std::uint32_t& d = target[std::size_t(py) * std::size_t(width) + std::size_t(px)];
            const unsigned g = ((d & 0xFF) * (255 - a) + 255 * a) / 255;
            d = 0xFF000000u | g << 16 | g << 8 | g;
        }
    }
}
