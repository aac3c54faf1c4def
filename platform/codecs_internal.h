// The codecs behind platform/codecs.h: one stream class per format family.
#pragma once

#include <cstdint>

#include "platform/audio_format.h"
#include "platform/codecs.h"

namespace platform {

// Each format family implements this interface. The free functions in codecs.cpp forward their
// calls to it.
class CodecStream {
public:
    virtual ~CodecStream() = default;
    virtual std::uint32_t OutputBytesFor(std::uint32_t sourceBytes) const = 0;
    virtual std::uint32_t BlockAlign() const = 0;
    virtual bool Convert(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                         std::uint32_t outputCapacity, std::uint32_t* consumed,
                         std::uint32_t* produced) = 0;
};

// Each returns null when it refuses the format block (already known to carry its tag).
CodecStream* OpenImaAdpcmStream(const WaveFormat& format);
// This opener also takes the whole block, since the coefficient pairs follow the fixed fields.
CodecStream* OpenMsAdpcmStream(const WaveFormat& format, const std::uint8_t* block,
                               std::size_t size);
CodecStream* OpenG711Stream(const WaveFormat& format);
CodecStream* OpenMpegAudioStream(const WaveFormat& format);

// Whole blocks in, 16-bit little-endian interleaved samples out; the decode of one block is
// `Decoder::DecodeBlock(block, out)`, writing `Decoder::samplesPerBlock` frames.
template <typename Decoder>
class BlockCodecStream final : public CodecStream {
public:
    explicit BlockCodecStream(const Decoder& decoder) : decoder_(decoder) {}
    std::uint32_t BlockAlign() const override { return decoder_.blockAlign; }
    std::uint32_t OutputBytesFor(std::uint32_t sourceBytes) const override {
        // Only whole blocks count. For example, mono IMA with 256-byte blocks decodes 505 frames
        // (1010 bytes) a block, so 1000 source bytes give 3 blocks and 3030 bytes. The product is
        // taken in 64 bits and capped so it cannot wrap.
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(sourceBytes / decoder_.blockAlign) * BlockOutputBytes();
        return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
    }
    bool Convert(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                 std::uint32_t outputCapacity, std::uint32_t* consumed,
                 std::uint32_t* produced) override {
        // This decodes the lesser of the whole input blocks and the whole blocks whose output
        // fits. For example, with 256-byte blocks giving 1010 bytes each, 600 input bytes and room
        // for 2000 decode one block, so 256 bytes are consumed and 1010 produced.
        std::uint32_t blocks = inputBytes / decoder_.blockAlign;
        const std::uint32_t fit = outputCapacity / BlockOutputBytes();
        if (blocks > fit) blocks = fit;
        for (std::uint32_t i = 0; i < blocks; ++i) {
            decoder_.DecodeBlock(input + static_cast<std::size_t>(i) * decoder_.blockAlign,
                                 output + static_cast<std::size_t>(i) * BlockOutputBytes());
        }
        *consumed = blocks * decoder_.blockAlign;
        *produced = blocks * BlockOutputBytes();
        // Block decoding has no failure path, so this stream always returns true.
        return true;
    }

private:
    std::uint32_t BlockOutputBytes() const {
        return decoder_.samplesPerBlock * decoder_.channels * 2;
    }
    Decoder decoder_;
};

// Each call writes one sample and advances the cursor, so the decoders interleave channels by the
// order of their calls.
inline void PutSample(std::uint8_t*& out, int sample) {
    WriteLe16(out, static_cast<std::uint32_t>(sample));
    out += 2;
}

inline int ClampSample(int value) {
    return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}

}  // namespace platform
