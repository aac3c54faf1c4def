// Fonts and glyph images: the stand-in for the system's font objects and glyph-outline query,
// over FreeType and fontconfig. A face is opened from a Shift-JIS face name, a cell height, a
// weight, an italic flag and a character set; its metrics and its glyphs (1-bit or 17-level
// images, rows padded to 4 bytes) are then asked by 16-bit character code.
//
// How a request becomes a FreeType face (held by the tests):
// - face name: empty, null or "ＭＳ ゴシック" -> fontconfig family "IPAGothic"; any other name ->
//   the fontconfig match of its UTF-8 form, language ja, monospace preferred. No font file found
//   is a failed open.
// - height is the cell height: ppem = round(height * unitsPerEm / (hhea ascender - hhea
//   descender)), set with FT_Set_Pixel_Sizes(0, ppem). ascent = round(hhea ascender * ppem /
//   unitsPerEm), descent = round(-hhea descender * ppem / unitsPerEm), height = ascent + descent,
//   maxCharWidth = round(hhea advanceWidthMax * ppem / unitsPerEm).
// - weight 600 or more on a face without a bold style: outlines are widened by one pixel
//   (FT_Outline_EmboldenXY(outline, 64, 0)); advances and maxCharWidth grow by 1.
// - italic: outlines are sheared to the right (x += 0.2126 * y).
// - code (lead byte * 256 + trail byte, or the single byte) -> Unicode through a 65,536-entry
//   table built once with iconv from "CP932" ("CP949" for the Hangul character set); a code
//   that does not convert, or a character the face lacks, draws glyph 0.
// - Bitmap glyphs: FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO, most significant bit first.
//   Gray4 glyphs: FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL, level = (v * 16 + 127) / 255.
//   Outlines are always rendered (embedded bitmaps are not used), so weight and slant apply.
// - box = the bitmap's width and rows; origin = (bitmap_left, bitmap_top); cell increment = the
//   advance in whole pixels; image size = row bytes * rows, 0 for an empty glyph.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Character-set values of a font request.
constexpr int kCharsetDefault = 1;
constexpr int kCharsetShiftJis = 128;
constexpr int kCharsetHangul = 129;

// The system's OEM code page (932: the Japanese one).
int OemCodePage();

struct FontFace;

struct FontRequest {
    const char* faceName = nullptr;  // Shift-JIS; null or empty for the default face
    int height = 16;                 // cell height in pixels
    int weight = 400;                // 100 to 900
    int italic = 0;
    int charset = kCharsetDefault;
};

struct FontMetrics {
    int ascent;
    int descent;
    int height;
    int maxCharWidth;
};

enum class GlyphFormat {
    kBitmap,  // 1 bit per pixel, most significant bit first
    kGray4,   // one byte per pixel, levels 0 to 16
};

struct GlyphMetrics {
    int blackBoxX;
    int blackBoxY;
    int originX;  // from the pen position to the box's left edge
    int originY;  // from the baseline up to the box's top edge
    int cellIncX;
};

// One way of making fonts: the FreeType one, or the fixed-box one of the tests.
struct FontProvider {
    FontFace* (*open)(const FontRequest& request);
    void (*close)(FontFace* face);
    void (*metrics)(const FontFace* face, FontMetrics* metrics);
    // Fills `glyph` and, when `buffer` is not null and `bufferSize` is at least the image size,
    // the image. Returns the image size in bytes (0 for an empty glyph), or -1 on failure.
    std::int64_t (*glyph)(FontFace* face, unsigned code, GlyphFormat format, GlyphMetrics* glyph,
                          std::uint8_t* buffer, std::size_t bufferSize);
};

const FontProvider& FreeTypeFontProvider();
// Glyphs whose boxes and pixels follow from the code alone, so tests know every pixel without a
// font file (a = the face's ascent = height - height / 4, descent = height / 4, maxCharWidth =
// height, weight and slant ignored):
// - 0x20 and 0x8140: empty (image size 0), advance height / 2 and height;
// - 0x7F: the query fails;
// - 0x23: a full box of (height + 4) square at origin (-2, a + 2), every pixel set (level 16);
// - any other code c: box w = 1 + c % (height / 2), h = 1 + (c / 3) % height, origin
//   (c % 2, a - c % 3), advance height / 2 below 0x100 and height above; pixel (x, y) is set
//   when (x + y + c) % 3 != 0 (bitmap), or has level 1 + (x + 2 * y + c) % 16 (gray).
// It counts the glyph queries it answers.
const FontProvider& FixedBoxFontProvider();
// How many glyph queries the fixed-box provider has answered.
int FixedBoxGlyphQueries();

// The provider OpenFont and friends use; null puts back FreeType.
void UseFontProvider(const FontProvider* provider);
const FontProvider& CurrentFontProvider();

inline FontFace* OpenFont(const FontRequest& request) {
    return CurrentFontProvider().open(request);
}
inline void CloseFont(FontFace* face) {
    if (face) CurrentFontProvider().close(face);
}
inline void QueryFontMetrics(const FontFace* face, FontMetrics* metrics) {
    CurrentFontProvider().metrics(face, metrics);
}
inline std::int64_t QueryGlyph(FontFace* face, unsigned code, GlyphFormat format,
                               GlyphMetrics* glyph, std::uint8_t* buffer, std::size_t bufferSize) {
    return CurrentFontProvider().glyph(face, code, format, glyph, buffer, bufferSize);
}

// Unicode of a character code, 0 when it does not convert (charset as in FontRequest).
std::uint32_t CharacterCodeToUnicode(unsigned code, int charset);

}  // namespace platform
