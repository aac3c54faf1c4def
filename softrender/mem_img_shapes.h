// Boxes, lines, line lists and circles of one colour on software images, in the current blend
// mode, scaled by the bright colour and clipped to the draw area (and the image).
#pragma once

#include <cstdint>

#include "pixels/clip_rect.h"
#include "softrender/mem_img.h"

// One line of a line list: from (x1, y1) to (x2, y2), the end pixel left out.
struct MemImgLineRecord {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
    std::uint32_t colour;
    std::uint32_t spare;  // not read here (the box outline keeps the blend parameter in it)
};

// Colours are XRGB8888 values, or RGB565 in the low 16 bits (higher bits are ignored). Every
// call reads the draw area, blend mode and parameter and bright colour from the software
// render state and draws nothing on a destination with palette or alpha, of kind 2 or 3, in
// blend modes 5 to 9 or outside 0 to 11, in mode 1 or 2 or 3 at parameter 0.

// Fills the box x1, y1 (inclusive) to x2, y2 (exclusive), corners in either order; null fills
// the whole view.
void PaintMemImgBox(MEMIMG* destination, const IntRect* rectangle, std::uint32_t colour);
// A one-pixel line from (x1, y1) to (x2, y2), the end pixel not drawn.
void PaintMemImgLine(MEMIMG* destination, int x1, int y1, int x2, int y2, std::uint32_t colour);
// PaintMemImgLine for each of `count` records in order; null or a count of 0 or less draws
// nothing.
void PaintMemImgLines(MEMIMG* destination, const MemImgLineRecord* records, int count);
// The outline (fill 0) or the disc (any other fill) of the circle about (cx, cy). The outline
// plots its octant points without suppression (a blend shows where they meet); the disc paints
// each pixel once. A negative radius draws nothing.
void PaintMemImgCircle(MEMIMG* destination, int cx, int cy, int radius, std::uint32_t colour,
                       int fill);
