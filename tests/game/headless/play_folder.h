// Where the headless runs work: the build folder their program runs from, the folder they keep
// their pictures in, and a play folder holding the sample set.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace gamerun {

inline std::filesystem::path BuildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

inline std::filesystem::path ScreensFolder() {
    return BuildFolder() / "test-screens";
}

// Fills the current folder with the sample set's archive and, with `maps`, its stage maps.
inline void UseSampleSet(bool maps = true) {
    std::filesystem::copy_file(BuildFolder() / "sampledata-set" / "Resource.lhd", "Resource.lhd");
    if (!maps) return;
    std::filesystem::create_directory("MapData");
    for (int stage = 0; stage < 8; ++stage) {
        const std::vector<unsigned char> map = sampledata::MakeStageMap(stage);
        char name[32];
        std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
        qvtest::WriteFileBytes(name, std::string(map.begin(), map.end()));
    }
}

}  // namespace gamerun
