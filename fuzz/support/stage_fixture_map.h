// What the fuzz targets over stage runs share: a play folder of their own with a MapData
// folder, and a fixture map to play on.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/stage/stage_map.h"

namespace fuzzstage {

// A 40 x 30 room with a floor, breakable and animated tiles, gates, barriers and the last-lap
// gate, and one base place a lap.
inline std::vector<std::uint8_t> FixtureMap() {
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

// Makes a fresh folder under /tmp (named after `tag`) the current directory, with MapData and
// Replay folders, once per process.
inline void EnterPlayFolder(const char* tag) {
    static bool entered = false;
    if (entered) return;
    std::string folder = std::string("/tmp/fuzz_") + tag + "_XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
    for (const char* sub : {"/MapData", "/Replay"}) {
        if (mkdir((folder + sub).c_str(), 0700) != 0) std::abort();
    }
    entered = true;
}

// Writes `bytes` as stage `stage`'s map file in the play folder.
inline void WriteStageMap(int stage, const std::vector<std::uint8_t>& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
    if (std::FILE* file = std::fopen(name, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace fuzzstage
