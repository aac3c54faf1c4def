// A naive per-pixel model of PutMemImg, written from the per-channel rules of each blend mode
// with 64-bit arithmetic and the tables' defining formulas, for comparison with the blit.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/clip_rect.h"
#include "softrender/mem_img.h"

struct RefSettings {
    int mode = 0;
    int p = 255;
    int red = 255, green = 255, blue = 255;  // bright colour
    IntRect area{0, 0, 0, 0};
    bool mmx = false;
};

// The destination's bytes (pitch x height from its view's first pixel) after the draw.
std::vector<std::uint8_t> ReferencePutMemImg(const MEMIMG& destination, const MEMIMG& source, int x,
                                             int y, int transparent, const MEMIMG* blendImage,
                                             const RefSettings& s);

// The general rule of a blend mode for one pixel, without the plain blit's special members:
// `colour` is the source pixel or palette entry, `alphaFormula` picks the formula weighted by
// the source alpha `a`, `f` is the blend-image factor (when `blend`), `d` the destination pixel.
// Mode, p and bright colour come from `s`. Returns the new destination pixel.
std::uint32_t ReferenceBlendGeneral(bool is32, bool blend, bool alphaFormula, std::uint32_t colour,
                                    int a, int f, std::uint32_t d, const RefSettings& s);

// Writes the source's run table from its pixels (classes by transparent colour or alpha) and
// marks it valid.
void WriteRunTableForTest(MEMIMG* image);
