// Boxes, lines and circles on software images: boxes of 32x32 and 640x480 in modes 0, 1 and 2
// beside SDL2's SDL_FillRect and pixman's pixman_image_fill_rectangles (SRC, OVER, ADD); 1,000
// random lines beside SDL2's software renderer (SDL_RenderDrawLines); discs and outlines of
// radius 8, 64 and 200 beside cairo's image backend with antialiasing off; the same buffers in
// the same run.
#include <SDL2/SDL.h>  // comparison only: the library itself reaches SDL through platform/
#include <benchmark/benchmark.h>
#include <cairo.h>   // comparison only
#include <pixman.h>  // comparison only

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "softrender/blend_tables.h"
#include "softrender/mem_img_shapes.h"
#include "softrender/render_state.h"

namespace {

// Every target is 640 x 480; the shape calls clip to all of it, and the circles are centred at kW
// / 2, kH / 2, which is (320, 240).
constexpr int kW = 640, kH = 480;
// Index 0 is a small box and index 1 covers the whole target; each box case picks one with a range
// argument of 0 or 1.
constexpr int kBoxes[][2] = {{32, 32}, {640, 480}};
// Around (320, 240), radius 200 spans x 120 to 520 and y 40 to 440, so even the largest circle
// stays inside the image.
constexpr int kRadii[] = {8, 64, 200};
// RandomPolyline makes kLines + 1 points, so consecutive pairs give exactly kLines segments.
constexpr int kLines = 1000;

// A software image of the given kind whose pixels are shared by every library in a case: the SDL,
// pixman and cairo wrappers point at view.pixels and do not copy it, so they must be freed while
// the Target lives.
struct Target {
    explicit Target(int kind) {
        CreateMemImg(&view, kW, kH, -1, 0, kind, 0, 0, 0, nullptr);
        std::mt19937 rnd(3);
        // The fixed seed 3 gives every case the same starting bytes; pitch * kH also fills any
        // padding past each row's pixels.
        for (int i = 0; i < view.base->pitch * kH; ++i) view.pixels[i] = std::uint8_t(rnd());
    }
    ~Target() { ReleaseMemImg(&view); }
    MEMIMG view{};
};

std::string Format(int kind) {
    // Any kind other than kMemImgXrgb is labelled rgb565.
    return kind == kMemImgXrgb ? "/xrgb" : "/rgb565";
}

void Rate(benchmark::State& state, double pixels) {
    // The counter is multiplied by the iteration count and divided by the time; a 640 x 480 box
    // adds 0.3072 Mpixel per iteration.
    state.counters["Mpixel/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Sets shared software-render state; each library case calls it before its loop, so an earlier
// case's blend mode does not carry over.
void Settings(int mode, int p) {
    BuildBlendTables();
    SetSoftBlendMode(mode, p);
    SetSoftBrightColor(255, 255, 255);
    SetSoftDrawArea(0, 0, kW, kH);
}

std::uint32_t Colour(int kind) {
    // Each format's value is passed raw to the library call; the SDL line colour and cairo's 0.2,
    // 0.4, 0.6 both come to 0x33, 0x66, 0x99.
    return kind == kMemImgXrgb ? 0x00336699 : 0x334C;
}

// ---- boxes ----

constexpr struct {
    const char* name;
    // mode and p go straight to SetSoftBlendMode; store uses p 255 and the two blends p 100.
    int mode, p;
} kBoxModes[] = {{"store", 0, 255}, {"alpha_p100", 1, 100}, {"add_p100", 2, 100}};

void BM_Box(benchmark::State& state) {
    // The arguments are mode index, image kind and box index; ArgsProduct gives 3 x 2 x 2 = 12
    // cases.
    const auto& m = kBoxModes[state.range(0)];
    const int kind = int(state.range(1));
    const int w = kBoxes[state.range(2)][0], h = kBoxes[state.range(2)][1];
    Target t(kind);
    Settings(m.mode, m.p);
    const IntRect box{0, 0, w, h};
    for (auto _ : state) {
        PaintMemImgBox(&t.view, &box, Colour(kind));
        // Keeps the writes through the pixel pointer from being dropped as unused.
        benchmark::DoNotOptimize(t.view.pixels);
    }
    Rate(state, double(w) * h);
    state.SetLabel(std::string(m.name) + Format(kind));
}
BENCHMARK(BM_Box)->ArgsProduct({{0, 1, 2}, {kMemImgXrgb, kMemImgRgb565}, {0, 1}});

void BM_SdlFillRect(benchmark::State& state) {
    const int kind = int(state.range(0));
    const int w = kBoxes[state.range(1)][0], h = kBoxes[state.range(1)][1];
    Target t(kind);
    const bool is32 = kind == kMemImgXrgb;
    // Wraps Target's bytes and pitch; SDL_FillRect writes Colour unblended, the counterpart of the
    // store mode.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        t.view.pixels, kW, kH, is32 ? 32 : 16, t.view.base->pitch,
        is32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
    const SDL_Rect rect{0, 0, w, h};
    for (auto _ : state) {
        SDL_FillRect(s, &rect, Colour(kind));
        benchmark::DoNotOptimize(t.view.pixels);
    }
    SDL_FreeSurface(s);
    Rate(state, double(w) * h);
    state.SetLabel("sdl_fill" + Format(kind));
}
BENCHMARK(BM_SdlFillRect)->ArgsProduct({{kMemImgXrgb, kMemImgRgb565}, {0, 1}});

pixman_image_t* PixmanImage(Target& t, int kind) {
    // pixman takes the stride in bytes, so Target's pitch is passed unchanged.
    return pixman_image_create_bits(kind == kMemImgXrgb ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kW, kH,
                                    reinterpret_cast<uint32_t*>(t.view.pixels), t.view.base->pitch);
}

void BM_PixmanFillRectangles(benchmark::State& state) {
    static const char* kNames[] = {"src", "over", "add"};
    // Indexed by range(0) in step with kNames.
    static constexpr pixman_op_t kOps[] = {PIXMAN_OP_SRC, PIXMAN_OP_OVER, PIXMAN_OP_ADD};
    const int op = int(state.range(0));
    const int kind = int(state.range(1));
    const int w = kBoxes[state.range(2)][0], h = kBoxes[state.range(2)][1];
    Target t(kind);
    pixman_image_t* dst = PixmanImage(t, kind);
    // OVER with a translucent colour, as mode 1 blends.
    const pixman_color_t colour{0x3333, 0x6666, 0x9999, std::uint16_t(op == 1 ? 0x6464 : 0xFFFF)};
    // 640 and 480 both fit in uint16_t.
    const pixman_rectangle16_t rect{0, 0, std::uint16_t(w), std::uint16_t(h)};
    for (auto _ : state) {
        pixman_image_fill_rectangles(kOps[op], dst, &colour, 1, &rect);
        benchmark::DoNotOptimize(t.view.pixels);
    }
    pixman_image_unref(dst);
    Rate(state, double(w) * h);
    state.SetLabel(std::string("pixman_") + kNames[op] + Format(kind));
}
BENCHMARK(BM_PixmanFillRectangles)->ArgsProduct({{0, 1, 2}, {kMemImgXrgb, kMemImgRgb565}, {0, 1}});

// ---- lines ----

std::vector<SDL_Point> RandomPolyline() {
    // Seed 8 gives BM_Lines and BM_SdlRenderDrawLines the same path.
    std::mt19937 rnd(8);
    std::vector<SDL_Point> points(kLines + 1);
    // Every point lies in 0..639 by 0..479, so no segment needs clipping.
    for (auto& p : points) p = {int(rnd() % kW), int(rnd() % kH)};
    return points;
}

void BM_Lines(benchmark::State& state) {
    const int kind = int(state.range(0));
    Target t(kind);
    Settings(0, 255);
    const auto points = RandomPolyline();
    std::vector<MemImgLineRecord> records(kLines);
    for (int i = 0; i < kLines; ++i) {
        // Record i joins point i to point i + 1; the extra point makes i + 1 valid for the last
        // record.
        records[i] = {points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, Colour(kind), 0};
    }
    for (auto _ : state) {
        PaintMemImgLines(&t.view, records.data(), kLines);
        benchmark::DoNotOptimize(t.view.pixels);
    }
    state.counters["lines/s"] =
        benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel("lines" + Format(kind));
}
BENCHMARK(BM_Lines)->Arg(kMemImgXrgb)->Arg(kMemImgRgb565);

void BM_SdlRenderDrawLines(benchmark::State& state) {
    const int kind = int(state.range(0));
    const bool is32 = kind == kMemImgXrgb;
    Target t(kind);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        t.view.pixels, kW, kH, is32 ? 32 : 16, t.view.base->pitch,
        is32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
    // Draws into the surface, which wraps Target's pixels.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    SDL_SetRenderDrawColor(r, 0x33, 0x66, 0x99, 255);
    const auto points = RandomPolyline();
    for (auto _ : state) {
        // 1,001 points draw the same 1,000 connected segments as the records.
        SDL_RenderDrawLines(r, points.data(), int(points.size()));
        benchmark::DoNotOptimize(t.view.pixels);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    state.counters["lines/s"] =
        benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel("sdl_lines" + Format(kind));
}
BENCHMARK(BM_SdlRenderDrawLines)->Arg(kMemImgXrgb)->Arg(kMemImgRgb565);

// ---- circles ----

void BM_Circle(benchmark::State& state) {
    // 0 draws an outline, 1 a filled disc.
    const int fill = int(state.range(0));
    const int kind = int(state.range(1));
    const int r = kRadii[state.range(2)];
    Target t(kind);
    Settings(0, 255);
    for (auto _ : state) {
        PaintMemImgCircle(&t.view, kW / 2, kH / 2, r, Colour(kind), fill);
        benchmark::DoNotOptimize(t.view.pixels);
    }
    state.counters["circles/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(fill ? "disc" : "outline") + Format(kind));
}
BENCHMARK(BM_Circle)->ArgsProduct({{0, 1}, {kMemImgXrgb, kMemImgRgb565}, {0, 1, 2}});

void BM_CairoCircle(benchmark::State& state) {
    const int fill = int(state.range(0));
    const int kind = int(state.range(1));
    const int r = kRadii[state.range(2)];
    Target t(kind);
    // Same bytes and pitch as Target; rgb565 maps to CAIRO_FORMAT_RGB16_565.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        t.view.pixels, kind == kMemImgXrgb ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_RGB16_565, kW, kH,
        t.view.base->pitch);
    cairo_t* cr = cairo_create(s);
    // Antialiasing off keeps cairo to hard-edged pixels like the library's.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_set_line_width(cr, 1.0);
    for (auto _ : state) {
        cairo_new_path(cr);
        // Cairo's pixel centres lie at half coordinates, so 320.5, 240.5 is the centre of pixel
        // (320, 240).
        cairo_arc(cr, kW / 2 + 0.5, kH / 2 + 0.5, r, 0, 2 * M_PI);
        if (fill) {
            cairo_fill(cr);
        } else {
            cairo_stroke(cr);
        }
        // Makes cairo finish its drawing into the bytes inside the timed loop.
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(t.view.pixels);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    state.counters["circles/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(fill ? "cairo_disc" : "cairo_outline") + Format(kind));
}
BENCHMARK(BM_CairoCircle)->ArgsProduct({{0, 1}, {kMemImgXrgb, kMemImgRgb565}, {0, 1, 2}});

}  // namespace
