// IMA ADPCM (format tag 0x11) and Microsoft ADPCM (0x02), block by block. The sample rules
// are the ones libavcodec decodes with, so files it encodes come back bit for bit: IMA takes
// the difference as (2 d + 1) step / 8 in one multiplication, and MS divides the prediction
// by 256 toward zero.
#include <new>

#include "platform/codecs_internal.h"

namespace platform {

namespace {

constexpr int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kMsAdaptationTable[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                        768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMaxChannels = 2;

// A block: per channel a 4-byte header (first sample, step index, a reserved byte), then
// groups of 4 bytes per channel in turn, 8 samples each, low nibble first.
struct ImaBlockDecoder {
    std::uint32_t blockAlign;
    std::uint32_t channels;
    std::uint32_t samplesPerBlock;

    void DecodeBlock(const std::uint8_t* block, std::uint8_t* out) const {
        int predictor[kMaxChannels];
        int index[kMaxChannels];
        for (std::uint32_t c = 0; c < channels; ++c) {
            predictor[c] = static_cast<std::int16_t>(ReadLe16(block + 4 * c));
            index[c] = block[4 * c + 2] > 88 ? 88 : block[4 * c + 2];
        }
        const std::uint32_t groups = (samplesPerBlock - 1) / 8;
        const std::uint8_t* data = block + 4 * channels;
        // Samples are decoded channel by channel, then written interleaved.
        std::int16_t samples[kMaxChannels][8];
        for (std::uint32_t c = 0; c < channels; ++c) {
            WriteLe16(out + 2 * c, static_cast<std::uint32_t>(predictor[c]));
        }
        out += 2 * channels;
        for (std::uint32_t g = 0; g < groups; ++g) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (int i = 0; i < 8; ++i) {
                    const int nibble = (data[i / 2] >> (4 * (i & 1))) & 15;
                    const int step = kImaStepTable[index[c]];
                    const int difference = ((2 * (nibble & 7) + 1) * step) >> 3;
                    predictor[c] = ClampSample(nibble & 8 ? predictor[c] - difference
                                                          : predictor[c] + difference);
                    index[c] += kImaIndexTable[nibble];
                    index[c] = index[c] < 0 ? 0 : index[c] > 88 ? 88 : index[c];
                    samples[c][i] = static_cast<std::int16_t>(predictor[c]);
                }
                data += 4;
            }
            for (int i = 0; i < 8; ++i) {
                for (std::uint32_t c = 0; c < channels; ++c) PutSample(out, samples[c][i]);
            }
        }
    }
};

struct MsChannel {
    int coefficient1;
    int coefficient2;
    int delta;
    int sample1;
    int sample2;
};

// A block: per channel a predictor index byte, then per channel the delta, the newer and the
// older sample (16 bits each); the two samples are output oldest first, then one nibble per
// sample, high nibble first, channels in turn.
struct MsBlockDecoder {
    std::uint32_t blockAlign;
    std::uint32_t channels;
    std::uint32_t samplesPerBlock;
    std::uint32_t coefficientCount;
    std::int16_t coefficients[256][2];

    static int Expand(MsChannel& ch, int nibble) {
        int predictor = (ch.sample1 * ch.coefficient1 + ch.sample2 * ch.coefficient2) / 256;
        predictor += (nibble & 8 ? nibble - 16 : nibble) * ch.delta;
        ch.sample2 = ch.sample1;
        ch.sample1 = ClampSample(predictor);
        ch.delta = (kMsAdaptationTable[nibble] * ch.delta) >> 8;
        if (ch.delta < 16) ch.delta = 16;
        if (ch.delta > 0x7FFFFFFF / 768) ch.delta = 0x7FFFFFFF / 768;
        return ch.sample1;
    }

    void DecodeBlock(const std::uint8_t* block, std::uint8_t* out) const {
        MsChannel state[kMaxChannels];
        const std::uint8_t* p = block;
        for (std::uint32_t c = 0; c < channels; ++c) {
            // An index past the table uses the last pair rather than reading beyond it.
            const std::uint32_t predictor = *p < coefficientCount ? *p : coefficientCount - 1;
            state[c].coefficient1 = coefficients[predictor][0];
            state[c].coefficient2 = coefficients[predictor][1];
            ++p;
        }
        for (std::uint32_t c = 0; c < channels; ++c, p += 2)
            state[c].delta = static_cast<std::int16_t>(ReadLe16(p));
        for (std::uint32_t c = 0; c < channels; ++c, p += 2)
            state[c].sample1 = static_cast<std::int16_t>(ReadLe16(p));
        for (std::uint32_t c = 0; c < channels; ++c, p += 2)
            state[c].sample2 = static_cast<std::int16_t>(ReadLe16(p));
        for (std::uint32_t c = 0; c < channels; ++c) PutSample(out, state[c].sample2);
        for (std::uint32_t c = 0; c < channels; ++c) PutSample(out, state[c].sample1);
        const std::uint32_t nibbles = (samplesPerBlock - 2) * channels;
        for (std::uint32_t n = 0; n < nibbles; n += 2, ++p) {
            PutSample(out, Expand(state[0], *p >> 4));
            PutSample(out, Expand(state[channels - 1], *p & 15));
        }
    }
};

}  // namespace

CodecStream* OpenImaAdpcmStream(const WaveFormat& format) {
    const std::uint32_t header = 4u * format.channels;
    if (format.bitsPerSample != 4 || format.blockAlign < 2 * header) return nullptr;
    const std::uint32_t groups = (format.blockAlign - header) / header;
    const ImaBlockDecoder decoder{format.blockAlign, format.channels, 1 + groups * 8};
    return new (std::nothrow) BlockCodecStream<ImaBlockDecoder>(decoder);
}

CodecStream* OpenMsAdpcmStream(const WaveFormat& format, const std::uint8_t* block,
                               std::size_t size) {
    // After the 18 bytes: samples per block and the coefficient count, then the pairs.
    constexpr std::size_t kPairs = kWaveFormatBytes + 4;
    if (format.bitsPerSample != 4 || format.blockAlign < 7u * format.channels + 1) return nullptr;
    if (size < kPairs || format.extraSize < 4) return nullptr;
    const std::uint32_t count = ReadLe16(block + kWaveFormatBytes + 2);
    if (count < 1 || count > 256 || size < kPairs + 4 * count || format.extraSize < 4 + 4 * count)
        return nullptr;
    auto* decoder = new (std::nothrow) MsBlockDecoder{};
    if (!decoder) return nullptr;
    decoder->blockAlign = format.blockAlign;
    decoder->channels = format.channels;
    // Mono packs two samples a byte, stereo one sample of each channel.
    decoder->samplesPerBlock = (format.blockAlign - 6u * format.channels) * 2 / format.channels;
    decoder->coefficientCount = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        decoder->coefficients[i][0] = static_cast<std::int16_t>(ReadLe16(block + kPairs + 4 * i));
        decoder->coefficients[i][1] =
            static_cast<std::int16_t>(ReadLe16(block + kPairs + 4 * i + 2));
    }
    CodecStream* stream = new (std::nothrow) BlockCodecStream<MsBlockDecoder>(*decoder);
    delete decoder;
    return stream;
}

}  // namespace platform
