// The glyph cache on the fixed-box provider: geometry, cell contents of every type on both
// caches against the glyph table, replacement order, string cutting and the odd glyphs.
#include "graphics/fonts/glyph_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pixels/color_format.h"
#include "system/alloc.h"
#include "tests/graphics/font_fixture.h"

namespace glyph_cache_test {
namespace {

using fonttest::BoxGlyph;
using fonttest::FixedBox;
using fonttest::GeometryOf;

// The little-endian record code of a face code.
std::uint16_t RecordCode(unsigned faceCode) {
    // Two-byte codes have their bytes swapped and single bytes pass through, so 0x82A0 becomes
    // 0xA082, the key the strings test also expects for the bytes 0x82 0xA0.
    return static_cast<std::uint16_t>(faceCode >= 0x100 ? (faceCode >> 8) | (faceCode & 0xFF) << 8
                                                        : faceCode);
}

// Adds nothing to the fixed-box fixture; the tests below create their own handles through it.
class GlyphCache : public fonttest::FixedBoxFonts {};

TEST_F(GlyphCache, SoftwareGeometryFollowsTheCellSize) {
    struct Row {
        int size, type, edge;
    };
    // The rows cover all four types; an edge of -1 asks for the default edge, which the
    // expected-value code below treats as 1.
    for (Row row : {Row{8, 0, -1}, Row{16, 0, -1}, Row{16, 1, 1}, Row{16, 3, 5}, Row{24, 2, -1},
                    Row{60, 1, 3}, Row{130, 0, -1}, Row{250, 2, -1}}) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " type " << row.type);
        int handle = CreateFontToHandle(nullptr, row.size, -1, row.type, -1, row.edge, 0, -1, -1);
        ASSERT_NE(handle, -1);
        const FontEntry& font = *QueryFontEntry(handle);
        // Only odd (edged) types have an edge width, so a type 2 row gets 0 and the type 3 row
        // with edge 5 gets 5.
        int e = (row.type & 1) ? (row.edge == -1 ? 1 : row.edge) : 0;
        fonttest::FontGeometry geometry = GeometryOf(row.size, e);
        // Slot count comes from cell area, clamped to 20..2024; a 136-pixel cell gives 327680 /
        // 18496 = 17, raised to 20.
        int slots = 327680 / (geometry.cell * geometry.cell);
        slots = slots < 20 ? 20 : slots > 2024 ? 2024 : slots;
        // Type 0 caches one bit per pixel and every other type one byte per pixel.
        int bits = row.type == 0 ? 1 : 8;
        EXPECT_EQ(font.cellSize, geometry.cell);
        EXPECT_EQ(font.height, geometry.lineHeight);
        EXPECT_EQ(font.slotCount, slots);
        // The software cache is a single column of cells, so rows equal slots and the height is
        // slots times the cell.
        EXPECT_EQ(font.rows, slots);
        EXPECT_EQ(font.cacheWidth, geometry.cell);
        EXPECT_EQ(font.cacheHeight, slots * geometry.cell);
        EXPECT_EQ(font.softwareBits, static_cast<std::uint32_t>(bits));
        // Pitch is the cell width in bits rounded up to bytes: a 136-pixel cell is 17 bytes at 1
        // bit and 136 bytes at 8 bits.
        EXPECT_EQ(font.softwarePitch, static_cast<std::uint32_t>((geometry.cell * bits + 7) / 8));
        EXPECT_EQ(font.textureMode, 0);
        ReleaseFontHandle(handle);
    }
}

// Expected cache contents, built from the glyph table for every character the font holds.
class CacheModel {
public:
    // bytesPerPixel is 1 for the software cache and 2 for the 16-bit texture image; the model
    // buffer mirrors the real cache's byte layout so the two can be compared byte for byte.
    CacheModel(const FontEntry& font, bool texture, int bytesPerPixel)
        : font_(font), texture_(texture), bpp_(bytesPerPixel) {
        if (texture) {
            width_ = font.cacheImage.width;
            height_ = font.cacheImage.height;
            pitch_ = static_cast<std::size_t>(font.cacheImage.pitch);
        } else {
            // On the software path the width is measured in bytes, the pitch, not pixels.
            width_ = static_cast<int>(font.softwarePitch);
            height_ = font.cacheHeight;
            pitch_ = font.softwarePitch;
        }
        // Starts zeroed, as both the fresh software cache and the zero-allocated texture image do,
        // so untouched cells compare equal.
        pixels_.assign(pitch_ * static_cast<std::size_t>(height_), 0);
        // Edge width counts only for odd types, as in the geometry test.
        e_ = (font.type & 1) ? font.edgeSize : 0;
    }

    // Reads bpp_ bytes little-endian into one value.
    std::uint32_t Get(int x, int y) const {
        std::uint32_t v = 0;
        for (int b = 0; b < bpp_; ++b)
            v |= static_cast<std::uint32_t>(pixels_[y * pitch_ + x * bpp_ + b]) << (8 * b);
        return v;
    }
    // The clip box is the cell last chosen by Place, so Set only works after Place has set
    // cellLeft_ and cellTop_.
    void Set(int x, int y, std::uint32_t v) {
        // Writes outside the cell's square or the image are what the cache must never do.
        if (x < cellLeft_ || x >= cellLeft_ + font_.cellSize || y < cellTop_ ||
            y >= cellTop_ + font_.cellSize || y >= height_)
            return;
        if (!texture_ && x >= width_) return;
        if (texture_ && x >= font_.cacheWidth) return;
        for (int b = 0; b < bpp_; ++b)
            pixels_[y * pitch_ + x * bpp_ + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    // Writes to the edge plane, which sits cacheWidth pixels right of the glyph plane in an edged
    // texture image twice as wide.
    void SetEdge(int x, int y, std::uint32_t v) {
        if (x < cellLeft_ || x >= cellLeft_ + font_.cellSize || y < cellTop_ ||
            y >= cellTop_ + font_.cellSize || y >= height_ || x >= font_.cacheWidth)
            return;
        x += font_.cacheWidth;
        for (int b = 0; b < bpp_; ++b)
            pixels_[y * pitch_ + x * bpp_ + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    // Reads the edge-plane pixel that SetEdge writes for the same cell coordinates.
    std::uint32_t GetEdge(int x, int y) const { return Get(x + font_.cacheWidth, y); }

    // Puts one glyph at cell position p, per the glyph-writing table.
    void Place(int p, const BoxGlyph& g, std::uint32_t white, std::uint32_t alpha) {
        // Cells run down a column first: p / rows picks the column and p % rows the row, each
        // inset by one pixel; in a one-column software cache with 16-pixel cells, position 3
        // starts at left 1, top 49.
        cellLeft_ = p / font_.rows * font_.cellSize + 1;
        cellTop_ = p % font_.rows * font_.cellSize + 1;
        // Blank or failed glyphs leave the cell zero, but the cell origin is still set above.
        if (g.width == 0 || g.fails) return;
        // The glyph is clipped so it plus an edge on both sides fits the cell: cell 16, edge 3,
        // glyph 14 wide gives min(20, 16) - 6 = 10.
        int w = std::min(g.width + 2 * e_, font_.cellSize) - 2 * e_;
        int h = std::min(g.height + 2 * e_, font_.cellSize) - 2 * e_;
        int gx = cellLeft_ + e_, gy = cellTop_ + e_;
        auto shape = fonttest::EdgeShape(e_);
        int type = static_cast<int>(font_.type);
        // Converts a 1-based level to the texture pixel; level 0 leaves plain white with no alpha.
        auto pixel = [&](int level) -> std::uint32_t {
            // White with an alpha of level - 1 (4-bit alpha at the top of the pixel).
            return level > 0 ? (white | static_cast<std::uint32_t>(level - 1) << 12) : white;
        };
        // One-bit software cells copy glyph bits most significant bit first from byte 0 of each
        // cache row; rowBytes is the source row padded to 4 bytes, so a 10-wide glyph has 2 bytes
        // of bits in a 4-byte row.
        if (!texture_ && type == 0) {
            std::size_t rowBytes = ((static_cast<std::size_t>(g.width) + 7) / 8 + 3) & ~3u;
            for (int j = 0; j < h; ++j) {
                if (gy + j >= height_) continue;
                for (int i = 0; i < g.width && static_cast<std::size_t>(i) < rowBytes * 8; ++i) {
                    if (i / 8 >= width_) break;
                    if (g.Bit(i, j)) pixels_[(gy + j) * pitch_ + i / 8] |= 0x80 >> (i % 8);
                }
            }
            return;
        }
        // All other cases write one pixel per glyph pixel inside the clipped w by h box.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                int x = gx + i, y = gy + j;
                if (!texture_) {
                    // Software type 1 marks glyph pixels 1; edge pixels later become 2 only where
                    // no glyph pixel is.
                    if (type == 1 && g.Bit(i, j)) Set(x, y, 1);
                    // Software type 2 and 3 store level - 1; for type 3 this is the low nibble,
                    // with the edge level added in the high nibble later.
                    if (type >= 2 && g.Level(i, j) > 0)
                        Set(x, y, static_cast<std::uint32_t>(g.Level(i, j) - 1));
                } else {
                    // Texture type 0 fills the whole glyph box with white and sets alpha only on
                    // set bits.
                    if (type == 0) Set(x, y, white | (g.Bit(i, j) ? alpha : 0));
                    if (type == 1 && g.Bit(i, j)) Set(x, y, white | alpha);
                    if (type == 2) Set(x, y, pixel(g.Level(i, j)));
                    // Texture type 3 first stores raw levels in both planes; the loop at the end
                    // turns them into pixels.
                    if (type == 3) Set(x, y, static_cast<std::uint32_t>(g.Level(i, j)));
                }
            }
        // Edges, in row order of the glyph pixels.
        if (type == 1 || type == 3) {
            // Runs after the glyph pass so type 1 can see which pixels are already glyph and leave
            // them alone.
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    int level = type == 1 ? g.Bit(i, j) : g.Level(i, j);
                    if (!level) continue;
                    // Each shape offset stamps one edge pixel around every covered glyph pixel,
                    // clipped to the cell and the cache.
                    for (auto [di, dj] : shape) {
                        int x = gx + i + di, y = gy + j + dj;
                        if (x < 0 || y < 0 || x >= cellLeft_ + font_.cellSize ||
                            y >= cellTop_ + font_.cellSize || y >= height_)
                            continue;
                        if (!texture_) {
                            if (x >= width_) continue;
                            std::uint32_t v = Get(x, y);
                            if (type == 1 && v != 1) Set(x, y, 2);
                            if (type == 3) {
                                // Keeps the larger of the edge level already stored and this one
                                // in the high nibble, leaving the glyph level in the low nibble.
                                std::uint32_t high = std::max<std::uint32_t>(v >> 4, level - 1);
                                Set(x, y, (v & 0x0F) | high << 4);
                            }
                        } else {
                            if (x >= font_.cacheWidth) continue;
                            std::uint32_t v = GetEdge(x, y);
                            if (type == 1 && (v & alpha) == 0) SetEdge(x, y, white | alpha);
                            // Coverage combines as 1 - (1 - a)(1 - b) in sixteenths: v 0 with
                            // level 8 gives (256 - 128) >> 4 = 8, and a second level 8 then gives
                            // (256 - 64) >> 4 = 12.
                            if (type == 3) SetEdge(x, y, (256 - (16 - v) * (16 - level)) >> 4);
                        }
                    }
                }
        }
        // Converts the raw levels of both planes to white plus alpha over the glyph box widened by
        // both edges.
        if (texture_ && type == 3) {
            for (int y = cellTop_; y < cellTop_ + h + 2 * e_; ++y)
                for (int x = cellLeft_; x < cellLeft_ + w + 2 * e_; ++x) {
                    if (y >= height_ || x >= font_.cacheWidth) continue;
                    Set(x, y, pixel(static_cast<int>(Get(x, y))));
                    SetEdge(x, y, pixel(static_cast<int>(GetEdge(x, y))));
                }
        }
    }

    // The finished expectation, compared byte for byte with the real cache.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    const FontEntry& font_;
    bool texture_;
    int bpp_;
    int width_ = 0, height_ = 0;
    std::size_t pitch_ = 0;
    int e_ = 0;
    // Origin of the cell being placed; Set and SetEdge clip to it.
    int cellLeft_ = 0, cellTop_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// Characters for the cell tests: single bytes, double-byte codes, a space and the full box
// that is larger than a 16-pixel cell.
const std::vector<unsigned> kCellCodes = {'A', 'g', 0x82A0, 0x8ABF, 0xB1, '#', 0x20, 0x93FA};

// Two-byte codes are written high byte first, so 0x82A0 becomes the bytes 0x82 0xA0, the order in
// which the strings test reads a lead byte and its trail byte.
std::string TextOf(const std::vector<unsigned>& faceCodes) {
    std::string text;
    for (unsigned code : faceCodes) {
        if (code >= 0x100) text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
    }
    return text;
}

// Compares the cache with the model after rendering kCellCodes; also checks each slot.
void ExpectCellsMatch(FontEntry& font, int handle, bool texture, std::uint32_t white,
                      std::uint32_t alpha, bool realFace = false) {
    std::string text = TextOf(kCellCodes);
    // One pass renders every code into a fresh cache, so the k-th code lands in slot k.
    ASSERT_EQ(PrepareCharacters(-1, text.c_str(), handle, nullptr, nullptr), 0);
    int e = (font.type & 1) ? font.edgeSize : 0;
    platform::FontMetrics metrics{};
    platform::QueryFontMetrics(font.fontObject, &metrics);
    int ascent = metrics.ascent;
    CacheModel model(font, texture, texture ? 2 : 1);
    for (std::size_t k = 0; k < kCellCodes.size(); ++k) {
        unsigned code = kCellCodes[k];
        // The expected glyph comes from the real face or from the fixed-box table, with
        // anti-aliasing asked for on types 2 and 3.
        BoxGlyph g = realFace ? fonttest::FromFace(font.fontObject, code, font.type & 2)
                              : FixedBox(font.size, code);
        const CharacterIndexEntry& entry = font.characterIndex[RecordCode(code)];
        // The index is keyed by the byte-swapped record code, not the face code.
        ASSERT_EQ(entry.cached, 1u) << std::hex << code;
        ASSERT_EQ(entry.slot, &font.glyphSlots[k]);
        EXPECT_EQ(entry.slot->indexEntry, &entry);
        const GlyphSlot& slot = *entry.slot;
        EXPECT_EQ(slot.position, static_cast<int>(k));
        // Advance grows by the edge on both sides, even for blank glyphs.
        EXPECT_EQ(slot.advance, g.advance + 2 * e) << std::hex << code;
        // A blank glyph's box holds only the two edges.
        if (g.width == 0) {
            EXPECT_EQ(slot.width, 2 * e);
            EXPECT_EQ(slot.height, 2 * e);
        } else {
            EXPECT_EQ(slot.xOffset, g.originX);
            // yOffset is the glyph origin measured down from the font's ascent.
            EXPECT_EQ(slot.yOffset, ascent - g.originY);
            EXPECT_EQ(slot.width, std::min(g.width + 2 * e, font.cellSize)) << std::hex << code;
            EXPECT_EQ(slot.height, std::min(g.height + 2 * e, font.cellSize));
        }
        // The model gets the same cell position the slot reports.
        model.Place(static_cast<int>(k), g, white, alpha);
    }
    const std::uint8_t* actual =
        texture ? static_cast<const std::uint8_t*>(font.cacheImage.pixels) : font.softwareCache;
    const std::vector<std::uint8_t>& expected = model.pixels();
    std::size_t mismatches = 0, first = 0;
    // Counts every differing byte but keeps only the index of the first for the message.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (actual[i] != expected[i] && mismatches++ == 0) first = i;
    EXPECT_EQ(mismatches, 0u) << "first at byte " << first;
}

struct CellCase {
    int size, type, edge;
};
// Sizes 12 to 16 keep cells small; an edge of 0 is passed as -1, the default.
const CellCase kCellCases[] = {
    {16, 0, 0}, {14, 0, 0}, {12, 0, 0}, {16, 1, 1}, {14, 1, 2}, {16, 1, 3}, {16, 1, 4}, {16, 1, 6},
    {16, 2, 0}, {14, 2, 0}, {16, 3, 1}, {16, 3, 2}, {14, 3, 3}, {16, 3, 4}, {16, 3, 6},
};

TEST_F(GlyphCache, SoftwareCellsFollowTheGlyphTable) {
    for (CellCase c : kCellCases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << " type " << c.type << " edge " << c.edge);
        int handle =
            CreateFontToHandle(nullptr, c.size, -1, c.type, -1, c.edge ? c.edge : -1, 0, -1, -1);
        ASSERT_NE(handle, -1);
        ExpectCellsMatch(*QueryFontEntry(handle), handle, false, 0, 0);
        ReleaseFontHandle(handle);
    }
}

// Turns a new font's cache into a texture-path cache image of a 16-bit format with alpha,
// sized as the texture path sizes it.
void MakeTextureCache(FontEntry& font, std::uint32_t alphaMask, std::uint32_t red,
                      std::uint32_t green, std::uint32_t blue) {
    // The software cache is freed first so only the texture image holds the glyphs.
    FreeTracked(font.softwareCache);
    font.softwareCache = nullptr;
    font.textureMode = 1;
    // Starts at 512 square and doubles the width, or the height once the width is larger, until at
    // least 10 cells fit; a 136-pixel cell gives 3 by 3 = 9, then 1024 wide gives 7 by 3 = 21.
    int cell = font.cellSize, width = 512, height = 512;
    int slots = (512 / cell) * (512 / cell);
    while (slots < 10) {
        if (width > height)
            height *= 2;
        else
            width *= 2;
        slots = (height / cell) * (width / cell);
    }
    font.slotCount = slots > 2024 ? 2024 : slots;
    // Rows are cells per column, which Place uses to find a cell's column and row.
    font.rows = height / cell;
    font.cacheWidth = width;
    font.cacheHeight = height;
    MakeMaskColorFormat(&font.cacheImage.format, 16, red, green, blue, alphaMask);
    // Edged fonts get a second plane of the same width to the right for edges.
    font.cacheImage.width = width * ((font.type & 1) ? 2 : 1);
    font.cacheImage.height = height;
    // Two bytes per pixel, matching the 16-bit format.
    font.cacheImage.pitch = 2 * font.cacheImage.width;
    font.cacheImage.pixels =
        QV_ALLOC_ZERO(static_cast<std::size_t>(font.cacheImage.pitch) * height);
}

TEST_F(GlyphCache, TextureCellsFollowTheGlyphTable) {
    for (CellCase c : kCellCases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << " type " << c.type << " edge " << c.edge);
        int handle =
            CreateFontToHandle(nullptr, c.size, -1, c.type, -1, c.edge ? c.edge : -1, 0, -1, -1);
        ASSERT_NE(handle, -1);
        FontEntry& font = *QueryFontEntry(handle);
        // Anti-aliased fonts get 4-bit alpha (A4R4G4B4), the others one bit (A1R5G5B5).
        bool antialias = c.type & 2;
        // The 16-bit formats split as 4 bits each of alpha, red, green and blue, or 1 bit of alpha
        // with 5 bits each of color.
        std::uint32_t alpha = antialias ? 0xF000 : 0x8000;
        std::uint32_t white = antialias ? 0x0FFF : 0x7FFF;
        if (antialias)
            MakeTextureCache(font, alpha, 0x0F00, 0x00F0, 0x000F);
        else
            MakeTextureCache(font, alpha, 0x7C00, 0x03E0, 0x001F);
        // Empties index and slots so rendering starts at slot 0 in the new layout.
        ResetGlyphCache(handle);
        ExpectCellsMatch(font, handle, true, white, alpha);
        ReleaseFontHandle(handle);
    }
}

// The same on the IPA face: real glyphs reach past the descent and, bold, past the advance.
TEST_F(GlyphCache, CellsOfARealFaceFollowTheGlyphTable) {
    // After this the expected glyphs are read from the face itself through FromFace instead of the
    // fixed-box table.
    platform::UseFontProvider(nullptr);
    for (CellCase c : kCellCases) {
        for (bool texture : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << " type " << c.type << " edge "
                                            << c.edge << " texture " << texture);
            int handle = CreateFontToHandle(nullptr, c.size, -1, c.type, -1, c.edge ? c.edge : -1,
                                            0, -1, -1);
            ASSERT_NE(handle, -1);
            FontEntry& font = *QueryFontEntry(handle);
            bool antialias = c.type & 2;
            std::uint32_t alpha = antialias ? 0xF000 : 0x8000;
            std::uint32_t white = antialias ? 0x0FFF : 0x7FFF;
            if (texture) {
                if (antialias)
                    MakeTextureCache(font, alpha, 0x0F00, 0x00F0, 0x000F);
                else
                    MakeTextureCache(font, alpha, 0x7C00, 0x03E0, 0x001F);
                ResetGlyphCache(handle);
            }
            // Each case runs twice, once per cache path, on a freshly created font.
            ExpectCellsMatch(font, handle, texture, white, alpha, true);
            ReleaseFontHandle(handle);
        }
    }
}

TEST_F(GlyphCache, LastCellsStayInsideTheCache) {
    // Full boxes in the last cell of a column: the one-pixel inset puts their squares one row
    // past the cache, which the cache must clip (the sanitizer sees any stray write).
    for (int type = 0; type < 4; ++type) {
        // Size 12 with default edges, one font per type.
        int handle = CreateFontToHandle(nullptr, 12, -1, type, -1, -1, 0, -1, -1);
        FontEntry& font = *QueryFontEntry(handle);
        // Forces the next glyph into the last cell, the bottom of the last column.
        font.nextSlot = static_cast<std::uint32_t>(font.slotCount - 1);
        // Record codes are byte-swapped face codes, so a single byte such as '#' is used
        // unchanged.
        CharacterRecord full{'#', 0};
        const GlyphSlot* slot = RenderGlyphs(handle, 1, &full);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->position, font.slotCount - 1);
        // The slot pointer wraps to 0 after the last cell.
        EXPECT_EQ(font.nextSlot, 0u);
        ReleaseFontHandle(handle);
    }
}

TEST_F(GlyphCache, TheOldestCharacterMakesRoomFirst) {
    // Size 130: a 136-pixel cell, so the software cache has its floor of 20 slots.
    int handle = CreateFontToHandle(nullptr, 130, -1, 0, -1, -1, 0, -1, -1);
    FontEntry& font = *QueryFontEntry(handle);
    ASSERT_EQ(font.slotCount, 20);
    // Twenty letters fill every slot and wrap the next-slot pointer back to 0.
    std::string text = "ABCDEFGHIJKLMNOPQRST";
    ASSERT_EQ(PrepareCharacters(-1, text.c_str(), handle, nullptr, nullptr), 0);
    EXPECT_EQ(font.nextSlot, 0u);
    // U takes slot 0 from A, the oldest, while B stays in slot 1.
    ASSERT_EQ(PrepareCharacters(-1, "U", handle, nullptr, nullptr), 0);
    EXPECT_EQ(font.characterIndex['A'].cached, 0u);
    EXPECT_EQ(font.characterIndex['A'].slot, nullptr);
    EXPECT_EQ(font.characterIndex['U'].slot, &font.glyphSlots[0]);
    EXPECT_EQ(font.glyphSlots[0].indexEntry, &font.characterIndex['U']);
    EXPECT_EQ(font.characterIndex['B'].slot, &font.glyphSlots[1]);
    EXPECT_EQ(font.nextSlot, 1u);
}

TEST_F(GlyphCache, PrepareRendersAtMostASlotCountAndEachCharacterOnce) {
    int handle = CreateFontToHandle(nullptr, 130, -1, 0, -1, -1, 0, -1, -1);
    FontEntry& font = *QueryFontEntry(handle);
    // 26 distinct letters, each twice: 20 are rendered, each with one size and one image query.
    std::string text = "AABBCCDDEEFFGGHHIIJJKKLLMMNNOOPPQQRRSSTTUUVVWWXXYYZZ";
    CharacterRecord records[64];
    int count = 0;
    // The fixed-box provider counts face queries, so the difference shows how many glyphs were
    // rendered.
    int before = platform::FixedBoxGlyphQueries();
    ASSERT_EQ(PrepareCharacters(-1, text.c_str(), handle, records, &count), 0);
    // 40 queries are 20 characters times a size query and an image query; the duplicates and the
    // six letters past the slot count ask for nothing.
    EXPECT_EQ(platform::FixedBoxGlyphQueries() - before, 40);
    // The record list still holds all 52 characters, including those not cached.
    EXPECT_EQ(count, 52);
    EXPECT_EQ(int{records[51].code}, 'Z');
    EXPECT_EQ(font.characterIndex['T'].cached, 1u);
    EXPECT_EQ(font.characterIndex['U'].cached, 0u);
    // Drawn again: nothing new is asked of the face.
    before = platform::FixedBoxGlyphQueries();
    // A, B, C and T are all cached, so the count stays put.
    ASSERT_EQ(PrepareCharacters(-1, "ABCT", handle, nullptr, nullptr), 0);
    EXPECT_EQ(platform::FixedBoxGlyphQueries(), before);
}

TEST_F(GlyphCache, LongStringsUseTheirOwnLists) {
    int handle = CreateFontToHandle(nullptr, 16, -1, 2, -1, -1, 0, -1, -1);
    std::string text;
    // Cycles through the 90 characters from '!' to 'z', each appearing more than once.
    for (int i = 0; i < 300; ++i) text += static_cast<char>('!' + i % 90);
    std::vector<CharacterRecord> records(300);
    int count = 0;
    ASSERT_EQ(PrepareCharacters(-1, text.c_str(), handle, records.data(), &count), 0);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(int{records[299].code}, '!' + 299 % 90);
    EXPECT_EQ(QueryFontEntry(handle)->characterIndex['z'].cached, 1u);
    // A maximum length of 250 cuts the same string to 250 records.
    ASSERT_EQ(PrepareCharacters(250, text.c_str(), handle, nullptr, &count), 0);
    EXPECT_EQ(count, 250);
}

TEST_F(GlyphCache, StringsAreCutByTheCharacterSet) {
    struct Row {
        const char* text;
        int maxLength;
        int charsetIndex;
        std::vector<std::uint16_t> codes;
    };
    // Each row gives bytes, a length limit (-1 for the whole string), a character set index and
    // the record codes expected, each two-byte code with its bytes swapped.
    const Row rows[] = {
        {"A\x82\xA0"
         "b",
         -1,
         1,
         {'A', 0xA082, 'b'}},
        // Half-width katakana are single bytes in Shift-JIS, lead bytes for the Hangul set.
        {"\xB1\xB2", -1, 1, {0xB1, 0xB2}},
        {"\xB1\xB2", -1, 2, {0xB2B1}},
        // A lead byte last within the length takes the byte after it.
        {"A\x82", -1, 1, {'A', 0x0082}},
        {"A\x82\xA0", 2, 1, {'A', 0xA082}},
        {"\xE0\x40\xFC\xFC\xA0", -1, 1, {0x40E0, 0xFCFC, 0xA0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int handle = CreateFontToHandle(nullptr, 16, -1, 0, row.charsetIndex, -1, 0, -1, -1);
        CharacterRecord records[8] = {};
        int count = 0;
        ASSERT_EQ(PrepareCharacters(row.maxLength, row.text, handle, records, &count), 0);
        ASSERT_EQ(count, static_cast<int>(row.codes.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(int{records[i].code}, row.codes[i]) << i;
            // The second field of each record stays zero.
            EXPECT_EQ(int{records[i].zero}, 0);
        }
        ReleaseFontHandle(handle);
    }
}

TEST_F(GlyphCache, LeadBytesOfBothCharacterSets) {
    // Sets 0 and 1 share the Shift-JIS lead ranges 0x81 to 0x9F and 0xE0 to 0xFC; set 2 takes
    // every byte from 0x80 up.
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char b = static_cast<unsigned char>(byte);
        bool sjis = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        EXPECT_EQ(IsMultiByteLead(&b, 1), sjis ? 1 : 0) << byte;
        EXPECT_EQ(IsMultiByteLead(&b, 0), sjis ? 1 : 0) << byte;
        EXPECT_EQ(IsMultiByteLead(&b, 2), byte >= 0x80 ? 1 : 0) << byte;
    }
}

TEST_F(GlyphCache, SpacesTakeAnAdvanceAndNoBox) {
    int plain = CreateFontToHandle(nullptr, 16, -1, 0, -1, -1, 0, -1, -1);
    // Type 1 with edge 3 adds 2 times 3 = 6 to every advance and box.
    int edged = CreateFontToHandle(nullptr, 16, -1, 1, -1, 3, 0, -1, -1);
    for (int handle : {plain, edged}) {
        ASSERT_EQ(PrepareCharacters(-1, " \x81\x40", handle, nullptr, nullptr), 0);
        const FontEntry& font = *QueryFontEntry(handle);
        int e2 = handle == edged ? 6 : 0;
        const GlyphSlot* space = font.characterIndex[0x20].slot;
        const GlyphSlot* wide = font.characterIndex[0x4081].slot;
        ASSERT_TRUE(space && wide);
        // At size 16 the space advances 8 and the two-byte character 16.
        EXPECT_EQ(space->advance, 8 + e2);
        EXPECT_EQ(wide->advance, 16 + e2);
        // Both boxes hold only the edges: 0 plain, 6 edged.
        EXPECT_EQ(space->width, e2);
        EXPECT_EQ(wide->height, e2);
    }
}

TEST_F(GlyphCache, AGlyphTheFaceCannotGiveIsBlank) {
    int handle = CreateFontToHandle(nullptr, 16, -1, 0, -1, -1, 0, -1, -1);
    // The fixed-box provider cannot give 0x7F; it still gets a slot with the half-width advance
    // and an empty box.
    ASSERT_EQ(PrepareCharacters(-1, "\x7F", handle, nullptr, nullptr), 0);
    const GlyphSlot* slot = QueryFontEntry(handle)->characterIndex[0x7F].slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->advance, 8);
    EXPECT_EQ(slot->width, 0);
    std::vector<std::string> lines = LogLines();
    int failures = 0;
    // The failure is logged exactly once.
    for (const std::string& line : lines)
        failures += line == "T:" + qvtest::Utf8(u8"GetGlyphOutline 関数が失敗しました");
    EXPECT_EQ(failures, 1);
}

TEST_F(GlyphCache, ResetEmptiesIndexAndSlots) {
    int handle = CreateFontToHandle(nullptr, 16, -1, 2, -1, -1, 0, -1, -1);
    ASSERT_EQ(PrepareCharacters(-1, "xyz", handle, nullptr, nullptr), 0);
    // Reset returns 0 for a valid handle.
    ASSERT_EQ(ResetGlyphCache(handle), 0);
    const FontEntry& font = *QueryFontEntry(handle);
    EXPECT_EQ(font.characterIndex['x'].cached, 0u);
    EXPECT_EQ(font.nextSlot, 0u);
    EXPECT_EQ(font.glyphSlots[0].inUse, 0);
    // Reset numbers the slots 0 to slotCount - 1 and marks the one after them with -1.
    EXPECT_EQ(font.glyphSlots[font.slotCount - 1].position, font.slotCount - 1);
    EXPECT_EQ(font.glyphSlots[font.slotCount].position, -1);
    // An unknown handle returns -1 from reset, and render returns null for handle -1.
    EXPECT_EQ(ResetGlyphCache(handle + 1), -1);
    EXPECT_EQ(RenderGlyphs(-1, 1, nullptr), nullptr);
}

}  // namespace
}  // namespace glyph_cache_test
