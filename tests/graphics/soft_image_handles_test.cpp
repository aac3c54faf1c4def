// Soft-image handles: the handle values, release and reuse, loading from files and saving PNG.
#include "graphics/soft_image_handles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/images/image_loader.h"
#include "platform/paths.h"
#include "system/alloc.h"
#include "system/files/memory_stream.h"
#include "system/system_state.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace soft_image_handles_test {
namespace {

TEST(SoftImageHandles, HandleValuesAndTheCheckCounter) {
    const int first = AllocSoftImage();
    // Slot 0 with check number 0 under the kind bits.
    EXPECT_EQ(first, 0x70000000);
    const int second = AllocSoftImage();
    // The check number sits from bit 16 and the slot in the low 16 bits; the second handle is slot
    // 1 with check 1.
    EXPECT_EQ(second, 0x70000000 | 1 << 16 | 1);
    EXPECT_EQ(CountSoftImages(), 2);
    ResetSoftImages();
    EXPECT_EQ(CountSoftImages(), 0);
    // 2048 handles later the check number is back at 0.
    for (int i = 2; i < 2048; ++i) ReleaseSoftImage(AllocSoftImage());
    const int wrapped = AllocSoftImage();
    EXPECT_EQ(wrapped, 0x70000000);
    ReleaseSoftImage(wrapped);
}

TEST(SoftImageHandles, ReleaseAndReuse) {
    const int a = AllocSoftImage();
    const int b = AllocSoftImage();
    const int c = AllocSoftImage();
    EXPECT_EQ(ReleaseSoftImage(b), 0);
    EXPECT_EQ(ReleaseSoftImage(b), -1);  // released: invalid
    EXPECT_EQ(LookupSoftImage(b), nullptr);
    // Releasing the highest lowers the mark past the empty slot: the next takes slot 1.
    EXPECT_EQ(ReleaseSoftImage(c), 0);
    const int d = AllocSoftImage();
    // Handles a, b and c took slots 0, 1 and 2.
    EXPECT_EQ(d & 0xFFFF, 1);
    EXPECT_NE(d, b);  // same slot, newer check number
    EXPECT_EQ(LookupSoftImage(b), nullptr);
    EXPECT_NE(LookupSoftImage(d), nullptr);
    // Wrong kind, negative, out-of-range slot.
    EXPECT_EQ(ReleaseSoftImage((a & 0x07FFFFFF) | 1 << 27), -1);
    EXPECT_EQ(ReleaseSoftImage(-1), -1);
    EXPECT_EQ(ReleaseSoftImage(0x70000000 | 9000), -1);
    EXPECT_EQ(SaveSoftImagePng("x.png", b, 6), -1);
    ResetSoftImages();
    // Reset gives back every tracked block.
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(SoftImageHandles, FromFileAndToPng) {
    qvtest::ScratchDir scratch;
    qvtest::WriteFileBytes(scratch.File("pic.tga"), [] {
        qvtest::TgaSpec s;
        s.type = 2, s.width = 2, s.height = 1, s.pixelBits = 32, s.descriptor = 0x20;
        s.data = qvtest::ByteString({1, 2, 3, 4, 5, 6, 7, 8});
        return qvtest::MakeTga(s);
    }());
    // Written as pic.tga and found under an upper-case name.
    const int handle = CreateSoftImageFromFile("PIC.TGA");
    ASSERT_GE(handle, 0);
    GraphImage* image = LookupSoftImage(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    ASSERT_EQ(SaveSoftImagePng("out.png", handle, 6), 0);

    const std::string png = qvtest::ReadFileBytes(scratch.File("out.png"));
    const StreamHandle stream =
        OpenMemoryStream(png.data(), static_cast<std::uint32_t>(png.size()));
    GraphImage back{};
    ASSERT_EQ(ReadGraphImageStream(QueryMemoryStreamOps(), stream, &back), 0);
    CloseMemoryStream(stream);
    // Two pixels of four bytes each survive the PNG round trip unchanged.
    EXPECT_EQ(std::memcmp(back.pixels, image->pixels, 8), 0);
    FreeGraphImage(&back);

    const int count = CountSoftImages();
    EXPECT_EQ(CreateSoftImageFromFile("absent.png"), -1);
    EXPECT_EQ(CountSoftImages(), count);  // the handle was given back
    ResetSoftImages();
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(SoftImageHandlesDeathTest, TheLimitEndsTheProcess) {
    qvtest::ScratchDir scratch;
    EXPECT_EXIT(
        {
            g_system.startDirectory = platform::FromHostName(scratch.path());
            for (int i = 0; i <= kSoftImageLimit; ++i) AllocSoftImage();
        },
        testing::ExitedWithCode(255),
        qvtest::Utf8(u8"ソフトイメージの数が許容量を越えました終了します"));
}

}  // namespace
}  // namespace soft_image_handles_test
