// The archive LZ decoder as it was before its wide copies: one code at a time, literals byte
// by byte, back-references in doubling chunks. Kept as the reference the decoder is compared
// with (tests and the differential fuzz target); it reads as the format is described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/files/archive_bytes.h"
#include "system/files/lz_decode.h"

namespace lzref {

// Copies `length` bytes from `distance` back; the caller has checked both against the output.
// Behind the output position lies a run with period `distance`; each chunk copies the whole
// run so far, so it doubles and stays a multiple of the period.
inline void CopyBackReference(unsigned char* out, std::size_t length, std::size_t distance) {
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

}  // namespace lzref

inline std::int64_t ReferenceDecodeArchiveLz(const void* block, std::size_t blockSize, void* output,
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
        const unsigned char byte = *code++;
        if (byte != escape) {
            if (position >= limit) return -1;
            out[position++] = byte;
            continue;
        }
        if (code >= codeEnd) return -1;
        unsigned int c = *code++;
        if (c == escape) {
            if (position >= limit) return -1;
            out[position++] = escape;
            continue;
        }
        // Codes from the escape value up are stored one higher.
        if (c > escape) c -= 1;
        std::size_t length = (c >> 3) + 4;
        if (c & 4) {
            if (code >= codeEnd) return -1;
            length = ((static_cast<std::size_t>(*code++) << 5) | (c >> 3)) + 4;
        }
        const unsigned int fieldSize = (c & 3) + 1;
        if (fieldSize == 4 || static_cast<std::size_t>(codeEnd - code) < fieldSize) return -1;
        std::size_t distance = code[0];
        if (fieldSize >= 2) distance |= static_cast<std::size_t>(code[1]) << 8;
        if (fieldSize == 3) distance |= static_cast<std::size_t>(code[2]) << 16;
        code += fieldSize;
        distance += 1;
        if (distance > position || length > limit - position) return -1;
        lzref::CopyBackReference(out + position, length, distance);
        position += length;
    }
    return static_cast<std::int64_t>(position);
}
