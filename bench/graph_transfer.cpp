// Images into graphics handles on the recording device (the library's conversion into the
// locked tiles, 1024 x 1024 at 16 and 32 bits) beside pixman converting the same picture
// (pixman_image_composite32 SRC into r5g6b5 and x8r8g8b8); and the refill of 200 file-backed
// handles after a device re-creation.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_textures.h"
#include "graphics/images/image_save.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "platform/gpu/recording_device.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

// 1024 x 1024 is 1,048,576 pixels, so each iteration adds about 1.05 to the Mpixel/s counter.
constexpr int kEdge = 1024;

// The factory ignores the window and always returns a recording device, so handle creation runs
// without a GPU.
std::unique_ptr<gpu::Device> RecordingFactory(SDL_Window*) {
    return std::make_unique<gpu::RecordingDevice>();
}

// The factory must be installed before StartLibrary, which creates the device through it; each
// benchmark pairs this start with its own EndLibrary.
bool Start() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    g_preStart.noSound = 1;
    ChangeHardwareUse(1);
    g_graphicsDeviceFactory = RecordingFactory;
    ChangeScreenMode(640, 480, 32, 0);
    return StartLibrary() == 0;
}

// A multiplicative hash of the pixel index fills the low 24 bits with noise under an opaque top
// byte; the caller frees the image.
GraphImage Picture() {
    GraphImage image{};
    CreateXrgb8GraphImage(kEdge, kEdge, &image);
    auto* p = static_cast<std::uint32_t*>(image.pixels);
    for (int i = 0; i < kEdge * kEdge; ++i)
        p[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    return image;
}

void BM_ImageIntoHandle(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("the library did not start");
        return;
    }
    // The benchmark argument, 16 or 32, sets the depth the handle's texture is built at.
    ChangeGraphTextureDepth(int(state.range(0)));
    ChangeGraphTransAlpha(0);
    GraphImage image = Picture();
    for (auto _ : state) {
        // Building and releasing in the same iteration keeps the number of live handles constant
        // across the run.
        const int handle = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
        ReleaseGraph(handle);
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(state.iterations()) * kEdge * kEdge / 1e6, benchmark::Counter::kIsRate);
    FreeGraphImage(&image);
    EndLibrary();
}
BENCHMARK(BM_ImageIntoHandle)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PixmanConvert(benchmark::State& state) {
    GraphImage image = Picture();
    const bool bits16 = state.range(0) == 16;
    // The output holds 4 bytes per pixel, so it is large enough for both the 2-byte and the 4-byte
    // destination.
    std::vector<std::uint32_t> out(std::size_t(kEdge) * kEdge);
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, kEdge, kEdge, static_cast<std::uint32_t*>(image.pixels), image.pitch);
    pixman_image_t* destination =
        pixman_image_create_bits(bits16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, kEdge, kEdge, out.data(),
                                 kEdge * (bits16 ? 2 : 4));
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0,
                                 kEdge, kEdge);
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(state.iterations()) * kEdge * kEdge / 1e6, benchmark::Counter::kIsRate);
    pixman_image_unref(source);
    pixman_image_unref(destination);
    FreeGraphImage(&image);
}
BENCHMARK(BM_PixmanConvert)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A blank 200 x 160 BMP cut into 20 x 10 frames of 10 x 16 gives 200 file-backed handles; each
// iteration re-creates the device, which refills them from the file.
void BM_Restore200Handles(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("the library did not start");
        return;
    }
    GraphImage sheet{};
    CreateXrgb8GraphImage(200, 160, &sheet);
    SaveGraphImageBmp("bench_sheet.bmp", &sheet);
    FreeGraphImage(&sheet);
    std::vector<int> handles(200);
    LoadDividedGraphFile("bench_sheet.bmp", 200, 20, 10, 10, 16, handles.data(), 0);
    for (auto _ : state) RecreateGraphicsDeviceDefaults();
    // The handles are released and the file removed before EndLibrary, so the next start finds
    // neither.
    ReleaseAllGraphs(0);
    std::remove("bench_sheet.bmp");
    EndLibrary();
}
BENCHMARK(BM_Restore200Handles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
