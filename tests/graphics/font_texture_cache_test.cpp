// The glyph cache held in a texture on the device path (llvmpipe): page sizes, the cache graph
// with its edge page, the cache texture read back against the cache image, and the rebuild after
// the cache graph is deleted from outside.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/font_state.h"
#include "graphics/fonts/glyph_cache.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/graph_textures.h"
#include "platform/fonts.h"
#include "tests/graphics/font_fixture.h"
#include "tests/graphics/screen_support.h"

namespace font_texture_cache_test {
namespace {

class FontTextureCache : public qvtest::ScreenTest {
protected:
    void SetUp() override { platform::UseFontProvider(&platform::FixedBoxFontProvider()); }
    void TearDown() override {
        qvtest::ScreenTest::TearDown();
        platform::UseFontProvider(nullptr);
    }
    // The OpenGL device, 16-bit screen.
    void Start() {
        ResetGraphicsDeviceFactory();
        ASSERT_EQ(ChangeHardwareUse(1), 0);
        ChangeScreenMode(640, 480, 16, 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), 1);
    }
};

// Every pixel of the graph's textures against the same pixel of the image. Pixels of alpha 0
// draw nothing whatever their colour bits: the texture starts white at alpha 0, the image at 0.
// Only pixels whose column, taken within its page, lies below `pageColumns` are compared.
int CountMismatches(int graph, const GraphImage& image, int pageWidth = 0, int pageColumns = 0,
                    int rows = 0) {
    const std::uint32_t alpha = image.format.alphaMask;
    GraphEntry* entry = LookupGraphEntry(graph);
    EXPECT_NE(entry, nullptr);
    if (!entry) return -1;
    EXPECT_EQ(entry->width, image.width);
    EXPECT_EQ(entry->height, image.height);
    int mismatches = 0;
    gpu::Device* device = GraphicsDevice();
    for (int i = 0; i < entry->drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry->drawPieces[i];
        gpu::LockedRect locked;
        EXPECT_TRUE(gpu::Succeeded(
            device->LockRect(piece.tile->texture, 0, locked, nullptr, gpu::kLockReadOnly)));
        for (int y = 0; y < piece.height; ++y)
            for (int x = 0; x < piece.width; ++x) {
                std::uint16_t got = 0, want = 0;
                std::memcpy(&got,
                            static_cast<const std::uint8_t*>(locked.bits) +
                                (piece.sourceY + y) * locked.pitch + (piece.sourceX + x) * 2,
                            2);
                std::memcpy(&want,
                            static_cast<const std::uint8_t*>(image.pixels) +
                                (piece.destY + y) * image.pitch + (piece.destX + x) * 2,
                            2);
                int column = piece.destX + x, row = piece.destY + y;
                if (pageWidth && (column % pageWidth >= pageColumns || row >= rows)) continue;
                bool bothClear = (got & alpha) == 0 && (want & alpha) == 0;
                if (got != want && !bothClear && mismatches++ < 3)
                    ADD_FAILURE() << "pixel " << piece.destX + x << "," << piece.destY + y << ": "
                                  << std::hex << got << " for " << want;
            }
        device->UnlockRect(piece.tile->texture, 0);
    }
    return mismatches;
}

TEST_F(FontTextureCache, PagesHoldTenCellsAtLeastAndEdgedFontsHaveTwo) {
    Start();
    struct Row {
        int size, type, edge;
    };
    for (Row row : {Row{8, 0, -1}, Row{16, 1, 1}, Row{16, 3, 5}, Row{100, 2, -1}, Row{130, 0, -1},
                    Row{200, 1, 2}, Row{250, 2, -1}}) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " type " << row.type);
        int handle = CreateFontToHandle(nullptr, row.size, -1, row.type, -1, row.edge, 0, -1, -1);
        ASSERT_NE(handle, -1);
        const FontEntry& font = *QueryFontEntry(handle);
        int e = (row.type & 1) ? (row.edge == -1 ? 1 : row.edge) : 0;
        int cell = fonttest::GeometryOf(row.size, e).cell;
        // 512 square, doubled (width first, then the smaller side) until ten cells fit.
        int width = 512, height = 512;
        while ((width / cell) * (height / cell) < 10) (width > height ? height : width) *= 2;
        int slots = (width / cell) * (height / cell);
        EXPECT_EQ(font.textureMode, 1);
        EXPECT_EQ(font.cacheWidth, width);
        EXPECT_EQ(font.cacheHeight, height);
        EXPECT_EQ(font.rows, height / cell);
        EXPECT_EQ(font.slotCount, slots > 2024 ? 2024 : slots);
        EXPECT_EQ(font.softwareCache, nullptr);
        int pages = (row.type & 1) ? 2 : 1;
        EXPECT_EQ(font.cacheImage.width, width * pages);
        EXPECT_EQ(font.cacheImage.height, height);
        EXPECT_EQ(font.cacheImage.format.bitDepth, 16);
        EXPECT_EQ(font.cacheImage.format.alphaMask, (row.type & 2) ? 0xF000u : 0x8000u);
        int graphWidth = 0, graphHeight = 0;
        ASSERT_EQ(QueryGraphSize(font.cacheGraph, &graphWidth, &graphHeight), 0);
        EXPECT_EQ(graphWidth, width * pages);
        EXPECT_EQ(graphHeight, height);
        if (pages == 2) {
            // The edge page is the right half of the same texture.
            const GraphEntry* edge = LookupGraphEntry(font.edgeCacheGraph);
            ASSERT_NE(edge, nullptr);
            EXPECT_EQ(edge->texture, LookupGraphEntry(font.cacheGraph)->texture);
            EXPECT_EQ(edge->x, width);
            EXPECT_EQ(edge->width, width);
        } else {
            EXPECT_EQ(font.edgeCacheGraph, -1);
        }
        ReleaseFontHandle(handle);
    }
}

TEST_F(FontTextureCache, TextureReadsBackAsTheCacheImageForEveryType) {
    Start();
    // Kana, kanji, ASCII, a full-box glyph and a space; size 100 fills the last row and column.
    const char* text = "あ漢Ag# ｱ";
    for (int size : {16, 100}) {
        for (int type = 0; type < 4; ++type) {
            SCOPED_TRACE(testing::Message() << "size " << size << " type " << type);
            int handle =
                CreateFontToHandle(nullptr, size, -1, type, -1, type & 1 ? 2 : -1, 0, -1, -1);
            ASSERT_NE(handle, -1);
            FontEntry& font = *QueryFontEntry(handle);
            // Walk every slot once, so cells of the last row and column are written too.
            for (int round = 0; round * 7 < font.slotCount + 7; ++round)
                ASSERT_EQ(PrepareCharacters(-1, text, handle, nullptr, nullptr), 0);
            EXPECT_EQ(CountMismatches(font.cacheGraph, font.cacheImage), 0);
            ReleaseFontHandle(handle);
        }
    }
}

TEST_F(FontTextureCache, DeletingTheCacheGraphRebuildsAndEmptiesTheCache) {
    Start();
    int handle = CreateFontToHandle(nullptr, 16, -1, 3, -1, 1, 0, -1, -1);
    ASSERT_NE(handle, -1);
    FontEntry& font = *QueryFontEntry(handle);
    ASSERT_EQ(PrepareCharacters(-1, "AB", handle, nullptr, nullptr), 0);
    EXPECT_EQ(font.characterIndex['A'].cached, 1u);
    int oldGraph = font.cacheGraph, oldEdge = font.edgeCacheGraph;

    ASSERT_EQ(ReleaseGraph(font.cacheGraph), 0);
    EXPECT_EQ(font.rebuildFlag, 1);
    ASSERT_EQ(RebuildFontCacheGraph(handle), 0);
    EXPECT_EQ(font.rebuildFlag, 0);
    EXPECT_EQ(font.characterIndex['A'].cached, 0u);
    EXPECT_EQ(font.nextSlot, 0u);
    EXPECT_EQ(IsGraphHandleValid(oldGraph), 0);
    // The old edge page went with the rebuild.
    EXPECT_EQ(IsGraphHandleValid(oldEdge), 0);
    EXPECT_EQ(IsGraphHandleValid(font.cacheGraph), 1);
    EXPECT_EQ(IsGraphHandleValid(font.edgeCacheGraph), 1);
    // The new texture starts white at alpha 0 and takes the next glyphs into the first cell
    // (the image keeps the old cells' pixels, which no slot shows any more).
    ASSERT_EQ(PrepareCharacters(-1, "A", handle, nullptr, nullptr), 0);
    EXPECT_EQ(CountMismatches(font.cacheGraph, font.cacheImage, font.cacheWidth, font.cellSize,
                              font.cellSize),
              0);

    int cacheGraph = font.cacheGraph, edgeGraph = font.edgeCacheGraph;
    ReleaseFontHandle(handle);
    EXPECT_EQ(IsGraphHandleValid(cacheGraph), 0);
    EXPECT_EQ(IsGraphHandleValid(edgeGraph), 0);
}

TEST_F(FontTextureCache, WithoutTheTextureTheFontKeepsTheSoftwareCache) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(ChangeHardwareUse(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_NE(qvtest::g_recording, nullptr);
    qvtest::g_recording->FailCall("CreateTexture", gpu::Result::Failed, 100);
    int handle = CreateFontToHandle(nullptr, 16, -1, 1, -1, -1, 0, -1, -1);
    ASSERT_NE(handle, -1);
    const FontEntry& font = *QueryFontEntry(handle);
    EXPECT_EQ(font.textureMode, 0);
    EXPECT_NE(font.softwareCache, nullptr);
    EXPECT_EQ(font.cacheGraph, -1);
    EXPECT_EQ(font.edgeCacheGraph, -1);
    EXPECT_TRUE(qvtest::LogContains(dir_, "テクスチャ文字キャッシュの作成に失敗しました"));
    ReleaseFontHandle(handle);
}

}  // namespace
}  // namespace font_texture_cache_test
