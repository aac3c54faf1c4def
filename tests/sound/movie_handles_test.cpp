// Movie handles over Theora files: slots and check numbers, the play states, the per-frame
// callback as graphics' reader uses it, and pacing by a clock the test controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "sound/movie.h"
#include "sound/movie/theora_movie.h"
#include "sound/sound_internal.h"
#include "sound/sound_system.h"
#include "sound/yuv_tables.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/sound/theora_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace movie_handles_test {
namespace {

using movietest::Bytes;

// Current time of the fake movie clock in microseconds, returned by MovieTestClock. Tests set it
// by hand, so which frame is due depends only on the values they write here.
std::int64_t g_movieNow = 0;
std::int64_t MovieTestClock() {
    return g_movieNow;
}

class MovieHandles : public ::testing::Test {
protected:
    // Builds the YUV-to-RGB tables before any frame is decoded and starts the log so tests can
    // count and read its lines. It then installs the fake clock at a base of 1,000,000, so each
    // elapsed value below is an offset from that base.
    void SetUp() override {
        BuildYuvToRgbTables();
        GetCurrentDirectoryThroughTable(&g_system.startDirectory);
        StartLogFile();
        SetMovieClock(MovieTestClock);
        g_movieNow = 1000000;
    }
    // Unhooks the fake clock so it is in force only while this fixture's tests run.
    void TearDown() override { SetMovieClock(nullptr); }

    // A 30 frames/s Theora movie of the given pictures in the scratch folder.
    std::string WriteMovie(const std::string& name, int pictures) {
        // The generated bytes stay in bytes_ so a test can decode a reference from exactly what
        // was written to disk.
        movietest::TheoraFixtureOptions options;
        options.pictures = pictures;
        bytes_ = movietest::MakeTheoraMovie(options);
        qvtest::WriteFileBytes(scratch_.File(name), std::string(bytes_.begin(), bytes_.end()));
        return name;
    }
    // Setting the request flag comes first. The state table below shows that ResumePlayingMovies
    // alone does not start a movie whose request is clear.
    static void Play(MovieHandle movie) {
        GetMovieRecord(movie)->playRequest = 1;
        ResumePlayingMovies();
    }

    qvtest::ScratchDir scratch_;
    Bytes bytes_;
};

TEST_F(MovieHandles, OpenGivesTheFrameSizeAndAStoppedMovieAtFrameZero) {
    const std::string name = WriteMovie("a.ogv", 4);
    int width = 0;
    int height = 0;
    const MovieHandle movie = OpenMovie(name.c_str(), &width, &height, 0);
    ASSERT_NE(movie, -1);
    // Masking with 0x78000000 keeps bits 27 to 30 of the handle, and a movie handle has bits 27
    // and 28 set there.
    EXPECT_EQ(static_cast<std::uint32_t>(movie) & 0x78000000u, 0x18000000u);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    MovieRecord* record = GetMovieRecord(movie);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->backEnd, kMovieBackEndTheora);
    EXPECT_EQ(record->stopped, 1);
    EXPECT_EQ(record->playRequest, 0);
    EXPECT_EQ(record->playType, 1);
    EXPECT_EQ(record->sound, -1);  // no sound handles yet: paced by the clock
    EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), 0);
    EXPECT_EQ(CloseMovie(movie), 0);
    // The tracked allocator's block count returns to zero, so close releases every block that open
    // took.
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST_F(MovieHandles, TheHundredAndFirstOpenFailsSilentlyAndStaleHandlesAreRefused) {
    const std::string name = WriteMovie("a.ogv", 2);
    std::vector<MovieHandle> movies;
    // The log length before the opens, used to show that the open that finds no free slot writes
    // nothing.
    const std::size_t linesBefore = qvtest::ReadLogLinesMasked("Log.txt").size();
    for (int i = 0; i < kMovieSlotCount; ++i) {
        movies.push_back(OpenMovie(name.c_str(), nullptr, nullptr, 0));
        ASSERT_NE(movies.back(), -1) << i;
    }
    EXPECT_EQ(OpenMovie(name.c_str(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(qvtest::ReadLogLinesMasked("Log.txt").size(), linesBefore);
    // The reopen check shows that a handle's low 16 bits hold its slot, so the reopened movie
    // lands in the slot this close frees.
    const MovieHandle stale = movies[37];
    ASSERT_EQ(CloseMovie(stale), 0);
    const MovieHandle reopened = OpenMovie(name.c_str(), nullptr, nullptr, 0);
    EXPECT_EQ(reopened & 0xFFFF, 37);
    // Same slot, different check number, so the old handle no longer matches.
    EXPECT_NE(reopened, stale);
    EXPECT_EQ(GetMovieRecord(stale), nullptr);
    EXPECT_EQ(CloseMovie(stale), -1);
    EXPECT_EQ(PauseMovie(stale, 0), -1);
    EXPECT_EQ(SetMovieFrameCallback(stale, nullptr, 0), -1);
    EXPECT_EQ(PlaceWindowMovie(0, 0, 1, stale, 1), -1);
    // For a stale handle UpdateMovieFrame returns 0, while the other calls above return -1.
    EXPECT_EQ(UpdateMovieFrame(stale), 0);
    // The stale entry is swapped for the live handle, so the final loop closes only open movies.
    movies[37] = reopened;
    for (MovieHandle movie : movies) EXPECT_EQ(CloseMovie(movie), 0);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST_F(MovieHandles, CheckNumbersWrapFrom2047ToZero) {
    const std::string name = WriteMovie("a.ogv", 1);
    int first = -1;
    for (int i = 0; i < 2049; ++i) {
        const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
        ASSERT_NE(movie, -1);
        // The check number is the 11 bits at 16 to 26 and runs from 0 to 2047. If the first is 5,
        // open number 2043 expects (5 + 2043) % 2048 = 0.
        const int check = (movie >> 16) & 0x7FF;
        if (i == 0) first = check;
        EXPECT_EQ(check, (first + i) % 2048);
        // Closing each movie frees its slot again, so 2049 opens never run out of slots.
        CloseMovie(movie);
    }
}

TEST_F(MovieHandles, AFileNoBackEndTakesFailsWithTheOpenLogLines) {
    // Text that no back end accepts. The missing file below fails the same way, and each failure
    // is expected to log two lines.
    qvtest::WriteFileBytes(scratch_.File("junk.ogv"), "not a movie at all");
    EXPECT_EQ(OpenMovie("junk.ogv", nullptr, nullptr, 0), -1);
    EXPECT_EQ(OpenMovie("missing.ogv", nullptr, nullptr, 0), -1);
    const auto lines = qvtest::ReadLogLinesMasked("Log.txt");
    const std::vector<std::string> expected = {
        qvtest::Utf8(u8"ファイル:junk.ogv が開けませんでした"),
        qvtest::Utf8(u8"ムービーファイルオープン処理時にエラーが発生しました"),
        qvtest::Utf8(u8"ファイル:missing.ogv が開けませんでした"),
        qvtest::Utf8(u8"ムービーファイルオープン処理時にエラーが発生しました"),
    };
    ASSERT_GE(lines.size(), expected.size());
    // Only the last four log lines are checked, in order. find is used instead of equality, so
    // anything in front of a message is ignored.
    const std::vector<std::string> last(lines.end() - 4, lines.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(last[i].find(expected[i]), std::string::npos) << last[i];
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// The play states: opened, playing, paused by the window, paused.
TEST_F(MovieHandles, PauseAndResumeMoveBetweenThePlayStates) {
    const std::string name = WriteMovie("a.ogv", 30);
    const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
    MovieRecord* record = GetMovieRecord(movie);
    // One row of the table: an action, then the flags expected after it.
    struct Step {
        const char* what;
        void (*action)(MovieHandle);
        int playRequest;
        int stopped;
    };
    // Each row starts from the state the previous row left. PauseAllMovies keeps playRequest while
    // PauseMovie clears it, which is why a window resume restarts only movies that the window
    // paused.
    const Step steps[] = {
        {"resume an opened movie", [](MovieHandle) { ResumePlayingMovies(); }, 0, 1},
        {"play", [](MovieHandle m) { Play(m); }, 1, 0},
        {"window loses activation", [](MovieHandle) { PauseAllMovies(); }, 1, 1},
        {"pause again changes nothing", [](MovieHandle m) { PauseMovie(m, 0); }, 1, 1},
        {"window active again", [](MovieHandle) { ResumePlayingMovies(); }, 1, 0},
        {"pause", [](MovieHandle m) { PauseMovie(m, 0); }, 0, 1},
        {"window active again does not restart it", [](MovieHandle) { ResumePlayingMovies(); }, 0,
         1},
    };
    for (const Step& step : steps) {
        step.action(movie);
        EXPECT_EQ(record->playRequest, step.playRequest) << step.what;
        EXPECT_EQ(record->stopped, step.stopped) << step.what;
    }
    CloseMovie(movie);
}

TEST_F(MovieHandles, TheClockPacesFramesAndAMovieThatDoesNotLoopEndsOnItsLastFrame) {
    const std::string name = WriteMovie("a.ogv", 30);
    const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
    MovieRecord* record = GetMovieRecord(movie);
    Play(movie);
    // elapsed x 30 / 1,000,000, truncated.
    const struct {
        std::int64_t elapsed;
        int frame;
    } times[] = {{0, 0}, {33333, 0}, {33334, 1}, {500000, 15}, {999999, 29}};
    for (const auto& time : times) {
        g_movieNow = 1000000 + time.elapsed;
        UpdateMovieFrame(movie);
        EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), time.frame) << time.elapsed;
    }
    EXPECT_EQ(record->stopped, 0);  // the last frame was just reached
    // Five seconds past the last frame's time, this update ends the movie: it is stopped and its
    // request is cleared.
    g_movieNow += 5000000;
    UpdateMovieFrame(movie);
    EXPECT_EQ(record->stopped, 1);
    EXPECT_EQ(record->playRequest, 0);
    // Updates after the end leave the movie on frame 29.
    g_movieNow += 10000000;
    UpdateMovieFrame(movie);
    EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), 29);
    CloseMovie(movie);
}

TEST_F(MovieHandles, ALoopingMovieShowsElapsedFramesModuloTheCount) {
    const std::string name = WriteMovie("a.ogv", 30);
    const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
    MovieRecord* record = GetMovieRecord(movie);
    // Play type 3 is the looping case this test checks.
    record->playType = 3;
    Play(movie);
    const struct {
        std::int64_t elapsed;
        int frame;
    } times[] = {{900000, 27}, {1000000, 0},      {1100000, 3},
                 {2000000, 0}, {3600000000LL, 0}, {3600100000LL, 3}};
    for (const auto& time : times) {
        g_movieNow = 1000000 + time.elapsed;
        UpdateMovieFrame(movie);
        EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), time.frame) << time.elapsed;
        // A looping movie never enters the stopped state.
        EXPECT_EQ(record->stopped, 0);
    }
    CloseMovie(movie);
}

TEST_F(MovieHandles, ResumingContinuesTheClockAtTheFrameWhereTheMoviePaused) {
    const std::string name = WriteMovie("a.ogv", 30);
    const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
    MovieRecord* record = GetMovieRecord(movie);
    Play(movie);
    g_movieNow = 1000000 + 200000;  // frame 6
    UpdateMovieFrame(movie);
    // This pauses as the window would, so the request stays set for the resume below.
    PauseAllMovies();
    g_movieNow += 5000000;  // five seconds away
    // An update while paused keeps frame 6 even though five seconds pass on the clock.
    UpdateMovieFrame(movie);
    EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), 6);
    // 100,000 µs is 3 frames at 30 frames/s, and 6 + 3 = 9. The paused time is therefore not
    // counted.
    ResumePlayingMovies();
    g_movieNow += 100000;  // three frames on
    UpdateMovieFrame(movie);
    EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), 9);
    CloseMovie(movie);
}

// A reader as graphics installs it: brings the frame image up to date and copies it.
struct ReaderLog {
    int calls = 0;
    std::vector<Bytes> frames;
};
ReaderLog g_reader;
// Frame callback with the signature SetMovieFrameCallback takes. It receives the movie record and
// the value registered with the callback.
void CopyFrameValue(MovieRecord* movie, std::uint32_t value) {
    // The value given at registration, 77, is handed back unchanged.
    EXPECT_EQ(value, 77u);
    ++g_reader.calls;
    // Brings movie->image up to the due frame before it is copied.
    UpdateTheoraFrameImage(movie->decoder, 1, 0);
    const GraphImage* image = movie->image;
    Bytes pixels;
    // Copies width x 4 bytes per row and steps by pitch, so any row padding is left out. This
    // matches the BGRA rows that ExpectedBgra builds.
    for (int row = 0; row < image->height; ++row) {
        const auto* line = static_cast<const std::uint8_t*>(image->pixels) +
                           static_cast<std::ptrdiff_t>(row) * image->pitch;
        pixels.insert(pixels.end(), line, line + image->width * 4);
    }
    g_reader.frames.push_back(pixels);
}

TEST_F(MovieHandles, TheCallbackRunsOnEveryUpdateAlsoWhileStoppedAndSeesTheDueFrame) {
    const std::string name = WriteMovie("a.ogv", 12);
    // Frames decoded from the same bytes written to disk, to compare against.
    const auto reference = movietest::DecodeReference(bytes_);
    const MovieHandle movie = OpenMovie(name.c_str(), nullptr, nullptr, 0);
    MovieRecord* record = GetMovieRecord(movie);
    ASSERT_EQ(SetMovieFrameCallback(movie, CopyFrameValue, 77), 0);
    // Cleared after registration, so only calls made by the updates below are counted.
    g_reader = {};
    UpdateMovieFrame(movie);  // stopped: the callback still runs, on frame 0
    EXPECT_EQ(record->frameSeen, 1);
    Play(movie);
    for (int frame : {2, 5, 11}) {
        // The extra microsecond puts the clock just past the frame's start. Without it, frame 5
        // would give 166,666 x 30 / 1,000,000 = 4.99998, which truncates to 4. With it, 166,667
        // gives 5.00001, which truncates to 5.
        g_movieNow = 1000000 + frame * 1000000LL / 30 + 1;
        UpdateMovieFrame(movie);
    }
    UpdateMovieFrame(movie);  // the end: stops, and the callback runs once more
    ASSERT_EQ(g_reader.calls, 5);
    // The last two entries are both frame 11, because the ending update shows the last frame
    // again.
    const int frames[] = {0, 2, 5, 11, 11};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g_reader.frames[i], movietest::ExpectedBgra(reference[frames[i]])) << i;
    }
    // Passing a null callback removes it, so the next update adds no call.
    ASSERT_EQ(SetMovieFrameCallback(movie, nullptr, 0), 0);
    UpdateMovieFrame(movie);
    EXPECT_EQ(g_reader.calls, 5);
    CloseMovie(movie);
}

// The frame shown follows the movie's sound: position in ms x 1000 x fps / 1,000,000,
// truncated, at most the last frame, which stays once the sound has ended without the movie
// entering the ended state. The movie's own Vorbis stream opens as its sound; the test then puts
// a WAV stream sound of the same length in its place, which no other thread's reads can touch.
TEST_F(MovieHandles, TheSoundPositionPacesAMovieWithSound) {
    // The headless device makes RenderAudio the only thing that mixes, so the test decides when
    // sound advances.
    platform::SetAudioDeviceHeadless(true);
    ASSERT_EQ(InitSoundSystem(), 0);
    movietest::TheoraFixtureOptions options;
    options.pictures = 45;  // 1.5 s at 30 frames/s
    options.withVorbis = true;
    bytes_ = movietest::MakeTheoraMovie(options);
    qvtest::WriteFileBytes(scratch_.File("s.ogv"), std::string(bytes_.begin(), bytes_.end()));
    const MovieHandle movie = OpenMovie("s.ogv", nullptr, nullptr, 0);
    ASSERT_NE(movie, -1);
    MovieRecord* record = GetMovieRecord(movie);
    ASSERT_NE(record->sound, -1);
    // 1,500 ms matches the 45 pictures at 30 frames/s.
    EXPECT_EQ(GetSoundLengthMs(record->sound), 1500);
    // The movie's own Vorbis sound is dropped; a WAV stream of the same length takes its place
    // below.
    DeleteSoundHandle(record->sound);
    // 33,075 mono 16-bit samples at 22,050 Hz last 1.5 s, which is 66,150 data bytes.
    const std::vector<std::int16_t> tone(33075, 1000);
    std::vector<std::uint8_t> wav;
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size is the data size plus the 36 header bytes after this field.
    put(36 + 66150, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Pairs of 16-bit fields are packed into 32 bits: fmt size 16, PCM format 1 with 1 channel,
    // rate 22,050, byte rate 44,100 (22,050 x 2), and block align 2 with 16 bits per sample.
    for (const std::uint32_t field : {16u, 1u | (1u << 16), 22050u, 44100u, 2u | (16u << 16)})
        put(field, 4);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put(66150, 4);
    for (const std::int16_t sample : tone) put(static_cast<std::uint16_t>(sample), 2);
    // Load mode 2 is set only for this create, making the sound a stream, and is put back to 0
    // right after.
    SetSoundLoadMode(2);
    record->sound = CreateSoundHandleFromMemory(wav.data(), static_cast<int>(wav.size()), 1, -1);
    SetSoundLoadMode(0);
    ASSERT_NE(record->sound, -1);
    Play(movie);
    EXPECT_EQ(IsSoundHandlePlaying(record->sound), 1);
    // The clock the movie would use without sound stands still: only the sound moves frames.
    std::vector<std::int16_t> out(2 * 441);
    int checked = 0;
    bool heard = false;
    for (int step = 0; step < 200; ++step) {  // 2 s in steps of 10 ms
        platform::RenderAudio(out.data(), 441);
        // Shows that the sound was really mixed, not just counted as playing.
        heard |= std::any_of(out.begin(), out.end(), [](std::int16_t s) { return s != 0; });
        // Refills the stream after rendering has used its buffered data.
        RefillStreamSound(record->sound);
        const int position = GetSoundHandlePosition(record->sound);
        UpdateMovieFrame(movie);
        if (IsSoundHandlePlaying(record->sound) != 1) {
            // The sound has ended: the last frame stays.
            EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), 44) << "step " << step;
            continue;
        }
        // Worked: at 1,000 ms, 1,000 x 1,000 x 30 / 1,000,000 = 30. At 1,490 ms the result is
        // 44.7, which gives 44, and 44 is also the cap.
        const int due =
            std::min(static_cast<int>(std::int64_t{position} * 1000 * 30 / 1000000), 44);
        EXPECT_EQ(GetTheoraCurrentFrame(record->decoder), due) << "at " << position << " ms";
        ++checked;
    }
    // About 1.5 s of the 2 s run is playing sound, so about 150 of the 200 steps are checked. The
    // bounds allow for where the end falls.
    EXPECT_GT(checked, 140);
    EXPECT_LT(checked, 160);
    EXPECT_TRUE(heard);
    // The sound's end does not end the movie, so it stays playing with its request set.
    EXPECT_EQ(record->stopped, 0);
    EXPECT_EQ(record->playRequest, 1);
    EXPECT_EQ(CloseMovie(movie), 0);
    EXPECT_EQ(EndSoundSystem(), 0);
    platform::SetAudioDeviceHeadless(false);
}

// The movie's own Vorbis stream, read from the same file as the pictures, sounds the same when
// it is played again from the top (a seek of its decoder) as it did the first time.
TEST_F(MovieHandles, TheMoviesOwnVorbisSoundRepeatsExactlyAfterASeekToTheTop) {
    platform::SetAudioDeviceHeadless(true);
    ASSERT_EQ(InitSoundSystem(), 0);
    movietest::TheoraFixtureOptions options;
    options.pictures = 60;  // 2 s at 30 frames/s
    options.withVorbis = true;
    options.pageFill = 60;
    bytes_ = movietest::MakeTheoraMovie(options);
    qvtest::WriteFileBytes(scratch_.File("v.ogv"), std::string(bytes_.begin(), bytes_.end()));
    const MovieHandle movie = OpenMovie("v.ogv", nullptr, nullptr, 0);
    ASSERT_NE(movie, -1);
    const SoundHandle sound = GetMovieRecord(movie)->sound;
    ASSERT_NE(sound, -1);
    // Each step refills before it renders and keeps every sample, so two runs can be compared
    // sample by sample.
    const auto listen = [sound] {
        std::vector<std::int16_t> heard;
        std::vector<std::int16_t> out(2 * 441);
        for (int step = 0; step < 120; ++step) {  // 1.2 s, past the first refills
            RefillStreamSound(sound);
            platform::RenderAudio(out.data(), 441);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        return heard;
    };
    ASSERT_EQ(PlaySoundHandle(sound, 1, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(sound), 1);
    const std::vector<std::int16_t> first = listen();
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](std::int16_t s) { return s != 0; }));
    // Stopping and playing again starts the sound from the top, which seeks the movie's decoder.
    StopSoundHandle(sound);
    ASSERT_EQ(PlaySoundHandle(sound, 1, 1), 0);
    const std::vector<std::int16_t> again = listen();
    // Both runs must match sample for sample.
    EXPECT_EQ(first, again);
    EXPECT_EQ(CloseMovie(movie), 0);
    EXPECT_EQ(EndSoundSystem(), 0);
    platform::SetAudioDeviceHeadless(false);
}

}  // namespace
}  // namespace movie_handles_test
