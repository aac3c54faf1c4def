// MP3 data through the frame walk and mpg123: lame's files against mpg123 called with the same
// flags, exact lengths, tags, and hand-made frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/codecs.h"
#include "sound/pcm_convert.h"
#include "tests/sound/pcm_expect.h"
#include "tests/sound/sound_fixtures.h"

namespace pcm_mp3_test {
namespace {

using soundtest::Bytes;
using soundtest::LameOptions;

struct Mp3Case {
    const char* name;
    LameOptions options;
};

const Mp3Case kMp3Cases[] = {
    {"cbr_stereo_44k_info", {44100, 2, false, 128, true}},
    {"vbr_stereo_44k_info", {44100, 2, true, 0, true}},
    {"cbr_mono_48k_plain", {48000, 1, false, 64, false}},
    {"cbr_stereo_32k_info", {32000, 2, false, 96, true}},
    {"vbr_mono_22k_info", {22050, 1, true, 0, true}},  // MPEG-2
    {"cbr_stereo_16k_plain", {16000, 2, false, 32, false}},
};

// Names the case when gtest prints the parameter.
void PrintTo(const Mp3Case& c, std::ostream* out) {
    *out << c.name;
}

class PcmMp3 : public ::testing::TestWithParam<Mp3Case> {};

TEST_P(PcmMp3, EqualsMpg123AndCountsEveryFrame) {
    const LameOptions& o = GetParam().options;
    int frames = 0;
    const Bytes mp3 = soundtest::EncodeLame(
        soundtest::MakeTone(2 * o.rate + 123, o.channels, o.rate), o, &frames);
    const Bytes reference = soundtest::DecodeMpg123(mp3, o.channels, o.rate);
    const auto converted = soundtest::ConvertAll(mp3);
    ASSERT_EQ(converted.result, 0);
    EXPECT_EQ(converted.decoderKind, kPcmDecoderAcm);
    soundtest::ExpectSixteenBitPcm(converted.format, o.channels, o.rate);
    // Every frame, the info frame too, gives 1152 (MPEG-1) or 576 (MPEG-2) sample frames.
    const int perFrame = o.rate >= 32000 ? 1152 : 576;
    const std::size_t expected =
        static_cast<std::size_t>(frames + (o.infoFrame ? 1 : 0)) * perFrame * 2 * o.channels;
    EXPECT_EQ(converted.pcm.size(), expected);
    ASSERT_EQ(reference.size(), expected);
    EXPECT_TRUE(converted.pcm == reference);
}

INSTANTIATE_TEST_SUITE_P(Lame, PcmMp3, ::testing::ValuesIn(kMp3Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An ID3v2 tag whose body looks like frame headers.
Bytes Id3v2(int version, bool footer, std::size_t bodySize) {
    Bytes tag{'I', 'D',
              '3', static_cast<std::uint8_t>(version),
              0,   static_cast<std::uint8_t>(footer ? 0x10 : 0)};
    for (int shift : {21, 14, 7, 0})
        tag.push_back(static_cast<std::uint8_t>((bodySize >> shift) & 0x7F));
    for (std::size_t i = 0; i < bodySize; ++i) tag.push_back(i % 3 == 0 ? 0xFF : 0xFB);
    if (footer) soundtest::Append(tag, Bytes{'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 0});
    return tag;
}

Bytes Id3v1() {
    Bytes tag{'T', 'A', 'G'};
    while (tag.size() < 128) tag.push_back(0xFF);
    return tag;
}

TEST(PcmMp3Tags, TagsAreNotData) {
    const LameOptions o{44100, 2, false, 128, false};
    const Bytes mp3 = soundtest::EncodeLame(soundtest::MakeTone(30000, 2, 44100), o);
    const Bytes reference = soundtest::DecodeMpg123(mp3, 2, 44100);
    struct {
        const char* name;
        Bytes front;
        Bytes back;
    } cases[] = {
        {"ID3v2.3", Id3v2(3, false, 300), {}},
        {"ID3v2.4 with footer", Id3v2(4, true, 300), {}},
        {"TAG", {}, Id3v1()},
        {"both", Id3v2(3, false, 1000), Id3v1()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.front;
        soundtest::Append(file, mp3);
        soundtest::Append(file, c.back);
        const auto converted = soundtest::ConvertAll(file);
        ASSERT_EQ(converted.result, 0);
        EXPECT_EQ(converted.decoderKind, kPcmDecoderAcm);
        EXPECT_TRUE(converted.pcm == reference);
    }
}

// Layer III frames whose side information and main data are all zero: silence.
Bytes ZeroFrames(std::uint8_t versionByte, std::size_t length, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes frame(length, 0);
        frame[0] = 0xFF;
        frame[1] = versionByte;
        frame[2] = 0x90;  // bitrate index 9, first sample rate, no padding
        frame[3] = 0xC0;  // mono
        soundtest::Append(out, frame);
    }
    return out;
}

TEST(PcmMp3Frames, AllZeroFramesGiveExactlyTheirSamples) {
    struct {
        const char* name;
        Bytes file;
        int rate;
        std::size_t samples;
    } cases[] = {
        // MPEG-1, 128 kbit/s at 44.1 kHz: 144000 x 128 / 44100 = 417 bytes, 1152 samples.
        {"MPEG-1", ZeroFrames(0xFB, 417, 25), 44100, 25 * 1152},
        // MPEG-2, 80 kbit/s at 22.05 kHz: 72000 x 80 / 22050 = 261 bytes, 576 samples.
        {"MPEG-2", ZeroFrames(0xF3, 261, 40), 22050, 40 * 576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto converted = soundtest::ConvertAll(c.file);
        ASSERT_EQ(converted.result, 0);
        EXPECT_EQ(converted.decoderKind, kPcmDecoderAcm);
        EXPECT_EQ(converted.format.samplesPerSecond, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(converted.format.channels, 1);
        EXPECT_EQ(converted.pcm, Bytes(c.samples * 2, 0));
    }
}

TEST(PcmMp3Frames, FreeFormatIsLeftToTheFallback) {
    Bytes file = ZeroFrames(0xFB, 417, 10);
    for (std::size_t i = 0; i < file.size(); i += 417) file[i + 2] = 0x00;  // bitrate index 0
    const auto converted = soundtest::ConvertAll(file);
    EXPECT_NE(converted.decoderKind, kPcmDecoderAcm);
}

// The MPEG audio codec stream keeps what does not fit for the next call: any output size gives
// mpg123's bytes, whether a frame fits whole, just fits, or must come out in pieces.
TEST(PcmMp3Codec, AnyOutputSizeGivesTheSameBytes) {
    const LameOptions o{44100, 2, false, 128, true};
    const Bytes mp3 = soundtest::EncodeLame(soundtest::MakeTone(44100, 2, 44100), o);
    const Bytes reference = soundtest::DecodeMpg123(mp3, 2, 44100);
    ASSERT_GT(reference.size(), 0u);
    Bytes format;
    soundtest::PutLe16(format, 0x55);
    soundtest::PutLe16(format, 2);
    soundtest::PutLe32(format, 44100);
    soundtest::PutLe32(format, 16000);
    soundtest::PutLe16(format, 1);
    soundtest::PutLe16(format, 0);
    platform::WaveFormat pcm;
    ASSERT_TRUE(platform::CodecSuggestPcm(format.data(), format.size(), &pcm));
    // One frame of stereo layer III is 4608 bytes.
    for (const std::uint32_t capacity : {1000u, 4607u, 4608u, 4609u, 9300u, 60000u}) {
        SCOPED_TRACE(capacity);
        platform::CodecStream* stream =
            platform::CodecStreamOpen(format.data(), format.size(), pcm);
        ASSERT_NE(stream, nullptr);
        Bytes out;
        std::vector<std::uint8_t> buffer(capacity);
        // Input in steps of 2048 bytes, each drained until nothing comes out, then the rest.
        for (std::size_t at = 0; at <= mp3.size(); at += 2048) {
            const auto input =
                static_cast<std::uint32_t>(std::min<std::size_t>(2048, mp3.size() - at));
            for (bool first = true;; first = false) {
                std::uint32_t consumed = 0;
                std::uint32_t produced = 0;
                ASSERT_TRUE(platform::CodecStreamConvert(stream, first ? mp3.data() + at : nullptr,
                                                         first ? input : 0, buffer.data(), capacity,
                                                         &consumed, &produced));
                EXPECT_EQ(consumed, first ? input : 0);
                out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
                if (produced == 0) break;
            }
        }
        platform::CodecStreamClose(stream);
        ASSERT_EQ(out.size(), reference.size());
        EXPECT_TRUE(out == reference);
    }
}

}  // namespace
}  // namespace pcm_mp3_test
