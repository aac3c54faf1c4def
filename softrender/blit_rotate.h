// The rotated blit: one software image drawn onto another turned by an angle and scaled about
// a centre point, in the current blend mode, clipped to the draw area; mirrored left to right
// through two textured triangles when asked.
#pragma once

#include "softrender/mem_img.h"

// A corner of a quadrilateral, in destination pixels.
struct MemImgPoint {
    int x;
    int y;
};

// Draws `source` with its texel (floor(W/2), floor(H/2)) on (centerX, centerY) of
// `destination`, turned clockwise on screen by `angle` radians and scaled by `scale`, reading
// the draw area, blend mode and parameter and bright colour from the software render state.
// `transparent` non-zero skips the transparent colour (or, for a source with alpha, alpha 0 in
// the modes that skip it); `mirror` non-zero draws the image mirrored left to right within its
// own frame; `blendImage` (one byte per pixel, at least the source's size) weights every pixel,
// or is null. Refusals draw nothing: those of PutMemImg, a source of 8192 or more (or below 1)
// pixels along an axis, a scale of 0 or not finite, an angle not finite, and a centre so far
// from the drawn pixels (beyond 8191 pixels) or a scale so small that the fixed-point mapping
// would wrap.
void PutMemImgRotated(MEMIMG* destination, const MEMIMG* source, int centerX, int centerY,
                      float angle, float scale, int transparent, int mirror,
                      const MEMIMG* blendImage);

// Draws `source` into the quadrilateral whose corners 0, 1, 2 and 3 receive the source's
// texels (0, 0), (W, 0), (0, H) and (W, H), as two textured triangles sharing the edge from
// corner 1 to corner 2. Nothing is drawn when the corners' box (grown by 2 pixels up and left
// and 4 down and right) misses the draw area.
void PutMemImgQuad(MEMIMG* destination, const MEMIMG* source, const MemImgPoint corners[4],
                   int transparent, const MEMIMG* blendImage);
