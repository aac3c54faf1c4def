// A-law (format tag 6) and mu-law (7): one byte a sample, expanded through a 256-entry table
// built at compile time from the G.711 segment rules.
#include <array>
#include <new>

#include "platform/codecs_internal.h"

namespace platform {

namespace {

// Each byte holds a sign bit, a 3-bit segment and 4 quantisation bits.
constexpr int ALawToLinear(std::uint8_t value) {
    value ^= 0x55;  // even bits are sent inverted
    int magnitude = value & 0x0F;
    const int segment = (value & 0x70) >> 4;
    magnitude = segment ? (2 * magnitude + 1 + 32) << (segment + 2) : (2 * magnitude + 1) << 3;
    return value & 0x80 ? magnitude : -magnitude;
}

constexpr int MuLawToLinear(std::uint8_t value) {
    value = static_cast<std::uint8_t>(~value);
    constexpr int kBias = 0x84;
    int magnitude = ((value & 0x0F) << 3) + kBias;
    magnitude <<= (value & 0x70) >> 4;
    return value & 0x80 ? kBias - magnitude : magnitude - kBias;
}

template <int (*Expand)(std::uint8_t)>
constexpr std::array<std::int16_t, 256> MakeTable() {
    std::array<std::int16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(Expand(static_cast<std::uint8_t>(i)));
    return table;
}

constexpr auto kALawTable = MakeTable<ALawToLinear>();
constexpr auto kMuLawTable = MakeTable<MuLawToLinear>();

// A block is one byte per channel, a single sample frame.
struct G711BlockDecoder {
    std::uint32_t blockAlign;
    std::uint32_t channels;
    std::uint32_t samplesPerBlock;
    const std::int16_t* table;

    void DecodeBlock(const std::uint8_t* block, std::uint8_t* out) const {
        for (std::uint32_t c = 0; c < channels; ++c) PutSample(out, table[block[c]]);
    }
};

}  // namespace

CodecStream* OpenG711Stream(const WaveFormat& format) {
    if (format.bitsPerSample != 8 || format.blockAlign != format.channels) return nullptr;
    const std::int16_t* table =
        format.formatTag == kWaveFormatALaw ? kALawTable.data() : kMuLawTable.data();
    return new (std::nothrow) BlockCodecStream<G711BlockDecoder>(
        G711BlockDecoder{format.blockAlign, format.channels, 1, table});
}

}  // namespace platform
