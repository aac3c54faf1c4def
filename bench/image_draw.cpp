// Frames of 2,000 sprites (16 to 64 pixels, a quarter of them rotated; blend mode and image
// change every 250) through the device path's image draws: frames per second on the OpenGL
// device (llvmpipe headless) and the CPU cost per frame on the recording device, beside SDL2's
// opengl renderer drawing the same sprites with SDL_RenderCopyEx in the same window size.
#include "graphics/device/image_draw.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "platform/gpu/recording_device.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

// Draws per frame in both benchmarks. 2,000 in blocks of kBlock gives 8 blocks, so each of the 8
// images appears once and each of the four modes twice.
constexpr int kSprites = 2000;
constexpr int kBlock = 250;  // sprites per blend mode and image
constexpr int kImages = 8;
constexpr int kModes[4] = {1, 2, 0, 4};  // alpha, add, none, multiply

// One draw: which of the kImages images, the top-left position in pixels, and, for a quarter of
// the sprites, a rotation angle in radians from 0 to 6.27.
struct Sprite {
    int image;
    float x, y;
    bool rotated;
    double angle;
};

// Builds the same list on every call from a fixed seed, so the library and SDL benchmarks draw
// identical sequences. Block b of 250 sprites uses image b % 8. Sprite i is rotated when i % 4 ==
// 0. x falls in 0..599 and y in 0..439, so every top-left corner lies on the 640 x 480 screen.
std::vector<Sprite> MakeSprites() {
    std::vector<Sprite> sprites;
    std::uint32_t seed = 12345;
    // A 32-bit linear congruential step that wraps modulo 2^32; the shift drops the low 8 bits of
    // the new seed.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    // A braced initializer list evaluates its elements left to right, so each sprite takes x, y
    // and angle from three successive steps in that order.
    for (int i = 0; i < kSprites; ++i)
        sprites.push_back({(i / kBlock) % kImages, float(next() % 600), float(next() % 440),
                           i % 4 == 0, double(next() % 628) / 100.0});
    return sprites;
}

// Image i is (16 + 6 i) pixels square, an alpha gradient.
int ImageSize(int i) {
    // Sizes run from 16 for image 0 to 58 for image 7.
    return 16 + 6 * i;
}

// Packs one ARGB word. Alpha climbs with x, from 0 at x = 0 to 8 * 255 / 16 = 127 halfway across
// image 0. Red grows 30 per image, to at most 210. Green grows 4 per row, to at most 57 * 4 = 228,
// so it stays within its byte.
std::uint32_t SpritePixel(int i, int x, int y) {
    return std::uint32_t(x * 255 / ImageSize(i)) << 24 | std::uint32_t(i * 30) << 16 |
           std::uint32_t(y * 4) << 8 | 0x40;
}

void Headless() {
    // With an overwrite argument of 0, setenv keeps any value already in the environment, and the
    // offscreen driver is chosen only when no X display is named.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

std::unique_ptr<platform::gpu::Device> RecordingFactory(SDL_Window*) {
    return std::make_unique<platform::gpu::RecordingDevice>();
}

// device 1 OpenGL, 2 recording.
bool Start(int device) {
    Headless();
    g_preStart.noSound = 1;
    ChangeHardwareUse(1);
    // The factory is reset first so a recording factory left by an earlier run with argument 2
    // does not carry into an OpenGL run. Both are set before StartLibrary is called.
    ResetGraphicsDeviceFactory();
    if (device == 2) g_graphicsDeviceFactory = RecordingFactory;
    ChangeScreenMode(640, 480, 32, 0);
    if (StartLibrary() != 0) return false;
    ChangeVSyncWait(0);
    return true;
}

std::vector<int> MakeHandles() {
    std::vector<int> handles;
    for (int i = 0; i < kImages; ++i) {
        const int n = ImageSize(i);
        GraphImage image{};
        CreateArgb8GraphImage(n, n, &image);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const std::uint32_t v = SpritePixel(i, x, y);
                // Rows are addressed through image.pitch rather than n * 4, so any bytes after
                // each row are left alone. Each pixel word is copied in host byte order.
                std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch + x * 4, &v,
                            4);
            }
        handles.push_back(BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0));
        FreeGraphImage(&image);
    }
    return handles;
}

void LibraryFrame(const std::vector<int>& handles, const std::vector<Sprite>& sprites) {
    for (int i = 0; i < kSprites; ++i) {
        // The mode changes once per block, before its first sprite; for example, sprites 750 to
        // 999 form block 3 and get kModes[3].
        if (i % kBlock == 0) ChangeBlendMode(kModes[(i / kBlock) % 4], 200);
        const Sprite& s = sprites[std::size_t(i)];
        // The entry is looked up for every sprite, so the lookup cost is part of each timed draw.
        const GraphEntry& e = *LookupGraphEntry(handles[std::size_t(s.image)]);
        // Rotated sprites take the float position and the angle in radians; the others pass both
        // the truncated integer position and the float one.
        if (s.rotated)
            DrawGraphRotatedD3D(e, s.x, s.y, 1.0, s.angle, 1, 0);
        else
            DrawGraphD3D(e, int(s.x), int(s.y), s.x, s.y, 1, 1);
    }
    // One present per 2,000 draws, so one benchmark iteration is one frame.
    PresentFrame();
}

void BM_LibraryFrames(benchmark::State& state) {
    const int device = int(state.range(0));
    if (!Start(device)) {
        state.SkipWithError("the library did not start");
        return;
    }
    const std::vector<int> handles = MakeHandles();
    const std::vector<Sprite> sprites = MakeSprites();
    // The cast happens only for argument 2, where Start installed RecordingFactory, so the object
    // in g_device.direct3D is a RecordingDevice.
    auto* recording = device == 2
                          ? static_cast<platform::gpu::RecordingDevice*>(g_device.direct3D.get())
                          : nullptr;
    for (auto _ : state) {
        LibraryFrame(handles, sprites);
        // The recording device's log is cleared after each frame, so every iteration starts from
        // an empty log.
        if (recording) recording->ClearLog();
    }
    // kIsRate divides the iteration count by the measured time, giving frames per second.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The library is ended at the close of each run, before the next argument's run calls Start
    // again.
    EndLibrary();
}
BENCHMARK(BM_LibraryFrames)
    ->ArgName("device")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SdlRendererFrames(benchmark::State& state) {
    Headless();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The hint must be set before SDL_CreateRenderer, which with index -1 takes the first driver
    // that fits it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    // A missing window or renderer skips the run with SDL's error text, and a window that was made
    // is destroyed.
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return;
    }
    std::vector<SDL_Texture*> textures;
    for (int i = 0; i < kImages; ++i) {
        const int n = ImageSize(i);
        // Pixels are packed n per row, so the pitch given to SDL_UpdateTexture is n * 4 bytes.
        // Each texture is uploaded once, outside the timed loop.
        std::vector<std::uint32_t> pixels(std::size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) pixels[std::size_t(y) * n + x] = SpritePixel(i, x, y);
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, n, n);
        SDL_UpdateTexture(t, nullptr, pixels.data(), n * 4);
        textures.push_back(t);
    }
    const SDL_BlendMode modes[4] = {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD, SDL_BLENDMODE_NONE,
                                    SDL_BLENDMODE_MOD};
    const std::vector<Sprite> sprites = MakeSprites();
    for (auto _ : state) {
        // Each iteration clears, draws all sprites and presents: one frame.
        SDL_RenderClear(renderer);
        for (int i = 0; i < kSprites; ++i) {
            const Sprite& s = sprites[std::size_t(i)];
            SDL_Texture* t = textures[std::size_t(s.image)];
            // Set only on a block's first sprite. Every sprite in a block shares one image, so
            // that texture keeps the mode until the block ends.
            if (i % kBlock == 0) SDL_SetTextureBlendMode(t, modes[(i / kBlock) % 4]);
            const int n = ImageSize(s.image);
            // The destination is the image's own size, matching the library draws at scale 1.0.
            const SDL_Rect to{int(s.x), int(s.y), n, n};
            // The angle is converted from radians to degrees, as SDL_RenderCopyEx takes degrees; a
            // null center rotates about the middle of the destination.
            SDL_RenderCopyEx(renderer, t, nullptr, &to, s.rotated ? s.angle * 57.29578 : 0.0,
                             nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_SdlRendererFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
