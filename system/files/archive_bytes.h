// Little-endian numbers inside archive files and LZ blocks.
#pragma once

#include <cstdint>

// Byte p[0] is the low one: bytes 0x34 0x12 read as 0x1234.
inline std::uint16_t ReadLe16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The first four bytes give the low word, the next four the high: 01 00 00 00 02 00 00 00 gives
// 0x0000000200000001.
inline std::uint64_t ReadLe64(const unsigned char* p) {
    return static_cast<std::uint64_t>(ReadLe32(p)) | static_cast<std::uint64_t>(ReadLe32(p + 4))
                                                         << 32;
}
