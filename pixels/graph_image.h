// Base images: the decoded picture in memory with its colour format, its life cycle, pixel
// access in any format, the left-right mirror, the mipmap halving step and the decompression
// of block-compressed (DXT) images to 32-bit ARGB.
#pragma once

#include <cstdint>

#include "pixels/color_format.h"

struct GraphImage {
    ColorFormat format;  // first, so a pointer to the image also points at its format
    int width;
    int height;
    int pitch;        // bytes from one row to the next; 0 for DXT kinds
    void* pixels;     // owned, tracked allocation; null when empty
    int mipmapCount;  // levels stored one after another (DDS only); 0 or 1 = one level
};

int CreateGraphImage(int width, int height, const ColorFormat* format, GraphImage* image);
int CreateXrgb8GraphImage(int width, int height, GraphImage* image);
int CreateArgb8GraphImage(int width, int height, GraphImage* image);
int FreeGraphImage(GraphImage* image);
int ClearGraphImageRect(GraphImage* image, int x, int y, int width, int height);
int MirrorGraphImage(GraphImage* image);

int GetGraphImagePixelRgba(GraphImage* image, int x, int y, int* r, int* g, int* b, int* a);
int SetGraphImagePixel(GraphImage* image, int x, int y, int r, int g, int b, int a);
// The pixel with every channel at the top of its byte in 0xAARRGGBB order, not widened; a
// channel wider than 8 bits keeps its top 8 bits. No bounds test; 0 without pixels.
std::uint32_t GetGraphImagePixelArgb(const GraphImage* image, int x, int y);

// Where one level of a multi-level image lies, levels stored one after another: DXT levels as
// rows of 4 x 4 blocks (at least one block each way), plain levels as rows of pixels with the
// image's pitch for level 0 and packed rows after it. The DDS loader reads files in this layout.
struct GraphImageLevel {
    int width, height;  // pixels, never below 1
    int pitch;          // bytes per pixel row, or per block row
    std::int64_t offset, bytes;
};
GraphImageLevel GraphImageLevelAt(int width, int height, int pitch0, int compressedKind,
                                  int bytesPerPixel, int level);

// One mipmap step: halves a 16- or 32-bit picture into the destination.
int ShrinkGraphImageHalf(const ColorFormat* format, void* destination, int destinationPitch,
                         const void* source, int sourcePitch, int sourceWidth, int sourceHeight);

// Turns a DXT image into plain 32-bit ARGB; 0 at once for a plain image. The compressed
// pixels must hold at least the level-0 blocks, ceil(width / 4) x ceil(height / 4) of them
// (the loader checks its sizes); only whole blocks are decoded, the rest of the picture is 0.
// Only level 0 remains afterwards and the mipmap count becomes 1.
int ConvertGraphImageStandard(GraphImage* image);
