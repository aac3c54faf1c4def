// Conversion between base images of any colour formats: the one rectangle converter with
// colour keys, alpha sources, mirroring and dithering, the clipped rectangle copy, the
// stretch, and the library-wide dither mode.
#pragma once

#include <cstdint>

#include "pixels/clip_rect.h"
#include "pixels/color_format.h"
#include "pixels/graph_image.h"

// Dither modes of ImageConvertMode.
enum ImageDitherMode : int {
    kDitherNone = 0,
    kDitherOrdered = 1,
    kDitherCarriedError = 2,
};

// Stores ImageConvertMode (0 none, 1 ordered, 2 carried error); returns 0.
int ChangeImageConvertFlag(int mode);
int QueryImageConvertMode();

// Copies `sourceRect` (right and bottom exclusive) of the source to (destinationX,
// destinationY) of the destination, converting between the formats. It does not clip: both
// rectangles must lie inside their pixels. Null alpha pixels: no alpha image. Returns -1 for
// an empty rectangle, the largest index copied for a plain copy of 8-bit indices, else 0.
int ConvertGraphImageRect(void* destinationPixels, int destinationPitch,
                          const ColorFormat* destinationFormat, const void* sourcePixels,
                          int sourcePitch, const ColorFormat* sourceFormat, const void* alphaPixels,
                          int alphaPitch, const ColorFormat* alphaFormat, int destinationX,
                          int destinationY, const IntRect* sourceRect, int mirror, int keyToAlpha,
                          std::uint32_t keyColor, int ditherMode, int colorToZero, int alphaFromRed,
                          int skipKey, int remapPalette);

// Copies a rectangle between base images, clipped to both.
int CopyGraphImageRect(int sourceX, int sourceY, int width, int height, int destinationX,
                       int destinationY, GraphImage* source, GraphImage* destination);

// Scales a rectangle of one image into a rectangle of another; smooth 1 filters bilinearly.
int StretchGraphImageRect(int sourceX1, int sourceY1, int sourceX2, int sourceY2,
                          GraphImage* source, int destinationX1, int destinationY1,
                          int destinationX2, int destinationY2, GraphImage* destination,
                          int smooth);
