// The mixer against a reference mix written here from the rule in platform/audio.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "tests/sound/sound_fixtures.h"

namespace audio_mixer_test {
namespace {

using soundtest::Bytes;

// One voice of a case: its source format and length in frames, then how it is played; the brace
// lists in the cases below give the fields in this order.
struct VoiceSpec {
    int channels;
    int bits;
    int rate;
    int frames;
    // Gain in the reference is 10^(volume / 2000), so 0 is unit gain, -600 about 0.501, and -10000
    // or lower is silent.
    int volume = 0;
    // A positive pan lowers only the left channel and a negative one only the right: pan 2000
    // gives the left 10^(-1) = 0.1 and leaves the right at unit gain.
    int pan = 0;
    int frequency = 0;  // 0: the rate
    // A looping voice wraps to frame 0 and interpolates its last frame toward frame 0; a one-shot
    // voice stops contributing at its end.
    bool looping = false;
};

// Samples of one voice: a tone, loud enough to clip when doubled.
Bytes VoiceBytes(const VoiceSpec& spec, unsigned seed) {
    // The same seed gives the same tone, so the bytes handed to the mixer and to the reference are
    // identical.
    const auto tone = soundtest::MakeTone(spec.frames, spec.channels, spec.rate, seed);
    if (spec.bits == 16) return soundtest::ToBytes(tone);
    Bytes bytes;
    // 8-bit samples are unsigned: the high byte of the 16-bit tone offset by 128, so -32768
    // becomes 0 and 32767 becomes 255.
    for (std::int16_t s : tone) bytes.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    return bytes;
}

// The rule, in doubles.
void ReferenceVoice(const VoiceSpec& spec, const Bytes& bytes, int outRate,
                    std::vector<double>& sum) {
    // The sum is interleaved stereo, two doubles a frame, so its size sets how many output frames
    // the voice is mixed into.
    const int frames = static_cast<int>(sum.size() / 2);
    const int align = spec.channels * spec.bits / 8;
    // Reads one source sample scaled to 16-bit range; a mono voice feeds both output channels from
    // channel 0, and an 8-bit sample is re-centred and multiplied by 256, so 255 reads as 32512.
    auto sample = [&](int frame, int channel) -> double {
        const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(frame) * align;
        if (spec.channels == 1) channel = 0;
        if (spec.bits == 8) return (p[channel] - 128) * 256;
        // 16-bit samples are little-endian: low byte first.
        return static_cast<std::int16_t>(p[2 * channel] | p[2 * channel + 1] << 8);
    };
    const double left =
        spec.volume <= -10000 ? 0 : std::pow(10.0, (spec.volume + std::min(0, -spec.pan)) / 2000.0);
    const double right =
        spec.volume <= -10000 ? 0 : std::pow(10.0, (spec.volume + std::min(0, spec.pan)) / 2000.0);
    // Source frames advanced per output frame: 11025 into 44100 gives 0.25, so each source frame
    // spans four output frames; 48000 into 44100 gives about 1.088.
    const double step = static_cast<double>(spec.frequency ? spec.frequency : spec.rate) / outRate;
    double position = 0;
    for (int f = 0; f < frames; ++f) {
        const int index = static_cast<int>(position);
        const double fraction = position - index;
        // The frame to interpolate toward: past the last frame a one-shot voice repeats it, while
        // a looping voice heads back to frame 0.
        const int next = index + 1 < spec.frames ? index + 1 : spec.looping ? 0 : index;
        for (int c = 0; c < 2; ++c) {
            // Interpolation is floored and the gained value truncated; the zero-tolerance cases
            // need the mixer to round the same way.
            const double value =
                std::floor(sample(index, c) + (sample(next, c) - sample(index, c)) * fraction);
            // Voices accumulate unclamped; the sum is clamped only once, when compared against the
            // mixer output.
            sum[2 * f + c] += std::trunc(value * (c == 0 ? left : right));
        }
        position += step;
        // Subtracting the length keeps the fractional phase across the loop instead of restarting
        // at exactly 0.
        if (position >= spec.frames) {
            if (!spec.looping) return;
            position -= spec.frames;
        }
    }
}

// One scenario: the voices played together, how many 44100 Hz output frames to render, and the
// largest allowed difference per sample.
struct MixCase {
    const char* name;
    std::vector<VoiceSpec> voices;
    int renderFrames;
    int tolerance;  // 0 exact
};

TEST(AudioMixer, RenderEqualsTheReferenceMix) {
    // Cases with a gain other than unit or a rate other than 44100 allow an error of 1; unit-gain,
    // silent and clipping cases must match exactly.
    const MixCase cases[] = {
        {"16-bit stereo once, unit gain", {{2, 16, 44100, 3000}}, 4000, 0},
        {"8-bit mono once, unit gain", {{1, 8, 44100, 3000}}, 4000, 0},
        {"16-bit mono looping", {{1, 16, 44100, 1000, 0, 0, 0, true}}, 3500, 0},
        {"volume -600", {{2, 16, 44100, 3000, -600}}, 3000, 1},
        {"volume -10000 is silent", {{2, 16, 44100, 3000, -10000}}, 3000, 0},
        {"pan right 2000", {{2, 16, 44100, 3000, 0, 2000}}, 3000, 1},
        {"pan left 3000 at -300", {{1, 16, 44100, 3000, -300, -3000}}, 3000, 1},
        {"11025 into 44100", {{2, 16, 11025, 1000}}, 4500, 1},
        {"22050 into 44100, 8-bit looping", {{1, 8, 22050, 700, 0, 0, 0, true}}, 4000, 1},
        {"48000 into 44100", {{2, 16, 48000, 3000}}, 3500, 1},
        {"frequency raised to 30000", {{2, 16, 22050, 3000, 0, 0, 30000}}, 3000, 1},
        {"two voices clip", {{2, 16, 44100, 3000}, {2, 16, 44100, 2000}}, 3000, 0},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset mixer so voices from the previous case cannot add to this
        // one.
        platform::ResetAudioMixer();
        std::vector<double> reference(static_cast<std::size_t>(c.renderFrames) * 2, 0);
        std::vector<platform::AudioBuffer> buffers;
        // The seed changes per voice so the two voices of the clipping case carry different tones.
        unsigned seed = 3;
        for (const VoiceSpec& spec : c.voices) {
            Bytes bytes = VoiceBytes(spec, seed++);
            // Loud: doubled, the sum clips.
            if (c.voices.size() > 1) {
                // Only in the multi-voice case: every 16-bit sample is tripled and clamped, e.g.
                // 20000 becomes 60000 and then 32767, so the summed voices exceed the 16-bit
                // range; this loop reads byte pairs, which fits the 16-bit voices of that case.
                for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                    const int s = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8) * 3;
                    const int clipped = std::clamp(s, -32768, 32767);
                    bytes[i] = static_cast<std::uint8_t>(clipped);
                    bytes[i + 1] = static_cast<std::uint8_t>(clipped >> 8);
                }
            }
            // The reference is computed for a 44100 Hz output, the rate the render below is
            // compared at.
            ReferenceVoice(spec, bytes, 44100, reference);
            const auto align = static_cast<std::uint16_t>(spec.channels * spec.bits / 8);
            // Bytes per second and block align follow from the voice: 16-bit stereo at 44100 gives
            // align 4 and 176400 bytes a second.
            const platform::WaveFormat format{1,
                                              static_cast<std::uint16_t>(spec.channels),
                                              static_cast<std::uint32_t>(spec.rate),
                                              static_cast<std::uint32_t>(spec.rate) * align,
                                              align,
                                              static_cast<std::uint16_t>(spec.bits),
                                              0};
            const platform::AudioBuffer buffer =
                platform::CreateAudioBuffer(format, static_cast<std::uint32_t>(bytes.size()));
            ASSERT_GE(buffer, 0);
            void *first, *second;
            std::uint32_t firstBytes, secondBytes;
            // A lock from offset 0 over the whole buffer does not wrap, so the first region holds
            // all of it and one copy fills the buffer.
            ASSERT_TRUE(platform::LockAudioBuffer(buffer, 0,
                                                  static_cast<std::uint32_t>(bytes.size()), &first,
                                                  &firstBytes, &second, &secondBytes));
            std::memcpy(first, bytes.data(), firstBytes);
            // Written data is taken over only at unlock, as the lock test below shows.
            platform::UnlockAudioBuffer(buffer);
            platform::SetAudioBufferVolume(buffer, spec.volume);
            platform::SetAudioBufferPan(buffer, spec.pan);
            // Frequency is set only when given; otherwise the buffer plays at its own rate.
            if (spec.frequency)
                platform::SetAudioBufferFrequency(buffer,
                                                  static_cast<std::uint32_t>(spec.frequency));
            buffers.push_back(buffer);
        }
        // Voices start only after all are filled, so they begin on the same output frame.
        for (std::size_t i = 0; i < buffers.size(); ++i)
            platform::PlayAudioBuffer(buffers[i], c.voices[i].looping);
        // In three pieces, as callbacks would pull it.
        std::vector<std::int16_t> out(reference.size());
        // Three renders test that position and interpolation carry across calls: 4000 frames
        // become 1333, 1333 and 1334, written at 2 * a samples because output is interleaved
        // stereo.
        const int a = c.renderFrames / 3;
        platform::RenderAudio(out.data(), a);
        platform::RenderAudio(out.data() + 2 * a, a);
        platform::RenderAudio(out.data() + 4 * a, c.renderFrames - 2 * a);
        int worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The reference sum is clamped to 16 bits and then truncated toward zero by the cast.
            const int expected = static_cast<int>(std::clamp(reference[i], -32768.0, 32767.0));
            worst = std::max(worst, std::abs(out[i] - expected));
        }
        EXPECT_LE(worst, c.tolerance);
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            // A one-shot voice that ran out has stopped with its cursor at 0.
            const VoiceSpec& spec = c.voices[i];
            // Output frames the voice needs: 1000 frames at 11025 need 4000, within 4500, so it is
            // checked; 3000 frames at frequency 30000 need 4410, more than 3000, so it is skipped.
            const double needed = static_cast<double>(spec.frames) * 44100 /
                                  (spec.frequency ? spec.frequency : spec.rate);
            if (spec.looping || needed > c.renderFrames) continue;
            // Starting at 1 means a call that wrote nothing would fail the check for 0.
            std::uint32_t cursor = 1;
            EXPECT_EQ(platform::GetAudioBufferStatus(buffers[i]), 0);
            ASSERT_TRUE(platform::GetAudioBufferPosition(buffers[i], &cursor));
            EXPECT_EQ(cursor, 0u);
        }
    }
    platform::ResetAudioMixer();
}

// 16-bit stereo at 44100, 4 bytes a frame: 400 bytes hold 100 frames.
platform::AudioBuffer MakeBuffer(std::uint32_t bytes) {
    return platform::CreateAudioBuffer({1, 2, 44100, 176400, 4, 16, 0}, bytes);
}

TEST(AudioMixer, DuplicatesShareTheirMemoryAndStopAlone) {
    platform::ResetAudioMixer();
    const platform::AudioBuffer original = MakeBuffer(400);
    const platform::AudioBuffer copy = platform::DuplicateAudioBuffer(original);
    ASSERT_GE(copy, 0);
    void *first, *second;
    std::uint32_t firstBytes, secondBytes;
    ASSERT_TRUE(
        platform::LockAudioBuffer(original, 0, 400, &first, &firstBytes, &second, &secondBytes));
    // Every sample of both channels is 1000, so any rendered value shows how many voices are
    // sounding.
    for (std::uint32_t i = 0; i < 400; i += 2)
        platform::WriteLe16(static_cast<std::uint8_t*>(first) + i, 1000);
    platform::UnlockAudioBuffer(original);
    platform::PlayAudioBuffer(original, true);
    // Both voices read the one memory, so the first render sums to 2000.
    platform::PlayAudioBuffer(copy, true);
    std::int16_t out[20];
    platform::RenderAudio(out, 10);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[19], 2000);
    // Stopping the copy leaves the original alone: the mix drops back to 1000.
    platform::StopAudioBuffer(copy);
    platform::RenderAudio(out, 10);
    EXPECT_EQ(out[5], 1000);
    EXPECT_EQ(platform::GetAudioBufferStatus(original),
              platform::kAudioPlaying | platform::kAudioLooping);
    EXPECT_EQ(platform::GetAudioBufferStatus(copy), 0);
    // The memory outlives the buffer it was made for.
    EXPECT_TRUE(platform::ReleaseAudioBuffer(original));
    platform::PlayAudioBuffer(copy, false);
    platform::RenderAudio(out, 10);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(platform::GetAudioBufferStatus(original), -1);
    platform::ResetAudioMixer();
}

// A lock across the end: the first region is the last 200 bytes, the second the first 200;
// what is written is heard only once the buffer is unlocked.
TEST(AudioMixer, LocksRunAcrossTheEndAndBuffersAreChecked) {
    platform::ResetAudioMixer();
    // Both lock regions here are 200 bytes, 50 frames each.
    const platform::AudioBuffer buffer = MakeBuffer(1000);  // 250 frames
    void *first, *second;
    std::uint32_t firstBytes, secondBytes;
    ASSERT_TRUE(
        platform::LockAudioBuffer(buffer, 800, 400, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, 200u);
    EXPECT_EQ(secondBytes, 200u);
    ASSERT_NE(second, nullptr);
    for (std::uint32_t i = 0; i < 200; i += 2) {
        platform::WriteLe16(static_cast<std::uint8_t*>(first) + i, 1000);
        platform::WriteLe16(static_cast<std::uint8_t*>(second) + i, 2000);
    }
    platform::PlayAudioBuffer(buffer, false);
    std::vector<std::int16_t> out(2 * 250);
    // Still locked: ten frames render as silence because nothing has been written back.
    platform::RenderAudio(out.data(), 10);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 20, [](std::int16_t s) { return s == 0; }));
    platform::UnlockAudioBuffer(buffer);
    // The ten frames rendered above moved the cursor, so it is rewound before checking the whole
    // buffer.
    platform::SetAudioBufferPosition(buffer, 0);
    platform::RenderAudio(out.data(), 250);
    for (int frame = 0; frame < 250; ++frame) {
        // Bytes 0 to 199 are frames 0 to 49, written with 2000 through the second region; bytes
        // 800 to 999 are frames 200 to 249, written with 1000; the frames between were never
        // written.
        const int expected = frame < 50 ? 2000 : frame < 200 ? 0 : 1000;
        EXPECT_EQ(out[2 * frame], expected) << frame;
        EXPECT_EQ(out[2 * frame + 1], expected) << frame;
    }
    // An empty lock holds nothing and writes nothing back.
    ASSERT_TRUE(
        platform::LockAudioBuffer(buffer, 100, 0, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, 0u);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(platform::UnlockAudioBuffer(buffer));
    // Offset 1000 equals the buffer size and 1004 bytes exceed it, so both locks are refused.
    EXPECT_FALSE(
        platform::LockAudioBuffer(buffer, 1000, 4, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(
        platform::LockAudioBuffer(buffer, 0, 1004, &first, &firstBytes, &second, &secondBytes));
    // Formats refused at creation: the commented three, then rates 99 and 200001, sizes of 3 bytes
    // and 0x10000000, and a block align of 3 where 2 channels of 16 bits need 4.
    struct {
        platform::WaveFormat format;
        std::uint32_t bytes;
    } refused[] = {
        {{1, 2, 44100, 529200, 12, 48, 0}, 1200},  // 24-bit
        {{1, 6, 44100, 529200, 12, 16, 0}, 1200},  // six channels
        {{2, 2, 44100, 176400, 4, 16, 0}, 1200},   // not PCM
        {{1, 2, 99, 396, 4, 16, 0}, 1200},        {{1, 2, 200001, 800004, 4, 16, 0}, 1200},
        {{1, 2, 44100, 176400, 4, 16, 0}, 3},     {{1, 2, 44100, 176400, 4, 16, 0}, 0x10000000},
        {{1, 2, 44100, 176400, 3, 16, 0}, 1200},
    };
    for (const auto& r : refused) EXPECT_EQ(platform::CreateAudioBuffer(r.format, r.bytes), -1);
    // Neither -1 nor a handle one past the only buffer names a buffer.
    EXPECT_FALSE(platform::PlayAudioBuffer(-1, false));
    EXPECT_FALSE(platform::PlayAudioBuffer(buffer + 1, false));
    // Frequency 99, volume above 0 and pan above 10000 are all rejected.
    EXPECT_FALSE(platform::SetAudioBufferFrequency(buffer, 99));
    EXPECT_FALSE(platform::SetAudioBufferVolume(buffer, 1));
    EXPECT_FALSE(platform::SetAudioBufferPan(buffer, 10001));
    // Position 402 is accepted but lands on the frame boundary at 400.
    EXPECT_TRUE(platform::SetAudioBufferPosition(buffer, 402));
    std::uint32_t cursor = 0;
    EXPECT_TRUE(platform::GetAudioBufferPosition(buffer, &cursor));
    EXPECT_EQ(cursor, 400u);
    platform::ResetAudioMixer();
}

}  // namespace
}  // namespace audio_mixer_test
