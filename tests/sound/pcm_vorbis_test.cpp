// Ogg Vorbis through vorbisfile against ov_read called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sound/pcm_convert.h"
#include "sound/pcm_sample_pack.h"
#include "system/fast_paths.h"
#include "tests/sound/pcm_expect.h"
#include "tests/sound/sound_fixtures.h"

namespace pcm_vorbis_test {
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

// Full-scale square waves, whose decoded form overshoots 1.0 and so reaches the clamp.
std::vector<std::int16_t> MakeClippingSquares(int frames, int channels) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] =
                (i / (40 + 13 * c)) % 2 ? 32767 : -32768;
    return out;
}

// The wide packing against the library's own 16-bit read, on a loud stream long enough for a
// whole-sound block past the size where the conversion writes around the cache.
TEST(PcmVorbis, PackedSamplesEqualOvReadWhereTheyClip) {
    struct {
        int channels;
        int frames;
    } cases[] = {{2, 7 * 44100 + 3}, {1, 3 * 44100 + 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const auto ogg =
            soundtest::EncodeVorbis(MakeClippingSquares(c.frames, c.channels), c.channels, 44100);
        const auto reference = soundtest::DecodeOvRead(ogg);
        const auto* samples = reinterpret_cast<const std::int16_t*>(reference.data());
        const auto* samplesEnd = samples + reference.size() / 2;
        ASSERT_NE(std::find(samples, samplesEnd, 32767), samplesEnd);
        ASSERT_NE(std::find(samples, samplesEnd, -32768), samplesEnd);
        SetFastPaths(true);
        const auto converted = soundtest::ConvertAll(ogg);
        ASSERT_EQ(converted.result, 0);
        ASSERT_EQ(converted.pcm.size(), reference.size());
        EXPECT_TRUE(converted.pcm == reference);
    }
}

// Each value times 32768, rounded to nearest with ties to even, held within 16 bits; what a
// 32-bit integer cannot hold, and NaN, gives -32768.
TEST(PcmSamplePack, RoundsTiesToEvenClampsAndInterleaves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float sample;
        std::int16_t expected;
    } table[] = {
        {0.f, 0},
        {1.f, 32767},
        {-1.f, -32768},
        {1.5f, 32767},
        {-1.5f, -32768},
        {std::nextafter(1.f, 2.f), 32767},
        {std::nextafter(-1.f, -2.f), -32768},
        {0.5f / 32768, 0},
        {1.5f / 32768, 2},
        {2.5f / 32768, 2},
        {-0.5f / 32768, 0},
        {-1.5f / 32768, -2},
        {-2.5f / 32768, -2},
        {0.75f / 32768, 1},
        {-0.25f / 32768, 0},
        {32766.5f / 32768, 32766},
        {32767.5f / 32768, 32767},
        {-32767.5f / 32768, -32768},
        {std::nextafter(65536.f, 0.f), 32767},
        {65536.f, -32768},
        {1e9f, -32768},
        {-65536.f, -32768},
        {-70000.f, -32768},
        {nan, -32768},
        {inf, -32768},
        {-inf, -32768},
    };
    const int count = static_cast<int>(std::size(table));
    // Every value at every lane of the wide steps and in the frames left after them, in each
    // channel; three channels take the one-at-a-time form.
    for (int channels = 1; channels <= 3; ++channels) {
        for (int shift = 0; shift < count; ++shift) {
            SCOPED_TRACE(testing::Message() << channels << " channels, shift " << shift);
            std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels));
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < count; ++i)
                    planes[c].push_back(table[(i + shift + 7 * c) % count].sample);
            std::vector<const float*> pointers;
            for (const auto& plane : planes) pointers.push_back(plane.data());
            for (const bool bypassCache : {false, true}) {
                // The output starts at each 2-byte step of a 16-byte line.
                std::vector<std::int16_t> out(static_cast<std::size_t>(count * channels) + 8,
                                              0x5A5A);
                const int offset = shift % 8;
                pcm::PackFloatSamples(pointers.data(), channels, count, out.data() + offset,
                                      bypassCache);
                for (int i = 0; i < count; ++i) {
                    for (int c = 0; c < channels; ++c) {
                        ASSERT_EQ(out[offset + static_cast<std::size_t>(i) * channels + c],
                                  table[(i + shift + 7 * c) % count].expected)
                            << "frame " << i << " channel " << c;
                    }
                }
                EXPECT_EQ(out[offset + static_cast<std::size_t>(count) * channels], 0x5A5A);
                if (offset > 0) {
                    EXPECT_EQ(out[offset - 1], 0x5A5A);
                }
            }
        }
    }
}

}  // namespace
}  // namespace pcm_vorbis_test
