// The image savers: exact BMP bytes, PNG round trips, JPEG output, and failures that leave an
// old file as it was.
#include "graphics/images/image_save.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/images/image_loader.h"
#include "system/alloc.h"
#include "system/files/memory_stream.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace image_save_test {
namespace {

using qvtest::Bytes;

// Reads the whole file into memory and decodes it through the memory-stream operations, so each
// check goes through the same loader used for any image; the loader's result is returned as is,
// and the tests treat 0 as success.
int DecodeFile(const std::string& path, GraphImage* image) {
    const Bytes bytes = qvtest::ReadFileBytes(path);
    const StreamHandle stream =
        OpenMemoryStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const int result = ReadGraphImageStream(QueryMemoryStreamOps(), stream, image);
    CloseMemoryStream(stream);
    return result;
}

// Lists a folder's entries without "." and "..": for "." the second character is the terminator
// and for ".." it is '.', and neither is greater than '.'. Tests use the listing to show that no
// temporary file was left beside the saved one.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.' || entry->d_name[1] > '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Makes a 32-bit image with alpha and fills its pixels with a seeded byte pattern, so alpha varies
// and a lossless round trip can be compared byte for byte. The copy fills width * height * 4 bytes
// from the start of the pixels.
void FillArgb(GraphImage* image, int width, int height, std::uint32_t seed) {
    ASSERT_EQ(CreateArgb8GraphImage(width, height, image), 0);
    const Bytes pattern = qvtest::PatternBytes(static_cast<std::size_t>(width) * height * 4, seed);
    std::memcpy(image->pixels, pattern.data(), pattern.size());
}

// A 24-bit file has a 14-byte file header and a 40-byte info header, which puts the pixels at 54.
// One row of 3 pixels is 9 bytes, padded to 12, so the file is 54 + 12 = 66 bytes.
TEST(ImageSave, ThreeByOneBmpIsExactly66Bytes) {
    qvtest::ScratchDir scratch;
    GraphImage image{};
    ASSERT_EQ(CreateXrgb8GraphImage(3, 1, &image), 0);
    // Each XRGB pixel is stored little-endian, so 0xFF112233 sits in memory as 33 22 11 FF; the
    // file takes the first three bytes as blue, green and red and drops the fourth.
    const std::uint32_t pixels[3] = {0xFF112233, 0xFF445566, 0xFF778899};
    std::memcpy(image.pixels, pixels, sizeof pixels);
    ASSERT_EQ(SaveGraphImageBmp("shot.bmp", &image), 0);
    // In order: signature, file size, two reserved words, pixel offset, then the info header's
    // size, width and height, one plane and 24 bits per pixel.
    Bytes expected = "BM";
    qvtest::PutLe(expected, 66, 4);
    qvtest::PutLe(expected, 0, 4);
    qvtest::PutLe(expected, 54, 4);
    for (std::uint32_t v : {40, 3, 1}) qvtest::PutLe(expected, v, 4);
    qvtest::PutLe(expected, 1, 2);
    qvtest::PutLe(expected, 24, 2);
    // Six zero dwords: no compression, image size, both resolutions and the two colour counts.
    expected += Bytes(24, '\0');
    expected += qvtest::ByteString({0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0});
    EXPECT_EQ(qvtest::ReadFileBytes(scratch.File("shot.bmp")), expected);
    FreeGraphImage(&image);
}

TEST(ImageSave, BmpOfEachDepthLoadsBack) {
    qvtest::ScratchDir scratch;
    // 8-bit with its palette, rows bottom-up in the file.
    GraphImage pal{};
    ColorFormat format{};
    MakePal8ColorFormat(&format);
    // The 99 in the fourth field checks that the saver writes 0 there rather than the entry's own
    // value.
    format.palette[7] = PaletteEntry{1, 2, 3, 99};
    ASSERT_EQ(CreateGraphImage(3, 2, &format, &pal), 0);
    // With 4-byte rows, the first row is 07 00 07 plus a pad byte and the second is 00 07 00 plus
    // a pad byte. The file stores the second row first, which gives 00 07 00 00 07 00 07 00 below.
    std::memcpy(pal.pixels, "\x07\x00\x07\x00\x00\x07\x00\x00", 8);
    ASSERT_EQ(SaveGraphImageBmp("pal.bmp", &pal), 0);
    const Bytes file = qvtest::ReadFileBytes(scratch.File("pal.bmp"));
    // 54 header bytes, then 256 palette entries of 4 bytes each, then two 4-byte rows.
    ASSERT_EQ(file.size(), 1078u + 8u);
    EXPECT_EQ(file.substr(54 + 7 * 4, 4), qvtest::ByteString({1, 2, 3, 0}));  // reserved 0
    EXPECT_EQ(file.substr(1078), qvtest::ByteString({0, 7, 0, 0, 7, 0, 7, 0}));
    GraphImage back{};
    ASSERT_EQ(DecodeFile(scratch.File("pal.bmp"), &back), 0);
    EXPECT_EQ(back.format.bitDepth, 8);
    EXPECT_EQ(std::memcmp(back.pixels, pal.pixels, 8), 0);
    FreeGraphImage(&back);
    FreeGraphImage(&pal);

    // 16-bit channels go to the top of their bytes, low bits 0.
    GraphImage wide{};
    MakeMaskColorFormat(&format, 16, 0xF800, 0x7E0, 0x1F, 0);
    ASSERT_EQ(CreateGraphImage(1, 1, &format, &wide), 0);
    // All bits are set in each 5-6-5 field. Five one-bits shift up to 0xF8 and six to 0xFC, and
    // the high bits are not copied into the low ones.
    std::memcpy(wide.pixels, "\xFF\xFF", 2);
    ASSERT_EQ(SaveGraphImageBmp("wide.bmp", &wide), 0);
    EXPECT_EQ(qvtest::ReadFileBytes(scratch.File("wide.bmp")).substr(54, 3),
              qvtest::ByteString({0xF8, 0xFC, 0xF8}));
    FreeGraphImage(&wide);

    // 24-bit images are written too.
    GraphImage rgb{};
    MakeRgb24ColorFormat(&format);
    ASSERT_EQ(CreateGraphImage(2, 1, &format, &rgb), 0);
    std::memcpy(rgb.pixels, "\x01\x02\x03\x04\x05\x06", 6);
    ASSERT_EQ(SaveGraphImageBmp("rgb.bmp", &rgb), 0);
    // back was freed above and is reused here for the 24-bit file.
    ASSERT_EQ(DecodeFile(scratch.File("rgb.bmp"), &back), 0);
    EXPECT_EQ(std::memcmp(back.pixels, rgb.pixels, 6), 0);
    FreeGraphImage(&back);
    FreeGraphImage(&rgb);
    // Every block allocated by the savers, the loader and these images must have been released by
    // now.
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(ImageSave, PngRoundTripsExactly) {
    qvtest::ScratchDir scratch;
    GraphImage argb{};
    FillArgb(&argb, 37, 11, 1);
    // Level 6 is a zlib compression level. PNG is lossless, so the 37x11 alpha image must come
    // back with the same pitch and identical bytes.
    ASSERT_EQ(SavePngFile("a.png", &argb, 6), 0);
    GraphImage back{};
    ASSERT_EQ(DecodeFile(scratch.File("a.png"), &back), 0);
    EXPECT_EQ(back.format.alphaWidth, 8);
    ASSERT_EQ(back.pitch, argb.pitch);
    EXPECT_EQ(std::memcmp(back.pixels, argb.pixels, static_cast<std::size_t>(argb.pitch) * 11), 0);
    FreeGraphImage(&back);

    // Without alpha: RGB, back as 24-bit blue, green, red.
    GraphImage xrgb{};
    ASSERT_EQ(CreateXrgb8GraphImage(5, 3, &xrgb), 0);
    // Reuses the first 60 pattern bytes as 15 XRGB pixels; the fourth byte of each pixel is
    // dropped on save.
    std::memcpy(xrgb.pixels, argb.pixels, 5 * 3 * 4);
    ASSERT_EQ(SavePngFile("x.png", &xrgb, 0), 0);
    ASSERT_EQ(DecodeFile(scratch.File("x.png"), &back), 0);
    EXPECT_EQ(back.format.bitDepth, 24);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Little-endian XRGB pixels and the loader's 24-bit rows both begin each pixel with
            // blue, green and red, so the first three bytes must match.
            const auto* in = static_cast<const std::uint8_t*>(xrgb.pixels) + y * xrgb.pitch + x * 4;
            const auto* out =
                static_cast<const std::uint8_t*>(back.pixels) + y * back.pitch + x * 3;
            ASSERT_EQ(std::memcmp(in, out, 3), 0) << x << "," << y;
        }
    }
    FreeGraphImage(&back);
    FreeGraphImage(&xrgb);
    FreeGraphImage(&argb);
    // The listing holds only a.png and x.png.
    EXPECT_EQ(FolderNames(scratch.path()).size(), 2u);  // no temporary file left
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(ImageSave, PngOfPaletteAndSixteenBitImagesKeepsTheirColours) {
    qvtest::ScratchDir scratch;
    ColorFormat format{};
    MakePal8ColorFormat(&format);
    // Both images are compared by their expanded RGB, not by raw bytes, because the PNG comes back
    // as 24-bit.
    format.palette[1] = PaletteEntry{0x10, 0x20, 0x30, 0};
    format.palette[2] = PaletteEntry{0xA0, 0xB0, 0xC0, 0};
    GraphImage pal{};
    ASSERT_EQ(CreateGraphImage(2, 1, &format, &pal), 0);
    std::memcpy(pal.pixels, "\x02\x01", 2);
    MakeMaskColorFormat(&format, 16, 0xF800, 0x7E0, 0x1F, 0);
    GraphImage wide{};
    ASSERT_EQ(CreateGraphImage(3, 1, &format, &wide), 0);
    // The little-endian words are 0xFFFF, 0x0821 (a 1 in each field) and 0x8410 (the top bit of
    // each field), which cover both ends of every channel.
    std::memcpy(wide.pixels, "\xFF\xFF\x21\x08\x10\x84", 6);
    for (GraphImage* image : {&pal, &wide}) {
        // Saving to the same name twice also checks that an existing PNG is replaced.
        ASSERT_EQ(SavePngFile("c.png", image, 6), 0);
        GraphImage back{};
        ASSERT_EQ(DecodeFile(scratch.File("c.png"), &back), 0);
        EXPECT_EQ(back.format.bitDepth, 24);
        for (int x = 0; x < image->width; ++x) {
            int r0, g0, b0, r1, g1, b1;
            GetGraphImagePixelRgba(image, x, 0, &r0, &g0, &b0, nullptr);
            GetGraphImagePixelRgba(&back, x, 0, &r1, &g1, &b1, nullptr);
            EXPECT_EQ(r1, r0);
            EXPECT_EQ(g1, g0);
            EXPECT_EQ(b1, b0);
        }
        FreeGraphImage(&back);
    }
    FreeGraphImage(&pal);
    FreeGraphImage(&wide);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(ImageSave, JpegIsCloseToItsSource) {
    qvtest::ScratchDir scratch;
    GraphImage image{};
    ASSERT_EQ(CreateXrgb8GraphImage(16, 16, &image), 0);
    // A flat colour has no edges to ring, so even at lossy quality 95 each channel should land
    // within 3 of its source.
    for (int i = 0; i < 256; ++i) static_cast<std::uint32_t*>(image.pixels)[i] = 0xFF2080C0;
    ASSERT_EQ(SaveJpegFile("j.jpg", &image, 95), 0);
    GraphImage back{};
    ASSERT_EQ(DecodeFile(scratch.File("j.jpg"), &back), 0);
    EXPECT_EQ(back.format.bitDepth, 24);
    int r, g, b, a;
    // (7, 9) lies well inside the single 16x16 block.
    ASSERT_EQ(GetGraphImagePixelRgba(&back, 7, 9, &r, &g, &b, &a), 0);
    EXPECT_NEAR(r, 0x20, 3);
    EXPECT_NEAR(g, 0x80, 3);
    EXPECT_NEAR(b, 0xC0, 3);
    FreeGraphImage(&back);
    FreeGraphImage(&image);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(ImageSave, FailedSaveLeavesTheOldFile) {
    qvtest::ScratchDir scratch;
    // Creates an existing file whose contents must survive each of the failing saves below.
    qvtest::WriteFileBytes(scratch.File("keep.png"), "old contents");
    GraphImage image{};
    FillArgb(&image, 4, 4, 2);
    // zlib refuses the level once libpng has begun writing the new file.
    EXPECT_EQ(SavePngFile("keep.png", &image, 42), -1);
    EXPECT_EQ(qvtest::ReadFileBytes(scratch.File("keep.png")), "old contents");
    // Only the original remains, so no half-written or temporary file is left after the failure.
    EXPECT_EQ(FolderNames(scratch.path()), std::vector<std::string>{"keep.png"});
    // A folder that does not exist: nothing can be opened.
    EXPECT_EQ(SavePngFile("missing\\a.png", &image, 6), -1);
    EXPECT_EQ(SaveJpegFile("missing\\a.jpg", &image, 80), -1);
    EXPECT_EQ(SaveGraphImageBmp("missing\\a.bmp", &image), -1);
    // Nothing to save.
    GraphImage empty{};
    EXPECT_EQ(SavePngFile("e.png", &empty, 6), -1);
    EXPECT_EQ(FolderNames(scratch.path()), std::vector<std::string>{"keep.png"});
    FreeGraphImage(&image);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Caps the size of files this process writes (writes past it fail with EFBIG instead of
// raising SIGXFSZ) until destroyed.
class FileSizeCap {
public:
    // Only the soft limit changes and the hard limit is kept, so the destructor can raise the soft
    // limit back.
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit capped = saved_;
        capped.rlim_cur = bytes;
        // The signal is set to be ignored before the cap takes effect, so no write can cross the
        // cap while SIGXFSZ still has its default action of ending the process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        // The limit is restored before the handler, so no write runs under the cap once the old
        // handler is back.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    // The limits that were in force before the cap; the destructor restores them whole.
    rlimit saved_{};
    // The handler that std::signal returned, restored on destruction.
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST(ImageSave, AWriteThatFailsPartwayLeavesTheOldFile) {
    qvtest::ScratchDir scratch;
    const std::vector<std::string> names = {"keep.bmp", "keep.jpg", "keep.png"};
    for (const std::string& name : names) qvtest::WriteFileBytes(scratch.File(name), "old");
    GraphImage image{};
    // 64 x 64 x 4 is 16384 pixel bytes. A 24-bit BMP alone is 54 + 12288 = 12342 bytes, and at
    // level 0 zlib stores the PNG data without compressing it.
    FillArgb(&image, 64, 64, 4);  // noise: every file is several times the cap
    {
        // The cap lasts only for this scope, so the saves further down run without it.
        const FileSizeCap cap(4096);
        EXPECT_EQ(SaveGraphImageBmp("keep.bmp", &image), -1);
        EXPECT_EQ(SaveJpegFile("keep.jpg", &image, 100), -1);
        EXPECT_EQ(SavePngFile("keep.png", &image, 0), -1);
    }
    for (const std::string& name : names) {
        EXPECT_EQ(qvtest::ReadFileBytes(scratch.File(name)), "old") << name;
    }
    std::vector<std::string> left = FolderNames(scratch.path());
    // names is already sorted, so sorting the listing makes the comparison independent of readdir
    // order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, names);  // no temporary file left behind
    // Without the cap the same saves succeed.
    EXPECT_EQ(SaveGraphImageBmp("keep.bmp", &image), 0);
    EXPECT_EQ(SaveJpegFile("keep.jpg", &image, 100), 0);
    EXPECT_EQ(SavePngFile("keep.png", &image, 0), 0);
    // Shows that the file really is larger than the cap, so the earlier failures came from the
    // size limit.
    EXPECT_GT(qvtest::ReadFileBytes(scratch.File("keep.png")).size(), 4096u);
    FreeGraphImage(&image);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(ImageSave, SaversReplaceAnOldFile) {
    qvtest::ScratchDir scratch;
    qvtest::WriteFileBytes(scratch.File("Shot.bmp"), "old");
    GraphImage image{};
    // A 2x2 image gives 16 bytes of pixel data after the 54-byte header.
    FillArgb(&image, 2, 2, 3);
    // The system's names are case-insensitive: the existing file is the one replaced.
    ASSERT_EQ(SaveGraphImageBmp("shot.BMP", &image), 0);
    EXPECT_EQ(qvtest::ReadFileBytes(scratch.File("Shot.bmp")).size(), 54u + 16u);
    // A single entry means the save wrote over Shot.bmp instead of adding a second file under the
    // other spelling.
    EXPECT_EQ(FolderNames(scratch.path()).size(), 1u);
    FreeGraphImage(&image);
}

}  // namespace
}  // namespace image_save_test
