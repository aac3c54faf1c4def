// The replay file: header, one input word per pass, and the snapshots of progress and key
// bindings the run depended on. One parser from bytes and one writer to bytes, both field by
// field little-endian; neither touches the game's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr std::size_t kReplayHeaderSize = 19;
constexpr std::size_t kReplayProgressSize = 248;
constexpr std::size_t kReplayKeysSize = 20;
// Header and the two snapshots: the size of a replay of no words.
constexpr std::size_t kReplayFixedSize = kReplayHeaderSize + kReplayProgressSize + kReplayKeysSize;
constexpr std::uint32_t kReplayMaxWords = 180000;
constexpr std::uint32_t kReplayStageCount = 8;
// Byte of the progress snapshot that carries the events option: 0 not recorded (older files),
// 1 the option was off, 2 it was on. data.sav leaves it 0.
constexpr std::size_t kReplayEventsOptionByte = 39;

struct ReplayHeader {
    std::uint8_t name[3];  // glyph codes as entered at the results
    std::uint32_t score;
    std::uint32_t stageIndex;
    std::uint32_t seed;
    std::uint32_t wordCount;  // N
};

struct ReplayContents {
    ReplayHeader header{};
    std::vector<std::uint32_t> words;
    std::uint8_t progress[kReplayProgressSize]{};  // the data.sav image
    std::uint8_t keys[kReplayKeysSize]{};          // the key.inf image
};

enum class ReplayRefusal {
    kNone,
    kShort,         // shorter than the header
    kTooManyWords,  // N above 180,000
    kSizeMismatch,  // the size is not 287 + 4N
    kBadStage,      // stage index above 7
};

// The log line's text for a refusal (Shift-JIS at run time).
const char* ReplayRefusalText(ReplayRefusal refusal);

// The header's fields from its first 19 bytes; false when fewer are given.
bool ParseReplayHeader(std::span<const std::uint8_t> bytes, ReplayHeader* header);
// The whole file. A file is taken only when its size is exactly 287 + 4N, N is at most 180,000
// and the stage is 0 to 7; otherwise `out` is left as it was and the reason is returned.
ReplayRefusal ParseReplayFile(std::span<const std::uint8_t> bytes, ReplayContents* out);
// The file image of the contents; the header's word count is taken from `words`.
std::vector<std::uint8_t> WriteReplayFile(const ReplayContents& contents);
