// Compressed WAV data (IMA and MS ADPCM, A-law, mu-law) against libavcodec's decoders.
#include <gtest/gtest.h>

#include "sound/pcm_convert.h"
#include "tests/sound/pcm_expect.h"
#include "tests/sound/sound_fixtures.h"

namespace pcm_codecs_test {
namespace {

using soundtest::Bytes;

// One row per run: the name libavcodec encodes with, the WAV format tag written into the fmt chunk
// for that encoder, the channel count, the sample rate and the block size handed to the encoder.
struct CodecCase {
    const char* encoder;
    std::uint16_t tag;
    int channels;
    int rate;
    int blockSize;  // 0: the codec's own
};

// The ADPCM rows vary the block size from 1024 to 8192 bytes, while the A-law and mu-law rows pass
// 0 and so keep the codec's own.
constexpr CodecCase kCodecCases[] = {
    {"adpcm_ima_wav", 0x11, 1, 22050, 1024}, {"adpcm_ima_wav", 0x11, 2, 44100, 1024},
    {"adpcm_ima_wav", 0x11, 1, 8000, 4096},   // one block gives more than a second
    {"adpcm_ima_wav", 0x11, 2, 44100, 8192},  // block align above 2048
    {"adpcm_ms", 0x02, 1, 22050, 1024},      {"adpcm_ms", 0x02, 2, 44100, 2048},
    {"adpcm_ms", 0x02, 2, 32000, 4096},      {"pcm_alaw", 0x06, 1, 8000, 0},
    {"pcm_alaw", 0x06, 2, 44100, 0},         {"pcm_mulaw", 0x07, 1, 8000, 0},
    {"pcm_mulaw", 0x07, 2, 22050, 0},
};

// Names the case when gtest prints the parameter.
void PrintTo(const CodecCase& c, std::ostream* out) {
    *out << c.encoder << " " << c.channels << "ch " << c.rate << " Hz, block " << c.blockSize;
}

class PcmCodec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(PcmCodec, EqualsLibavcodecDecoding) {
    const CodecCase& c = GetParam();
    // The tone runs three seconds and 777 frames, so its length is not a whole number of seconds.
    const auto tone = soundtest::MakeTone(3 * c.rate + 777, c.channels, c.rate);
    const soundtest::Encoded encoded =
        soundtest::EncodeAvcodec(c.encoder, c.tag, tone, c.channels, c.rate, c.blockSize);
    const Bytes reference = soundtest::DecodeAvcodec(c.encoder, encoded, c.channels, c.rate);
    // Without this, an empty reference matched by empty output would pass the comparisons below.
    ASSERT_GT(reference.size(), 0u);
    const auto converted =
        soundtest::ConvertAll(soundtest::MakeRiff({{"fmt ", encoded.fmt}, {"data", encoded.data}}));
    ASSERT_EQ(converted.result, 0);
    EXPECT_EQ(converted.decoderKind, kPcmDecoderAcm);
    soundtest::ExpectSixteenBitPcm(converted.format, c.channels, c.rate);
    // Comparing sizes first reports a length mismatch plainly, before the whole-buffer comparison.
    ASSERT_EQ(converted.pcm.size(), reference.size());
    EXPECT_TRUE(converted.pcm == reference);
}

// Builds gtest names from letters, digits and underscores, for example
// adpcm_ima_wav_1ch_22050_1024; no two rows share all four fields, so the names are unique.
INSTANTIATE_TEST_SUITE_P(Codecs, PcmCodec, ::testing::ValuesIn(kCodecCases), [](const auto& info) {
    const CodecCase& c = info.param;
    return std::string(c.encoder) + "_" + std::to_string(c.channels) + "ch_" +
           std::to_string(c.rate) + "_" + std::to_string(c.blockSize);
});

}  // namespace
}  // namespace pcm_codecs_test
