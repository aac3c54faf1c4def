// Triangle fills on software images: flat triangles of about 30, 2,000 and 100,000 pixels
// (triangles/s and Mpixel/s) and rotated textured quads of a 256x256 source (Mpixel/s), beside
// SDL2's software renderer (SDL_RenderGeometry, solid and textured with nearest sampling) and
// pixman's pixman_composite_triangles (solid, and a transformed source with nearest filtering,
// through an a1 mask) on the same buffers in the same run.
#include <SDL2/SDL.h>  // comparison only: the library itself reaches SDL through platform/
#include <benchmark/benchmark.h>
#include <pixman.h>  // comparison only

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "softrender/blend_tables.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/render_state.h"

namespace {

// Every destination is 640 x 480, and the SDL and pixman targets wrap the same buffer with these
// sizes, so all three renderers write the same pixels.
constexpr int kW = 640, kH = 480;
// Each leg gives a right triangle of leg * leg / 2 pixels: 8 gives 32, 63 gives 1,984.5 and 447
// gives 99,904.5. The flat benchmarks pick one with state.range(1) from 0 to 2.
constexpr int kLegs[] = {8, 63, 447};  // right triangles of about 30, 2,000 and 100,000 pixels
constexpr int kTex = 256;
// The rotated square reaches at most 128 * (cos 0.5 + sin 0.5), about 174 pixels, from the centre,
// so x stays within about 146..494 and y within about 66..414.
constexpr double kAngle = 0.5;  // radians; the quad stays inside 640 x 480

// A destination and a 256x256 source (direct, alpha or paletted) of one format, with noise.
struct Scene {
    // sourceKind 0, 1 or 2 follows kSourceNames (direct, alpha, palette) and sets one of the two
    // flags passed to CreateMemImg. The fixed seed fills every scene with the same noise, so the
    // library, SDL and pixman runs start from identical bytes. The fill spans pitch * rows, so row
    // padding is filled too.
    Scene(int kind, int sourceKind) {
        CreateMemImg(&dst, kW, kH, -1, 0, kind, 0, 0, 0, nullptr);
        CreateMemImg(&src, kTex, kTex, -1, 0, kind, sourceKind == 2, sourceKind == 1, 0, nullptr);
        std::mt19937 rnd(9);
        for (int i = 0; i < dst.base->pitch * kH; ++i) dst.pixels[i] = std::uint8_t(rnd());
        for (int i = 0; i < src.base->pitch * kTex; ++i) src.pixels[i] = std::uint8_t(rnd());
        if (src.base->palette) {
            for (int i = 0; i < 1024; ++i) src.base->palette[i] = std::uint8_t(rnd());
        }
    }
    // The SDL and pixman wrappers point into these pixels, so they must be released before the
    // Scene. The benchmarks declare them after it or unref them before it goes out of scope.
    ~Scene() {
        ReleaseMemImg(&src);
        ReleaseMemImg(&dst);
    }
    MEMIMG dst{};
    MEMIMG src{};
};

// The rotated quad's corners TL, TR, BL, BR about the destination's centre.
void QuadCorners(double (*corner)[2]) {
    // Rotates the square's corner offsets by kAngle about (320, 240). For TL, d = (-128, -128)
    // gives x = 320 - 112.3 + 61.4 = 269.1 and y = 240 - 61.4 - 112.3 = 66.3.
    const double c = std::cos(kAngle), s = std::sin(kAngle), h = kTex / 2.0;
    const double d[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (int i = 0; i < 4; ++i) {
        corner[i][0] = kW / 2.0 + d[i][0] * c - d[i][1] * s;
        corner[i][1] = kH / 2.0 + d[i][0] * s + d[i][1] * c;
    }
}

// kIsIterationInvariantRate multiplies the value by the iteration count and divides by the elapsed
// time. Mpixel/s is therefore pixels per draw times iterations per second over a million, and
// tri/s counts one triangle per iteration. Any kind other than xrgb is labelled rgb565.
void Report(benchmark::State& state, double pixels, const std::string& name, int kind,
            bool triangles) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    if (triangles) {
        state.counters["tri/s"] =
            benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    }
    state.SetLabel(name + (kind == kMemImgXrgb ? "/xrgb" : "/rgb565"));
}

// Six runs: each of the two formats with each of the three sizes.
void FlatArgs(benchmark::internal::Benchmark* b) {
    for (int kind : {kMemImgXrgb, kMemImgRgb565})
        for (int size = 0; size < 3; ++size) b->Args({kind, size});
}

// ---- the library ----

void BM_FlatTriangle(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int leg = kLegs[state.range(1)];
    // The blend tables are built before any draw. The mode, bright colour and clip area are set
    // fresh in each benchmark, so no run depends on another run's state.
    BuildBlendTables();
    Scene scene(kind, 0);
    SetSoftBlendMode(0, 255);
    SetSoftBrightColor(255, 255, 255);
    SetSoftDrawArea(0, 0, kW, kH);
    // Integer vertices from (10, 10) with a span of leg. The u, v values are zero because no
    // source is given. The colour 0x00336699 is the same as the SDL and pixman runs' 0x33, 0x66,
    // 0x99.
    const MemImgVertex v[3] = {{10, 10, 0, 0}, {10 + leg, 10, 0, 0}, {10, 10 + leg, 0, 0}};
    for (auto _ : state) {
        PutMemImgTriangle(&scene.dst, nullptr, v, 0, nullptr, 0x00336699);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    // The pixel count is the same leg * leg / 2 as in the SDL and pixman runs, so their rates
    // compare directly.
    Report(state, leg * leg / 2.0, "flat", kind, true);
}
BENCHMARK(BM_FlatTriangle)->Apply(FlatArgs);

// The name goes into the label, and mode and p are passed to SetSoftBlendMode.
struct TexturedCase {
    const char* name;
    int mode;
    int p;
};
constexpr TexturedCase kTexturedCases[] = {
    {"none", 0, 255}, {"alpha_p100", 1, 100}, {"add_p100", 2, 100}, {"mul", 4, 255}};
// Indexed by the same sourceKind that Scene takes.
const char* const kSourceNames[] = {"direct", "alpha", "palette"};

void BM_TexturedQuad(benchmark::State& state) {
    const TexturedCase& c = kTexturedCases[state.range(0)];
    const int sourceKind = static_cast<int>(state.range(1));
    const int kind = static_cast<int>(state.range(2));
    BuildBlendTables();
    Scene scene(kind, sourceKind);
    SetSoftBlendMode(c.mode, c.p);
    SetSoftBrightColor(255, 255, 255);
    SetSoftDrawArea(0, 0, kW, kH);
    double p[4][2];
    QuadCorners(p);
    // Rounds each corner to whole pixels. The library's texture coordinates are in source pixels
    // (0 or kTex), unlike SDL's 0 to 1.
    auto at = [&](int i, int u, int v) {
        return MemImgVertex{int(std::lround(p[i][0])), int(std::lround(p[i][1])), u, v};
    };
    // Two triangles, TL TR BL and TR BL BR, share the TR to BL diagonal and together cover the
    // rotated square. Rotation keeps the area, so kTex * kTex = 65,536 pixels are reported per
    // draw.
    const MemImgVertex quad[6] = {at(0, 0, 0),    at(1, kTex, 0), at(2, 0, kTex),
                                  at(1, kTex, 0), at(2, 0, kTex), at(3, kTex, kTex)};
    for (auto _ : state) {
        PutMemImgTriangle(&scene.dst, &scene.src, quad, 0, nullptr, 0);
        // Each call takes three vertices, so quad + 3 is the second triangle.
        PutMemImgTriangle(&scene.dst, &scene.src, quad + 3, 0, nullptr, 0);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    Report(state, double(kTex) * kTex, std::string(c.name) + "/" + kSourceNames[sourceKind], kind,
           false);
}
// 4 blend cases x 3 source kinds x 2 formats = 24 runs.
BENCHMARK(BM_TexturedQuad)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {kMemImgXrgb, kMemImgRgb565}});

// ---- SDL2's software renderer ----

struct SdlTarget {
    // The surface is created over the library's destination buffer and its pitch, so SDL draws
    // into the same memory. A 32-bit destination is described as RGB888 and a 16-bit one as
    // RGB565.
    SdlTarget(MEMIMG& dst, int kind) {
        const bool is32 = kind == kMemImgXrgb;
        surface = SDL_CreateRGBSurfaceWithFormatFrom(
            dst.pixels, kW, kH, is32 ? 32 : 16, dst.base->pitch,
            is32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    // The renderer is destroyed before the surface it draws to.
    ~SdlTarget() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
};

void BM_SdlFlatTriangle(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int leg = kLegs[state.range(1)];
    Scene scene(kind, 0);
    SdlTarget target(scene.dst, kind);
    const SDL_Color colour{0x33, 0x66, 0x99, 255};
    // The half-pixel offset puts the float corners on pixel centres, spanning the same 10 to 10 +
    // leg as the library's integer vertices.
    const float x0 = 10.5f, y0 = 10.5f;
    const SDL_Vertex v[3] = {{{x0, y0}, colour, {0, 0}},
                             {{x0 + leg, y0}, colour, {0, 0}},
                             {{x0, y0 + leg}, colour, {0, 0}}};
    for (auto _ : state) {
        SDL_RenderGeometry(target.renderer, nullptr, v, 3, nullptr, 0);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    Report(state, leg * leg / 2.0, "sdl_flat", kind, true);
}
BENCHMARK(BM_SdlFlatTriangle)->Apply(FlatArgs);

// Textured with nearest sampling: none (RGB888 / RGB565 texture) and blend (ARGB8888).
void BM_SdlTexturedQuad(benchmark::State& state) {
    const int blend = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const bool is32 = kind == kMemImgXrgb;
    // Blending reads the alpha scene source as ARGB8888. Without blending, the direct source is
    // read in the destination's own format.
    Scene scene(kind, blend ? 1 : 0);
    SdlTarget target(scene.dst, kind);
    const Uint32 format = blend  ? Uint32{SDL_PIXELFORMAT_ARGB8888}
                          : is32 ? Uint32{SDL_PIXELFORMAT_RGB888}
                                 : Uint32{SDL_PIXELFORMAT_RGB565};
    // Wraps the source bytes at 32 bits for blending or xrgb, otherwise at 16.
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(
        scene.src.pixels, kTex, kTex, blend || is32 ? 32 : 16, scene.src.base->pitch, format);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(target.renderer, pixels);
    // Nearest sampling matches the library's sampling.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    double p[4][2];
    QuadCorners(p);
    const SDL_Color white{255, 255, 255, 255};
    // SDL takes texture coordinates from 0 to 1 across the texture.
    auto at = [&](int i, float u, float v) {
        return SDL_Vertex{{float(p[i][0]), float(p[i][1])}, white, {u, v}};
    };
    // The same diagonal split as the library's quad.
    const SDL_Vertex quad[6] = {at(0, 0, 0), at(1, 1, 0), at(2, 0, 1),
                                at(1, 1, 0), at(2, 0, 1), at(3, 1, 1)};
    for (auto _ : state) {
        SDL_RenderGeometry(target.renderer, texture, quad, 6, nullptr, 0);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    // The texture is released here, before the SdlTarget destructor destroys its renderer at scope
    // end.
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(pixels);
    Report(state, double(kTex) * kTex, blend ? "sdl_blend/alpha" : "sdl_none/direct", kind, false);
}
// Two blend settings x two formats = four runs.
BENCHMARK(BM_SdlTexturedQuad)->ArgsProduct({{0, 1}, {kMemImgXrgb, kMemImgRgb565}});

// ---- pixman ----
// OVER throughout: with an opaque source it stores, and unlike SRC it leaves the destination
// outside the triangles alone, so pixman composites only their extents.

pixman_image_t* PixmanTarget(MEMIMG& dst, int kind) {
    // The pixman image wraps the destination bits with the MEMIMG pitch as its row stride in
    // bytes, so nothing is copied.
    return pixman_image_create_bits(kind == kMemImgXrgb ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kW, kH,
                                    reinterpret_cast<uint32_t*>(dst.pixels), dst.base->pitch);
}

// Converts three of the given corners to pixman's 16.16 fixed point.
pixman_triangle_t Triangle(const double (*p)[2], int a, int b, int c) {
    auto point = [&](int i) {
        return pixman_point_fixed_t{pixman_double_to_fixed(p[i][0]),
                                    pixman_double_to_fixed(p[i][1])};
    };
    return {point(a), point(b), point(c)};
}

void BM_PixmanFlatTriangle(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int leg = kLegs[state.range(1)];
    Scene scene(kind, 0);
    pixman_image_t* dst = PixmanTarget(scene.dst, kind);
    // pixman's channels are 16-bit, and 0x3333 repeats 0x33, so this is the same colour as the
    // other runs. Full alpha makes OVER a store.
    const pixman_color_t colour{0x3333, 0x6666, 0x9999, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    // The same pixel-centre corners as the SDL triangle.
    const double p[3][2] = {{10.5, 10.5}, {10.5 + leg, 10.5}, {10.5, 10.5 + leg}};
    const pixman_triangle_t t = Triangle(p, 0, 1, 2);
    for (auto _ : state) {
        // The a1 mask gives each pixel all or no coverage, with no antialiased edge. Source and
        // destination offsets are zero, and one triangle is drawn.
        pixman_composite_triangles(PIXMAN_OP_OVER, solid, dst, PIXMAN_a1, 0, 0, 0, 0, 1, &t);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    pixman_image_unref(solid);
    pixman_image_unref(dst);
    Report(state, leg * leg / 2.0, "pixman_flat", kind, true);
}
BENCHMARK(BM_PixmanFlatTriangle)->Apply(FlatArgs);

// A transformed source with nearest filtering, OVER: from an opaque x8r8g8b8 / r5g6b5 source
// a store, from a8r8g8b8 a blend. (SRC through a mask is unbounded: pixman then composites the
// whole destination, as it does for the solid triangle.)
void BM_PixmanTexturedQuad(benchmark::State& state) {
    const int over = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const bool is32 = kind == kMemImgXrgb;
    // OVER with a blend reads the alpha scene source as a8r8g8b8, and the opaque case reads the
    // direct source.
    Scene scene(kind, over ? 1 : 0);
    pixman_image_t* dst = PixmanTarget(scene.dst, kind);
    const pixman_format_code_t format = over   ? PIXMAN_a8r8g8b8
                                        : is32 ? PIXMAN_x8r8g8b8
                                               : PIXMAN_r5g6b5;
    pixman_image_t* src = pixman_image_create_bits(
        format, kTex, kTex, reinterpret_cast<uint32_t*>(scene.src.pixels), scene.src.base->pitch);
    // Destination to source: rotate back about the centre.
    pixman_transform_t m;
    // The matrix maps destination pixels to source pixels by rotating by -kAngle. tx and ty move
    // the destination centre (320, 240) onto the source centre (128, 128). The TL corner (269.1,
    // 66.3), for example, maps back to about (0, 0).
    const double c = std::cos(-kAngle), s = std::sin(-kAngle);
    const double tx = kTex / 2.0 - (c * kW / 2.0 - s * kH / 2.0);
    const double ty = kTex / 2.0 - (s * kW / 2.0 + c * kH / 2.0);
    // The identity provides the bottom row (0, 0, 1), which the assignments below leave alone.
    pixman_transform_init_identity(&m);
    m.matrix[0][0] = pixman_double_to_fixed(c);
    m.matrix[0][1] = pixman_double_to_fixed(-s);
    m.matrix[0][2] = pixman_double_to_fixed(tx);
    m.matrix[1][0] = pixman_double_to_fixed(s);
    m.matrix[1][1] = pixman_double_to_fixed(c);
    m.matrix[1][2] = pixman_double_to_fixed(ty);
    pixman_image_set_transform(src, &m);
    // Nearest filtering matches the library and SDL.
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    double p[4][2];
    QuadCorners(p);
    const pixman_triangle_t t[2] = {Triangle(p, 0, 1, 2), Triangle(p, 1, 2, 3)};
    for (auto _ : state) {
        // Both halves of the quad go in one call. All offsets are zero because the transform
        // already places the source.
        pixman_composite_triangles(PIXMAN_OP_OVER, src, dst, PIXMAN_a1, 0, 0, 0, 0, 2, t);
        benchmark::DoNotOptimize(scene.dst.pixels);
    }
    // Only the wrappers are released; the pixel memory belongs to the Scene.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Report(state, double(kTex) * kTex, over ? "pixman_over/alpha" : "pixman_opaque/direct", kind,
           false);
}
BENCHMARK(BM_PixmanTexturedQuad)->ArgsProduct({{0, 1}, {kMemImgXrgb, kMemImgRgb565}});

}  // namespace
