// One pass over the codes with two positions and a remaining count. Literal runs up to the
// next escape byte are found eight bytes at a time and copied at once; back-references are
// copied in 16-byte steps, short overlapping ones by their repeating pattern. Wide steps are
// taken only where they stay inside the block and the output; near either end the decoder
// goes exactly, so every input gives the result the one-code-at-a-time decoder gives.
#include "system/files/lz_decode.h"

#include <bit>
#include <cstring>

#include "system/files/archive_bytes.h"

namespace {

constexpr std::size_t kStep = 16;
static_assert(std::endian::native == std::endian::little, "eight-byte reads assume it");

// Little-endian: the first byte in the low bits (the codes' fields are little-endian too).
std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void Copy16(unsigned char* to, const unsigned char* from) {
    std::memcpy(to, from, kStep);  // one unaligned load and store
}

// Bytes before the first `escape` in [code, end), or end - code when there is none. Eight
// bytes at a time: a byte of x = word ^ escapes is zero where the escape is; (x - 0x01..) &
// ~x & 0x80.. flags the lowest such byte exactly (a borrow only flags bytes above a zero).
std::size_t LiteralRun(const unsigned char* code, const unsigned char* end, unsigned char escape) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t escapes = kOnes * escape;
    const unsigned char* p = code;
    while (end - p >= 8) {
        const std::uint64_t x = Load64(p) ^ escapes;
        const std::uint64_t flags = (x - kOnes) & ~x & kHighs;
        if (flags) return static_cast<std::size_t>(p - code) + (__builtin_ctzll(flags) >> 3);
        p += 8;
    }
    while (p < end && *p != escape) ++p;
    return static_cast<std::size_t>(p - code);
}

// Copies `length` bytes from `distance` back, exactly: behind the output position lies a run
// with period `distance`; each chunk copies the whole run so far, so it doubles and stays a
// multiple of the period.
void CopyBackReferenceExact(unsigned char* out, std::size_t length, std::size_t distance) {
    const unsigned char* source = out - distance;
    if (length <= distance) {
        std::memcpy(out, source, length);
        return;
    }
    std::size_t done = 0;
    std::size_t chunk = distance;
    while (length - done > chunk) {
        std::memcpy(out + done, source, chunk);
        done += chunk;
        chunk = done + distance;
    }
    std::memcpy(out + done, source, length - done);
}

// The same copy in 16-byte steps that may write up to 15 bytes past `length` (the caller
// has that room; later codes overwrite them). A distance below 16 first writes one step of
// its pattern; from then on the bytes behind repeat with the distance's smallest multiple of
// at least 16 (at most 30, no more than the distance plus the step just written), and every
// step reads only bytes already written.
void CopyBackReferenceWide(unsigned char* out, std::size_t length, std::size_t distance) {
    std::size_t done = 0;
    if (distance < kStep) {
        unsigned char pattern[kStep];
        for (std::size_t i = 0; i < kStep; ++i)
            pattern[i] = out[static_cast<std::ptrdiff_t>(i % distance) -
                             static_cast<std::ptrdiff_t>(distance)];
        Copy16(out, pattern);
        done = kStep;
        distance *= (kStep + distance - 1) / distance;
    }
    for (; done < length; done += kStep) Copy16(out + done, out + done - distance);
}

}  // namespace

std::int64_t DecodeArchiveLz(const void* block, std::size_t blockSize, void* output,
                             std::size_t outputCapacity) {
    if (!block || blockSize < kArchiveLzHeadSize) return -1;
    const auto* head = static_cast<const unsigned char*>(block);
    const std::uint32_t unpacked = ReadLe32(head);
    const std::uint32_t packed = ReadLe32(head + 4);
    if (packed < kArchiveLzHeadSize || packed > blockSize) return -1;
    if (!output) return unpacked;

    const unsigned char escape = head[8];
    const unsigned char* code = head + kArchiveLzHeadSize;
    const unsigned char* const codeEnd = head + packed;
    auto* const out = static_cast<unsigned char*>(output);
    const std::size_t limit = unpacked < outputCapacity ? unpacked : outputCapacity;
    std::size_t position = 0;

    while (code < codeEnd) {
        if (*code != escape) {
            const std::size_t run = LiteralRun(code, codeEnd, escape);
            const std::size_t room = limit - position;
            if (run > room) {
                // The byte-at-a-time decoder writes what fits, then fails.
                std::memcpy(out + position, code, room);
                return -1;
            }
            if (run <= kStep && room >= kStep &&
                codeEnd - code >= static_cast<std::ptrdiff_t>(kStep)) {
                Copy16(out + position, code);
            } else {
                std::memcpy(out + position, code, run);
            }
            position += run;
            code += run;
            continue;
        }
        ++code;
        std::size_t length;
        std::size_t distance;
        if (codeEnd - code >= 8) {
            // A whole code fits in the next eight bytes (at most five): read them at once.
            const std::uint64_t word = Load64(code);
            unsigned int c = word & 0xFF;
            if (c == escape) {
                if (position >= limit) return -1;
                out[position++] = escape;
                ++code;
                continue;
            }
            if (c > escape) c -= 1;
            const unsigned int extension = (c >> 2) & 1;
            const unsigned int fieldSize = (c & 3) + 1;
            if (fieldSize == 4) return -1;
            length = ((extension ? ((word >> 8) & 0xFF) << 5 : 0) | (c >> 3)) + 4;
            const unsigned int at = 8 * (1 + extension);
            distance = ((word >> at) & ((std::uint64_t{1} << (8 * fieldSize)) - 1)) + 1;
            code += 1 + extension + fieldSize;
        } else {
            if (code >= codeEnd) return -1;
            unsigned int c = *code++;
            if (c == escape) {
                if (position >= limit) return -1;
                out[position++] = escape;
                continue;
            }
            // Codes from the escape value up are stored one higher.
            if (c > escape) c -= 1;
            length = (c >> 3) + 4;
            if (c & 4) {
                if (code >= codeEnd) return -1;
                length = ((static_cast<std::size_t>(*code++) << 5) | (c >> 3)) + 4;
            }
            const unsigned int fieldSize = (c & 3) + 1;
            if (fieldSize == 4 || static_cast<std::size_t>(codeEnd - code) < fieldSize) return -1;
            distance = code[0];
            if (fieldSize >= 2) distance |= static_cast<std::size_t>(code[1]) << 8;
            if (fieldSize == 3) distance |= static_cast<std::size_t>(code[2]) << 16;
            code += fieldSize;
            distance += 1;
        }
        if (distance > position || length > limit - position) return -1;
        // Room for the last step's overrun, and a first step's worth for a short distance.
        const std::size_t wide = (length + kStep - 1) / kStep * kStep;
        if (wide == kStep && distance >= kStep && limit - position >= kStep) {
            Copy16(out + position, out + position - distance);  // most references of text
        } else if (limit - position >= wide) {
            CopyBackReferenceWide(out + position, length, distance);
        } else {
            CopyBackReferenceExact(out + position, length, distance);
        }
        position += length;
    }
    return static_cast<std::int64_t>(position);
}
