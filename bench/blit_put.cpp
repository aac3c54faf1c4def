// Throughput of the plain software blit (destination Mpixel/s) per blend mode and format at
// 32x32, 256x256 and 640x480, beside SDL2's SDL_BlitSurface and pixman's
// pixman_image_composite32 doing the same work on identical buffers; the library's cases once
// more with the fast paths off.
#include "softrender/blit_put.h"

#include <SDL2/SDL.h>  // comparison only: the library itself reaches SDL through platform/
#include <benchmark/benchmark.h>
#include <pixman.h>  // comparison only

#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "softrender/blend_tables.h"
#include "softrender/render_state.h"
#include "system/fast_paths.h"

namespace {

constexpr int kSizes[][2] = {{32, 32}, {256, 256}, {640, 480}};
constexpr std::uint32_t kKey32 = 0x00FF00FF;
constexpr std::uint32_t kKey16 = 0xF81F;

// A source and a destination of one format and size, filled with noise; a quarter of the
// source pixels carry the transparent colour (alpha sources alpha 0) and another quarter of
// alpha sources are translucent, in sprite-like blocks.
struct Scene {
    Scene(int kind, int w, int h, bool alpha) {
        const std::uint32_t key = kind == kMemImgXrgb ? kKey32 : kKey16;
        CreateMemImg(&src, w, h, -1, alpha ? 0 : key, kind, 0, alpha, 0, nullptr);
        CreateMemImg(&dst, w, h, -1, 0, kind, 0, 0, 0, nullptr);
        std::mt19937 rnd(5);
        const int n = MemImgBytesPerPixel(&src);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Sprite-like: transparent (or alpha 0) and translucent pixels in 8x8 blocks.
                const int block = ((x >> 3) + (y >> 3) * 3) % 4;
                std::uint32_t v = rnd();
                if (!alpha && block == 0) v = key;
                if (alpha && n == 4) {
                    const std::uint32_t a = block == 0 ? 0 : block == 3 ? (x * 7) & 0xFF : 255;
                    v = kind == kMemImgXrgb ? (v & 0xFFFFFF) | a << 24 : (v & 0xFF00FFFF) | a << 16;
                }
                std::memcpy(src.pixels + y * src.base->pitch + x * n, &v, n);
                v = rnd();
                std::memcpy(dst.pixels + y * dst.base->pitch + x * MemImgBytesPerPixel(&dst), &v,
                            MemImgBytesPerPixel(&dst));
            }
        }
    }
    ~Scene() {
        ReleaseMemImg(&src);
        ReleaseMemImg(&dst);
    }
    MEMIMG src{};
    MEMIMG dst{};
};

// Destination pixels per second, and a label naming the work and the format.
void Report(benchmark::State& state, int w, int h, const std::string& name, int kind) {
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(name + (kind == kMemImgXrgb ? "/xrgb" : "/rgb565"));
}

// Arguments of every benchmark here: operation (or case), kind, size index.
template <int Operations>
void Args(benchmark::internal::Benchmark* b) {
    for (int op = 0; op < Operations; ++op)
        for (int kind : {kMemImgXrgb, kMemImgRgb565})
            for (int size = 0; size < 3; ++size) b->Args({op, kind, size});
}

struct PutCase {
    const char* name;
    int mode;
    int p;
    int flag;
    bool alpha;
};

// The library's blit, one case per mode (and the keyed and per-pixel-alpha copies).
constexpr PutCase kPutCases[] = {
    {"copy", 0, 255, 0, false},         {"copy_key", 0, 255, 2, false},
    {"alpha_pixel", 0, 255, 2, true},   {"blend_p100", 1, 100, 0, false},
    {"half_p128", 1, 128, 0, false},    {"add_p255", 2, 255, 0, false},
    {"add_p100", 2, 100, 0, false},     {"sub_p255", 3, 255, 0, false},
    {"mul", 4, 255, 0, false},          {"inv_p100", 10, 100, 0, false},
    {"mulmix_p100", 11, 100, 0, false},
};

void PutMemImgCase(benchmark::State& state, bool fast) {
    SetFastPaths(fast);
    const PutCase& c = kPutCases[state.range(0)];
    const int kind = static_cast<int>(state.range(1));
    const int w = kSizes[state.range(2)][0], h = kSizes[state.range(2)][1];
    BuildBlendTables();
    SetSoftMmx(1);
    Scene scene(kind, w, h, c.alpha);
    SetSoftBlendMode(c.mode, c.p);
    SetSoftBrightColor(255, 255, 255);
    SetSoftDrawArea(0, 0, w, h);
    for (auto _ : state) {
        PutMemImg(&scene.dst, &scene.src, 0, 0, c.flag, nullptr);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    Report(state, w, h, fast ? c.name : std::string(c.name) + "_scalar", kind);
    SetFastPaths(true);
}

void BM_PutMemImg(benchmark::State& state) {
    PutMemImgCase(state, true);
}
// The same with the fast paths off: the scalar members alone.
void BM_PutMemImgScalar(benchmark::State& state) {
    PutMemImgCase(state, false);
}

BENCHMARK(BM_PutMemImg)->Apply(Args<std::size(kPutCases)>);
BENCHMARK(BM_PutMemImgScalar)->Apply(Args<std::size(kPutCases)>);

// SDL2: colour key (a plain copy that skips the key), blend (per-pixel alpha), add, mod.
void BM_SdlBlitSurface(benchmark::State& state) {
    static const char* kNames[] = {"key", "blend", "add", "mod"};
    const int op = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const int w = kSizes[state.range(2)][0], h = kSizes[state.range(2)][1];
    Scene scene(kind, w, h, op == 1);
    const bool is32 = kind == kMemImgXrgb;
    const Uint32 dstFormat = is32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    // The blend source carries alpha in the fourth byte, as the library's alpha images do.
    const Uint32 srcFormat = op == 1 ? Uint32{SDL_PIXELFORMAT_ARGB8888} : dstFormat;
    const int srcBits = op == 1 || is32 ? 32 : 16;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(scene.src.pixels, w, h, srcBits,
                                                          scene.src.base->pitch, srcFormat);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(scene.dst.pixels, w, h, is32 ? 32 : 16,
                                                          scene.dst.base->pitch, dstFormat);
    static constexpr SDL_BlendMode kModes[] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND,
                                               SDL_BLENDMODE_ADD, SDL_BLENDMODE_MOD};
    SDL_SetSurfaceBlendMode(src, kModes[op]);
    if (op == 0) SDL_SetColorKey(src, SDL_TRUE, is32 ? kKey32 : kKey16);
    for (auto _ : state) {
        SDL_Rect rect{0, 0, w, h};
        SDL_BlitSurface(src, nullptr, dst, &rect);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    Report(state, w, h, std::string("sdl_") + kNames[op], kind);
}

BENCHMARK(BM_SdlBlitSurface)->Apply(Args<4>);

// pixman: SRC (copy), OVER (per-pixel alpha, from a8r8g8b8), ADD.
void BM_PixmanComposite(benchmark::State& state) {
    static const char* kNames[] = {"src", "over", "add"};
    static constexpr pixman_op_t kOps[] = {PIXMAN_OP_SRC, PIXMAN_OP_OVER, PIXMAN_OP_ADD};
    const int op = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const int w = kSizes[state.range(2)][0], h = kSizes[state.range(2)][1];
    const bool is32 = kind == kMemImgXrgb;
    Scene scene(kind, w, h, op == 1);
    const pixman_format_code_t dstFormat = is32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
    const pixman_format_code_t srcFormat = op == 1 ? PIXMAN_a8r8g8b8 : dstFormat;
    pixman_image_t* src = pixman_image_create_bits(
        srcFormat, w, h, reinterpret_cast<uint32_t*>(scene.src.pixels), scene.src.base->pitch);
    pixman_image_t* dst = pixman_image_create_bits(
        dstFormat, w, h, reinterpret_cast<uint32_t*>(scene.dst.pixels), scene.dst.base->pitch);
    for (auto _ : state) {
        pixman_image_composite32(kOps[op], src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Report(state, w, h, std::string("pixman_") + kNames[op], kind);
}

BENCHMARK(BM_PixmanComposite)->Apply(Args<3>);

}  // namespace
