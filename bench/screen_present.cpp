// The screen's frame costs: PresentFrame on each drawing path at 640 x 480 (16 and 32 bits on
// the software path, the desktop's 32 bits on the device in a window) beside SDL2 showing the
// same image directly (SDL_UpdateTexture + SDL_RenderCopy + SDL_RenderPresent on its software
// renderer); and 2,000 quads a frame through the state cache and the vertex batch beside the
// same frame issued to the device by hand (bench/gpu_quads.cpp's shape), on the recording
// device (CPU cost of the library's bookkeeping) and on the OpenGL device.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw_settings.h"
#include "graphics/screen.h"
#include "platform/gpu/recording_device.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

constexpr int kQuads = 2000;
constexpr int kBatch = 250;

void Headless() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

std::unique_ptr<gpu::Device> RecordingFactory(SDL_Window*) {
    return std::make_unique<gpu::RecordingDevice>();
}

// Starts the library on one path: device 0 software, 1 OpenGL, 2 recording.
bool Start(int device, int depth) {
    Headless();
    g_preStart.noSound = 1;
    ChangeHardwareUse(device != 0);
    ResetGraphicsDeviceFactory();
    if (device == 2) g_graphicsDeviceFactory = RecordingFactory;
    ChangeScreenMode(640, 480, depth, 0);
    if (StartLibrary() != 0) return false;
    ChangeVSyncWait(0);
    return true;
}

void BM_PresentFrame(benchmark::State& state) {
    const int device = int(state.range(0));
    if (!Start(device, int(state.range(1)))) {
        state.SkipWithError("the library did not start");
        return;
    }
    for (auto _ : state) PresentFrame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    EndLibrary();
}
BENCHMARK(BM_PresentFrame)
    ->ArgNames({"device", "bits"})
    ->Args({0, 16})
    ->Args({0, 32})
    ->Args({1, 32})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SdlPresent(benchmark::State& state) {
    Headless();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    const bool depth16 = state.range(0) == 16;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, depth16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888,
                          SDL_TEXTUREACCESS_STREAMING, 640, 480);
    std::vector<std::uint8_t> pixels(640 * 480 * 4, 0x5A);
    const int pitch = depth16 ? 640 * 2 : 640 * 4;
    for (auto _ : state) {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), pitch);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_SdlPresent)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::vector<gpu::TexVertex> MakeQuads() {
    std::vector<gpu::TexVertex> vertices;
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int q = 0; q < kQuads; ++q) {
        float x = float(next() % 600) - 0.5f, y = float(next() % 440) - 0.5f;
        float w = 16 + float(next() % 48), h = 16 + float(next() % 48);
        std::uint32_t c = 0xFF000000u | (next() & 0xFFFFFF);
        gpu::TexVertex quad[6] = {{x, y, 0, 1, c, 0, 0},     {x + w, y, 0, 1, 0, 1, 0},
                                  {x, y + h, 0, 1, 0, 0, 1}, {x + w, y + h, 0, 1, c, 1, 1},
                                  {x, y + h, 0, 1, 0, 0, 1}, {x + w, y, 0, 1, 0, 1, 0}};
        vertices.insert(vertices.end(), quad, quad + 6);
    }
    return vertices;
}

// Each batch changes the filter (through the cache) and queues its quads one by one, as the
// image calls do; an unchanged state would not break the batch.
void CachedFrame(const std::vector<gpu::TexVertex>& vertices) {
    gpu::Device* device = GraphicsDevice();
    device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1.0f, 0);
    BeginSceneIfNeeded();
    ChangeBatchVertexType(1);
    for (int b = 0; b < kQuads / kBatch; ++b) {
        SetFilterState(b % 2);
        SetZWriteState(0);  // unchanged: filtered out
        for (int q = 0; q < kBatch; ++q) {
            void* at = AppendBatchVertices(4, 6);
            std::memcpy(at, &vertices[std::size_t(b * kBatch + q) * 6], 6 * sizeof(gpu::TexVertex));
        }
    }
    FlushVertexBatch();
    EndSceneIfOpen();
}

void DirectFrame(const std::vector<gpu::TexVertex>& vertices) {
    gpu::Device* device = GraphicsDevice();
    device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(gpu::kFvfTexVertex);
    for (int b = 0; b < kQuads / kBatch; ++b) {
        device->SetSamplerState(0, gpu::SamplerState::MagFilter, 1 + b % 2);
        device->SetSamplerState(0, gpu::SamplerState::MinFilter, 1 + b % 2);
        device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, kBatch * 2,
                                &vertices[std::size_t(b) * kBatch * 6], sizeof(gpu::TexVertex));
    }
    device->EndScene();
}

void BM_Quads(benchmark::State& state) {
    const int device = int(state.range(0));
    const bool cached = state.range(1) != 0;
    if (!Start(device, 32) || !GraphicsDevice()) {
        state.SkipWithError("no device");
        return;
    }
    g_stateCache.stageCount = 1;
    const std::vector<gpu::TexVertex> vertices = MakeQuads();
    for (auto _ : state) {
        if (cached) {
            CachedFrame(vertices);
        } else {
            DirectFrame(vertices);
        }
        PresentFrame();
        if (device == 2) static_cast<gpu::RecordingDevice*>(GraphicsDevice())->ClearLog();
    }
    state.counters["quads/s"] =
        benchmark::Counter(double(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
    EndLibrary();
}
BENCHMARK(BM_Quads)
    ->ArgNames({"device", "cached"})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
