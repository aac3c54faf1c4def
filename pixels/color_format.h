// Colour formats: the pixel layout descriptor carried by every base image and software image,
// its makers, and the packing and splitting of colour values in any layout.
#pragma once

#include <cstdint>

// One palette entry, in the byte order of the stored palettes.
struct PaletteEntry {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t fourth;  // alpha or reserved; loaders set it 0
};

struct ColorFormat {
    std::uint16_t bitDepth;       // 8, 16, 24 or 32; 4 (DXT1) or 8 (DXT2-5) after a DDS load
    std::uint16_t bytesPerPixel;  // 1 to 4
    std::uint8_t redWidth, greenWidth, blueWidth, alphaWidth;  // 0 = channel absent
    std::uint8_t redShift, greenShift, blueShift, alphaShift;
    std::uint32_t redMask, greenMask, blueMask, alphaMask;
    // Pixel bits that belong to no channel; values made here carry them as 1.
    std::uint32_t noChannelMask;
    PaletteEntry palette[256];  // 1-byte formats only
    std::uint8_t noChannelShift, noChannelWidth;
    std::uint32_t compressedKind;  // 0 plain; 1 to 5 = DXT1 to DXT5 blocks
};

// The pixel layouts of the Direct3D format numbers that have one (the plain RGB formats), as
// the device's locks and the DDS loader's FourCC values both name them.
struct D3DFormatMasks {
    std::uint32_t format;
    int bits;
    std::uint32_t red, green, blue, alpha;
};
inline constexpr D3DFormatMasks kD3DFormatMasks[] = {
    {20, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {22, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {23, 16, 0xF800, 0x7E0, 0x1F, 0},
    {24, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {25, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {26, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {27, 8, 0xE0, 0x1C, 0x3, 0},
    {29, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {30, 16, 0xF00, 0xF0, 0xF, 0},
    {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {33, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {35, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
};

int MakePal8ColorFormat(ColorFormat* format);
int MakeGray8ColorFormat(ColorFormat* format);
int MakeXrgb8ColorFormat(ColorFormat* format);
int MakeArgb8ColorFormat(ColorFormat* format);
int MakeRgb24ColorFormat(ColorFormat* format);
int MakeMaskColorFormat(ColorFormat* format, int depth, std::uint32_t redMask,
                        std::uint32_t greenMask, std::uint32_t blueMask, std::uint32_t alphaMask);
int UpdateNoChannelMask(ColorFormat* format);

// The pixel value nearest to r, g, b, a (0-255): a palette index for 1-byte formats.
std::uint32_t MatchColorValue(const ColorFormat* format, int r, int g, int b, int a);
// Splits a pixel value into 0-255 channels; each output may be null.
int SplitColorValue(const ColorFormat* format, std::uint32_t value, int* r, int* g, int* b, int* a);

// Helpers shared by the pixel code.
// All bits of a pixel of this depth: 0xFFFFFFFF for 32 bits, else 2^depth - 1 (0 below 1).
std::uint32_t DepthMask(int depth);
// A value of `from` bits scaled to `to` bits: narrowed by dropping low bits, widened by
// repeating them (v * (2^to - 1) / (2^from - 1)); a width of 0 gives 0.
std::uint32_t ScaleChannel(std::uint32_t value, int from, int to);
// Reads and writes one little-endian pixel of 1 to 4 bytes.
std::uint32_t ReadPixelValue(const std::uint8_t* pixel, int bytesPerPixel);
void WritePixelValue(std::uint8_t* pixel, int bytesPerPixel, std::uint32_t value);
// A palette entry as the 32-bit value 0xFFRRGGBB-style little-endian word B, G, R, fourth.
inline std::uint32_t PaletteEntryValue(const PaletteEntry& entry) {
    return entry.blue | (entry.green << 8) | (entry.red << 16) |
           (static_cast<std::uint32_t>(entry.fourth) << 24);
}
