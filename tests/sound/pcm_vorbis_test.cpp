// Ogg Vorbis through vorbisfile against ov_read called directly.
#include <gtest/gtest.h>

#include "sound/pcm_convert.h"
#include "tests/sound/sound_fixtures.h"

namespace {

TEST(PcmVorbis, EqualsOvReadAsSixteenBitSigned) {
    struct {
        int channels;
        int rate;
    } cases[] = {{2, 44100}, {1, 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const auto ogg = soundtest::EncodeVorbis(
            soundtest::MakeTone(2 * c.rate + 555, c.channels, c.rate), c.channels, c.rate);
        const auto reference = soundtest::DecodeOvRead(ogg);
        ASSERT_GT(reference.size(), 0u);
        const auto converted = soundtest::ConvertAll(ogg);
        ASSERT_EQ(converted.result, 0);
        EXPECT_EQ(converted.decoderKind, kPcmDecoderVorbis);
        EXPECT_EQ(converted.format.formatTag, 1);
        EXPECT_EQ(converted.format.channels, c.channels);
        EXPECT_EQ(converted.format.samplesPerSecond, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(converted.format.bitsPerSample, 16);
        EXPECT_EQ(converted.format.blockAlign, 2 * c.channels);
        EXPECT_EQ(converted.format.averageBytesPerSecond,
                  static_cast<std::uint32_t>(2 * c.channels * c.rate));
        ASSERT_EQ(converted.pcm.size(), reference.size());
        EXPECT_TRUE(converted.pcm == reference);
    }
}

}  // namespace
