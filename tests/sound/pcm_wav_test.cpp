// WAV files holding PCM: the chunk walk, the fmt checks and the data delivered.
#include <gtest/gtest.h>

#include "sound/pcm_convert.h"
#include "system/files/memory_stream.h"
#include "tests/sound/sound_fixtures.h"

namespace pcm_wav_test {
namespace {

using soundtest::Bytes;
using soundtest::Chunk;
using soundtest::FmtBody;
using soundtest::MakeRiff;

// Data with no 0xFF byte, so no later decoder in the chain can mistake it for MPEG frames.
Bytes PlainData(std::size_t size) {
    Bytes data(size);
    // i * 7 % 200 stays in 0..199, so the bytes vary but can never be 0xFF; for example i = 30
    // gives 210 % 200 = 10.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 200);
    return data;
}

// One well-formed file: its chunks in file order, the payload expected back, and the fields the
// output format must carry, which may differ from what the file's fmt says.
struct GoodCase {
    const char* name;
    std::vector<Chunk> chunks;
    Bytes data;
    int channels, rate, bits, blockAlign;
};

TEST(PcmWav, GoodFilesDeliverTheirDataUnchanged) {
    const Bytes data16 = PlainData(4000);
    // 1001 is odd, so MakeRiff pads the data chunk, but with a block align of 1 every byte is a
    // whole block and all 1001 must come back.
    const Bytes data8 = PlainData(1001);
    // A 7-byte LIST body gets a pad byte from MakeRiff, so the chunk walk has to step 8 bytes to
    // land on data.
    const Bytes odd(7, 'x');
    const GoodCase cases[] = {
        {"16-bit stereo, 18-byte fmt",
         {{"fmt ", FmtBody(1, 2, 44100, 176400, 4, 16)}, {"data", data16}},
         data16,
         2,
         44100,
         16,
         4},
        // A 16-byte fmt: the bits follow from block align / channels x 8, whatever the field says.
        {"8-bit mono, 16-byte fmt, bits field wrong",
         {{"fmt ", FmtBody(1, 1, 11025, 11025, 1, 0, false)}, {"data", data8}},
         data8,
         1,
         11025,
         8,
         1},
        {"bext before fmt",
         {{"bext", Bytes(602, 'b')},
          {"fmt ", FmtBody(1, 2, 22050, 88200, 4, 16)},
          {"data", data16}},
         data16,
         2,
         22050,
         16,
         4},
        {"odd LIST with its pad between fmt and data",
         {{"fmt ", FmtBody(1, 1, 8000, 16000, 2, 16)}, {"LIST", odd}, {"data", data16}},
         data16,
         1,
         8000,
         16,
         2},
        // The average bytes per second of the output are rate x block align.
        {"wrong average bytes per second",
         {{"fmt ", FmtBody(1, 2, 48000, 12345, 4, 16)}, {"data", data16}},
         data16,
         2,
         48000,
         16,
         4},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ConvertAll opens the decoder, converts everything in one call and closes; result is 0
        // only if both steps succeeded.
        const auto converted = soundtest::ConvertAll(MakeRiff(c.chunks));
        ASSERT_EQ(converted.result, 0);
        EXPECT_EQ(converted.decoderKind, kPcmDecoderWav);
        EXPECT_EQ(converted.pcm, c.data);
        EXPECT_EQ(converted.format.formatTag, 1);
        EXPECT_EQ(converted.format.channels, c.channels);
        EXPECT_EQ(converted.format.samplesPerSecond, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(converted.format.bitsPerSample, c.bits);
        EXPECT_EQ(converted.format.blockAlign, c.blockAlign);
        // The expected value is rebuilt from rate and block align, so the case whose file says
        // 12345 must report 48000 x 4 = 192000.
        EXPECT_EQ(converted.format.averageBytesPerSecond,
                  static_cast<std::uint32_t>(c.rate * c.blockAlign));
        EXPECT_EQ(converted.format.extraSize, 0);
    }
}

TEST(PcmWav, DataIsCutToWholeBlocks) {
    const Bytes data = PlainData(102);  // even: no pad byte follows
    // Past the end, or a last block of 2 bytes in 4.
    for (std::int64_t claimed : {std::int64_t{1000}, std::int64_t{0xFFFFFFFF}, std::int64_t{102}}) {
        SCOPED_TRACE(claimed);
        // The override changes only the size written into the data header; the body stays 102
        // bytes and gets no pad.
        const auto converted = soundtest::ConvertAll(
            MakeRiff({{"fmt ", FmtBody(1, 2, 44100, 176400, 4, 16)}, {"data", data, claimed}}));
        ASSERT_EQ(converted.result, 0);
        EXPECT_EQ(converted.pcm, Bytes(data.begin(), data.begin() + 100));
    }
}

// A file that must be refused, either at open or during conversion.
struct BadCase {
    const char* name;
    Bytes file;
};

TEST(PcmWav, BadHeadersAreRefused) {
    const Bytes data = PlainData(400);
    const Bytes fmt = FmtBody(1, 2, 44100, 176400, 4, 16);
    Bytes rifx = MakeRiff({{"fmt ", fmt}, {"data", data}});
    // Byte 3 is the last letter of the RIFF magic, so the file is otherwise valid but announces
    // big-endian RIFX.
    rifx[3] = 'X';
    const BadCase cases[] = {
        {"channels 0", MakeRiff({{"fmt ", FmtBody(1, 0, 44100, 176400, 4, 16)}, {"data", data}})},
        {"rate 0", MakeRiff({{"fmt ", FmtBody(1, 2, 0, 176400, 4, 16)}, {"data", data}})},
        {"block align 0",
         MakeRiff({{"fmt ", FmtBody(1, 2, 44100, 176400, 0, 16)}, {"data", data}})},
        {"block align 0, 16-byte fmt",
         MakeRiff({{"fmt ", FmtBody(1, 2, 44100, 176400, 0, 16, false)}, {"data", data}})},
        {"24 bits", MakeRiff({{"fmt ", FmtBody(1, 2, 44100, 264600, 6, 24)}, {"data", data}})},
        {"block align not channels x bits / 8",
         MakeRiff({{"fmt ", FmtBody(1, 2, 44100, 176400, 6, 16)}, {"data", data}})},
        {"huge rate", MakeRiff({{"fmt ", FmtBody(1, 2, 0xFFFFFFFF, 4, 4, 16)}, {"data", data}})},
        {"fmt of 14 bytes",
         MakeRiff({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 14)}, {"data", data}})},
        {"fmt size past the end", MakeRiff({{"fmt ", fmt, 5000}, {"data", data}})},
        {"LIST size past the end",
         MakeRiff({{"fmt ", fmt}, {"LIST", Bytes(4, 'x'), 5000}, {"data", data}})},
        {"LIST size 0xFFFFFFFF",
         MakeRiff({{"fmt ", fmt}, {"LIST", Bytes(4, 'x'), 0xFFFFFFFF}, {"data", data}})},
        {"no data chunk", MakeRiff({{"fmt ", fmt}, {"LIST", data}})},
        {"data before fmt", MakeRiff({{"data", data}, {"fmt ", fmt}})},
        {"RIFX", rifx},
        {"empty", Bytes{}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ConvertAll reports -1 from whichever step refused, so each case only has to fail
        // somewhere.
        EXPECT_EQ(soundtest::ConvertAll(c.file).result, -1);
    }
}

TEST(PcmWav, ReadsInPiecesEndWithTheData) {
    // 176412 bytes: one second of 16-bit stereo plus 3 frames. With 3001-byte pieces that is 58
    // full reads (174058 bytes) and a short last read of 2354.
    const Bytes data = PlainData(44100 * 4 + 12);
    const Bytes file = MakeRiff({{"fmt ", FmtBody(1, 2, 44100, 176400, 4, 16)}, {"data", data}});
    const StreamHandle stream =
        OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
    PcmConvertState state;
    ASSERT_EQ(OpenSoundDecoder(QueryMemoryStreamOps(), stream, &state), 0);
    // The size is known right after open, before any read, and equals the data length exactly.
    EXPECT_EQ(GetPcmConvertSize(&state), static_cast<int>(data.size()));
    EXPECT_EQ(soundtest::ReadAll(&state, 3001), data);
    std::uint8_t byte;
    // A read past the data returns 0 and sets the state's end flag, rather than failing.
    EXPECT_EQ(ReadPcmConvert(&state, &byte, 1), 0);
    EXPECT_EQ(state.end, 1);
    EXPECT_EQ(ClosePcmConvert(&state), 0);
    // A second close returns -1, and reading from a closed state also returns -1.
    EXPECT_EQ(ClosePcmConvert(&state), -1);
    EXPECT_EQ(ReadPcmConvert(&state, &byte, 1), -1);
    // The memory stream outlives the converter state and is closed only after it.
    CloseMemoryStream(stream);
}

}  // namespace
}  // namespace pcm_wav_test
