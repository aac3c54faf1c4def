// One frame of the event box (the window, the portrait and two full rows of text, each row
// drawn twice: its shadow at half blend and the row itself) over the real library, on the
// software path and on the OpenGL device, with the game's main font; beside FreeType rendering
// the same two rows directly into a 32-bit buffer once each. Each frame ends with a one-pixel
// read-back, so the device's work is inside the timing.
#include <benchmark/benchmark.h>
#include <ft2build.h>  // comparison only: the library reaches FreeType through platform/
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/freetype_blit.h"
#include "bench/game/stage_draw_library.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/event_engine.h"
#include "game/text/event_tables.h"
#include "platform/fonts.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr std::uint32_t kKey = 0xFF00FF00u;

struct LinePick {
    int kind = 0;
    int index = 0;
    int line = 0;
    std::size_t shorter = 0;  // bytes of the shorter row
};

// The line whose shorter row is the longest in every table: two rows as full as the texts have.
LinePick FullestLine() {
    LinePick best;
    for (int kind = 0; kind < kEventKindCount; ++kind) {
        for (int index = 0; index < kEventTableEvents[kind]; ++index) {
            for (int line = 0; line < kEventLinesPerEvent; ++line) {
                const EventLine* l = EventLineAt(kind, index, line);
                if (!l) continue;
                const std::size_t shorter = std::min(std::strlen(l->text1), std::strlen(l->text2));
                if (shorter > best.shorter) best = LinePick{kind, index, line, shorter};
            }
        }
    }
    return best;
}

// A sheet of one colour a frame on the key.
void LoadPlainSheet(const char* name, int colourSeed) {
    const AssetEntry* e = nullptr;
    int row = 0;
    for (int i = 0; kAssetTable[i].count != -1; ++i) {
        if (std::strcmp(kAssetTable[i].name, name) == 0) {
            e = &kAssetTable[i];
            row = i;
        }
    }
    if (!e) std::abort();
    const int width = e->across * e->width;
    const int height = e->down * e->height;
    std::vector<std::uint32_t> px(std::size_t(width) * height, kKey);
    for (int y = 0; y < height; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const int frame = (y / e->height) * e->across + x / e->width;
            px[std::size_t(y) * width + x] =
                0xFF000000u | std::uint32_t((colourSeed + frame * 29) % 200 + 40) << 8 | 0x60u;
        }
    }
    LoadSheetPixels(px.data(), width, height, e->across, e->width, e->height, e->count,
                    Assets.AssetGraphs[row]);
}

void Headless() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void BM_DrawEventBox(benchmark::State& state) {
    Headless();
    if (!StartLibraryOnPath(int(state.range(0)))) {
        state.SkipWithError("the library did not start on that path");
        EndLibraryRun();
        return;
    }
    InitNewspaperTables();
    FrameLoop.StageIndex = 0;
    InitStageEvents();
    const LinePick pick = FullestLine();
    LoadPlainSheet("win7", 3);
    LoadPlainSheet("face", 7);
    TextHandles.MainFont = CreateFontToHandle(nullptr, 14, 6, 3, -1, -1, 0, -1, -1);
    TextHandles.ColorBlack = ScreenColour(0, 0, 0);
    TextHandles.ColorPink = ScreenColour(255, 200, 220);
    SettingsAndProgress.ConfigData.eventsOn = 1;
    FrameLoop.SceneId = SceneStage;
    StageState.Events.EventState.active = 1;
    StageState.Events.EventState.freeze = 1;
    StageState.Events.EventState.kind = static_cast<std::uint8_t>(pick.kind);
    StageState.Events.EventState.index = static_cast<std::uint8_t>(pick.index);
    StageState.Events.EventState.lineIndex = static_cast<std::uint8_t>(pick.line);
    StageState.Events.EventSlideIn = StageState.Events.EventSlideOut = 0;
    DrawEventBox();  // the rows' glyphs into the cache, as after a line's first frame
    for (auto _ : state) {
        ClearScreen();
        DrawEventBox();
        ReadBackOnePixel();
    }
    state.counters["row_bytes"] = double(pick.shorter);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    ReleaseFontHandle(TextHandles.MainFont);
    TextHandles.MainFont = -1;
    EndLibraryRun();
}
BENCHMARK(BM_DrawEventBox)->ArgNames({"device"})->Arg(0)->Arg(1)->UseRealTime();

// FreeType's own work for the same two rows at the font's size: each glyph loaded, rendered
// (gray) and blended into a 640 x 40 buffer at its pen position.
void BM_FreeTypeSameRows(benchmark::State& state) {
    InitNewspaperTables();
    FrameLoop.StageIndex = 0;
    InitStageEvents();
    const LinePick pick = FullestLine();
    const EventLine* line = EventLineAt(pick.kind, pick.index, pick.line);
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, kFontFile, 0, &face)) {
        state.SkipWithError("no IPA Gothic");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 14);
    std::vector<std::vector<FT_UInt>> rows;
    for (const char* row : {line->text1, line->text2}) {
        const auto* text = reinterpret_cast<const unsigned char*>(row);
        std::vector<FT_UInt> indices;
        for (std::size_t i = 0; text[i] != 0; ++i) {
            unsigned c = text[i];
            if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && text[i + 1] != 0) {
                c = c << 8 | text[++i];
            }
            indices.push_back(FT_Get_Char_Index(face, platform::CharacterCodeToUnicode(c, 128)));
        }
        rows.push_back(indices);
    }
    constexpr int kWidth = 640, kHeight = 40;
    std::vector<std::uint32_t> target(kWidth * kHeight);
    for (auto _ : state) {
        int baseline = 13;
        for (const std::vector<FT_UInt>& indices : rows) {
            int pen = 0;
            for (FT_UInt index : indices) {
                FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                const int left = pen + face->glyph->bitmap_left;
                const int top = baseline - face->glyph->bitmap_top;
                BlendGlyphWhite(bitmap, left, top, target.data(), kWidth, kHeight);
                pen += int(face->glyph->advance.x >> 6);
            }
            baseline += 20;
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["row_bytes"] = double(pick.shorter);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeSameRows);

}  // namespace
