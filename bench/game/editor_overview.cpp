// The map editor's overview frame over the real library: a 120 x 120 map with every cell in
// use (14,400 tiles drawn at one eighth from a 256-frame tile sheet over a half-dark screen),
// on the software path and on the OpenGL device, beside SDL2's renderer drawing the same quads
// (SDL_RenderCopyEx from one sheet texture, its software renderer and its opengl renderer).
// The editor's frame without the overview is measured too: the difference is the overview's
// cost. Each frame ends with a one-pixel read-back, so the device's work is inside the timing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/sdl_peer.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/stage/map_editor.h"
#include "game/stage/stage_map.h"
#include "graphics/device/screen_state.h"
#include "graphics/draw_calls.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

constexpr int kTile = 32;
constexpr int kSheet = 16 * kTile;  // 16 by 16 tiles
constexpr int kRowBlock = 40;       // the tile sheet's row of the asset table

void Headless() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The tile sheet: each tile a colour of its own with a darker frame.
std::vector<std::uint32_t> SheetPixels() {
    std::vector<std::uint32_t> px(std::size_t(kSheet) * kSheet);
    for (int y = 0; y < kSheet; ++y) {
        for (int x = 0; x < kSheet; ++x) {
            const int v = (y / kTile) * 16 + x / kTile;
            const bool edge = x % kTile < 2 || y % kTile < 2;
            const std::uint32_t shade = edge ? 2 : 1;
            px[std::size_t(y) * kSheet + x] =
                0xFF000000u | std::uint32_t(v * 7 % 256 / shade) << 16 |
                std::uint32_t(v * 13 % 256 / shade) << 8 | std::uint32_t(255 - v) / shade;
        }
    }
    return px;
}

// Every cell of the largest map in use and not empty.
void FillMap() {
    StageMap = StageMapBlock{};
    StageMap.SizeX = kMapCells;
    StageMap.SizeY = kMapCells;
    for (int r = 0; r < kMapCells; ++r) {
        for (int c = 0; c < kMapCells; ++c) {
            StageMap.Tiles[c + kMapCells * r] = static_cast<std::uint8_t>(1 + (c * 7 + r) % 255);
        }
    }
}

int Resting(int* x, int* y, int* wheel) {
    *x = 300;
    *y = 200;
    *wheel = 0;
    return 0;
}

void Finish() {
    const LockRectangle one{0, 0, 1, 1};
    GraphImage image{};
    LockDrawTarget(&one, &image);
    UnlockDrawTarget();
}

// The editor's frame in tile painting, with the overview on or off.
void BM_EditorFrame(benchmark::State& state) {
    Headless();
    g_preStart.noSound = 1;
    const int device = int(state.range(0));
    ChangeHardwareUse(device);
    ResetGraphicsDeviceFactory();
    ChangeScreenMode(640, 480, 32, 0);
    if (StartLibrary() != 0 || IsDirect3DInUse() != device) {
        state.SkipWithError("the library did not start on that path");
        EndLibrary();
        return;
    }
    ChangeVSyncWait(0);
    ChangeDrawTarget(kBackScreen);
    GraphImage sheet{};
    CreateXrgb8GraphImage(kSheet, kSheet, &sheet);
    const std::vector<std::uint32_t> px = SheetPixels();
    for (int y = 0; y < kSheet; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(sheet.pixels) + y * sheet.pitch,
                    px.data() + std::size_t(y) * kSheet, std::size_t(kSheet) * 4);
    }
    CreateDivGraphFromGraphImage(&sheet, nullptr, 256, 16, 16, kTile, kTile,
                                 Assets.AssetGraphs[kRowBlock], 0, 0, 0);
    FreeGraphImage(&sheet);
    TextHandles.ColorWhite = MakeScreenColor(255, 255, 255);
    TextHandles.ColorBlack = MakeScreenColor(0, 0, 0);
    FillMap();
    GameHarness.mouse = Resting;
    FrameLoop.SceneId = SceneMapEditor;
    FrameLoop.SceneFrame = 200;
    MapEditor = MapEditorState{};
    MapEditor.mode = EditorTilePaint;
    MapEditor.locked = 1;
    MapEditor.overview = static_cast<std::uint8_t>(state.range(1));
    for (auto _ : state) {
        ClearDrawTarget();
        MapEditorFrame();
        Finish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    GameHarness = GameHarnessHooks{};
    EndLibrary();
}
BENCHMARK(BM_EditorFrame)
    ->ArgNames({"device", "overview"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// SDL2's renderer drawing the overview's quads: the half-dark box, then each tile's 32 x 32
// source as a 4 x 4 quad centred where the editor centres it.
void BM_SdlOverview(benchmark::State& state) {
    Headless();
    const SdlPeer peer(state.range(0) == 1);
    SDL_Renderer* r = peer.renderer;
    if (!r) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    std::vector<std::uint32_t> px = SheetPixels();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSheet, kSheet, 32, kSheet * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* tiles = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    FillMap();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_RenderClear(r);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 128);
        const SDL_Rect screen{0, 0, 640, 480};
        SDL_RenderFillRect(r, &screen);
        for (int row = 0; row < kMapCells; ++row) {
            for (int c = 0; c < kMapCells; ++c) {
                const int v = StageMap.Tiles[c + kMapCells * row];
                if (v == 0) continue;
                const SDL_Rect source{v % 16 * kTile, v / 16 * kTile, kTile, kTile};
                const SDL_Rect quad{3 + 4 * c, 8 + 4 * row, 4, 4};
                SDL_RenderCopyEx(r, tiles, &source, &quad, 0.0, nullptr, SDL_FLIP_NONE);
            }
        }
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyTexture(tiles);
}
BENCHMARK(BM_SdlOverview)
    ->ArgName("opengl")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
