// The archive LZ block's format, written once for the decoder and the coder.
//
// Block: u32 unpacked size, u32 packed size (these 9 head bytes included), u8 escape, codes.
// A code is a literal byte other than the escape; the escape twice, a literal escape; or the
// escape, a code byte, an extension byte when the code byte says so, and a distance field of
// one to three bytes, little-endian: a back-reference. The code byte is stored one higher from
// the escape value up (the escape value itself would read as a literal escape); adjusted, it
// holds length - 4 in bits 3-7 (bits 5-12 come from the extension byte), the extension flag in
// bit 2 and the field's size - 1 in bits 0-1 (3 does not occur). The field holds distance - 1.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::size_t kArchiveLzHeadSize = 9;
// The most bytes one code byte can unpack to: a 4-byte back-reference of length 8195.
constexpr std::size_t kArchiveLzMaxExpansion = 2049;

namespace archive_lz {

// Where the head's fields lie.
constexpr std::size_t kUnpackedSizeAt = 0;
constexpr std::size_t kPackedSizeAt = 4;
constexpr std::size_t kEscapeAt = 8;

constexpr std::size_t kMinLength = 4;
constexpr std::size_t kMaxLength = kMinLength + (std::size_t{1} << 13) - 1;
// The longest reference without an extension byte.
constexpr std::size_t kShortMaxLength = kMinLength + 31;
constexpr std::size_t kMaxDistance = std::size_t{1} << 24;
static_assert((kMaxLength + 3) / 4 == kArchiveLzMaxExpansion, "a long reference takes 4 bytes");

// The code byte as stored and as read: the escape value itself is never a code.
constexpr unsigned int StoredCode(unsigned int code, unsigned char escape) {
    return code >= escape ? code + 1 : code;
}
constexpr unsigned int CodeFromStored(unsigned int stored, unsigned char escape) {
    return stored > escape ? stored - 1 : stored;
}

// The code byte's fields.
constexpr bool HasExtension(unsigned int code) {
    return (code & 4) != 0;
}
constexpr unsigned int FieldSizeOfCode(unsigned int code) {
    return (code & 3) + 1;  // 4 does not occur
}
constexpr std::size_t ShortLengthOf(unsigned int code) {
    return (code >> 3) + kMinLength;
}

// The field size a distance takes and the code byte of a reference.
constexpr unsigned int FieldSizeForDistance(std::size_t distance) {
    const std::size_t field = distance - 1;
    return field <= 0xFF ? 1 : field <= 0xFFFF ? 2 : 3;
}
constexpr unsigned int CodeOf(std::size_t length, std::size_t distance) {
    const std::size_t lengthCode = length - kMinLength;
    return static_cast<unsigned int>((lengthCode & 31) << 3) |
           (length > kShortMaxLength ? 4u : 0u) | (FieldSizeForDistance(distance) - 1);
}
// Bytes a reference takes, the escape included.
constexpr std::size_t ReferenceSize(std::size_t length, std::size_t distance) {
    return 2 + (length > kShortMaxLength ? 1 : 0) + FieldSizeForDistance(distance);
}

// The usual shape of a reference in text, no extension byte and a two-byte field: the
// decoder takes these in a loop of their own, and the coder favours them.
constexpr bool IsUsualShape(unsigned int code) {
    return (code & 7) == 1;
}

// A back-reference as read: its length and distance, and its bytes after the escape.
struct Reference {
    std::size_t length;
    std::size_t distance;
    std::size_t size;
};

// The distance field of `fieldSize` bytes at the low end of `bytes`, counted into the
// reference's size. False for the size that does not occur. A branch for each size rather than
// a shift by the size: the decoder meets the same few shapes over and over.
inline bool ReadDistance(std::uint64_t bytes, unsigned int fieldSize, Reference& reference) {
    switch (fieldSize) {
        case 1:
            reference.distance = (bytes & 0xFF) + 1;
            break;
        case 2:
            reference.distance = (bytes & 0xFFFF) + 1;
            break;
        case 3:
            reference.distance = (bytes & 0xFFFFFF) + 1;
            break;
        default:
            return false;
    }
    reference.size += fieldSize;
    return true;
}

// The reference whose stored code byte is the low byte of `bytes` (not the escape), the bytes
// after it following in order. False for a field size that does not occur.
inline bool ReadReference(std::uint64_t bytes, unsigned char escape, Reference& reference) {
    const unsigned int code = CodeFromStored(bytes & 0xFF, escape);
    reference.length = ShortLengthOf(code);
    reference.size = 1;
    if (HasExtension(code)) {
        reference.length += ((bytes >> 8) & 0xFF) << 5;
        reference.size = 2;
    }
    return ReadDistance(bytes >> (8 * reference.size), FieldSizeOfCode(code), reference);
}

// ReadReference for a code without an extension byte; false for the others. One branch on
// the shape, as the decoder's inner loop wants it.
inline bool ReadShortReference(std::uint64_t bytes, unsigned char escape, Reference& reference) {
    const unsigned int code = CodeFromStored(bytes & 0xFF, escape);
    reference.length = ShortLengthOf(code);
    switch (code & 7) {
        case 0:
            reference.distance = ((bytes >> 8) & 0xFF) + 1;
            reference.size = 2;
            return true;
        case 1:
            reference.distance = ((bytes >> 8) & 0xFFFF) + 1;
            reference.size = 3;
            return true;
        case 2:
            reference.distance = ((bytes >> 8) & 0xFFFFFF) + 1;
            reference.size = 4;
            return true;
        default:
            return false;
    }
}

// Appends a reference's bytes, the escape first.
template <class Bytes>
void WriteReference(Bytes& out, unsigned char escape, std::size_t length, std::size_t distance) {
    const unsigned int code = CodeOf(length, distance);
    out.push_back(escape);
    out.push_back(static_cast<unsigned char>(StoredCode(code, escape)));
    if (HasExtension(code)) out.push_back(static_cast<unsigned char>((length - kMinLength) >> 5));
    const std::size_t field = distance - 1;
    for (unsigned int i = 0; i < FieldSizeOfCode(code); ++i)
        out.push_back(static_cast<unsigned char>(field >> (8 * i)));
}

// Eight bytes at once, the first in the low bits as the format's numbers are.
static_assert(std::endian::native == std::endian::little, "eight-byte reads assume it");
inline std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The index of the lowest non-zero byte of a non-zero word.
inline std::size_t LowestNonZeroByte(std::uint64_t word) {
    return static_cast<std::size_t>(std::countr_zero(word)) >> 3;
}

// Where the escape stands among eight bytes: a byte of x = bytes ^ escapes is zero where the
// escape is; (x - 0x01..) & ~x & 0x80.. flags the lowest such byte exactly (a borrow only
// flags bytes above a zero). `escapes` is EscapeInEveryByte(escape).
constexpr std::uint64_t kEveryByteOne = 0x0101010101010101ull;
constexpr std::uint64_t EscapeInEveryByte(unsigned char escape) {
    return kEveryByteOne * escape;
}
inline std::uint64_t EscapeFlags(std::uint64_t bytes, std::uint64_t escapes) {
    const std::uint64_t x = bytes ^ escapes;
    return (x - kEveryByteOne) & ~x & (kEveryByteOne << 7);
}

}  // namespace archive_lz
