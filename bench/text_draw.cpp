// A 40-character line (kana, kanji, ASCII, half-width katakana) drawn with PrintTextWithFont on
// the software screen per font type, with its glyphs cached and cold (the cache emptied before
// each draw); beside FreeType directly (load, render and blit of each glyph into a 32-bit
// buffer) and SDL2_ttf's TTF_RenderUTF8_Blended of the same line, in the same run.
#include <SDL.h>
#include <SDL_ttf.h>  // comparison only
#include <benchmark/benchmark.h>
#include <ft2build.h>  // comparison only: the library reaches FreeType through platform/
#include FT_FREETYPE_H

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/freetype_blit.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw_settings.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/glyph_cache.h"
#include "graphics/fonts/text_draw.h"
#include "graphics/screen.h"
#include "platform/codepage.h"
#include "platform/fonts.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// 40 characters: 10 kana, 10 kanji, 10 ASCII, 10 half-width katakana.
const std::string kLine =
    "あいうえおかきくけこ漢字東京大阪名古屋札幌福岡ABCDEFghij"
    "ｱｲｳｴｵｶｷｸｹｺ";
constexpr int kCharacters = 40;

// Path 0 the software screen, 1 the OpenGL device (llvmpipe when headless).
bool Start(int path, int depth) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    g_preStart.noSound = 1;
    ChangeHardwareUse(path);
    ChangeScreenMode(640, 480, depth, 0);
    return StartLibrary() == 0;
}

void BM_PrintText(benchmark::State& state) {
    const int type = int(state.range(0));
    const bool cold = state.range(1) != 0;
    const int depth = int(state.range(2));
    const int path = int(state.range(3));
    if (!Start(path, depth) || IsDirect3DInUse() != path) {
        state.SkipWithError("the library did not start");
        return;
    }
    const int handle = CreateFontToHandle(nullptr, 16, 4, type, -1, -1, 0, -1, -1);
    const std::uint32_t white = MakeScreenColor(255, 255, 255);
    const std::uint32_t black = MakeScreenColor(0, 0, 0);
    for (auto _ : state) {
        if (cold) ResetGlyphCache(handle);
        PrintTextWithFont(7, 100, kLine.c_str(), white, handle, black, 0);
        // The device's draws are queued: each line is sent before the next one starts.
        if (path) FlushVertexBatch();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    ReleaseFontHandle(handle);
    EndLibrary();
}
BENCHMARK(BM_PrintText)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {16, 32}, {0}})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {32}, {1}})
    ->ArgNames({"type", "cold", "depth", "device"});

// FreeType's own work for the same line: each glyph loaded, rendered (gray) and blended into a
// 640 x 32 ARGB buffer at its pen position.
void BM_FreeTypeLine(benchmark::State& state) {
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, kFontFile, 0, &face)) {
        state.SkipWithError("no IPA Gothic");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 16);
    std::vector<FT_UInt> indices;
    for (std::size_t i = 0; i < kLine.size(); ++i) {
        unsigned c = static_cast<unsigned char>(kLine[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            c = c << 8 | static_cast<unsigned char>(kLine[++i]);
        indices.push_back(FT_Get_Char_Index(face, platform::CharacterCodeToUnicode(c, 128)));
    }
    constexpr int kWidth = 640, kHeight = 32;
    std::vector<std::uint32_t> target(kWidth * kHeight);
    for (auto _ : state) {
        int pen = 0;
        for (FT_UInt index : indices) {
            FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int left = pen + face->glyph->bitmap_left, top = 14 - face->glyph->bitmap_top;
            BlendGlyphWhite(bitmap, left, top, target.data(), kWidth, kHeight);
            pen += int(face->glyph->advance.x >> 6);
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLine);

void BM_SdlTtfBlended(benchmark::State& state) {
    TTF_Init();
    TTF_Font* font = TTF_OpenFont(kFontFile, 16);
    if (!font) {
        state.SkipWithError("no IPA Gothic");
        return;
    }
    const std::string utf8 = platform::Cp932ToUtf8(kLine);
    const SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    TTF_CloseFont(font);
    TTF_Quit();
}
BENCHMARK(BM_SdlTtfBlended);

}  // namespace
