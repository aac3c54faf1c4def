// Fonts over FreeType and fontconfig, and the fixed-box provider of the tests. The rules that
// turn a request into a face and a glyph into an image are written in fonts.h.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/codepage.h"

namespace platform {
namespace {

// Shear of the slanted style: x += 0.2126 * y (16.16 fixed point).
constexpr FT_Fixed kItalicShear = 0x0366A;

// One process-wide FreeType library and fontconfig setup, started at most once through `once`.
struct FontLibrary {
    std::once_flag once;
    FT_Library library = nullptr;
    bool fontconfigReady = false;
};
FontLibrary g_fontLibrary;

// The first call from any thread initialises both. The result is null when either FreeType or
// fontconfig failed, and FreeTypeOpen then opens nothing.
FT_Library SharedFreeType() {
    std::call_once(g_fontLibrary.once, [] {
        if (FT_Init_FreeType(&g_fontLibrary.library) != 0) g_fontLibrary.library = nullptr;
        g_fontLibrary.fontconfigReady = FcInit() == FcTrue;
        // fontconfig's configuration and caches are otherwise still held at exit, where a
        // leak check would find them.
        if (g_fontLibrary.fontconfigReady) std::atexit([] { FcFini(); });
    });
    return g_fontLibrary.fontconfigReady ? g_fontLibrary.library : nullptr;
}

// Code -> Unicode tables, one per code page, built once.
struct CodeTable {
    std::once_flag once;
    std::unique_ptr<std::uint32_t[]> unicode;
};
CodeTable g_cp932Table;
CodeTable g_cp949Table;

// Every code from 1 to 65535 goes through iconv, codes below 0x100 as one byte and the others as a
// lead byte and a trail byte. make_unique zero-fills the table, so an entry stays 0 when the code
// page can't be opened or the code doesn't convert.
void BuildCodeTable(CodeTable& table, const char* codePage) {
    table.unicode = std::make_unique<std::uint32_t[]>(65536);
    iconv_t converter = iconv_open("UTF-32LE", codePage);
    if (converter == reinterpret_cast<iconv_t>(-1)) return;
    for (unsigned code = 1; code < 65536; ++code) {
        char bytes[2];
        std::size_t length = 0;
        if (code >= 0x100) bytes[length++] = static_cast<char>(code >> 8);
        bytes[length++] = static_cast<char>(code & 0xFF);
        char* in = bytes;
        std::uint8_t out[8] = {};
        char* outPointer = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof(out);
        // Resets the converter's state, so that a code that failed cannot affect the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        std::size_t result = iconv(converter, &in, &length, &outPointer, &outLeft);
        // Only a code that converts whole into exactly one character counts.
        if (result == static_cast<std::size_t>(-1) || length != 0 || outLeft != 4) continue;
        // UTF-32LE puts the low byte first; exactly one character means 8 - 4 = 4 bytes of `out`
        // were left over.
        table.unicode[code] =
            out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
    }
    iconv_close(converter);
}

int RoundToInt(double value) {
    return static_cast<int>(std::lround(value));
}

// ---------------------------------------------------------------------------------------------
// FreeType faces

}  // namespace

// Shared by both providers: FreeType uses face, embolden, italic and the held glyph, while the
// fixed-box provider uses boxHeight. Each provider fills metrics on open, and CopyMetrics copies
// it out.
struct FontFace {
    FT_Face face = nullptr;
    FontMetrics metrics{};
    bool embolden = false;
    bool italic = false;
    int charset = kCharsetDefault;
    // The glyph still held in the face's slot: a size query is followed by the fetch of the
    // same glyph, which then needs no second load and render.
    bool heldValid = false;
    unsigned heldCode = 0;
    GlyphFormat heldFormat = GlyphFormat::kBitmap;
    int heldAdvance = 0;
    // The fixed-box provider's height.
    int boxHeight = 0;
};

namespace {

// The font file fontconfig picks for a face name; empty when there is none.
bool MatchFontFile(const char* sjisFaceName, std::string* file, int* index) {
    std::string name = sjisFaceName ? Cp932ToUtf8(sjisFaceName) : std::string();
    // An empty name or the default face name asks for one fixed family. Any other name also adds a
    // monospace family and the Japanese language, so that fontconfig's choice can still cover the
    // text.
    bool defaultFace = name.empty() || name == "ＭＳ ゴシック";
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const char* family = defaultFace ? "IPAGothic" : name.c_str();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (!defaultFace) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    }
    // These substitutions fill in the configured and default properties, and they have to run
    // before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        int faceIndex = 0;
        // A missing index means face 0 of the file.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        *index = faceIndex;
    }
    // `path` points into `match`, so it is copied before `match` is destroyed.
    FcPatternDestroy(match);
    return found;
}

// Chooses the pixel size that makes ascender minus descender equal the requested height: ppem =
// height * unitsPerEm / extent. Example: height 16, unitsPerEm 1000, ascender 880 and descender
// -120 give extent 1000, ppem 16, ascent 14 and descent 2.
FontFace* FreeTypeOpen(const FontRequest& request) {
    FT_Library library = SharedFreeType();
    if (!library || request.height <= 0) return nullptr;
    std::string file;
    int index = 0;
    if (!MatchFontFile(request.faceName, &file, &index)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
    // Only scalable faces are kept, since the size is set in pixels from the outline metrics.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    double unitsPerEm = face->units_per_EM;
    double ascender = face->ascender;
    double descender = face->descender;
    double maxAdvance = face->max_advance_width;
    // When the face has an hhea table, its ascender, descender and widest advance are used in
    // place of the face's own fields.
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        ascender = hhea->Ascender;
        descender = hhea->Descender;
        maxAdvance = hhea->advance_Width_Max;
    }
    double extent = ascender - descender;
    if (unitsPerEm <= 0 || extent <= 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    int ppem = RoundToInt(request.height * unitsPerEm / extent);
    if (ppem < 1) ppem = 1;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* result = new FontFace;
    result->face = face;
    result->metrics.ascent = RoundToInt(ascender * ppem / unitsPerEm);
    result->metrics.descent = RoundToInt(-descender * ppem / unitsPerEm);
    result->metrics.height = result->metrics.ascent + result->metrics.descent;
    result->metrics.maxCharWidth = RoundToInt(maxAdvance * ppem / unitsPerEm);
    // A weight of 600 or more on a face that is not bold itself is emboldened. The extra pixel
    // matches the one pixel FreeTypeGlyph adds to each emboldened advance.
    result->embolden = request.weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    if (result->embolden) result->metrics.maxCharWidth += 1;
    result->italic = request.italic != 0;
    result->charset = request.charset;
    return result;
}

void FreeTypeClose(FontFace* face) {
    if (face->face) FT_Done_Face(face->face);
    delete face;
}

void CopyMetrics(const FontFace* face, FontMetrics* metrics) {
    *metrics = face->metrics;
}

// kBitmap rows use one bit per pixel and the gray formats one byte, rounded up to four bytes.
// Example: kBitmap width 20 needs 3 bytes, which rounds to 4, and gray width 9 rounds to 12.
std::size_t GlyphRowBytes(GlyphFormat format, int width) {
    std::size_t bytes = format == GlyphFormat::kBitmap ? (static_cast<std::size_t>(width) + 7) / 8
                                                       : static_cast<std::size_t>(width);
    return (bytes + 3) & ~static_cast<std::size_t>(3);
}

// Loads and renders only when the held glyph differs, so a size query with no buffer and the fetch
// that follows share one render. Returns the bytes needed, 0 for an empty glyph, and -1 when
// loading or rendering fails.
std::int64_t FreeTypeGlyph(FontFace* face, unsigned code, GlyphFormat format, GlyphMetrics* glyph,
                           std::uint8_t* buffer, std::size_t bufferSize) {
    bool mono = format == GlyphFormat::kBitmap;
    FT_GlyphSlot slot = face->face->glyph;
    if (!face->heldValid || face->heldCode != code || face->heldFormat != format) {
        // Cleared first, so that a failure below doesn't leave a stale glyph marked as held.
        face->heldValid = false;
        std::uint32_t unicode = CharacterCodeToUnicode(code, face->charset);
        // A code with no Unicode mapping loads glyph index 0.
        FT_UInt index = unicode ? FT_Get_Char_Index(face->face, unicode) : 0;
        FT_Int32 loadFlags =
            FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face->face, index, loadFlags) != 0) return -1;
        slot = face->face->glyph;
        // The advance is in 26.6 fixed point and is rounded to whole pixels. Example: 600 gives
        // (600 + 32) >> 6 = 9.
        int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (face->embolden) {
                // Thickens the outline by 64 units, which is one pixel, horizontally only; hence
                // one more pixel of advance.
                FT_Outline_EmboldenXY(&slot->outline, 64, 0);
                advance += 1;
            }
            if (face->italic) {
                FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return -1;
        face->heldValid = true;
        face->heldCode = code;
        face->heldFormat = format;
        face->heldAdvance = advance;
    }
    int advance = face->heldAdvance;
    const FT_Bitmap& bitmap = slot->bitmap;
    int width = static_cast<int>(bitmap.width);
    int rows = static_cast<int>(bitmap.rows);
    glyph->blackBoxX = width;
    glyph->blackBoxY = rows;
    glyph->originX = slot->bitmap_left;
    glyph->originY = slot->bitmap_top;
    glyph->cellIncX = advance;
    if (width == 0 || rows == 0) return 0;
    std::size_t rowBytes = GlyphRowBytes(format, width);
    std::size_t size = rowBytes * static_cast<std::size_t>(rows);
    // With no buffer, or one that is too small, only the size is reported; the metrics above are
    // already filled.
    if (!buffer || bufferSize < size) return static_cast<std::int64_t>(size);
    std::memset(buffer, 0, size);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* source = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::uint8_t* target = buffer + static_cast<std::size_t>(y) * rowBytes;
        if (mono) {
            // Mono rows are copied as packed bits. The source steps by FreeType's pitch and the
            // target by the padded rowBytes.
            std::memcpy(target, source, (static_cast<std::size_t>(width) + 7) / 8);
        } else {
            // Gray levels are rescaled to 0 through 16. Example: with 256 grays, 255 gives (4080 +
            // 127) / 255 = 16 and 128 gives (2048 + 127) / 255 = 8.
            int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            for (int x = 0; x < width; ++x)
                target[x] = static_cast<std::uint8_t>((source[x] * 16 + grays / 2) / grays);
        }
    }
    return static_cast<std::int64_t>(size);
}

// ---------------------------------------------------------------------------------------------
// The fixed-box provider

std::atomic<int> g_fixedBoxQueries{0};

// Heights below 4 are refused. The descent is a quarter of the height: height 16 gives descent 4
// and ascent 12.
FontFace* FixedBoxOpen(const FontRequest& request) {
    if (request.height < 4) return nullptr;
    auto* face = new FontFace;
    face->boxHeight = request.height;
    face->metrics.descent = request.height / 4;
    face->metrics.ascent = request.height - face->metrics.descent;
    face->metrics.height = request.height;
    face->metrics.maxCharWidth = request.height;
    face->charset = request.charset;
    return face;
}

void FixedBoxClose(FontFace* face) {
    delete face;
}

// Derives every shape from the code alone, and counts each call, size queries included. 0x7F
// fails; 0x20 and 0x8140 are blank with half and full advance; 0x23 is a box 4 pixels larger than
// the height that overhangs the cell. Example for height 16 and code 0x41 (65): width 1 + 65 % 8 =
// 2, rows 1 + 21 % 16 = 6, originX 1, originY 12 - 2 = 10, advance 8.
std::int64_t FixedBoxGlyph(FontFace* face, unsigned code, GlyphFormat format, GlyphMetrics* glyph,
                           std::uint8_t* buffer, std::size_t bufferSize) {
    ++g_fixedBoxQueries;
    int height = face->boxHeight;
    int ascent = face->metrics.ascent;
    if (code == 0x7F) return -1;
    if (code == 0x20 || code == 0x8140) {
        *glyph = GlyphMetrics{0, 0, 0, 0, code == 0x20 ? height / 2 : height};
        return 0;
    }
    int c = static_cast<int>(code);
    bool full = code == 0x23;
    int width = full ? height + 4 : 1 + c % (height / 2);
    int rows = full ? height + 4 : 1 + (c / 3) % height;
    *glyph = GlyphMetrics{width, rows, full ? -2 : c % 2, full ? ascent + 2 : ascent - c % 3,
                          code < 0x100 ? height / 2 : height};
    std::size_t rowBytes = GlyphRowBytes(format, width);
    std::size_t size = rowBytes * static_cast<std::size_t>(rows);
    if (!buffer || bufferSize < size) return static_cast<std::int64_t>(size);
    std::memset(buffer, 0, size);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = buffer + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            if (format == GlyphFormat::kBitmap) {
                // kBitmap pixels are set from the most significant bit of each byte.
                if (full || (x + y + c) % 3 != 0)
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                // Gray values stay within 1 to 16, or 16 across the whole box.
                row[x] = static_cast<std::uint8_t>(full ? 16 : 1 + (x + 2 * y + c) % 16);
            }
        }
    }
    return static_cast<std::int64_t>(size);
}

constexpr FontProvider kFreeTypeProvider{FreeTypeOpen, FreeTypeClose, CopyMetrics, FreeTypeGlyph};
// Both providers share CopyMetrics, since both fill FontFace::metrics when they open.
constexpr FontProvider kFixedBoxProvider{FixedBoxOpen, FixedBoxClose, CopyMetrics, FixedBoxGlyph};

// The active provider, FreeType until UseFontProvider changes it.
const FontProvider* g_fontProvider = &kFreeTypeProvider;

}  // namespace

int OemCodePage() {
    return 932;
}

const FontProvider& FreeTypeFontProvider() {
    return kFreeTypeProvider;
}

const FontProvider& FixedBoxFontProvider() {
    return kFixedBoxProvider;
}

int FixedBoxGlyphQueries() {
    return g_fixedBoxQueries.load();
}

void UseFontProvider(const FontProvider* provider) {
    // A null provider restores FreeType.
    g_fontProvider = provider ? provider : &kFreeTypeProvider;
}

const FontProvider& CurrentFontProvider() {
    return *g_fontProvider;
}

std::uint32_t CharacterCodeToUnicode(unsigned code, int charset) {
    // Codes 0 and above 0xFFFF give 0. The table is built on first use: CP949 for kCharsetHangul
    // and CP932 for every other charset.
    if (code == 0 || code > 0xFFFF) return 0;
    CodeTable& table = charset == kCharsetHangul ? g_cp949Table : g_cp932Table;
    std::call_once(table.once,
                   [&] { BuildCodeTable(table, charset == kCharsetHangul ? "CP949" : "CP932"); });
    return table.unicode[code];
}

}  // namespace platform
