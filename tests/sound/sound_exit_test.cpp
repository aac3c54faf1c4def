// The sound thread at the edges of the program's life: a program that ends without ending the
// library, and a sound end whose thread is no longer there to answer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"
#include "sound/sound_internal.h"
#include "sound/sound_system.h"

namespace {

TEST(SoundExit, AProgramThatEndsWithSoundStillUpExitsNormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::SetAudioDeviceHeadless(true);
            if (InitSoundSystem() != 0) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SoundExit, EndingSoundReturnsWhenItsThreadWasAlreadyJoined) {
    platform::SetAudioDeviceHeadless(true);
    ASSERT_EQ(InitSoundSystem(), 0);
    g_sound.stopFlag = 1;
    g_sound.thread.join();
    // As if the thread had never answered: nothing will write 2 any more.
    g_sound.stopFlag = 0;
    EXPECT_EQ(EndSoundSystem(), 0);
    platform::SetAudioDeviceHeadless(false);
}

}  // namespace
