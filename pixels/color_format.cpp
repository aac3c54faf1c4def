// Colour format makers and colour value packing and splitting.
#include "pixels/color_format.h"

namespace {

// Lowest set bit and the run of set bits from there upward.
void FindMaskRun(std::uint32_t mask, std::uint8_t* shift, std::uint8_t* width) {
    *shift = 0;
    *width = 0;
    // A zero mask leaves shift and width at 0; it must return here because the bit search below
    // would never find a set bit.
    if (mask == 0) return;
    int s = 0;
    while (((mask >> s) & 1u) == 0) ++s;
    // Only the contiguous run is counted: mask 0x7E0 gives shift 5 and width 6.
    int w = 0;
    while (s + w < 32 && ((mask >> (s + w)) & 1u) != 0) ++w;
    *shift = static_cast<std::uint8_t>(s);
    *width = static_cast<std::uint8_t>(w);
}

// The channel fields shared by the 8-bit-per-channel makers.
void SetRgb8Channels(ColorFormat* format) {
    // The 0x00RRGGBB layout: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7, not
    // block-compressed.
    format->redWidth = 8;
    format->greenWidth = 8;
    format->blueWidth = 8;
    format->redShift = 16;
    format->greenShift = 8;
    format->blueShift = 0;
    format->redMask = 0xFF0000;
    format->greenMask = 0xFF00;
    format->blueMask = 0xFF;
    format->compressedKind = 0;
}

void SetNoAlpha(ColorFormat* format) {
    format->alphaWidth = 0;
    format->alphaShift = 0;
    format->alphaMask = 0;
}

// (value & mask) >> shift.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask, int shift) {
    return (value & mask) >> shift;
}

// A channel widened to 0-255: v * 255 / (2^width - 1); width 0 gives 0.
int WidenTo8(std::uint32_t v, int width) {
    // Width 0 must return early: max would be 0 and the division below would divide by zero.
    if (width == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << width) - 1;
    // Example: 5-bit value 31 gives 255; 16 gives 16 * 255 / 31 = 131.
    return static_cast<int>(v * std::uint64_t{255} / max);
}

}  // namespace

std::uint32_t DepthMask(int depth) {
    if (depth <= 0) return 0;
    // Shifting a 32-bit 1 by 32 is undefined, so 32 bits and more take the all-ones value
    // directly.
    return depth >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << depth) - 1;
}

std::uint32_t ScaleChannel(std::uint32_t value, int from, int to) {
    if (from == 0 || to == 0) return 0;
    // Narrowing keeps the top bits: 8-bit 200 to 5 bits is 200 >> 3 = 25; widening 5-bit 25 to 8
    // bits is 25 * 255 / 31 = 205.
    if (from >= to) return value >> (from - to);
    const std::uint64_t fromMax = (std::uint64_t{1} << from) - 1;
    const std::uint64_t toMax = (std::uint64_t{1} << to) - 1;
    return static_cast<std::uint32_t>(value * toMax / fromMax);
}

std::uint32_t ReadPixelValue(const std::uint8_t* pixel, int bytesPerPixel) {
    std::uint32_t value = 0;
    // Little-endian, byte 0 lowest; at most 4 bytes are read so the value fits 32 bits, and a size
    // of 0 or less gives 0.
    for (int i = 0; i < bytesPerPixel && i < 4; ++i) value |= std::uint32_t{pixel[i]} << (8 * i);
    return value;
}

void WritePixelValue(std::uint8_t* pixel, int bytesPerPixel, std::uint32_t value) {
    for (int i = 0; i < bytesPerPixel && i < 4; ++i) {
        pixel[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Only the layout fields are written; the palette keeps whatever the record already held, so the
// caller fills it.
int MakePal8ColorFormat(ColorFormat* format) {
    format->bitDepth = 8;
    format->bytesPerPixel = 1;
    SetRgb8Channels(format);
    SetNoAlpha(format);
    format->noChannelMask = 0xFF000000;
    return 0;
}

int MakeGray8ColorFormat(ColorFormat* format) {
    MakePal8ColorFormat(format);
    // A grey ramp: entry i holds red, green and blue all equal to i, with the fourth byte 0.
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        format->palette[i] = PaletteEntry{level, level, level, 0};
    }
    return 0;
}

// The unused top byte is described as the no-channel run (shift 24, width 8), so MatchColorValue
// sets it to 0xFF in every value it makes.
int MakeXrgb8ColorFormat(ColorFormat* format) {
    format->bitDepth = 32;
    format->bytesPerPixel = 4;
    SetRgb8Channels(format);
    SetNoAlpha(format);
    format->noChannelMask = 0xFF000000;
    format->noChannelShift = 24;
    format->noChannelWidth = 8;
    return 0;
}

// Alpha takes the top byte, so no bits are left without a channel.
int MakeArgb8ColorFormat(ColorFormat* format) {
    format->bitDepth = 32;
    format->bytesPerPixel = 4;
    SetRgb8Channels(format);
    format->alphaWidth = 8;
    format->alphaShift = 24;
    format->alphaMask = 0xFF000000;
    format->noChannelMask = 0;
    return 0;
}

int MakeRgb24ColorFormat(ColorFormat* format) {
    format->bitDepth = 24;
    format->bytesPerPixel = 3;
    SetRgb8Channels(format);
    SetNoAlpha(format);
    format->noChannelMask = 0;
    return 0;
}

int MakeMaskColorFormat(ColorFormat* format, int depth, std::uint32_t redMask,
                        std::uint32_t greenMask, std::uint32_t blueMask, std::uint32_t alphaMask) {
    // Bytes per pixel is the depth divided by 8 with the remainder dropped: 16 gives 2, 24 gives
    // 3.
    format->bitDepth = static_cast<std::uint16_t>(depth);
    format->bytesPerPixel = static_cast<std::uint16_t>(depth / 8);
    format->redMask = redMask;
    format->greenMask = greenMask;
    format->blueMask = blueMask;
    format->alphaMask = alphaMask;
    format->compressedKind = 0;
    // Example: 16 bits with masks 0x7C00, 0x3E0, 0x1F and no alpha gives 0xFFFF & ~0x7FFF =
    // 0x8000, a run of shift 15 and width 1; the 0xF800, 0x7E0, 0x1F layout leaves 0.
    format->noChannelMask = DepthMask(depth) & ~(redMask | greenMask | blueMask | alphaMask);
    FindMaskRun(redMask, &format->redShift, &format->redWidth);
    FindMaskRun(greenMask, &format->greenShift, &format->greenWidth);
    FindMaskRun(blueMask, &format->blueShift, &format->blueWidth);
    FindMaskRun(alphaMask, &format->alphaShift, &format->alphaWidth);
    FindMaskRun(format->noChannelMask, &format->noChannelShift, &format->noChannelWidth);
    return 0;
}

int UpdateNoChannelMask(ColorFormat* format) {
    const int used = format->redWidth + format->greenWidth + format->blueWidth + format->alphaWidth;
    // When the channel widths add up to the depth no bit is spare; otherwise the spare bits are
    // whatever the channel masks leave of the depth.
    if (used == format->bitDepth) {
        format->noChannelMask = 0;
    } else {
        format->noChannelMask =
            DepthMask(format->bitDepth) &
            ~(format->redMask | format->greenMask | format->blueMask | format->alphaMask);
    }
    return 0;
}

std::uint32_t MatchColorValue(const ColorFormat* format, int r, int g, int b, int a) {
    // One-byte formats are matched against all 256 palette entries by squared distance, ignoring
    // alpha.
    if (format->bytesPerPixel == 1) {
        int best = 0;
        // Unsigned 64-bit: callers may pass any int channel (colour keys, wide sources); each
        // square stays below 2^62 + 2^41, so the sum of three fits.
        const auto square = [](int entry, int channel) {
            const std::int64_t d = static_cast<std::int64_t>(entry) - channel;
            const std::uint64_t magnitude = static_cast<std::uint64_t>(d < 0 ? -d : d);
            return magnitude * magnitude;
        };
        std::uint64_t bestDistance = UINT64_MAX;
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = format->palette[i];
            const std::uint64_t distance =
                square(e.blue, b) + square(e.green, g) + square(e.red, r);
            // Strictly less, so on a tie the lowest index wins; a palette of identical entries
            // always gives index 0.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<std::uint32_t>(best);
    }
    // Narrowing drops low bits; a channel wider than 8 bits is widened instead.
    std::uint32_t value = format->noChannelMask;
    // Only the low byte of each argument is used, so 256 counts as 0; in a 5-6-5 layout r 200
    // becomes 25 placed at bit 11.
    value += ScaleChannel(static_cast<std::uint32_t>(r) & 0xFF, 8, format->redWidth)
             << format->redShift;
    value += ScaleChannel(static_cast<std::uint32_t>(g) & 0xFF, 8, format->greenWidth)
             << format->greenShift;
    value += ScaleChannel(static_cast<std::uint32_t>(b) & 0xFF, 8, format->blueWidth)
             << format->blueShift;
    // Alpha is added only when the format has it; in XRGB8 the top byte already holds the
    // no-channel bits.
    if (format->alphaWidth != 0) {
        value += ScaleChannel(static_cast<std::uint32_t>(a) & 0xFF, 8, format->alphaWidth)
                 << format->alphaShift;
    }
    return value;
}

int SplitColorValue(const ColorFormat* format, std::uint32_t value, int* r, int* g, int* b,
                    int* a) {
    const std::uint32_t red = Channel(value, format->redMask, format->redShift);
    const std::uint32_t green = Channel(value, format->greenMask, format->greenShift);
    const std::uint32_t blue = Channel(value, format->blueMask, format->blueShift);
    const std::uint32_t alpha = Channel(value, format->alphaMask, format->alphaShift);
    // With all three colour channels 8 bits wide the raw fields are already 0-255; `a` is written
    // only when the format has alpha, so otherwise the caller's value stays untouched.
    if (format->redWidth == 8 && format->greenWidth == 8 && format->blueWidth == 8) {
        if (r) *r = static_cast<int>(red);
        if (g) *g = static_cast<int>(green);
        if (b) *b = static_cast<int>(blue);
        if (a && format->alphaWidth != 0) {
            *a = format->alphaWidth == 8 ? static_cast<int>(alpha)
                                         : WidenTo8(alpha, format->alphaWidth);
        }
        return 0;
    }
    // Example for 5-6-5 value 0xF800: red field 31 widens to 255, green and blue to 0; without
    // alpha, `a` receives 0 on this path.
    if (r) *r = WidenTo8(red, format->redWidth);
    if (g) *g = WidenTo8(green, format->greenWidth);
    if (b) *b = WidenTo8(blue, format->blueWidth);
    if (a) *a = WidenTo8(alpha, format->alphaWidth);
    return 0;
}
