// The plain image blit: one software image drawn onto another at an integer position,
// unscaled, in the current blend mode, clipped to the draw area.
#pragma once

#include "softrender/mem_img.h"

// Draws `source` with its top-left pixel at (x, y) of `destination`, reading the draw area,
// blend mode and parameter and bright colour from the software render state. `transparent`
// non-zero skips the source's transparent colour (or, for a source with alpha, alpha 0); 1
// lets an unclipped whole image walk its run table. `blendImage` (one byte per pixel, at least
// the source's size, read at source coordinates) weights every pixel, or is null.
// Refusals draw nothing: kinds differ, a destination with palette or alpha, a one-channel kind,
// an empty clipped rectangle, blend modes 5 to 9 or outside 0 to 11, a too small blend image.
void PutMemImg(MEMIMG* destination, const MEMIMG* source, int x, int y, int transparent,
               const MEMIMG* blendImage);
