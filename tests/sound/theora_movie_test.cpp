// The Theora back end against libtheora's own sequential decoder: planes and RGB at every
// frame reached by advancing, seeking and wrapping, and bad files that must neither crash
// nor hang.
#include "sound/movie/theora_movie.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/gpu/recording_device.h"
#include "sound/yuv_tables.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/sound/theora_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace theora_movie_test {
namespace {

using movietest::Bytes;
using movietest::MemoryFile;
using movietest::Picture;
using movietest::TheoraFixtureOptions;

// Keeps a Theora decoder open on in-memory bytes for one test scope and closes it on exit. The
// members are declared table, file, decoder, so the table and the MemoryFile are built before the
// constructor body hands them to OpenTheoraMovie. The YUV-to-RGB tables are built first on every
// construction.
struct OpenedMovie {
    explicit OpenedMovie(const Bytes& bytes, int stock = 10) : file(bytes) {
        BuildYuvToRgbTables();
        // The second argument of the constructor is passed through as the stock size; 10 unless a
        // test asks for less.
        decoder = OpenTheoraMovie(&table, movietest::HandleOf(file), stock);
    }
    ~OpenedMovie() {
        // A refused file leaves decoder null, so the close runs only for a movie that opened.
        if (decoder != nullptr) CloseTheoraMovie(decoder);
    }
    FileFunctionTable table = movietest::MemoryFileTable();
    // Holds only a pointer into the bytes given to the constructor, not a copy of them.
    MemoryFile file;
    TheoraDecoder* decoder = nullptr;
};

// Finds the stock entry holding a given frame by scanning all stockSize entries. An entry counts
// only when its used flag, read with acquire ordering, is nonzero and its frame matches; nullptr
// when no entry holds the frame.
const TheoraStockEntry* StockOf(TheoraDecoder* decoder, int frame) {
    for (int i = 0; i < decoder->stockSize; ++i) {
        const TheoraStockEntry& entry = decoder->stock[i];
        if (entry.used.load(std::memory_order_acquire) != 0 && entry.frame.load() == frame) {
            return &entry;
        }
    }
    return nullptr;
}

// Packs the image rows back to back at width * 4 bytes, dropping whatever lies between a row's end
// and the pitch. For example, a 64-pixel-wide image gives 256 bytes per row whatever its pitch, so
// it can be compared with ExpectedBgra directly.
Bytes ImageBytes(const GraphImage& image) {
    Bytes out;
    for (int row = 0; row < image.height; ++row) {
        const auto* line = static_cast<const std::uint8_t*>(image.pixels) +
                           static_cast<std::ptrdiff_t>(row) * image.pitch;
        out.insert(out.end(), line, line + image.width * 4);
    }
    return out;
}

namespace gpu = platform::gpu;

// A recording device in the place of the device graphics registers for movies, with the YUV
// formats it refuses.
class RecordingGraphics {
public:
    // Builds a 640 x 480 X8R8G8B8 recording device that refuses the given formats, and installs a
    // query that returns it. The query is a captureless lambda and can only reach the device
    // through the static current_. That means one RecordingGraphics is live at a time.
    explicit RecordingGraphics(std::set<gpu::Format> refused) {
        gpu::RecordingOptions options;
        options.unsupportedFormats = std::move(refused);
        auto device = std::make_unique<gpu::RecordingDevice>(options);
        gpu::PresentParams params;
        params.backBufferWidth = 640;
        params.backBufferHeight = 480;
        params.backBufferFormat = gpu::Format::X8R8G8B8;
        device->CreateDevice(params);
        recording = device.get();
        device_ = std::move(device);
        current_ = device_.get();
        // SetMovieDeviceQuery returns the query it replaces; the destructor puts that one back.
        previous_ = SetMovieDeviceQuery([]() -> gpu::Device* { return current_; });
    }
    ~RecordingGraphics() {
        SetMovieDeviceQuery(previous_);
        // Cleared so a query made after this object is gone cannot return the destroyed device.
        current_ = nullptr;
    }
    gpu::RecordingDevice* recording = nullptr;

private:
    static inline gpu::Device* current_ = nullptr;
    std::unique_ptr<gpu::Device> device_;
    MovieDeviceQuery previous_ = nullptr;
};

// The surface a 4:2:0 picture should leave, written out from the layouts on their own: YV12 is
// Y rows at the pitch, then V and U rows at half the pitch; YUY2 and UYVY pack each pixel pair
// with the chroma of its 2 x 2 block.
Bytes ExpectedSurface(const Picture& p, gpu::Format format, Bytes surface, int pitch) {
    // YV12: full-pitch Y rows, then V, then U, at half the pitch. With pitch 64 and a 48-row
    // picture, V starts at 64 * 48 = 3072 and U at 3072 + 32 * 24 = 3840. Bytes past each row's
    // width keep their value from `surface`.
    if (format == gpu::Format::YV12) {
        const int half = pitch / 2;
        for (int row = 0; row < p.yHeight; ++row)
            for (int x = 0; x < p.yWidth; ++x) surface[row * pitch + x] = p.y[row * p.yWidth + x];
        const int vStart = pitch * p.yHeight;
        const int uStart = vStart + half * (p.yHeight / 2);
        for (int row = 0; row < p.uvHeight; ++row) {
            for (int x = 0; x < p.uvWidth; ++x) {
                surface[vStart + row * half + x] = p.v[row * p.uvWidth + x];
                surface[uStart + row * half + x] = p.u[row * p.uvWidth + x];
            }
        }
        return surface;
    }
    // Packed formats: each pair of pixels takes 4 bytes at offset x * 2. The pair shares the
    // chroma sample at (row / 2, x / 2), so this layout assumes 4:2:0 and an even width.
    for (int row = 0; row < p.yHeight; ++row) {
        for (int x = 0; x < p.yWidth; x += 2) {
            const std::uint8_t y0 = p.y[row * p.yWidth + x], y1 = p.y[row * p.yWidth + x + 1];
            const std::uint8_t u = p.u[(row / 2) * p.uvWidth + x / 2];
            const std::uint8_t v = p.v[(row / 2) * p.uvWidth + x / 2];
            std::uint8_t* out = &surface[row * pitch + x * 2];
            const bool yuy2 = format == gpu::Format::YUY2;
            out[0] = yuy2 ? y0 : u;
            out[1] = yuy2 ? u : y0;
            out[2] = yuy2 ? y1 : v;
            out[3] = yuy2 ? v : y1;
        }
    }
    return surface;
}

// The whole surface as it was locked.
Bytes SurfaceBytes(gpu::Device* device, gpu::SurfaceId surface, int* pitch) {
    gpu::SurfaceDesc desc;
    device->GetSurfaceDesc(surface, desc);
    gpu::LockedRect locked;
    if (!gpu::Succeeded(device->LockRect(surface, locked, nullptr, gpu::kLockReadOnly))) return {};
    const auto* bits = static_cast<const std::uint8_t*>(locked.bits);
    Bytes bytes(bits, bits + gpu::RowPitch(desc.format, desc.width) *
                                 gpu::RowCount(desc.format, desc.height));
    device->UnlockRect(surface);
    *pitch = locked.pitch;
    return bytes;
}

// The shown frame's planes and RGB equal the reference picture of that frame.
void ExpectFrame(TheoraDecoder* decoder, const std::vector<Picture>& reference, int frame) {
    // Checks the current frame first, then refreshes the frame image, which must leave that frame
    // in the stock. Each plane is compared over the reference's packed size only. The RGB image is
    // checked against ExpectedBgra. When a YUV surface exists, it is checked against the layout
    // named by the decoder's four format characters.
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_EQ(GetTheoraCurrentFrame(decoder), frame);
    UpdateTheoraFrameImage(decoder, 1, 1);
    const TheoraStockEntry* entry = StockOf(decoder, frame);
    ASSERT_NE(entry, nullptr);
    const Picture& expected = reference[static_cast<std::size_t>(frame)];
    ASSERT_EQ(entry->yWidth, expected.yWidth);
    ASSERT_EQ(entry->uvHeight, expected.uvHeight);
    EXPECT_EQ(Bytes(entry->planes[0], entry->planes[0] + expected.y.size()), expected.y);
    EXPECT_EQ(Bytes(entry->planes[1], entry->planes[1] + expected.u.size()), expected.u);
    EXPECT_EQ(Bytes(entry->planes[2], entry->planes[2] + expected.v.size()), expected.v);
    EXPECT_EQ(ImageBytes(*GetTheoraFrameImage(decoder)), movietest::ExpectedBgra(expected));
    if (GetTheoraYuvSurface(decoder) == gpu::SurfaceId::None) return;
    int pitch = 0;
    // The four characters of surfaceFormat, read as a FourCC, give the gpu::Format used to lay out
    // the expected surface.
    const gpu::Format format = static_cast<gpu::Format>(
        gpu::MakeFourCc(decoder->surfaceFormat[0], decoder->surfaceFormat[1],
                        decoder->surfaceFormat[2], decoder->surfaceFormat[3]));
    const Bytes surface =
        SurfaceBytes(decoder->surfaceDevice, GetTheoraYuvSurface(decoder), &pitch);
    ASSERT_FALSE(surface.empty());
    if (expected.uvWidth * 2 != expected.yWidth) {
        // Not 4:2:0: the surface keeps what it held, here nothing ever.
        EXPECT_EQ(surface, Bytes(surface.size(), 0));
        return;
    }
    EXPECT_EQ(surface, ExpectedSurface(expected, format, Bytes(surface.size(), 0), pitch));
}

// One layout under test. pageFill is the fixture's page fill in bytes. `refused` matters only when
// withDevice is true. Without a device, no YUV surface may exist.
struct FrameExactCase {
    const char* name;
    bool chroma444;
    bool withVorbis;
    int pageFill;
    // The YUV surface formats the device refuses; none given: no Direct3D device at all.
    std::set<gpu::Format> refused = {};
    bool withDevice = false;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FrameExactCase& c, std::ostream* out) {
    *out << c.name;
}

class TheoraFrameExact : public ::testing::TestWithParam<FrameExactCase> {};

// 20 pictures plus three empty packets give 23 frames. Each empty packet repeats the picture
// before it and is not a key frame.
TEST_P(TheoraFrameExact, AdvancesSeeksAndWrapsShowEveryFrameAsDecodedInOrder) {
    qvtest::ScratchDir scratch;
    TheoraFixtureOptions options;
    options.chroma444 = GetParam().chroma444;
    options.withVorbis = GetParam().withVorbis;
    options.pageFill = GetParam().pageFill;
    options.pictures = 20;
    options.duplicates.assign(20, 0);
    options.duplicates[5] = 2;   // two empty packets after picture 5
    options.duplicates[12] = 1;  // one after picture 12
    const Bytes file = movietest::MakeTheoraMovie(options);
    const std::vector<Picture> reference = movietest::DecodeReference(file);
    // 20 pictures + 2 + 1 duplicates = 23.
    ASSERT_EQ(reference.size(), 23u);

    std::unique_ptr<RecordingGraphics> graphics;
    // Declared before the movie so the device query is in place when the movie opens. It is also
    // destroyed after the movie, so the decoder is closed before its device goes away.
    if (GetParam().withDevice) graphics = std::make_unique<RecordingGraphics>(GetParam().refused);
    OpenedMovie movie(file);
    ASSERT_NE(movie.decoder, nullptr);
    if (graphics) {
        // The first YUV format, in the order YV12, YUY2, UYVY, that the device makes.
        const char* expected = !GetParam().refused.count(gpu::Format::YV12)   ? "YV12"
                               : !GetParam().refused.count(gpu::Format::YUY2) ? "YUY2"
                                                                              : "UYVY";
        EXPECT_EQ(std::string(movie.decoder->surfaceFormat, 4), expected);
        ASSERT_NE(GetTheoraYuvSurface(movie.decoder), gpu::SurfaceId::None);
    } else {
        EXPECT_EQ(GetTheoraYuvSurface(movie.decoder), gpu::SurfaceId::None);
    }
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(movie.decoder, &info);
    EXPECT_EQ(info.frameCount, 23);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_DOUBLE_EQ(info.framesPerSecond, 30.0);
    // Key frames every 8 frames, and empty packets are frames that are not key frames.
    for (int frame = 0; frame < 23; ++frame) {
        EXPECT_EQ(movie.decoder->keyFrames[frame] != 0, reference[frame].key) << frame;
    }

    ExpectFrame(movie.decoder, reference, 0);
    // One at a time through the end and round the start: the stock's look-ahead wraps.
    for (int step = 1; step <= 30; ++step) {
        AdvanceTheoraFrames(movie.decoder, 1);
        ExpectFrame(movie.decoder, reference, step % 23);
    }
    // Larger strides, one across the end: 7 + 20 lands on 4.
    AdvanceTheoraFrames(movie.decoder, 3);
    // 7 + 3 = 10.
    ExpectFrame(movie.decoder, reference, 10);
    AdvanceTheoraFrames(movie.decoder, 17);
    ExpectFrame(movie.decoder, reference, 4);
    // Seeks: mid-stretch between key frames, backwards, to frame 0, past the end.
    for (int target : {13, 3, 21, 0, 15, 9}) {
        // Each seek is checked on its own, so the order exercises jumps forward and backward
        // across key-frame stretches.
        SeekTheoraFrame(movie.decoder, target);
        ExpectFrame(movie.decoder, reference, target);
    }
    // Unlike advancing, a seek past the end lands on the last frame (22) rather than wrapping.
    SeekTheoraFrame(movie.decoder, 500);
    ExpectFrame(movie.decoder, reference, 22);
}

// Each case is named by its `name` field. The 60-byte fill gives tiny pages and 4096 gives big
// ones. The surface cases cover each YUV format chosen in turn by refusing the ones before it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TheoraFrameExact,
    ::testing::Values(
        FrameExactCase{"yuv420", false, false, 200}, FrameExactCase{"yuv444", true, false, 200},
        FrameExactCase{"yuv420_vorbis", false, true, 200},
        FrameExactCase{"yuv444_vorbis_tiny_pages", true, true, 60},
        FrameExactCase{"yuv420_big_pages", false, false, 4096},
        FrameExactCase{"yv12_surface", false, false, 200, {}, true},
        FrameExactCase{"yuy2_surface", false, true, 60, {gpu::Format::YV12}, true},
        FrameExactCase{
            "uyvy_surface", false, false, 200, {gpu::Format::YV12, gpu::Format::YUY2}, true},
        FrameExactCase{"yuv444_surface_untouched", true, false, 200, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock that fails makes the surface anew, three locks in all; after that the surface is
// skipped for the frame and stays out of date.
TEST(TheoraMovie, AFailedSurfaceLockMakesTheSurfaceAnewAtMostTwice) {
    // With two failures, the locks go fail, remake, fail, remake, succeed: 3 locks, 2 new
    // surfaces, up to date. With three failures, all three locks fail after the same 2 remakes,
    // and the surface is not up to date.
    qvtest::ScratchDir scratch;
    TheoraFixtureOptions options;
    options.pictures = 4;
    const Bytes file = movietest::MakeTheoraMovie(options);
    const std::vector<Picture> reference = movietest::DecodeReference(file);
    for (const int failures : {2, 3}) {
        SCOPED_TRACE(failures);
        RecordingGraphics graphics({});
        OpenedMovie movie(file);
        ASSERT_NE(movie.decoder, nullptr);
        AdvanceTheoraFrames(movie.decoder, 1);
        // The log is cleared after the first advance, so only the calls of this one update are
        // counted.
        graphics.recording->ClearLog();
        graphics.recording->FailCall("LockRect", gpu::Result::Failed, failures);
        EXPECT_EQ(UpdateTheoraFrameImage(movie.decoder, 0, 1), 1);
        int locks = 0, made = 0;
        for (const std::string& line : graphics.recording->Log()) {
            // rfind with position 0 tests whether the line starts with the prefix.
            locks += line.rfind("LockRect(", 0) == 0;
            made += line.rfind("CreateOffscreenPlainSurface(64, 48, YV12, Default)", 0) == 0;
        }
        EXPECT_EQ(locks, 3);
        EXPECT_EQ(made, 2);
        EXPECT_EQ(movie.decoder->surfaceUpToDate, failures == 2 ? 1 : 0);
        if (failures == 2) {
            int pitch = 0;
            const Bytes surface =
                SurfaceBytes(graphics.recording, GetTheoraYuvSurface(movie.decoder), &pitch);
            // After the third lock succeeds, the surface must hold frame 1, the frame reached by
            // the single advance.
            EXPECT_EQ(surface, ExpectedSurface(reference[1], gpu::Format::YV12,
                                               Bytes(surface.size(), 0), pitch));
        }
    }
}

// A log file is started and its lines counted, so the test can check that refusing a file writes
// nothing to it.
TEST(TheoraMovie, RefusesFilesWithoutATheoraStreamWithoutALogLine) {
    qvtest::ScratchDir scratch;
    GetCurrentDirectoryThroughTable(&g_system.startDirectory);
    StartLogFile();
    const std::size_t linesBefore = qvtest::ReadLogLinesMasked("Log.txt").size();
    const Bytes movie = movietest::MakeTheoraMovie({});
    Bytes notOgg = movie;
    // Breaks the Ogg capture pattern at the very first byte.
    notOgg[0] = 'X';
    Bytes noTheora = movie;
    // 28 is where the first packet starts in the first page: a 27-byte page header plus a one-byte
    // segment table.
    noTheora[28 + 1] = 'X';  // "\x80theora" becomes "\x80Xheora" in the first header
    // The checksum is rewritten so the page itself is still valid, and only the Theora header
    // identity fails.
    movietest::FixPageChecksum(noTheora, 0);
    const Bytes empty;
    // Covers three refusals: not Ogg at all, Ogg without Theora, and no bytes.
    for (const Bytes* bytes : std::vector<const Bytes*>{&notOgg, &noTheora, &empty}) {
        OpenedMovie opened(*bytes);
        EXPECT_EQ(opened.decoder, nullptr);
    }
    EXPECT_EQ(qvtest::ReadLogLinesMasked("Log.txt").size(), linesBefore);
}

TEST(TheoraMovie, ZeroFrameRateIsRefused) {
    qvtest::ScratchDir scratch;
    Bytes movie = movietest::MakeTheoraMovie({});
    // The frame-rate numerator: 22 bytes into the identification header, 28 into the file.
    for (int i = 0; i < 4; ++i) movie[28 + 22 + i] = 0;
    // Without the rewritten checksum, the page would fail as garbled, and the zero rate would
    // never be reached.
    movietest::FixPageChecksum(movie, 0);
    OpenedMovie opened(movie);
    EXPECT_EQ(opened.decoder, nullptr);
}

TEST(TheoraMovie, AMovieWithNoFramesOpensAndShowsNothing) {
    qvtest::ScratchDir scratch;
    TheoraFixtureOptions options;
    options.pictures = 0;
    // Zero pictures still give a file with headers, which opens with a frame count of 0.
    OpenedMovie opened(movietest::MakeTheoraMovie(options));
    ASSERT_NE(opened.decoder, nullptr);
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(opened.decoder, &info);
    EXPECT_EQ(info.frameCount, 0);
    AdvanceTheoraFrames(opened.decoder, 5);
    // With no frames, advancing changes nothing and the update reports 0.
    EXPECT_EQ(UpdateTheoraFrameImage(opened.decoder, 1, 1), 0);
}

TEST(TheoraMovie, TruncatedFilesNeverCrashOrHang) {
    qvtest::ScratchDir scratch;
    TheoraFixtureOptions options;
    options.pictures = 12;
    options.duplicates = {0, 0, 1};
    options.withVorbis = true;
    const Bytes movie = movietest::MakeTheoraMovie(options);
    // Cuts every 97 bytes from 0 upwards. Cuts that fail to open are skipped; the rest are
    // advanced 16 times and seeked to 7.
    for (std::size_t length = 0; length < movie.size(); length += 97) {
        SCOPED_TRACE(length);
        const Bytes cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(length));
        OpenedMovie opened(cut);
        if (opened.decoder == nullptr) continue;
        for (int step = 0; step < 16; ++step) {
            AdvanceTheoraFrames(opened.decoder, 1);
            UpdateTheoraFrameImage(opened.decoder, 1, 1);
        }
        SeekTheoraFrame(opened.decoder, 7);
        UpdateTheoraFrameImage(opened.decoder, 1, 1);
    }
    // Every decoder opened in the loop has been closed by now, so no allocated blocks may remain.
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST(TheoraMovie, GarbledPagesNeverCrashOrHang) {
    qvtest::ScratchDir scratch;
    const Bytes movie = movietest::MakeTheoraMovie({});
    // XORs 24 bytes with 0x5A at every 131st offset from 40. The checksum is not rewritten.
    for (std::size_t at = 40; at < movie.size(); at += 131) {
        Bytes garbled = movie;
        for (std::size_t i = at; i < at + 24 && i < garbled.size(); ++i) garbled[i] ^= 0x5A;
        OpenedMovie opened(garbled);
        if (opened.decoder == nullptr) continue;
        for (int step = 0; step < 30; ++step) {
            AdvanceTheoraFrames(opened.decoder, 1);
            UpdateTheoraFrameImage(opened.decoder, 1, 1);
        }
        SeekTheoraFrame(opened.decoder, 11);
        UpdateTheoraFrameImage(opened.decoder, 1, 1);
    }
}

TEST(TheoraMovie, AReadThatFailsAfterOpeningEndsTheDataInsteadOfSpinning) {
    qvtest::ScratchDir scratch;
    TheoraFixtureOptions options;
    options.pictures = 40;
    const Bytes movie = movietest::MakeTheoraMovie(options);
    // A stock of 4 entries.
    OpenedMovie opened(movie, 4);
    ASSERT_NE(opened.decoder, nullptr);
    // From here on every read delivers nothing, so all data past what was read while opening is
    // lost.
    opened.file.readLimit.store(0);
    SeekTheoraFrame(opened.decoder, 30);
    // The seek has no data to decode frame 30, so the update reports 0 rather than waiting.
    EXPECT_EQ(UpdateTheoraFrameImage(opened.decoder, 1, 1), 0);
    AdvanceTheoraFrames(opened.decoder, 3);
    EXPECT_EQ(UpdateTheoraFrameImage(opened.decoder, 1, 1), 0);
}

TEST(TheoraMovie, AdvancingPastTheEndWrapsOnceByTheCount) {
    qvtest::ScratchDir scratch;
    TheoraFixtureOptions options;
    options.pictures = 10;
    const Bytes movie = movietest::MakeTheoraMovie(options);
    const std::vector<Picture> reference = movietest::DecodeReference(movie);
    OpenedMovie opened(movie);
    ASSERT_NE(opened.decoder, nullptr);
    // Counts of 0 and -3 leave the current frame at 0.
    AdvanceTheoraFrames(opened.decoder, 0);
    AdvanceTheoraFrames(opened.decoder, -3);
    EXPECT_EQ(GetTheoraCurrentFrame(opened.decoder), 0);
    AdvanceTheoraFrames(opened.decoder, 8);
    // The wrap happens once by the frame count (10), not as a clamp to the last frame.
    AdvanceTheoraFrames(opened.decoder, 5);  // 8 + 5 = 13 -> 3
    ExpectFrame(opened.decoder, reference, 3);
}

}  // namespace
}  // namespace theora_movie_test
