// Replay file images built by hand in tests, byte by byte in the file's layout: header (name,
// score, stage, seed, N), N words, 248 bytes of progress, 20 bytes of key bindings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gametest {

inline void AppendU32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

struct ReplayImage {
    std::uint8_t name[3] = {26, 27, 28};
    std::uint32_t score = 0;
    std::uint32_t stage = 0;
    std::uint32_t seed = 0;
    std::vector<std::uint32_t> words;
    std::string progress = std::string(248, '\0');
    std::uint32_t keys[5] = {16, 32, 64, 128, 256};
};

// The file image; `count` replaces N in the header when given.
inline std::string ReplayBytes(const ReplayImage& image, std::int64_t count = -1) {
    std::string bytes(reinterpret_cast<const char*>(image.name), 3);
    AppendU32(bytes, image.score);
    AppendU32(bytes, image.stage);
    AppendU32(bytes, image.seed);
    AppendU32(bytes, count >= 0 ? static_cast<std::uint32_t>(count)
                                : static_cast<std::uint32_t>(image.words.size()));
    for (std::uint32_t word : image.words) AppendU32(bytes, word);
    bytes += image.progress;
    for (std::uint32_t key : image.keys) AppendU32(bytes, key);
    return bytes;
}

}  // namespace gametest
