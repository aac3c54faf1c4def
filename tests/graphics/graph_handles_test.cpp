// Graphics handles made from images: texture sizes and tiles, format rows, draw pieces,
// transfer read back on both drawing paths, cut-outs and splits sharing one record, deletion
// and the refill after a device re-creation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/graph_textures.h"
#include "graphics/images/image_save.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "sound/movie.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "tests/graphics/screen_support.h"
#include "tests/sound/theora_fixtures.h"

namespace graph_handles_test {
namespace {

using qvtest::g_recording;

// ---- Sizes and format rows, computed from the rules by hand ----------------------------------

struct RoundCase {
    int edge, oneTexture, maxEdge;
    std::vector<int> sizes;
};

// Each row gives RoundTextureSize an edge, the one-texture flag and the device limit, and lists
// the tile sizes it must return in order. Worked rows: 700 becomes 512 + 128 + 64 = 704; 654
// leaves 14 after 512 + 128, and its two 8s merge into 16; 1000 leaves a rest above 768, so it
// becomes 1024; under a 256 limit, 700 becomes 256 + 256 + 128 + 64.
TEST(GraphTextureSizes, RoundTextureSizeTable) {
    // Screen 640 wide (the default).
    const RoundCase cases[] = {
        {600, 0, 2048, {1024}},              // narrower than the screen: one texture, doubled
        {700, 0, 2048, {512, 128, 64}},      // tiles
        {700, 1, 2048, {1024}},              // one texture asked for
        {2, 0, 2048, {8}},                   // at most 8
        {512, 0, 2048, {512}},               // exact power of two
        {654, 0, 2048, {512, 128, 16}},      // 8 + 8 merge into 16
        {1000, 0, 2048, {1024}},             // rest above 3/4 of the tile doubles it
        {700, 0, 256, {256, 256, 128, 64}},  // small device limit
        {700, 1, 512, {512, 128, 64}},       // one texture does not fit: tiles
    };
    // The device limit is a shared global, so it is saved here and restored after the loop. Only
    // non-fatal EXPECTs run inside the loop, so the restore is always reached.
    const int saved = g_deviceFacts.maxTextureEdge;
    for (const RoundCase& c : cases) {
        g_deviceFacts.maxTextureEdge = c.maxEdge;
        // Zeroed room for up to 32 sizes. Only the first n, the count the call returns, are
        // compared.
        int sizes[32] = {};
        const int n = RoundTextureSize(c.edge, c.oneTexture, sizes);
        EXPECT_EQ(std::vector<int>(sizes, sizes + n), c.sizes) << c.edge << " max " << c.maxEdge;
    }
    g_deviceFacts.maxTextureEdge = saved;
}

// Each row is one request and the format-table index ChooseTextureFormatIndex must pick for it.
// Every draw-target row with alpha or transparent alpha gives index 13, whatever the bit depth.
TEST(GraphTextureSizes, ChooseTextureFormatIndexRows) {
    struct Row {
        int alpha, transAlpha, drawTarget, compressed, bits, index;
    };
    const Row rows[] = {
        {0, 0, 0, 1, 16, 6},  {1, 0, 0, 5, 32, 10}, {1, 0, 0, 0, 16, 2},  {1, 1, 0, 0, 32, 3},
        {0, 1, 0, 0, 16, 4},  {0, 1, 0, 0, 32, 5},  {0, 0, 0, 0, 16, 0},  {0, 0, 0, 0, 24, 1},
        {1, 0, 1, 0, 16, 13}, {0, 1, 1, 0, 32, 13}, {0, 0, 1, 0, 16, 11}, {0, 0, 1, 0, 32, 12},
    };
    for (const Row& r : rows) {
        TextureRequest q{};
        q.alpha = r.alpha;
        q.transAlpha = r.transAlpha;
        q.drawTarget = r.drawTarget;
        q.compressedKind = r.compressed;
        q.bits = r.bits;
        EXPECT_EQ(ChooseTextureFormatIndex(&q), r.index)
            << r.alpha << r.transAlpha << r.drawTarget << r.compressed << " " << r.bits;
    }
    // The 16-bit alpha format has alpha mask 0xF000, which is the top four bits. The
    // transparent-alpha one has red in bits 10 to 14 and a single alpha bit at 0x8000.
    const ColorFormat* f = QueryTextureColorFormat(1, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bitDepth, 16);
    EXPECT_EQ(f->alphaMask, 0xF000u);
    f = QueryTextureColorFormat(0, 1, 0, 0);
    EXPECT_EQ(f->redMask, 0x7C00u);
    EXPECT_EQ(f->alphaMask, 0x8000u);
    // Index 14 gives no source format at all. Index 6, the compressed row of the table above, has
    // compressedKind 1 and 4 bits per pixel.
    EXPECT_EQ(GetTextureSourceColorFormat(14), nullptr);
    EXPECT_EQ(GetTextureSourceColorFormat(6)->compressedKind, 1u);
    EXPECT_EQ(GetTextureSourceColorFormat(6)->bitDepth, 4);
}

// ---- Handles on a started library -------------------------------------------------------------

// A 32-bit image whose pixel (x, y) is 0xFFRRGGBB of a fixed pattern.
std::uint32_t PatternPixel(int x, int y) {
    // Red is x * 7, green is y * 5 and blue is x + y, each mod 256. For example, (3, 4) gives
    // 0xFF151407. All three channels are zero only at (0, 0), (256, 0) and (512, 0) inside a
    // 700-wide image.
    return 0xFF000000u | std::uint32_t((x * 7) & 255) << 16 | std::uint32_t((y * 5) & 255) << 8 |
           std::uint32_t((x + y) & 255);
}

// The caller owns the returned image and must release it with FreeGraphImage. EXPECT is used
// instead of ASSERT because this helper returns a value.
GraphImage MakePattern(int w, int h) {
    GraphImage image{};
    EXPECT_EQ(CreateXrgb8GraphImage(w, h, &image), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows step by the image's pitch, not by w * 4, so any row padding is skipped.
            auto* row = static_cast<std::uint8_t*>(image.pixels) + y * image.pitch;
            const std::uint32_t v = PatternPixel(x, y);
            // The value is written in host byte order through memcpy.
            std::memcpy(row + x * 4, &v, 4);
        }
    return image;
}

// The pattern as an image with alpha keeps it: the transparent colour (black) gets alpha 0.
std::uint32_t KeyedPixel(int x, int y) {
    const std::uint32_t argb = PatternPixel(x, y);
    // On the device path, black pattern pixels come out fully zero, alpha included. In the 700 x
    // 70 image these are (0, 0), (256, 0) and (512, 0).
    return (argb & 0xFFFFFF) == 0 ? 0 : argb;
}

std::uint32_t To565(std::uint32_t argb) {
    // Keeps the top 5 bits of red, the top 6 of green and the top 5 of blue. For example,
    // 0xFF151407 gives red 2, green 5 and blue 0, which is 0x10A0.
    return ((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 | ((argb >> 3) & 0x1F);
}

// The pixel (x, y) of a handle as stored: through a lock of its tile, or from its software view.
std::uint32_t StoredPixel(int handle, int x, int y) {
    // Software handles have no device textures, so they are read from the entry's view. Device
    // handles are read from the first draw piece whose destination rectangle holds (x, y).
    GraphEntry* entry = LookupGraphEntry(handle);
    GraphTexture* texture = entry->texture;
    if (!texture->textures) {
        const MEMIMG& view = entry->softImage;
        // Two-byte pixels return their low 16 bits. Every other size reads four bytes and keeps
        // the low 24, dropping alpha.
        const int bpp = MemImgBytesPerPixel(&view);
        // The view's pixels point into its base image, so rows advance by the base's pitch.
        const std::uint8_t* p = view.pixels + y * view.base->pitch + x * bpp;
        std::uint32_t v = 0;
        std::memcpy(&v, p, bpp == 2 ? 2 : 4);
        return bpp == 2 ? (v & 0xFFFF) : (v & 0xFFFFFF);
    }
    for (int i = 0; i < entry->drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry->drawPieces[i];
        if (x < piece.destX || y < piece.destY || x >= piece.destX + piece.width ||
            y >= piece.destY + piece.height)
            continue;
        gpu::LockedRect locked;
        gpu::Device* device = GraphicsDevice();
        // Converts the handle's coordinates to tile coordinates. In the cut-out test, piece p1 has
        // destX 12 and sourceX 0, so handle x = 20 lands at tile x = 8.
        const int tx = piece.sourceX + x - piece.destX, ty = piece.sourceY + y - piece.destY;
        // The pixel size comes from the texture's device format, so 16-bit formats read two bytes
        // and 32-bit formats read four.
        const gpu::Format format = g_deviceFacts.textureFormats[texture->formatIndex];
        const int bpp = int(gpu::BytesPerPixel(format));
        std::uint32_t v = 0;
        gpu::SurfaceDesc desc{};
        device->GetLevelDesc(piece.tile->texture, 0, desc);
        // An ordinary texture is locked directly. A draw-target texture is copied into system
        // memory first and read from the copy.
        if ((desc.usage & gpu::kUsageRenderTarget) == 0) {
            EXPECT_TRUE(gpu::Succeeded(
                device->LockRect(piece.tile->texture, 0, locked, nullptr, gpu::kLockReadOnly)));
            std::memcpy(&v, static_cast<std::uint8_t*>(locked.bits) + ty * locked.pitch + tx * bpp,
                        std::size_t(bpp));
            // The tile is unlocked before returning, so a later lock of the same tile can succeed.
            device->UnlockRect(piece.tile->texture, 0);
        } else {
            // A draw target is read through a copy in system memory, as a device allows.
            gpu::SurfaceId level{}, copy{};
            EXPECT_TRUE(gpu::Succeeded(device->GetSurfaceLevel(piece.tile->texture, 0, level)));
            EXPECT_TRUE(gpu::Succeeded(device->CreateOffscreenPlainSurface(
                desc.width, desc.height, format, gpu::Pool::SystemMem, copy)));
            EXPECT_TRUE(gpu::Succeeded(device->GetRenderTargetData(level, copy)));
            EXPECT_TRUE(
                gpu::Succeeded(device->LockRect(copy, locked, nullptr, gpu::kLockReadOnly)));
            std::memcpy(&v, static_cast<std::uint8_t*>(locked.bits) + ty * locked.pitch + tx * bpp,
                        std::size_t(bpp));
            device->UnlockRect(copy);
            // Both the system-memory copy and the level reference taken above are released, in
            // reverse order.
            device->Release(copy);
            device->Release(level);
        }
        // The value is masked as on the software path, so callers can compare either path against
        // 16 or 24 bits.
        return bpp == 2 ? (v & 0xFFFF) : (v & 0xFFFFFF);
    }
    // No piece covers (x, y), so the test fails and 0 is returned.
    ADD_FAILURE() << "no piece at " << x << "," << y;
    return 0;
}

// Every test here starts the library through Start. Tests that loop over paths call EndLibrary
// before the next Start.
class GraphHandles : public qvtest::ScreenTest {
protected:
    // hardware 2: the OpenGL device (llvmpipe) in place of the recording one.
    void Start(int hardware, int depth = 16) {
        // Clearing g_recording hands control to the real OpenGL device. Tests that start with 2
        // must not use g_recording afterwards.
        if (hardware == 2) {
            ResetGraphicsDeviceFactory();
            g_recording = nullptr;
            // Path 2 is started as hardware 1, and that is also the value the check below expects.
            hardware = 1;
        } else {
            qvtest::UseRecordingDevice();
        }
        ASSERT_EQ(ChangeHardwareUse(hardware), 0);
        // The 640-wide screen is what makes a 600-wide image fit in one texture while 700 is split
        // into tiles.
        ChangeScreenMode(640, 480, depth, 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), hardware);
    }
    // Returns the recorded texture creations in the order the device received them.
    std::vector<std::string> Textures() { return qvtest::CallsStartingWith("CreateTexture("); }
};

// The 600-wide image is narrower than the screen, so it gets a single 1024-wide texture, as in the
// size table's first row. The 700-wide blank image gets three tiles, 512, 128 and 64 wide, each
// 128 high.
TEST_F(GraphHandles, TilesSeenAsCreateTextureCalls) {
    Start(1);
    // The log is cleared so that only this handle's texture creations are counted, not any made
    // while the library started.
    g_recording->ClearLog();
    GraphImage image = MakePattern(600, 400);
    const int a = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    ASSERT_NE(a, -1);
    FreeGraphImage(&image);
    auto calls = Textures();
    ASSERT_EQ(calls.size(), 1u);
    // rfind(prefix, 0) == 0 checks that the string starts with the prefix.
    EXPECT_EQ(calls[0].rfind("CreateTexture(1024, 512, 1,", 0), 0u) << calls[0];

    g_recording->ClearLog();
    const int b = CreateBlankGraph(700, 100);
    ASSERT_NE(b, -1);
    calls = Textures();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("CreateTexture(512, 128,", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("CreateTexture(128, 128,", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2].rfind("CreateTexture(64, 128,", 0), 0u) << calls[2];
}

// Square-only capabilities are set before Start.
TEST_F(GraphHandles, SquareOnlyDeviceCutsTilesIntoSquares) {
    qvtest::g_recordingOptions.caps.textureCaps = gpu::kTextureCapsSquareOnly;
    Start(1);
    g_recording->ClearLog();
    const int h = CreateBlankGraph(600, 400);
    ASSERT_NE(h, -1);
    const auto calls = Textures();
    // A 600 x 400 image on a square-only device takes two 512 x 512 tiles. The second starts at x
    // = 512 and uses only 600 - 512 = 88 columns.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) EXPECT_EQ(c.rfind("CreateTexture(512, 512,", 0), 0u) << c;
    const GraphTexture* t = LookupGraphEntry(h)->texture;
    EXPECT_EQ(t->tiles[1].x, 512);
    EXPECT_EQ(t->tiles[1].usedWidth, 88);
}

// A cut from x = 500, 100 wide, on the 700-wide base crosses the tile edge at 512. It takes
// columns 500 to 511 of the first tile (12 wide) and columns 0 to 87 of the second (88 wide),
// which starts at destination x 12.
TEST_F(GraphHandles, CutOutAcrossTwoTilesHasTwoPiecesWithCornerFlags) {
    Start(1);
    const int base = CreateBlankGraph(700, 100);
    const int cut = CutOutGraph(500, 10, 100, 50, base);
    ASSERT_NE(cut, -1);
    const GraphEntry* e = LookupGraphEntry(cut);
    ASSERT_EQ(e->drawPieceCount, 2);
    const GraphDrawPiece& p0 = e->drawPieces[0];
    const GraphDrawPiece& p1 = e->drawPieces[1];
    EXPECT_EQ((std::vector<int>{p0.destX, p0.destY, p0.sourceX, p0.sourceY, p0.width, p0.height}),
              (std::vector<int>{0, 0, 500, 10, 12, 50}));
    EXPECT_EQ((std::vector<int>{p1.destX, p1.destY, p1.sourceX, p1.sourceY, p1.width, p1.height}),
              (std::vector<int>{12, 0, 0, 10, 88, 50}));
    // Diagonal of a 100 x 50 rectangle: y <= 50 - x / 2.
    EXPECT_EQ((std::vector<int>(p0.corner, p0.corner + 4)), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ((std::vector<int>(p1.corner, p1.corner + 4)), (std::vector<int>{1, 1, 0, 0}));
    // Column 2 of a vertex is source x over tile width, here 500 / 512. Column 3 is the bottom
    // edge over tile height, (10 + 50) / 128. p1's right vertex sits at destination x 12 + 88 =
    // 100, with u = 88 / 128.
    EXPECT_FLOAT_EQ(p0.vertex[0][2], 500.0f / 512.0f);
    EXPECT_FLOAT_EQ(p0.vertex[3][3], 60.0f / 128.0f);
    EXPECT_FLOAT_EQ(p1.vertex[1][0], 100.0f);
    EXPECT_FLOAT_EQ(p1.vertex[1][2], 88.0f / 128.0f);
}

// Both paths with 16- and 32-bit images: the stored pixels equal the pattern converted by hand.
TEST_F(GraphHandles, ImageReadsBackOnEveryPathAndDepth) {
    // Paths 1 (recording), 2 (OpenGL) and 0 (software) are each run with 16- and 32-bit textures
    // on a 16-bit screen.
    for (int hardware : {1, 2, 0}) {
        for (int depth : {16, 32}) {
            SCOPED_TRACE(testing::Message() << "hardware " << hardware << " depth " << depth);
            Start(hardware);
            ChangeGraphTextureDepth(depth);
            // At 700 wide, the image covers the 512, 128 and 64 tiles on the device paths.
            GraphImage image = MakePattern(700, 70);
            const int h = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
            ASSERT_NE(h, -1);
            FreeGraphImage(&image);
            // Every 7th column of every 3rd row is sampled. Only the first three mismatches are
            // reported, to keep the output short.
            int mismatches = 0;
            for (int y = 0; y < 70; y += 3)
                for (int x = 0; x < 700; x += 7) {
                    // The device path stores the device's own format (X1R5G5B5 or R5G6B5
                    // at 16 bits), each channel keeping its top bits; unused bits not compared.
                    const GraphTexture* t = LookupGraphEntry(h)->texture;
                    // On the software path the format is Unknown, and the channel mask is then not
                    // used in the comparison.
                    const gpu::Format f = t->textures ? g_deviceFacts.textureFormats[t->formatIndex]
                                                      : gpu::Format::Unknown;
                    const std::uint32_t channels =
                        (depth == 16 ? 0xFFFFu : 0xFFFFFFu) & ~gpu::UnusedBits(f);
                    // Device pixels are checked against the keyed pattern packed into the device
                    // format. On the software path, 16-bit textures hold R5G6B5 and 32-bit
                    // textures hold the pattern's low 24 bits.
                    const std::uint32_t want = t->textures
                                                   ? gpu::PackColor(f, KeyedPixel(x, y)) & channels
                                               : depth == 16 ? To565(PatternPixel(x, y))
                                                             : PatternPixel(x, y) & 0xFFFFFF;
                    // Software values are compared whole, since StoredPixel has already cut them
                    // to 16 or 24 bits.
                    if ((StoredPixel(h, x, y) & (t->textures ? channels : ~0u)) != want &&
                        mismatches++ < 3)
                        ADD_FAILURE() << x << "," << y << ": " << std::hex << StoredPixel(h, x, y)
                                      << " for " << want;
                }
            // Ends the library so that the next Start begins from a fresh state.
            EndLibrary();
        }
    }
}

// A blank image starts black on the software path as on the device: not with what the heap
// held before, here the pixels of a white image just deleted.
TEST_F(GraphHandles, BlankImagesStartBlackOnTheSoftwarePath) {
    for (int depth : {16, 32}) {
        Start(0, depth);
        GraphImage white{};
        ASSERT_EQ(CreateXrgb8GraphImage(256, 256, &white), 0);
        // Every byte is set to 0xFF, row padding included, so any leftover in a reused block would
        // read as non-zero.
        std::memset(white.pixels, 0xFF, static_cast<std::size_t>(white.pitch) * 256);
        const int old = BuildGraphFromGraphImage(&white, nullptr, 0, 0, 0);
        ASSERT_NE(old, -1);
        FreeGraphImage(&white);
        // The white handle is freed just before a blank one of the same size is created, so the
        // blank may get the same heap block.
        ReleaseGraph(old);
        const int blank = CreateBlankGraph(256, 256);
        ASSERT_NE(blank, -1);
        int lit = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) lit += StoredPixel(blank, x, y) != 0;
        EXPECT_EQ(lit, 0) << depth << " bits";
        EndLibrary();
    }
}

// On a 64 x 32 base, x = 64 and x = -1 fall outside and width 0 is refused, each returning -1. The
// cut at (60, 30), 10 x 10, is clipped to 64 - 60 = 4 by 32 - 30 = 2.
TEST_F(GraphHandles, CutOutEdgesAndSharing) {
    Start(1);
    const int base = CreateBlankGraph(64, 32);
    EXPECT_EQ(CutOutGraph(64, 0, 1, 1, base), -1);
    EXPECT_EQ(CutOutGraph(-1, 0, 1, 1, base), -1);
    EXPECT_EQ(CutOutGraph(0, 0, 0, 5, base), -1);
    const int cut = CutOutGraph(60, 30, 10, 10, base);
    ASSERT_NE(cut, -1);
    int w = 0, h = 0;
    QueryGraphSize(cut, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // A cut-out shares its base's texture record and raises its reference count to 2.
    EXPECT_EQ(LookupGraphEntry(cut)->texture, LookupGraphEntry(base)->texture);
    EXPECT_EQ(LookupGraphEntry(base)->texture->references, 2u);
    int flag = -1;
    // Setting the flag pointer writes 0 at once, and releasing the handle writes 1.
    SetGraphDeleteFlagPointer(base, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ReleaseGraph(base), 0);
    EXPECT_EQ(flag, 1);
    // Releasing the base drops the shared count to 1, and the cut keeps the texture. A second
    // release of the base handle fails with -1 because the slot is gone.
    EXPECT_EQ(LookupGraphEntry(cut)->texture->references, 1u);
    EXPECT_EQ(ReleaseGraph(base), -1);
}

TEST_F(GraphHandles, SplitMakesOnlyWhatFitsAndSurvivesTheBase) {
    for (int hardware : {1, 0}) {
        Start(hardware, 32);
        // The fonts made at start-up hold their glyph-cache graphs on the device path.
        const int before = g_graphHandles.count;
        GraphImage image = MakePattern(40, 10);
        int handles[5] = {111, 222, 333, 444, 555};
        // A 40 x 10 image holds only four 10 x 10 cells, so only four of the five handles are
        // filled and the fifth keeps 555.
        EXPECT_EQ(CreateDivGraphFromGraphImage(&image, nullptr, 5, 4, 1, 10, 10, handles, 0, 0, 0),
                  0);
        EXPECT_EQ(handles[4], 555);
        EXPECT_EQ(g_graphHandles.count, before + 4);  // the base is gone
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(IsGraphHandleValid(handles[i]));
            // Cell i begins at image x = i * 10, so pixel (3, 4) of handle i is pattern (i * 10 +
            // 3, 4); handle 2, for example, holds (23, 4).
            EXPECT_EQ(StoredPixel(handles[i], 3, 4), PatternPixel(i * 10 + 3, 4) & 0xFFFFFF);
        }
        // Mirrored split: the image is mirrored and cut from the right, so the first handle
        // is the leftmost cell mirrored.
        int mirrored[4] = {};
        // Within a mirrored cell, x maps to 9 - x. Handle 0 at x = 9 holds pattern x = 0, and
        // handle 3 at x = 0 holds pattern x = 39, the right edge of cell 3 (30 to 39).
        EXPECT_EQ(CreateDivGraphFromGraphImage(&image, nullptr, 4, 4, 1, 10, 10, mirrored, 0, 1, 1),
                  0);
        EXPECT_EQ(StoredPixel(mirrored[0], 0, 0), PatternPixel(9, 0) & 0xFFFFFF);
        EXPECT_EQ(StoredPixel(mirrored[0], 9, 2), PatternPixel(0, 2) & 0xFFFFFF);
        EXPECT_EQ(StoredPixel(mirrored[3], 0, 0), PatternPixel(39, 0) & 0xFFFFFF);
        // The caller's image is mirrored back.
        EXPECT_EQ(GetGraphImagePixelArgb(&image, 0, 0) & 0xFFFFFF, PatternPixel(0, 0) & 0xFFFFFF);
        FreeGraphImage(&image);
        // Releasing all graphs also removes the library's start-up handles, so the count reaches
        // zero.
        ReleaseAllGraphs(0);
        EXPECT_EQ(g_graphHandles.count, 0);
        EndLibrary();
    }
}

TEST_F(GraphHandles, FailedCreationLeavesNoSlot) {
    // Texture creation is set to fail both in the options read before Start and on the recording
    // device once it has started.
    qvtest::g_recordingFailures = {{"CreateTexture", -1}};
    Start(1);
    g_recording->FailCall("CreateTexture", gpu::Result::Failed, -1);
    const int before = g_graphHandles.count;
    // A failed creation returns -1 and gives its slot back, so the handle count does not change.
    EXPECT_EQ(CreateBlankGraph(32, 32), -1);
    EXPECT_EQ(g_graphHandles.count, before);
    // The failure is also written to the log in the fixture's directory.
    EXPECT_TRUE(qvtest::LogContains(dir_, "テクスチャの作成に失敗しました"));
}

// DXT1 stores 4 x 4 blocks of 8 bytes each. The numbered bytes, i * 13 + 7 mod 256, make a block
// copied to the wrong place show up in the compare.
TEST_F(GraphHandles, DxtBlocksCopiedByteExactAcrossTilesAndAtAnOffset) {
    Start(1);
    // A 700 x 8 DXT1 image: 175 x 2 blocks, over tiles 512, 128 and 64 wide.
    GraphImage image{};
    MakeArgb8ColorFormat(&image.format);
    image.format.compressedKind = 1;
    image.format.bitDepth = 4;
    image.width = 700;
    image.height = 8;
    std::vector<std::uint8_t> blocks(175 * 2 * 8);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = std::uint8_t(i * 13 + 7);
    image.pixels = blocks.data();
    const int h = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    ASSERT_NE(h, -1);
    const GraphEntry* e = LookupGraphEntry(h);
    // There is one piece per tile: 512, 128 and 64 wide.
    ASSERT_EQ(e->drawPieceCount, 3);
    gpu::Device* device = GraphicsDevice();
    for (int i = 0; i < 3; ++i) {
        const GraphTile& tile = *e->drawPieces[i].tile;
        gpu::LockedRect locked;
        ASSERT_TRUE(
            gpu::Succeeded(device->LockRect(tile.texture, 0, locked, nullptr, gpu::kLockReadOnly)));
        for (int row = 0; row < 2; ++row) {
            // Each tile holds usedWidth / 4 block columns, starting at source block column tile.x
            // / 4. The middle tile starts at block 128; the last starts at block 160 and holds 60
            // / 4 = 15 columns, blocks 160 to 174.
            const int columns = tile.usedWidth / 4;
            // The source offset is (row * 175 + tile.x / 4) * 8. Row 1 of the tile at 512, for
            // example, starts at (175 + 128) * 8 = 2424.
            const std::uint8_t* want = blocks.data() + (row * 175 + tile.x / 4) * 8;
            // Each locked row of a block texture here holds one row of blocks.
            const std::uint8_t* got = static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch;
            EXPECT_EQ(std::memcmp(want, got, std::size_t(columns) * 8), 0)
                << "tile " << i << " row " << row;
        }
        device->UnlockRect(tile.texture, 0);
    }
    // A plain image into the DXT handle logs and leaves the tile.
    GraphImage plain = MakePattern(8, 8);
    const IntRect r{0, 0, 8, 8};
    // The call still returns 0, so the refusal shows only in the log.
    EXPECT_EQ(TransferImageToTexture(h, 0, nullptr, nullptr, &r, 0, 0, 0, &plain, nullptr, 0, 0, 0),
              0);
    EXPECT_TRUE(qvtest::LogContains(
        dir_, "DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません"));
    FreeGraphImage(&plain);
    // The bytes belong to the vector, so the image keeps no pointer into it.
    image.pixels = nullptr;
}

// Eight 10 x 10 handles are cut from a saved 40 x 20 file, and a blank handle is added. After the
// device is re-created, the file handles must hold their cells again and the blank must be black.
TEST_F(GraphHandles, RestoreRefillsFileBackedHandlesAndSurvivesAVanishedFile) {
    Start(1, 32);
    GraphImage image = MakePattern(40, 20);
    ASSERT_EQ(SaveGraphImageBmp("sheet.bmp", &image), 0);
    FreeGraphImage(&image);
    int handles[8] = {};
    ASSERT_EQ(LoadDividedGraphFile("sheet.bmp", 8, 4, 2, 10, 10, handles, 0), 0);
    const int blank = CreateBlankGraph(16, 16);
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    for (int i = 0; i < 8; ++i) {
        // Handle i is column i % 4 and row i / 4. Its pixel (2, 7) is pattern (x, y); handle 5,
        // for example, holds pattern (12, 17).
        const int x = (i % 4) * 10 + 2, y = (i / 4) * 10 + 7;
        EXPECT_EQ(StoredPixel(handles[i], 2, 7), PatternPixel(x, y) & 0xFFFFFF) << i;
    }
    EXPECT_EQ(StoredPixel(blank, 3, 3), 0u);
    // With the file removed, a second re-creation must still succeed, and the handles stay valid.
    std::remove("sheet.bmp");
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    EXPECT_TRUE(IsGraphHandleValid(handles[0]));
    ReleaseAllGraphs(0);
    EXPECT_EQ(g_graphHandles.count, 0);
}

TEST_F(GraphHandles, ReadGraphFileMakesOneHandleOfTheWholePicture) {
    Start(1, 32);
    GraphImage image = MakePattern(40, 20);
    ASSERT_EQ(SaveGraphImageBmp("picture.bmp", &image), 0);
    FreeGraphImage(&image);
    const int handle = ReadGraphFile("picture.bmp", 0);
    ASSERT_NE(handle, -1);
    int width = 0, height = 0;
    ASSERT_EQ(QueryGraphSize(handle, &width, &height), 0);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
    // Checks that one pixel survives the round trip through a BMP file.
    EXPECT_EQ(StoredPixel(handle, 31, 17), PatternPixel(31, 17) & 0xFFFFFF);
    // A missing file gives -1.
    EXPECT_EQ(ReadGraphFile("missing.bmp", 1), -1);
    std::remove("picture.bmp");
}

// A file no picture loader takes opens as a movie: the handle has the frame's size, an update
// of the movie puts the frame's pixels into it, and deleting the handle closes the movie.
TEST_F(GraphHandles, AMovieFileLoadsAsAHandleShowingItsFrame) {
    // The expected pixels are the first decoded picture as B, G, R, A bytes, which a little-endian
    // uint32 read at the compare gives as 0xAARRGGBB.
    movietest::TheoraFixtureOptions options;
    options.pictures = 4;
    const movietest::Bytes movieBytes = movietest::MakeTheoraMovie(options);
    const movietest::Bytes expected =
        movietest::ExpectedBgra(movietest::DecodeReference(movieBytes)[0]);
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "hardware " << hardware);
        Start(hardware, 32);
        std::FILE* file = std::fopen("m.ogv", "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(movieBytes.data(), 1, movieBytes.size(), file);
        std::fclose(file);
        // Each path writes the file anew and loads it. The handle records the opened movie in
        // entry->movie.
        const int h = LoadGraphFileCore("m.ogv", 1, 0, 0);
        ASSERT_NE(h, -1);
        const GraphEntry* entry = LookupGraphEntry(h);
        EXPECT_EQ(entry->width, 64);
        EXPECT_EQ(entry->height, 48);
        const int movie = entry->movie;
        ASSERT_NE(GetMovieRecord(movie), nullptr);
        // Updating the movie is what puts the frame into the handle, so it must come before the
        // pixel compare.
        UpdateMovieFrame(movie);
        const GraphTexture* t = entry->texture;
        const gpu::Format f =
            t->textures ? g_deviceFacts.textureFormats[t->formatIndex] : gpu::Format::Unknown;
        // At 32 bits every RGB bit is compared, except any bits the device format leaves unused.
        const std::uint32_t channels = 0xFFFFFFu & ~gpu::UnusedBits(f);
        int mismatches = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint32_t argb = 0;
                std::memcpy(&argb, expected.data() + (y * 64 + x) * 4, 4);
                const std::uint32_t want =
                    t->textures ? gpu::PackColor(f, argb) & channels : argb & 0xFFFFFF;
                if ((StoredPixel(h, x, y) & (t->textures ? channels : ~0u)) != want &&
                    mismatches++ < 3)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << StoredPixel(h, x, y)
                                  << " for " << want;
            }
        // Releasing the handle also closes its movie, so its record is gone.
        EXPECT_EQ(ReleaseGraph(h), 0);
        EXPECT_EQ(GetMovieRecord(movie), nullptr);
        EndLibrary();
    }
}

// Only the software path is started here, since the count is expected to be 0 straight after
// start.
TEST_F(GraphHandles, LoadOfAMissingFileFailsWithoutASlot) {
    Start(0);
    int handles[2] = {7, 8};
    // A failed divided load returns -1 and leaves the caller's handle array as it was.
    EXPECT_EQ(LoadDividedGraphFile("none.bmp", 2, 2, 1, 4, 4, handles, 0), -1);
    EXPECT_EQ(handles[0], 7);
    EXPECT_EQ(LoadGraphFileCore("none.bmp", 0, 0, 0), -1);
    EXPECT_EQ(g_graphHandles.count, 0);
}

}  // namespace

namespace {

// Channel-wise truncating average of 0x00RRGGBB values.
std::uint32_t Average(const std::vector<std::uint32_t>& values) {
    // The alpha byte is not averaged, so the result is always 0x00RRGGBB. For example, blue values
    // 1 and 2 average to 1.
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        std::uint32_t sum = 0;
        for (std::uint32_t v : values) sum += (v >> shift) & 255;
        out |= (sum / std::uint32_t(values.size())) << shift;
    }
    return out;
}

// The next level: each pixel the average of its 2 x 2 (or 2 x 1) source pixels, with the last
// column or row repeated for odd sizes.
std::vector<std::uint32_t> NextLevel(const std::vector<std::uint32_t>& level, int w, int h) {
    // A level halves each side, rounding down, but never goes below 1. For 25 x 15, level 1 is 12
    // x 7, and its pixel (11, 6) averages source columns 22 and 23 with rows 12 and 13. An axis of
    // size 1 adds one source per row or column instead of two.
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<std::uint32_t> out(std::size_t(nw * nh));
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            std::vector<std::uint32_t> v;
            const int xs[2] = {2 * x, std::min(2 * x + 1, w - 1)};
            const int ys[2] = {2 * y, std::min(2 * y + 1, h - 1)};
            for (int j = 0; j < (h > 1 ? 2 : 1); ++j)
                for (int i = 0; i < (w > 1 ? 2 : 1); ++i)
                    v.push_back(level[std::size_t(ys[j] * w + xs[i])]);
            out[std::size_t(y * nw + x)] = Average(v);
        }
    return out;
}

// A separate fixture name groups the level tests while reusing Start.
class GraphLevels : public GraphHandles {};

// 100 x 60 with 3 levels gives 100 x 60, 50 x 30 and 25 x 15. 25 x 15 with 5 levels gives 25 x 15,
// 12 x 7, 6 x 3, 3 x 1 and 1 x 1.
TEST_F(GraphLevels, LevelsAreTheTruncatingAverageEvenForOddSizes) {
    struct Case {
        int width, height, levels;
    };
    for (const Case c : {Case{100, 60, 3}, Case{25, 15, 5}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Start(1);
        ChangeGraphTextureDepth(32);
        ChangeGraphTransAlpha(0);
        const int h = AllocGraphHandle();
        // The handle is allocated bare and given a texture with the requested level count. Both
        // sizes are narrower than the screen, so one tile holds the image.
        ASSERT_EQ(SetUpGraphTexture(c.levels, h, c.width, c.height, 0, 0, 0), 0);
        GraphImage image = MakePattern(c.width, c.height);
        const IntRect r{0, 0, c.width, c.height};
        ASSERT_EQ(
            TransferImageToTexture(h, 0, nullptr, nullptr, &r, 0, 0, 0, &image, nullptr, 0, 0, 0),
            0);
        std::vector<std::uint32_t> want;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) want.push_back(PatternPixel(x, y) & 0xFFFFFF);
        int w = c.width, hh = c.height;
        const GraphTile& tile = *LookupGraphEntry(h)->drawPieces[0].tile;
        for (int level = 0; level < c.levels; ++level) {
            if (level > 0) {
                want = NextLevel(want, w, hh);
                w = std::max(1, w / 2);
                hh = std::max(1, hh / 2);
            }
            gpu::LockedRect locked;
            // Each level is locked by its index and read as four bytes per pixel from a 32-bit
            // texture.
            ASSERT_TRUE(gpu::Succeeded(GraphicsDevice()->LockRect(
                tile.texture, std::uint32_t(level), locked, nullptr, gpu::kLockReadOnly)));
            int bad = 0;
            for (int y = 0; y < hh; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t v;
                    std::memcpy(
                        &v, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
                    // Only the first wrong pixel of each level is reported.
                    if ((v & 0xFFFFFF) != want[std::size_t(y * w + x)] && bad++ == 0)
                        ADD_FAILURE() << "level " << level << " at " << x << "," << y << std::hex
                                      << ": " << v << " for " << want[std::size_t(y * w + x)];
                }
            GraphicsDevice()->UnlockRect(tile.texture, std::uint32_t(level));
        }
        FreeGraphImage(&image);
        EndLibrary();
    }
}

// The cut runs from 500 to 529, across the tile edge at 512. Paint values 10, 300 and -5 come out
// as 0x0AFF00, so red stays 10, green is held at 255 and blue at 0.
TEST_F(GraphHandles, PaintGraphSolidGivesTheSamePixelsOnBothPaths) {
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware);
        Start(hardware);
        ChangeGraphTextureDepth(32);
        ChangeGraphTransAlpha(0);
        const int base = CreateBlankGraph(700, 20);
        const int cut = CutOutGraph(500, 5, 30, 10, base);
        ChangeBlendMode(1, 128);  // the fill does not blend
        EXPECT_EQ(PaintGraphSolid(cut, 10, 300, -5, 255), 0);
        // (529, 14) is the cut's last column and row. Columns 530 and 499, and row 4, lie just
        // outside it and must stay black.
        EXPECT_EQ(StoredPixel(base, 505, 10), 0x0AFF00u);
        EXPECT_EQ(StoredPixel(base, 529, 14), 0x0AFF00u);
        EXPECT_EQ(StoredPixel(base, 530, 10), 0u);
        EXPECT_EQ(StoredPixel(base, 499, 10), 0u);
        EXPECT_EQ(StoredPixel(base, 505, 4), 0u);
        // A handle that does not exist returns -1.
        EXPECT_EQ(PaintGraphSolid(12345, 0, 0, 0, 0), -1);
        EndLibrary();
    }
}

TEST_F(GraphHandles, PaintGraphSolidOnADrawTargetFillsItsTiles) {
    Start(1);
    ChangeGraphDrawableOnCreate(1);
    const int h = CreateBlankGraph(40, 20);
    ChangeGraphDrawableOnCreate(0);
    ASSERT_NE(h, -1);
    g_recording->ClearLog();
    // On a draw target, the fill is one ColorFill over the whole 40 x 20 tile. Its colour packs
    // alpha 4, red 1, green 2 and blue 3 as 0x04010203.
    EXPECT_EQ(PaintGraphSolid(h, 1, 2, 3, 4), 0);
    const auto fills = qvtest::CallsStartingWith("ColorFill(");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NE(fills[0].find("(0, 0, 40, 20), 0x04010203"), std::string::npos) << fills[0];
}

}  // namespace

namespace {

// A DXT1 image with its stored levels, bytes numbered.
GraphImage MakeDxt1Chain(int w, int h, int levels, std::vector<std::uint8_t>& bytes) {
    // Levels are stored back to back, each taking ceil(w / 4) * ceil(h / 4) blocks of 8 bytes. 16
    // x 8 with 3 levels is 8 + 2 + 1 = 11 blocks (88 bytes); 8 x 8 with 4 levels is 4 + 1 + 1 + 1
    // = 7 blocks (56 bytes).
    std::size_t total = 0;
    for (int l = 0; l < levels; ++l) {
        const int lw = std::max(1, w >> l), lh = std::max(1, h >> l);
        total += std::size_t((lw + 3) / 4) * std::size_t((lh + 3) / 4) * 8;
    }
    bytes.resize(total);
    for (std::size_t i = 0; i < total; ++i) bytes[i] = std::uint8_t(i * 31 + 3);
    GraphImage image{};
    MakeArgb8ColorFormat(&image.format);
    image.format.compressedKind = 1;
    image.format.bitDepth = 4;
    image.width = w;
    image.height = h;
    // The caller's vector owns the bytes the image points to.
    image.pixels = bytes.data();
    image.mipmapCount = levels;
    return image;
}

TEST_F(GraphLevels, DxtChainsCopiedLevelByLevelSquareAndNot) {
    struct Case {
        int w, h, levels;
    };
    for (const Case c : {Case{16, 8, 3}, Case{8, 8, 4}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Start(1);
        std::vector<std::uint8_t> bytes;
        GraphImage image = MakeDxt1Chain(c.w, c.h, c.levels, bytes);
        // Because mipmapCount is set, the handle's texture takes every stored level.
        const int h = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
        ASSERT_NE(h, -1);
        const GraphTile& tile = *LookupGraphEntry(h)->drawPieces[0].tile;
        std::size_t offset = 0;
        for (int l = 0; l < c.levels; ++l) {
            // Level sizes written out: 16x8 -> 4x2, 2x1, 1x1 blocks; 8x8 -> 2x2, 1x1, 1x1, 1x1.
            const int columns = (std::max(1, c.w >> l) + 3) / 4;
            const int rows = (std::max(1, c.h >> l) + 3) / 4;
            gpu::LockedRect locked;
            ASSERT_TRUE(gpu::Succeeded(GraphicsDevice()->LockRect(
                tile.texture, std::uint32_t(l), locked, nullptr, gpu::kLockReadOnly)));
            for (int row = 0; row < rows; ++row)
                EXPECT_EQ(std::memcmp(static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch,
                                      bytes.data() + offset + std::size_t(row * columns * 8),
                                      std::size_t(columns) * 8),
                          0)
                    << "level " << l << " row " << row;
            GraphicsDevice()->UnlockRect(tile.texture, std::uint32_t(l));
            // The next level's bytes start right after this level's blocks.
            offset += std::size_t(columns * rows * 8);
        }
        EndLibrary();
    }
}

TEST_F(GraphHandles, DxtIntoAPlainTextureEqualsDecompressThenConvert) {
    Start(1);
    ChangeGraphTextureDepth(32);
    std::vector<std::uint8_t> bytes;
    GraphImage image = MakeDxt1Chain(8, 8, 1, bytes);
    std::vector<std::uint8_t> copy = bytes;
    // The reference points at its own copy of the bytes, so the transfer cannot alter them.
    GraphImage reference = image;
    reference.pixels = copy.data();
    const int h = AllocGraphHandle();
    ASSERT_EQ(SetUpGraphTexture(-1, h, 8, 8, 1, 0, 0), 0);  // plain, with alpha
    // The transfer decompresses the image it is given, so it gets a tracked copy.
    GraphImage given = image;
    given.pixels = AllocTracked(bytes.size(), "", 0);
    std::memcpy(given.pixels, bytes.data(), bytes.size());
    const IntRect r{0, 0, 8, 8};
    ASSERT_EQ(TransferImageToTexture(h, 0, nullptr, nullptr, &r, 0, 0, 0, &given, nullptr, 0, 0, 0),
              0);
    GraphImage plain{};
    ASSERT_EQ(CreateArgb8GraphImage(8, 8, &plain), 0);
    GraphImage decoded = reference;
    // The decoded image gets its own tracked buffer, as the given image did, before it is
    // converted to the standard format.
    decoded.pixels = AllocTracked(bytes.size(), "", 0);
    std::memcpy(decoded.pixels, bytes.data(), bytes.size());
    ASSERT_EQ(ConvertGraphImageStandard(&decoded), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(StoredPixel(h, x, y), GetGraphImagePixelArgb(&decoded, x, y) & 0xFFFFFF)
                << x << "," << y;
    FreeGraphImage(&given);
    FreeGraphImage(&decoded);
    FreeGraphImage(&plain);
}

}  // namespace

namespace {

TEST_F(GraphHandles, DrawTargetHandlesOnBothPaths) {
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware);
        Start(hardware);
        const int plain = CreateBlankGraph(32, 16);
        ChangeGraphDrawableOnCreate(1);
        const int target = CreateBlankGraph(32, 16);
        ChangeGraphDrawableOnCreate(0);
        if (hardware) {
            // On the device path only a handle created as drawable can become the draw target. The
            // last SetRenderTarget call must name its first tile's surface as "#" followed by the
            // id.
            EXPECT_EQ(ChangeDrawTarget(plain), -1);  // cannot be drawn into
            g_recording->ClearLog();
            EXPECT_EQ(ChangeDrawTarget(target), 0);
            const auto calls = qvtest::CallsStartingWith("SetRenderTarget(");
            ASSERT_FALSE(calls.empty());
            const std::string surface =
                "#" + std::to_string(
                          std::uint32_t(LookupGraphEntry(target)->drawPieces[0].tile->surface));
            EXPECT_NE(calls.back().find(surface), std::string::npos) << calls.back();
        } else {
            EXPECT_EQ(ChangeDrawTarget(plain), 0);  // every software image can be a target
        }
        int w = 0, h = 0;
        // The current target's size must match the 32 x 16 handle just chosen.
        QueryGraphSize(QueryDrawTarget(), &w, &h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 16);
        // The target is set back to the back screen before the library ends.
        EXPECT_EQ(ChangeDrawTarget(kBackScreen), 0);
        EndLibrary();
    }
}

}  // namespace

namespace {

TEST_F(GraphHandles, PaletteSourceGetsTheTransparentIndex) {
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        Start(0);
        ChangeGraphTextureDepth(depth);
        // The transparent colour is red 0, green 0, blue 255.
        ChangeTransColor(0, 0, 255);
        GraphImage image{};
        ColorFormat format{};
        MakePal8ColorFormat(&format);
        // Entries here are written blue, green, red, unused, so index 2 is blue. Every other entry
        // is white except the ones set below.
        for (int i = 0; i < 256; ++i) format.palette[i] = PaletteEntry{255, 255, 255, 0};
        format.palette[0] = PaletteEntry{0, 0, 255, 0};  // red
        format.palette[1] = PaletteEntry{0, 255, 0, 0};  // green
        format.palette[2] = PaletteEntry{255, 0, 0, 0};  // blue, the transparent colour
        format.palette[5] = PaletteEntry{255, 0, 0, 0};  // blue again: the first one counts
        ASSERT_EQ(CreateGraphImage(4, 4, &format, &image), 0);
        for (int i = 0; i < 16; ++i)
            static_cast<std::uint8_t*>(image.pixels)[i] = std::uint8_t(i % 3);
        const int h = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
        ASSERT_NE(h, -1);
        const GraphTexture* t = LookupGraphEntry(h)->texture;
        EXPECT_EQ(t->paletteSource, 1);
        ASSERT_TRUE(t->softImage.base->usePalette);
        // The software image keeps its palette and marks index 2, the first blue entry, as
        // transparent, not index 5.
        EXPECT_EQ(t->softImage.base->transparentColor, 2u);
        FreeGraphImage(&image);
        EndLibrary();
    }
}

}  // namespace

// ---- Block images of every kind, parts at an offset, restore decoding, staging ------------

namespace {

// A DXT image of the kind whose block bytes follow a pattern of `seed`.
GraphImage MakeDxt(int kind, int w, int h, int seed, std::vector<std::uint8_t>& bytes) {
    // Kind 1 uses 8-byte blocks at 4 bits per pixel; kinds 3 and 5 use 16-byte blocks at 8 bits.
    // The pitch is one row of blocks; a 700-wide kind 3 image, for example, has 175 * 16 = 2800.
    GraphImage image{};
    MakeArgb8ColorFormat(&image.format);
    image.format.compressedKind = std::uint8_t(kind);
    image.format.bitDepth = kind == 1 ? 4 : 8;
    image.width = w;
    image.height = h;
    const int blockBytes = kind == 1 ? 8 : 16;
    bytes.resize(std::size_t((w + 3) / 4) * std::size_t((h + 3) / 4) * std::size_t(blockBytes));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 13 + seed);
    image.pixels = bytes.data();
    image.pitch = (w + 3) / 4 * blockBytes;
    return image;
}

// The block at block column bx, row by of a handle's image, as its tile holds it.
std::vector<std::uint8_t> StoredBlock(int handle, int bx, int by, int blockBytes) {
    // Finds the piece holding the block's top-left pixel, then converts to tile-local block units.
    // Block column 130, for example, falls in the piece at destination 512 with source 0, so it is
    // tile block column 2.
    const GraphEntry* e = LookupGraphEntry(handle);
    for (int i = 0; i < e->drawPieceCount; ++i) {
        const GraphDrawPiece& p = e->drawPieces[i];
        const int x = bx * 4, y = by * 4;
        if (x < p.destX || x >= p.destX + p.width || y < p.destY || y >= p.destY + p.height)
            continue;
        gpu::LockedRect locked;
        gpu::Device* device = GraphicsDevice();
        EXPECT_TRUE(gpu::Succeeded(
            device->LockRect(p.tile->texture, 0, locked, nullptr, gpu::kLockReadOnly)));
        const std::uint8_t* at = static_cast<std::uint8_t*>(locked.bits) +
                                 (p.sourceY + y - p.destY) / 4 * locked.pitch +
                                 (p.sourceX + x - p.destX) / 4 * blockBytes;
        std::vector<std::uint8_t> out(at, at + blockBytes);
        device->UnlockRect(p.tile->texture, 0);
        return out;
    }
    ADD_FAILURE() << "no piece at block " << bx << "," << by;
    return {};
}

std::vector<std::uint8_t> SourceBlock(const std::vector<std::uint8_t>& bytes, int w, int bx, int by,
                                      int blockBytes) {
    // Blocks are stored row-major with ceil(w / 4) columns per row.
    const std::size_t at =
        (std::size_t(by) * std::size_t((w + 3) / 4) + std::size_t(bx)) * std::size_t(blockBytes);
    return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(at),
                                     bytes.begin() + std::ptrdiff_t(at + std::size_t(blockBytes)));
}

TEST_F(GraphHandles, EveryDxtKindAcrossTilesAndAPartAtAnOffset) {
    Start(1);
    for (int kind : {1, 3, 5}) {
        SCOPED_TRACE(kind);
        const int blockBytes = kind == 1 ? 8 : 16;
        // 700 x 12: tiles 512, 128 and 64 wide; 175 x 3 blocks.
        std::vector<std::uint8_t> first, second;
        GraphImage image = MakeDxt(kind, 700, 12, 7, first);
        const int h = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
        ASSERT_NE(h, -1);
        // The sampled columns sit on both sides of the tile edges at block 128 (x 512) and block
        // 160 (x 640), plus the last column, 174.
        for (int by = 0; by < 3; ++by)
            for (int bx : {0, 1, 127, 128, 159, 160, 174})
                EXPECT_EQ(StoredBlock(h, bx, by, blockBytes),
                          SourceBlock(first, 700, bx, by, blockBytes))
                    << bx << "," << by;
        // A second image's part from (40, 4), 560 x 8, put at (100, 4): it crosses the tile
        // edges at 512 and 640. Blocks outside keep the first image's bytes.
        GraphImage other = MakeDxt(kind, 700, 12, 91, second);
        // The part spans x 40 to 600 and y 4 to 12, which is 560 x 8. Placed at (100, 4), it fills
        // block columns 25 to 164 and rows 1 to 2. Each destination block bx takes source block bx
        // - 15, since (100 - 40) / 4 = 15.
        const IntRect part{40, 4, 600, 12};
        ASSERT_EQ(TransferImageToTexture(h, 0, nullptr, nullptr, &part, 100, 4, 0, &other, nullptr,
                                         0, 0, 0),
                  0);
        for (int by = 0; by < 3; ++by)
            for (int bx : {0, 24, 25, 127, 128, 159, 160, 164, 165, 174}) {
                const bool inside = by >= 1 && bx >= 25 && bx < 165;
                const auto want = inside ? SourceBlock(second, 700, bx - 15, by, blockBytes)
                                         : SourceBlock(first, 700, bx, by, blockBytes);
                EXPECT_EQ(StoredBlock(h, bx, by, blockBytes), want) << bx << "," << by;
            }
        // The vectors own the block bytes, so the images are detached before they go out of scope.
        image.pixels = nullptr;
        other.pixels = nullptr;
        ReleaseGraph(h);
    }
}

// Counts opens of the sheet files during a restore. g_realOpen keeps the table's original open,
// and every call is forwarded to it.
int g_opens = 0;
DataFileHandle (*g_realOpen)(const char*, int, int, int) = nullptr;
DataFileHandle CountingOpen(const char* path, int cache, int third, int async) {
    // The picture files themselves, not the probe for a matching alpha file ("..._a.bmp").
    if (std::strstr(path, "sheet") && !std::strstr(path, "_a.")) ++g_opens;
    return g_realOpen(path, cache, third, async);
}

TEST_F(GraphHandles, RestoreDecodesAFileOnceForItsConsecutiveHandles) {
    Start(1, 32);
    GraphImage image = MakePattern(40, 20);
    ASSERT_EQ(SaveGraphImageBmp("sheet.bmp", &image), 0);
    ASSERT_EQ(SaveGraphImageBmp("sheet2.bmp", &image), 0);
    FreeGraphImage(&image);
    int handles[8] = {};
    ASSERT_EQ(LoadDividedGraphFile("sheet.bmp", 8, 4, 2, 10, 10, handles, 0), 0);
    const int single = ReadGraphFile("sheet2.bmp", 0);
    ASSERT_NE(single, -1);
    // A copy of the current file table has only its open replaced. SetupFileFunctions() afterwards
    // puts the default table back, so later file use is not counted.
    FileFunctionTable counting = *QueryFileFunctions();
    g_realOpen = counting.open;
    counting.open = CountingOpen;
    SetupFileFunctions(&counting);
    g_opens = 0;
    RestoreAllGraphs();
    SetupFileFunctions();
    // One decode for the eight handles of the sheet, one for the other file.
    EXPECT_EQ(g_opens, 2);
    // Handle 7 is column 3, row 1, so its pixel (2, 7) is pattern (32, 17).
    EXPECT_EQ(StoredPixel(handles[7], 2, 7), PatternPixel(32, 17) & 0xFFFFFF);
    std::remove("sheet.bmp");
    std::remove("sheet2.bmp");
}

TEST_F(GraphHandles, DrawTargetTransferThroughStagingReadsBackOnLlvmpipe) {
    for (int depth : {32, 16}) {
        SCOPED_TRACE(depth);
        // Runs on the OpenGL device at 32 and then 16 bits.
        Start(2, depth);
        ChangeGraphDrawableOnCreate(1);
        const int h = CreateBlankGraph(40, 20);
        ChangeGraphDrawableOnCreate(0);
        ASSERT_NE(h, -1);
        GraphImage image = MakePattern(60, 30);
        // The part starts at (10, 5) and is 40 x 20. Handle pixel (x, y) should therefore hold
        // pattern (x + 10, y + 5).
        const IntRect part{10, 5, 50, 25};
        ASSERT_EQ(TransferImageToTexture(h, 0, nullptr, nullptr, &part, 0, 0, 0, &image, nullptr, 0,
                                         0, 0),
                  0);
        FreeGraphImage(&image);
        ASSERT_EQ(ChangeDrawTarget(h), 0);
        GraphImage locked{};
        const LockRectangle whole{0, 0, 40, 20};
        // The whole target is locked and read back through RGBA lookups.
        ASSERT_EQ(LockDrawTarget(&whole, &locked), 0);
        for (int y = 0; y < 20; y += 3)
            for (int x = 0; x < 40; x += 7) {
                int r = 0, g = 0, b = 0, a = 0;
                GetGraphImagePixelRgba(&locked, x, y, &r, &g, &b, &a);
                const std::uint32_t want = PatternPixel(x + 10, y + 5);
                const std::uint32_t got = std::uint32_t(r << 16 | g << 8 | b);
                if (depth == 32)
                    EXPECT_EQ(got, want & 0xFFFFFF) << x << "," << y;
                else  // within the coarser channels of a 16-bit target
                    EXPECT_EQ(To565(got), To565(want)) << x << "," << y;
            }
        // The target is unlocked before it is switched back to the back screen.
        UnlockDrawTarget();
        ChangeDrawTarget(kBackScreen);
        EndLibrary();
    }
}

}  // namespace
}  // namespace graph_handles_test
