// The stage world's per-frame work over the real library's generator: 512 boxes probed and
// moved against a map each frame, and UpdateEffects over 2,048 live effects of every kind.
// No peer library does this work; the figures are per frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/stage/effects.h"
#include "game/stage/stage_map.h"
#include "system/random.h"

namespace {

// A 120 x 64 map: a floor every 8 rows with gaps, a wall every 16 columns.
void BuildMap() {
    StageMap = StageMapBlock{};
    StageMap.SizeX = 120;
    StageMap.SizeY = 64;
    for (int r = 7; r < 64; r += 8) {
        for (int c = 0; c < 120; ++c) {
            if (c % 10 != 0) StageMap.Tiles[c + kMapCells * r] = 5;
        }
    }
    for (int c = 15; c < 120; c += 16) {
        for (int r = 0; r < 64; ++r) StageMap.Tiles[c + kMapCells * r] = 5;
    }
}

void ProbeAndMove512Boxes(benchmark::State& state) {
    BuildMap();
    float x[512];
    float y[512];
    for (int i = 0; i < 512; ++i) {
        x[i] = static_cast<float>(40 + (i * 97) % 3700);
        y[i] = static_cast<float>(30 + (i * 61) % 1950);
    }
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 512; ++i) {
            const int oldX = static_cast<int>(x[i]);
            const int oldY = static_cast<int>(y[i]);
            benchmark::DoNotOptimize(ProbeMapTiles(oldX, oldY + 1, 24, 54, 0, 0));
            x[i] += (frame & 64) ? -3.0f : 3.0f;
            y[i] += (frame & 32) ? -5.0f : 5.0f;
            benchmark::DoNotOptimize(MoveBoxAgainstMap(&x[i], &y[i], oldX, oldY, 20, 54, 0));
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(ProbeAndMove512Boxes);

void UpdateEffects2048(benchmark::State& state) {
    BuildTrigTables();
    SeedRandom(1);
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 200;
    for (int i = 0; i < kEffectCount; ++i) {
        ActorRecord& e = StagePools.EffectPool[i];
        e = ActorRecord{};
        e.state = 1;
        // Every kind but the followers that free themselves without a target.
        const int kind = i % kEffectKinds;
        e.kind = static_cast<std::uint8_t>(kind == 12 || kind == 16 || kind == 23 ? 0 : kind);
        e.age = 1 << 30;
        e.vx = 0.5f;
        e.vy = -0.25f;
        e.speed = 1.3f;
    }
    for (auto _ : state) UpdateEffects();
    state.SetItemsProcessed(state.iterations() * kEffectCount);
}
BENCHMARK(UpdateEffects2048);

}  // namespace
