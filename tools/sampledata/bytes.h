// Little-endian writing into byte vectors.
#pragma once

#include <cstdint>
#include <vector>

namespace sampledata {

// Only the low 8 bits of v are kept.
inline void PutU8(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
}
inline void PutU16(std::vector<unsigned char>& out, std::uint32_t v) {
    PutU8(out, v), PutU8(out, v >> 8);
}
inline void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
    // Bytes go low first: PutU32(out, 0x12345678) appends 78 56 34 12.
    PutU16(out, v), PutU16(out, v >> 16);
}
// The tag's terminating zero is not written.
inline void PutTag(std::vector<unsigned char>& out, const char* tag) {
    while (*tag) out.push_back(static_cast<unsigned char>(*tag++));
}
// resize value-initialises the new bytes, so they are zero.
inline void PutZeros(std::vector<unsigned char>& out, std::size_t n) {
    out.resize(out.size() + n);
}
// Overwrites four bytes already in out, low byte first, and never grows it; at + 4 must not exceed
// out.size().
inline void SetU32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace sampledata
