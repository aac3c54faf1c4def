// The sound thread at the edges of the program's life: a program that ends without ending the
// library, and a sound end whose thread is no longer there to answer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/audio.h"
#include "platform/threads.h"
#include "sound/sound_internal.h"
#include "sound/sound_system.h"

namespace sound_exit_test {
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

// An exit() with sound up and the device still pulling the mix (as Xlib ends a program whose
// display went away) runs the exit handlers while the audio thread renders. A thread that
// renders without a pause stands for SDL's callback, so that mixes land during the handlers:
// they must find the voices and their memory where they were (under ASan or ThreadSanitizer a
// mixer torn down under them is reported, and the exit status is no longer 0).
std::atomic<long> g_rendersBeforeExit{0};

[[noreturn]] void EndWhileTheMixIsPulled() {
    platform::SetAudioDeviceHeadless(true);
    if (InitSoundSystem() != 0) std::exit(3);
    const platform::WaveFormat format{platform::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
    const platform::AudioBuffer voice = platform::CreateAudioBuffer(format, 4 * 44100);
    if (voice < 0 || !platform::PlayAudioBuffer(voice, true)) std::exit(4);
    std::thread([] {
        std::int16_t out[2 * 64];
        for (;;) {
            platform::RenderAudio(out, 64);
            ++g_rendersBeforeExit;
        }
    }).detach();
    while (g_rendersBeforeExit < 100) platform::SleepMilliseconds(1);
    std::exit(0);
}

TEST(SoundExit, AProgramThatEndsWhileTheMixIsPulledExitsNormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWhileTheMixIsPulled(), ::testing::ExitedWithCode(0), "");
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
}  // namespace sound_exit_test
