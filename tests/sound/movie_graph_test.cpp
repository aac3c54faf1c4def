// Movies played by the media graph: the renderer's types, strides and copies on their own, then
// whole movies made by libavcodec (lossless, Matroska and AVI, with and without PCM audio)
// whose frames must reach the per-frame callback exactly as they were encoded, at their times
// on the graph clock; looping at the stop position; archive members through a temporary copy.
// The graph clock is the test's, or the mixer the test pulls; after each step the test waits
// until the graph's thread has caught up (MovieGraphIdleWaits), never for a guessed time.
#include "platform/media/movie_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/paths.h"
#include "sound/movie.h"
#include "sound/movie/movie_renderer.h"
#include "sound/sound_system.h"
#include "system/alloc.h"
#include "system/files/archive_table.h"
#include "system/files/archive_writer.h"
#include "system/files/file_functions.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/sound/graph_movie_fixtures.h"
#include "tests/sound/wait_until.h"
#include "tests/support/scratch_dir.h"

namespace movie_graph_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

platform::MediaType VideoType(platform::MediaGuid subtype, int width, int height) {
    platform::MediaType type{};
    type.majorType = platform::kMediaTypeVideo;
    type.subtype = subtype;
    type.formatType = platform::kFormatVideoInfo;
    type.video.width = width;
    type.video.height = height;
    type.video.bitCount = 24;
    return type;
}

TEST(MovieRenderer, TakesOnlyVideoInfoRgb24) {
    MovieRenderer renderer;
    platform::MediaType waveRgb = VideoType(platform::kMediaSubtypeRgb24, 8, 8);
    waveRgb.formatType = platform::kFormatWaveFormatEx;
    platform::MediaType audio = VideoType(platform::kMediaSubtypePcm, 8, 8);
    audio.majorType = platform::kMediaTypeAudio;
    const struct {
        const char* what;
        platform::MediaType type;
        std::int32_t result;
    } cases[] = {
        {"format block not a video-info header", waveRgb, static_cast<std::int32_t>(0x80070057u)},
        {"audio", audio, static_cast<std::int32_t>(0x80004005u)},
        {"RGB32", VideoType(platform::kMediaSubtypeRgb32, 8, 8),
         static_cast<std::int32_t>(0x80004005u)},
        {"YUY2", VideoType(platform::FourCcSubtype(0x32595559), 8, 8),
         static_cast<std::int32_t>(0x80004005u)},
        {"RGB24", VideoType(platform::kMediaSubtypeRgb24, 8, 8), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(renderer.CheckMediaType(&c.type), c.result) << c.what;
    EXPECT_EQ(renderer.CheckMediaType(nullptr), static_cast<std::int32_t>(0x80004003u));
}

// Stride = 3 x width rounded up to 4; a negative height is top-down and stored positive.
TEST(MovieRenderer, MediaTypeSetsStrideOrientationAndABufferOfItsOwn) {
    const struct {
        int width, height;
        int stride, storedHeight, bottomUp;
    } cases[] = {
        {320, 240, 960, 240, 1},
        {321, 240, 964, 240, 1},
        {322, -10, 968, 10, 0},
        {1, 1, 4, 1, 1},
    };
    for (const auto& c : cases) {
        MovieRenderer renderer;
        const platform::MediaType type = VideoType(platform::kMediaSubtypeRgb24, c.width, c.height);
        EXPECT_EQ(renderer.SetMediaType(&type), 0);
        EXPECT_EQ(renderer.stride, c.stride) << c.width;
        EXPECT_EQ(renderer.height, c.storedHeight) << c.width;
        EXPECT_EQ(renderer.bottomUp, c.bottomUp) << c.width;
        EXPECT_NE(renderer.frameBuffer, nullptr);
        EXPECT_EQ(renderer.newFrame, 0);
    }
    // Every buffer went with its renderer.
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Rows numbered in their first byte: row r of the sample holds r in every byte.
Bytes NumberedRows(int stride, int rows) {
    Bytes bytes(static_cast<std::size_t>(stride) * rows);
    for (int r = 0; r < rows; ++r)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(r) * stride, stride, r + 1);
    return bytes;
}

TEST(MovieRenderer, CopiesBottomUpSamplesTopDownAndNeverPastTheSample) {
    MovieRenderer renderer;
    platform::MediaSample sample{};
    // Before any media type a frame is dropped without error.
    Bytes early(64, 9);
    sample.data = early.data();
    sample.length = 64;
    EXPECT_EQ(renderer.DoRenderSample(&sample), 0);
    EXPECT_EQ(renderer.newFrame, 0);
    EXPECT_EQ(renderer.DoRenderSample(nullptr), static_cast<std::int32_t>(0x80004003u));

    // Bottom-up, 5 x 4: stride 16, the sample's first row lands in the buffer's last row.
    platform::MediaType type = VideoType(platform::kMediaSubtypeRgb24, 5, 4);
    ASSERT_EQ(renderer.SetMediaType(&type), 0);
    const Bytes rows = NumberedRows(16, 4);
    sample.data = rows.data();
    sample.length = static_cast<std::int64_t>(rows.size());
    EXPECT_EQ(renderer.DoRenderSample(&sample), 0);
    EXPECT_EQ(renderer.newFrame, 1);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(renderer.frameBuffer[r * 16], 4 - r) << r;

    // A second media type: top-down, another size; the flag is cleared, the copy is one block.
    type = VideoType(platform::kMediaSubtypeRgb24, 2, -3);
    ASSERT_EQ(renderer.SetMediaType(&type), 0);
    EXPECT_EQ(renderer.newFrame, 0);
    EXPECT_EQ(renderer.stride, 8);
    const Bytes down = NumberedRows(8, 3);
    sample.data = down.data();
    sample.length = static_cast<std::int64_t>(down.size());
    EXPECT_EQ(renderer.DoRenderSample(&sample), 0);
    EXPECT_EQ(Bytes(renderer.frameBuffer, renderer.frameBuffer + 24), down);

    // A short sample fills only what it holds.
    const Bytes shortSample(10, 0xEE);
    sample.data = shortSample.data();
    sample.length = 10;
    EXPECT_EQ(renderer.DoRenderSample(&sample), 0);
    EXPECT_EQ(renderer.frameBuffer[9], 0xEE);
    EXPECT_EQ(renderer.frameBuffer[10], down[10]);
}

// ---------------------------------------------------------------------------------------------
// Whole movies through OpenMovie.

// Read by the graph's thread.
std::atomic<std::int64_t> g_now{0};
std::int64_t TestClock() {
    return g_now.load();
}

// What the per-frame callback saw: each frame's pixels as top-down rows of width x 3 bytes.
struct SeenFrames {
    std::vector<Bytes> frames;
    int width = 0, height = 0, pitch = 0;
};
SeenFrames g_seen;

void CopyFrame(MovieRecord* movie, std::uint32_t) {
    const GraphImage& image = *movie->image;
    g_seen.width = image.width;
    g_seen.height = image.height;
    g_seen.pitch = image.pitch;
    Bytes rows;
    for (int y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(image.pixels) + y * image.pitch;
        rows.insert(rows.end(), row, row + image.width * 3);
    }
    g_seen.frames.push_back(std::move(rows));
}

class GraphMovies : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryThroughTable(&g_system.startDirectory);
        StartLogFile();
        g_now = 5000000;
        platform::SetMovieGraphClock(TestClock);
        g_seen = {};
    }
    void TearDown() override { platform::SetMovieGraphClock(nullptr); }

    std::string Write(const std::string& name, const movietest::GraphMovieOptions& options) {
        EXPECT_TRUE(movietest::WriteGraphMovie(scratch_.File(name), options)) << name;
        return name;
    }
    static void Play(MovieHandle movie) {
        GetMovieRecord(movie)->playRequest = 1;
        ResumePlayingMovies();
    }
    // Waits until the graph's thread has gone idle twice since the call: it has seen every
    // change made before it and handed the renderer each frame that became due. Then one
    // update hands the latest of them to the callback. False only if the thread hangs for a
    // minute.
    static bool CatchUp(MovieHandle movie) {
        auto* graph = static_cast<platform::MovieGraph*>(GetMovieRecord(movie)->graph);
        const std::uint64_t from = platform::MovieGraphIdleWaits(graph);
        if (!soundtest::WaitUntil(
                [graph, from] { return platform::MovieGraphIdleWaits(graph) >= from + 2; }))
            return false;
        UpdateMovieFrame(movie);
        return true;
    }

    qvtest::ScratchDir scratch_;
};

struct GraphCase {
    const char* name;
    const char* container;
    bool rawVideo;
    int width;
};
const GraphCase kGraphCases[] = {
    {"m.mkv", "matroska", false, 64},     {"a.avi", "avi", false, 64},
    {"raw.avi", "avi", true, 64},         {"w320.mkv", "matroska", false, 320},
    {"w321.mkv", "matroska", false, 321},
};

// Frame k is due at k x 100 ms on the graph clock: one microsecond before it the callback has
// seen frame k - 1 only, at it frame k, whose pixels equal the source's.
TEST_F(GraphMovies, EveryFrameArrivesAtItsTimeEqualToTheSource) {
    for (const GraphCase& c : kGraphCases) {
        SCOPED_TRACE(c.name);
        g_seen = {};
        movietest::GraphMovieOptions options;
        options.container = c.container;
        options.rawVideo = c.rawVideo;
        options.width = c.width;
        options.height = 24;
        options.frames = 6;
        Write(c.name, options);
        int width = 0, height = 0;
        const MovieHandle movie = OpenMovie(c.name, &width, &height, 0);
        ASSERT_NE(movie, -1);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, 24);
        MovieRecord* record = GetMovieRecord(movie);
        EXPECT_EQ(record->backEnd, kMovieBackEndGraph);
        EXPECT_EQ(record->width, 0);
        // 6 frames at 10 a second: 0.6 s in 100 ns units.
        EXPECT_EQ(record->duration, 6000000);
        EXPECT_EQ(record->stopPosition, 6000000);
        SetMovieFrameCallback(movie, CopyFrame, 0);
        Play(movie);
        const std::int64_t start = g_now.load();
        for (int k = 0; k < 6; ++k) {
            if (k > 0) {
                g_now = start + k * 100000 - 1;
                ASSERT_TRUE(CatchUp(movie));
                ASSERT_EQ(g_seen.frames.size(), static_cast<std::size_t>(k)) << "before " << k;
            }
            g_now = start + k * 100000;
            ASSERT_TRUE(CatchUp(movie));
            ASSERT_EQ(g_seen.frames.size(), static_cast<std::size_t>(k + 1)) << "at " << k;
            EXPECT_EQ(g_seen.frames[k], movietest::GraphMoviePicture(c.width, 24, k)) << k;
        }
        EXPECT_EQ(g_seen.width, c.width);
        EXPECT_EQ(g_seen.height, 24);
        EXPECT_EQ(g_seen.pitch, (c.width * 3 + 3) / 4 * 4);
        EXPECT_EQ(record->image, &record->frameImage);
        EXPECT_EQ(record->frameImage.format.bitDepth, 24);
        EXPECT_EQ(record->stopped, 0);
        EXPECT_EQ(CloseMovie(movie), 0);
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// At the stop position a movie that plays once ends; a looping one starts again at frame 0.
TEST_F(GraphMovies, TheStopPositionEndsOrLoopsTheMovie) {
    movietest::GraphMovieOptions options;
    options.frames = 3;
    Write("loop.mkv", options);
    for (const int playType : {1, 3}) {
        SCOPED_TRACE(playType);
        g_seen = {};
        const MovieHandle movie = OpenMovie("loop.mkv", nullptr, nullptr, 0);
        ASSERT_NE(movie, -1);
        MovieRecord* record = GetMovieRecord(movie);
        SetMovieFrameCallback(movie, CopyFrame, 0);
        record->playType = playType;
        Play(movie);
        const std::int64_t start = g_now.load();
        g_now = start + 200000;  // frame 2, the last
        ASSERT_TRUE(CatchUp(movie));
        ASSERT_EQ(g_seen.frames.size(), 1u);
        EXPECT_EQ(g_seen.frames.back(), movietest::GraphMoviePicture(64, 48, 2));
        g_now = start + 300000;  // the stop position
        UpdateMovieFrame(movie);
        if (playType == 1) {
            EXPECT_EQ(record->stopped, 1);
            EXPECT_EQ(record->playRequest, 0);
        } else {
            EXPECT_EQ(record->stopped, 0);
            EXPECT_EQ(record->playRequest, 1);
            // The clock starts again from 0 where the loop happened: frame 0 is due at once,
            // frame 1 not before the clock moves on.
            ASSERT_TRUE(CatchUp(movie));
            ASSERT_EQ(g_seen.frames.size(), 2u);
            EXPECT_EQ(g_seen.frames.back(), movietest::GraphMoviePicture(64, 48, 0));
        }
        EXPECT_EQ(CloseMovie(movie), 0);
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// A NUT file of one picture reports no duration: the record keeps one sixtieth of a second,
// 166666 in 100 ns units, and the stop position stays the graph's 0, where the movie ends.
TEST_F(GraphMovies, ADurationOfZeroBecomesASixtiethOfASecond) {
    movietest::GraphMovieOptions options;
    options.container = "nut";
    options.frames = 1;
    Write("one.nut", options);
    const MovieHandle movie = OpenMovie("one.nut", nullptr, nullptr, 0);
    ASSERT_NE(movie, -1);
    MovieRecord* record = GetMovieRecord(movie);
    EXPECT_EQ(record->duration, 166666);
    EXPECT_EQ(record->stopPosition, 0);
    Play(movie);
    UpdateMovieFrame(movie);
    EXPECT_EQ(record->stopped, 1);
    EXPECT_EQ(record->playRequest, 0);
    EXPECT_EQ(CloseMovie(movie), 0);
}

// Pausing stops the graph clock: no new frame arrives however far the microsecond clock runs;
// resuming goes on from the paused position.
TEST_F(GraphMovies, PauseHoldsTheGraphAndResumeContinues) {
    movietest::GraphMovieOptions options;
    options.frames = 4;
    Write("p.mkv", options);
    const MovieHandle movie = OpenMovie("p.mkv", nullptr, nullptr, 0);
    ASSERT_NE(movie, -1);
    MovieRecord* record = GetMovieRecord(movie);
    SetMovieFrameCallback(movie, CopyFrame, 0);
    Play(movie);
    ASSERT_TRUE(CatchUp(movie));
    ASSERT_EQ(g_seen.frames.size(), 1u);
    PauseAllMovies();
    EXPECT_EQ(record->stopped, 1);
    EXPECT_EQ(record->playRequest, 1);
    g_now += 250000;
    ASSERT_TRUE(CatchUp(movie));
    EXPECT_EQ(g_seen.frames.size(), 1u);
    ResumePlayingMovies();
    EXPECT_EQ(record->stopped, 0);
    g_now += 100000;  // 0.1 s of play in all: frame 1, and not yet frame 2
    ASSERT_TRUE(CatchUp(movie));
    EXPECT_EQ(g_seen.frames.size(), 2u);
    EXPECT_EQ(g_seen.frames.back(), movietest::GraphMoviePicture(64, 48, 1));
    EXPECT_EQ(CloseMovie(movie), 0);
}

// With sound up, the movie's audio plays through a mixer voice and its played samples are the
// graph clock: pulling the mix is what moves the frames, each at its time (frame k after 10k
// pulls of 10 ms), in order, each equal to its source.
TEST_F(GraphMovies, AudioPlaysThroughAMixerVoiceWhoseSamplesPaceTheFrames) {
    platform::SetAudioDeviceHeadless(true);
    ASSERT_EQ(InitSoundSystem(), 0);
    for (const char* container : {"matroska", "avi"}) {
        SCOPED_TRACE(container);
        g_seen = {};
        movietest::GraphMovieOptions options;
        options.container = container;
        options.frames = 5;
        options.withAudio = true;
        const std::string name = std::string("sound.") + (container[0] == 'm' ? "mkv" : "avi");
        Write(name, options);
        const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
        ASSERT_NE(movie, -1);
        SetMovieFrameCallback(movie, CopyFrame, 0);
        Play(movie);
        // The microsecond clock runs far ahead; it must not move frames. Frame 0 is due at
        // once; once the graph has caught up, the whole sound is in the voice.
        g_now += 100000000;
        ASSERT_TRUE(CatchUp(movie));
        ASSERT_EQ(g_seen.frames.size(), 1u);
        std::vector<std::int16_t> out(2 * 441);
        bool heard = false;
        // 10 ms of mix a step, the graph caught up after each; the sound is 0.5 s long.
        for (int step = 1; step <= 45; ++step) {
            platform::RenderAudio(out.data(), 441);
            heard |= std::any_of(out.begin(), out.end(), [](std::int16_t s) { return s != 0; });
            ASSERT_TRUE(CatchUp(movie));
            ASSERT_EQ(g_seen.frames.size(), static_cast<std::size_t>(1 + step / 10))
                << "step " << step;
        }
        EXPECT_TRUE(heard);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(g_seen.frames[k], movietest::GraphMoviePicture(64, 48, k)) << k;
        EXPECT_EQ(CloseMovie(movie), 0);
    }
    EXPECT_EQ(EndSoundSystem(), 0);
    platform::SetAudioDeviceHeadless(false);
}

// An archive member cannot be opened by name: it is copied to a temporary file, which lives
// while the movie is open and goes at close, or at once when the copy does not render either.
TEST_F(GraphMovies, ArchiveMembersPlayFromATemporaryCopyDeletedAtClose) {
    const std::string tempFolder = scratch_.File("tmp");
    std::filesystem::create_directories(tempFolder);
    setenv("TMPDIR", tempFolder.c_str(), 1);
    movietest::GraphMovieOptions options;
    options.frames = 2;
    Write("inside.mkv", options);
    const std::string movie = qvtest::ReadFileBytes(scratch_.File("inside.mkv"));
    std::filesystem::remove(scratch_.File("inside.mkv"));
    ArchiveWriterEntry root;
    root.directory = true;
    ArchiveWriterEntry clip;
    clip.name = "clip.mkv";
    clip.data.assign(movie.begin(), movie.end());
    ArchiveWriterEntry junk;
    junk.name = "junk.mkv";
    junk.data.assign(3000, 0x5A);
    root.children = {clip, junk};
    ArchiveWriterOptions writerOptions;
    writerOptions.keyString = "movie";
    const std::vector<unsigned char> archive = WriteArchive(root, writerOptions);
    qvtest::WriteFileBytes(scratch_.File("Movies.lhd"),
                           std::string(archive.begin(), archive.end()));
    ChangeArchiveKeyString("movie");
    ChangeArchiveExtension("lhd");

    const auto tempFiles = [&tempFolder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempFolder))
            names.push_back(entry.path().string());
        return names;
    };
    const MovieHandle handle = OpenMovie("Movies\\clip.mkv", nullptr, nullptr, 0);
    ASSERT_NE(handle, -1);
    MovieRecord* record = GetMovieRecord(handle);
    EXPECT_EQ(record->temporaryCopy, 1);
    ASSERT_EQ(tempFiles().size(), 1u);
    EXPECT_EQ(qvtest::ReadFileBytes(tempFiles()[0]), movie);
    EXPECT_EQ(platform::ToHostPath(record->fileName), tempFiles()[0]);
    SetMovieFrameCallback(handle, CopyFrame, 0);
    Play(handle);
    ASSERT_TRUE(CatchUp(handle));
    ASSERT_EQ(g_seen.frames.size(), 1u);
    EXPECT_EQ(g_seen.frames[0], movietest::GraphMoviePicture(64, 48, 0));
    EXPECT_EQ(CloseMovie(handle), 0);
    EXPECT_TRUE(tempFiles().empty());

    EXPECT_EQ(OpenMovie("Movies\\junk.mkv", nullptr, nullptr, 0), -1);
    EXPECT_TRUE(tempFiles().empty());
    const auto lines = qvtest::ReadLogLinesMasked("Log.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find(
                  qvtest::Utf8(u8"ファイル:Movies\\junk.mkv が開けませんでした")),
              std::string::npos);
    unsetenv("TMPDIR");
    CloseUnusedArchives();
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

}  // namespace
}  // namespace movie_graph_test
