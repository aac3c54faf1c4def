// MIDI music: the end-of-play notification's round trip through the window's queue, and the
// calls that find an empty table.
#include "sound/music.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/midi.h"
#include "sound/sound_system.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "tests/support/scratch_dir.h"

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
