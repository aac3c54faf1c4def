// Faces and glyphs over FreeType: metrics from the fonts' own hhea tables and glyph images from
// FreeType renders made here, repacked and quantised as the system's glyph query gives them.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fonts_test {
namespace {

// The Debian packages fonts-ipafont-gothic and fonts-ipafont-mincho.
constexpr const char* kGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

// Opens a font file through its own FreeType library, apart from the provider under test, so that
// the expected sizes and images come from the file's hhea table and FreeType alone; each instance
// owns one library and one face.
class DirectFace {
public:
    explicit DirectFace(const char* file) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, file, 0, &face_), 0) << file;
    }
    ~DirectFace() {
        // The face is released before the library it was created from.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FT_Face face() const { return face_; }
    const TT_HoriHeader& hhea() const {
        // Requires an SFNT font that carries an hhea table, as both IPA files do.
        return *static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    }
    // The pixel size for a cell height: the em scaled so that ascender - descender fills it.
    int Ppem(int height) const {
        // Descender is negative, so the span is the full ascender-to-descender height; e.g. with
        // units_per_EM 2048 and Ascender 1802, Descender -246, height 16 gives 16 * 2048 / 2048 =
        // ppem 16.
        return static_cast<int>(std::lround(static_cast<double>(height) * face_->units_per_EM /
                                            (hhea().Ascender - hhea().Descender)));
    }
    // Rounds to the nearest pixel: 1802 units at ppem 16 and em 2048 is 14.08, giving 14.
    int Scale(double units, int ppem) const {
        return static_cast<int>(std::lround(units * ppem / face_->units_per_EM));
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST(Fonts, MetricsComeFromTheHheaTable) {
    struct Face {
        const char* name;  // as the system names it
        const char* file;
    };
    // Both the null and the empty name are checked against the Gothic file, so the provider's
    // default face must be that file.
    for (Face face : {Face{nullptr, kGothicFile}, Face{"", kGothicFile},
                      Face{"IPAGothic", kGothicFile}, Face{"IPAMincho", kMinchoFile}}) {
        DirectFace direct(face.file);
        for (int height : {12, 14, 16, 24}) {
            for (int thickness : {4, 6}) {
                SCOPED_TRACE(testing::Message() << (face.name ? face.name : "(null)") << " "
                                                << height << " " << thickness);
                platform::FontRequest request;
                request.faceName = face.name;
                request.height = height;
                // Thickness 4 and 6 become weights 400 and 600.
                request.weight = thickness * 100;
                // Each call goes through FreeTypeFontProvider() afresh, and the handle from this
                // open is passed to the later metrics and close calls.
                platform::FontFace* opened = platform::FreeTypeFontProvider().open(request);
                ASSERT_NE(opened, nullptr);
                platform::FontMetrics metrics{};
                platform::FreeTypeFontProvider().metrics(opened, &metrics);
                int ppem = direct.Ppem(height);
                int ascent = direct.Scale(direct.hhea().Ascender, ppem);
                // Negating the negative Descender gives a positive descent.
                int descent = direct.Scale(-direct.hhea().Descender, ppem);
                // The IPA faces have no bold style: weight 600 widens by a pixel.
                int widest =
                    direct.Scale(direct.hhea().advance_Width_Max, ppem) + (thickness >= 6 ? 1 : 0);
                EXPECT_EQ(metrics.ascent, ascent);
                EXPECT_EQ(metrics.descent, descent);
                // Height must equal the sum of the two separately rounded values, not the rounded
                // span.
                EXPECT_EQ(metrics.height, ascent + descent);
                EXPECT_EQ(metrics.maxCharWidth, widest);
                platform::FreeTypeFontProvider().close(opened);
            }
        }
    }
}

struct Expected {
    platform::GlyphMetrics metrics;
    std::vector<std::uint8_t> image;
};

// A glyph rendered straight through FreeType and packed as the glyph query packs it.
Expected RenderDirect(const DirectFace& direct, int height, std::uint32_t unicode, bool gray,
                      bool bold, bool italic) {
    FT_Face face = direct.face();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(direct.Ppem(height)));
    // Unicode 0 takes glyph index 0 directly instead of looking up character 0.
    FT_UInt index = unicode ? FT_Get_Char_Index(face, unicode) : 0;
    // FT_LOAD_NO_BITMAP forces an outline even where the font has embedded bitmaps; the load
    // target matches the render mode used below.
    EXPECT_EQ(
        FT_Load_Glyph(face, index,
                      FT_LOAD_NO_BITMAP | (gray ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO)),
        0);
    // advance.x is in 26.6 fixed point, so +32 and >>6 round to whole pixels: 600 gives 632 >> 6 =
    // 9.
    int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (bold) {
        // Widens the outline by 64 units, one pixel in 26.6, horizontally only, and the advance
        // grows by that same pixel.
        FT_Outline_EmboldenXY(&face->glyph->outline, 64, 0);
        advance += 1;
    }
    if (italic) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        // The shear changes the outline before rendering, so the bitmap width and bitmap_left
        // include the slant.
        FT_Outline_Transform(&face->glyph->outline, &shear);
    }
    EXPECT_EQ(FT_Render_Glyph(face->glyph, gray ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    Expected result;
    // Fields follow GlyphMetrics' declaration order, which the test reads as blackBoxX, blackBoxY,
    // originX, originY and cellIncX.
    result.metrics = {static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                      face->glyph->bitmap_left, face->glyph->bitmap_top, advance};
    // An empty glyph such as a space or newline keeps its metrics and advance but has no image, so
    // the provider must then report size 0.
    if (bitmap.width == 0 || bitmap.rows == 0) return result;
    std::size_t rowBytes = gray ? bitmap.width : (bitmap.width + 7) / 8;
    // E.g. a mono width of 13 packs into 2 bytes and pads to 4; a gray width of 13 pads to 16.
    rowBytes = (rowBytes + 3) / 4 * 4;  // rows padded to 4 bytes
    result.image.assign(rowBytes * bitmap.rows, 0);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        for (unsigned x = 0; x < bitmap.width; ++x) {
            // Source rows are stepped by pitch, which can exceed the width, while output rows are
            // stepped by rowBytes.
            std::uint8_t v = bitmap.buffer[y * bitmap.pitch + (gray ? x : x / 8)];
            if (gray) {
                // Scales 0..255 to 0..16 with rounding: 255 gives 4207 / 255 = 16, and 128 gives
                // 2175 / 255 = 8.
                result.image[y * rowBytes + x] = static_cast<std::uint8_t>((v * 16 + 127) / 255);
            } else if (v & (0x80 >> (x % 8))) {
                // Bits are copied most significant first; padding bits past the width stay zero.
                result.image[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return result;
}

TEST(Fonts, GlyphImagesEqualFreeTypeRendersRepacked) {
    struct Code {
        unsigned code;          // lead * 256 + trail
        std::uint32_t unicode;  // 0: no character, glyph 0
    };
    // Includes a single-byte half-width code, a full-width space, the unmapped 0x8200, which
    // expects glyph 0, and a newline.
    const Code codes[] = {
        {0x82A0, 0x3042}, {0x8ABF, 0x6F22}, {0x93FA, 0x65E5}, {'A', 'A'},   {'g', 'g'},
        {0xB1, 0xFF71},   {0x8140, 0x3000}, {0x8200, 0},      {0x0A, 0x0A},
    };
    DirectFace direct(kGothicFile);
    const auto& provider = platform::FreeTypeFontProvider();
    for (int height : {12, 16, 24}) {
        for (int style = 0; style < 4; ++style) {
            // Bit 1 is bold and bit 2 italic, covering all four combinations.
            bool bold = style & 1, italic = style & 2;
            platform::FontRequest request;
            request.height = height;
            request.weight = bold ? 600 : 400;
            request.italic = italic;
            request.charset = platform::kCharsetShiftJis;
            platform::FontFace* face = provider.open(request);
            ASSERT_NE(face, nullptr);
            for (bool gray : {false, true}) {
                for (Code code : codes) {
                    SCOPED_TRACE(testing::Message()
                                 << std::hex << code.code << std::dec << " h" << height << " style "
                                 << style << " gray " << gray);
                    auto format =
                        gray ? platform::GlyphFormat::kGray4 : platform::GlyphFormat::kBitmap;
                    Expected want = RenderDirect(direct, height, code.unicode, gray, bold, italic);
                    platform::GlyphMetrics got{};
                    // With a null buffer and size 0 the call returns only the byte count the image
                    // needs.
                    std::int64_t size = provider.glyph(face, code.code, format, &got, nullptr, 0);
                    ASSERT_EQ(size, static_cast<std::int64_t>(want.image.size()));
                    // One extra byte set to 0xCC sits past the image and must survive the second
                    // call.
                    std::vector<std::uint8_t> image(want.image.size() + 1, 0xCC);
                    EXPECT_EQ(provider.glyph(face, code.code, format, &got, image.data(),
                                             want.image.size()),
                              size);
                    EXPECT_EQ(image.back(), 0xCC);  // nothing past the image
                    image.pop_back();
                    EXPECT_EQ(image, want.image);
                    EXPECT_EQ(got.blackBoxX, want.metrics.blackBoxX);
                    EXPECT_EQ(got.blackBoxY, want.metrics.blackBoxY);
                    EXPECT_EQ(got.originX, want.metrics.originX);
                    EXPECT_EQ(got.originY, want.metrics.originY);
                    EXPECT_EQ(got.cellIncX, want.metrics.cellIncX);
                }
            }
            provider.close(face);
        }
    }
}

TEST(Fonts, CodesBecomeUnicodeThroughTheCodePages) {
    struct Row {
        unsigned code;
        int charset;
        std::uint32_t unicode;
    };
    const Row rows[] = {
        {'A', platform::kCharsetShiftJis, 'A'},      {0x82A0, platform::kCharsetShiftJis, 0x3042},
        {0x8140, platform::kCharsetDefault, 0x3000}, {0xB1, platform::kCharsetShiftJis, 0xFF71},
        {0x8200, platform::kCharsetShiftJis, 0},  // no character there
        {0x82, platform::kCharsetShiftJis, 0},    // a lone lead byte
        {0xB0A1, platform::kCharsetHangul, 0xAC00},  {0, platform::kCharsetShiftJis, 0},
    };
    // The unmapped code, the lone lead byte and code 0 all expect 0.
    for (Row row : rows)
        EXPECT_EQ(platform::CharacterCodeToUnicode(row.code, row.charset), row.unicode)
            << std::hex << row.code;
}

TEST(Fonts, NoFontsConfiguredMeansNoFace) {
    // fontconfig re-read with a configuration that names no font folder.
    std::string config = testing::TempDir() + "empty-fonts.conf";
    FILE* file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", file);
    std::fclose(file);
    // Overwrites any existing value, then FcInitReinitialize makes fontconfig reload from the
    // empty file.
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    ASSERT_EQ(FcInitReinitialize(), FcTrue);
    platform::FontRequest request;
    // Both a default request and a named face must fail rather than fall back to some other face.
    EXPECT_EQ(platform::FreeTypeFontProvider().open(request), nullptr);
    request.faceName = "IPAMincho";
    EXPECT_EQ(platform::FreeTypeFontProvider().open(request), nullptr);
    // The variable is removed before reinitialising so that later tests in the same process load
    // the normal configuration and find the IPA fonts again.
    unsetenv("FONTCONFIG_FILE");
    FcInitReinitialize();
}

}  // namespace
}  // namespace fonts_test
