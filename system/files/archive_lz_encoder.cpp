// Greedy LZ77 with a hash chain. The escape byte is the least frequent byte of the input, so
// literal escapes (two bytes each) stay rare.
#include "system/files/archive_lz_encoder.h"

#include <array>

namespace {

constexpr std::size_t kMinLength = 4;
constexpr std::size_t kMaxLength = 8195;
constexpr std::size_t kMaxDistance = 1u << 24;
constexpr int kHashBits = 16;
constexpr int kChainDepth = 48;

std::uint32_t Hash4(const unsigned char* p) {
    const std::uint32_t v =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return (v * 2654435761u) >> (32 - kHashBits);
}

void PutU32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutReference(std::vector<unsigned char>& out, unsigned char escape, std::size_t length,
                  std::size_t distance) {
    const std::size_t lengthCode = length - kMinLength;
    const std::size_t field = distance - 1;
    const unsigned int fieldSize = field <= 0xFF ? 1 : field <= 0xFFFF ? 2 : 3;
    unsigned int c = static_cast<unsigned int>((lengthCode & 31) << 3) | (fieldSize - 1);
    if (lengthCode >= 32) c |= 4;
    // The escape value itself is never a code: codes from it up are stored one higher.
    const unsigned int stored = c >= escape ? c + 1 : c;
    out.push_back(escape);
    out.push_back(static_cast<unsigned char>(stored));
    if (lengthCode >= 32) out.push_back(static_cast<unsigned char>(lengthCode >> 5));
    for (unsigned int i = 0; i < fieldSize; ++i) {
        out.push_back(static_cast<unsigned char>(field >> (8 * i)));
    }
}

}  // namespace

std::vector<unsigned char> EncodeArchiveLz(const void* data, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) counts[in[i]] += 1;
    unsigned char escape = 0;
    for (int b = 1; b < 256; ++b) {
        if (counts[b] < counts[escape]) escape = static_cast<unsigned char>(b);
    }

    std::vector<unsigned char> out(9, 0);
    out[8] = escape;
    std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int64_t> previous(size, -1);
    auto insert = [&](std::size_t at) {
        if (at + kMinLength > size) return;
        const std::uint32_t h = Hash4(in + at);
        previous[at] = head[h];
        head[h] = static_cast<std::int64_t>(at);
    };

    std::size_t position = 0;
    while (position < size) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (position + kMinLength <= size) {
            const std::size_t maxLength =
                size - position < kMaxLength ? size - position : kMaxLength;
            std::int64_t candidate = head[Hash4(in + position)];
            for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
                const auto from = static_cast<std::size_t>(candidate);
                if (position - from > kMaxDistance) break;
                std::size_t length = 0;
                while (length < maxLength && in[from + length] == in[position + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = position - from;
                    if (length == maxLength) break;
                }
                candidate = previous[from];
            }
        }
        if (bestLength >= kMinLength) {
            PutReference(out, escape, bestLength, bestDistance);
            for (std::size_t i = 0; i < bestLength; ++i) insert(position + i);
            position += bestLength;
            continue;
        }
        out.push_back(in[position]);
        if (in[position] == escape) out.push_back(escape);
        insert(position);
        position += 1;
    }
    PutU32(out, 0, static_cast<std::uint32_t>(size));
    PutU32(out, 4, static_cast<std::uint32_t>(out.size()));
    return out;
}
