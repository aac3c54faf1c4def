// Throughput of the rectangle converter's paths and of the software image fill.
#include "pixels/image_convert.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "softrender/mem_img_fill.h"

namespace {

// Builds a ColorFormat from a depth and four channel masks; a mask of 0 gives the format no alpha.
ColorFormat Masks(int depth, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    ColorFormat f{};
    MakeMaskColorFormat(&f, depth, r, g, b, a);
    return f;
}

// Input and output are 640 x 480 at 4 bytes a pixel, enough for either format; every input byte is
// 0x5A, and each pitch is `w * bytesPerPixel`, for example 1280 bytes for r5g6b5.
void Run(benchmark::State& state, const ColorFormat& src, const ColorFormat& dst, int mirror,
         int dither) {
    const int w = 640, h = 480;
    std::vector<std::uint8_t> in(static_cast<std::size_t>(w) * h * 4, 0x5A);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    const IntRect rect{0, 0, w, h};
    for (auto _ : state) {
        ConvertGraphImageRect(out.data(), w * dst.bytesPerPixel, &dst, in.data(),
                              w * src.bytesPerPixel, &src, nullptr, 0, nullptr, 0, 0, &rect, mirror,
                              0, 0, dither, 0, 0, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are pixels: 307,200 per iteration.
    state.SetItemsProcessed(state.iterations() * w * h);
}

const ColorFormat kRgb565 = Masks(16, 0xF800, 0x7E0, 0x1F, 0);
const ColorFormat kXrgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0);

void BM_FastRgb565ToXrgb(benchmark::State& state) {
    Run(state, kRgb565, kXrgb, 0, 0);
}
void BM_GeneralRgb565ToXrgb(benchmark::State& state) {
    // The same formats as the fast case, with only the mirror argument set to 1.
    Run(state, kRgb565, kXrgb, 1, 0);
}
void BM_SameLayoutCopy(benchmark::State& state) {
    Run(state, kXrgb, kXrgb, 0, 0);
}
void BM_OrderedDitherXrgbTo565(benchmark::State& state) {
    // The only case with the dither argument set.
    Run(state, kXrgb, kRgb565, 0, 1);
}

void BM_FillScreen(benchmark::State& state) {
    MEMIMG view{};
    // The registration's argument, 0 or 1, goes in as CreateMemImg's sixth parameter, giving one
    // fill figure for each.
    CreateMemImg(&view, 640, 480, -1, 0, static_cast<int>(state.range(0)), 0, 0, 0, nullptr);
    for (auto _ : state) {
        FillMemImgRect(&view, nullptr, 0x12345678);
        benchmark::DoNotOptimize(view.pixels);
    }
    ReleaseMemImg(&view);
}

}  // namespace

BENCHMARK(BM_FastRgb565ToXrgb);
BENCHMARK(BM_GeneralRgb565ToXrgb);
BENCHMARK(BM_SameLayoutCopy);
BENCHMARK(BM_OrderedDitherXrgbTo565);
BENCHMARK(BM_FillScreen)->Arg(0)->Arg(1);
