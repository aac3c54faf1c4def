// String layout and drawing: characters cut and cached by the glyph cache, placed along a pen,
// and copied from the cache texture through the drawing calls or written pixel by pixel from the
// software cache into a software image (straight, or through a work image when it blends).
#include "graphics/fonts/text_draw.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/draw/draw_frame.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_calls.h"
#include "graphics/fonts/font_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/mask_screen.h"
#include "graphics/screen.h"
#include "softrender/blit_put.h"
#include "softrender/mem_img_fill.h"
#include "softrender/render_state.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/window.h"

namespace {

constexpr int kFixedRecords = 256;
constexpr int kFormatBufferBytes = 2048;
constexpr std::uint16_t kSpaceCode = 0x20;
constexpr std::uint16_t kFullWidthSpaceCode = 0x4081;  // 0x81 0x40 read little-endian

// The text component's one state block: the record array of short strings.
struct TextDrawState {
    CharacterRecord records[kFixedRecords];
    int loggedSoftwareFontOnDevice = 0;
};
TextDrawState g_text;

// The two colours in both forms: screen values without the bits of MakeScreenColor(0, 0, 0)
// for the software path, 0xFFRRGGBB for the device path; each already scaled by the bright
// colour.
struct TextColors {
    std::uint32_t text, edge;
    std::uint32_t packedText, packedEdge;
};

void PrepareColor(std::uint32_t value, std::uint32_t* screen, std::uint32_t* packed) {
    const DrawSettings& s = g_drawSettings;
    int r = 0, g = 0, b = 0;
    SplitScreenColor(value, &r, &g, &b);
    r = r * s.brightRed / 255;
    g = g * s.brightGreen / 255;
    b = b * s.brightBlue / 255;
    *screen = MakeScreenColor(r, g, b) & ~MakeScreenColor(0, 0, 0);
    *packed = 0xFF000000u | static_cast<std::uint32_t>(r) << 16 |
              static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

TextColors PrepareColors(std::uint32_t color, std::uint32_t edgeColor) {
    TextColors colors{};
    PrepareColor(color, &colors.text, &colors.packedText);
    PrepareColor(edgeColor, &colors.edge, &colors.packedEdge);
    return colors;
}

// ---------------------------------------------------------------------------------------------
// Software writers: one loop over the box, templated over the target pixel, with one value
// function per font type deciding what (if anything) a cache value writes.

// One character's box after clipping: the target's first pixel and the cache row of its first
// line, with the first cache column (a bit for type 0, a byte otherwise).
struct SoftBox {
    std::uint8_t* target;
    std::size_t targetPitch;
    const std::uint8_t* source;
    std::size_t sourcePitch;
    int sourceX;
    int width, height;
};

template <typename Pixel, typename Value>
void WriteBox(const SoftBox& box, Value value) {
    for (int j = 0; j < box.height; ++j) {
        std::uint8_t* out = box.target + static_cast<std::size_t>(j) * box.targetPitch;
        const std::uint8_t* row = box.source + static_cast<std::size_t>(j) * box.sourcePitch;
        for (int i = 0; i < box.width; ++i) {
            std::uint32_t pixel = 0;
            if (!value(row, box.sourceX + i, &pixel)) continue;
            const auto narrow = static_cast<Pixel>(pixel);
            std::memcpy(out + static_cast<std::size_t>(i) * sizeof(Pixel), &narrow, sizeof(Pixel));
        }
    }
}

// Type 0: one bit per pixel, most significant first.
struct BitValue {
    std::uint32_t text;
    bool operator()(const std::uint8_t* row, int x, std::uint32_t* pixel) const {
        if (!((row[x >> 3] >> (7 - (x & 7))) & 1)) return false;
        *pixel = text;
        return true;
    }
};

// Type 1: 1 glyph, 2 edge.
struct EdgeValue {
    std::uint32_t text, edge;
    bool operator()(const std::uint8_t* row, int x, std::uint32_t* pixel) const {
        if (row[x] == 1)
            *pixel = text;
        else if (row[x] == 2)
            *pixel = edge;
        else
            return false;
        return true;
    }
};

// Where the colour channels and the alpha byte lie in a pixel of an alpha work image: RGB565
// with the alpha byte above it at 16 bits, XRGB with the alpha in the top byte at 32.
struct AlphaLayout {
    int shift[3];
    int width[3];
    int alphaShift;
    std::uint32_t colorMask;
};
constexpr AlphaLayout kAlphaLayout16{{11, 5, 0}, {5, 6, 5}, 16, 0xFFFF};
constexpr AlphaLayout kAlphaLayout32{{16, 8, 0}, {8, 8, 8}, 24, 0xFFFFFF};

// Type 2: coverage minus 1, 0 to 15; the text colour at alpha v x 16 where v > 0.
struct LevelValue {
    std::uint32_t text;
    AlphaLayout layout;
    bool operator()(const std::uint8_t* row, int x, std::uint32_t* pixel) const {
        const std::uint32_t v = row[x];
        if (v == 0) return false;
        *pixel = (text & layout.colorMask) | (v * 16) << layout.alphaShift;
        return true;
    }
};

// Type 3: the glyph's coverage b (low nibble) over the edge's coverage e (high nibble), both
// minus 1. Glyph over edge, in 16ths: alpha = glyph + edge x (1 - glyph), here
// A = 16 b + e (15 - b) in 256ths, and the glyph's share of the colour t = 16 b / A in 256ths,
// so t = b x 4096 / A. Each channel is mixed in its own field, k + (c - k) t / 256 rounded down
// (the shift of a negative difference rounds toward minus infinity), so no channel carries
// into its neighbour and the result stays between the two colours.
struct MixValue {
    std::uint32_t text, edge;
    AlphaLayout layout;
    bool operator()(const std::uint8_t* row, int x, std::uint32_t* pixel) const {
        const int b = row[x] & 0x0F;
        const int e = row[x] >> 4;
        if (b == 0 && e == 0) return false;
        if (b == 0) {
            *pixel = (edge & layout.colorMask) | static_cast<std::uint32_t>(e * 16)
                                                     << layout.alphaShift;
            return true;
        }
        if (b == 15) {
            *pixel = (text & layout.colorMask) | 255u << layout.alphaShift;
            return true;
        }
        const int alpha = (15 - b) * e + 16 * b;
        const int t = (b * 4096) / alpha;
        std::uint32_t mixed = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = layout.shift[channel];
            const int mask = (1 << layout.width[channel]) - 1;
            const int c = static_cast<int>(text >> shift) & mask;
            const int k = static_cast<int>(edge >> shift) & mask;
            mixed |= static_cast<std::uint32_t>(k + (((c - k) * t) >> 8)) << shift;
        }
        *pixel = mixed | static_cast<std::uint32_t>(alpha) << layout.alphaShift;
        return true;
    }
};

// Bytes per target pixel the table writes for a depth and type (0: nothing).
int TargetBytes(int depth, int type) {
    if (type >= 2) return depth == 8 ? 0 : 4;
    return depth / 8;
}

void WriteSoftwareBox(const SoftBox& box, int depth, int type, const TextColors& colors) {
    const std::uint32_t edge = depth == 32 ? colors.edge & 0xFFFFFF : colors.edge;
    const AlphaLayout& layout = depth == 16 ? kAlphaLayout16 : kAlphaLayout32;
    switch (type) {
        case 0:
            if (depth == 8)
                WriteBox<std::uint8_t>(box, BitValue{colors.text});
            else if (depth == 16)
                WriteBox<std::uint16_t>(box, BitValue{colors.text});
            else
                WriteBox<std::uint32_t>(box, BitValue{colors.text});
            break;
        case 1:
            if (depth == 8)
                WriteBox<std::uint8_t>(box, EdgeValue{colors.text, edge});
            else if (depth == 16)
                WriteBox<std::uint16_t>(box, EdgeValue{colors.text, edge});
            else
                WriteBox<std::uint32_t>(box, EdgeValue{colors.text, edge});
            break;
        case 2:
            WriteBox<std::uint32_t>(box, LevelValue{colors.text, layout});
            break;
        default:
            WriteBox<std::uint32_t>(box, MixValue{colors.text, colors.edge, layout});
            break;
    }
}

// One character from the software cache into the target: the box placed at (x, y), clipped to
// the clip rectangle and the target, the source narrowed by the same amounts and kept inside the
// cache.
void DrawSoftwareCharacter(const FontEntry& font, MEMIMG* target, const IntRect& clip, int x, int y,
                           int cellX, int cellY, int width, int height, const TextColors& colors) {
    const int depth = QueryColorDepth();
    const int type = static_cast<int>(font.type & 3);
    const int bytes = TargetBytes(depth, type);
    if (bytes == 0 || MemImgBytesPerPixel(target) != bytes) return;
    // Type 0 rows start at the first bit of the cache row.
    int sourceX = type == 0 ? 0 : cellX;
    const int cacheColumns =
        type == 0 ? static_cast<int>(font.softwarePitch) * 8 : static_cast<int>(font.softwarePitch);
    width = std::min(width, cacheColumns - sourceX);
    height = std::min(height, font.cacheHeight - cellY);
    IntRect box{x, y, x + width, y + height};
    const IntRect bounds{std::max(clip.left, 0), std::max(clip.top, 0),
                         std::min(clip.right, target->width),
                         std::min(clip.bottom, target->height)};
    const int skipX = std::max(bounds.left - box.left, 0);
    const int skipY = std::max(bounds.top - box.top, 0);
    box.left += skipX;
    box.top += skipY;
    box.right = std::min(box.right, bounds.right);
    box.bottom = std::min(box.bottom, bounds.bottom);
    if (box.right <= box.left || box.bottom <= box.top) return;
    const std::size_t targetPitch = static_cast<std::size_t>(target->base->pitch);
    SoftBox soft{target->pixels + static_cast<std::size_t>(box.top) * targetPitch +
                     static_cast<std::size_t>(box.left) * static_cast<std::size_t>(bytes),
                 targetPitch,
                 font.softwareCache + static_cast<std::size_t>(cellY + skipY) * font.softwarePitch,
                 font.softwarePitch,
                 sourceX + skipX,
                 box.right - box.left,
                 box.bottom - box.top};
    WriteSoftwareBox(soft, depth, type, colors);
    MarkMemImgWritten(target);
}

// ---------------------------------------------------------------------------------------------

// One character through the device: the edge page in the edge colour under the glyph page in
// the text colour, each as the bright colour, with the blend image off.
void DrawDeviceCharacter(const FontEntry& font, int x, int y, int cellX, int cellY, int width,
                         int height, const TextColors& colors) {
    DrawSettings& s = g_drawSettings;
    const int blendGraph = s.blendGraph, border = s.borderParam, range = s.borderRange;
    const std::uint32_t bright = static_cast<std::uint32_t>(s.brightRed) << 16 |
                                 static_cast<std::uint32_t>(s.brightGreen) << 8 | s.brightBlue;
    ChangeBlendGraph(-1, 0, 0);
    if (font.type & kFontTypeEdge) {
        ChangeBrightColorPacked(colors.packedEdge);
        PutGraphPart(x, y, cellX, cellY, width, height, font.edgeCacheGraph, 1, 0);
    }
    ChangeBrightColorPacked(colors.packedText);
    PutGraphPart(x, y, cellX, cellY, width, height, font.cacheGraph, 1, 0);
    ChangeBlendGraph(blendGraph, border, range);
    ChangeBrightColorPacked(bright);
}

GlyphSlot* SlotOfRecord(FontEntry& font, int fontHandle, const CharacterRecord& record) {
    const CharacterIndexEntry& entry = font.characterIndex[record.code];
    if (entry.cached && entry.slot) return entry.slot;
    return RenderGlyphs(fontHandle, 1, &record);
}

}  // namespace

int RenderTextCache(int mode, int x, int y, const char* text, std::uint32_t color, MEMIMG* target,
                    const IntRect* clip, int fontHandle, std::uint32_t edgeColor, int length,
                    TextSize* size) {
    FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) return -1;
    const TextColors colors = PrepareColors(color, edgeColor);
    if (!text || text[0] == '\0') {
        if (size) *size = TextSize{0, font->height};
        return 0;
    }
    int textLength = static_cast<int>(std::strlen(text));
    if (length != -1 && length < textLength) textLength = length;
    CharacterRecord* records = g_text.records;
    void* allocation = nullptr;
    if (textLength > kFixedRecords) {
        allocation = QV_ALLOC(static_cast<std::size_t>(textLength) * sizeof(CharacterRecord));
        if (!allocation) return -1;
        records = static_cast<CharacterRecord*>(allocation);
    }
    int count = 0;
    PrepareCharacters(textLength, text, fontHandle, records, &count);

    double pen = 0.0;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const CharacterRecord& record = records[i];
        if (mode == 0) {
            if (used >= textLength) break;
            const auto first = static_cast<unsigned char>(record.code & 0xFF);
            used += IsMultiByteLead(&first, font->charsetIndex) ? 2 : 1;
        }
        GlyphSlot* slot = SlotOfRecord(*font, fontHandle, record);
        if (!slot) {
            WriteLog("テキストキャッシュの作成に失敗しました");
            FreeTracked(allocation);
            return -1;
        }
        const bool blank = record.code == kSpaceCode || record.code == kFullWidthSpaceCode ||
                           (slot->width == 0 && slot->height == 0);
        if (mode == 1 && !blank) {
            const int cellX = slot->position / font->rows * font->cellSize + 1;
            const int cellY = slot->position % font->rows * font->cellSize + 1;
            const int boxX = x + DoubleToInt(pen) + slot->xOffset, boxY = y + slot->yOffset;
            if (target) {
                const IntRect whole{0, 0, target->width, target->height};
                DrawSoftwareCharacter(*font, target, clip ? *clip : whole, boxX, boxY, cellX, cellY,
                                      slot->width, slot->height, colors);
            } else {
                DrawDeviceCharacter(*font, boxX, boxY, cellX, cellY, slot->width, slot->height,
                                    colors);
            }
        }
        pen += slot->advance + font->spacing;
    }
    if (size) *size = TextSize{DoubleToInt(pen), font->height};
    FreeTracked(allocation);
    return DoubleToInt(pen);
}

int PrintTextDirect3D(int x, int y, std::uint32_t color, std::uint32_t edgeColor, int fontHandle,
                      const char* text) {
    const FontEntry* font = QueryFontEntry(fontHandle);
    if (!font || !font->textureMode) return 0;
    RebuildFontCacheGraph(fontHandle);
    const IntRect area = g_drawSettings.region;
    RenderTextCache(1, x, y, text, color, nullptr, &area, fontHandle, edgeColor,
                    static_cast<int>(std::strlen(text)), nullptr);
    return 0;
}

int PrintTextSoftware(int x, int y, const char* text, std::uint32_t color, std::uint32_t edgeColor,
                      int fontHandle) {
    const FontEntry* font = QueryFontEntry(fontHandle);
    MEMIMG* target = g_softRender.drawTarget;
    if (!font || !target || !IsMemImgUsable(target)) return 0;
    TextSize size{};
    RenderTextCache(0, 0, 0, text, 0, nullptr, nullptr, fontHandle, 0, -1, &size);
    const bool antialias = font->type & kFontTypeAntialias;
    const int mode = g_softRender.blendMode, parameter = g_softRender.blendParam;
    if (!antialias && (mode == 0 || (mode == 1 && parameter == 255))) {
        const IntRect area = g_softRender.drawArea;
        RenderTextCache(1, x, y, text, color, target, &area, fontHandle, edgeColor, -1, nullptr);
        return 0;
    }

    // Through the screen-sized work image: drawn at (0, 0), then put with the blend.
    MEMIMG* work = antialias ? &g_softScreen.workAlpha : &g_softScreen.work;
    if (!IsMemImgUsable(work)) return 0;
    const IntRect savedArea = g_softRender.drawArea;
    const std::uint8_t savedRed = g_softRender.brightRed, savedGreen = g_softRender.brightGreen,
                       savedBlue = g_softRender.brightBlue;
    const IntRect rect{0, 0, std::min(size.width, work->width),
                       std::min(size.height, work->height)};
    std::uint32_t transparent = 0;
    if (!antialias) {
        // Compared with the values the writers put down, so a black text or edge never takes
        // the transparent colour.
        const TextColors colors = PrepareColors(color, edgeColor);
        const std::uint32_t mask = MemImgBytesPerPixel(work) == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        const std::uint32_t written[2] = {colors.text & mask,
                                          colors.edge & (mask == 0xFFFFu ? mask : 0xFFFFFFu)};
        transparent = work->base->transparentColor & mask;
        while (transparent == written[0] || transparent == written[1])
            transparent = (transparent + 1) & mask;
    }
    work->base->transparentColor = transparent;
    FillMemImgRect(work, &rect, transparent);
    RenderTextCache(1, 0, 0, text, color, work, &rect, fontHandle, edgeColor, -1, nullptr);

    SetSoftBrightColor(255, 255, 255);
    const IntRect put{std::max(x, savedArea.left), std::max(y, savedArea.top),
                      std::min(x + rect.right, savedArea.right),
                      std::min(y + rect.bottom, savedArea.bottom)};
    if (put.right > put.left && put.bottom > put.top) {
        SetSoftDrawArea(put.left, put.top, put.right, put.bottom);
        PutMemImg(target, work, x, y, 1, g_softRender.blendImage);
    }
    SetSoftDrawArea(savedArea.left, savedArea.top, savedArea.right, savedArea.bottom);
    SetSoftBrightColor(savedRed, savedGreen, savedBlue);
    return 0;
}

int PrintTextWithFont(int x, int y, const char* text, std::uint32_t color, int fontHandle,
                      std::uint32_t edgeColor, int) {
    const DrawSettings& s = g_drawSettings;
    if (!text || text[0] == '\0' || s.emptyRegion) return 0;
    const FontEntry* font = QueryFontEntry(fontHandle);
    if (!font) {
        WriteLog("フォントハンドル値が異常です\n");
        return -1;
    }
    const int textureMode = font->textureMode;
    if (!IsAppActive()) WaitWhileInactive();
    if (!textureMode && IsDirect3DInUse()) {
        // A font whose texture cache could not be made has only the software cache, and the
        // device path has no software screen to write it into.
        if (!g_text.loggedSoftwareFontOnDevice) {
            WriteLog("テクスチャ文字キャッシュの無いフォントは描画できません\n");
            g_text.loggedSoftwareFontOnDevice = 1;
        }
        return 0;
    }
    const int mask = IsMaskScreenOn();
    IntRect rect{x, y, s.region.right, y + font->size + 3};
    if ((s.blendMode == 3 && textureMode) || mask || s.drawTarget == kFrontScreen) {
        if (x >= s.region.right) return 0;
        if (mask) MaskBeforeDraw(rect.left, rect.top, rect.right, rect.bottom);
    }
    // Blend mode 3 on a device that cannot subtract: the two-pass emulation round the draw.
    const bool emulate = textureMode && NeedsSubtractEmulation();
    if (emulate) BeginSubtractEmulation(rect);
    const int result = textureMode ? PrintTextDirect3D(x, y, color, edgeColor, fontHandle, text)
                                   : PrintTextSoftware(x, y, text, color, edgeColor, fontHandle);
    if (emulate) EndSubtractEmulation(rect);
    if (mask) MaskAfterDraw(rect.left, rect.top, rect.right, rect.bottom);
    return result;
}

int PrintFormattedText(int x, int y, unsigned int color, const char* format, ...) {
    char buffer[kFormatBufferBytes];
    va_list args;
    va_start(args, format);
    FormatStringV(buffer, sizeof buffer, format, args);
    va_end(args);
    RefreshDefaultFont();
    return PrintTextWithFont(x, y, buffer, color, QueryDefaultFontHandle(), 0, 0);
}

int PrintFormattedTextWithFont(int x, int y, unsigned int color, int fontHandle, const char* format,
                               ...) {
    char buffer[kFormatBufferBytes];
    va_list args;
    va_start(args, format);
    FormatStringV(buffer, sizeof buffer, format, args);
    va_end(args);
    return PrintTextWithFont(x, y, buffer, color, fontHandle, 0, 0);
}

int PrintTextEdged(int x, int y, const char* text, std::uint32_t color, std::uint32_t edgeColor) {
    RefreshDefaultFont();
    return PrintTextWithFont(x, y, text, color, QueryDefaultFontHandle(), edgeColor, 0);
}
