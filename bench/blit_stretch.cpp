// Throughput of the stretched and rotated software blits (destination Mpixel/s) per blend mode
// and format into a 640x480 destination: 2x, 1/2, 1.37x, mirrored and sprite-sized (32 -> 96)
// stretches, and turns of 0, 90 and 30 degrees at scales 1 and 1.5 of a 256x256 sprite and a
// 640x480 image; beside pixman's nearest-filtered pixman_image_composite32 with a scaling or
// rotating transform, SDL2's SDL_BlitScaled and its software renderer's SDL_RenderCopyEx,
// doing the same work on identical buffers.
#include "softrender/blit_stretch.h"

#include <SDL2/SDL.h>  // comparison only: the library itself reaches SDL through platform/
#include <benchmark/benchmark.h>
#include <pixman.h>  // comparison only

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "softrender/blend_tables.h"
#include "softrender/blit_rotate.h"
#include "softrender/render_state.h"

namespace {

// Transparent colours: kKey32 for xrgb images, kKey16 for rgb565 ones. Scene passes one to
// CreateMemImg, FillNoise writes it into the source's key blocks, and the SDL benchmarks set the
// same value as their colour key.
constexpr std::uint32_t kKey32 = 0x00FF00FF;
constexpr std::uint32_t kKey16 = 0xF81F;
// Every destination is 640x480 whatever the source size; all stretches and turns draw into it.
constexpr int kDstW = 640, kDstH = 480;

// Source size and destination rectangle (negative width: mirrored left to right).
struct Stretch {
    const char* name;
    // w and h are the source size; rw and rh are the destination size, with rw negative for a
    // left-to-right mirror.
    int w, h, rw, rh;
};
// Each stretch fills a rectangle from the destination's corner. The cases are 320x240 doubled,
// 1280x960 halved, 467x350 scaled by about 1.37 (467 * 1.37 ≈ 640), 640x480 mirrored, and a 32x32
// sprite blown up to 96x96.
constexpr Stretch kStretches[] = {
    {"2x", 320, 240, 640, 480},          {"half", 1280, 960, 640, 480},
    {"1.37x", 467, 350, 640, 480},       {"mirrored", 640, 480, -640, 480},
    {"sprite_32_to_96", 32, 32, 96, 96},
};

// Fills img with rnd's noise plus sprite-like structure. With a nonzero key and no alpha, block 0
// takes the key. With alpha and four-byte pixels, block 0 gets alpha 0, block 3 a ramp, and the
// other blocks 255.
void FillNoise(MEMIMG* img, std::mt19937& rnd, bool alpha, std::uint32_t key) {
    const int n = MemImgBytesPerPixel(img);
    const bool is32 = img->base->kind == kMemImgXrgb;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            // Sprite-like: transparent (or alpha 0) and translucent pixels in 8x8 blocks.
            const int block = ((x >> 3) + (y >> 3) * 3) % 4;
            std::uint32_t v = rnd();
            // A key of 0 means no transparent colour, which is how destinations are filled.
            if (key != 0 && !alpha && block == 0) v = key;
            if (alpha && n == 4) {
                // Block 3's alpha ramps with x: x = 40 gives 280 & 0xFF = 24.
                const std::uint32_t a = block == 0 ? 0 : block == 3 ? (x * 7) & 0xFF : 255;
                // xrgb pixels keep alpha in bits 24 to 31. Any other four-byte pixel gets it in
                // bits 16 to 23, through mask 0xFF00FFFF.
                v = is32 ? (v & 0xFFFFFF) | a << 24 : (v & 0xFF00FFFF) | a << 16;
            }
            // Only the low n bytes of v's storage are copied. Rows step by pitch, not by width *
            // n.
            std::memcpy(img->pixels + y * img->base->pitch + x * n, &v, n);
        }
    }
}

// Source and destination for one benchmark. One seed (5) fills the source, then the destination,
// so every contender given the same arguments works on identical buffers.
struct Scene {
    Scene(int kind, const Stretch& g, bool alpha) : Scene(kind, g.w, g.h, alpha) {}
    Scene(int kind, int w, int h, bool alpha) {
        const std::uint32_t key = kind == kMemImgXrgb ? kKey32 : kKey16;
        // Alpha sources get no key; keyed sources get the key for their kind.
        CreateMemImg(&src, w, h, -1, alpha ? 0 : key, kind, 0, alpha, 0, nullptr);
        CreateMemImg(&dst, kDstW, kDstH, -1, 0, kind, 0, 0, 0, nullptr);
        std::mt19937 rnd(5);
        FillNoise(&src, rnd, alpha, key);
        // Destination noise has neither key nor alpha.
        FillNoise(&dst, rnd, false, 0);
    }
    // The SDL surfaces and pixman images in this file borrow these pixels. Each benchmark frees
    // them before Scene's destructor runs at the end of its scope.
    ~Scene() {
        ReleaseMemImg(&src);
        ReleaseMemImg(&dst);
    }
    MEMIMG src{};
    MEMIMG dst{};
};

void Report(benchmark::State& state, const Stretch& g, const std::string& name, int kind) {
    // The rate counts destination pixels, |rw| * rh per iteration. The mirrored case counts 640 *
    // 480 = 307,200 and the sprite case 96 * 96 = 9,216.
    const double pixels = static_cast<double>(g.rw < 0 ? -g.rw : g.rw) * g.rh;
    // kIsIterationInvariantRate multiplies the per-iteration value by the iteration count and
    // divides by elapsed time, giving Mpixel/s.
    state.counters["Mpixel/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(name + "/" + g.name + (kind == kMemImgXrgb ? "/xrgb" : "/rgb565"));
}

// Arguments: operation, kind, stretch.
template <int Operations, bool Mirrors = true>
void Args(benchmark::internal::Benchmark* b) {
    // Registers every operation, kind and stretch. With Mirrors false, stretches with a negative
    // rw are left out.
    for (int op = 0; op < Operations; ++op)
        for (int kind : {kMemImgXrgb, kMemImgRgb565})
            for (int g = 0; g < static_cast<int>(std::size(kStretches)); ++g)
                if (Mirrors || kStretches[g].rw > 0) b->Args({op, kind, g});
}

struct Case {
    const char* name;
    // mode and p go to SetSoftBlendMode and flag to the blit call; alpha makes Scene build a
    // per-pixel-alpha source.
    int mode, p, flag;
    bool alpha;
};
// Only copy_key and alpha_pixel pass flag 1; the other cases pass flag 0 over a keyed source.
constexpr Case kCases[] = {
    {"copy", 0, 255, 0, false},         {"copy_key", 0, 255, 1, false},
    {"alpha_pixel", 0, 255, 1, true},   {"blend_p100", 1, 100, 0, false},
    {"add_p255", 2, 255, 0, false},     {"add_p100", 2, 100, 0, false},
    {"sub_p255", 3, 255, 0, false},     {"mul", 4, 255, 0, false},
    {"mulmix_p100", 11, 100, 0, false},
};

void BM_PutMemImgStretched(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const int kind = static_cast<int>(state.range(1));
    const Stretch& g = kStretches[state.range(2)];
    // Blend tables are built before the blend mode is set and before any drawing.
    BuildBlendTables();
    SetSoftMmx(1);
    Scene scene(kind, g, c.alpha);
    SetSoftBlendMode(c.mode, c.p);
    SetSoftBrightColor(255, 255, 255);
    SetSoftDrawArea(0, 0, kDstW, kDstH);
    // For mirrored stretches the first and third values are swapped, giving 640 and 0 instead of 0
    // and 640. The other stretches run from 0, 0 to rw, rh.
    const IntRect rect = g.rw < 0 ? IntRect{-g.rw, 0, 0, g.rh} : IntRect{0, 0, g.rw, g.rh};
    for (auto _ : state) {
        PutMemImgStretched(&scene.dst, &scene.src, &rect, c.flag, nullptr);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    Report(state, g, c.name, kind);
}
BENCHMARK(BM_PutMemImgStretched)->Apply(Args<std::size(kCases)>);

// pixman: SRC, OVER (from a8r8g8b8), ADD, through a nearest-filtered scaling transform.
void BM_PixmanScaled(benchmark::State& state) {
    static const char* kNames[] = {"src", "over", "add"};
    static constexpr pixman_op_t kOps[] = {PIXMAN_OP_SRC, PIXMAN_OP_OVER, PIXMAN_OP_ADD};
    const int op = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const Stretch& g = kStretches[state.range(2)];
    const bool is32 = kind == kMemImgXrgb;
    Scene scene(kind, g, op == 1);
    const pixman_format_code_t dstFormat = is32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
    const pixman_format_code_t srcFormat = op == 1 ? PIXMAN_a8r8g8b8 : dstFormat;
    pixman_image_t* src = pixman_image_create_bits(
        srcFormat, g.w, g.h, reinterpret_cast<uint32_t*>(scene.src.pixels), scene.src.base->pitch);
    pixman_image_t* dst = pixman_image_create_bits(dstFormat, kDstW, kDstH,
                                                   reinterpret_cast<uint32_t*>(scene.dst.pixels),
                                                   scene.dst.base->pitch);
    // rw is the absolute width here; the transform below carries the mirror.
    const int rw = g.rw < 0 ? -g.rw : g.rw;
    // Destination to source: x' = x * w / rw (or w - x * w / rw when mirrored), y' likewise.
    pixman_transform_t t;
    // The transform maps destination to source in 16.16 fixed point. For 2x, fixed(320) / 640 is
    // 0.5; for half, fixed(1280) / 640 is 2.
    pixman_transform_init_scale(&t, pixman_int_to_fixed(g.w) / rw, pixman_int_to_fixed(g.h) / g.rh);
    // Mirroring negates the x scale and adds w as the x offset, so x = 0 maps to 320 and x = 639
    // to about 0.5 in the 320-wide source.
    if (g.rw < 0) {
        t.matrix[0][0] = -t.matrix[0][0];
        t.matrix[0][2] = pixman_int_to_fixed(g.w);
    }
    pixman_image_set_transform(src, &t);
    // Nearest filtering: each destination pixel takes one source pixel, with no blending of
    // neighbours.
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // The destination rectangle is |rw| by rh at the corner; source and destination offsets
        // are all 0.
        pixman_image_composite32(kOps[op], src, nullptr, dst, 0, 0, 0, 0, 0, 0, rw, g.rh);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Report(state, g, std::string("pixman_") + kNames[op], kind);
}
BENCHMARK(BM_PixmanScaled)->Apply(Args<3>);

// SDL2: copy, colour key, blend (per-pixel alpha), add, mod. SDL_BlitScaled does not mirror.
void BM_SdlBlitScaled(benchmark::State& state) {
    static const char* kNames[] = {"copy", "key", "blend", "add", "mod"};
    static constexpr SDL_BlendMode kModes[] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_NONE,
                                               SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD,
                                               SDL_BLENDMODE_MOD};
    const int op = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const Stretch& g = kStretches[state.range(2)];
    // Here op 2 is the per-pixel-alpha case (pixman's is op 1), so Scene and the formats test op
    // == 2.
    Scene scene(kind, g, op == 2);
    const bool is32 = kind == kMemImgXrgb;
    const Uint32 dstFormat = is32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    const Uint32 srcFormat = op == 2 ? Uint32{SDL_PIXELFORMAT_ARGB8888} : dstFormat;
    // Alpha sources are ARGB8888 at 32 bits, even for rgb565 destinations. Copy and key sources
    // use the destination's own format.
    const int srcBits = op == 2 || is32 ? 32 : 16;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(scene.src.pixels, g.w, g.h, srcBits,
                                                          scene.src.base->pitch, srcFormat);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(
        scene.dst.pixels, kDstW, kDstH, is32 ? 32 : 16, scene.dst.base->pitch, dstFormat);
    SDL_SetSurfaceBlendMode(src, kModes[op]);
    // The key case blends with SDL_BLENDMODE_NONE plus this colour key, so only the key decides
    // which pixels are skipped.
    if (op == 1) SDL_SetColorKey(src, SDL_TRUE, is32 ? kKey32 : kKey16);
    for (auto _ : state) {
        // Rebuilt in every iteration, because SDL_BlitScaled may write the clipped rectangle back
        // into it.
        SDL_Rect rect{0, 0, g.rw, g.rh};
        SDL_BlitScaled(src, nullptr, dst, &rect);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    Report(state, g, std::string("sdl_") + kNames[op], kind);
}
BENCHMARK(BM_SdlBlitScaled)->Apply(Args<5, false>);

// ---- rotations about the screen's centre ----

struct Turn {
    const char* name;
    int w, h;
    // degrees is the turn; scale multiplies both axes.
    float degrees, scale;
};
// Sprites are 256x256 and images 640x480; each is turned about the screen's centre.
constexpr Turn kTurns[] = {
    {"sprite_0deg_x1", 256, 256, 0, 1},   {"sprite_90deg_x1", 256, 256, 90, 1},
    {"sprite_30deg_x1", 256, 256, 30, 1}, {"sprite_30deg_x1.5", 256, 256, 30, 1.5f},
    {"image_0deg_x1", 640, 480, 0, 1},    {"image_90deg_x1.5", 640, 480, 90, 1.5f},
    {"image_30deg_x1", 640, 480, 30, 1},  {"image_30deg_x1.5", 640, 480, 30, 1.5f},
};

// The turned image's area, at most the screen's: the pixels every contender covers.
void ReportTurn(benchmark::State& state, const Turn& t, const std::string& name, int kind) {
    // At scale 1.5 the 640x480 image covers 691,200 pixels, more than the screen's 307,200, so the
    // cap applies. The 256x256 sprite at scale 1.5 counts 147,456.
    const double area = std::min(double(t.w) * t.h * t.scale * t.scale, double(kDstW) * kDstH);
    state.counters["Mpixel/s"] =
        benchmark::Counter(area / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(name + "/" + t.name + (kind == kMemImgXrgb ? "/xrgb" : "/rgb565"));
}

template <int Operations>
void TurnArgs(benchmark::internal::Benchmark* b) {
    // Registers every operation, kind and turn; none is filtered out.
    for (int op = 0; op < Operations; ++op)
        for (int kind : {kMemImgXrgb, kMemImgRgb565})
            for (int t = 0; t < static_cast<int>(std::size(kTurns)); ++t) b->Args({op, kind, t});
}

// copy_key and alpha_pixel pass flag 1; the other cases pass 0.
constexpr Case kTurnCases[] = {
    {"copy", 0, 255, 0, false},       {"copy_key", 0, 255, 1, false},
    {"alpha_pixel", 0, 255, 1, true}, {"add_p255", 2, 255, 0, false},
    {"sub_p255", 3, 255, 0, false},
};

void BM_PutMemImgRotated(benchmark::State& state) {
    const Case& c = kTurnCases[state.range(0)];
    const int kind = static_cast<int>(state.range(1));
    const Turn& t = kTurns[state.range(2)];
    BuildBlendTables();
    // The source has the turn's size; the destination is still 640x480.
    Scene scene(kind, t.w, t.h, c.alpha);
    SetSoftBlendMode(c.mode, c.p);
    SetSoftBrightColor(255, 255, 255);
    SetSoftDrawArea(0, 0, kDstW, kDstH);
    // Degrees to radians: 30 becomes about 0.5236. PutMemImgRotated gets radians, while
    // SDL_RenderCopyEx below gets degrees.
    const float angle = t.degrees * 3.14159265f / 180;
    for (auto _ : state) {
        // Centred on the screen at (320, 240), with the turn's scale and the case's flag.
        PutMemImgRotated(&scene.dst, &scene.src, kDstW / 2, kDstH / 2, angle, t.scale, c.flag, 0,
                         nullptr);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    ReportTurn(state, t, c.name, kind);
}
BENCHMARK(BM_PutMemImgRotated)->Apply(TurnArgs<std::size(kTurnCases)>);

// pixman: SRC, OVER, ADD through a rotating transform, composited over the turned image's box
// (SRC also clears the box's corners outside the image).
void BM_PixmanRotated(benchmark::State& state) {
    static const char* kNames[] = {"src", "over", "add"};
    static constexpr pixman_op_t kOps[] = {PIXMAN_OP_SRC, PIXMAN_OP_OVER, PIXMAN_OP_ADD};
    const int op = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const Turn& t = kTurns[state.range(2)];
    const bool is32 = kind == kMemImgXrgb;
    // Only OVER (op 1) gets an alpha source.
    Scene scene(kind, t.w, t.h, op == 1);
    const pixman_format_code_t dstFormat = is32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
    const pixman_format_code_t srcFormat = op == 1 ? PIXMAN_a8r8g8b8 : dstFormat;
    pixman_image_t* src = pixman_image_create_bits(
        srcFormat, t.w, t.h, reinterpret_cast<uint32_t*>(scene.src.pixels), scene.src.base->pitch);
    pixman_image_t* dst = pixman_image_create_bits(dstFormat, kDstW, kDstH,
                                                   reinterpret_cast<uint32_t*>(scene.dst.pixels),
                                                   scene.dst.base->pitch);
    // Destination to source: about the screen's centre, turned back, scaled down, onto the
    // source's centre.
    const double a = t.degrees * M_PI / 180;
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    // Each step applies to destination coordinates in turn. The screen centre moves to the origin,
    // the point turns by -a, shrinks by 1 / scale, and is then moved to the source centre (128,
    // 128 for the sprite).
    pixman_f_transform_translate(&f, nullptr, -kDstW / 2.0, -kDstH / 2.0);
    pixman_f_transform_rotate(&f, nullptr, std::cos(-a), std::sin(-a));
    pixman_f_transform_scale(&f, nullptr, 1 / t.scale, 1 / t.scale);
    pixman_f_transform_translate(&f, nullptr, t.w / 2.0, t.h / 2.0);
    pixman_transform_t m;
    // The float matrix is converted to pixman's fixed-point form before it is set on the source.
    pixman_transform_from_pixman_f_transform(&m, &f);
    pixman_image_set_transform(src, &m);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // The turned image's box on the screen.
    const double hw = t.w * t.scale / 2, hh = t.h * t.scale / 2;
    // ex and ey are the half extents of the turned rectangle's bounding box. For the sprite at 30
    // degrees and scale 1, hw = hh = 128, so ex = ey = 128 * (0.866 + 0.5) ≈ 174.8.
    const double ex = std::abs(hw * std::cos(a)) + std::abs(hh * std::sin(a));
    const double ey = std::abs(hw * std::sin(a)) + std::abs(hh * std::cos(a));
    // The box is clipped to the screen. The sprite example gives left 145, top 65, right 495,
    // bottom 415; image_90deg_x1.5 has ex 360 and ey 480 and clips to the whole 640x480.
    const int left = std::max(0, int(kDstW / 2 - ex)), top = std::max(0, int(kDstH / 2 - ey));
    // Adding 1 before int truncation rounds the far edges outward.
    const int right = std::min(kDstW, int(kDstW / 2 + ex + 1));
    const int bottom = std::min(kDstH, int(kDstH / 2 + ey + 1));
    for (auto _ : state) {
        // Source and destination both start at (left, top). The transform already maps screen
        // coordinates, so the source offset equals the destination offset.
        pixman_image_composite32(kOps[op], src, nullptr, dst, left, top, 0, 0, left, top,
                                 right - left, bottom - top);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    ReportTurn(state, t, std::string("pixman_") + kNames[op], kind);
}
BENCHMARK(BM_PixmanRotated)->Apply(TurnArgs<3>);

// SDL2's software renderer: copy, colour key (made alpha by the texture), blend, add.
void BM_SdlRenderCopyEx(benchmark::State& state) {
    static const char* kNames[] = {"copy", "key", "blend", "add"};
    static constexpr SDL_BlendMode kModes[] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND,
                                               SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD};
    const int op = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const Turn& t = kTurns[state.range(2)];
    // op 2 is the per-pixel-alpha case here.
    Scene scene(kind, t.w, t.h, op == 2);
    const bool is32 = kind == kMemImgXrgb;
    const Uint32 dstFormat = is32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    const Uint32 srcFormat = op == 2 ? Uint32{SDL_PIXELFORMAT_ARGB8888} : dstFormat;
    const int srcBits = op == 2 || is32 ? 32 : 16;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(scene.src.pixels, t.w, t.h, srcBits,
                                                          scene.src.base->pitch, srcFormat);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(
        scene.dst.pixels, kDstW, kDstH, is32 ? 32 : 16, scene.dst.base->pitch, dstFormat);
    // The key goes on the surface before SDL_CreateTextureFromSurface, so the texture is made with
    // it.
    if (op == 1) SDL_SetColorKey(src, SDL_TRUE, is32 ? kKey32 : kKey16);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(dst);
    // SDL reads this hint when a texture is created, so it is set before the texture below.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, src);
    SDL_SetTextureBlendMode(texture, kModes[op]);
    // Scaled size, centred on the screen. For the sprite at 1.5, 256 * 1.5 = 384, so the rectangle
    // starts at (128, 48).
    const int rw = int(t.w * t.scale), rh = int(t.h * t.scale);
    const SDL_Rect rect{kDstW / 2 - rw / 2, kDstH / 2 - rh / 2, rw, rh};
    for (auto _ : state) {
        // With a null centre, SDL turns about the rectangle's centre.
        SDL_RenderCopyEx(renderer, texture, nullptr, &rect, t.degrees, nullptr, SDL_FLIP_NONE);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    // The texture is destroyed before its renderer, and the renderer before the surface it draws
    // into.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    ReportTurn(state, t, std::string("sdl_") + kNames[op], kind);
}
BENCHMARK(BM_SdlRenderCopyEx)->Apply(TurnArgs<4>);

}  // namespace
