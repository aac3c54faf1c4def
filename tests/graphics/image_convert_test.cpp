// The rectangle converter, the clipped copy and the stretch, checked against values worked
// out here from the per-channel rules.
#include "pixels/image_convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace image_convert_test {
namespace {

// This returns a format filled by MakeMaskColorFormat from a depth and four masks, with a zero
// alpha mask meaning no alpha.
ColorFormat Masks(int depth, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    ColorFormat f{};
    MakeMaskColorFormat(&f, depth, r, g, b, a);
    return f;
}

const ColorFormat kRgb565 = Masks(16, 0xF800, 0x7E0, 0x1F, 0);
// This differs from kA1555 only in the alpha mask. The fast-path cases expect bit 15 set in every
// pixel written in this format.
const ColorFormat kX1555 = Masks(16, 0x7C00, 0x3E0, 0x1F, 0);
const ColorFormat kA1555 = Masks(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
const ColorFormat kA4444 = Masks(16, 0xF00, 0xF0, 0xF, 0xF000);
const ColorFormat kRgb24 = Masks(24, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorFormat kXrgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorFormat kArgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
// Red sits in the low ten bits and blue in the high ten, the reverse of the other layouts.
const ColorFormat kA2b10g10r10 = Masks(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000);

// A seeded generator fills the three colour bytes of every entry and leaves the fourth byte 0, so
// each seed always gives the same palette.
ColorFormat Palette8(std::uint32_t seed) {
    ColorFormat f{};
    MakePal8ColorFormat(&f);
    std::mt19937 random(seed);
    for (auto& e : f.palette) {
        e = PaletteEntry{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random()), 0};
    }
    return f;
}

// A picture in a format, with a guard byte pattern around nothing: pitch = row + 4.
struct Picture {
    // Every byte starts as 0xEE, so pixels and the four padding bytes that are never written can
    // be told apart. The format is copied, so later changes to the source format do not reach the
    // picture.
    Picture(const ColorFormat& format, int w, int h)
        : f(format),
          width(w),
          height(h),
          pitch(w * format.bytesPerPixel + 4),
          bytes(static_cast<std::size_t>(pitch) * h, 0xEE) {}
    std::uint32_t Get(int x, int y) const {
        return ReadPixelValue(bytes.data() + y * pitch + x * f.bytesPerPixel, f.bytesPerPixel);
    }
    void Set(int x, int y, std::uint32_t v) {
        WritePixelValue(bytes.data() + y * pitch + x * f.bytesPerPixel, f.bytesPerPixel, v);
    }
    // Each pixel gets a 32-bit random value written through WritePixelValue at the format's byte
    // width, repeatable for a given seed.
    void Fill(std::uint32_t seed) {
        std::mt19937 random(seed);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) Set(x, y, static_cast<std::uint32_t>(random()));
        }
    }
    ColorFormat f;
    int width, height, pitch;
    std::vector<std::uint8_t> bytes;
};

// All switches default to 0, and Convert passes each one to its own ConvertGraphImageRect
// argument.
struct Switches {
    int mirror = 0, keyToAlpha = 0;
    std::uint32_t key = 0;
    int dither = 0, colorToZero = 0, alphaFromRed = 0, skipKey = 0, remap = 0;
};

int Convert(Picture& dst, const Picture& src, const Picture* alpha, int dx, int dy, IntRect rect,
            const Switches& s) {
    // Without an alpha picture, a null buffer, pitch 0 and a null format are passed.
    return ConvertGraphImageRect(dst.bytes.data(), dst.pitch, &dst.f, src.bytes.data(), src.pitch,
                                 &src.f, alpha ? alpha->bytes.data() : nullptr,
                                 alpha ? alpha->pitch : 0, alpha ? &alpha->f : nullptr, dx, dy,
                                 &rect, s.mirror, s.keyToAlpha, s.key, s.dither, s.colorToZero,
                                 s.alphaFromRed, s.skipKey, s.remap);
}

// --- the general rules, written out per channel -------------------------------------------
std::uint32_t Field(std::uint32_t v, std::uint32_t mask, int shift) {
    return (v & mask) >> shift;
}

// A channel is narrowed by dropping its low bits, and a zero width on either side gives 0.
// Widening shifts left and fills the new low bits proportionally. For example, 5 to 8 bits takes
// 31 to 248 + 31 * 7 / 31 = 255 and 16 to 128 + 16 * 7 / 31 = 131.
std::int64_t Adjust(std::int64_t v, int from, int to) {
    if (from == 0 || to == 0) return 0;
    const int d = from - to;
    if (d >= 0) return v >> d;
    const std::int64_t max = (std::int64_t{1} << from) - 1;
    return (v << -d) + v * ((std::int64_t{1} << -d) - 1) / max;
}

// A one-byte format is looked up in its palette, with blue in the low byte, red at bit 16 and the
// fourth byte at bit 24. Other formats pass the raw value through.
std::uint32_t ColourValue(const ColorFormat& f, std::uint32_t raw) {
    if (f.bytesPerPixel != 1) return raw;
    const PaletteEntry& e = f.palette[raw];
    return e.blue | (e.green << 8) | (e.red << 16) | (std::uint32_t{e.fourth} << 24);
}

// The general path without dithering or keys, for one pixel.
std::uint32_t GeneralPixel(const ColorFormat& df, const ColorFormat& sf, std::uint32_t raw,
                           const ColorFormat* af, std::uint32_t alphaRaw) {
    const std::uint32_t v = ColourValue(sf, raw);
    std::int64_t r = Adjust(Field(v, sf.redMask, sf.redShift), sf.redWidth, df.redWidth);
    std::int64_t g = Adjust(Field(v, sf.greenMask, sf.greenShift), sf.greenWidth, df.greenWidth);
    std::int64_t b = Adjust(Field(v, sf.blueMask, sf.blueShift), sf.blueWidth, df.blueWidth);
    std::int64_t a = 0;
    // A separate alpha picture supplies alpha through its red channel, but only when the
    // destination has alpha and the source has none. Otherwise the source alpha is rescaled. A
    // destination with alpha but no source for it gets all ones.
    if (df.alphaWidth && af && !sf.alphaWidth) {
        const std::uint32_t av = ColourValue(*af, alphaRaw);
        a = Adjust(Field(av, af->redMask, af->redShift), af->redWidth, df.alphaWidth);
    } else if (df.alphaWidth && sf.alphaWidth) {
        a = Adjust(Field(v, sf.alphaMask, sf.alphaShift), sf.alphaWidth, df.alphaWidth);
    } else if (df.alphaWidth) {
        a = (std::int64_t{1} << df.alphaWidth) - 1;
    }
    std::uint32_t out = static_cast<std::uint32_t>((r << df.redShift) | (g << df.greenShift) |
                                                   (b << df.blueShift) | (a << df.alphaShift));
    // Two- and four-byte destinations get their no-channel bits set, such as 0x8000 for x555 or
    // 0xFF000000 for XRGB.
    if (df.bytesPerPixel == 2 || df.bytesPerPixel == 4) out |= df.noChannelMask;
    return out;
}

TEST(ConvertGraphImageRect, EmptyRectangleIsRefused) {
    Picture src(kXrgb, 2, 2), dst(kXrgb, 2, 2);
    // Rectangles are given as left, top, right, bottom, so equal left and right, or equal top and
    // bottom, is empty.
    EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {1, 0, 1, 2}, {}), -1);
    EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 1, 2, 1}, {}), -1);
}

TEST(ConvertGraphImageRect, Rgb565WhiteFastPathAndMirroredGeneralPath) {
    Picture src(kRgb565, 1, 1), dst(kXrgb, 1, 1);
    src.Set(0, 0, 0xFFFF);
    EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 1, 1}, {}), 0);
    // The unmirrored 565 path puts each field at the top of its byte and leaves the top byte 0.
    // The mirrored general path widens 31 to 255 and sets the XRGB no-channel byte.
    EXPECT_EQ(dst.Get(0, 0), 0x00F8FCF8u);
    Switches mirror;
    mirror.mirror = 1;
    EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 1, 1}, mirror), 0);
    EXPECT_EQ(dst.Get(0, 0), 0xFFFFFFFFu);
}

// The fast paths give their own values: widened channels get zero low bits.
TEST(ConvertGraphImageRect, FastPathsGiveTheirSpecifiedValues) {
    const ColorFormat pal = Palette8(7);
    // This keeps the top `bits` bits of the 8-bit channel at `shift`.
    auto top = [](std::uint32_t v, int shift, int bits) {
        return ((v >> shift) & 0xFF) >> (8 - bits);
    };
    auto rgbOf = [&](const ColorFormat& f, std::uint32_t raw) {
        return ColourValue(f, raw) & 0xFFFFFF;
    };
    auto to565 = [&](std::uint32_t c) {
        return (top(c, 16, 5) << 11) | (top(c, 8, 6) << 5) | top(c, 0, 5);
    };
    auto to555 = [&](std::uint32_t c) {
        return (top(c, 16, 5) << 10) | (top(c, 8, 5) << 5) | top(c, 0, 5);
    };
    auto from565 = [](std::uint32_t v) {
        // Each 565 field is placed at the top of its byte with zero low bits.
        return (((v >> 11) & 31) << 19) | (((v >> 5) & 63) << 10) | ((v & 31) << 3);
    };
    struct Case {
        const char* name;
        const ColorFormat* src;
        const ColorFormat* dst;
        std::function<std::uint32_t(std::uint32_t)> expected;
    };
    const Case cases[] = {
        {"pal8 to 565", &pal, &kRgb565,
         [&](std::uint32_t v) { return to565(rgbOf(pal, v & 0xFF)); }},
        {"pal8 to x555", &pal, &kX1555,
         [&](std::uint32_t v) { return to555(rgbOf(pal, v & 0xFF)) | 0x8000; }},
        {"pal8 to xrgb", &pal, &kXrgb,
         [&](std::uint32_t v) { return rgbOf(pal, v & 0xFF) | 0xFF000000; }},
        {"rgb24 to 565", &kRgb24, &kRgb565, [&](std::uint32_t v) { return to565(v & 0xFFFFFF); }},
        {"rgb24 to x555", &kRgb24, &kX1555,
         [&](std::uint32_t v) { return to555(v & 0xFFFFFF) | 0x8000; }},
        {"rgb24 to xrgb", &kRgb24, &kXrgb,
         [&](std::uint32_t v) { return (v & 0xFFFFFF) | 0xFF000000; }},
        {"xrgb to 565", &kXrgb, &kRgb565, [&](std::uint32_t v) { return to565(v); }},
        {"argb to 565", &kArgb, &kRgb565, [&](std::uint32_t v) { return to565(v); }},
        {"565 to rgb24", &kRgb565, &kRgb24, [&](std::uint32_t v) { return from565(v & 0xFFFF); }},
        {"565 to xrgb", &kRgb565, &kXrgb, [&](std::uint32_t v) { return from565(v & 0xFFFF); }},
        {"565 to x555", &kRgb565, &kX1555,
         [](std::uint32_t v) { return (v & 0x1F) | ((v & 0xFFC0) >> 1); }},
        {"x555 to 565", &kX1555, &kRgb565,
         [](std::uint32_t v) { return (v & 0x3F) | ((v & 0x7FE0) << 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 7 by 3 source lands at (1, 1) inside a 9 by 4 destination, leaving a border that
        // must keep its 0xEE bytes.
        Picture src(*c.src, 7, 3), dst(*c.dst, 9, 4);
        src.Fill(11);
        const std::vector<std::uint8_t> before = dst.bytes;
        EXPECT_EQ(Convert(dst, src, nullptr, 1, 1, {0, 0, 7, 3}, {}), 0);
        // The expected value is trimmed to the destination depth before comparing.
        const std::uint32_t mask = DepthMask(c.dst->bitDepth);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(dst.Get(1 + x, 1 + y), c.expected(src.Get(x, y)) & mask) << x << "," << y;
            }
        }
        // Outside the rectangle nothing changed.
        for (int x = 0; x < dst.pitch; ++x) EXPECT_EQ(dst.bytes[x], before[x]);
    }
}

// Mirror closes the fast paths: every pair then takes the general path.
TEST(ConvertGraphImageRect, GeneralPathMatchesTheChannelRules) {
    const ColorFormat pal = Palette8(3);
    const ColorFormat* formats[] = {&kRgb565, &kX1555, &kA1555,       &kA4444, &kRgb24,
                                    &kXrgb,   &kArgb,  &kA2b10g10r10, &pal};
    for (const ColorFormat* sf : formats) {
        for (const ColorFormat* df : formats) {
            if (df->bytesPerPixel == 1) continue;  // palette destinations match colours instead
            if (sf == df) continue;                // same layout: a plain copy
            Picture src(*sf, 5, 3), dst(*df, 5, 3);
            src.Fill(5);
            Switches s;
            s.mirror = 1;
            ASSERT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 5, 3}, s), 0);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    // With mirror, source x lands at 4 - x in the same row.
                    ASSERT_EQ(dst.Get(4 - x, y), GeneralPixel(*df, *sf, src.Get(x, y), nullptr, 0) &
                                                     DepthMask(df->bitDepth))
                        << sf->bitDepth << "/" << sf->redMask << " -> " << df->bitDepth << "/"
                        << df->redMask << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ConvertGraphImageRect, SameLayoutCopiesExactlyMirrorsAndSkipsKey) {
    Picture src(kRgb24, 4, 2), dst(kRgb24, 4, 2);
    src.Fill(9);
    // The key colour is planted at (1, 0) for the skip-key pass below.
    src.Set(1, 0, 0x123456);
    EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 4, 2}, {}), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, 1), src.Get(x, 1));
    Picture keyed(kRgb24, 4, 2);
    Switches skip;
    skip.skipKey = 1;
    skip.key = 0xFF123456;  // masked to 24 bits
    Convert(keyed, src, nullptr, 0, 0, {0, 0, 4, 2}, skip);
    EXPECT_EQ(keyed.Get(1, 0), 0xEEEEEEu);  // not written
    EXPECT_EQ(keyed.Get(0, 0), src.Get(0, 0));
    // Mirror with skip key ignores the key.
    skip.mirror = 1;
    Convert(keyed, src, nullptr, 0, 0, {0, 0, 4, 2}, skip);
    EXPECT_EQ(keyed.Get(2, 0), 0x123456u);
    EXPECT_EQ(keyed.Get(3, 0), src.Get(0, 0));
}

TEST(ConvertGraphImageRect, KeyToAlphaInEveryPath) {
    const std::uint32_t key = 0xFF00FF;
    ColorFormat pal{};
    MakePal8ColorFormat(&pal);
    pal.palette[1] = PaletteEntry{0xFF, 0x00, 0xFF, 0};  // the key colour
    pal.palette[2] = PaletteEntry{0x03, 0x02, 0x01, 0};
    pal.palette[3] = PaletteEntry{0x08, 0x08, 0x08, 0};
    struct Case {
        const char* name;
        const ColorFormat* src;
        const ColorFormat* dst;
        int mirror;
        std::uint32_t keyPixel, otherPixel;
        std::uint32_t expectedKey, expectedOther;
    };
    // In the 565 cases, pixel 0x0821 gives 0x080408 on both paths: red 1 widens to 8 + 1 * 7 / 31
    // = 8 and green 1 to 4 + 1 * 3 / 63 = 4. The key colour differs between paths because the fast
    // one leaves zero low bits.
    const Case cases[] = {
        // Equal colour masks: alpha bits cleared or set on the source value.
        {"xrgb to argb", &kXrgb, &kArgb, 0, 0x12FF00FF, 0x12010203, 0x00FF00FF, 0xFF010203},
        {"x555 to a1555", &kX1555, &kA1555, 1, 0x7C1F, 0x0421, 0x7C1F, 0x8421},
        // Fast paths.
        {"rgb24 to argb", &kRgb24, &kArgb, 0, 0xFF00FF, 0x010203, 0x00FF00FF, 0xFF010203},
        {"rgb24 to a1555", &kRgb24, &kA1555, 0, 0xFF00FF, 0x080808, 0x7C1F, 0x8421},
        {"565 to argb", &kRgb565, &kArgb, 0, 0xF81F, 0x0821, 0x00F800F8, 0xFF080408},
        {"pal8 to argb", &pal, &kArgb, 0, 1, 2, 0x00FF00FF, 0xFF010203},
        {"pal8 to a1555", &pal, &kA1555, 0, 1, 3, 0x7C1F, 0x8421},
        {"pal8 to argb mirrored", &pal, &kArgb, 1, 1, 2, 0x00FF00FF, 0xFF010203},
        // General path (mirror): colours widened, alpha 0 or full.
        {"565 to argb mirrored", &kRgb565, &kArgb, 1, 0xF81F, 0x0821, 0x00FF00FF, 0xFF080408},
        {"rgb24 to a4444 mirrored", &kRgb24, &kA4444, 1, 0xFF00FF, 0x102030, 0x0F0F, 0xF123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(*c.src, 2, 1), dst(*c.dst, 2, 1);
        src.Set(0, 0, c.keyPixel);
        src.Set(1, 0, c.otherPixel);
        Switches s;
        s.keyToAlpha = 1;
        s.key = key;
        s.mirror = c.mirror;
        EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 2, 1}, s), 0);
        EXPECT_EQ(dst.Get(c.mirror ? 1 : 0, 0), c.expectedKey);
        EXPECT_EQ(dst.Get(c.mirror ? 0 : 1, 0), c.expectedOther);
    }
    // Dropped when the source supplies alpha, or with alpha from red.
    Picture src(kArgb, 1, 1), dst(kArgb, 1, 1);
    src.Set(0, 0, 0x40FF00FF);
    Switches s;
    s.keyToAlpha = 1;
    s.key = key;
    Convert(dst, src, nullptr, 0, 0, {0, 0, 1, 1}, s);
    // The source alpha 0x40 survives even though the colour equals the key.
    EXPECT_EQ(dst.Get(0, 0), 0x40FF00FFu);
}

// Skip key outside the same-layout copy: the general path compares the raw source value with
// the key masked to the source depth, and a pair that has a fast path still skips.
TEST(ConvertGraphImageRect, SkipKeyInTheGeneralPath) {
    struct Case {
        const char* name;
        const ColorFormat* src;
        const ColorFormat* dst;
        std::uint32_t key;
        std::uint32_t keyPixel, otherPixel;
    };
    const Case cases[] = {
        {"565 to xrgb, key masked to 16 bits", &kRgb565, &kXrgb, 0x1234F81F, 0xF81F, 0x0821},
        {"rgb24 to 565", &kRgb24, &kRgb565, 0xFF00FF, 0xFF00FF, 0x102030},
        {"argb to a4444", &kArgb, &kA4444, 0x80FF00FF, 0x80FF00FF, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(*c.src, 3, 1), dst(*c.dst, 3, 1);
        src.Set(0, 0, c.otherPixel);
        src.Set(1, 0, c.keyPixel);
        src.Set(2, 0, c.otherPixel);
        Switches s;
        s.skipKey = 1;
        s.key = c.key;
        EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 3, 1}, s), 0);
        const std::uint32_t other =
            GeneralPixel(*c.dst, *c.src, c.otherPixel, nullptr, 0) & DepthMask(c.dst->bitDepth);
        EXPECT_EQ(dst.Get(0, 0), other);
        // An unwritten pixel still holds the guard bytes, trimmed to the destination depth.
        EXPECT_EQ(dst.Get(1, 0), 0xEEEEEEEEu & DepthMask(c.dst->bitDepth));  // not written
        EXPECT_EQ(dst.Get(2, 0), other);
    }
}

TEST(ConvertGraphImageRect, AlphaImageAndAlphaFromRed) {
    ColorFormat gray{};
    MakeGray8ColorFormat(&gray);
    Picture src(kXrgb, 3, 1), alpha(gray, 3, 1), dst(kArgb, 3, 1), dst4(kA4444, 3, 1);
    src.Fill(1);
    alpha.Set(0, 0, 0);
    alpha.Set(1, 0, 0x80);
    alpha.Set(2, 0, 0xFF);
    EXPECT_EQ(Convert(dst, src, &alpha, 0, 0, {0, 0, 3, 1}, {}), 0);
    EXPECT_EQ(Convert(dst4, src, &alpha, 0, 0, {0, 0, 3, 1}, {}), 0);
    for (int x = 0; x < 3; ++x) {
        // Into ARGB, the gray value becomes the alpha byte unchanged over the source colour.
        EXPECT_EQ(dst.Get(x, 0), (src.Get(x, 0) & 0xFFFFFF) | (alpha.Get(x, 0) << 24));
        // Into A4444, the gray value is narrowed to four bits of alpha, for example 0x80 becomes
        // 8.
        EXPECT_EQ(dst4.Get(x, 0),
                  GeneralPixel(kA4444, kXrgb, src.Get(x, 0), &gray, alpha.Get(x, 0)));
    }
    // Alpha from red: the red value as extracted, unscaled.
    Picture red(kRgb24, 1, 1), out(kArgb, 1, 1);
    red.Set(0, 0, 0x9A0000);
    Switches s;
    s.alphaFromRed = 1;
    s.colorToZero = 1;
    EXPECT_EQ(Convert(out, red, nullptr, 0, 0, {0, 0, 1, 1}, s), 0);
    // With alpha from red and colour to zero, red 0x9A becomes alpha 0x9A and the colour channels
    // read 0.
    EXPECT_EQ(out.Get(0, 0), 0x9A000000u);
}

// Narrowing with dithering, worked out per channel: ordered adds 1 when the dropped bits
// exceed matrix * 2^d / 16; carried error adds 1 whenever the running sum overflows 2^d.
TEST(ConvertGraphImageRect, OrderedAndCarriedErrorDither) {
    // The 4 by 4 ordered matrix is indexed by (x & 3) + 4 * (y & 3).
    static const int matrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    Picture src(kXrgb, 6, 5);
    src.Fill(77);
    src.Set(0, 0, 0xFFFFFFFF);  // must stay within the mask after the + 1
    for (int mode : {1, 2}) {
        Picture dst(kRgb565, 6, 5);
        Switches s;
        s.dither = mode;
        ASSERT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 6, 5}, s), 0);
        // The carried error is kept per channel over the whole picture in row-major order and is
        // never reset at a row start.
        std::int64_t carried[3] = {0, 0, 0};
        const int widths[3] = {5, 6, 5};
        const int srcShifts[3] = {16, 8, 0};
        const int dstShifts[3] = {11, 5, 0};
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                std::uint32_t expected = 0;
                for (int c = 0; c < 3; ++c) {
                    const int v = (src.Get(x, y) >> srcShifts[c]) & 0xFF;
                    const int d = 8 - widths[c];
                    const int dropped = v & ((1 << d) - 1);
                    int out = v >> d;
                    if (mode == 1) {
                        // For example, red drops d = 3 bits. At (1, 0) the matrix value is 8 and
                        // the threshold is 8 * 8 / 16 = 4, so 5 dropped bits add 1.
                        if (dropped > matrix[(x & 3) + 4 * (y & 3)] * (1 << d) / 16) ++out;
                    } else {
                        carried[c] += dropped;
                        // For example, green drops 2 bits. Two pixels each dropping 3 sum to 6,
                        // which reaches 4, so 1 is added and 2 is carried on.
                        if (carried[c] >= (1 << d)) {
                            ++out;
                            carried[c] -= 1 << d;
                        }
                    }
                    // The clamp keeps a full channel such as 0xFF from becoming 32 in a 5-bit
                    // field.
                    if (out > (1 << widths[c]) - 1) out = (1 << widths[c]) - 1;
                    expected |= static_cast<std::uint32_t>(out) << dstShifts[c];
                }
                ASSERT_EQ(dst.Get(x, y), expected) << "mode " << mode << " at " << x << "," << y;
            }
        }
    }
}

TEST(ConvertGraphImageRect, PaletteDestinationsAndIndexCopies) {
    ColorFormat pal{};
    MakePal8ColorFormat(&pal);
    for (auto& e : pal.palette) e = PaletteEntry{255, 255, 255, 0};
    pal.palette[4] = PaletteEntry{0, 0, 0, 0};
    // Entries 2 and 9 are both red 250. With every other entry white except black at 4, ties must
    // go to the lowest index.
    pal.palette[2] = PaletteEntry{0, 0, 250, 0};  // red 250
    pal.palette[9] = PaletteEntry{0, 0, 250, 0};  // same colour: index 2 wins
    Picture src(kRgb24, 3, 1), dst(pal, 3, 1);
    src.Set(0, 0, 0xFA0000);
    src.Set(1, 0, 0x000001);
    src.Set(2, 0, 0xF0F0F0);
    EXPECT_EQ(Convert(dst, src, nullptr, 0, 0, {0, 0, 3, 1}, {}), 0);
    EXPECT_EQ(dst.Get(0, 0), 2u);
    EXPECT_EQ(dst.Get(1, 0), 4u);
    // 0xF0F0F0 is nearest to white, and index 0 is the first white entry.
    EXPECT_EQ(dst.Get(2, 0), 0u);
    // A 16-bit picture is matched at its real brightness: 565 white is (255, 255, 255).
    Picture white(kRgb565, 1, 1), whiteDst(pal, 1, 1);
    white.Set(0, 0, 0xFFFF);
    // Entry 0 holds the raw 565 field values. The match must choose entry 1 because the 16-bit
    // source is widened to 255 before matching.
    pal.palette[0] = PaletteEntry{31, 63, 31, 0};
    pal.palette[1] = PaletteEntry{255, 255, 255, 0};
    // Picture copied the format when it was built, so the changed palette is assigned again here.
    whiteDst.f = pal;
    Convert(whiteDst, white, nullptr, 0, 0, {0, 0, 1, 1}, {});
    EXPECT_EQ(whiteDst.Get(0, 0), 1u);

    // 8-bit to 8-bit: the largest index copied, mirrored when asked.
    Picture indices(pal, 4, 2), copy(pal, 4, 2);
    const std::uint8_t values[8] = {3, 17, 5, 0, 9, 2, 1, 4};
    for (int i = 0; i < 8; ++i) indices.Set(i % 4, i / 4, values[i]);
    // An index-to-index copy returns the largest index copied, here 17.
    EXPECT_EQ(Convert(copy, indices, nullptr, 0, 0, {0, 0, 4, 2}, {}), 17);
    EXPECT_EQ(copy.Get(1, 0), 17u);
    Switches mirror;
    mirror.mirror = 1;
    EXPECT_EQ(Convert(copy, indices, nullptr, 0, 0, {0, 0, 4, 2}, mirror), 17);
    // Mirrored, row 1 {9, 2, 1, 4} ends with 4 at x 0, and row 0 ends with 3 at x 3.
    EXPECT_EQ(copy.Get(0, 1), 4u);
    EXPECT_EQ(copy.Get(3, 0), 3u);

    // Remap between differing palettes: each index to the nearest destination colour.
    ColorFormat other = Palette8(5);
    Picture remapped(other, 4, 2);
    Switches remap;
    remap.remap = 1;
    EXPECT_EQ(Convert(remapped, indices, nullptr, 0, 0, {0, 0, 4, 2}, remap), 0);
    for (int i = 0; i < 8; ++i) {
        const PaletteEntry& e = pal.palette[values[i]];
        // The expected index is the destination's own best match for each source entry's colour.
        EXPECT_EQ(remapped.Get(i % 4, i / 4), MatchColorValue(&other, e.red, e.green, e.blue, 0));
    }
}

// --- CopyGraphImageRect and StretchGraphImageRect ----------------------------------------

struct Image {
    // The image is created through CreateGraphImage and zeroed over pitch times height, so only
    // written pixels are nonzero. The destructor frees it.
    Image(const ColorFormat& f, int w, int h) {
        CreateGraphImage(w, h, &f, &image);
        std::memset(image.pixels, 0, image.pitch * h);
    }
    ~Image() { FreeGraphImage(&image); }
    std::uint32_t Get(int x, int y) const {
        return ReadPixelValue(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch +
                                  x * image.format.bytesPerPixel,
                              image.format.bytesPerPixel);
    }
    void Set(int x, int y, std::uint32_t v) {
        WritePixelValue(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch +
                            x * image.format.bytesPerPixel,
                        image.format.bytesPerPixel, v);
    }
    GraphImage image{};
};

TEST(CopyGraphImageRect, ClipsOnEverySide) {
    struct Case {
        int sx, sy, w, h, dx, dy;
        int x0, y0, x1, y1;  // destination rectangle written
        int ox, oy;          // source offset of (x0, y0)
    };
    const Case cases[] = {
        {-3, 0, 5, 2, 0, 0, 3, 0, 5, 2, 0, 0},  // negative source x: width - 3 at x + 3
        {0, -1, 2, 3, 1, 1, 1, 2, 3, 4, 0, 0},
        {1, 1, 4, 4, -2, 0, 0, 0, 1, 4, 3, 1},   // negative destination x moves the source
        {2, 0, 10, 10, 4, 3, 4, 3, 6, 6, 2, 0},  // cut to both right and bottom edges
        {9, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0},    // nothing left
        // Values at the int limits clip without overflowing.
        {INT_MIN, 0, INT_MAX, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {-2, 0, INT_MAX, 5, INT_MAX, 0, 0, 0, 0, 0, 0, 0},
        {INT_MAX, 0, 3, 3, INT_MIN, 0, 0, 0, 0, 0, 0, 0},
        {0, -1, 4, INT_MIN, 0, INT_MAX, 0, 0, 0, 0, 0, 0},
        {0, 0, INT_MAX, INT_MAX, 1, 1, 1, 1, 5, 6, 0, 0},
    };
    for (const Case& c : cases) {
        Image src(kXrgb, 4, 5), dst(kXrgb, 6, 6);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x) src.Set(x, y, 0xFF000000u | (y << 8) | x | 0x100000);
        // The arguments are source x, y, width and height followed by the destination point. The
        // call returns 0 even when clipping leaves nothing.
        EXPECT_EQ(CopyGraphImageRect(c.sx, c.sy, c.w, c.h, c.dx, c.dy, &src.image, &dst.image), 0);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                const std::uint32_t expected =
                    inside ? src.Get(c.ox + x - c.x0, c.oy + y - c.y0) : 0u;
                EXPECT_EQ(dst.Get(x, y), expected)
                    << c.sx << "," << c.dx << " at " << x << "," << y;
            }
        }
    }
}

TEST(StretchGraphImageRect, RefusesBadRectanglesCopiesEqualSizesAndScales) {
    Image src(kArgb, 4, 2), dst(kArgb, 8, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.Set(x, y, 0xFF000000u | (x * 60 << 16) | (y * 200));
    // Rectangles here are corners. A source right edge of 5 on a width-4 image, an empty source
    // and a destination right edge of 9 on a width-8 image are each refused.
    EXPECT_EQ(StretchGraphImageRect(0, 0, 5, 2, &src.image, 0, 0, 4, 2, &dst.image, 0), -1);
    EXPECT_EQ(StretchGraphImageRect(2, 0, 2, 2, &src.image, 0, 0, 4, 2, &dst.image, 0), -1);
    EXPECT_EQ(StretchGraphImageRect(0, 0, 4, 2, &src.image, 0, 0, 9, 2, &dst.image, 0), -1);
    // Equal 4 by 2 sizes copy straight across to (4, 2).
    EXPECT_EQ(StretchGraphImageRect(0, 0, 4, 2, &src.image, 4, 2, 8, 4, &dst.image, 0), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(4 + x, 3), src.Get(x, 1));
    // Nearest: each destination pixel takes the source pixel at the integer position.
    EXPECT_EQ(StretchGraphImageRect(0, 0, 4, 2, &src.image, 0, 0, 8, 4, &dst.image, 0), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.Get(x, y), src.Get(x / 2, y / 2)) << x << "," << y;
}

TEST(StretchGraphImageRect, SmoothKeepsUniformColourAndStaysInsideTheImage) {
    Image src(kArgb, 3, 3), dst(kArgb, 7, 7);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) src.Set(x, y, 0xFFFFFFFF);
    // A uniform colour stays exactly uniform at the odd 3 to 7 scale, including at the right and
    // bottom edges.
    EXPECT_EQ(StretchGraphImageRect(0, 0, 3, 3, &src.image, 0, 0, 7, 7, &dst.image, 1), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.Get(x, y), 0xFFFFFFFFu) << x << "," << y;
    // Halfway between 0 and 200 horizontally: 100.
    Image ramp(kArgb, 2, 1), wide(kArgb, 4, 1);
    ramp.Set(0, 0, 0xFF000000);
    ramp.Set(1, 0, 0xFF0000C8);
    EXPECT_EQ(StretchGraphImageRect(0, 0, 2, 1, &ramp.image, 0, 0, 4, 1, &wide.image, 1), 0);
    EXPECT_EQ(wide.Get(0, 0), 0xFF000000u);
    // 0x64 is 100, the average of 0 and 0xC8.
    EXPECT_EQ(wide.Get(1, 0), 0xFF000064u);
    EXPECT_EQ(wide.Get(2, 0), 0xFF0000C8u);
    EXPECT_EQ(wide.Get(3, 0), 0xFF0000C8u);  // right neighbour clamped to the edge
}

// A picture without alpha stretched into one with alpha comes out opaque, as its equal-size
// copy does, whatever alpha the split of its pixels gives back.
TEST(StretchGraphImageRect, SourceWithoutAlphaIsOpaque) {
    ColorFormat pal{};
    MakePal8ColorFormat(&pal);
    pal.palette[1] = PaletteEntry{0x30, 0x20, 0x10, 0};
    struct Case {
        const char* name;
        const ColorFormat* format;
        std::uint32_t pixel;
        std::uint32_t rgb;  // the colour in the ARGB destination
    };
    // The expected colours are fully widened: 565 red 31 gives 0xFF0000 and 555 green 31 gives
    // 0x00FF00. The palette entry stored as blue 0x30, green 0x20, red 0x10 gives 0x102030.
    const Case cases[] = {
        {"565", &kRgb565, 0xF800, 0xFF0000},
        {"x555", &kX1555, 0x03E0, 0x00FF00},
        {"xrgb", &kXrgb, 0x00123456, 0x123456},
        {"palette", &pal, 1, 0x102030},
    };
    for (const Case& c : cases) {
        for (int smooth : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << " smooth " << smooth);
            Image src(*c.format, 2, 2), dst(kArgb, 4, 4), same(kArgb, 2, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) src.Set(x, y, c.pixel);
            // Both the scaled stretch and the same-size copy must produce alpha 0xFF.
            EXPECT_EQ(StretchGraphImageRect(0, 0, 2, 2, &src.image, 0, 0, 4, 4, &dst.image, smooth),
                      0);
            EXPECT_EQ(
                StretchGraphImageRect(0, 0, 2, 2, &src.image, 0, 0, 2, 2, &same.image, smooth), 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, y), 0xFF000000 | c.rgb);
            EXPECT_EQ(same.Get(1, 1), 0xFF000000 | c.rgb);
        }
    }
}

TEST(ImageConvertMode, IsStored) {
    // The mode is stored state, so the starting 0 assumes nothing earlier in the run changed it.
    EXPECT_EQ(QueryImageConvertMode(), 0);
    EXPECT_EQ(ChangeImageConvertFlag(2), 0);
    EXPECT_EQ(QueryImageConvertMode(), 2);
}

}  // namespace
}  // namespace image_convert_test
