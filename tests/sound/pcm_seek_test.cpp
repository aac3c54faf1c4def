// Seeks on every decoder kind: forward, backward, within the 15-byte tolerance and past the
// end, each followed by reads that must equal the reference from the target on.
#include <gtest/gtest.h>

#include <functional>

#include "sound/pcm_convert.h"
#include "system/files/memory_stream.h"
#include "tests/sound/sound_fixtures.h"

namespace pcm_seek_test {
namespace {

using soundtest::Bytes;

struct SeekCase {
    const char* name;
    int kind;
    // Makes the file and its reference PCM.
    std::function<void(Bytes* file, Bytes* reference)> make;
};

const SeekCase kSeekCases[] = {
    {"wav_pcm", kPcmDecoderWav,
     [](Bytes* file, Bytes* reference) {
         *reference = soundtest::ToBytes(soundtest::MakeTone(50000, 2, 22050));
         *file = soundtest::PcmWav(*reference, 2, 22050, 16);
     }},
    {"ima_adpcm", kPcmDecoderAcm,
     [](Bytes* file, Bytes* reference) {
         const auto encoded = soundtest::EncodeAvcodec(
             "adpcm_ima_wav", 0x11, soundtest::MakeTone(50000, 2, 22050), 2, 22050, 1024);
         *reference = soundtest::DecodeAvcodec("adpcm_ima_wav", encoded, 2, 22050);
         *file = soundtest::MakeRiff({{"fmt ", encoded.fmt}, {"data", encoded.data}});
     }},
    {"mp3", kPcmDecoderAcm,
     [](Bytes* file, Bytes* reference) {
         *file = soundtest::EncodeLame(soundtest::MakeTone(50000, 2, 32000),
                                       {32000, 2, false, 96, true});
         *reference = soundtest::DecodeMpg123(*file, 2, 32000);
     }},
    {"vorbis", kPcmDecoderVorbis,
     [](Bytes* file, Bytes* reference) {
         *file = soundtest::EncodeVorbis(soundtest::MakeTone(50000, 2, 22050), 2, 22050);
         *reference = soundtest::DecodeOvRead(*file);
     }},
    {"memory_pcm", kPcmDecoderMemory,
     [](Bytes* file, Bytes* reference) {
         *file = soundtest::EncodeLame(soundtest::MakeTone(16000, 1, 8000),
                                       {8000, 1, false, 16, false});
         int channels, rate;
         *reference = soundtest::DecodeAvformatMp3(*file, &channels, &rate);
     }},
};

// Names the case when gtest prints the parameter.
void PrintTo(const SeekCase& c, std::ostream* out) {
    *out << c.name;
}

class PcmSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(PcmSeek, ReadsAfterSeeksEqualTheReference) {
    Bytes file, reference;
    GetParam().make(&file, &reference);
    const StreamHandle stream =
        OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
    PcmConvertState state;
    ASSERT_EQ(OpenSoundDecoder(QueryMemoryStreamOps(), stream, &state), 0);
    ASSERT_EQ(state.decoderKind, GetParam().kind);
    ASSERT_EQ(GetPcmConvertSize(&state), static_cast<int>(reference.size()));
    const int align = state.outputFormat.blockAlign;
    const int frames = static_cast<int>(reference.size()) / align;

    auto expectRead = [&](std::int64_t from, int bytes) {
        std::vector<std::uint8_t> got(static_cast<std::size_t>(bytes));
        ASSERT_EQ(ReadPcmConvert(&state, got.data(), bytes), bytes);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + from)) << from;
    };
    expectRead(0, 3000);
    const int forward = frames * 3 / 5;  // far ahead: ACM converts forward to it
    SeekPcmConvert(&state, forward);
    expectRead(static_cast<std::int64_t>(forward) * align, 5000);
    const int backward = frames / 7;  // ACM starts over from the data start
    const std::uint32_t inputBefore = state.acm.inputPosition;
    SeekPcmConvert(&state, backward);
    if (state.decoderKind == kPcmDecoderAcm) {
        // Converted again from the start up to the target, not on from where it was.
        EXPECT_LT(state.acm.inputPosition, inputBefore);
        EXPECT_GT(state.acm.inputPosition, 0u);
    }
    expectRead(static_cast<std::int64_t>(backward) * align, 4000);
    // Within 15 bytes either way nothing moves.
    std::int64_t position = static_cast<std::int64_t>(backward) * align + 4000;
    SeekPcmConvert(&state, static_cast<int>(position / align) + 1);
    expectRead(position, 2000);
    position += 2000;
    SeekPcmConvert(&state, static_cast<int>(position / align) - 15 / align);
    expectRead(position, 1000);
    position += 1000;
    // 16 bytes back is a seek.
    const int nearBack = static_cast<int>((position - 16) / align);
    SeekPcmConvert(&state, nearBack);
    expectRead(static_cast<std::int64_t>(nearBack) * align, 1000);
    // From the top to the end.
    SeekPcmConvert(&state, 0);
    EXPECT_TRUE(soundtest::ReadAll(&state, 7777) == reference);
    EXPECT_EQ(state.end, 1);
    // Past the end: nothing, and the seek clears the end flag only to find the end again.
    SeekPcmConvert(&state, frames + 1000);
    EXPECT_EQ(state.end, 0);
    std::uint8_t byte;
    EXPECT_EQ(ReadPcmConvert(&state, &byte, 1), 0);
    EXPECT_EQ(state.end, 1);
    // And back again.
    SeekPcmConvert(&state, frames / 2);
    expectRead(static_cast<std::int64_t>(frames / 2) * align, 2500);
    ClosePcmConvert(&state);
    CloseMemoryStream(stream);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PcmSeek, ::testing::ValuesIn(kSeekCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcm_seek_test
