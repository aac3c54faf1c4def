// Ogg Vorbis through vorbisfile against ov_read called directly.
#include <gtest/gtest.h>

#include "sound/pcm_convert.h"
#include "tests/sound/pcm_expect.h"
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
        soundtest::ExpectSixteenBitPcm(converted.format, c.channels, c.rate);
        ASSERT_EQ(converted.pcm.size(), reference.size());
        EXPECT_TRUE(converted.pcm == reference);
    }
}

}  // namespace
