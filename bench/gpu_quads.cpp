// Frames of 2,000 textured quads in batches with mixed blend modes, as the drawing path issues
// them (six-vertex quads, flat shading, point or bilinear sampling): frames per second on the
// OpenGL device (llvmpipe when run headless), and the CPU cost of issuing the same frame on the
// recording device.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/recording_device.h"

namespace gpu = platform::gpu;

namespace {

constexpr int kQuads = 2000;
// 2000 / 250 gives 8 batches; with 4 blend modes and 4 textures, batches 0 and 4 share both mode
// and texture, and the filter alternates with `b % 2`.
constexpr int kBatch = 250;  // quads per draw call; each batch changes blend mode and texture
constexpr int kTextures = 4;

struct Scene {
    std::vector<gpu::TextureId> textures;
    std::vector<gpu::TexVertex> vertices;
};

// Four 64 x 64 textures get a gradient whose top byte grows with x, third byte is `t * 60`, second
// grows with y and low byte is 0x40; then 2,000 quads come from a fixed seed, so every run builds
// the same frame.
Scene MakeScene(gpu::Device& device) {
    Scene scene;
    for (int t = 0; t < kTextures; ++t) {
        gpu::TextureId tex;
        device.CreateTexture(64, 64, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, tex);
        gpu::LockedRect lr;
        // A texture whose lock fails stays unfilled but is still added, so the batches keep
        // indexing four textures.
        if (device.LockRect(tex, 0, lr, nullptr, 0) == gpu::Result::Ok) {
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    static_cast<std::uint32_t*>(lr.bits)[y * lr.pitch / 4 + x] =
                        std::uint32_t((x * 4) << 24 | (t * 60) << 16 | (y * 4) << 8 | 0x40);
            device.UnlockRect(tex, 0);
        }
        scene.textures.push_back(tex);
    }
    std::uint32_t seed = 12345;
    // A linear congruential step whose low 8 bits are dropped; the top 24 bits are returned.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int q = 0; q < kQuads; ++q) {
        // x spans -0.5 to 598.5 and y spans -0.5 to 438.5, with sides of 16 to 63 pixels.
        float x = float(next() % 600) - 0.5f, y = float(next() % 440) - 0.5f;
        float w = 16 + float(next() % 48), h = 16 + float(next() % 48);
        std::uint32_t c = 0xFF000000u | (next() & 0xFFFFFF);
        // Two triangles per quad; with flat shading each triangle takes its first vertex's colour,
        // and only those two vertices, the first and the fourth, carry `c`.
        gpu::TexVertex quad[6] = {{x, y, 0, 1, c, 0, 0},     {x + w, y, 0, 1, 0, 1, 0},
                                  {x, y + h, 0, 1, 0, 0, 1}, {x + w, y + h, 0, 1, c, 1, 1},
                                  {x, y + h, 0, 1, 0, 0, 1}, {x + w, y, 0, 1, 0, 1, 0}};
        scene.vertices.insert(scene.vertices.end(), quad, quad + 6);
    }
    return scene;
}

// Each frame clears, sets the shared states once, then issues 8 draw calls; batch b draws 500
// triangles starting at vertex `b * 1500`, so batch 3 uses vertices 4500 to 5999 with the multiply
// row, filter value 2 and texture 3.
void DrawFrame(gpu::Device& device, const Scene& scene) {
    // Alpha, add, multiply, none: the rows of the blend-mode table the game uses most.
    static const std::uint32_t kModes[4][3] = {{1, gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha},
                                               {1, gpu::kBlendSrcAlpha, gpu::kBlendOne},
                                               {1, gpu::kBlendZero, gpu::kBlendSrcColor},
                                               {0, gpu::kBlendOne, gpu::kBlendZero}};
    device.Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1.0f, 0);
    device.BeginScene();
    device.SetFVF(gpu::kFvfTexVertex);
    device.SetRenderState(gpu::RenderState::ShadeMode, gpu::kShadeFlat);
    device.SetTextureStageState(0, gpu::StageState::ColorOp, gpu::kOpModulate);
    device.SetTextureStageState(0, gpu::StageState::AlphaOp, gpu::kOpModulate);
    for (int b = 0; b < kQuads / kBatch; ++b) {
        const std::uint32_t* mode = kModes[b % 4];
        device.SetRenderState(gpu::RenderState::AlphaBlendEnable, mode[0]);
        device.SetRenderState(gpu::RenderState::SrcBlend, mode[1]);
        device.SetRenderState(gpu::RenderState::DestBlend, mode[2]);
        // The filter value alternates between 1 and 2 from batch to batch, so the sampler state
        // changes on every draw call.
        device.SetSamplerState(0, gpu::SamplerState::MagFilter, 1 + b % 2);
        device.SetSamplerState(0, gpu::SamplerState::MinFilter, 1 + b % 2);
        device.SetTexture(0, scene.textures[b % kTextures]);
        device.DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, kBatch * 2,
                               &scene.vertices[std::size_t(b) * kBatch * 6],
                               sizeof(gpu::TexVertex));
    }
    device.EndScene();
}

gpu::PresentParams Params() {
    gpu::PresentParams p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.backBufferFormat = gpu::Format::X8R8G8B8;
    // An immediate interval keeps Present from waiting for the display's refresh, so frames per
    // second measure drawing alone.
    p.interval = gpu::PresentInterval::Immediate;
    return p;
}

void BM_OpenGLFrames(benchmark::State& state) {
    // The last argument 0 leaves an SDL_VIDEODRIVER already set in the environment in place; the
    // offscreen driver is chosen only when no display exists.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::unique_ptr<gpu::Device> device = window ? gpu::CreateOpenGLDevice(window) : nullptr;
    if (!device || device->CreateDevice(Params()) != gpu::Result::Ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    Scene scene = MakeScene(*device);
    gpu::SurfaceId bb, probe;
    device->GetBackBuffer(bb);
    // The probe surface lives in system memory so GetRenderTargetData can copy the back buffer
    // into it after the loop.
    device->CreateOffscreenPlainSurface(640, 480, gpu::Format::X8R8G8B8, gpu::Pool::SystemMem,
                                        probe);
    for (auto _ : state) {
        DrawFrame(*device, scene);
        device->Present(nullptr, nullptr);
    }
    // Wait for the last frame so that its cost is counted.
    device->GetRenderTargetData(bb, probe);
    // A rate counter divides iterations by elapsed time, and UseRealTime makes that wall time.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    device.reset();
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_OpenGLFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordingFrames(benchmark::State& state) {
    gpu::RecordingDevice device;
    device.CreateDevice(Params());
    Scene scene = MakeScene(device);
    for (auto _ : state) {
        DrawFrame(device, scene);
        device.Present(nullptr, nullptr);
        // The log is emptied each frame, so every iteration starts from an empty recording.
        device.ClearLog();
    }
    // Each iteration counts 2,000 quads, so the counter is `iterations * 2000` per second.
    state.counters["quads/s"] =
        benchmark::Counter(double(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordingFrames)->Unit(benchmark::kMillisecond);

}  // namespace
