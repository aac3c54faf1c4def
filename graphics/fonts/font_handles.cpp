// Font handles: creation with its metrics and cache sizing, release, the default font, and the
// start, reset, end and re-creation of the whole table.
#include "graphics/fonts/font_handles.h"

#include <cstring>

#include "graphics/draw_settings.h"
#include "graphics/fonts/font_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/screen.h"
#include "platform/fonts.h"
#include "system/alloc.h"
#include "system/library_handle.h"
#include "system/log.h"
#include "system/window.h"

// The one state block: entries indexed by handle slot, the counter that new handles take their
// check from, and the default font's settings. Every function here reaches fonts only through it.
FontSystemState g_fonts;

namespace {

// The system's default face; an empty face name asks for it first.
constexpr const char* kDefaultFaceName = "ＭＳ ゴシック";
// Indexed by a font's charsetIndex 0 to 2; CreateFontToHandle clamps any other index to 0 before
// reading it.
constexpr int kCharsetValues[3] = {platform::kCharsetDefault, platform::kCharsetShiftJis,
                                   platform::kCharsetHangul};

// The software cache holds about 320 KiB of one-byte pixels, in 20 to 2024 cells.
constexpr int kSoftwareCachePixels = 327680;
constexpr int kMinSoftwareSlots = 20;
// The texture page's starting edge and the fewest cells a texture page must hold; SizeTextureCache
// grows the page until it holds that many.
constexpr int kTexturePageEdge = 512;
constexpr int kMinTextureSlots = 10;

// Code page 949 picks index 2 (the Hangul entry of kCharsetValues); any other code page picks
// index 1 (Shift-JIS). Used when a caller passes -1.
int DefaultCharsetIndex() {
    return platform::OemCodePage() == 949 ? 2 : 1;
}

// The kind and slot range are checked first; then the slot must be occupied and its entry's check
// must match. A handle whose slot was released, or refilled with another check, therefore resolves
// to -1.
int SlotOfHandle(int handle) {
    int slot = HandleSlotOfKind(handle, kHandleKindFont, kFontHandleLimit);
    if (slot < 0 || !g_fonts.slots[slot]) return -1;
    if (!HandleCheckMatches(g_fonts.slots[slot]->check, handle)) return -1;
    return slot;
}

// The height is the font's size as given, and thickness maps to weight in hundreds, e.g. 6 becomes
// 600.
platform::FontFace* OpenFace(const char* faceName, const FontEntry& font, int charset, int italic) {
    platform::FontRequest request;
    request.faceName = faceName;
    request.height = font.size;
    request.weight = font.thickness * 100;
    request.italic = italic;
    request.charset = charset;
    return platform::OpenFont(request);
}

// Three tries, as the system's font mapper is asked: the named face in the wanted character
// set, then the default set, then Shift-JIS; for no name the default face, then the default
// face upright in the default set, then any face.
platform::FontFace* CreateFace(const FontEntry& font, int charset) {
    platform::FontFace* face = nullptr;
    if (font.faceName[0] != '\0') {
        face = OpenFace(font.faceName, font, charset, font.italic);
        if (!face) face = OpenFace(font.faceName, font, platform::kCharsetDefault, font.italic);
        if (!face) face = OpenFace(font.faceName, font, platform::kCharsetShiftJis, font.italic);
        if (!face) WriteLog("指定のフォントの作成に失敗しました\n");
    } else {
        face = OpenFace(kDefaultFaceName, font, charset, font.italic);
        if (!face) face = OpenFace(kDefaultFaceName, font, platform::kCharsetDefault, 0);
        if (!face) face = OpenFace(nullptr, font, platform::kCharsetDefault, 0);
        if (!face) WriteLog("フォントの作成に失敗しました\n");
    }
    return face;
}

// Cell and line height from the face's metrics.
void SetFontMetrics(FontEntry& font, const platform::FontMetrics& metrics) {
    // Example with maxCharWidth 16, height 19 and no edge: cell (16 + 2 + 7) / 8 * 8 = 24, and
    // height 19 is rounded up to even, 20, so cellSize stays 24. With edge size 2, edges = 4: cell
    // 29 / 8 * 8 = 24, and height 23 becomes 24.
    int edges = (font.type & kFontTypeEdge) ? font.edgeSize * 2 : 0;
    font.cellSize = (metrics.maxCharWidth + 2 + edges + 7) / 8 * 8;
    font.height = metrics.height + edges;
    if (font.height & 1) ++font.height;
    if (font.cellSize < font.height) font.cellSize = font.height;
}

int SizeSoftwareCache(FontEntry& font) {
    int cell = font.cellSize;
    // Example: cell 24 gives 327680 / 576 = 568 slots and cacheHeight 13632. Cell 8 gives 5120
    // slots, cut to 2024. Cell 200 gives 8 slots, raised to 20.
    int slots = kSoftwareCachePixels / (cell * cell);
    if (slots < kMinSoftwareSlots) slots = kMinSoftwareSlots;
    if (slots > kMaxGlyphSlots) slots = kMaxGlyphSlots;
    font.slotCount = slots;
    font.cacheHeight = slots * cell;
    font.cacheWidth = cell;
    font.rows = slots;
    // Type 0 keeps one bit per pixel, so a 24-pixel cell row takes 3 bytes; the other types keep
    // one byte per pixel, 24 bytes.
    font.softwareBits = font.type == 0 ? 1 : 8;
    font.softwarePitch = (static_cast<std::uint32_t>(cell) * font.softwareBits + 7) / 8;
    font.softwareCache =
        static_cast<std::uint8_t*>(QV_ALLOC_ZERO(font.softwarePitch * font.cacheHeight));
    if (!font.softwareCache) {
        WriteLog("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
        return -1;
    }
    return 0;
}

// The texture page starts at 512 square and doubles (the narrower side first) until it holds
// ten cells.
void SizeTextureCache(FontEntry& font) {
    int cell = font.cellSize;
    int width = kTexturePageEdge, height = kTexturePageEdge;
    // Example: cell 24 fits 21 * 21 = 441 cells in the 512 square. Cell 200 fits only 2 * 2 = 4,
    // so width doubles to 1024, giving 2 * 5 = 10 cells and 2 rows.
    int slots = (width / cell) * (width / cell);
    while (slots < kMinTextureSlots) {
        if (width > height)
            height *= 2;
        else
            width *= 2;
        slots = (height / cell) * (width / cell);
    }
    // Example: cell 8 fits 64 * 64 = 4096 cells, cut to 2024, while rows stays 64.
    font.slotCount = slots > kMaxGlyphSlots ? kMaxGlyphSlots : slots;
    font.rows = height / cell;
    font.cacheWidth = width;
    font.cacheHeight = height;
}

// The cache image in the texture's 16-bit format: 4-bit alpha for anti-aliased types, one bit
// otherwise; both pages side by side for edged types.
int MakeCacheImage(FontEntry& font) {
    bool antialias = font.type & kFontTypeAntialias;
    const ColorFormat* format = QueryTextureColorFormat(antialias ? 1 : 0, antialias ? 0 : 1, 0, 0);
    if (!format) return -1;
    GraphImage& image = font.cacheImage;
    image.format = *format;
    // Example: a 512 square page, edged, at 2 bytes per pixel is 1024 wide with pitch 2048, so
    // 1,048,576 bytes are allocated.
    image.width = font.cacheWidth * ((font.type & kFontTypeEdge) ? 2 : 1);
    image.height = font.cacheHeight;
    image.pitch = format->bytesPerPixel * image.width;
    image.mipmapCount = 0;
    image.pixels = QV_ALLOC_ZERO(static_cast<std::size_t>(image.pitch) *
                                 static_cast<std::size_t>(image.height));
    if (!image.pixels) {
        WriteLog("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
        return -1;
    }
    return 0;
}

// Drops the cache graph and its edge page; a handle already deleted from outside is refused.
void ReleaseCacheGraphs(FontEntry& font) {
    if (font.cacheGraph >= 0) {
        // The flag is the font's own; its release is not a deletion from outside.
        SetGraphDeleteFlagPointer(font.cacheGraph, nullptr);
        ReleaseGraph(font.cacheGraph);
    }
    if (font.edgeCacheGraph >= 0) ReleaseGraph(font.edgeCacheGraph);
    font.cacheGraph = -1;
    font.edgeCacheGraph = -1;
}

// The failure path after the entry is in its slot: release it by slot with check 0.
int FailCreation(FontEntry* font, int slot) {
    // The handle rebuilt with check 0 matches the entry only after this line. ReleaseFontHandle
    // then undoes whatever creation had set up: the face, the memory, the graphs and the slot.
    font->check = 0;
    ReleaseFontHandle(MakeLibraryHandle(kHandleKindFont, 0, slot));
    return -1;
}

}  // namespace

// Read once per font at creation into textureMode; a font keeps that mode until it is made again,
// e.g. by RecreateAllFonts.
int FontScreenUsesDirect3D() {
    return IsDirect3DInUse();
}

int CreateFontToHandle(const char* faceName, int size, int thickness, int type, int charsetIndex,
                       int edgeSize, int italic, int slot, int check) {
    if (IsQuitPending()) return -1;
    if (type == -1) type = 0;
    // The edge bit comes from the caller's edge size before the -1 defaults apply. A defaulted
    // edge size of 1 therefore draws no edge unless the type already had the bit.
    if (edgeSize > 1) type |= kFontTypeEdge;
    if (size == -1) size = 16;
    if (thickness == -1) thickness = 6;
    if (edgeSize == -1) edgeSize = 1;
    if (charsetIndex == -1) charsetIndex = DefaultCharsetIndex();
    // Out-of-range sets read as the default one rather than indexing past the table.
    if (charsetIndex < 0 || charsetIndex > 2) charsetIndex = 0;

    // An explicit slot must be in range and free. Otherwise the first free slot is taken, and a
    // full table of 40 is refused.
    if (slot != -1) {
        if (slot < 0 || slot >= kFontHandleLimit || g_fonts.slots[slot]) return -1;
    } else {
        for (slot = 0; slot < kFontHandleLimit && g_fonts.slots[slot]; ++slot) {
        }
        if (slot == kFontHandleLimit) {
            WriteLogFormat("作成できるフォントハンドル数 %d の限界を超えました", kFontHandleLimit);
            return -1;
        }
    }

    // The allocation is zeroed, so every pointer, count and rebuildFlag starts at 0. The graph
    // handles are set to -1 because ReleaseCacheGraphs releases any value from 0 up.
    auto* font = static_cast<FontEntry*>(QV_ALLOC_ZERO(sizeof(FontEntry)));
    if (!font) {
        WriteLog("フォント管理用メモリ領域の確保に失敗しました\n");
        return -1;
    }
    font->cacheGraph = -1;
    font->edgeCacheGraph = -1;

    // At an 8-bit colour depth the anti-alias bit is dropped, so the font renders as type 0 or 1.
    if (QueryColorDepth() == 8) type &= ~kFontTypeAntialias;
    font->size = size;
    font->type = static_cast<std::uint32_t>(type);
    font->thickness = thickness;
    font->edgeSize = edgeSize;
    font->italic = italic;
    font->spacing = 0;
    // A re-creation's check is masked into range. A new handle takes the counter, which wraps to 0
    // at kHandleCheckLimit.
    if (check != -1) {
        font->check = static_cast<std::uint32_t>(check) & (kHandleCheckLimit - 1);
    } else {
        font->check = static_cast<std::uint32_t>(g_fonts.checkCounter);
        if (++g_fonts.checkCounter >= kHandleCheckLimit) g_fonts.checkCounter = 0;
    }
    font->textureMode = FontScreenUsesDirect3D();
    // In its slot before anything can fail, so the failure path releases it by handle.
    g_fonts.slots[slot] = font;

    if (faceName) {
        std::strncpy(font->faceName, faceName, sizeof(font->faceName) - 1);
    }
    font->fontObject = CreateFace(*font, kCharsetValues[charsetIndex]);
    if (!font->fontObject) return FailCreation(font, slot);
    platform::FontMetrics metrics;
    platform::QueryFontMetrics(font->fontObject, &metrics);
    // Cell and line sizes must be known before either cache is sized.
    SetFontMetrics(*font, metrics);

    // The handle pairs the entry's check with its slot, so check must not change after this or the
    // handle stops resolving.
    int handle = MakeLibraryHandle(kHandleKindFont, static_cast<int>(font->check), slot);
    if (font->textureMode) {
        SizeTextureCache(*font);
        // A rebuildFlag of 1 makes RebuildFontCacheGraph build the graphs; with 0 it returns at
        // once.
        font->rebuildFlag = 1;
        if (RebuildFontCacheGraph(handle) != 0) {
            WriteLog("テクスチャ文字キャッシュの作成に失敗しました\n");
            // The graphs made before the failure go with the texture mode.
            ReleaseCacheGraphs(*font);
            font->rebuildFlag = 0;
            // Clearing textureMode drops into the software block below, which resizes the cache
            // for memory and overwrites the texture sizing.
            font->textureMode = 0;
        } else if (MakeCacheImage(*font) != 0) {
            return FailCreation(font, slot);
        }
    }
    if (!font->textureMode) {
        if (SizeSoftwareCache(*font) != 0) return FailCreation(font, slot);
        // Here rebuildFlag is 0, so the call returns 0 once the handle resolves and makes no
        // graph.
        if (RebuildFontCacheGraph(handle) != 0) {
            WriteLog("フォント用描画スクリーンの作成に失敗しました\n");
            return FailCreation(font, slot);
        }
    }

    // Must come after slotCount is final: it numbers the cells 0 to slotCount - 1 and marks the
    // record past them with -1.
    ResetGlyphCache(handle);
    // Stored after clamping, so RefreshDefaultFont compares against the index actually in use.
    font->charsetIndex = charsetIndex;
    font->lostFlag = nullptr;
    return handle;
}

int ReleaseFontHandle(int fontHandle) {
    // An unknown or stale handle is refused with -1 and changes nothing.
    int slot = SlotOfHandle(fontHandle);
    if (slot < 0) return -1;
    FontEntry* font = g_fonts.slots[slot];
    platform::CloseFont(font->fontObject);
    font->fontObject = nullptr;
    FreeTracked(font->softwareCache);
    font->softwareCache = nullptr;
    ReleaseCacheGraphs(*font);
    FreeTracked(font->cacheImage.pixels);
    font->cacheImage.pixels = nullptr;
    // The registered flag is raised after the face, memory and graphs are gone, just before the
    // entry itself is freed.
    if (font->lostFlag) *font->lostFlag = 1;
    FreeTracked(font);
    g_fonts.slots[slot] = nullptr;
    return 0;
}

int SetFontLostFlagPointer(int fontHandle, int* flag) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    font->lostFlag = flag;
    if (flag) *flag = 0;
    return 0;
}

FontEntry* QueryFontEntry(int fontHandle) {
    int slot = SlotOfHandle(fontHandle);
    return slot < 0 ? nullptr : g_fonts.slots[slot];
}

int SetFontSpace(int spacing, int fontHandle) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    font->spacing = spacing;
    return 0;
}

int QueryFontInfo(char* faceName, int* size, int* thickness, int fontHandle) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    if (faceName) std::strcpy(faceName, font->faceName);
    if (size) *size = font->size;
    if (thickness) *thickness = font->thickness;
    return 0;
}

int QueryFontSize(int fontHandle) {
    FontEntry* font = QueryFontEntry(fontHandle);
    return font ? font->size : -1;
}

int CheckFontHandle(int fontHandle) {
    return QueryFontEntry(fontHandle) ? 1 : 0;
}

int QueryDefaultFontHandle() {
    return g_fonts.defaults.handle;
}

int ChangeDefaultFontSize(int size) {
    // The unsigned comparison matches -1, which restores the default of 16; the thickness and type
    // setters below restore 6 and 0 the same way.
    g_fonts.defaults.size = static_cast<unsigned>(size) == 0xFFFFFFFFu ? 16 : size;
    return RefreshDefaultFont();
}

int ChangeDefaultFontThickness(int thickness) {
    g_fonts.defaults.thickness = static_cast<unsigned>(thickness) == 0xFFFFFFFFu ? 6 : thickness;
    return RefreshDefaultFont();
}

int ChangeDefaultFontType(int type) {
    g_fonts.defaults.type = static_cast<unsigned>(type) == 0xFFFFFFFFu ? 0 : type;
    return RefreshDefaultFont();
}

int ChangeDefaultFontSizeThickness(const char*, int size, int thickness) {
    g_fonts.defaults.size = size == -1 ? 16 : size;
    g_fonts.defaults.thickness = thickness == -1 ? 6 : thickness;
    return RefreshDefaultFont();
}

// The default font is rebuilt only when its handle no longer resolves or one stored setting
// differs from the entry. Spacing is not compared, but it is applied again after every rebuild.
int RefreshDefaultFont() {
    DefaultFontSettings& defaults = g_fonts.defaults;
    FontEntry* font = QueryFontEntry(defaults.handle);
    if (font && std::strcmp(font->faceName, defaults.faceName) == 0 &&
        font->type == static_cast<std::uint32_t>(defaults.type) && font->size == defaults.size &&
        font->thickness == defaults.thickness && font->charsetIndex == defaults.charsetIndex &&
        font->edgeSize == defaults.edgeSize && font->italic == defaults.italic) {
        return 0;
    }
    // A -1 or stale handle is refused here with no effect.
    ReleaseFontHandle(defaults.handle);
    // Without the edge bit, -1 lets CreateFontToHandle default the edge size to 1 and leaves the
    // bit clear.
    int edgeSize = (defaults.type & kFontTypeEdge) ? defaults.edgeSize : -1;
    defaults.handle =
        CreateFontToHandle(defaults.faceName, defaults.size, defaults.thickness, defaults.type,
                           defaults.charsetIndex, edgeSize, defaults.italic, -1, -1);
    // If creation failed the handle is -1, and SetFontSpace refuses it.
    SetFontSpace(defaults.spacing, defaults.handle);
    return 0;
}

int StartFontSystem() {
    WriteLog("フォントの初期化を行います\n");
    IndentLog();
    char faceName[256] = {};
    int size = 16, thickness = 6, type = -1, charsetIndex = -1, edgeSize = -1, italic = 0;
    // The current default font's settings are read before the table is emptied, so the new default
    // repeats them. With no default font, size 16, thickness 6 and -1 for the rest take
    // CreateFontToHandle's defaults, and an empty name picks the default face.
    FontEntry* font = QueryFontEntry(g_fonts.defaults.handle);
    if (font) {
        std::memcpy(faceName, font->faceName, sizeof(faceName));
        size = font->size;
        thickness = font->thickness;
        type = static_cast<int>(font->type);
        charsetIndex = font->charsetIndex;
        edgeSize = font->edgeSize;
        italic = font->italic;
    }
    // Every other handle is released, raising any registered lost flags; only the default font is
    // made again.
    for (int slot = 0; slot < kFontHandleLimit; ++slot) {
        if (g_fonts.slots[slot]) {
            ReleaseFontHandle(MakeLibraryHandle(
                kHandleKindFont, static_cast<int>(g_fonts.slots[slot]->check), slot));
        }
    }
    g_fonts.defaults.handle =
        CreateFontToHandle(faceName, size, thickness, type, charsetIndex, edgeSize, italic, -1, -1);
    OutdentLog();
    WriteLog("フォントの初期化は正常に終了しました\n");
    return 0;
}

int ResetFontSystem() {
    // Fonts still alive are released, not dropped, so a start without an end leaks nothing.
    for (int slot = 0; slot < kFontHandleLimit; ++slot) {
        if (g_fonts.slots[slot]) {
            ReleaseFontHandle(MakeLibraryHandle(
                kHandleKindFont, static_cast<int>(g_fonts.slots[slot]->check), slot));
        }
    }
    // Once the defaults are reset the handle is -1, so StartFontSystem finds no font to copy and
    // builds from its fixed values.
    g_fonts.checkCounter = 0;
    g_fonts.defaults = DefaultFontSettings{};
    return StartFontSystem();
}

int EndFontSystem() {
    // StartFontSystem empties the table and makes a fresh default font, which the next line
    // releases, leaving no font in the table.
    StartFontSystem();
    ReleaseFontHandle(g_fonts.defaults.handle);
    return 0;
}

// Each live font is released and made again in the same slot with the same check, so existing
// handle values keep resolving. The texture mode and caches follow the current device, and spacing
// is restored only if creation succeeded.
int RecreateAllFonts() {
    for (int slot = 0; slot < kFontHandleLimit; ++slot) {
        FontEntry* font = g_fonts.slots[slot];
        if (!font) continue;
        char faceName[256];
        std::memcpy(faceName, font->faceName, sizeof(faceName));
        int check = static_cast<int>(font->check);
        int thickness = font->thickness, type = static_cast<int>(font->type);
        int size = font->size, charsetIndex = font->charsetIndex, edgeSize = font->edgeSize;
        int italic = font->italic, spacing = font->spacing;
        int handle = MakeLibraryHandle(kHandleKindFont, check, slot);
        ReleaseFontHandle(handle);
        handle = CreateFontToHandle(faceName, size, thickness, type, charsetIndex, edgeSize, italic,
                                    slot, check);
        if (CheckFontHandle(handle)) SetFontSpace(spacing, handle);
    }
    return 0;
}

int RebuildFontCacheGraph(int fontHandle) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    // Only a pending rebuild does work. The flag is cleared first, so a failure returns -1 without
    // leaving it set.
    if (font->rebuildFlag != 1) return 0;
    font->rebuildFlag = 0;
    // The edge page is a cut-out of the old cache graph and outlives its deletion: let it go
    // before the new pair is made, so no rebuild leaks one.
    ReleaseCacheGraphs(*font);
    // The three graph-creation settings are saved here and restored after creation, so the
    // caller's settings are unchanged whether creation succeeds or fails.
    const int alphaOnCreate = QueryGraphAlphaOnCreate();
    const int transAlpha = QueryGraphTransAlpha();
    const int textureDepth = QueryGraphTextureDepth();
    const bool antialias = font->type & kFontTypeAntialias;
    const bool edged = font->type & kFontTypeEdge;
    // Anti-aliased fonts turn the first setting on and the second off, and other fonts the
    // reverse; textures are 16-bit either way.
    ChangeGraphAlphaOnCreate(antialias ? 1 : 0);
    ChangeGraphTransAlpha(antialias ? 0 : 1);
    ChangeGraphTextureDepth(16);
    // Edged fonts get a double-width graph: the glyph page on the left and the edge page cut out
    // of the right half, starting at x = cacheWidth.
    font->cacheGraph = CreateBlankGraph(font->cacheWidth * (edged ? 2 : 1), font->cacheHeight);
    font->edgeCacheGraph = -1;
    if (edged && font->cacheGraph >= 0) {
        font->edgeCacheGraph =
            CutOutGraph(font->cacheWidth, 0, font->cacheWidth, font->cacheHeight, font->cacheGraph);
    }
    ChangeGraphAlphaOnCreate(alphaOnCreate);
    ChangeGraphTransAlpha(transAlpha);
    ChangeGraphTextureDepth(textureDepth);
    if (font->cacheGraph < 0) return -1;
    // Deleting the graph from outside raises the flag, so the next draw makes it again.
    SetGraphDeleteFlagPointer(font->cacheGraph, &font->rebuildFlag);
    // The graph is filled white with alpha 0, and the glyph index is then emptied because the old
    // cells are gone.
    PaintGraphSolid(font->cacheGraph, 255, 255, 255, 0);
    ResetGlyphCache(fontHandle);
    return 0;
}
