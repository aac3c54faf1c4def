// Plain rectangle fill and copy on software images, outside the blend machinery.
#pragma once

#include <cstdint>

#include "pixels/clip_rect.h"
#include "softrender/mem_img.h"

// Sets every pixel of the rectangle (null: the whole view), clipped to the view, to the raw
// value: its low byte, low 16 bits or all 32 bits by the image's bytes per pixel.
void FillMemImgRect(MEMIMG* view, const IntRect* rect, std::uint32_t value);
// Copies a rectangle of the source view (null: all of it) to (x, y) of the destination view,
// converting between their formats. Does not clip. Returns the conversion's result.
int CopyMemImgRect(MEMIMG* destination, const MEMIMG* source, const IntRect* rect, int x, int y);
