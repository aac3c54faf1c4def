// Image files: a file name or a memory block to a base image, optionally mirrored, optionally
// with its alpha file ("_a" before the extension), optionally as a device-independent bitmap.
#pragma once

#include <cstdint>

#include "pixels/graph_image.h"

// A top-down device-independent bitmap header, field for field as the BMP information header.
struct DibHeader {
    std::uint32_t size;  // 40
    std::int32_t width;
    std::int32_t height;  // negative: rows run top-down
    std::uint16_t planes;
    std::uint16_t bitCount;  // 8 or 24
    std::uint32_t compression;
    std::uint32_t imageSize;
    std::int32_t xPelsPerMeter, yPelsPerMeter;
    std::uint32_t colorsUsed, colorsImportant;
};

// The header and the 256 palette entries after it.
struct DibInfo {
    DibHeader header;
    PaletteEntry colors[256];
};

// Decodes a file (fromMemory 0) or `memorySize` bytes at `memory` (fromMemory 1). reversed 1
// mirrors it left-right. asDib 0: the image goes to `image` (the caller owns its pixels);
// asDib 1: a DIB goes to `dibInfo` (tracked memory) and `dibBits` (tracked memory; the caller
// frees both). 0 / -1.
int LoadGraphImageFile(const char* fileName, const void* memory, int memorySize, int fromMemory,
                       int asDib, int reversed, GraphImage* image, DibInfo** dibInfo,
                       void** dibBits);
int LoadGraphImageSource(const char* fileName, const void* memory, int memorySize, int fromMemory,
                         GraphImage* image, int reversed);
int LoadGraphImageFromFile(const char* fileName, GraphImage* image, int reversed);

// The main image, then its alpha image: from `alphaMemory` (alphaFromMemory 1), or from the
// file named after the main one with "_a" before its extension (alphaFromMemory 0).
// 0 with both, 1 with the main image only, -1 when the main image failed.
int LoadGraphImageWithAlpha(const char* fileName, const void* memory, int memorySize,
                            int fromMemory, const void* alphaMemory, int alphaSize,
                            int alphaFromMemory, GraphImage* image, GraphImage* alphaImage,
                            int reversed);
// The alpha file's name: "_a" before the last '.' of the last path element, or at the end.
// `out` holds kAlphaFileNameSize bytes; false when the name does not fit.
constexpr int kAlphaFileNameSize = 260;
bool MakeAlphaFileName(const char* fileName, char* out);

// Fills `dibInfo` for the image and points `bits` at top-down rows: the image's own pixels
// (result 0) when they already have the DIB layout and forceCopy is 0, else a new tracked copy
// (result 1, the caller frees it). 8-bit images stay 8-bit unless force24 is 1; all others
// become 24-bit. -1 when memory fails.
int MakeDibFromGraphImage(GraphImage* image, DibInfo* dibInfo, void** bits, int forceCopy,
                          int force24);
