// Cold glyphs per second: a string of 200 distinct kanji and kana rendered into an emptied
// glyph cache of each font type (IPA Gothic, 16 pixels, software cache), beside FreeType's own
// FT_Load_Glyph + FT_Render_Glyph for the same characters in the same run.
#include <benchmark/benchmark.h>
#include <ft2build.h>  // comparison only: the library reaches FreeType through platform/
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/glyph_cache.h"
#include "platform/fonts.h"

namespace {

constexpr int kGlyphs = 200;

// 200 distinct Shift-JIS characters from the hiragana and first kanji rows.
std::string DistinctCharacters() {
    std::string text;
    int count = 0;
    for (int lead : {0x82, 0x88, 0x89}) {
        for (int trail = 0x9F; trail <= 0xFC && count < kGlyphs; ++trail, ++count) {
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
    }
    return text;
}

void BM_ColdGlyphs(benchmark::State& state) {
    int type = static_cast<int>(state.range(0));
    int handle = CreateFontToHandle(nullptr, 16, 4, type, -1, -1, 0, -1, -1);
    if (handle == -1) {
        state.SkipWithError("no font");
        return;
    }
    std::string text = DistinctCharacters();
    for (auto _ : state) {
        ResetGlyphCache(handle);
        PrepareCharacters(-1, text.c_str(), handle, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    ReleaseFontHandle(handle);
}
BENCHMARK(BM_ColdGlyphs)->DenseRange(0, 3)->ArgName("type");

void BM_FreeTypeDirect(benchmark::State& state) {
    bool gray = state.range(0) != 0;
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, &face)) {
        state.SkipWithError("no IPA Gothic");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 16);
    std::string text = DistinctCharacters();
    std::vector<FT_UInt> indices;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned code =
            static_cast<unsigned char>(text[i]) << 8 | static_cast<unsigned char>(text[i + 1]);
        indices.push_back(FT_Get_Char_Index(face, platform::CharacterCodeToUnicode(code, 128)));
    }
    for (auto _ : state) {
        for (FT_UInt index : indices) {
            FT_Load_Glyph(face, index,
                          FT_LOAD_NO_BITMAP | (gray ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO));
            FT_Render_Glyph(face->glyph, gray ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeDirect)->Arg(0)->Arg(1)->ArgName("gray");

}  // namespace
