// The stretched blit: one software image drawn onto another scaled into a rectangle, mirrored
// along an axis whose corners come in reverse, in the current blend mode, clipped to the draw
// area.
#pragma once

#include "pixels/clip_rect.h"
#include "softrender/mem_img.h"

// Draws `source` stretched into the rectangle x1 = rect->left, y1 = rect->top, x2 =
// rect->right, y2 = rect->bottom of `destination` (x2 and y2 exclusive once ordered; x1 > x2
// mirrors left to right, y1 > y2 top to bottom), reading the draw area, blend mode and
// parameter and bright colour from the software render state. A rectangle of the source's own
// size with its corners in order is drawn by PutMemImg. `transparent` non-zero skips the
// transparent colour (or, for a source with alpha, alpha 0); `blendImage` (one byte per pixel,
// at least the source's size, read at source coordinates) weights every pixel, or is null.
// Refusals draw nothing: those of PutMemImg, an empty rectangle, one of 32768 or more pixels
// along an axis, and a source more than 65536 times the rectangle's size.
void PutMemImgStretched(MEMIMG* destination, const MEMIMG* source, const IntRect* rect,
                        int transparent, const MEMIMG* blendImage);
