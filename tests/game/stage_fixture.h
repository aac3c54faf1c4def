// The fixture of the stage's unit tests: the game fixture, every stage record and pool empty,
// the angle tables built, and helpers for small maps and the scripted random draws.
#pragma once

#include <string>
#include <vector>

#include "game/game_math.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/shots.h"
#include "game/stage/stage_map.h"
#include "tests/game/game_fixture.h"

namespace gametest {

// Sets every entry of a fixed-size array to a value-initialized T; N is deduced from the array
// type, so only a real array binds here, not a pointer.
template <class T, std::size_t N>
void Zero(T (&table)[N]) {
    for (T& entry : table) entry = T{};
}

class StageTest : public GameTest {
protected:
    void SetUp() override {
        // The game fixture's setup runs first, so the stage's records are cleared on top of
        // whatever it has prepared.
        GameTest::SetUp();
        BuildTrigTables();
        Zero(StagePools.ActorPool);
        Zero(StagePools.ShotPool);
        Zero(StagePools.ItemPool);
        Zero(StagePools.EffectPool);
        Zero(StagePools.BackgroundParticlePool);
        Zero(StagePools.EmoteSlots);
        Zero(StagePools.LiveBases);
        // Both single records are reset to a default-constructed ActorRecord in one chained
        // assignment.
        StagePools.HeroineRecord = StagePools.CompanionRecord = ActorRecord{};
        StageMap = StageMapBlock{};
        Zero(TileHitLayer);
        StageState.Laps.LapIndex = 0;
        StageState.Laps.LastLapState = 0;
        // Set to the kNoGuardian marker rather than left at zero.
        StageState.ActorSide.GuardianSlot = kNoGuardian;
        StageState.HeroineSide.AirStopMode = 0;
        StageState.StageCamera.ShakeAmplitude = 0;
        StageState.StageCamera.FlashTimer = StageState.StageCamera.FlashLength = 0;
        StageState.StageCamera.CameraX = StageState.StageCamera.CameraY = 0;
        SettingsAndProgress.CurrentRunRecord = StageScoreRecord{};
    }

    // The limits of the RandomUpTo calls made so far, in order.
    static std::vector<int> Draws() {
        std::vector<int> limits;
        // Takes the integer right after the first '(' of each recorded call; for example
        // "RandomUpTo(960)" gives 960, and std::stoi stops at the first non-digit.
        for (const std::string& call : standin::CallsOf("RandomUpTo")) {
            limits.push_back(std::stoi(call.substr(call.find('(') + 1)));
        }
        return limits;
    }
    static void ScriptDraws(std::vector<int> draws) {
        // Replaces any queued draws with the given list.
        standin::S().randomDraws = std::deque<int>(draws.begin(), draws.end());
    }
    static void SetTile(int column, int row, int value) {
        // Row-major indexing with kMapCells cells per row; the value is cast to uint8_t, so 256 is
        // stored as 0.
        StageMap.Tiles[column + kMapCells * row] = static_cast<std::uint8_t>(value);
    }
    static int Tile(int column, int row) { return StageMap.Tiles[column + kMapCells * row]; }
    static int LiveEffects() {
        int live = 0;
        // A slot counts as live when its state is nonzero; the comparison adds 0 or 1.
        for (const ActorRecord& e : StagePools.EffectPool) live += e.state != 0;
        return live;
    }
};

}  // namespace gametest
