// The SDL audio device: its callback pulls the mixer; the test switches; a driver that does
// not exist.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"
#include "tests/sound/wait_until.h"

namespace audio_device_test {
namespace {

constexpr platform::WaveFormat kPrimary{1, 2, 44100, 176400, 4, 16, 0};

TEST(AudioDevice, TheCallbackMovesPlayCursors) {
    platform::ResetAudioMixer();
    ASSERT_TRUE(platform::OpenAudioDevice(kPrimary));
    const platform::AudioBuffer buffer = platform::CreateAudioBuffer(kPrimary, 176400);
    ASSERT_TRUE(platform::PlayAudioBuffer(buffer, true));
    // The dummy driver pulls in real time, on a thread of SDL's.
    std::uint32_t cursor = 0;
    EXPECT_TRUE(soundtest::WaitUntil([buffer, &cursor] {
        platform::GetAudioBufferPosition(buffer, &cursor);
        return cursor > 0;
    }));
    platform::CloseAudioDevice();
    platform::ResetAudioMixer();
}

TEST(AudioDevice, EnumerationCanBeMadeToFail) {
    std::vector<std::string> names;
    EXPECT_TRUE(platform::EnumerateAudioDevices(&names));
    platform::SetAudioEnumerationFails(true);
    EXPECT_FALSE(platform::EnumerateAudioDevices(&names));
    EXPECT_TRUE(names.empty());
    platform::SetAudioEnumerationFails(false);
    platform::CloseAudioDevice();
}

TEST(AudioDevice, HeadlessOpensNothingAndTheTestPulls) {
    platform::ResetAudioMixer();
    platform::SetAudioDeviceHeadless(true);
    ASSERT_TRUE(platform::OpenAudioDevice({1, 2, 22050, 88200, 4, 16, 0}));
    EXPECT_EQ(platform::AudioOutputRate(), 22050u);
    const platform::AudioBuffer buffer = platform::CreateAudioBuffer(kPrimary, 4000);
    platform::PlayAudioBuffer(buffer, false);
    std::int16_t out[200];
    platform::RenderAudio(out, 100);
    std::uint32_t cursor = 0;
    platform::GetAudioBufferPosition(buffer, &cursor);
    EXPECT_EQ(cursor, 800u);  // 44.1 kHz data at 22.05 kHz out: two frames a frame
    platform::CloseAudioDevice();
    platform::SetAudioDeviceHeadless(false);
    platform::ResetAudioMixer();
}

TEST(AudioDevice, AnUnknownDriverOpensNothing) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(platform::OpenAudioDevice(kPrimary));
    platform::CloseAudioDevice();
}

}  // namespace
}  // namespace audio_device_test
