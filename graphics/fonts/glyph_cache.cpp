// The glyph cache: square cells in a texture page (with an edge page beside it) or in a
// one-cell-wide column of memory, filled oldest-first with glyph images of the font's face.
#include "graphics/fonts/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "graphics/fonts/font_state.h"
#include "graphics/graph_textures.h"
#include "platform/fonts.h"
#include "system/alloc.h"
#include "system/library.h"
#include "system/log.h"

namespace {

constexpr int kFixedListLength = 256;

// Work lists of PrepareCharacters for strings up to 256 bytes, shared by every font.
struct PrepareBuffers {
    CharacterRecord results[kFixedListLength];
    CharacterRecord newCharacters[kFixedListLength];
    std::uint16_t codes[kFixedListLength];
};
PrepareBuffers g_prepare;

// Edge shapes for edge sizes 2 to 4: the half-width of each row offset from -e to +e.
constexpr int kEdgeHalfWidth2[] = {1, 2, 2, 2, 1};
constexpr int kEdgeHalfWidth3[] = {0, 2, 2, 3, 2, 2, 0};
constexpr int kEdgeHalfWidth4[] = {2, 3, 4, 4, 4, 4, 4, 3, 2};

// Calls visit(i, j) for every offset of the edge shape of size e round a glyph pixel: the four
// orthogonal neighbours for 1, the rows of the tables above for 2 to 4, the full square above.
template <typename Visit>
void ForEachEdgeOffset(int e, Visit visit) {
    if (e <= 0) return;
    if (e == 1) {
        visit(-1, 0);
        visit(1, 0);
        visit(0, -1);
        visit(0, 1);
        return;
    }
    const int* halfWidths = e == 2 ? kEdgeHalfWidth2 : e == 3 ? kEdgeHalfWidth3 : kEdgeHalfWidth4;
    for (int j = -e; j <= e; ++j) {
        int half = e > 4 ? e : halfWidths[j + e];
        for (int i = -half; i <= half; ++i) visit(i, j);
    }
}

// The fetched glyph image: bits (most significant first) or levels 0 to 16, one row per
// rowBytes.
struct GlyphImage {
    const std::uint8_t* pixels;
    std::size_t rowBytes;
    int width;
    int height;
    bool bitmap;

    int Value(int i, int j) const {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(j) * rowBytes;
        if (bitmap) return (row[i >> 3] >> (7 - (i & 7))) & 1;
        return row[i];
    }
};

// Where one glyph goes: the pixel rectangle that the cell's box may touch, already clipped to
// the cache image, and the box's glyph origin (x + e, y + e).
struct CellTarget {
    std::uint8_t* pixels;
    std::size_t pitch;
    int bytesPerPixel;
    int left, top, right, bottom;  // writable pixels, right and bottom exclusive
    int glyphX, glyphY;
    int pageOffset;  // edge page: pixels to the right of the glyph page (texture cache)

    bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    std::uint8_t* At(int x, int y) const {
        return pixels + static_cast<std::size_t>(y) * pitch +
               static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerPixel);
    }
    std::uint32_t Read(int x, int y) const { return ReadPixelValue(At(x, y), bytesPerPixel); }
    void Write(int x, int y, std::uint32_t value) const {
        WritePixelValue(At(x, y), bytesPerPixel, value);
    }
};

// Calls visit(x, y, value) for every glyph pixel whose value is not 0, at its cache position.
template <typename Visit>
void ForEachGlyphPixel(const GlyphImage& glyph, const CellTarget& cell, Visit visit) {
    for (int j = 0; j < glyph.height; ++j)
        for (int i = 0; i < glyph.width; ++i)
            if (int value = glyph.Value(i, j)) visit(cell.glyphX + i, cell.glyphY + j, value);
}

// Calls visit(x, y, value) for every in-bounds edge pixel round every set glyph pixel.
template <typename Visit>
void ForEachEdgePixel(const GlyphImage& glyph, const CellTarget& cell, int e, Visit visit) {
    ForEachGlyphPixel(glyph, cell, [&](int x, int y, int value) {
        ForEachEdgeOffset(e, [&](int i, int j) {
            if (cell.Inside(x + i, y + j)) visit(x + i, y + j, value);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Software cache writers (types 1 to 3 one byte per pixel; type 0 copies rows of bits)

void WriteSoftwareType0(const GlyphImage& glyph, const CellTarget& cell) {
    std::size_t bytes = std::min(glyph.rowBytes, cell.pitch);
    for (int j = 0; j < glyph.height; ++j) {
        int y = cell.glyphY + j;
        if (y < cell.top || y >= cell.bottom) continue;
        std::memcpy(cell.At(0, y), glyph.pixels + static_cast<std::size_t>(j) * glyph.rowBytes,
                    bytes);
    }
}

void WriteSoftwareType1(const GlyphImage& glyph, const CellTarget& cell, int e) {
    ForEachGlyphPixel(glyph, cell, [&](int x, int y, int) {
        if (cell.Inside(x, y)) *cell.At(x, y) = 1;
    });
    ForEachEdgePixel(glyph, cell, e, [&](int x, int y, int) {
        if (*cell.At(x, y) != 1) *cell.At(x, y) = 2;
    });
}

void WriteSoftwareType2(const GlyphImage& glyph, const CellTarget& cell) {
    ForEachGlyphPixel(glyph, cell, [&](int x, int y, int level) {
        if (cell.Inside(x, y)) *cell.At(x, y) = static_cast<std::uint8_t>(level - 1);
    });
}

void WriteSoftwareType3(const GlyphImage& glyph, const CellTarget& cell, int e) {
    ForEachGlyphPixel(glyph, cell, [&](int x, int y, int level) {
        if (cell.Inside(x, y)) *cell.At(x, y) |= static_cast<std::uint8_t>(level - 1);
    });
    ForEachEdgePixel(glyph, cell, e, [&](int x, int y, int level) {
        std::uint8_t& pixel = *cell.At(x, y);
        int high = std::max(pixel >> 4, level - 1);
        pixel = static_cast<std::uint8_t>((pixel & 0x0F) | high << 4);
    });
}

// ---------------------------------------------------------------------------------------------
// Texture cache writers: white pixels whose alpha carries the glyph

struct TexturePixels {
    std::uint32_t white;
    std::uint32_t alpha;
    int levelShift;  // alpha shift + alpha width - 4
    std::uint32_t depthMask;

    // A coverage level 0-16 as a pixel: white with alpha level - 1 at the top of the alpha
    // field ((level << shift) - 1 carries into the colour bits below it, all of them set).
    std::uint32_t Level(int level) const {
        if (level <= 0) return white;
        std::uint32_t shifted = levelShift >= 0 ? static_cast<std::uint32_t>(level) << levelShift
                                                : static_cast<std::uint32_t>(level) >> -levelShift;
        return (white | (shifted - 1)) & depthMask;
    }
};

TexturePixels TexturePixelsOf(const ColorFormat& format) {
    return TexturePixels{format.redMask | format.greenMask | format.blueMask, format.alphaMask,
                         format.alphaShift + format.alphaWidth - 4, DepthMask(format.bitDepth)};
}

void WriteTextureType0(const GlyphImage& glyph, const CellTarget& cell, const TexturePixels& px) {
    for (int j = 0; j < glyph.height; ++j)
        for (int i = 0; i < glyph.width; ++i) {
            int x = cell.glyphX + i, y = cell.glyphY + j;
            if (cell.Inside(x, y)) cell.Write(x, y, px.white | (glyph.Value(i, j) ? px.alpha : 0));
        }
}

void WriteTextureType2(const GlyphImage& glyph, const CellTarget& cell, const TexturePixels& px) {
    for (int j = 0; j < glyph.height; ++j)
        for (int i = 0; i < glyph.width; ++i) {
            int x = cell.glyphX + i, y = cell.glyphY + j;
            if (cell.Inside(x, y)) cell.Write(x, y, px.Level(glyph.Value(i, j)));
        }
}

void WriteTextureType1(const GlyphImage& glyph, const CellTarget& cell, int e,
                       const TexturePixels& px) {
    ForEachGlyphPixel(glyph, cell, [&](int x, int y, int) {
        if (cell.Inside(x, y)) cell.Write(x, y, px.white | px.alpha);
    });
    ForEachEdgePixel(glyph, cell, e, [&](int x, int y, int) {
        int edgeX = x + cell.pageOffset;
        if ((cell.Read(edgeX, y) & px.alpha) == 0) cell.Write(edgeX, y, px.white | px.alpha);
    });
}

void WriteTextureType3(const GlyphImage& glyph, const CellTarget& cell, int e,
                       const TexturePixels& px) {
    // Levels first, on both pages; the edge combines coverage: E = 16 - (16 - E)(16 - L) / 16.
    ForEachGlyphPixel(glyph, cell, [&](int x, int y, int level) {
        if (cell.Inside(x, y)) cell.Write(x, y, static_cast<std::uint32_t>(level));
    });
    ForEachEdgePixel(glyph, cell, e, [&](int x, int y, int level) {
        int edgeX = x + cell.pageOffset;
        int edge = static_cast<int>(cell.Read(edgeX, y));
        cell.Write(edgeX, y, static_cast<std::uint32_t>((256 - (16 - edge) * (16 - level)) >> 4));
    });
    int right = std::min(cell.right, cell.glyphX + glyph.width + e);
    int bottom = std::min(cell.bottom, cell.glyphY + glyph.height + e);
    for (int y = cell.top; y < bottom; ++y)
        for (int x = cell.left; x < right; ++x) {
            cell.Write(x, y, px.Level(static_cast<int>(cell.Read(x, y))));
            int edgeX = x + cell.pageOffset;
            cell.Write(edgeX, y, px.Level(static_cast<int>(cell.Read(edgeX, y))));
        }
}

// ---------------------------------------------------------------------------------------------

// The cell of a slot position: its top-left pixel (one in from the cell's corner).
void CellCorner(const FontEntry& font, int position, int* x, int* y) {
    *x = position / font.rows * font.cellSize + 1;
    *y = position % font.rows * font.cellSize + 1;
}

// The square a cell's writes may touch, clipped to the cache image's page.
CellTarget CellTargetOf(FontEntry& font, int cellX, int cellY, int width, int height) {
    CellTarget cell{};
    int e = FontEdge(font);
    int pageWidth, imageHeight;
    if (font.textureMode) {
        cell.pixels = static_cast<std::uint8_t*>(font.cacheImage.pixels);
        cell.pitch = static_cast<std::size_t>(font.cacheImage.pitch);
        cell.bytesPerPixel = font.cacheImage.format.bytesPerPixel;
        pageWidth = font.cacheWidth;
        imageHeight = font.cacheImage.height;
        cell.pageOffset = font.cacheWidth;
    } else {
        cell.pixels = font.softwareCache;
        cell.pitch = font.softwarePitch;
        cell.bytesPerPixel = 1;
        pageWidth = font.softwareBits == 8 ? static_cast<int>(font.softwarePitch) : 0;
        imageHeight = font.cacheHeight;
    }
    cell.left = cellX;
    cell.top = cellY;
    cell.right = std::min(cellX + width, pageWidth);
    cell.bottom = std::min(cellY + height, imageHeight);
    cell.glyphX = cellX + e;
    cell.glyphY = cellY + e;
    return cell;
}

void ClearCell(FontEntry& font, int cellX, int cellY) {
    int cell = font.cellSize;
    if (font.textureMode) {
        CellTarget target = CellTargetOf(font, cellX, cellY, cell, cell);
        std::size_t bytes = static_cast<std::size_t>(std::max(target.right - target.left, 0)) *
                            static_cast<std::size_t>(target.bytesPerPixel);
        bool edged = font.type & kFontTypeEdge;
        for (int y = target.top; y < target.bottom; ++y) {
            std::memset(target.At(target.left, y), 0, bytes);
            if (edged) std::memset(target.At(target.left + target.pageOffset, y), 0, bytes);
        }
    } else {
        int last = std::min(cellY + cell, font.cacheHeight);
        if (last > cellY) {
            std::memset(font.softwareCache + static_cast<std::size_t>(cellY) * font.softwarePitch,
                        0, static_cast<std::size_t>(last - cellY) * font.softwarePitch);
        }
    }
}

void WriteGlyph(FontEntry& font, const GlyphImage& glyph, const CellTarget& cell) {
    int e = FontEdge(font);
    if (!font.textureMode) {
        switch (font.type) {
            case 0:
                WriteSoftwareType0(glyph, cell);
                break;
            case 1:
                WriteSoftwareType1(glyph, cell, e);
                break;
            case 2:
                WriteSoftwareType2(glyph, cell);
                break;
            default:
                WriteSoftwareType3(glyph, cell, e);
                break;
        }
        return;
    }
    TexturePixels pixels = TexturePixelsOf(font.cacheImage.format);
    switch (font.type) {
        case 0:
            WriteTextureType0(glyph, cell, pixels);
            break;
        case 1:
            WriteTextureType1(glyph, cell, e, pixels);
            break;
        case 2:
            WriteTextureType2(glyph, cell, pixels);
            break;
        default:
            WriteTextureType3(glyph, cell, e, pixels);
            break;
    }
}

// Copies a rectangle of the cache image to the same place of the cache graph, kept inside its
// page (a cell of the last column reaches one pixel past it).
void TransferChangedRect(FontEntry& font, int x, int y, int width, int height) {
    int pageRight = x < font.cacheWidth ? font.cacheWidth : 2 * font.cacheWidth;
    IntRect rect{x, y, std::min(x + width, pageRight), std::min(y + height, font.cacheHeight)};
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    TransferImageToTexture(font.cacheGraph, 0, nullptr, nullptr, &rect, x, y, 0, &font.cacheImage,
                           nullptr, 0, 0, 0);
}

// A double-byte character as the face is asked for it: first byte * 256 + second.
unsigned FaceCode(std::uint16_t code) {
    return code >= 0x100 ? static_cast<unsigned>((code & 0xFF) << 8 | code >> 8) : code;
}

// Takes the oldest slot for the character and points index and slot at each other.
GlyphSlot& TakeSlot(FontEntry& font, std::uint16_t code) {
    GlyphSlot& slot = font.glyphSlots[font.nextSlot];
    if (slot.inUse) {
        slot.indexEntry->cached = 0;
        slot.indexEntry->slot = nullptr;
        slot.inUse = 0;
    }
    CharacterIndexEntry& entry = font.characterIndex[code];
    entry.cached = 1;
    entry.slot = &slot;
    slot.indexEntry = &entry;
    slot.inUse = 1;
    return slot;
}

void RenderOneGlyph(FontEntry& font, const platform::FontMetrics& metrics,
                    platform::GlyphFormat format, std::uint16_t code) {
    GlyphSlot& slot = TakeSlot(font, code);
    int cellX, cellY;
    CellCorner(font, slot.position, &cellX, &cellY);
    ClearCell(font, cellX, cellY);

    unsigned faceCode = FaceCode(code);
    platform::GlyphMetrics glyph{};
    std::int64_t size = platform::QueryGlyph(font.fontObject, faceCode, format, &glyph, nullptr, 0);
    slot.xOffset = 0;
    slot.yOffset = 0;
    slot.advance = static_cast<std::int16_t>(glyph.cellIncX);
    slot.width = 0;
    slot.height = 0;
    bool blank = faceCode == 0x20 || faceCode == 0x8140 || size == 0 || glyph.blackBoxY <= 0;
    std::uint8_t* buffer = nullptr;
    std::size_t rowBytes = 0;
    if (size > 0 && !blank) {
        rowBytes = static_cast<std::size_t>(size / glyph.blackBoxY) & ~std::size_t{3};
        buffer = static_cast<std::uint8_t*>(
            QV_ALLOC_ZERO(static_cast<std::size_t>(size) + 2 * rowBytes));
        if (!buffer) FatalExit("アンチエイリアス文字取得用バッファの確保に失敗しました");
        size = platform::QueryGlyph(font.fontObject, faceCode, format, &glyph, buffer + rowBytes,
                                    static_cast<std::size_t>(size));
    }
    if (size < 0) {
        // A glyph the face cannot give is drawn blank with a typical advance, never fatal.
        WriteLog("GetGlyphOutline 関数が失敗しました\n");
        slot.advance = static_cast<std::int16_t>(faceCode >= 0x100 ? font.size : font.size / 2);
    } else if (!blank) {
        int e2 = 2 * FontEdge(font);
        int cell = font.cellSize;
        slot.xOffset = static_cast<std::int16_t>(glyph.originX);
        slot.yOffset = static_cast<std::int16_t>(metrics.ascent - glyph.originY);
        slot.advance = static_cast<std::int16_t>(glyph.cellIncX);
        // A box larger than the cell is cut to it, so no glyph reaches a neighbour's cell.
        slot.width = static_cast<std::int16_t>(std::min(glyph.blackBoxX + e2, cell) - e2);
        slot.height = static_cast<std::int16_t>(std::min(glyph.blackBoxY + e2, cell) - e2);
        GlyphImage image{buffer + rowBytes, rowBytes, std::max<int>(slot.width, 0),
                         std::max<int>(slot.height, 0), format == platform::GlyphFormat::kBitmap};
        WriteGlyph(font, image, CellTargetOf(font, cellX, cellY, cell, cell));
        if (font.textureMode) {
            if (e2 == 0) {
                TransferChangedRect(font, cellX, cellY, cell, cell);
            } else {
                int width = slot.width + e2, height = slot.height + e2;
                TransferChangedRect(font, cellX, cellY, width, height);
                TransferChangedRect(font, cellX + font.cacheWidth, cellY, width, height);
            }
        }
    }
    FreeTracked(buffer);
    int e2 = 2 * FontEdge(font);
    slot.advance = static_cast<std::int16_t>(slot.advance + e2);
    slot.width = static_cast<std::int16_t>(slot.width + e2);
    slot.height = static_cast<std::int16_t>(slot.height + e2);
    if (++font.nextSlot >= static_cast<std::uint32_t>(font.slotCount)) font.nextSlot = 0;
}

}  // namespace

int ResetGlyphCache(int fontHandle) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    std::memset(font->characterIndex, 0, sizeof(font->characterIndex));
    std::memset(font->glyphSlots, 0, sizeof(font->glyphSlots));
    for (int i = 0; i < font->slotCount; ++i) font->glyphSlots[i].position = i;
    font->glyphSlots[font->slotCount].position = -1;
    font->nextSlot = 0;
    return 0;
}

int IsMultiByteLead(const unsigned char* byte, int charsetIndex) {
    unsigned value = *byte;
    if (charsetIndex == 2) return value >= 0x80 ? 1 : 0;
    return ((value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC)) ? 1 : 0;
}

int PrepareCharacters(int maxLength, const char* text, int fontHandle, CharacterRecord* records,
                      int* characterCount) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    int length = static_cast<int>(std::strlen(text));
    if (maxLength != -1 && maxLength < length) length = maxLength;

    CharacterRecord* newCharacters = g_prepare.newCharacters;
    std::uint16_t* codes = g_prepare.codes;
    void* allocation = nullptr;
    if (length > kFixedListLength) {
        allocation = QV_ALLOC(static_cast<std::size_t>(length) * 8);
        if (!allocation) return -1;
        // Codes first, so they stay 2-byte aligned; the 3-byte records need no alignment.
        codes = static_cast<std::uint16_t*>(allocation);
        newCharacters = reinterpret_cast<CharacterRecord*>(static_cast<std::uint8_t*>(allocation) +
                                                           static_cast<std::size_t>(length) * 2);
    }
    // Without a caller's array the results go over the new-character list: a character's new
    // entry never lies behind its result entry.
    CharacterRecord* results = records ? records : newCharacters;

    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int used = 0, count = 0, newCount = 0;
    while (used < length) {
        std::uint16_t code = bytes[used];
        if (IsMultiByteLead(bytes + used, font->charsetIndex)) {
            // A lead byte last within the length takes the byte after it (the terminator).
            code = static_cast<std::uint16_t>(bytes[used] | bytes[used + 1] << 8);
            used += 2;
        } else {
            used += 1;
        }
        CharacterRecord record{code, 0};
        CharacterIndexEntry& entry = font->characterIndex[code];
        if (!entry.cached && newCount < font->slotCount) {
            entry.cached = 1;  // a temporary mark against duplicates
            codes[newCount] = code;
            newCharacters[newCount] = record;
            ++newCount;
        }
        results[count++] = record;
    }
    for (int i = 0; i < newCount; ++i) font->characterIndex[codes[i]].cached = 0;
    if (newCount > 0) RenderGlyphs(fontHandle, newCount, newCharacters);
    if (characterCount) *characterCount = count;
    FreeTracked(allocation);
    return 0;
}

GlyphSlot* RenderGlyphs(int fontHandle, int count, const CharacterRecord* records) {
    // No setting of the system suppresses drawing, so only the handle can refuse.
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return nullptr;
    platform::FontMetrics metrics;
    platform::QueryFontMetrics(font->fontObject, &metrics);
    platform::GlyphFormat format = (font->type & kFontTypeAntialias)
                                       ? platform::GlyphFormat::kGray4
                                       : platform::GlyphFormat::kBitmap;
    GlyphSlot* last = nullptr;
    for (int i = 0; i < count; ++i) {
        last = &font->glyphSlots[font->nextSlot];
        RenderOneGlyph(*font, metrics, format, records[i].code);
    }
    return last;
}
