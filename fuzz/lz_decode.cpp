// Fuzz target: the archive LZ decoder on arbitrary blocks and output capacities.
#include "system/files/lz_decode.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the output capacity; the rest is the block.
    const std::size_t capacity = static_cast<std::size_t>(data[0] | data[1] << 8) * 4;
    const std::uint8_t* block = data + 2;
    const std::size_t blockSize = size - 2;
    DecodeArchiveLz(block, blockSize, nullptr, 0);
    // One spare byte keeps the buffer non-null at capacity 0 (null asks for the size only).
    std::vector<unsigned char> out(capacity + 1);
    const std::int64_t produced = DecodeArchiveLz(block, blockSize, out.data(), capacity);
    if (produced > static_cast<std::int64_t>(capacity)) __builtin_trap();
    return 0;
}
