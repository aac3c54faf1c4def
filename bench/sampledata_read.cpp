// Reading the sample set: every member of Resource.lhd through the library's archive-aware
// file layer beside the same files unpacked and read plainly; decoding every picture with the
// library's loader beside libpng's own simplified reader on the same bytes.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/images/image_loader.h"
#include "pixels/graph_image.h"
#include "platform/files.h"
#include "system/files/archive_table.h"
#include "system/files/file_functions.h"
#include "system/files/memory_stream.h"
#include "tools/sampledata/sample_set.h"

namespace {

namespace fs = std::filesystem;

// Filled once by Setup: members are paths relative to the unpacked folder with backslash
// separators, totalBytes sums the size of every member, and pictures holds the bytes of each
// member whose name ends in ".dat".
struct Bench {
    fs::path set, unpacked;
    std::vector<std::string> members;                  // paths inside Resource
    std::vector<std::vector<unsigned char>> pictures;  // PNG bytes
    std::int64_t totalBytes = 0, totalPixels = 0;
};

// Makes the set once (kept in the temporary folder between runs) and lists its members.
const Bench& Setup() {
    // A function-local static, so the set is checked, made and listed once per process, and every
    // benchmark below shares the same lists.
    static const Bench bench = [] {
        Bench b;
        const fs::path root = fs::temp_directory_path() / "qv-bench-sampledata";
        b.set = root / "set";
        b.unpacked = root / "unpacked";
        // The set is made again when it is not current or the unpacked folder is gone; otherwise
        // both folders from earlier runs are reused.
        if (!sampledata::SampleSetIsCurrent(b.set.string()) || !fs::exists(b.unpacked)) {
            sampledata::SampleSetOptions options;
            options.folder = b.set.string();
            options.unpacked = b.unpacked.string();
            options.quiet = true;
            sampledata::MakeSampleSet(options);
        }
        for (const auto& entry : fs::recursive_directory_iterator(b.unpacked)) {
            if (!entry.is_regular_file()) continue;
            // Separators become backslashes so that each member can be joined to "Resource\\" for
            // the archive layer and to the unpacked folder for the plain reads.
            std::string path = fs::relative(entry.path(), b.unpacked).string();
            for (char& c : path)
                if (c == '/') c = '\\';
            b.members.push_back(path);
            b.totalBytes += static_cast<std::int64_t>(entry.file_size());
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0) {
                // The buffer takes the size reported by the directory entry; a file that fails to
                // open keeps that many zero bytes, and a short read leaves the buffer empty.
                std::vector<unsigned char> bytes(entry.file_size());
                std::FILE* f = std::fopen(entry.path().c_str(), "rb");
                if (f) {
                    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
                    std::fclose(f);
                }
                b.pictures.push_back(std::move(bytes));
            }
        }
        // The archive key, the extension and the working folder are set before any benchmark opens
        // a file, so the relative "Resource\\" paths below start from the set folder.
        ChangeArchiveKeyString("pelvo");
        ChangeArchiveExtension("lhd");
        fs::current_path(b.set);
        return b;
    }();
    return bench;
}

// Opens each member through the archive layer and reads it in 64 KiB pieces until ReadDataFile
// returns 0; each pass counts totalBytes.
void ReadThroughArchive(benchmark::State& state) {
    const Bench& b = Setup();
    std::vector<unsigned char> buffer(1 << 16);
    for (auto _ : state) {
        for (const std::string& member : b.members) {
            const DataFileHandle file = OpenDataFile(("Resource\\" + member).c_str(), 0, 1, 0);
            while (ReadDataFile(buffer.data(), 1, static_cast<std::uint32_t>(buffer.size()),
                                file) != 0) {
            }
            CloseDataFile(file);
        }
    }
    state.SetBytesProcessed(state.iterations() * b.totalBytes);
}
BENCHMARK(ReadThroughArchive)->Unit(benchmark::kMillisecond);

// The same members read from the unpacked copies with the platform's plain file calls, in 64 KiB
// pieces until a read returns 0 or less.
void ReadUnpackedPlain(benchmark::State& state) {
    const Bench& b = Setup();
    std::vector<unsigned char> buffer(1 << 16);
    for (auto _ : state) {
        for (const std::string& member : b.members) {
            const platform::FileHandle file = platform::OpenFileForRead(
                (b.unpacked.string() + "\\" + member), platform::FileShare::kRead);
            while (platform::ReadFile(file, buffer.data(), buffer.size()) > 0) {
            }
            platform::CloseFile(file);
        }
    }
    state.SetBytesProcessed(state.iterations() * b.totalBytes);
}
BENCHMARK(ReadUnpackedPlain)->Unit(benchmark::kMillisecond);

void DecodeWithLibraryLoader(benchmark::State& state) {
    const Bench& b = Setup();
    std::int64_t pixels = 0;
    for (auto _ : state) {
        // The count is reset on each pass, so it holds one pass's pixels; multiplying by the
        // iterations and marking the counter as a rate gives megapixels per second, e.g. 3 Mpixel
        // per pass over 20 passes in 2 s is 30.
        pixels = 0;
        for (const std::vector<unsigned char>& png : b.pictures) {
            StreamHandle stream =
                OpenMemoryStream(png.data(), static_cast<std::uint32_t>(png.size()));
            GraphImage image{};
            // Only a picture that decodes (a return of 0) adds its pixels and has its image freed.
            if (ReadGraphImageStream(QueryMemoryStreamOps(), stream, &image) == 0) {
                pixels += std::int64_t{image.width} * image.height;
                FreeGraphImage(&image);
            }
            CloseMemoryStream(stream);
        }
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(pixels) * 1e-6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeWithLibraryLoader)->Unit(benchmark::kMillisecond);

void DecodeWithLibpng(benchmark::State& state) {
    const Bench& b = Setup();
    std::vector<unsigned char> out;
    std::int64_t pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const std::vector<unsigned char>& png : b.pictures) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            // A picture whose header libpng rejects is skipped; otherwise the output is asked for
            // as BGRA, and PNG_IMAGE_SIZE sizes the shared buffer for the rows written with a
            // stride of 0.
            if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) continue;
            image.format = PNG_FORMAT_BGRA;
            out.resize(PNG_IMAGE_SIZE(image));
            if (png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
                pixels += std::int64_t{image.width} * image.height;
            png_image_free(&image);
        }
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(pixels) * 1e-6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeWithLibpng)->Unit(benchmark::kMillisecond);

}  // namespace
