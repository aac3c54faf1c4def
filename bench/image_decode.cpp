// Decoding speed of 1024 x 1024 pictures through the whole loader chain (memory stream, every
// earlier loader refusing, the decoder, the image record), beside libpng and libjpeg called
// directly on the same bytes, so the chain's overhead shows as the ratio of the two rates;
// and SavePngFile of a 640 x 480 screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "system/files/memory_stream.h"
#include "tests/graphics/image_fixtures.h"

namespace {

using qvtest::Bytes;

constexpr int kSide = 1024;

// A picture with smooth areas and some noise, as drawn art has: compresses, but not to nothing.
Bytes ArtRows(int width, int height, int channels) {
    Bytes rows(static_cast<std::size_t>(width) * height * channels, '\0');
    // The noise is seeded with 42, so every call produces the same picture.
    const Bytes noise = qvtest::PatternBytes(rows.size(), 42);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * width + x) * channels + c;
                // A gradient shifted right by 3 plus the low 3 noise bits, wrapped into a byte:
                // x=16, y=8, c=0 gives `(16+24)>>3 = 5`, plus 0 to 7.
                rows[i] = static_cast<char>(((x * (c + 1) + y * (3 - c)) >> 3) + (noise[i] & 7));
            }
        }
    }
    return rows;
}

// The file is built once, on first use; callers fetch it before their timed loop, so encoding
// never enters the timing.
const Bytes& PngFile() {
    static const Bytes file = [] {
        qvtest::PngSpec s;
        s.width = s.height = kSide;
        s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.rows = ArtRows(kSide, kSide, 4);
        return qvtest::MakePng(s);
    }();
    return file;
}

const Bytes& JpegFile() {
    static const Bytes file = qvtest::MakeJpeg(kSide, kSide, 3, ArtRows(kSide, kSide, 3), 90);
    return file;
}

const Bytes& BmpFile() {
    static const Bytes file = [] {
        qvtest::BmpSpec s;
        s.width = s.height = kSide;
        s.bits = 24;
        s.pixels = ArtRows(kSide, kSide, 3);
        return qvtest::MakeBmp(s);
    }();
    return file;
}

const Bytes& TgaFile() {
    static const Bytes file = [] {
        qvtest::TgaSpec s;
        s.width = s.height = kSide;
        s.pixelBits = 32;
        s.data = ArtRows(kSide, kSide, 4);
        return qvtest::MakeTga(s);
    }();
    return file;
}

// DXT5 stores 16 bytes per 4 x 4 block: 256 x 256 blocks make 1,048,576 bytes of pattern data, not
// art.
const Bytes& DxtFile() {
    static const Bytes file = [] {
        qvtest::DdsSpec s;
        s.width = s.height = kSide;
        s.pixelFlags = 4;
        s.fourCc = qvtest::FourCcOf("DXT5");
        s.data = qvtest::PatternBytes(static_cast<std::size_t>(kSide / 4) * (kSide / 4) * 16, 7);
        return qvtest::MakeDds(s);
    }();
    return file;
}

// An iteration-invariant rate multiplies the value by the iteration count and divides by time, so
// the value is the megapixels of one decode: 1.048576 for 1024 x 1024.
void ReportPixels(benchmark::State& state, int width, int height) {
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(width) * height / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// Each iteration opens its own stream and frees the image, so stream setup and image allocation
// are timed along with the decode.
void DecodeThroughChain(benchmark::State& state, const Bytes& file, bool decompress) {
    for (auto _ : state) {
        const StreamHandle stream =
            OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
        GraphImage image{};
        if (ReadGraphImageStream(QueryMemoryStreamOps(), stream, &image) != 0) {
            state.SkipWithError("decode failed");
        }
        // Only the second DDS benchmark passes true, so the two differ by the conversion of the
        // DXT5 image to the standard format.
        if (decompress) ConvertGraphImageStandard(&image);
        benchmark::DoNotOptimize(image.pixels);
        CloseMemoryStream(stream);
        FreeGraphImage(&image);
    }
    ReportPixels(state, kSide, kSide);
}

void BM_ChainPng(benchmark::State& state) {
    DecodeThroughChain(state, PngFile(), false);
}
void BM_ChainJpeg(benchmark::State& state) {
    DecodeThroughChain(state, JpegFile(), false);
}
void BM_ChainBmp(benchmark::State& state) {
    DecodeThroughChain(state, BmpFile(), false);
}
void BM_ChainTga(benchmark::State& state) {
    DecodeThroughChain(state, TgaFile(), false);
}
void BM_ChainDdsDxt5(benchmark::State& state) {
    DecodeThroughChain(state, DxtFile(), false);
}
void BM_ChainDdsDxt5Decompressed(benchmark::State& state) {
    DecodeThroughChain(state, DxtFile(), true);
}

// libpng directly over the bytes, with the transforms the loader asks for.
struct PngMemory {
    // `position` is the read cursor into `file`, advanced by every callback.
    const Bytes* file;
    std::size_t position;
};

void ReadPngMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* memory = static_cast<PngMemory*>(png_get_io_ptr(png));
    // The remaining byte count is checked before copying; png_error does not return, so the copy
    // never runs past the end.
    if (memory->file->size() - memory->position < length) png_error(png, "Read Error");
    std::memcpy(out, memory->file->data() + memory->position, length);
    memory->position += length;
}

// All rows point into one buffer of 4096 bytes a row; the read and info structs are made and
// destroyed in every iteration, as the chain's own call would.
void BM_DirectLibpng(benchmark::State& state) {
    const Bytes& file = PngFile();
    std::vector<png_byte> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * kSide * 4;
    for (auto _ : state) {
        PngMemory memory{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &memory, ReadPngMemory);
        png_read_info(png, info);
        png_set_strip_16(png);
        png_set_packing(png);
        png_set_bgr(png);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    ReportPixels(state, kSide, kSide);
}

void BM_DirectLibjpeg(benchmark::State& state) {
    const Bytes& file = JpegFile();
    std::vector<JSAMPLE> pixels(static_cast<std::size_t>(kSide) * kSide * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // Scanlines are read one at a time, each written at `output_scanline * 3072` bytes into
        // the buffer.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row =
                pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * kSide * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    ReportPixels(state, kSide, kSide);
}

// A 640 x 480 screen saved as a PNG file; the argument is the compression level.
void BM_SavePngFile(benchmark::State& state) {
    GraphImage screen{};
    CreateXrgb8GraphImage(640, 480, &screen);
    const Bytes rows = ArtRows(640, 480, 4);
    // The 640 x 480 four-channel art fills the screen image with a single copy.
    std::memcpy(screen.pixels, rows.data(), rows.size());
    for (auto _ : state) {
        // Every iteration overwrites the same file, so the timing includes the file write; the
        // argument, 1 or 6, is passed as the compression level.
        if (SavePngFile("/tmp/qv_bench_save.png", &screen, static_cast<int>(state.range(0))) != 0) {
            state.SkipWithError("save failed");
        }
    }
    FreeGraphImage(&screen);
    ReportPixels(state, 640, 480);
}

}  // namespace

// Each chain benchmark is registered just before its direct peer, so the two rates sit side by
// side in the report.
BENCHMARK(BM_ChainPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainDdsDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainDdsDxt5Decompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngFile)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
