// Base images: creation, pixel access, mirror, mipmap halving and DXT decompression.
#include "pixels/graph_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/alloc.h"

namespace graph_image_test {
namespace {

std::uint32_t Pixel32(const GraphImage& image, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(image.pixels) + y * image.pitch + x * 4, 4);
    return v;
}

// The 5 by 3 RGB24 image needs 15 bytes a row, and the test expects a pitch of 16. After
// FreeGraphImage, the pixel pointer, width and format depth must all read as zero.
TEST(GraphImage, CreateRoundsPitchAndFreeZeroes) {
    ColorFormat rgb24{};
    MakeRgb24ColorFormat(&rgb24);
    GraphImage image{};
    ASSERT_EQ(CreateGraphImage(5, 3, &rgb24, &image), 0);
    EXPECT_EQ(image.pitch, 16);  // 15 rounded up
    EXPECT_EQ(image.mipmapCount, 0);
    EXPECT_EQ(image.format.bitDepth, 24);
    FreeGraphImage(&image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.format.bitDepth, 0);

    // This field is set before creation so the test can check that CreateArgb8GraphImage leaves it
    // as it was while filling in the other format fields.
    GraphImage argb{};
    argb.format.noChannelShift = 9;  // the ARGB maker keeps it
    ASSERT_EQ(CreateArgb8GraphImage(3, 2, &argb), 0);
    EXPECT_EQ(argb.pitch, 12);
    EXPECT_EQ(argb.format.alphaMask, 0xFF000000u);
    EXPECT_EQ(argb.format.noChannelShift, 9);
    FreeGraphImage(&argb);
    // Sizes past 2^31 bytes or negative are refused without allocating.
    GraphImage huge{};
    // 0x10000 times 0x8000 is 2^31 pixels, and at four bytes each that is 2^33 bytes, so creation
    // must fail and leave the pointer null.
    EXPECT_EQ(CreateArgb8GraphImage(0x10000, 0x8000, &huge), -1);
    EXPECT_EQ(huge.pixels, nullptr);
    EXPECT_EQ(CreateGraphImage(-4, 2, &rgb24, &huge), -1);
    GraphImage xrgb{};
    ASSERT_EQ(CreateXrgb8GraphImage(3, 2, &xrgb), 0);
    // In XRGB the top byte is reported as a no-channel mask rather than as alpha.
    EXPECT_EQ(xrgb.format.noChannelMask, 0xFF000000u);
    FreeGraphImage(&xrgb);
}

// Each case writes one pixel at (2, 1) in one format, reads it back as RGBA, then checks that
// every coordinate just outside the 3 by 2 image is refused by both set and get.
TEST(GraphImage, PixelGetAndSetInEveryDepthWithBounds) {
    ColorFormat formats[4] = {};
    MakePal8ColorFormat(&formats[0]);
    // The entry fields run blue, green, red, fourth, so entry 3 is red 10, green 20, blue 30 with
    // fourth byte 40. The palette case therefore expects SetGraphImagePixel to choose index 3 and
    // the read to return 40 as alpha.
    formats[0].palette[3] = PaletteEntry{30, 20, 10, 40};
    MakeMaskColorFormat(&formats[1], 16, 0xF800, 0x7E0, 0x1F, 0);
    MakeRgb24ColorFormat(&formats[2]);
    MakeArgb8ColorFormat(&formats[3]);
    struct Case {
        int format;
        int r, g, b, a;
        int er, eg, eb, ea;
    };
    // The 565 case expects full-scale 255 back from the 5- and 6-bit fields and an alpha of 0. The
    // RGB24 case expects alpha to stay at its -1 starting value.
    const Case cases[] = {
        {0, 10, 20, 30, 0, 10, 20, 30, 40},
        {1, 255, 0, 255, 0, 255, 0, 255, 0},
        {2, 1, 2, 3, 0, 1, 2, 3, -1},
        {3, 1, 2, 3, 4, 1, 2, 3, 4},
    };
    for (const Case& c : cases) {
        GraphImage image{};
        ASSERT_EQ(CreateGraphImage(3, 2, &formats[c.format], &image), 0);
        // Zeroing both rows (pitch times 2) means the palette case starts on index 0 and padding
        // holds no leftover bytes.
        std::memset(image.pixels, 0, image.pitch * 2);
        EXPECT_EQ(SetGraphImagePixel(&image, 2, 1, c.r, c.g, c.b, c.a), 0);
        int r = -1, g = -1, b = -1, a = -1;
        EXPECT_EQ(GetGraphImagePixelRgba(&image, 2, 1, &r, &g, &b, &a), 0);
        EXPECT_EQ(r, c.er) << c.format;
        EXPECT_EQ(g, c.eg) << c.format;
        EXPECT_EQ(b, c.eb) << c.format;
        EXPECT_EQ(a, c.ea) << c.format;
        // The four points are x equal to the width, y equal to the height, and one step negative
        // on each axis.
        const int outside[][2] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
        for (const auto& xy : outside) {
            EXPECT_EQ(SetGraphImagePixel(&image, xy[0], xy[1], 1, 1, 1, 1), -1);
            EXPECT_EQ(GetGraphImagePixelRgba(&image, xy[0], xy[1], &r, &g, &b, &a), -1);
        }
        FreeGraphImage(&image);
    }
}

// GetGraphImagePixelArgb places each channel at the top of its byte. For 565 white, red 31 becomes
// 31 << 3 = 0xF8, green 63 becomes 63 << 2 = 0xFC, and the missing alpha gives 0.
TEST(GraphImage, PixelArgbPutsChannelsAtTheTopOfTheirBytes) {
    ColorFormat rgb565{}, argb1555{};
    MakeMaskColorFormat(&rgb565, 16, 0xF800, 0x7E0, 0x1F, 0);
    MakeMaskColorFormat(&argb1555, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    GraphImage image{};
    ASSERT_EQ(CreateGraphImage(1, 1, &rgb565, &image), 0);
    const std::uint16_t white = 0xFFFF;
    std::memcpy(image.pixels, &white, 2);
    EXPECT_EQ(GetGraphImagePixelArgb(&image, 0, 0), 0x00F8FCF8u);
    // This reinterprets the same two-byte buffer in a second 16-bit layout without reallocating.
    image.format = argb1555;
    // Alpha bit set and red 1 give alpha 1 << 7 = 0x80 and red 1 << 3 = 0x08, hence 0x80080000.
    const std::uint16_t red = 0x8000 | (1 << 10);
    std::memcpy(image.pixels, &red, 2);
    EXPECT_EQ(GetGraphImagePixelArgb(&image, 0, 0), 0x80080000u);
    // Channels wider than a byte keep their top eight bits.
    ColorFormat a2r10g10b10{};
    MakeMaskColorFormat(&a2r10g10b10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000);
    GraphImage wide{};
    ASSERT_EQ(CreateGraphImage(1, 1, &a2r10g10b10, &wide), 0);
    // Each 10-bit value keeps its top eight bits, so red 0x2AB becomes 0xAA. The 2-bit alpha value
    // 2 already sits at bit 31, giving top byte 0x80.
    const std::uint32_t r = 0x2AB, g = 0x0FF, b = 0x3FF, a = 2;
    const std::uint32_t v = (a << 30) | (r << 20) | (g << 10) | b;
    std::memcpy(wide.pixels, &v, 4);
    EXPECT_EQ(GetGraphImagePixelArgb(&wide, 0, 0),
              (a << 30) | ((r >> 2) << 16) | ((g >> 2) << 8) | (b >> 2));
    FreeGraphImage(&wide);
    FreeGraphImage(&image);
    // After FreeGraphImage there are no pixels, and the ARGB getter is expected to return 0.
    EXPECT_EQ(GetGraphImagePixelArgb(&image, 0, 0), 0u);
}

// The format is built by hand with only bytesPerPixel and bitDepth set, to cover one to four bytes
// per pixel at widths 1 to 4, including odd widths with a middle pixel.
TEST(GraphImage, MirrorReversesRowsForEveryPixelSize) {
    for (int n = 1; n <= 4; ++n) {
        ColorFormat f{};
        f.bytesPerPixel = static_cast<std::uint16_t>(n);
        f.bitDepth = static_cast<std::uint16_t>(8 * n);
        for (int width : {1, 2, 3, 4}) {
            GraphImage image{};
            ASSERT_EQ(CreateGraphImage(width, 2, &f, &image), 0);
            auto* bytes = static_cast<std::uint8_t*>(image.pixels);
            // Each byte holds its own offset, so any pixel moved to the wrong place or with bytes
            // reordered shows up in the compare.
            for (int i = 0; i < image.pitch * 2; ++i) bytes[i] = static_cast<std::uint8_t>(i);
            std::vector<std::uint8_t> before(bytes, bytes + image.pitch * 2);
            EXPECT_EQ(MirrorGraphImage(&image), 0);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Pixel x in each row must hold the bytes that were at width - 1 - x in the
                    // same row. Padding past the last pixel is not compared.
                    EXPECT_EQ(0,
                              std::memcmp(bytes + y * image.pitch + x * n,
                                          before.data() + y * image.pitch + (width - 1 - x) * n, n))
                        << "n " << n << " width " << width << " x " << x;
                }
            }
            FreeGraphImage(&image);
        }
    }
    // A format and height but a null pixel pointer must be refused.
    GraphImage empty{};
    empty.format.bytesPerPixel = 4;
    empty.height = 3;
    EXPECT_EQ(MirrorGraphImage(&empty), -1);
}

TEST(GraphImage, ClearRectZeroesOnlyTheRectangle) {
    ColorFormat f{};
    MakeRgb24ColorFormat(&f);
    GraphImage image{};
    ASSERT_EQ(CreateGraphImage(4, 3, &f, &image), 0);
    std::memset(image.pixels, 0xAB, image.pitch * 3);
    // Arguments run x, y, width, height. A zero width, a negative width and a zero height must
    // each leave every byte as filled.
    ClearGraphImageRect(&image, 1, 1, 0, 3);   // nothing
    ClearGraphImageRect(&image, 1, 1, -2, 3);  // nothing, not a huge clear
    ClearGraphImageRect(&image, 1, 0, 2, 0);   // nothing
    ClearGraphImageRect(&image, 1, 1, 2, 1);
    auto* bytes = static_cast<std::uint8_t*>(image.pixels);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The rectangle at x 1, y 1, width 2, height 1 covers bytes 3 to 8 of row 1, that is
            // two pixels of three bytes. Only the 12 pixel bytes of each row are checked.
            const bool inside = y == 1 && x >= 3 && x < 9;
            EXPECT_EQ(bytes[y * image.pitch + x], inside ? 0 : 0xAB) << x << "," << y;
        }
    }
    FreeGraphImage(&image);
}

TEST(GraphImage, ShrinkHalfAveragesByChannel) {
    ColorFormat argb{};
    MakeArgb8ColorFormat(&argb);
    ColorFormat x1555{};
    MakeMaskColorFormat(&x1555, 16, 0x7C00, 0x3E0, 0x1F, 0);
    // 2 x 2 of 32-bit pixels: each channel truncated to (sum >> 2).
    const std::uint32_t block[4] = {0x01020304, 0x03040506, 0xFF000000, 0x00FF00FF};
    std::uint32_t out = 0;
    // The 2 by 2 block is passed as two source rows of 8 bytes, two 32-bit pixels each.
    EXPECT_EQ(ShrinkGraphImageHalf(&argb, &out, 4, block, 8, 2, 2), 0);
    // Worked out: alpha 259 >> 2 = 64, red 261 >> 2 = 65, green 8 >> 2 = 2, blue 265 >> 2 = 66.
    const std::uint32_t a = (0x01 + 0x03 + 0xFF + 0x00) >> 2;
    const std::uint32_t r = (0x02 + 0x04 + 0x00 + 0xFF) >> 2;
    const std::uint32_t g = (0x03 + 0x05 + 0x00 + 0x00) >> 2;
    const std::uint32_t b = (0x04 + 0x06 + 0x00 + 0xFF) >> 2;
    EXPECT_EQ(out, (a << 24) | (r << 16) | (g << 8) | b);
    // 2 x 1: the average of the two; the no-channel bit comes out 0.
    const std::uint16_t pair[2] = {0x8000 | (3 << 10), (4 << 10) | 7};
    std::uint16_t half = 0xFFFF;
    EXPECT_EQ(ShrinkGraphImageHalf(&x1555, &half, 2, pair, 4, 2, 1), 0);
    EXPECT_EQ(half, (3 << 10) | 3);
    // 1 x 1 copies; 1 x 2 averages vertically.
    std::uint32_t single = 0;
    EXPECT_EQ(ShrinkGraphImageHalf(&argb, &single, 4, block, 4, 1, 1), 0);
    EXPECT_EQ(single, block[0]);
    const std::uint32_t column[2] = {0x00000002, 0x00000005};
    // The two rows of one pixel each average to (2 + 5) / 2 = 3.
    EXPECT_EQ(ShrinkGraphImageHalf(&argb, &single, 4, column, 4, 1, 2), 0);
    EXPECT_EQ(single, 3u);
    // Refused sizes and other depths.
    EXPECT_EQ(ShrinkGraphImageHalf(&argb, &out, 4, block, 12, 3, 2), -1);
    EXPECT_EQ(ShrinkGraphImageHalf(&argb, &out, 4, block, 8, 2, 3), -1);
    ColorFormat rgb24{};
    MakeRgb24ColorFormat(&rgb24);
    out = 0x12345678;
    // A 24-bit format returns success but writes nothing, so the sentinel in out survives.
    EXPECT_EQ(ShrinkGraphImageHalf(&rgb24, &out, 4, block, 6, 2, 2), 0);
    EXPECT_EQ(out, 0x12345678u);
}

// --- DXT ---------------------------------------------------------------------------------

// A DXT image over caller bytes copied into tracked memory.
GraphImage MakeDxtImage(int kind, int width, int height, const std::vector<std::uint8_t>& data) {
    // The image is assembled by hand rather than created, so pixels holds the compressed blocks
    // and no pitch is set.
    GraphImage image{};
    MakeArgb8ColorFormat(&image.format);
    image.format.compressedKind = static_cast<std::uint32_t>(kind);
    // DXT1 stores 8 bytes per 4 by 4 block (4 bits per pixel), and the other kinds store 16 bytes
    // per block (8 bits per pixel).
    image.format.bitDepth = kind == 1 ? 4 : 8;
    image.width = width;
    image.height = height;
    // The buffer comes from the tracked allocator, the one these tests later pair with
    // FreeGraphImage.
    image.pixels = AllocTracked(data.size(), "", 0);
    std::memcpy(image.pixels, data.data(), data.size());
    return image;
}

// Each 565 field is scaled to 0 to 255 with truncation. For 0x8410 that gives red 16 * 255 / 31 =
// 131, green 32 * 255 / 63 = 129 and blue 131.
std::uint32_t Widen565(std::uint16_t c) {
    const std::uint32_t r = ((c >> 11) & 31) * 255 / 31;
    const std::uint32_t g = ((c >> 5) & 63) * 255 / 63;
    const std::uint32_t b = (c & 31) * 255 / 31;
    return (r << 16) | (g << 8) | b;
}

// This computes a weighted average (a * wa + b * wb) / div on the three low bytes. The alpha byte
// of the result is always 0 and is added by the callers.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int div) {
    std::uint32_t out = 0;
    for (int s = 0; s <= 16; s += 8) {
        out |= ((((a >> s) & 0xFF) * wa + ((b >> s) & 0xFF) * wb) / div) << s;
    }
    return out;
}

// A DXT colour block is two little-endian 565 endpoints followed by a little-endian 32-bit word of
// 2-bit indices, pixel k at bits 2k.
void PutColourBlock(std::uint8_t* p, std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    p[0] = c0 & 0xFF;
    p[1] = c0 >> 8;
    p[2] = c1 & 0xFF;
    p[3] = c1 >> 8;
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

TEST(GraphImageDxt, Dxt1FourAndThreeColourBlocks) {
    // Indices: pixel k takes colour k & 3.
    std::uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) indices |= static_cast<std::uint32_t>(k & 3) << (2 * k);
    // hi is numerically greater than lo, so putting hi first selects four-colour mode and swapping
    // them selects three colours plus transparent.
    const std::uint16_t hi = 0xF81F, lo = 0x07E0;
    std::vector<std::uint8_t> data(16);
    PutColourBlock(data.data(), hi, lo, indices);      // c0 > c1: four colours
    PutColourBlock(data.data() + 8, lo, hi, indices);  // c0 <= c1: three and transparent
    // At 8 by 4 the image holds two blocks side by side, and the second decodes to x 4 to 7.
    GraphImage image = MakeDxtImage(1, 8, 4, data);
    ASSERT_EQ(ConvertGraphImageStandard(&image), 0);
    EXPECT_EQ(image.format.compressedKind, 0u);
    EXPECT_EQ(image.format.bitDepth, 32);
    // The decoded image is ARGB with pitch 8 pixels * 4 = 32.
    EXPECT_EQ(image.pitch, 32);
    const std::uint32_t c0 = Widen565(hi), c1 = Widen565(lo);
    // In four-colour mode, indices 2 and 3 are the one-third and two-thirds blends toward the
    // second endpoint, all opaque.
    const std::uint32_t four[4] = {0xFF000000 | c0, 0xFF000000 | c1,
                                   0xFF000000 | Mix(c0, c1, 2, 1, 3),
                                   0xFF000000 | Mix(c0, c1, 1, 2, 3)};
    // In three-colour mode, index 2 is the average of the endpoints and index 3 is that same
    // average with alpha 0, not black.
    const std::uint32_t mid = Mix(c1, c0, 1, 1, 2);
    const std::uint32_t three[4] = {0xFF000000 | c1, 0xFF000000 | c0, 0xFF000000 | mid, mid};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(Pixel32(image, k % 4, k / 4), four[k & 3]) << k;
        EXPECT_EQ(Pixel32(image, 4 + k % 4, k / 4), three[k & 3]) << k;
    }
    FreeGraphImage(&image);

    // c0 == c1: colour 3 is the endpoint colour with alpha 0.
    std::vector<std::uint8_t> same(8);
    // Equal endpoints select three-colour mode. With every index at 3, each pixel is the average
    // of two equal colours, which is the colour itself, at alpha 0.
    PutColourBlock(same.data(), 0x1234, 0x1234, 0xFFFFFFFF);
    GraphImage equal = MakeDxtImage(1, 4, 4, same);
    ASSERT_EQ(ConvertGraphImageStandard(&equal), 0);
    EXPECT_EQ(Pixel32(equal, 3, 3), Widen565(0x1234));
    FreeGraphImage(&equal);
}

TEST(GraphImageDxt, Dxt3ExplicitAlphaAndDxt2Unpremultiplied) {
    std::vector<std::uint8_t> data(16);
    std::uint64_t alphaBits = 0;
    // Pixel k gets the 4-bit explicit alpha k, sixteen nibbles packed into the first 8 bytes.
    for (int k = 0; k < 16; ++k) alphaBits |= static_cast<std::uint64_t>(k) << (4 * k);
    for (int i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(alphaBits >> (8 * i));
    // Four-colour form even though c0 < c1.
    PutColourBlock(data.data() + 8, 0x0000, 0x8410, 0xAAAAAAAA);  // every pixel colour 2
    // With endpoints black and grey (131, 129, 131), colour 2 is 131 / 3 = 43 and 129 / 3 = 43, so
    // c2 is 0x2B2B2B.
    const std::uint32_t c2 = Mix(Widen565(0x0000), Widen565(0x8410), 2, 1, 3);
    GraphImage dxt3 = MakeDxtImage(3, 4, 4, data);
    ASSERT_EQ(ConvertGraphImageStandard(&dxt3), 0);
    for (int k = 0; k < 16; ++k) {
        // A 4-bit alpha k widens to k * 255 / 15, for example 8 becomes 136.
        EXPECT_EQ(Pixel32(dxt3, k % 4, k / 4),
                  (static_cast<std::uint32_t>(k * 255 / 15) << 24) | c2)
            << k;
    }
    FreeGraphImage(&dxt3);
    // The same bytes read as kind 2 get their colour divided by alpha.
    GraphImage dxt2 = MakeDxtImage(2, 4, 4, data);
    ASSERT_EQ(ConvertGraphImageStandard(&dxt2), 0);
    // k starts at 1 because pixel 0 has alpha 0 and the expected value would divide by zero. As a
    // worked case, k = 1 gives alpha 17 and 43 * 255 / 17 = 645, of which the low byte 133 is
    // kept.
    for (int k = 1; k < 16; ++k) {
        const std::uint32_t a = k * 255 / 15;
        std::uint32_t expected = a << 24;
        for (int s = 0; s <= 16; s += 8) expected |= ((((c2 >> s) & 0xFF) * 255 / a) & 0xFF) << s;
        EXPECT_EQ(Pixel32(dxt2, k % 4, k / 4), expected) << k;
    }
    FreeGraphImage(&dxt2);
}

TEST(GraphImageDxt, Dxt5InterpolatedAlphaBothForms) {
    for (const auto& ends : {std::pair<int, int>{200, 10}, std::pair<int, int>{10, 200}}) {
        const int a0 = ends.first, a1 = ends.second;
        // Indices 0 and 1 are the endpoints. When a0 > a1, six blends follow, for example (6 * 200
        // + 10) / 7 = 172. Otherwise four blends follow, for example (4 * 10 + 200) / 5 = 48, and
        // then 0 and 255.
        int table[8] = {a0, a1};
        if (a0 > a1) {
            for (int i = 1; i <= 6; ++i) table[1 + i] = ((7 - i) * a0 + i * a1) / 7;
        } else {
            for (int i = 1; i <= 4; ++i) table[1 + i] = ((5 - i) * a0 + i * a1) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        std::vector<std::uint8_t> data(16);
        data[0] = static_cast<std::uint8_t>(a0);
        data[1] = static_cast<std::uint8_t>(a1);
        std::uint64_t bits = 0;
        // Pixel k takes alpha index k & 7, three bits each, packed into the 48 bits of bytes 2 to
        // 7.
        for (int k = 0; k < 16; ++k) bits |= static_cast<std::uint64_t>(k & 7) << (3 * k);
        for (int i = 0; i < 6; ++i) data[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        // Colour endpoint 0xFFFF above 0 with every index 0 makes every pixel white, so only alpha
        // varies.
        PutColourBlock(data.data() + 8, 0xFFFF, 0x0000, 0);
        GraphImage image = MakeDxtImage(5, 4, 4, data);
        ASSERT_EQ(ConvertGraphImageStandard(&image), 0);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(Pixel32(image, k % 4, k / 4),
                      (static_cast<std::uint32_t>(table[k & 7]) << 24) | 0xFFFFFF)
                << a0 << " " << k;
        }
        FreeGraphImage(&image);
    }
}

TEST(GraphImageDxt, Dxt4UnpremultipliesInterpolatedAlpha) {
    // a0 = 255, a1 = 0: the eight alphas 255, 0, 218, 182, 145, 109, 72, 36.
    std::vector<std::uint8_t> data(16);
    data[0] = 255;
    data[1] = 0;
    std::uint64_t bits = 0;
    for (int k = 0; k < 16; ++k) bits |= static_cast<std::uint64_t>(k & 7) << (3 * k);
    for (int i = 0; i < 6; ++i) data[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    PutColourBlock(data.data() + 8, 0x8410, 0x8410, 0);  // grey 131, 129, 131 everywhere
    GraphImage image = MakeDxtImage(4, 4, 4, data);
    ASSERT_EQ(ConvertGraphImageStandard(&image), 0);
    const int alphas[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    const std::uint32_t grey = Widen565(0x8410);
    for (int k = 0; k < 16; ++k) {
        // For alpha 218, the red and blue channels are 131 * 255 / 218 = 153 and green is 129 *
        // 255 / 218 = 150.
        const std::uint32_t a = static_cast<std::uint32_t>(alphas[k & 7]);
        std::uint32_t expected = a << 24;
        // Alpha 0 keeps the colour as decoded; otherwise channel * 255 / alpha in 8 bits.
        for (int s = 0; s <= 16; s += 8) {
            const std::uint32_t c = (grey >> s) & 0xFF;
            expected |= (a == 0 ? c : (c * 255 / a) & 0xFF) << s;
        }
        EXPECT_EQ(Pixel32(image, k % 4, k / 4), expected) << k;
    }
    FreeGraphImage(&image);
}

TEST(GraphImageDxt, BlockRowsKeepTheirStoredPartialBlocks) {
    // 10 x 8 stores three blocks a row (the third partial) and decodes two of each row.
    const std::uint16_t colours[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F};
    std::vector<std::uint8_t> data(6 * 8);
    // Each block is a distinct solid colour, from equal endpoints and every index 0.
    for (int i = 0; i < 6; ++i) PutColourBlock(data.data() + 8 * i, colours[i], colours[i], 0);
    GraphImage image = MakeDxtImage(1, 10, 8, data);
    ASSERT_EQ(ConvertGraphImageStandard(&image), 0);
    // Pitch is 10 pixels * 4 = 40 even though only x 0 to 7 decode.
    EXPECT_EQ(image.pitch, 40);
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            const std::uint32_t expected =
                bx < 2 ? 0xFF000000 | Widen565(colours[by * 3 + bx]) : 0u;
            EXPECT_EQ(Pixel32(image, bx * 4 + 1, by * 4 + 2), expected) << bx << "," << by;
        }
    }
    FreeGraphImage(&image);
}

TEST(GraphImageDxt, PartialEdgeBlocksAreLeftUndecodedAndPlainImagesUntouched) {
    // 6 x 6 holds 2 x 2 blocks of which only the first is whole.
    std::vector<std::uint8_t> data(4 * 8);
    for (int i = 0; i < 4; ++i) PutColourBlock(data.data() + 8 * i, 0xFFFF, 0xFFFF, 0);
    GraphImage image = MakeDxtImage(1, 6, 6, data);
    ASSERT_EQ(ConvertGraphImageStandard(&image), 0);
    // (3, 3) lies in the one whole block. (4, 0) lies in the right partial block and (0, 4) in the
    // bottom one, and both are expected to be 0.
    EXPECT_EQ(Pixel32(image, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(image, 4, 0), 0u);
    EXPECT_EQ(Pixel32(image, 0, 4), 0u);
    // compressedKind is now 0, so a second call leaves the image as it is and returns 0.
    EXPECT_EQ(ConvertGraphImageStandard(&image), 0);  // plain now
    FreeGraphImage(&image);
    // Pixel access decompresses first.
    std::vector<std::uint8_t> block(8);
    PutColourBlock(block.data(), 0xF800, 0xF800, 0);
    GraphImage lazy = MakeDxtImage(1, 4, 4, block);
    int r = 0, g = 0, b = 0, a = 0;
    // The block was never converted explicitly, yet the read must return the decoded pure red,
    // opaque.
    EXPECT_EQ(GetGraphImagePixelRgba(&lazy, 1, 1, &r, &g, &b, &a), 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(a, 255);
    FreeGraphImage(&lazy);
}

}  // namespace
}  // namespace graph_image_test
