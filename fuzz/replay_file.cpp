// Fuzz target: the replay file parser on files of any length and content. A file it takes
// must write back as the same bytes.
#include "game/replay_file.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReplayContents contents;
    if (ParseReplayFile(std::span<const std::uint8_t>(data, size), &contents) !=
        ReplayRefusal::kNone) {
        return 0;
    }
    if (contents.header.stageIndex >= kReplayStageCount) __builtin_trap();
    if (contents.words.size() != contents.header.wordCount) __builtin_trap();
    const std::vector<std::uint8_t> written = WriteReplayFile(contents);
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0) __builtin_trap();
    return 0;
}
