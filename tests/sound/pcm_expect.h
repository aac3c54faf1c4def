// A check the sound tests share.
#pragma once

#include <gtest/gtest.h>

#include "platform/audio_format.h"

namespace soundtest {

// `format` is 16-bit PCM with these channels and rate, the block align and the average bytes
// per second following from them.
inline void ExpectSixteenBitPcm(const platform::WaveFormat& format, int channels, int rate) {
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, channels);
    EXPECT_EQ(format.samplesPerSecond, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 2 * channels);
    EXPECT_EQ(format.averageBytesPerSecond, static_cast<std::uint32_t>(2 * channels * rate));
    EXPECT_EQ(format.extraSize, 0);
}

}  // namespace soundtest
