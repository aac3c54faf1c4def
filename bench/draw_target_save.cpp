// Saving the 640 x 480 screen as PNG: SaveDrawTargetPng on the software path (16 and 32 bits)
// and on the OpenGL device (32 bits), with the read-back (LockDrawTarget) and the encoding
// (SavePngFile of a prepared image) measured apart; beside SDL2 doing the same work with its
// software renderer (SDL_RenderReadPixels) and libpng's simplified writer
// (png_image_write_to_file).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/draw_settings.h"
#include "graphics/images/image_save.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

const std::string kFile = "/tmp/qv_bench_save.png";

void Headless() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// Device 0 software, 1 OpenGL; the screen filled with something to encode.
bool Start(int device, int depth) {
    Headless();
    g_preStart.noSound = 1;
    ChangeHardwareUse(device);
    ChangeScreenMode(640, 480, depth, 0);
    if (StartLibrary() != 0) return false;
    ChangeVSyncWait(0);
    return true;
}

void BM_SaveDrawTargetPng(benchmark::State& state) {
    if (!Start(int(state.range(0)), int(state.range(1)))) {
        state.SkipWithError("the library did not start");
        return;
    }
    for (auto _ : state) SaveDrawTargetPng(0, 0, 640, 480, kFile.c_str(), -1);
    EndLibrary();
}
BENCHMARK(BM_SaveDrawTargetPng)
    ->ArgsProduct({{0}, {16, 32}})
    ->Args({1, 32})
    ->ArgNames({"device", "bits"})
    ->Unit(benchmark::kMillisecond);

void BM_ReadBack(benchmark::State& state) {
    if (!Start(int(state.range(0)), int(state.range(1)))) {
        state.SkipWithError("the library did not start");
        return;
    }
    const LockRectangle whole{0, 0, 640, 480};
    for (auto _ : state) {
        GraphImage image{};
        LockDrawTarget(&whole, &image);
        benchmark::DoNotOptimize(image.pixels);
        UnlockDrawTarget();
    }
    EndLibrary();
}
BENCHMARK(BM_ReadBack)
    ->ArgsProduct({{0}, {16, 32}})
    ->Args({1, 32})
    ->ArgNames({"device", "bits"})
    ->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
    GraphImage image{};
    CreateXrgb8GraphImage(640, 480, &image);
    auto* pixels = static_cast<std::uint32_t*>(image.pixels);
    for (int i = 0; i < 640 * 480; ++i) pixels[i] = 0x204080;  // one colour, as the screens hold
    for (auto _ : state) SavePngFile(kFile.c_str(), &image, -1);
    FreeGraphImage(&image);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_Sdl2ReadPixelsAndPng(benchmark::State& state) {
    Headless();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_SetRenderDrawColor(renderer, 32, 64, 128, 255);
    SDL_RenderClear(renderer);
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (auto _ : state) {
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), 640 * 3);
        png_image out{};
        out.version = PNG_IMAGE_VERSION;
        out.width = 640;
        out.height = 480;
        out.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&out, kFile.c_str(), 0, rgb.data(), 640 * 3, nullptr);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_Sdl2ReadPixelsAndPng)->Unit(benchmark::kMillisecond);

}  // namespace
