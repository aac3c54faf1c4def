// Software images: creation, pitches, sub-image views, reference counts and shared formats.
#include "softrender/mem_img.h"

#include <gtest/gtest.h>

#include "softrender/mem_img_format.h"
#include "softrender/render_state.h"
#include "system/alloc.h"

namespace mem_img_test {
namespace {

TEST(MemImg, AutomaticAndGivenPitches) {
    struct Case {
        // Inputs are width, kind, palette and alpha flags, and pitch (-1 for automatic); the rest
        // are the expected pitch, pitchLog2 and bytes per pixel.
        int width, kind, usePalette, useAlpha, pitch;
        int expectedPitch, expectedLog2, bytesPerPixel;
    };
    // Every automatic pitch in the table is the row's byte count rounded up to a multiple of 16;
    // for example, 5 x 2 = 10 gives 16 and 7 x 4 = 28 gives 32. The given pitches 1024 and 1000
    // are kept. Kind 0 with alpha takes 4 bytes per pixel, and any palette takes 1.
    const Case cases[] = {
        {640, 0, 0, 0, -1, 1280, -1, 2},   {640, 1, 0, 0, -1, 2560, -1, 4},
        {512, 1, 0, 0, -1, 2048, 11, 4},   {5, 0, 0, 0, -1, 16, 4, 2},
        {4, 0, 0, 0, -1, 16, -1, 2},       {3, 1, 0, 0, -1, 16, 4, 4},
        {2, 1, 0, 0, -1, 16, -1, 4},       {100, 1, 0, 0, 1024, 1024, 10, 4},
        {100, 1, 0, 0, 1000, 1000, -1, 4}, {7, 0, 0, 1, -1, 32, 5, 4},
        {7, 0, 1, 1, -1, 16, -1, 1},  // palette wins over alpha
        {7, 2, 1, 1, -1, 16, -1, 1},       {7, 3, 1, 1, -1, 16, 4, 2},
    };
    for (const Case& c : cases) {
        MEMIMG view{};
        // Height 3, transparent 0, no work buffers, and pixels allocated by the image.
        ASSERT_EQ(CreateMemImg(&view, c.width, 3, c.pitch, 0, c.kind, c.usePalette, c.useAlpha, 0,
                               nullptr),
                  0);
        SCOPED_TRACE(testing::Message() << c.width << " kind " << c.kind);
        EXPECT_EQ(view.base->pitch, c.expectedPitch);
        EXPECT_EQ(view.base->pitchLog2, c.expectedLog2);
        EXPECT_EQ(MemImgBytesPerPixel(&view), c.bytesPerPixel);
        // The palette and alpha flags survive only for kinds 0 and 1, and alpha only without a
        // palette. A palette buffer exists exactly when the palette flag survives.
        EXPECT_EQ(view.base->usePalette, c.kind < 2 ? c.usePalette : 0);
        EXPECT_EQ(view.base->useAlpha, c.kind < 2 && !c.usePalette ? c.useAlpha : 0);
        EXPECT_EQ(view.base->palette != nullptr, c.kind < 2 && c.usePalette);
        // A new image starts with no premultiplied pixels and with both valid flags clear.
        EXPECT_EQ(view.premultipliedPixels, nullptr);
        EXPECT_EQ(view.base->premultipliedValid, 0);
        EXPECT_EQ(view.base->runTableValid, 0);
        // The view carries the shared descriptor for its kind and final flags.
        EXPECT_EQ(view.base->colorFormat,
                  GetMemImgColorFormat(c.kind, view.base->useAlpha, view.base->usePalette));
        ReleaseMemImg(&view);
    }
}

TEST(MemImg, CreateOnValidViewIsRefusedAndScreenImageReleasesFirst) {
    const AllocTotals before = QueryAllocTotals();
    MEMIMG view{};
    ASSERT_EQ(CreateMemImg(&view, 8, 8, -1, 0, 0, 0, 0, 0, nullptr), 0);
    MemImgBase* base = view.base;
    // Creating on a view that is already valid fails and leaves its base and width unchanged.
    EXPECT_EQ(CreateMemImg(&view, 4, 4, -1, 0, 1, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(view.base, base);
    EXPECT_EQ(view.width, 8);
    // The screen image takes the screen depth (16 while none is set).
    EXPECT_EQ(CreateMemImgForScreen(&view, 4, 4, -1), 0);
    EXPECT_EQ(view.base->kind, 0);
    EXPECT_EQ(view.base->pitch, 16);
    // A 32-bit screen, as graphics reports it in the render state, gives the XRGB kind.
    SetSoftScreenColorDepth(32);
    EXPECT_EQ(CreateMemImgForScreen(&view, 4, 4, -1), 0);
    // The depth is reset to 16 straight away, so later calls see the default.
    SetSoftScreenColorDepth(16);
    EXPECT_EQ(view.base->kind, kMemImgXrgb);
    EXPECT_EQ(view.base->pitch, 16);
    ReleaseMemImg(&view);
    // The block count is back to its start: each re-creation freed the image before it, and the
    // release freed the last.
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
    // Zero width and kind 4 are refused.
    EXPECT_EQ(CreateMemImg(&view, 0, 4, -1, 0, 0, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(CreateMemImg(&view, 4, 4, -1, 0, 4, 0, 0, 0, nullptr), -1);
    // An automatic pitch that would not fit an int is refused before anything is allocated.
    EXPECT_EQ(CreateMemImg(&view, 0x20000000, 1, -1, 0, 1, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
    // After the failed calls the view holds nothing usable.
    EXPECT_EQ(IsMemImgUsable(&view), 0);
}

TEST(MemImg, WorkBuffersAndCallerPixels) {
    const AllocTotals before = QueryAllocTotals();
    MEMIMG alpha{}, plain{}, blend{};
    // An alpha image with work buffers gets a premultiplied copy, which the view points at, and a
    // run table.
    ASSERT_EQ(CreateMemImg(&alpha, 5, 3, -1, 0, 1, 0, 1, 1, nullptr), 0);
    EXPECT_NE(alpha.base->premultiplied, nullptr);
    EXPECT_EQ(alpha.premultipliedPixels, alpha.base->premultiplied);
    EXPECT_NE(alpha.base->runTable, nullptr);
    ASSERT_EQ(CreateMemImg(&plain, 5, 3, -1, 0, 0, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(plain.base->premultiplied, nullptr);
    EXPECT_NE(plain.base->runTable, nullptr);
    // Kind 2 gets no run table even when work buffers are asked for.
    ASSERT_EQ(CreateMemImg(&blend, 5, 3, -1, 0, 2, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(blend.base->runTable, nullptr);
    // 48 bytes: pitch 16 for 5 kind-0 pixels, times 3 rows.
    std::uint8_t mine[16 * 3];
    MEMIMG borrowed{};
    ASSERT_EQ(CreateMemImg(&borrowed, 5, 3, -1, 0, 0, 0, 0, 0, mine), 0);
    EXPECT_EQ(borrowed.pixels, mine);
    // The view uses mine directly and marks the pixels as the caller's.
    EXPECT_EQ(borrowed.base->callerPixels, 1);
    for (MEMIMG* v : {&alpha, &plain, &blend, &borrowed}) ReleaseMemImg(v);
    // Releasing all four returns the tracked block count to its start.
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
}

TEST(MemImg, SubImagesShareThePixelsAndTheLastReleaseFrees) {
    const AllocTotals before = QueryAllocTotals();
    MEMIMG image{}, sub{}, subSub{}, refused{};
    // 10 x 8, kind 1, with alpha and work buffers, so sub-views also offset the premultiplied
    // pointer.
    ASSERT_EQ(CreateMemImg(&image, 10, 8, -1, 0, 1, 0, 1, 1, nullptr), 0);
    MakeSubMemImg(&sub, &image, 2, 3, 8, 5);  // ends exactly on the right and bottom edges
    EXPECT_EQ(IsMemImgUsable(&sub), 1);
    // The parent and the sub-view share one base, counted twice.
    EXPECT_EQ(image.base->referenceCount, 2);
    // Each of these is out of bounds: 2 + 9 > 10, 4 + 5 > 8, a negative x, and sums past the int
    // range. None takes a reference, so the count stays at 2.
    MakeSubMemImg(&refused, &image, 2, 3, 9, 5);
    MakeSubMemImg(&refused, &image, 2, 4, 8, 5);
    MakeSubMemImg(&refused, &image, -1, 0, 1, 1);
    MakeSubMemImg(&refused, &image, 0x7FFFFFFF, 0, 0x7FFFFFFF, 1);  // the sum overflows an int
    MakeSubMemImg(&refused, &image, 0, 0x7FFFFFFF, 1, 0x7FFFFFFF);
    EXPECT_EQ(IsMemImgUsable(&refused), 0);
    EXPECT_EQ(image.base->referenceCount, 2);
    MakeSubMemImg(&subSub, &sub, 1, 2, 3, 3);
    const int pitch = image.base->pitch;
    // Offsets add up through both cuts: rows 3 + 2, and columns 2 + 1 at 4 bytes each.
    EXPECT_EQ(subSub.pixels, image.pixels + (3 + 2) * pitch + (2 + 1) * 4);
    EXPECT_EQ(subSub.premultipliedPixels, image.premultipliedPixels + 5 * pitch + 3 * 4);
    EXPECT_EQ(image.base->referenceCount, 3);
    // Cutting again into a valid view releases its old reference.
    MakeSubMemImg(&subSub, &sub, 0, 0, 1, 1);
    // Still 3: the old reference was dropped and a new one taken.
    EXPECT_EQ(image.base->referenceCount, 3);
    // Releasing the parent view clears only that view; the two sub-views keep the shared base
    // alive, now counted 2.
    ReleaseMemImg(&image);
    EXPECT_EQ(image.magic, 0u);
    EXPECT_EQ(image.base, nullptr);
    EXPECT_EQ(IsMemImgUsable(&image), 0);
    EXPECT_EQ(sub.base->referenceCount, 2);
    // Writing through the sub-view shows its pixels are still usable.
    sub.pixels[0] = 7;  // still alive
    ReleaseMemImg(&sub);
    ReleaseMemImg(&sub);                        // released views are ignored
    MakeSubMemImg(&refused, &sub, 0, 0, 1, 1);  // nothing to cut from a released view
    EXPECT_EQ(IsMemImgUsable(&refused), 0);
    // subSub is the last holder, and its release frees everything, as the final block count shows.
    EXPECT_EQ(subSub.base->referenceCount, 1);
    ReleaseMemImg(&subSub);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
}

TEST(MemImgFormat, SharedDescriptorsPerKindAndFlags) {
    struct Case {
        int kind, alpha, palette;
        int depth, bytes;
        // Expected channel masks; noChannel is the unused bits, such as the top byte of 32-bit
        // XRGB without alpha.
        std::uint32_t r, g, b, a, noChannel;
    };
    // Kind 0 with alpha becomes 32-bit, with alpha at 0xFF0000 above the 16-bit channels. A
    // palette makes kind 0 or 1 8-bit while keeping its channel masks.
    const Case cases[] = {
        {0, 0, 0, 16, 2, 0xF800, 0x7E0, 0x1F, 0, 0},
        {0, 0, 1, 8, 1, 0xF800, 0x7E0, 0x1F, 0, 0},
        {0, 1, 0, 32, 4, 0xF800, 0x7E0, 0x1F, 0xFF0000, 0xFF000000},
        {0, 1, 1, 8, 1, 0xF800, 0x7E0, 0x1F, 0xFF0000, 0},
        {1, 0, 0, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0, 0xFF000000},
        {1, 0, 1, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0, 0},
        {1, 1, 0, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0},
        {1, 1, 1, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0},
        {2, 0, 0, 8, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0},
        {3, 0, 0, 16, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        const ColorFormat* f = GetMemImgColorFormat(c.kind, c.alpha, c.palette);
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(testing::Message() << c.kind << c.alpha << c.palette);
        EXPECT_EQ(f->bitDepth, c.depth);
        EXPECT_EQ(f->bytesPerPixel, c.bytes);
        EXPECT_EQ(f->redMask, c.r);
        EXPECT_EQ(f->greenMask, c.g);
        EXPECT_EQ(f->blueMask, c.b);
        EXPECT_EQ(f->alphaMask, c.a);
        EXPECT_EQ(f->noChannelMask, c.noChannel);
        // Nonzero flags act as true: 5 and 9 pick the same shared descriptor as 1, compared by
        // pointer.
        EXPECT_EQ(GetMemImgColorFormat(c.kind, c.alpha * 5, c.palette * 9), f);
    }
    EXPECT_EQ(GetMemImgColorFormat(0, 1, 0)->alphaShift, 16);
    EXPECT_EQ(GetMemImgColorFormat(1, 0, 0)->noChannelShift, 24);
    EXPECT_EQ(GetMemImgColorFormat(3, 0, 0)->redWidth, 16);
    // Kind 2 ignores both flags.
    EXPECT_EQ(GetMemImgColorFormat(2, 1, 1), GetMemImgColorFormat(2, 0, 0));
    // Kinds outside 0 to 3 give null.
    EXPECT_EQ(GetMemImgColorFormat(4, 0, 0), nullptr);
    EXPECT_EQ(GetMemImgColorFormat(-1, 0, 0), nullptr);
}

}  // namespace
}  // namespace mem_img_test
