// Theora movies: a 640 x 480 movie through the library's back end (decode thread, stock and the
// integer 4:2:0 conversion) in frames a second, beside libtheora's own th_decode with
// libswscale's YUV420P to BGRA; and the 4:2:0 conversion alone in Mpixel/s beside libswscale.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

#include "sound/movie/theora_movie.h"
#include "sound/yuv_tables.h"
#include "tests/sound/theora_fixtures.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPictures = 60;

// Built once, on the first call, through a static local, so every benchmark reads the same encoded
// 640 x 480, 60-picture movie.
const movietest::Bytes& Movie() {
    static const movietest::Bytes movie = [] {
        movietest::TheoraFixtureOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.pictures = kPictures;
        options.keyFrameEvery = 30;
        options.pageFill = 4096;
        return movietest::MakeTheoraMovie(options);
    }();
    return movie;
}

// The movie is made before any timing starts.
[[maybe_unused]] const bool kMovieMade = (Movie(), true);

// Input and output have the same size, so sws_scale only converts YUV420P to BGRA with point
// sampling. Each caller frees the context with sws_freeContext.
SwsContext* YuvToBgra() {
    return sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA,
                          SWS_POINT, nullptr, nullptr, nullptr);
}

// The back end as graphics drives it: one frame on, then the frame image brought up to date.
void BM_TheoraBackEnd(benchmark::State& state) {
    // The tables are built before any frame is converted; BM_Convert420Tables does the same before
    // its loop.
    BuildYuvToRgbTables();
    // The file and the table are locals that stay alive until after CloseTheoraMovie.
    movietest::MemoryFile file(Movie());
    const FileFunctionTable table = movietest::MemoryFileTable();
    TheoraDecoder* decoder = OpenTheoraMovie(&table, movietest::HandleOf(file), 10);
    if (decoder == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        // Each iteration moves one frame on and refreshes its image, so iterations count frames.
        // DoNotOptimize keeps the image pointer from being treated as unused.
        AdvanceTheoraFrames(decoder, 1);
        UpdateTheoraFrameImage(decoder, 1, 0);
        benchmark::DoNotOptimize(GetTheoraFrameImage(decoder)->pixels);
    }
    CloseTheoraMovie(decoder);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TheoraBackEnd)->UseRealTime()->Unit(benchmark::kMillisecond);

// libtheora's decoder over the whole file in order, each picture converted by libswscale.
void BM_ThDecodeWithSwscale(benchmark::State& state) {
    // Decodes all 60 pictures per iteration. The counter uses the frames counted in the callback,
    // not iterations, so its frames/s compares with the back end's.
    const movietest::Bytes& movie = Movie();
    SwsContext* scaler = YuvToBgra();
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::int64_t frames = 0;
    for (auto _ : state) {
        movietest::DecodeInOrder(movie, [&](th_ycbcr_buffer out, bool) {
            // Plane pointers and strides are read from each picture's buffer, and every picture is
            // written over the same BGRA buffer.
            const std::uint8_t* planes[3] = {out[0].data, out[1].data, out[2].data};
            const int strides[3] = {out[0].stride, out[1].stride, out[2].stride};
            std::uint8_t* target[1] = {bgra.data()};
            const int targetStride[1] = {kWidth * 4};
            // One slice starting at row 0 and covering all 480 rows.
            sws_scale(scaler, planes, strides, 0, kHeight, target, targetStride);
            ++frames;
        });
    }
    sws_freeContext(scaler);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThDecodeWithSwscale)->UseRealTime()->Unit(benchmark::kMillisecond);

// One decoded 4:2:0 picture as a stock entry holds it.
struct Planes {
    std::vector<std::uint8_t> y, u, v;
    TheoraStockEntry entry{};
    // Copies the middle picture, index 30, into its own vectors and points the entry at them. The
    // entry's pointers stay valid only while this object lives and its vectors are not resized.
    Planes() {
        const auto pictures = movietest::DecodeReference(Movie());
        const movietest::Picture& picture = pictures[kPictures / 2];
        y = picture.y;
        u = picture.u;
        v = picture.v;
        entry.planes[0] = y.data();
        entry.planes[1] = u.data();
        entry.planes[2] = v.data();
        // Each stride is set equal to its width, so the copied rows are read back to back with no
        // padding.
        entry.yWidth = entry.yStride = picture.yWidth;
        entry.yHeight = picture.yHeight;
        entry.uvWidth = entry.uvStride = picture.uvWidth;
        entry.uvHeight = picture.uvHeight;
    }
};

void BM_Convert420Tables(benchmark::State& state) {
    BuildYuvToRgbTables();
    Planes planes;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    // The image wraps the local buffer with a 640 * 4 byte pitch, so the timed loop allocates
    // nothing.
    GraphImage image{};
    image.width = kWidth;
    image.height = kHeight;
    image.pitch = kWidth * 4;
    image.pixels = pixels.data();
    for (auto _ : state) {
        ConvertTheoraFrameToRgb(planes.entry, &image);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Millions of pixels per second; for example, 1,000 iterations in one second give 1000 * 640 *
    // 480 / 1e6 = 307.2.
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Convert420Tables)->Unit(benchmark::kMicrosecond);

void BM_Convert420Swscale(benchmark::State& state) {
    Planes planes;
    SwsContext* scaler = YuvToBgra();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    // The same picture the tables benchmark converts, so both Mpixel/s figures cover identical
    // input.
    const std::uint8_t* source[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
    // The u and v planes share the chroma stride.
    const int strides[3] = {planes.entry.yStride, planes.entry.uvStride, planes.entry.uvStride};
    std::uint8_t* target[1] = {pixels.data()};
    const int targetStride[1] = {kWidth * 4};
    for (auto _ : state) {
        sws_scale(scaler, source, strides, 0, kHeight, target, targetStride);
        benchmark::DoNotOptimize(pixels.data());
    }
    sws_freeContext(scaler);
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Convert420Swscale)->Unit(benchmark::kMicrosecond);

}  // namespace
