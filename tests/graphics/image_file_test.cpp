// Image files: files and memory blocks through the chain, the mirror, the "_a" alpha file and
// device-independent bitmaps.
#include "graphics/images/image_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/alloc.h"
#include "system/files/data_file.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace image_file_test {
namespace {

using qvtest::Bytes;

// A 3 x 2 8-bit BMP: rows (1, 2, 3) over (4, 5, 6).
Bytes PaletteBmp() {
    qvtest::BmpSpec s;
    // Height -2 stores the rows top-down, so (1, 2, 3) is row 0. Each 3-byte row of 8-bit indices
    // is padded to 4 bytes, which is why a zero follows each triple. With the seven palette
    // entries, index n shows red 0x11 times n.
    s.width = 3, s.height = -2, s.bits = 8, s.colorsUsed = 7;
    s.palette = {0, 0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000};
    s.pixels = qvtest::ByteString({1, 2, 3, 0, 4, 5, 6, 0});
    return qvtest::MakeBmp(s);
}

// Copies the first `bytes` bytes of row y, which starts at y times pitch. When `bytes` is the
// row's width in bytes, the padding past the picture's width stays out of the comparison.
Bytes Row(const GraphImage& image, int y, int bytes) {
    return Bytes(static_cast<const char*>(image.pixels) + y * image.pitch, bytes);
}

// In each case "_a" goes before the last dot that follows the last slash or backslash, or at the
// end when no such dot exists.
TEST(ImageFile, AlphaFileNames) {
    const struct {
        const char* name;
        const char* alpha;
    } cases[] = {
        {"chara.png", "chara_a.png"},
        {"chara", "chara_a"},
        {"Resource\\img.v2\\chara", "Resource\\img.v2\\chara_a"},  // a dot in a folder only
        {"dir/a.b.c", "dir/a.b_a.c"},
        // The second byte of a two-byte character may be 0x5C; it is no separator.
        {"a.b\x95\x5C", "a_a.b\x95\x5C"},
        {"", "_a"},
    };
    for (const auto& c : cases) {
        char out[kAlphaFileNameSize];
        ASSERT_TRUE(MakeAlphaFileName(c.name, out));
        EXPECT_STREQ(out, c.alpha);
    }
    // A 257-character name is the longest one accepted; one more character makes MakeAlphaFileName
    // return false.
    char out[kAlphaFileNameSize];
    EXPECT_FALSE(MakeAlphaFileName(std::string(258, 'x').c_str(), out));
    EXPECT_TRUE(MakeAlphaFileName(std::string(257, 'x').c_str(), out));
}

// The result reads as follows: 1 for the main image alone, 0 for the image with its alpha picture,
// and -1 when the main image cannot be loaded.
TEST(ImageFile, FileWithAndWithoutItsAlphaFile) {
    qvtest::ScratchDir scratch;
    qvtest::WriteFileBytes(scratch.File("chara.bmp"), PaletteBmp());
    GraphImage image{}, alpha{};
    // No chara_a.bmp exists yet, so the call gives 1 and leaves alpha.pixels null; only image
    // needs freeing.
    EXPECT_EQ(LoadGraphImageWithAlpha("chara.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0),
              1);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(alpha.pixels, nullptr);
    FreeGraphImage(&image);

    // The alpha picture is looked up by name beside the main file. It is a 1 x 1 BGRA file with 8
    // bits per channel, whose four 0x7F bytes make one pixel.
    qvtest::WriteFileBytes(scratch.File("chara_a.bmp"),
                           qvtest::MakeBgra(0x08080808, 1, 1, Bytes(4, '\x7F')));
    EXPECT_EQ(LoadGraphImageWithAlpha("chara.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0),
              0);
    // The BGRA decoder gives 32 bits per pixel, and both records now own pixels, so both are
    // freed.
    EXPECT_EQ(alpha.format.bitDepth, 32);
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);

    // Alpha from memory without memory, or an unknown alpha source: main image only.
    EXPECT_EQ(LoadGraphImageWithAlpha("chara.bmp", nullptr, 0, 0, nullptr, 0, 1, &image, &alpha, 0),
              1);
    FreeGraphImage(&image);
    EXPECT_EQ(LoadGraphImageWithAlpha("chara.bmp", nullptr, 0, 0, nullptr, 0, 2, &image, &alpha, 0),
              1);
    FreeGraphImage(&image);
    // A missing main file gives -1. The two counters after it require that none of the calls
    // above, failing ones included, left a data file open or a block allocated.
    EXPECT_EQ(LoadGraphImageWithAlpha("none.bmp", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0),
              -1);
    EXPECT_EQ(CountOpenDataFiles(), 0);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// The last argument 1 asks for a mirrored picture. Each row comes back right to left, while the
// 8-bit depth and the palette indices stay as they are.
TEST(ImageFile, ReversedMirrorsPaletteImagesToo) {
    const Bytes file = PaletteBmp();
    GraphImage image{};
    ASSERT_EQ(
        LoadGraphImageSource(nullptr, file.data(), static_cast<int>(file.size()), 1, &image, 1), 0);
    EXPECT_EQ(image.format.bitDepth, 8);
    EXPECT_EQ(Row(image, 0, 3), qvtest::ByteString({3, 2, 1}));
    EXPECT_EQ(Row(image, 1, 3), qvtest::ByteString({6, 5, 4}));
    FreeGraphImage(&image);

    // A DXT picture is decompressed first and mirrored as ARGB.
    qvtest::DdsSpec dds;
    // Pixel flag 4 makes the FourCC field name the format, here DXT1, whose 8-byte blocks each
    // cover 4 x 4 pixels.
    dds.pixelFlags = 4, dds.fourCc = qvtest::FourCcOf("DXT1");
    // c0 white, c1 black, index 1 (black) in column 0, 0 (white) elsewhere.
    dds.data = qvtest::ByteString({0xFF, 0xFF, 0, 0, 0x01, 0x01, 0x01, 0x01});
    const Bytes ddsFile = qvtest::MakeDds(dds);
    ASSERT_EQ(LoadGraphImageSource(nullptr, ddsFile.data(), static_cast<int>(ddsFile.size()), 1,
                                   &image, 1),
              0);
    // compressedKind 0 shows the blocks were expanded into plain pixels before the mirror was
    // applied.
    EXPECT_EQ(image.format.compressedKind, 0u);
    // The 4-pixel-wide block has black in column 0. Mirrored, column 0 lands in column 3, and the
    // white of column 3 lands in column 0.
    EXPECT_EQ(GetGraphImagePixelArgb(&image, 3, 0), 0xFF000000u);
    EXPECT_EQ(GetGraphImagePixelArgb(&image, 0, 0), 0xFFFFFFFFu);
    FreeGraphImage(&image);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// LoadGraphImageFile hands back a header with its palette and a separate pixel block; the caller
// frees both with FreeTracked.
TEST(ImageFile, DeviceIndependentBitmaps) {
    const Bytes file = PaletteBmp();
    DibInfo* info = nullptr;
    void* bits = nullptr;
    ASSERT_EQ(LoadGraphImageFile(nullptr, file.data(), static_cast<int>(file.size()), 1, 1, 0,
                                 nullptr, &info, &bits),
              0);
    // The 40-byte header keeps the file's negative height, so the rows stay top-down as stored.
    EXPECT_EQ(info->header.size, 40u);
    EXPECT_EQ(info->header.height, -2);
    EXPECT_EQ(info->header.bitCount, 8);
    // Palette entry 3 is the fourth value listed in PaletteBmp.
    EXPECT_EQ(PaletteEntryValue(info->colors[3]), 0x00330000u);
    // The second row starts at byte 4 because each 3-pixel row is padded to 4 bytes.
    EXPECT_EQ(Bytes(static_cast<const char*>(bits) + 4, 3), qvtest::ByteString({4, 5, 6}));
    FreeTracked(bits);
    FreeTracked(info);

    // Other formats become 24-bit rows of 3 x width rounded to 4; the caller frees the copy.
    GraphImage argb{};
    ASSERT_EQ(CreateArgb8GraphImage(3, 1, &argb), 0);
    const std::uint32_t pixels[3] = {0x80112233, 0x80445566, 0x80778899};
    std::memcpy(argb.pixels, pixels, sizeof pixels);
    DibInfo dib{};
    // Returns 1 when it allocated a new pixel block, which the caller must free, and 0 when bits
    // points into the image itself.
    ASSERT_EQ(MakeDibFromGraphImage(&argb, &dib, &bits, 0, 0), 1);
    EXPECT_EQ(dib.header.bitCount, 24);
    // Width 3 gives 9 bytes of row, rounded up to 12. Each pixel is written blue, green, red with
    // its alpha byte dropped, so 0x80112233 becomes 33 22 11.
    EXPECT_EQ(Bytes(static_cast<const char*>(bits), 12),
              qvtest::ByteString({0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0}));
    FreeTracked(bits);
    // 8-bit pixels with the DIB row size are shared unless a copy is asked for.
    GraphImage pal{};
    ColorFormat format{};
    MakePal8ColorFormat(&format);
    // A 4-pixel 8-bit row is 4 bytes, already a multiple of 4, so the image's own rows can serve
    // as the DIB bits.
    ASSERT_EQ(CreateGraphImage(4, 2, &format, &pal), 0);
    EXPECT_EQ(MakeDibFromGraphImage(&pal, &dib, &bits, 0, 0), 0);
    EXPECT_EQ(bits, pal.pixels);
    // The fourth argument 1 forces a copy even where sharing is possible, and that copy is freed
    // apart from the image.
    EXPECT_EQ(MakeDibFromGraphImage(&pal, &dib, &bits, 1, 0), 1);
    EXPECT_NE(bits, pal.pixels);
    FreeTracked(bits);
    FreeGraphImage(&pal);
    FreeGraphImage(&argb);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Bytes no decoder accepts, a missing file, a null name and a null memory block all give -1. The
// image's pixels stay null, and no file or block is left behind.
TEST(ImageFile, MissingAndUnreadableSources) {
    qvtest::ScratchDir scratch;
    qvtest::WriteFileBytes(scratch.File("junk.png"), "not an image");
    GraphImage image{};
    EXPECT_EQ(LoadGraphImageFromFile("junk.png", &image, 0), -1);
    EXPECT_EQ(LoadGraphImageFromFile("absent.png", &image, 0), -1);
    EXPECT_EQ(LoadGraphImageFromFile(nullptr, &image, 0), -1);
    EXPECT_EQ(LoadGraphImageSource(nullptr, nullptr, 10, 1, &image, 0), -1);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(CountOpenDataFiles(), 0);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

}  // namespace
}  // namespace image_file_test
