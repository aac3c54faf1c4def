// DrawStage with full pools over the real library, on the software path and on the OpenGL
// device: 512 actors, 255 shots, 2,048 effects, 16 items, 64 particles and the panel, every
// sheet of the asset table made from generated pixels (a coloured disc on the pure-green key).
// Beside it SDL2's renderer draws the same list of rotated, blended sprites (taken from the
// stage's draw trace of that frame) with SDL_RenderCopyEx from the same pixels, on its software
// renderer and its opengl renderer. Each frame ends with a one-pixel read-back, so the device's
// work is inside the timing.
#include "game/stage/stage_draw.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/game/stage_draw_library.h"
#include "bench/sdl_peer.h"
#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/camera.h"
#include "game/stage/effects.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/shots.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_start.h"

namespace {

constexpr std::uint32_t kKey = 0xFF00FF00u;  // pure green: transparent

void Headless() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// One sheet's pixels: each frame a disc of its own colour on the key.
struct SheetPixels {
    int width = 0;
    int height = 0;
    int across = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<std::uint32_t> px;
};

SheetPixels MakeSheet(int across, int down, int w, int h, int seed) {
    SheetPixels s;
    s.width = across * w;
    s.height = down * h;
    s.across = across;
    s.frameWidth = w;
    s.frameHeight = h;
    s.px.assign(std::size_t(s.width) * s.height, kKey);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const int fx = x % w - w / 2;
            const int fy = y % h - h / 2;
            const int frame = (y / h) * across + x / w;
            if (4 * (fx * fx + fy * fy) > w * h) continue;
            const int v = seed * 37 + frame * 11;
            s.px[std::size_t(y) * s.width + x] =
                0xFF000000u | std::uint32_t(v * 7 % 200 + 40) << 16 |
                std::uint32_t(v * 13 % 200 + 40) << 8 | std::uint32_t(255 - v % 200);
        }
    }
    return s;
}

// Every sheet the stage draws: the asset rows, the large glyphs (row kSheetGlyphLarge) and the
// stage background (row kSheetBackground), in the order of the handles made from them.
struct StageSheets {
    std::vector<SheetPixels> rows;  // by asset row
    SheetPixels glyphs;
    SheetPixels background;
};

StageSheets MakeSheets() {
    StageSheets sheets;
    for (int i = 0; kAssetTable[i].count != -1; ++i) {
        const AssetEntry& e = kAssetTable[i];
        sheets.rows.push_back(MakeSheet(e.across, e.down, e.width, e.height, i));
    }
    sheets.glyphs = MakeSheet(13, 6, 16, 20, 200);
    sheets.background = MakeSheet(1, 1, 800, 640, 201);
    return sheets;
}

void LoadSheet(const SheetPixels& s, int count, int* handles) {
    LoadSheetPixels(s.px.data(), s.width, s.height, s.across, s.frameWidth, s.frameHeight, count,
                    handles);
}

// The stage's records: a 40 x 30 map and pools full across the view.
void FillStage() {
    StageMap = StageMapBlock{};
    StageMap.SizeX = 40;
    StageMap.SizeY = 30;
    for (int c = 0; c < 40; ++c) StageMap.Tiles[c + kMapCells * 20] = 1;
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 400;
    FrameLoop.StageIndex = 0;
    BuildTrigTables();
    StagePools.HeroineRecord = ActorRecord{};
    StagePools.HeroineRecord.x = 500;
    StagePools.HeroineRecord.y = 400;
    StagePools.HeroineRecord.value = 2500;
    StageState.StageCamera.CameraX = StageState.StageCamera.CameraTargetX = 314;
    StageState.StageCamera.CameraY = StageState.StageCamera.CameraTargetY = 120;
    for (int i = 0; i < kActorCount; ++i) {
        ActorRecord& a = StagePools.ActorPool[i];
        a = ActorRecord{};
        a.state = static_cast<std::uint8_t>(i % 2 == 0 ? 7 : 1);
        a.kind = static_cast<std::uint8_t>(i % 7 == 0 ? 9 + i % 15 : 1 + i % 8);
        a.x = 330.0f + float((i % 32) * 15);
        a.y = 140.0f + float((i / 32) * 27);
        a.age = 40 + i % 50;
    }
    for (int i = 0; i < kShotCount; ++i) {
        ActorRecord& s = StagePools.ShotPool[i];
        s = ActorRecord{};
        s.state = 1;
        s.kind = static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 4);
        s.x = 330.0f + float((i % 16) * 30);
        s.y = 340.0f + float((i / 16) * 15);
        s.age = 20;
    }
    // The small kinds that fill a busy moment of play (sparks, shards, puffs, points, debris).
    const int kinds[] = {0, 1, 3, 5, 11, 14, 17, 23, 31, 32, 35};
    for (int i = 0; i < kEffectCount; ++i) {
        ActorRecord& e = StagePools.EffectPool[i];
        e = ActorRecord{};
        e.state = 1;
        e.kind = static_cast<std::uint8_t>(kinds[i % std::size(kinds)]);
        e.x = 330.0f + float((i * 37) % 460);
        e.y = 140.0f + float((i * 53) % 420);
        e.age = 3 + i % 10;
        e.speed = 0.2f;
    }
    for (int i = 0; i < kItemCount; ++i) {
        StagePools.ItemPool[i] = ActorRecord{};
        StagePools.ItemPool[i].state = 1;
        StagePools.ItemPool[i].x = 340.0f + 25.0f * float(i);
        StagePools.ItemPool[i].y = 560;
    }
    for (int i = 0; i < kBackgroundParticleCount; ++i) {
        StagePools.BackgroundParticlePool[i] = ActorRecord{};
        StagePools.BackgroundParticlePool[i].state = 1;
        StagePools.BackgroundParticlePool[i].x = 330.0f + float(i * 7);
        StagePools.BackgroundParticlePool[i].y = 150.0f + float((i * 31) % 400);
        StagePools.BackgroundParticlePool[i].value = 4;
        StagePools.BackgroundParticlePool[i].cooldown = 400;
        StagePools.BackgroundParticlePool[i].age = 100;
    }
}

void BM_DrawStageFullPools(benchmark::State& state) {
    Headless();
    if (!StartLibraryOnPath(int(state.range(0)))) {
        state.SkipWithError("the library did not start on that path");
        EndLibraryRun();
        return;
    }
    const StageSheets sheets = MakeSheets();
    for (std::size_t row = 0; row < sheets.rows.size(); ++row) {
        LoadSheet(sheets.rows[row], kAssetTable[row].count, Assets.AssetGraphs[row]);
    }
    LoadSheet(sheets.glyphs, kGlyphSheetLargeCount, TextHandles.GlyphSheetLarge);
    LoadSheet(sheets.background, 1, &Assets.StageBackground);
    TextHandles.ColorWhite = ScreenColour(255, 255, 255);
    TextHandles.ColorBlack = ScreenColour(0, 0, 0);
    SettingsAndProgress.ConfigData.smoothDrawing = int(state.range(1));
    FillStage();
    // One frame untimed, so that first-use costs (programs, the drivers' memory) stay out.
    ClearScreen();
    DrawStage();
    ReadBackOnePixel();
    const std::uint64_t drawsBefore = GlDrawCallsSoFar();
    for (auto _ : state) {
        ClearScreen();
        DrawStage();
        ReadBackOnePixel();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_draws"] = double(GlDrawCallsSoFar() - drawsBefore) /
                                 double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    EndLibraryRun();
}
BENCHMARK(BM_DrawStageFullPools)
    ->ArgNames({"device", "smooth"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame's sprites as the stage's seam traced them, in screen coordinates.
std::vector<DrawTraceRow> TraceFrame() {
    std::vector<DrawTraceRow> rows;
    FillStage();
    stagedraw::Trace = &rows;
    DrawStage();
    stagedraw::Trace = nullptr;
    std::vector<DrawTraceRow> sprites;
    for (DrawTraceRow r : rows) {
        if (r.call != DrawCall::Sprite && r.call != DrawCall::Graph &&
            r.call != DrawCall::PutGraph) {
            continue;
        }
        if (r.world == 1) {
            r.x -= StageState.StageCamera.CameraX;
            r.y -= StageState.StageCamera.CameraY;
        }
        sprites.push_back(r);
    }
    return sprites;
}

const SheetPixels* SheetOf(const StageSheets& sheets, int row) {
    if (row == kSheetGlyphLarge) return &sheets.glyphs;
    if (row == kSheetBackground) return &sheets.background;
    if (row < 0 || row >= int(sheets.rows.size())) return nullptr;
    return &sheets.rows[std::size_t(row)];
}

// One frame of the traced sprites on SDL2's renderer, ended by a one-pixel read-back.
void DrawSprites(SDL_Renderer* r, const StageSheets& sheets,
                 const std::vector<SDL_Texture*>& textures, SDL_Texture* glyphs,
                 SDL_Texture* background, const std::vector<DrawTraceRow>& sprites,
                 SDL_BlendMode subtract) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const DrawTraceRow& s : sprites) {
        const SheetPixels* sheet = SheetOf(sheets, s.row);
        if (sheet == nullptr) continue;
        SDL_Texture* t = s.row == kSheetGlyphLarge   ? glyphs
                         : s.row == kSheetBackground ? background
                                                     : textures[std::size_t(s.row)];
        const int w = sheet->frameWidth;
        const int h = sheet->frameHeight;
        const SDL_Rect source{s.frame % sheet->across * w, s.frame / sheet->across * h, w, h};
        SDL_Rect quad{int(s.x), int(s.y), w, h};
        if (s.call == DrawCall::Sprite) {
            const int sw = int(w * s.scale);
            const int sh = int(h * s.scale);
            quad = SDL_Rect{int(s.x) - sw / 2, int(s.y) - sh / 2, sw, sh};
        }
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        if (s.blend == 2) mode = SDL_BLENDMODE_ADD;
        if (s.blend == 3) mode = subtract;
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureAlphaMod(t, Uint8(s.blend == 0 ? 255 : std::clamp(s.strength, 0, 255)));
        SDL_SetTextureColorMod(t, Uint8(s.bright >> 16), Uint8(s.bright >> 8), Uint8(s.bright));
        SDL_RenderCopyEx(r, t, &source, &quad, s.angle * 180.0 / M_PI, nullptr,
                         s.mirror ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

void BM_SdlSameSprites(benchmark::State& state) {
    Headless();
    const SdlPeer peer(state.range(0) == 1);
    SDL_Renderer* r = peer.renderer;
    if (!r) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, state.range(1) == 1 ? "linear" : "nearest");
    StageSheets sheets = MakeSheets();
    // The key becomes alpha 0, as the library turns it into alpha before filtering.
    auto texture = [&](SheetPixels& s) {
        for (std::uint32_t& p : s.px) {
            if (p == kKey) p = 0;
        }
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            s.px.data(), s.width, s.height, 32, s.width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, from);
        SDL_FreeSurface(from);
        return t;
    };
    std::vector<SDL_Texture*> textures;
    for (SheetPixels& s : sheets.rows) textures.push_back(texture(s));
    SDL_Texture* glyphs = texture(sheets.glyphs);
    SDL_Texture* background = texture(sheets.background);
    for (const AssetEntry* e = kAssetTable; e->count != -1; ++e) {
        for (int f = 0; f < e->count; ++f) Assets.AssetGraphs[e - kAssetTable][f] = 1;
    }
    const std::vector<DrawTraceRow> sprites = TraceFrame();
    const SDL_BlendMode subtract = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT,
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    // One frame untimed, as for the library.
    DrawSprites(r, sheets, textures, glyphs, background, sprites, subtract);
    for (auto _ : state) {
        DrawSprites(r, sheets, textures, glyphs, background, sprites, subtract);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sprites"] = double(sprites.size());
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyTexture(glyphs);
    SDL_DestroyTexture(background);
}
BENCHMARK(BM_SdlSameSprites)
    ->ArgNames({"opengl", "linear"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
