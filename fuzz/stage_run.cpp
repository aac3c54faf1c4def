// Fuzz target: a stage run through the headless stage driver. The input picks the stage (8
// stands for an index without a map), the seed, the map (its own bytes, or a fixture made
// here), and the input words of up to 300 passes.
//   byte 0: stage (mod 9); bytes 1-4: seed; byte 5: bit 0 set = the fixture map;
//   bytes 6-7: map length L; then L map bytes; then the words, four bytes each.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/stage/stage_driver.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int kMaxPasses = 300;

// A fixture: a 40 x 30 room with a floor, breakable and animated tiles, gates, barriers and
// the last-lap gate, and one base place a lap.
std::vector<std::uint8_t> FixtureMap() {
    StageMapBlock map{};
    map.SizeX = 40;
    map.SizeY = 30;
    for (int c = 0; c < 40; ++c) map.Tiles[c + kMapCells * 28] = 5;
    const std::uint8_t marks[] = {16, 34, 64, 65, 66, 80, 84, 195, 211, 215, 178};
    for (int i = 0; i < 11; ++i) map.Tiles[3 + 3 * i + kMapCells * 27] = marks[i];
    for (int lap = 0; lap < 8; ++lap) {
        map.GroupCount[lap][0] = 1;
        map.BaseCount[lap][0] = 1;
        map.BaseRecords[lap][0][0] = BaseRecord{1, 320, 864, 0, 336, 848, 180, 180};
    }
    std::vector<std::uint8_t> bytes(kStageMapFileSize);
    EncodeStageMap(map, bytes.data());
    return bytes;
}

void EnterPlayFolder() {
    static bool entered = false;
    if (entered) return;
    char folder[] = "/tmp/fuzz_stage_run_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    std::string maps = std::string(folder) + "/MapData";
    if (mkdir(maps.c_str(), 0700) != 0) std::abort();
    entered = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    EnterPlayFolder();
    const int stage = data[0] % 9;
    const std::uint32_t seed =
        data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t{data[4]} << 24;
    const bool fixture = (data[5] & 1) != 0;
    std::size_t mapLength = data[6] | data[7] << 8;
    if (mapLength > size - 8) mapLength = size - 8;
    const std::uint8_t* map = data + 8;
    std::vector<std::uint8_t> bytes =
        fixture ? FixtureMap() : std::vector<std::uint8_t>(map, map + mapLength);
    if (stage < 8) {
        char name[32];
        std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
        if (std::FILE* file = std::fopen(name, "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    std::vector<std::uint32_t> words;
    for (std::size_t at = 8 + mapLength; at + 4 <= size && words.size() < kMaxPasses; at += 4) {
        words.push_back(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                        std::uint32_t{data[at + 3]} << 24);
    }
    const int passes = words.size() < 60 ? 60 : static_cast<int>(words.size());
    StartStageRun(stage, seed, words, passes);
    for (int pass = 0; pass < passes; ++pass) StepStageRun();
    StageDigest();
    EndStageRun();
    return 0;
}
