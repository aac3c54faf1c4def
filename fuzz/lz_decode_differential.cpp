// Fuzz target: the archive LZ decoder against the one-code-at-a-time reference decoder on
// arbitrary blocks and output capacities: the same result, the same bytes produced, and
// nothing written past the capacity.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "system/files/lz_decode.h"
#include "tests/system/lz_decode_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the output capacity; the rest is the block.
    const std::size_t capacity = static_cast<std::size_t>(data[0] | data[1] << 8);
    const std::uint8_t* block = data + 2;
    const std::size_t blockSize = size - 2;
    constexpr unsigned char kGuard = 0xA5;
    std::vector<unsigned char> fast(capacity + 32, kGuard), slow(capacity + 32, kGuard);
    const std::int64_t a = DecodeArchiveLz(block, blockSize, fast.data(), capacity);
    const std::int64_t b = ReferenceDecodeArchiveLz(block, blockSize, slow.data(), capacity);
    if (a != b) __builtin_trap();
    if (a > 0 && !std::equal(fast.begin(), fast.begin() + a, slow.begin())) __builtin_trap();
    for (std::size_t i = capacity; i < fast.size(); ++i) {
        if (fast[i] != kGuard) __builtin_trap();
    }
    return 0;
}
