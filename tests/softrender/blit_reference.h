// A naive per-pixel model of PutMemImg, written from the per-channel rules of each blend mode
// with 64-bit arithmetic and the tables' defining formulas, for comparison with the blit.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/clip_rect.h"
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

// Which blit's texel rules apply to one pixel drawn by the stretched or the rotated blit.
enum class RefGeometry { kStretched, kRotated };

// One source texel (sx, sy) drawn onto the destination value `*value` by the general rule of
// s.mode (the caller has already mapped mode 1 at p = 255 to 0 and refused what draws nothing),
// with the skip and formula choice of the geometry: the stretched blit skips alpha 0 in every
// mode, the rotated blit as the plain blit does; both mix by the alpha in the mode-0 copy
// without the transparency test. Returns false (and leaves `*value`) when the pixel is skipped.
bool ReferenceTexelPixel(const MEMIMG& destination, const MEMIMG& source, int sx, int sy,
                         int transparent, const MEMIMG* blendImage, const RefSettings& s,
                         RefGeometry geometry, std::uint32_t* value);

// The general rule of a blend mode for one pixel, without the plain blit's special members:
// `colour` is the source pixel or palette entry, `alphaFormula` picks the formula weighted by
// the source alpha `a`, `f` is the blend-image factor (when `blend`), `d` the destination pixel.
// Mode, p and bright colour come from `s`. Returns the new destination pixel.
std::uint32_t ReferenceBlendGeneral(bool is32, bool blend, bool alphaFormula, std::uint32_t colour,
                                    int a, int f, std::uint32_t d, const RefSettings& s);

// Writes the source's run table from its pixels (classes by transparent colour or alpha) and
// marks it valid.
void WriteRunTableForTest(MEMIMG* image);
