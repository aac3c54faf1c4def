// The MP3 media graph: the fallback against libavcodec, the PCM block's growth, a quit while
// converting, the memory stream's positions and the grabber's type check.
#include "sound/movie/mp3_graph.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/sound/pcm_expect.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace mp3_graph_test {
namespace {

using soundtest::Bytes;

// An 8 kHz file is MPEG-2.5, which the frame walk refuses.
Bytes Mpeg25File() {
    // 8,000 x 3 / 2 = 12,000 samples, which is 1.5 s of mono tone at 8 kHz.
    return soundtest::EncodeLame(soundtest::MakeTone(8000 * 3 / 2, 1, 8000),
                                 {8000, 1, false, 16, false});
}

class Mp3GraphLogged : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryThroughTable(&g_system.startDirectory);
        StartLogFile();
    }
    // Clears the quit flag so a test that raises it does not affect the tests after it.
    void TearDown() override { g_system.quitFlag = 0; }
    // The wanted text is given in CP932 and converted to UTF-8. Only the end of each log line is
    // compared, so whatever comes before the message does not matter.
    bool LogHas(const char* sjisText) {
        const std::string wanted = platform::Cp932ToUtf8(sjisText);
        for (const std::string& line : qvtest::ReadLogLinesMasked("Log.txt"))
            if (line.size() >= wanted.size() &&
                line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
                return true;
        return false;
    }
    qvtest::ScratchDir scratch;
};

TEST(Mp3Graph, FallbackEqualsLibavcodec) {
    const Bytes mp3 = Mpeg25File();
    int channels = 0;
    int rate = 0;
    const Bytes reference = soundtest::DecodeAvformatMp3(mp3, &channels, &rate);
    ASSERT_EQ(rate, 8000);
    ASSERT_GT(reference.size(), 0u);
    const auto converted = soundtest::ConvertAll(mp3);
    ASSERT_EQ(converted.result, 0);
    // The fallback path leaves its PCM in memory.
    EXPECT_EQ(converted.decoderKind, kPcmDecoderMemory);
    soundtest::ExpectSixteenBitPcm(converted.format, channels, 8000);
    ASSERT_EQ(converted.pcm.size(), reference.size());
    // The fallback output must equal libavcodec's byte for byte.
    EXPECT_TRUE(converted.pcm == reference);
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

TEST_F(Mp3GraphLogged, AQuitWhileConvertingFailsAndLeavesNoBlock) {
    const Bytes mp3 = Mpeg25File();
    // Compared with the count taken before the call, so only blocks from this conversion are
    // considered.
    const int blocks = QueryAllocTotals().blocks;
    // The quit flag is raised before the conversion starts, so the conversion sees it partway
    // through.
    g_system.quitFlag = 1;
    const auto converted = soundtest::ConvertAll(mp3);
    EXPECT_EQ(converted.result, -1);
    EXPECT_TRUE(LogHas("MP3変換の途中でソフトが終了しました"));
    EXPECT_EQ(QueryAllocTotals().blocks, blocks);
}

TEST_F(Mp3GraphLogged, DataTheGraphCannotRenderFails) {
    // 5,000 bytes of 'a', from which no graph can be built.
    const Bytes text(5000, 'a');
    const auto converted = soundtest::ConvertAll(text);
    EXPECT_EQ(converted.result, -1);
    EXPECT_TRUE(LogHas("グラフの構築に失敗しました"));
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Samples numbered byte by byte, so the block shows any lost or reordered byte.
void Feed(PcmConvertState* state, std::int64_t length, std::uint32_t* counter) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // Each byte is the running counter x 131, shifted right by 3 and truncated to 8 bits. A lost,
    // repeated or swapped byte breaks the sequence that the check below recomputes.
    for (auto& b : bytes) b = static_cast<std::uint8_t>((*counter)++ * 131 >> 3);
    const platform::MediaSample sample{bytes.data(), length, 0, 0};
    std::int64_t start = 0, stop = 0;
    // The state is passed as the callback's integer user value, and the callback appends the
    // sample to state->memory.
    EXPECT_EQ(
        Mp3GrabberCallback(&sample, &start, &stop, 0, reinterpret_cast<std::uintptr_t>(state)), 0);
}

TEST(Mp3Graph, TheBlockGrowsInMegabyteStepsKeepingEveryByte) {
    constexpr std::int64_t kMegabyte = 1048576;
    PcmConvertState state{};
    // As made for 40,000 bytes of MP3: ten times that.
    state.memory.capacity = 400000;
    state.memory.data = static_cast<std::uint8_t*>(QV_ALLOC(400000));
    std::uint32_t counter = 0;
    // 10 x 65,536 = 655,360, which exceeds 400,000, so the capacity grows by one megabyte to
    // 1,448,576.
    for (int i = 0; i < 10; ++i) Feed(&state, 65536, &counter);  // 655,360: one step
    EXPECT_EQ(state.memory.capacity, 400000 + kMegabyte);
    // Free: 1,448,576 - 655,360 = 793,216; this sample is 2,597,152, past the free space plus
    // 1 MB, and needs 1,803,936 more: two steps.
    Feed(&state, 2 * kMegabyte + 500000, &counter);
    EXPECT_EQ(state.memory.used, 655360 + 2 * kMegabyte + 500000);
    EXPECT_EQ(state.memory.capacity, 400000 + 3 * kMegabyte);
    std::uint32_t check = 0;
    bool inOrder = true;
    // Recomputes the same sequence from a counter of zero across every used byte.
    for (std::int64_t i = 0; i < state.memory.used; ++i)
        inOrder = inOrder && state.memory.data[i] == static_cast<std::uint8_t>(check++ * 131 >> 3);
    EXPECT_TRUE(inOrder);
    FreeTracked(state.memory.data);
    // Without a block the samples are dropped.
    state.memory = {};
    Feed(&state, 100, &counter);
    EXPECT_EQ(state.memory.used, 0);
}

TEST(Mp3Graph, MemStreamPositions) {
    const std::uint8_t data[100] = {1, 2, 3};
    CMemStream* stream = CreateMemStream(data, sizeof data, 0, 0xFFFFFFFF);
    ASSERT_NE(stream, nullptr);
    // Moving to exactly the end (100) succeeds, and a read there returns 0 bytes.
    EXPECT_EQ(stream->SetPointer(100), 0);
    std::uint8_t buffer[8];
    std::int64_t got = -1;
    EXPECT_EQ(stream->Read(buffer, 8, 0, &got), 0);
    EXPECT_EQ(got, 0);
    // A position past the end, or a negative one, returns 1.
    EXPECT_EQ(stream->SetPointer(101), 1);
    EXPECT_EQ(stream->SetPointer(-1), 1);
    EXPECT_EQ(stream->SetPointer(1), 0);
    EXPECT_EQ(stream->Read(buffer, 8, 0, &got), 0);
    EXPECT_EQ(got, 8);
    // After moving to offset 1, the first byte read is data[1], which is 2.
    EXPECT_EQ(buffer[0], 2);
    std::int64_t available = 0;
    // The total size is 100 whatever amount has been let through so far.
    EXPECT_EQ(stream->Size(&available), 100);
    EXPECT_LE(available, 100);  // what the rate let through in the milliseconds so far
    EXPECT_EQ(stream->Alignment(), 1);
    ReleaseMemStream(stream);
}

TEST(Mp3Graph, GrabberChecksEachFieldItWasGiven) {
    using platform::MediaType;
    const platform::MediaGuid null = platform::kGuidNull;
    const platform::MediaGuid audio = platform::kMediaTypeAudio;
    const platform::MediaGuid stream = platform::kMediaTypeStream;
    const platform::MediaGuid pcm = platform::kMediaSubtypePcm;
    const platform::MediaGuid mpeg = platform::kMediaSubtypeMpeg1Audio;
    const platform::MediaGuid wave = platform::kFormatWaveFormatEx;
    // Each case gives the fields the grabber accepts and the fields offered to it. A null field in
    // the accepted type matches anything, and each field given must equal the offered one. For
    // example, audio with a null subtype and a wave format accepts MPEG audio with a wave format,
    // but refuses it once the offered format is null.
    struct {
        MediaType accepted;
        MediaType offered;
        std::int32_t result;
    } cases[] = {
        {{null, null, null, {}, {}}, {stream, mpeg, null, {}, {}}, kResultOk},
        {{null, null, null, {}, {}}, {audio, pcm, wave, {}, {}}, kResultOk},
        {{audio, pcm, null, {}, {}}, {audio, pcm, wave, {}, {}}, kResultOk},
        {{audio, pcm, null, {}, {}}, {stream, pcm, wave, {}, {}}, kResultTypeNotAccepted},
        {{audio, pcm, null, {}, {}}, {audio, mpeg, wave, {}, {}}, kResultTypeNotAccepted},
        {{audio, null, wave, {}, {}}, {audio, mpeg, wave, {}, {}}, kResultOk},
        {{audio, null, wave, {}, {}}, {audio, mpeg, null, {}, {}}, kResultTypeNotAccepted},
        {{null, pcm, null, {}, {}}, {stream, pcm, null, {}, {}}, kResultOk},
    };
    std::int32_t result = -1;
    CSampleGrabber* grabber = CreateSampleGrabber(nullptr, &result);
    ASSERT_NE(grabber, nullptr);
    EXPECT_EQ(result, kResultOk);
    for (const auto& c : cases) {
        grabber->SetAcceptedMediaType(&c.accepted);
        EXPECT_EQ(grabber->CheckInputType(&c.offered), c.result);
    }
    // A null offered type is refused with the pointer result.
    EXPECT_EQ(grabber->CheckInputType(nullptr), kResultPointer);
    grabber->SetAcceptedMediaType(nullptr);
    // With no accepted type set, the offer refused in the fourth case is accepted.
    EXPECT_EQ(grabber->CheckInputType(&cases[3].offered), kResultOk);
    MediaType connected{};
    // The grabber is in no graph, so asking for its connected type reports that it is not
    // connected.
    EXPECT_EQ(grabber->GetConnectedMediaType(&connected), kResultNotConnected);
    ReleaseSampleGrabber(grabber);
}

}  // namespace
}  // namespace mp3_graph_test
