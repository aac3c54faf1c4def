// The font component's records and its one state block, shared by the handle code and the
// glyph cache; not part of the public interface.
#pragma once

#include <cstdint>

#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/glyph_cache.h"
#include "pixels/graph_image.h"

namespace platform {
struct FontFace;
}

constexpr int kGlyphSlotRecords = 2025;
constexpr int kMaxGlyphSlots = 2024;
constexpr int kCharacterCodes = 65536;

struct CharacterIndexEntry;

struct GlyphSlot {
    std::uint16_t inUse;
    std::int16_t xOffset;  // from the pen position to the box's left edge
    std::int16_t yOffset;  // from the line's top to the box's top
    std::int16_t advance;
    std::int32_t position;  // cell number in the cache
    std::int16_t width;
    std::int16_t height;
    CharacterIndexEntry* indexEntry;
};

struct CharacterIndexEntry {
    std::uint32_t cached;
    GlyphSlot* slot;
};

struct FontEntry {
    std::uint32_t check;
    int* lostFlag;
    GlyphSlot glyphSlots[kGlyphSlotRecords];
    CharacterIndexEntry characterIndex[kCharacterCodes];
    std::uint32_t nextSlot;
    int slotCount;
    std::uint8_t* softwareCache;
    std::uint32_t softwarePitch;
    std::uint32_t softwareBits;  // 1 or 8
    char faceName[256];
    int thickness;
    int size;
    int height;
    int italic;
    int spacing;
    int cellSize;
    platform::FontFace* fontObject;
    std::uint32_t type;
    int charsetIndex;
    int edgeSize;
    int cacheWidth;
    int cacheHeight;
    int rows;
    int cacheGraph;
    int edgeCacheGraph;
    int rebuildFlag;
    GraphImage cacheImage;
    int textureMode;
};

// The settings the default font is made from.
struct DefaultFontSettings {
    int handle = -1;
    char faceName[256] = {};
    int size = 16;
    int thickness = 6;
    int type = 0;
    int charsetIndex = 1;
    int edgeSize = 1;
    int italic = 0;
    int spacing = 0;
};

struct FontSystemState {
    FontEntry* slots[kFontHandleLimit] = {};
    int checkCounter = 0;
    DefaultFontSettings defaults;
};

extern FontSystemState g_fonts;

// The font's edge size when its type draws edges, else 0.
inline int FontEdge(const FontEntry& font) {
    return (font.type & kFontTypeEdge) ? font.edgeSize : 0;
}

// Whether new fonts keep their glyphs in a texture: while the Direct3D path is in use.
int FontScreenUsesDirect3D();
