// The wave format record shared by the codecs, the media graph and the sound buffers: the
// 18 bytes of a WAV file's "fmt " chunk, held as fields. Format blocks with extra bytes stay
// byte arrays in file order and are read through ReadWaveFormat.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::uint16_t kWaveFormatPcm = 0x0001;
constexpr std::uint16_t kWaveFormatMsAdpcm = 0x0002;
constexpr std::uint16_t kWaveFormatALaw = 0x0006;
constexpr std::uint16_t kWaveFormatMuLaw = 0x0007;
constexpr std::uint16_t kWaveFormatImaAdpcm = 0x0011;
constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x0055;

// Bytes of the fixed part of a format block (with its extra-size field).
constexpr std::size_t kWaveFormatBytes = 18;

struct WaveFormat {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSecond;
    std::uint32_t averageBytesPerSecond;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;  // bytes that follow the 18 in a format block
};

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void WriteLe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void WriteLe32(std::uint8_t* p, std::uint32_t value) {
    WriteLe16(p, value);
    WriteLe16(p + 2, value >> 16);
}

// Reads the fields of a format block of `size` bytes; bytes past the block read as 0, so a
// 16-byte block has an extra size of 0.
inline WaveFormat ReadWaveFormat(const std::uint8_t* block, std::size_t size) {
    std::uint8_t fixed[kWaveFormatBytes] = {};
    for (std::size_t i = 0; i < size && i < kWaveFormatBytes; ++i) fixed[i] = block[i];
    return WaveFormat{ReadLe16(fixed),     ReadLe16(fixed + 2),  ReadLe32(fixed + 4),
                      ReadLe32(fixed + 8), ReadLe16(fixed + 12), ReadLe16(fixed + 14),
                      ReadLe16(fixed + 16)};
}

inline void WriteWaveFormat(const WaveFormat& format, std::uint8_t* block) {
    WriteLe16(block, format.formatTag);
    WriteLe16(block + 2, format.channels);
    WriteLe32(block + 4, format.samplesPerSecond);
    WriteLe32(block + 8, format.averageBytesPerSecond);
    WriteLe16(block + 12, format.blockAlign);
    WriteLe16(block + 14, format.bitsPerSample);
    WriteLe16(block + 16, format.extraSize);
}

}  // namespace platform
