// MIDI music: the end-of-play notification's round trip through the window's queue, and the
// calls that find an empty table.
#include "sound/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/midi.h"
#include "sound/sound_handle.h"
#include "sound/sound_system.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/sound/wait_until.h"
#include "tests/support/scratch_dir.h"

namespace music_test {
namespace {

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartLibrary(), 0); }
    void TearDown() override {
        g_music = MusicState{};
        EndLibrary();
    }
    void Pump() {
        for (int i = 0; i < 4; ++i) PumpMessages();
    }
    qvtest::ScratchDir scratch;
};

TEST_F(MusicTest, TheNotifyGoesThroughTheWindowQueue) {
    g_music.device = 1;
    g_music.loop = 1;
    ASSERT_TRUE(platform::PlayMidiSequencer(g_music.device, true));
    EXPECT_EQ(g_music.playing, 0);  // nothing happens before the window takes the message
    Pump();
    EXPECT_EQ(g_music.playing, 1);  // the loop flag plays again, which notifies again
    g_music.loop = 0;
    Pump();
    EXPECT_EQ(g_music.playing, 0);  // closed
    Pump();
    EXPECT_EQ(g_music.playing, 0);
}

TEST_F(MusicTest, AnEmptyTableHasNothingToDo) {
    EXPECT_EQ(StopMusicFile(), 0);
    EXPECT_EQ(DeleteAllMusicHandles(), 0);
    EXPECT_EQ(RefreshMusicPlayState(), 0);
    EXPECT_EQ(OnMciMusicNotify(), 0);
    EXPECT_EQ(GetMusicPlayState(0x58000000), -1);
    EXPECT_EQ(DeleteMusicHandle(0x58000000), -1);
}

TEST_F(MusicTest, TheTemporaryFileGoesOnlyByItsPath) {
    qvtest::WriteFileBytes(scratch.File("music.mid"), "MThd");
    qvtest::WriteFileBytes(scratch.File("keep.txt"), "x");
    g_music.tempFile = "music.mid";
    g_music.tempFileExists = 1;
    EndSoundSystem();
    EXPECT_FALSE(std::filesystem::exists(scratch.File("music.mid")));
    EXPECT_TRUE(std::filesystem::exists(scratch.File("keep.txt")));
    EXPECT_EQ(RefreshMusicPlayState(), -1);
}

}  // namespace

namespace {

using Samples = std::vector<std::int16_t>;

std::size_t FindRun(const Samples& haystack, std::size_t from, const Samples& needle) {
    for (std::size_t i = from; i + needle.size() <= haystack.size(); i += 2)
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<long>(i)))
            return i;
    return std::string::npos;
}

// The whole library on SDL's disk driver: an effect played to its end, then a two-part music;
// the file holds each one's samples, the music seamless across its joints. The driver takes a
// callback's samples every SDL_DISKAUDIODELAY milliseconds; at its real-time pace a sound thread
// starved for the 3/8 s it writes ahead (a loaded machine) leaves a true gap in the music, so
// the driver here takes them four times slower than they play, and the thread has 1.5 s of slack.
// The test waits until the file has grown by enough to hold them.
TEST(SoundEndToEnd, DiskDriverHoldsTheSamples) {
    qvtest::ScratchDir scratch;
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", scratch.File("out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "93", 1);  // 4 x the 23 ms that a 4 KB callback plays
    const Samples effect = soundtest::MakeTone(4410, 2, 44100, 11);
    const Samples head = soundtest::MakeTone(13230, 2, 44100, 12);
    // A loop part shorter than the 3/4 s written ahead would meet its own pending jump back.
    const Samples loop = soundtest::MakeTone(44100, 2, 44100, 13);
    auto write = [](const std::string& name, const Samples& samples) {
        const soundtest::Bytes wav = soundtest::PcmWav(soundtest::ToBytes(samples), 2, 44100, 16);
        qvtest::WriteFileBytes(name, std::string(wav.begin(), wav.end()));
    };
    write("effect.wav", effect);
    write("head.wav", head);
    write("loop.wav", loop);
    ASSERT_EQ(StartLibrary(), 0);
    const SoundHandle sound = LoadSoundHandle("effect.wav", 1);
    const SoundHandle music = LoadTwoPartSoundHandle("head.wav", "loop.wav");
    ASSERT_NE(sound, -1);
    ASSERT_NE(music, -1);
    ASSERT_EQ(PlaySoundHandle(sound, kSoundPlayWait, 1), 0);
    // The music starts with the next callback, at most a stdio buffer and two callbacks of
    // 4 KB past what the file holds now; 2 s of output from here hold its first 1.6 s.
    const std::string path = scratch.File("out.raw");
    const std::uintmax_t musicFrom = std::filesystem::file_size(path);
    ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 1), 0);
    EXPECT_TRUE(soundtest::WaitUntil(
        [&path, musicFrom] { return std::filesystem::file_size(path) >= musicFrom + 2 * 176400; }));
    EndLibrary();
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);

    const std::string raw = qvtest::ReadFileBytes(path);
    Samples out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    const std::size_t effectAt = FindRun(out, 0, effect);
    ASSERT_NE(effectAt, std::string::npos);
    Samples music2s(head);
    for (int i = 0; i < 2; ++i) music2s.insert(music2s.end(), loop.begin(), loop.end());
    music2s.resize(44100 * 2 * 16 / 10);  // 1.6 s: the head and two joints of the loop
    EXPECT_NE(FindRun(out, effectAt + effect.size(), music2s), std::string::npos);
}

}  // namespace
}  // namespace music_test
