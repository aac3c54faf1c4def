// Transfer of decoded pictures into software images: pixels, palette, colours used, the
// premultiplied copy and the transparency run table.
#include "softrender/mem_img_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
namespace mem_img_transfer_test {

struct Picture {
    Picture(int w, int h, void (*maker)(ColorFormat*)) {
        ColorFormat f{};
        maker(&f);
        CreateGraphImage(w, h, &f, &image);
        // Zeroing pitch * h bytes clears the row padding as well as the pixels, so every pixel a
        // test does not Set reads as 0; the cast to size_t is done before the multiply.
        std::memset(image.pixels, 0, static_cast<std::size_t>(image.pitch) * h);
    }
    Picture(int w, int h, const ColorFormat& f) {
        CreateGraphImage(w, h, &f, &image);
        std::memset(image.pixels, 0, static_cast<std::size_t>(image.pitch) * h);
    }
    ~Picture() { FreeGraphImage(&image); }
    // The address is pixels + y * pitch + x * bytesPerPixel, with no bounds check, so callers must
    // keep x and y inside the image.
    void Set(int x, int y, std::uint32_t v) {
        WritePixelValue(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch +
                            x * image.format.bytesPerPixel,
                        image.format.bytesPerPixel, v);
    }
    GraphImage image{};
};

// These wrappers give each format maker the plain void(ColorFormat*) signature that Picture's
// first constructor takes.
void MakeArgb(ColorFormat* f) {
    MakeArgb8ColorFormat(f);
}
void MakeRgb24(ColorFormat* f) {
    MakeRgb24ColorFormat(f);
}
void MakePal8(ColorFormat* f) {
    MakePal8ColorFormat(f);
}
void MakeGray8(ColorFormat* f) {
    MakeGray8ColorFormat(f);
}

// Owns a MEMIMG built by CreateMemImg from a kind, a palette flag, an alpha flag, a transparent
// colour and a work-buffer flag, and releases it on destruction.
struct Image {
    Image(int w, int h, int kind, int palette, int alpha, std::uint32_t transparent, int work = 1) {
        CreateMemImg(&view, w, h, -1, transparent, kind, palette, alpha, work, nullptr);
    }
    ~Image() { ReleaseMemImg(&view); }
    std::uint32_t Get(int x, int y) const {
        const int n = MemImgBytesPerPixel(&view);
        // The pitch comes from view.base rather than the view, so the same arithmetic also suits a
        // view that shares another image's base.
        return ReadPixelValue(view.pixels + y * view.base->pitch + x * n, n);
    }
    // Collects the run table's bytes up to and including the rows-th kRunRowEnd marker; p moves on
    // every byte, but row counts only markers.
    std::vector<std::uint8_t> Runs(int rows) const {
        std::vector<std::uint8_t> bytes;
        const std::uint8_t* p = view.base->runTable;
        for (int row = 0; row < rows; ++p) {
            bytes.push_back(*p);
            if (*p == kRunRowEnd) ++row;
        }
        return bytes;
    }
    MEMIMG view{};
};

TEST(TransferGraphImageToMemImg, RunTablesOfTransparentOpaqueAndTranslucentRows) {
    struct Case {
        int width;
        std::vector<std::uint32_t> pixels;  // ARGB; an empty list means all transparent
        int alpha;
        std::vector<std::uint8_t> runs;
    };
    // A 140-pixel opaque row whose pixels 64 to 69 carry the transparent colour, so a transparent
    // stretch sits right after the first 64 pixels.
    std::vector<std::uint32_t> mixed(140, 0xFF102030);
    for (int i = 64; i < 70; ++i) mixed[i] = 0x00FF00FF;
    // The cases are all-transparent rows 64 and 65 wide, a 3-pixel alpha row with alpha 0, 128 and
    // 255, and the mixed row.
    const Case cases[] = {
        {64, {}, 0, {0x3F, 0xC0}},
        {65, {}, 0, {0x3F, 0x00, 0xC0}},
        {3, {0x00102030, 0x80102030, 0xFF102030}, 1, {0x00, 0x80, 0x40, 0xC0}},
        {140, mixed, 0, {0x7F, 0x05, 0x7F, 0x45, 0xC0}},
    };
    for (const Case& c : cases) {
        Picture src(c.width, 1, MakeArgb);
        for (int x = 0; x < c.width; ++x)
            src.Set(x, 0, c.pixels.empty() ? 0x00FF00FF : c.pixels[x]);
        // Stored pixels of a non-alpha image carry the fourth byte 0xFF, and the run table
        // compares whole 32-bit values.
        Image image(c.width, 1, 1, 0, c.alpha, 0xFFFF00FF);
        ASSERT_EQ(
            TransferGraphImageToMemImg(&src.image, nullptr, &image.view, 0, 0, c.width, 1, 0, 0, 0),
            0);
        EXPECT_EQ(image.Runs(1), c.runs) << c.width;
        // A transfer covering the whole image leaves its run table marked valid.
        EXPECT_EQ(image.view.base->runTableValid, 1);
    }
}

TEST(TransferGraphImageToMemImg, PremultipliedCopiesOfBothKinds) {
    Picture src(2, 1, MakeArgb);
    src.Set(0, 0, 0x80326496);  // A 128, R 50, G 100, B 150
    src.Set(1, 0, 0xFFFFFFFF);
    Image wide(2, 1, 1, 0, 1, 0);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &wide.view, 0, 0, 2, 1, 0, 0, 0), 0);
    // The premultiplied copy stores B, G, R, A in byte order; each colour channel is c * a >> 8,
    // so 150 * 128 >> 8 gives 75, while alpha is kept as it is.
    EXPECT_EQ(wide.view.base->premultipliedValid, 1);
    const std::uint8_t* p = wide.view.premultipliedPixels;
    EXPECT_EQ(p[0], 150 * 128 >> 8);
    EXPECT_EQ(p[1], 100 * 128 >> 8);
    EXPECT_EQ(p[2], 50 * 128 >> 8);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4], 254);  // 255 * 255 >> 8
    // Kind 0 with alpha: fields R 31, G 63, B 31 at alpha 128 give 15, 31, 15.
    Image narrow(2, 1, 0, 0, 1, 0);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &narrow.view, 0, 0, 2, 1, 0, 0, 0),
              0);
    EXPECT_EQ(narrow.Get(1, 0), 0xFFFFFFFFu);  // RGB565 0xFFFF, alpha 255, no-channel byte set
    // The premultiplied copy of kind 0 also takes 4 bytes per pixel, so +4 is the second pixel;
    // only its low 16 bits hold the colour fields.
    std::uint8_t* q = narrow.view.premultipliedPixels + 4;
    const std::uint32_t value = q[0] | (q[1] << 8);
    // At alpha 255 each field loses one step, because of the shift by 8: 31 * 255 >> 8 is 30 and
    // 63 * 255 >> 8 is 62.
    EXPECT_EQ(value, (31u * 255 >> 8) << 11 | (63u * 255 >> 8) << 5 | (31u * 255 >> 8));
    WritePixelValue(narrow.view.pixels + 4, 4, 0x0080FFFF);
    src.Set(1, 0, 0x80FFFFFF);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &narrow.view, 0, 0, 2, 1, 0, 0, 0),
              0);
    // At alpha 128 the fields become 31 * 128 >> 8 = 15 and 63 * 128 >> 8 = 31, and 128 stays in
    // the third byte.
    EXPECT_EQ(ReadPixelValue(narrow.view.premultipliedPixels + 4, 4),
              (15u << 11 | 31u << 5 | 15u) | (128u << 16));
}

TEST(TransferGraphImageToMemImg, PartialTransferLeavesBothFlagsClear) {
    Picture src(4, 4, MakeArgb);
    Image image(4, 4, 1, 0, 1, 0);
    // The first transfer covers the whole 4x4 image and sets both flags; the second writes only a
    // 2-wide strip and must clear them, since the tables no longer match every pixel.
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &image.view, 0, 0, 4, 4, 0, 0, 0), 0);
    EXPECT_EQ(image.view.base->runTableValid, 1);
    EXPECT_EQ(image.view.base->premultipliedValid, 1);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &image.view, 0, 0, 2, 4, 1, 0, 0), 0);
    EXPECT_EQ(image.view.base->runTableValid, 0);
    EXPECT_EQ(image.view.base->premultipliedValid, 0);
    // A refused rectangle returns -1 for every kind and changes nothing.
    Image value(4, 4, 2, 0, 0, 0);
    // A width of 0 here and a height of 0 below are both refused.
    EXPECT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &image.view, 0, 0, 0, 4, 0, 0, 0),
              -1);
    EXPECT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &value.view, 0, 0, 4, 0, 0, 0, 0),
              -1);
}

TEST(TransferGraphImageToMemImg, PaletteImagesTakeIndicesPaletteAndColoursUsed) {
    for (int kind : {0, 1}) {
        for (bool withAlpha : {false, true}) {
            Picture src(4, 2, MakePal8);
            for (int i = 0; i < 256; ++i) {
                src.image.format.palette[i] = PaletteEntry{
                    static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 77, 0};
            }
            // The eight pixels take the odd indices 1 to 15, so the highest index is 15 while only
            // eight distinct values are used; colorsUsed is still expected to be 16.
            for (int i = 0; i < 8; ++i)
                src.Set(i % 4, i / 4, static_cast<std::uint32_t>(i * 2 + 1));
            Picture alpha(4, 2, MakeGray8);
            Image image(4, 2, kind, 1, 0, 0xFFFF);
            ASSERT_EQ(TransferGraphImageToMemImg(&src.image, withAlpha ? &alpha.image : nullptr,
                                                 &image.view, 0, 0, 4, 2, 0, 0, 1),
                      0);
            const MemImgBase* base = image.view.base;
            EXPECT_EQ(base->colorsUsed, 16);
            EXPECT_EQ(image.Get(3, 1), 15u);
            for (int i : {0, 1, 200, 255}) {
                const PaletteEntry& e = src.image.format.palette[i];
                // The kind 0 palette packs each entry into RGB565; entry 200 (red 200, green 55,
                // blue 77) gives 25 * 2048 + 13 * 32 + 9 = 51625.
                if (kind == 0) {
                    std::uint16_t v;
                    std::memcpy(&v, base->palette + 2 * i, 2);
                    EXPECT_EQ(v, (e.red >> 3) * 2048 + (e.green >> 2) * 32 + (e.blue >> 3));
                } else {
                    std::uint32_t v;
                    std::memcpy(&v, base->palette + 4 * i, 4);
                    EXPECT_EQ(v, e.red * 65536u + e.green * 256u + e.blue);
                }
            }
            // paletteCopy must equal palette byte for byte: 256 entries of 2 bytes for kind 0, and
            // of 4 bytes for kind 1.
            EXPECT_EQ(std::memcmp(base->palette, base->paletteCopy, kind == 0 ? 512 : 1024), 0);
        }
    }
}

TEST(TransferGraphImageToMemImg, OneValueImagesTakeRedOrGreyScaledToEightBits) {
    Picture gray(3, 1, MakeGray8);
    gray.Set(0, 0, 0);
    gray.Set(1, 0, 100);
    gray.Set(2, 0, 255);
    Picture rgb(3, 1, MakeRgb24);
    rgb.Set(0, 0, 0x000000);
    // Green and blue are set to 0xFF here so that the result can only come from the red byte, 0x64
    // = 100.
    rgb.Set(1, 0, 0x64FFFF);
    rgb.Set(2, 0, 0xFF0000);
    ColorFormat rgb565{};
    MakeMaskColorFormat(&rgb565, 16, 0xF800, 0x7E0, 0x1F, 0);
    Picture narrow(3, 1, rgb565);
    // Green and blue are set to their full value while red is 0, which shows that only the red
    // field is read.
    narrow.Set(0, 0, 0x07FF);     // red 0
    narrow.Set(1, 0, 16u << 11);  // red 16 -> 16 * 255 / 31
    narrow.Set(2, 0, 0xF800);     // red 31 -> 255
    struct Case {
        const char* name;
        const GraphImage* source;
        std::uint32_t expected[3];
    };
    const Case cases[] = {
        {"grey palette", &gray.image, {0, 100, 255}},
        {"24-bit", &rgb.image, {0, 100, 255}},
        {"16-bit", &narrow.image, {0, 16 * 255 / 31, 255}},
    };
    for (const Case& c : cases) {
        Image value(3, 1, 2, 0, 0, 0);
        ASSERT_EQ(TransferGraphImageToMemImg(c.source, nullptr, &value.view, 0, 0, 3, 1, 0, 0, 0),
                  0)
            << c.name;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(value.Get(x, 0), c.expected[x]) << c.name << " " << x;
    }
}

TEST(TransferGraphImageToMemImg, ColourKeyGivesAlphaZeroInBothKinds) {
    Picture src(3, 1, MakeRgb24);
    src.Set(0, 0, 0xFF00FF);
    src.Set(1, 0, 0x102030);
    src.Set(2, 0, 0xFF00FF);
    // Kind 0 with alpha keeps RGB565 magenta as its transparent colour.
    Image narrow(3, 1, 0, 0, 1, 0xF81F);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &narrow.view, 0, 0, 3, 1, 0, 0, 1),
              0);
    // With the colour-key switch (last argument 1), pixels equal to the key get alpha 0 in the
    // third byte and the others get 255.
    EXPECT_EQ(narrow.Get(0, 0) >> 16 & 0xFF, 0u);
    EXPECT_EQ(narrow.Get(1, 0) >> 16 & 0xFF, 255u);
    EXPECT_EQ(narrow.Get(2, 0) >> 16 & 0xFF, 0u);
    // The run table follows the same transparent, opaque, transparent pattern as the alphas.
    EXPECT_EQ(narrow.Runs(1), (std::vector<std::uint8_t>{0x00, 0x40, 0x00, 0xC0}));
    Image wide(3, 1, 1, 0, 1, 0x00FF00FF);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &wide.view, 0, 0, 3, 1, 0, 0, 1), 0);
    // In kind 1 the key pixel is stored as the transparent colour itself, with its alpha byte at
    // 0.
    EXPECT_EQ(wide.Get(0, 0), 0x00FF00FFu);
    EXPECT_EQ(wide.Get(1, 0), 0xFF102030u);
    // Without the switch every pixel is opaque.
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &wide.view, 0, 0, 3, 1, 0, 0, 0), 0);
    EXPECT_EQ(wide.Get(0, 0), 0xFFFF00FFu);
}

TEST(TransferGraphImageToMemImg, WithoutWorkBuffersStopsAfterThePixels) {
    Picture src(2, 2, MakeArgb);
    // The last constructor argument 0 builds the image without work buffers.
    Image image(2, 2, 1, 0, 1, 0, 0);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &image.view, 0, 0, 2, 2, 0, 0, 0), 0);
    EXPECT_EQ(image.view.base->runTableValid, 0);
    EXPECT_EQ(image.view.base->premultipliedValid, 0);
}

}  // namespace mem_img_transfer_test
}  // namespace

namespace {
namespace mem_img_transfer_test {

TEST(TransferGraphImageToMemImg, WholeSubImageViewLeavesTheImageTablesStale) {
    // Filling a sub-image view completely must not rebuild the whole image's run table from
    // the view's rows: the table would describe other pixels than the image holds.
    Picture src(2, 2, MakeArgb);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) src.Set(x, y, 0xFF112233);
    Image image(4, 4, 1, 0, 1, 0);
    MEMIMG sub{};
    // The sub-view covers pixels (1,1) to (2,2) of the 4x4 image, so filling it completely still
    // leaves twelve of the parent's pixels untouched.
    MakeSubMemImg(&sub, &image.view, 1, 1, 2, 2);
    ASSERT_EQ(TransferGraphImageToMemImg(&src.image, nullptr, &sub, 0, 0, 2, 2, 0, 0, 0), 0);
    EXPECT_EQ(image.view.base->runTableValid, 0);
    EXPECT_EQ(image.view.base->premultipliedValid, 0);
    // The parent's (1,1) is the sub-view's (0,0); the mask drops the fourth byte, which holds the
    // alpha.
    EXPECT_EQ(image.Get(1, 1) & 0xFFFFFF, 0x112233u);
    // The sub-view is released explicitly, while the parent it shares a base with is still alive.
    ReleaseMemImg(&sub);
}

}  // namespace mem_img_transfer_test
}  // namespace
