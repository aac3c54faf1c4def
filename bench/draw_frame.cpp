// A game-like frame through the public drawing calls: 400 sprites, 60 of them turned, 30 boxes
// (filled and outlined), 10 circles and 4 pie gauges, on the software path and on the OpenGL
// device, beside SDL2's renderer doing the same work (its software renderer on an SDL_Surface
// and its opengl renderer: SDL_RenderCopyEx, SDL_RenderFillRect, SDL_RenderDrawRect and
// SDL_RenderGeometry for the circles and gauges). Each frame ends with a one-pixel read-back,
// so the device's work is done inside the timing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/sdl_peer.h"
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

// Of the 400 sprites, 60 are drawn turned and 340 plain. In the library frame the boxes and
// circles alternate between the two fill values by i % 2.
constexpr int kSprites = 400, kTurned = 60, kBoxes = 30, kCircles = 10, kGauges = 4;
// Sprite pictures are 32x32; the gauge picture is 64x64.
constexpr int kSprite = 32, kGauge = 64;

void Headless() {
    // The offscreen video driver is chosen only when no X display is named. The third argument 0
    // keeps any value already set in the environment.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// A sprite-like picture: a disc of colour on the transparent colour (black).
std::vector<std::uint32_t> SpritePixels(int size) {
    std::vector<std::uint32_t> px(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Coordinates are doubled and measured from the pixel centres, so the disc test stays
            // in integers. For size 32, x = 0 gives dx = -31 and x = 31 gives 31.
            const int dx = 2 * x - size + 1, dy = 2 * y - size + 1;
            const bool inside = dx * dx + dy * dy < size * size;
            // Inside pixels are opaque with red 40 + 6x (226 at x = 31), green 0x80 and blue 200 -
            // y. Outside pixels are opaque black, the value SdlTexture keys out.
            px[std::size_t(y) * size + x] =
                inside ? 0xFF000000u | std::uint32_t(40 + 6 * x) << 16 | 0x8000u | (200u - y)
                       : 0xFF000000u;
        }
    return px;
}

int MakeHandle(int size) {
    GraphImage image{};
    CreateXrgb8GraphImage(size, size, &image);
    const std::vector<std::uint32_t> px = SpritePixels(size);
    // Copied row by row, because the image's pitch can exceed size * 4.
    for (int y = 0; y < size; ++y)
        std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch,
                    px.data() + std::size_t(y) * size, std::size_t(size) * 4);
    const int handle = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    // The image is freed once the handle is built; the frame draws with the handle.
    FreeGraphImage(&image);
    return handle;
}

// Where sprite i of the frame goes: a fixed scatter over the screen.
int SpriteX(int i) {
    // i * 151 wrapped into 0 to 607, which keeps a 32-pixel sprite inside 640: i = 5 gives 755 %
    // 608 = 147.
    return (i * 151) % (640 - kSprite);
}
int SpriteY(int i) {
    // Likewise, i * 97 is wrapped into 0 to 447 for the 480-pixel height.
    return (i * 97) % (480 - kSprite);
}

void DrawLibraryFrame(int sprite, int gauge, int frame) {
    for (int i = 0; i < kSprites - kTurned; ++i) PutGraph(SpriteX(i), SpriteY(i), sprite, 1);
    // Turned sprites use indices from 500 up, so their positions differ from the plain ones. The
    // angle, 0.05 * (i + frame) radians, advances every frame.
    for (int i = 0; i < kTurned; ++i)
        PutGraphRotated(SpriteX(i + 500) + 16, SpriteY(i + 500) + 16, 1.0, 0.05 * (i + frame),
                        sprite, 1, 0);
    for (int i = 0; i < kBoxes; ++i)
        PaintBox(20 * i, 400, 20 * i + 18, 470, MakeScreenColor(8 * i, 100, 200), i % 2);
    for (int i = 0; i < kCircles; ++i)
        PaintCircle(40 + 60 * i, 40, 20, MakeScreenColor(255, 20 * i, 0), i % 2);
    // Gauge i gets 25.0 * (i + 1): 25, 50, 75 and 100.
    for (int i = 0; i < kGauges; ++i) PutGraphPieGauge(400 + 60 * i, 300, 25.0 * (i + 1), gauge);
}

// Waits for the frame: a one-pixel lock of the draw target.
void Finish() {
    // A 1x1 rectangle keeps the read-back itself cheap.
    const LockRectangle one{0, 0, 1, 1};
    GraphImage image{};
    LockDrawTarget(&one, &image);
    UnlockDrawTarget();
}

void BM_LibraryFrame(benchmark::State& state) {
    Headless();
    g_preStart.noSound = 1;
    // The argument, 0 or 1, is handed to ChangeHardwareUse before the library starts.
    const int device = int(state.range(0));
    ChangeHardwareUse(device);
    ResetGraphicsDeviceFactory();
    ChangeScreenMode(640, 480, 32, 0);
    // If start-up fails or the library chose a different path than asked, the run is skipped
    // instead of timing the wrong path; EndLibrary still runs first.
    if (StartLibrary() != 0 || IsDirect3DInUse() != device) {
        state.SkipWithError("the library did not start on that path");
        EndLibrary();
        return;
    }
    // With no vertical-sync wait, the frame rate is not held to the display's.
    ChangeVSyncWait(0);
    ChangeDrawTarget(kBackScreen);
    const int sprite = MakeHandle(kSprite), gauge = MakeHandle(kGauge);
    int frame = 0;
    for (auto _ : state) {
        // Each frame starts from a cleared back screen.
        ClearDrawTarget();
        DrawLibraryFrame(sprite, gauge, frame++);
        Finish();
    }
    // kIsRate divides the iteration count by elapsed time, giving frames per second.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    EndLibrary();
}
BENCHMARK(BM_LibraryFrame)
    ->ArgName("device")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Triangles of a fan round (cx, cy): a circle (filled) of `segments` sides.
void AddDisc(std::vector<SDL_Vertex>& v, float cx, float cy, float r, SDL_Color c) {
    // 24 triangles of 3 vertices each: 72 vertices per disc, 720 for the 10 circles.
    constexpr int kSegments = 24;
    for (int s = 0; s < kSegments; ++s) {
        const float a0 = 6.2831853f * float(s) / kSegments,
                    a1 = 6.2831853f * float(s + 1) / kSegments;
        v.push_back({{cx, cy}, c, {0, 0}});
        v.push_back({{cx + r * std::cos(a0), cy + r * std::sin(a0)}, c, {0, 0}});
        v.push_back({{cx + r * std::cos(a1), cy + r * std::sin(a1)}, c, {0, 0}});
    }
}

void DrawSdlFrame(SDL_Renderer* r, SDL_Texture* sprite, SDL_Texture* gauge, int frame) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < kSprites - kTurned; ++i) {
        const SDL_Rect d{SpriteX(i), SpriteY(i), kSprite, kSprite};
        SDL_RenderCopy(r, sprite, nullptr, &d);
    }
    for (int i = 0; i < kTurned; ++i) {
        const SDL_Rect d{SpriteX(i + 500), SpriteY(i + 500), kSprite, kSprite};
        // The radians are converted to degrees for SDL (57.2957... degrees per radian), so both
        // frames turn by the same angle.
        SDL_RenderCopyEx(r, sprite, nullptr, &d, 0.05 * (i + frame) * 57.29577951308232, nullptr,
                         SDL_FLIP_NONE);
    }
    for (int i = 0; i < kBoxes; ++i) {
        // Same area as the library's PaintBox from 20i to 20i + 18 and 400 to 470, given as x, y,
        // width 18 and height 70.
        const SDL_Rect box{20 * i, 400, 18, 70};
        SDL_SetRenderDrawColor(r, Uint8(8 * i), 100, 200, 255);
        if (i % 2) {
            SDL_RenderFillRect(r, &box);
        } else {
            SDL_RenderDrawRect(r, &box);
        }
    }
    std::vector<SDL_Vertex> discs;
    for (int i = 0; i < kCircles; ++i)
        AddDisc(discs, 40.0f + 60 * i, 40.0f, 20.0f, SDL_Color{255, Uint8(20 * i), 0, 255});
    // All ten discs are drawn in one untextured call.
    SDL_RenderGeometry(r, nullptr, discs.data(), int(discs.size()), nullptr, 0);
    std::vector<SDL_Vertex> gauges;
    for (int i = 0; i < kGauges; ++i) {
        const float cx = 400.0f + 60 * i, cy = 300.0f, rr = 48.0f;
        // Gauge i sweeps i + 1 quarter turns in 8 triangles, starting at -π/2, straight up on
        // screen.
        const float end = 6.2831853f * 0.25f * float(i + 1);
        for (int s = 0; s < 8; ++s) {
            const float a0 = end * float(s) / 8 - 1.5707963f,
                        a1 = end * float(s + 1) / 8 - 1.5707963f;
            const SDL_Color w{255, 255, 255, 255};
            // Texture coordinates spread out from (0.5, 0.5) at the gauge's centre.
            gauges.push_back({{cx, cy}, w, {0.5f, 0.5f}});
            gauges.push_back({{cx + rr * std::cos(a0), cy + rr * std::sin(a0)},
                              w,
                              {0.5f + 0.75f * std::cos(a0), 0.5f + 0.75f * std::sin(a0)}});
            gauges.push_back({{cx + rr * std::cos(a1), cy + rr * std::sin(a1)},
                              w,
                              {0.5f + 0.75f * std::cos(a1), 0.5f + 0.75f * std::sin(a1)}});
        }
    }
    SDL_RenderGeometry(r, gauge, gauges.data(), int(gauges.size()), nullptr, 0);
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    // Reading one pixel back makes the renderer finish the frame inside the timing.
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

SDL_Texture* SdlTexture(SDL_Renderer* r, int size) {
    const std::vector<std::uint32_t> px = SpritePixels(size);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(px.data()), size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    // Keys out opaque black, the colour SpritePixels puts outside the disc.
    SDL_SetColorKey(s, SDL_TRUE, 0xFF000000u);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    return t;
}

// SDL2's renderer: 0 its software renderer on a surface, 1 its opengl renderer.
void BM_SdlFrame(benchmark::State& state) {
    Headless();
    // true asks the peer for SDL's opengl renderer, false for its software renderer on a surface.
    const SdlPeer peer(state.range(0) == 1);
    SDL_Renderer* r = peer.renderer;
    if (!r) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    SDL_Texture* sprite = SdlTexture(r, kSprite);
    SDL_Texture* gauge = SdlTexture(r, kGauge);
    int frame = 0;
    for (auto _ : state) DrawSdlFrame(r, sprite, gauge, frame++);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The textures are destroyed here, while peer and so its renderer are still in scope.
    SDL_DestroyTexture(sprite);
    SDL_DestroyTexture(gauge);
}
BENCHMARK(BM_SdlFrame)
    ->ArgName("opengl")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
