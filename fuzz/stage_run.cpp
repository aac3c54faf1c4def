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
#include "support/stage_fixture_map.h"

namespace {

constexpr int kMaxPasses = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    fuzzstage::EnterPlayFolder("stage_run");
    const int stage = data[0] % 9;
    const std::uint32_t seed =
        data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t{data[4]} << 24;
    const bool fixture = (data[5] & 1) != 0;
    std::size_t mapLength = data[6] | data[7] << 8;
    if (mapLength > size - 8) mapLength = size - 8;
    const std::uint8_t* map = data + 8;
    std::vector<std::uint8_t> bytes =
        fixture ? fuzzstage::FixtureMap() : std::vector<std::uint8_t>(map, map + mapLength);
    if (stage < 8) fuzzstage::WriteStageMap(stage, bytes);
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
