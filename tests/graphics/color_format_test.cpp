// Colour format makers, colour matching and splitting.
#include "pixels/color_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace color_format_test {
namespace {

// Expected values, with each array in red, green, blue, alpha order.
struct Fields {
    int depth, bytes;
    int widths[4], shifts[4];
    std::uint32_t masks[4];
    std::uint32_t noChannel;
};

void ExpectFields(const ColorFormat& f, const Fields& e, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(f.bitDepth, e.depth);
    EXPECT_EQ(f.bytesPerPixel, e.bytes);
    const int widths[4] = {f.redWidth, f.greenWidth, f.blueWidth, f.alphaWidth};
    const int shifts[4] = {f.redShift, f.greenShift, f.blueShift, f.alphaShift};
    const std::uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(widths[c], e.widths[c]) << "channel " << c;
        EXPECT_EQ(shifts[c], e.shifts[c]) << "channel " << c;
        EXPECT_EQ(masks[c], e.masks[c]) << "channel " << c;
    }
    EXPECT_EQ(f.noChannelMask, e.noChannel);
    // compressedKind must be 0 for every format checked.
    EXPECT_EQ(f.compressedKind, 0u);
}

TEST(ColorFormat, FixedMakersFillTheirFields) {
    // The shared layout: 8-bit red at shift 16, green at 8, blue at 0. The zero depth and bytes
    // are always overwritten per case.
    const Fields rgb8{0, 0, {8, 8, 8, 0}, {16, 8, 0, 0}, {0xFF0000, 0xFF00, 0xFF, 0}, 0};
    struct Case {
        const char* name;
        int (*maker)(ColorFormat*);
        int depth, bytes;
        int alphaWidth, alphaShift;
        std::uint32_t alphaMask, noChannel;
    };
    const Case cases[] = {
        {"pal8", MakePal8ColorFormat, 8, 1, 0, 0, 0, 0xFF000000},
        {"gray8", MakeGray8ColorFormat, 8, 1, 0, 0, 0, 0xFF000000},
        {"xrgb8", MakeXrgb8ColorFormat, 32, 4, 0, 0, 0, 0xFF000000},
        {"argb8", MakeArgb8ColorFormat, 32, 4, 8, 24, 0xFF000000, 0},
        {"rgb24", MakeRgb24ColorFormat, 24, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ColorFormat f{};
        // Since ExpectFields demands 0, a nonzero start proves the maker clears the field.
        f.compressedKind = 3;  // makers reset it
        EXPECT_EQ(c.maker(&f), 0);
        Fields e = rgb8;
        e.depth = c.depth;
        e.bytes = c.bytes;
        e.widths[3] = c.alphaWidth;
        e.shifts[3] = c.alphaShift;
        e.masks[3] = c.alphaMask;
        e.noChannel = c.noChannel;
        ExpectFields(f, e, c.name);
    }
    ColorFormat x{};
    MakeXrgb8ColorFormat(&x);
    // The unused top byte of xrgb is described as the no-channel field.
    EXPECT_EQ(x.noChannelShift, 24);
    EXPECT_EQ(x.noChannelWidth, 8);
    ColorFormat gray{};
    MakeGray8ColorFormat(&gray);
    // Checks entries 0, 51, 102, 153, 204 and 255; each must be grey at its own index.
    for (int i = 0; i < 256; i += 51) {
        EXPECT_EQ(gray.palette[i].red, i);
        EXPECT_EQ(gray.palette[i].green, i);
        EXPECT_EQ(gray.palette[i].blue, i);
        EXPECT_EQ(gray.palette[i].fourth, 0);
    }
    ColorFormat pal{};
    pal.palette[7].red = 99;
    MakePal8ColorFormat(&pal);
    // The pal8 maker leaves the palette as it found it.
    EXPECT_EQ(pal.palette[7].red, 99);  // untouched
}

// Each shift is the lowest set bit and each width the run of set bits from there. No-channel bits
// are the depth's bits outside every mask. For the gap mask, 0x0F0F gives width 4 at shift 0, and
// 0xFFFF & ~0x0F0F = 0xF0F0 gives shift 4, width 4. An empty mask gives width 0 at shift 0.
TEST(ColorFormat, MaskMakerDerivesShiftsWidthsAndNoChannelBits) {
    struct Case {
        const char* name;
        int depth;
        std::uint32_t r, g, b, a;
        Fields expected;
        int noShift, noWidth;
    };
    const Case cases[] = {
        {"R5G6B5",
         16,
         0xF800,
         0x7E0,
         0x1F,
         0,
         {16, 2, {5, 6, 5, 0}, {11, 5, 0, 0}, {0xF800, 0x7E0, 0x1F, 0}, 0},
         0,
         0},
        {"A1R5G5B5",
         16,
         0x7C00,
         0x3E0,
         0x1F,
         0x8000,
         {16, 2, {5, 5, 5, 1}, {10, 5, 0, 15}, {0x7C00, 0x3E0, 0x1F, 0x8000}, 0},
         0,
         0},
        {"X1R5G5B5",
         16,
         0x7C00,
         0x3E0,
         0x1F,
         0,
         {16, 2, {5, 5, 5, 0}, {10, 5, 0, 0}, {0x7C00, 0x3E0, 0x1F, 0}, 0x8000},
         15,
         1},
        {"X8R8G8B8",
         32,
         0xFF0000,
         0xFF00,
         0xFF,
         0,
         {32, 4, {8, 8, 8, 0}, {16, 8, 0, 0}, {0xFF0000, 0xFF00, 0xFF, 0}, 0xFF000000},
         24,
         8},
        {"gap mask",
         16,
         0x0F0F,
         0,
         0,
         0,
         {16, 2, {4, 0, 0, 0}, {0, 0, 0, 0}, {0x0F0F, 0, 0, 0}, 0xF0F0},
         4,
         4},
    };
    for (const Case& c : cases) {
        ColorFormat f{};
        EXPECT_EQ(MakeMaskColorFormat(&f, c.depth, c.r, c.g, c.b, c.a), 0);
        ExpectFields(f, c.expected, c.name);
        EXPECT_EQ(f.noChannelShift, c.noShift) << c.name;
        EXPECT_EQ(f.noChannelWidth, c.noWidth) << c.name;
    }
}

TEST(ColorFormat, DepthMaskOfEveryDepth) {
    const struct {
        int depth;
        std::uint32_t mask;
    } cases[] = {{-8, 0},        {0, 0},           {1, 1},           {8, 0xFF},       {16, 0xFFFF},
                 {24, 0xFFFFFF}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF}, {64, 0xFFFFFFFF}};
    // Depth 0 or below gives 0; 32 or above gives all ones; otherwise (1 << depth) - 1, so 31
    // gives 0x7FFFFFFF.
    for (const auto& c : cases) EXPECT_EQ(DepthMask(c.depth), c.mask) << c.depth;
}

TEST(ColorFormat, UpdateNoChannelMask) {
    ColorFormat f{};
    MakeMaskColorFormat(&f, 16, 0x7C00, 0x3E0, 0x1F, 0);
    f.noChannelShift = 3;
    // The alpha mask stays 0 here; only the widths change.
    f.alphaWidth = 1;  // widths now add up to the depth
    UpdateNoChannelMask(&f);
    // Widths summing to the depth give no no-channel bits at all.
    EXPECT_EQ(f.noChannelMask, 0u);
    f.alphaWidth = 0;
    UpdateNoChannelMask(&f);
    // With 15 of 16 bits in widths, the mask is bit 15, the one bit outside the channel masks. The
    // stale shift is not recomputed.
    EXPECT_EQ(f.noChannelMask, 0x8000u);
    EXPECT_EQ(f.noChannelShift, 3);  // untouched
}

TEST(ColorFormat, MatchColorValueNarrowsWidensAndAddsNoChannelBits) {
    ColorFormat rgb565{}, xrgb{}, argb1555{}, wide{};
    // Narrowing drops low bits: red 8 >> 3 = 1 at shift 11, green 4 >> 2 = 1 at shift 5. A 1-bit
    // alpha is set only from 128 up.
    MakeMaskColorFormat(&rgb565, 16, 0xF800, 0x7E0, 0x1F, 0);
    MakeXrgb8ColorFormat(&xrgb);
    MakeMaskColorFormat(&argb1555, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    // Widening repeats the byte: 255 becomes 0xFFFF and 1 becomes 0x0101.
    MakeMaskColorFormat(&wide, 32, 0xFFFF, 0, 0, 0xFFFF0000);  // 16-bit channels
    struct Case {
        const ColorFormat* f;
        int r, g, b, a;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {&rgb565, 255, 255, 255, 0, 0xFFFF},
        {&rgb565, 8, 4, 8, 0, (1u << 11) | (1u << 5) | 1u},
        {&rgb565, 7, 3, 7, 0, 0},  // low bits dropped, not rounded
        {&xrgb, 1, 2, 3, 0, 0xFF010203},
        {&argb1555, 255, 0, 0, 128, 0xFC00},
        {&argb1555, 255, 0, 0, 127, 0x7C00},
        {&wide, 255, 0, 0, 1, 0x0101FFFF},  // wider channels are widened
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchColorValue(c.f, c.r, c.g, c.b, c.a), c.expected)
            << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
}

TEST(ColorFormat, MatchColorValueOnPaletteTakesNearestLowestIndex) {
    ColorFormat pal{};
    MakePal8ColorFormat(&pal);
    // Braces list blue, green, red. So {10, 20, 30} is red 30, green 20, blue 10, which the query
    // (30, 20, 10) matches exactly.
    for (auto& e : pal.palette) e = PaletteEntry{200, 200, 200, 0};
    pal.palette[3] = PaletteEntry{10, 20, 30, 0};
    pal.palette[9] = PaletteEntry{10, 20, 30, 0};  // same colour: index 3 wins
    pal.palette[5] = PaletteEntry{0, 0, 0, 0};
    pal.palette[6] = PaletteEntry{2, 0, 0, 0};  // blue 2
    EXPECT_EQ(MatchColorValue(&pal, 30, 20, 10, 0), 3u);
    // Alpha takes no part in the distance.
    EXPECT_EQ(MatchColorValue(&pal, 31, 21, 11, 255), 3u);
    // (0,0,1) is 1 away from both entry 5 and entry 6: the lower index wins.
    EXPECT_EQ(MatchColorValue(&pal, 0, 0, 1, 0), 5u);
    EXPECT_EQ(MatchColorValue(&pal, 0, 0, 2, 0), 6u);
    EXPECT_EQ(MatchColorValue(&pal, 250, 250, 250, 0), 0u);  // first of the 200 greys
    // Channels far outside 0-255 (squares past 2^31) still find the nearest entry.
    EXPECT_EQ(MatchColorValue(&pal, -52842, 0, 0, 0), 5u);
    EXPECT_EQ(MatchColorValue(&pal, 70000, 70000, 70000, 0), 0u);
    // INT_MIN on every channel lands on black (entry 5). INT_MAX lands on the first 200 grey
    // (entry 0).
    EXPECT_EQ(MatchColorValue(&pal, INT_MIN, INT_MIN, INT_MIN, 0), 5u);
    EXPECT_EQ(MatchColorValue(&pal, INT_MAX, INT_MAX, INT_MAX, 0), 0u);
}

TEST(ColorFormat, SplitColorValue) {
    ColorFormat rgb565{}, xrgb{}, argb{}, argb1555{};
    MakeMaskColorFormat(&rgb565, 16, 0xF800, 0x7E0, 0x1F, 0);
    MakeXrgb8ColorFormat(&xrgb);
    MakeArgb8ColorFormat(&argb);
    MakeMaskColorFormat(&argb1555, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    struct Case {
        const ColorFormat* f;
        std::uint32_t value;
        int r, g, b, a;
    };
    const Case cases[] = {
        {&rgb565, 0xF800, 255, 0, 0, 0},
        {&rgb565, 0x0821, 8, 4, 8, 0},              // 1 * 255 / 31, 1 * 255 / 63
        {&xrgb, 0x12345678, 0x34, 0x56, 0x78, -7},  // alpha output left as it was
        {&argb, 0x80FF0001, 255, 0, 1, 128},
        {&argb1555, 0x8000 | 0x3E0, 0, 255, 0, 255},
    };
    for (const Case& c : cases) {
        // The outputs start at -7, so an output the format has no channel for shows it was left
        // alone.
        int r = -7, g = -7, b = -7, a = -7;
        EXPECT_EQ(SplitColorValue(c.f, c.value, &r, &g, &b, &a), 0);
        EXPECT_EQ(r, c.r) << std::hex << c.value;
        EXPECT_EQ(g, c.g) << std::hex << c.value;
        EXPECT_EQ(b, c.b) << std::hex << c.value;
        EXPECT_EQ(a, c.a) << std::hex << c.value;
    }
    // Null outputs are accepted and the call still returns 0.
    EXPECT_EQ(SplitColorValue(&xrgb, 0, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace color_format_test
