// Fuzz target: the stage map parser on bytes of any length, then probes in every mode, moves
// and the gate rewrites over the parsed map. The input is the map file; its first bytes also
// steer the boxes, so the probes cover the map's edges and far-off positions.
#include "game/stage/stage_map.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "game/game_state.h"
#include "game/stage/bases.h"
#include "game/stage/heroine.h"

namespace {

std::int32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{at + i < size ? data[at + i] : 0u} << (8 * i);
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParseStageMap(std::span<const std::uint8_t>(data, size), "fuzz", &StageMap);
    std::memset(TileHitLayer, 0, sizeof TileHitLayer);
    if (StageMap.SizeX > kMapCells || StageMap.SizeY > kMapCells || StageMap.SizeX < 0 ||
        StageMap.SizeY < 0) {
        __builtin_trap();
    }
    // Boxes from the tail of the input: position, size, offset and mode.
    for (std::size_t at = 0; at + 16 <= size && at < 16 * 64; at += 16) {
        const std::int32_t x = Word(data, size, at) % 5000;
        const std::int32_t y = Word(data, size, at + 4) % 5000;
        const int width = data[at + 8] % 80;
        const int height = data[at + 9] % 80;
        const int offsetY = static_cast<std::int8_t>(data[at + 10]);
        const int mode = data[at + 11] % 7;
        ProbeMapTiles(x, y, width, height, offsetY, mode);
        float fx = static_cast<float>(x) + static_cast<float>(data[at + 12] % 64) - 32.0f;
        float fy = static_cast<float>(y) + static_cast<float>(data[at + 13] % 64) - 32.0f;
        MoveBoxAgainstMap(&fx, &fy, x, y, width, height, offsetY);
    }
    // Far-off and extreme boxes.
    ProbeMapTiles(2147483647, -2147483647 - 1, 79, 79, -128, 0);
    float far = 3.0e38f;
    float farY = -3.0e38f;
    MoveBoxAgainstMap(&far, &farY, 0, 0, 24, 54, 0);
    for (int stage = 0; stage < 8; ++stage) {
        StageIndex = stage;
        for (int lap = 0; lap < 8; ++lap) {
            LapIndex = static_cast<std::uint8_t>(lap);
            OpenLapGateTiles();
        }
        LastLapState = 0;
        HeroineRecord.x = static_cast<float>(Word(data, size, 0) % 4000);
        HeroineRecord.y = static_cast<float>(Word(data, size, 4) % 4000);
        CheckLastLapGate();
    }
    NoBreakableTilesLeft();
    return 0;
}
