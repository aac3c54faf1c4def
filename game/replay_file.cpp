// The replay file's parser and writer.
#include "game/replay_file.h"

#include <cstring>

namespace {

// The header is three name bytes, then four little-endian 32-bit fields: score at byte 3, stage at
// 7, seed at 11 and word count at 15, so the header ends at byte 19 (kReplayHeaderSize).
constexpr std::size_t kOffsetScore = 3;
constexpr std::size_t kOffsetStage = 7;
constexpr std::size_t kOffsetSeed = 11;
constexpr std::size_t kOffsetCount = 15;

// Assembles the lowest byte first, so the bytes 01 02 00 00 give 0x201, which is 513; the caller
// must supply four readable bytes.
std::uint32_t ReadU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Returns the position just past the four bytes written, so the writer can chain one field after
// another.
std::uint8_t* PutU32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
    return at + 4;
}

}  // namespace

// The trailing return covers a value outside the listed enumerators; kNone also gives the empty
// text.
const char* ReplayRefusalText(ReplayRefusal refusal) {
    switch (refusal) {
        case ReplayRefusal::kNone:
            return "";
        case ReplayRefusal::kShort:
            return "動作保存ファイルが短すぎます";
        case ReplayRefusal::kTooManyWords:
            return "動作保存ファイルのフレーム数が多すぎます";
        case ReplayRefusal::kSizeMismatch:
            return "動作保存ファイルのサイズがフレーム数と合いません";
        case ReplayRefusal::kBadStage:
            return "動作保存ファイルのステージ番号が不正です";
    }
    return "";
}

// Copies the fields as they are without checking any of them; ParseReplayFile applies the range
// checks.
bool ParseReplayHeader(std::span<const std::uint8_t> bytes, ReplayHeader* header) {
    if (bytes.size() < kReplayHeaderSize) return false;
    const std::uint8_t* at = bytes.data();
    std::memcpy(header->name, at, 3);
    header->score = ReadU32(at + kOffsetScore);
    header->stageIndex = ReadU32(at + kOffsetStage);
    header->seed = ReadU32(at + kOffsetSeed);
    header->wordCount = ReadU32(at + kOffsetCount);
    return true;
}

// The word limit is checked before the size, so the 64-bit size sum below stays small; for N = 2
// the file must be exactly 287 + 8 = 295 bytes.
ReplayRefusal ParseReplayFile(std::span<const std::uint8_t> bytes, ReplayContents* out) {
    ReplayHeader header;
    if (!ParseReplayHeader(bytes, &header)) return ReplayRefusal::kShort;
    if (header.wordCount > kReplayMaxWords) return ReplayRefusal::kTooManyWords;
    // In 64 bits, so that no N can wrap the expected size onto the real one.
    const std::uint64_t expected =
        std::uint64_t{kReplayFixedSize} + std::uint64_t{4} * header.wordCount;
    if (bytes.size() != expected) return ReplayRefusal::kSizeMismatch;
    if (header.stageIndex >= kReplayStageCount) return ReplayRefusal::kBadStage;

    // Past the header come N words, then the 248-byte progress image and the 20-byte key image;
    // the exact-size check guarantees all of them lie inside `bytes`.
    const std::uint8_t* at = bytes.data() + kReplayHeaderSize;
    // `out` is written only after every check has passed, so a refused file leaves it untouched.
    out->header = header;
    out->words.resize(header.wordCount);
    for (std::uint32_t i = 0; i < header.wordCount; ++i, at += 4) out->words[i] = ReadU32(at);
    std::memcpy(out->progress, at, kReplayProgressSize);
    at += kReplayProgressSize;
    std::memcpy(out->keys, at, kReplayKeysSize);
    return ReplayRefusal::kNone;
}

std::vector<std::uint8_t> WriteReplayFile(const ReplayContents& contents) {
    // The size and the word count written are both taken from `words.size()`, so
    // `header.wordCount` is never read here.
    std::vector<std::uint8_t> out(kReplayFixedSize + 4 * contents.words.size());
    std::uint8_t* at = out.data();
    std::memcpy(at, contents.header.name, 3);
    at = PutU32(at + 3, contents.header.score);
    at = PutU32(at, contents.header.stageIndex);
    at = PutU32(at, contents.header.seed);
    at = PutU32(at, static_cast<std::uint32_t>(contents.words.size()));
    for (std::uint32_t word : contents.words) at = PutU32(at, word);
    std::memcpy(at, contents.progress, kReplayProgressSize);
    std::memcpy(at + kReplayProgressSize, contents.keys, kReplayKeysSize);
    return out;
}
