// Fuzz target: the game's five save-file readers on files of any length and content. The
// first byte chooses the read kind (0 cnf.dat, 1 key.inf, 2 score.sav, 3 config.sav,
// 4 data.sav); the rest is the file.
#include "game/save_files.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char folder[] = "/tmp/fuzz_save_files_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/save.bin";
    }();
    return path;
}

constexpr SaveBlock kBlocks[] = {SaveBlock::kScreenSettings, SaveBlock::kKeyBindings,
                                 SaveBlock::kScoreTable, SaveBlock::kConfigData,
                                 SaveBlock::kProgressData};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 5;
    const std::string& path = FilePath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    ReadSaveFile(path.c_str(), kind);

    // What was read writes back as the same image: reading it again changes nothing.
    const SaveBlock block = kBlocks[kind];
    std::uint8_t first[kLargestSaveBlockSize];
    std::uint8_t second[kLargestSaveBlockSize];
    EncodeSaveBlock(block, first);
    ApplySaveBytes(block, first, SaveBlockFileSize(block));
    EncodeSaveBlock(block, second);
    if (std::memcmp(first, second, SaveBlockFileSize(block)) != 0) __builtin_trap();
    return 0;
}
