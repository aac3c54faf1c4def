// Fuzz target: the stage map parser on bytes of any length, then probes in every mode, moves
// and the gate rewrites over the parsed map, and last the lap director through every lap of
// it: bases put up from its lists (empty, full, any type, places at their limits), breeding
// and standing by a heroine the input moves, reached, felled and wiped out. The input is the
// map file; its first bytes also steer the boxes, so the probes cover the map's edges and
// far-off positions.
#include "game/stage/stage_map.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "game/game_state.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"

namespace {

std::int32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{at + i < size ? data[at + i] : 0u} << (8 * i);
    return static_cast<std::int32_t>(value);
}

// Every lap of the parsed map: each lap's bases are felled once its groups are all up; the
// heroine walks a path from the input so that bases switch between breeding and standing.
void RunEveryLap(const std::uint8_t* data, std::size_t size) {
    for (LiveBase& base : StagePools.LiveBases) base = LiveBase{};
    for (ActorRecord& actor : StagePools.ActorPool) actor = ActorRecord{};
    FrameLoop.StageIndex = data[0 % size] % 8;
    StageState.Laps.LapIndex = 0;
    StageState.Laps.LapTimer = 48;
    StageState.Laps.LastLapState = 0;
    StageState.Laps.StageClearCounter = 0;
    StagePools.HeroineRecord = ActorRecord{};
    StagePools.HeroineRecord.value = Word(data, size, 8) % 40000;
    StagePools.CompanionRecord = ActorRecord{};
    StagePools.CompanionRecord.owner = 1;
    for (int pass = 0; pass < 8 * 300 && StageState.Laps.StageClearCounter == 0; ++pass) {
        const std::size_t at = (static_cast<std::size_t>(pass) * 4) % size;
        StagePools.HeroineRecord.x = static_cast<float>(Word(data, size, at) % 20000);
        StagePools.HeroineRecord.y = static_cast<float>(Word(data, size, at + 2) % 20000);
        UpdateBaseDirector();
        for (const auto& counts : StageMap.BaseCount) {
            for (std::uint8_t count : counts) {
                if (count > kBasePlaces) __builtin_trap();
            }
        }
        FindBaseInReach(&StagePools.HeroineRecord, 42, true);
        if (FindBaseInReach(&StagePools.HeroineRecord, 43)) {
            if (StagePools.HeroineRecord.baseLink >= kLiveBaseCount) __builtin_trap();
            LiveBase& reached = StagePools.LiveBases[StagePools.HeroineRecord.baseLink];
            reached.state = 4;
            reached.timer = 90;
        }
        if (StageState.Laps.LapTimer < 64 + 24 * 8) continue;
        for (LiveBase& base : StagePools.LiveBases) {
            if (base.state >= 1 && base.state <= 3) base.state = 5;
        }
    }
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
        FrameLoop.StageIndex = stage;
        for (int lap = 0; lap < 8; ++lap) {
            StageState.Laps.LapIndex = static_cast<std::uint8_t>(lap);
            OpenLapGateTiles();
        }
        StageState.Laps.LastLapState = 0;
        StagePools.HeroineRecord.x = static_cast<float>(Word(data, size, 0) % 4000);
        StagePools.HeroineRecord.y = static_cast<float>(Word(data, size, 4) % 4000);
        CheckLastLapGate();
    }
    NoBreakableTilesLeft();
    if (size > 0) RunEveryLap(data, size);
    return 0;
}
