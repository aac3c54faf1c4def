// Rectangle fill and copy on software images.
#include "softrender/mem_img_fill.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mem_img_fill_test {
namespace {

// Test-owned image whose pixel bytes start as 0xEE, so a pixel no call touched reads 0xEE in every
// byte.
struct Image {
    Image(int w, int h, int kind, int palette = 0) {
        CreateMemImg(&view, w, h, -1, 0, kind, palette, 0, 1, nullptr);
        std::memset(view.pixels, 0xEE, static_cast<std::size_t>(view.base->pitch) * h);
    }
    ~Image() { ReleaseMemImg(&view); }
    std::uint32_t Get(int x, int y) const {
        const int n = MemImgBytesPerPixel(&view);
        // Reads the pixel's bytes as one value of the image's pixel width.
        return ReadPixelValue(view.pixels + y * view.base->pitch + x * n, n);
    }
    MEMIMG view{};
};

TEST(FillMemImgRect, ClipsToTheViewAndWritesTheLowBits) {
    struct Case {
        IntRect rect;
        // Expected clipped bounds in the 5 x 4 image; all zeros where nothing should be drawn.
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {{-2, 1, 3, 9}, 0, 1, 3, 4},  // partly outside
        {{5, 0, 9, 4}, 0, 0, 0, 0},   // wholly outside
        {{3, 1, 1, 3}, 0, 0, 0, 0},   // right left of left
        {{0, 0, 5, 4}, 0, 0, 5, 4},
    };
    // Kinds 0, 1 and 2 hold 2, 4 and 1 bytes per pixel, so the fill keeps the low 16 bits, all 32
    // bits or the low 8 bits of 0x12345678.
    for (int kind : {0, 1, 2}) {
        for (const Case& c : cases) {
            Image image(5, 4, kind);
            // Set beforehand, so the result shows whether the fill cleared it.
            image.view.base->runTableValid = 1;
            FillMemImgRect(&image.view, &c.rect, 0x12345678);
            const std::uint32_t written = kind == 0 ? 0x5678 : kind == 1 ? 0x12345678 : 0x78;
            const std::uint32_t untouched = kind == 0 ? 0xEEEE : kind == 1 ? 0xEEEEEEEE : 0xEE;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                    EXPECT_EQ(image.Get(x, y), inside ? written : untouched)
                        << "kind " << kind << " rect " << c.rect.left << " at " << x << "," << y;
                }
            }
            const bool wrote = c.x1 > c.x0;
            // Cleared only when something was written; the empty cases keep it at 1.
            EXPECT_EQ(image.view.base->runTableValid, wrote ? 0 : 1);
        }
    }
}

TEST(FillMemImgRect, NullRectangleCoversOnlyTheView) {
    Image image(6, 5, 1);
    MEMIMG sub{};
    // A 3 x 2 view at (2, 1) of the 6 x 5 image.
    MakeSubMemImg(&sub, &image.view, 2, 1, 3, 2);
    // A null rectangle fills the whole view, and the check over the parent shows nothing outside
    // it changed.
    FillMemImgRect(&sub, nullptr, 0xAABBCCDD);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(image.Get(x, y), inside ? 0xAABBCCDDu : 0xEEEEEEEEu) << x << "," << y;
        }
    }
    ReleaseMemImg(&sub);
}

TEST(CopyMemImgRect, ConvertsBetweenKindsAndCopiesSameKindsExactly) {
    // src and same are 16-bit (kind 0); wide is 32-bit (kind 1) and larger.
    Image src(4, 3, 0), same(4, 3, 0), wide(6, 5, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            WritePixelValue(src.view.pixels + y * src.view.base->pitch + 2 * x, 2,
                            static_cast<std::uint32_t>(0x1234 * (x + 1) + y * 0x777));
    // Null rectangle and corner (0, 0): the whole image, same kind, copied bit for bit.
    EXPECT_EQ(CopyMemImgRect(&same.view, &src.view, nullptr, 0, 0), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(same.Get(x, y), src.Get(x, y));
    const IntRect part{1, 1, 3, 3};
    wide.view.base->runTableValid = 1;
    // Copies the 2 x 2 block at (1, 1) to (2, 3) in wide, converting each pixel, and clears the
    // run-table flag.
    EXPECT_EQ(CopyMemImgRect(&wide.view, &src.view, &part, 2, 3), 0);
    EXPECT_EQ(wide.view.base->runTableValid, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const std::uint32_t v = src.Get(1 + x, 1 + y);
            // 16-bit to 32-bit, channels shifted into place with zero low bits.
            const std::uint32_t expected =
                (((v >> 11) & 31) << 19) | (((v >> 5) & 63) << 10) | ((v & 31) << 3);
            EXPECT_EQ(wide.Get(2 + x, 3 + y), expected);
        }
    }
    // The pixel left of the copied block keeps its fill bytes.
    EXPECT_EQ(wide.Get(1, 3), 0xEEEEEEEEu);
    const IntRect empty{1, 1, 1, 3};
    // A zero-width rectangle returns -1 and writes nothing.
    EXPECT_EQ(CopyMemImgRect(&wide.view, &src.view, &empty, 0, 0), -1);
    EXPECT_EQ(wide.Get(0, 0), 0xEEEEEEEEu);
}

}  // namespace
}  // namespace mem_img_fill_test
