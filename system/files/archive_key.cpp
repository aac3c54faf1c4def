// Archive keys: 12 bytes made from a key string and XORed over the archive by file position.
#include <cstring>

#include "platform/threads.h"
#include "system/files/archive.h"
#include "system/files/plain_file.h"

namespace {

// The raw key without a key string, and the fallback key (used as is). Shared with the
// packer, which uses these functions.
constexpr unsigned char kNoKeyStringFill = 0xAA;
constexpr unsigned char kFallbackKeyByte = 0x00;

unsigned char RotateLeft(unsigned char value, int bits) {
    return static_cast<unsigned char>((value << bits) | (value >> (8 - bits)));
}

// The fixed per-position transform of the raw key.
unsigned char TransformKeyByte(unsigned char raw, int position) {
    switch (position % 4) {
        case 0:
            return static_cast<unsigned char>(~raw);
        case 1:
            return RotateLeft(raw, 3);
        case 2:
            return static_cast<unsigned char>(raw ^ 0x5D);
        default:
            return static_cast<unsigned char>(RotateLeft(static_cast<unsigned char>(~raw), 5) ^
                                              0xA6);
    }
}

}  // namespace

void BuildArchiveKey(const char* keyString, unsigned char key[kArchiveKeySize]) {
    const std::size_t length = keyString ? std::strlen(keyString) : 0;
    for (int i = 0; i < kArchiveKeySize; ++i) {
        // A shorter string repeats from its start; an empty one counts as none.
        const unsigned char raw =
            length > 0 ? static_cast<unsigned char>(keyString[i % length]) : kNoKeyStringFill;
        key[i] = TransformKeyByte(raw, i);
    }
}

void BuildArchiveFallbackKey(unsigned char key[kArchiveKeySize]) {
    std::memset(key, kFallbackKeyByte, kArchiveKeySize);
}

void ApplyArchiveKey(std::size_t count, void* data, std::uint64_t position,
                     const unsigned char key[kArchiveKeySize]) {
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t index = static_cast<std::size_t>(position % kArchiveKeySize);
    std::size_t i = 0;
    // Byte by byte up to key index 0, then whole 12-byte groups as three words, then the tail.
    while (i < count && index != 0) {
        bytes[i++] ^= key[index];
        index = (index + 1) % kArchiveKeySize;
    }
    std::uint32_t words[3];
    std::memcpy(words, key, sizeof words);
    for (; i + kArchiveKeySize <= count; i += kArchiveKeySize) {
        std::uint32_t group[3];
        std::memcpy(group, bytes + i, sizeof group);
        group[0] ^= words[0];
        group[1] ^= words[1];
        group[2] ^= words[2];
        std::memcpy(bytes + i, group, sizeof group);
    }
    for (; i < count; ++i) {
        bytes[i] ^= key[index];
        index = (index + 1) % kArchiveKeySize;
    }
}

std::int64_t ReadArchiveKeyed(std::int64_t position, void* destination, std::uint32_t count,
                              PlainFile* file, const unsigned char key[kArchiveKeySize]) {
    if (!file) return -1;
    if (count == 0) return 0;
    if (position >= 0) {
        if (SeekPlainFile(file, static_cast<int>(position), 0) != 0) return -1;
    } else {
        position = TellPlainFile(file);
    }
    if (ReadPlainFile(destination, count, 1, file) != 1) return -1;
    while (!WaitPlainFileIdle(file)) platform::SleepMilliseconds(0);
    if (PlainFileBytesDelivered(file) != count) return -1;
    ApplyArchiveKey(count, destination, static_cast<std::uint64_t>(position), key);
    return count;
}
