// The actor pool's per-frame work over the real library's generator: UpdateActors over 512
// live actors (448 creatures of every ordinary kind resting, wandering and chasing around
// eight bases, 64 resident hazards) on a map of floors and walls, alone and after the lap
// director's pass over the eight breeding bases. No peer library does this work; the figures
// are per frame.
#include <benchmark/benchmark.h>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/effects.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/stage_map.h"
#include "system/random.h"

namespace {

constexpr int kBases = 8;
constexpr int kCreatures = 448;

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

// Eight breeding bases, 448 creatures of kinds 0 to 8 around them and 64 hazards; the heroine
// stands by base 0, so its group chases her while the others rest and wander.
void SetUpStage() {
    BuildTrigTables();
    SeedRandom(1);
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    BuildMap();
    for (LiveBase& base : StagePools.LiveBases) base = LiveBase{};
    for (ActorRecord& e : StagePools.EffectPool) e = ActorRecord{};
    for (ActorRecord& item : StagePools.ItemPool) item = ActorRecord{};
    for (int b = 0; b < kBases; ++b) {
        LiveBase& base = StagePools.LiveBases[b];
        base.slot = static_cast<std::uint16_t>(b);
        base.state = 1;
        base.timer = 16;
        base.x = static_cast<float>(300 + 900 * (b % 4));
        base.y = static_cast<float>(200 + 1000 * (b / 4));
        base.centreX = static_cast<std::int32_t>(base.x);
        base.centreY = static_cast<std::int32_t>(base.y);
        base.rangeX = base.rangeY = 180;
        base.shape = static_cast<std::uint8_t>(b % 3);
        base.specialEvery = 32;
    }
    for (int i = 0; i < kActorCount; ++i) {
        ActorRecord& a = StagePools.ActorPool[i];
        a = ActorRecord{};
        a.owner = static_cast<std::uint16_t>(i);
        const LiveBase& base = StagePools.LiveBases[i % kBases];
        a.x = base.x + static_cast<float>((i * 37) % 200 - 100);
        a.y = base.y + static_cast<float>((i * 53) % 160 - 80);
        if (i < kCreatures) {
            a.kind = static_cast<std::uint8_t>(i % 9);
            a.state = 1;
            a.value = 3;
            a.speed = 1.0f;
            a.baseLink = static_cast<std::uint8_t>(i % kBases);
        } else {
            a.kind = 25;
            a.state = 1;
            a.value = 999999;
            a.baseLink = 255;
        }
        a.trailX[0] = static_cast<std::int16_t>(a.x);
        a.trailY[0] = static_cast<std::int16_t>(a.y);
    }
    StageState.ActorSide.GuardianSlot = kNoGuardian;
    StagePools.HeroineRecord = ActorRecord{};
    StagePools.HeroineRecord.x = StagePools.LiveBases[0].x + 150;
    StagePools.HeroineRecord.y = StagePools.LiveBases[0].y;
    StagePools.HeroineRecord.value = 5000;
    StagePools.HeroineRecord.timer = 30000;  // never hurt, so her state stays
    StageState.Laps.LapIndex = 0;
    StageState.Laps.LapTimer = 200;
    StageState.Laps.StageClearCounter = 0;
}

// The stage's effect update frees effects as fast as the actors make them.
void FreeEffects() {
    for (ActorRecord& e : StagePools.EffectPool) e.state = 0;
}

void UpdateActors512(benchmark::State& state) {
    SetUpStage();
    int frame = 0;
    for (auto _ : state) {
        UpdateActors();
        ++FrameLoop.SceneFrame;
        if (++frame % 32 == 0) FreeEffects();
    }
    int live = 0;
    for (const ActorRecord& a : StagePools.ActorPool) live += a.state != 0;
    state.counters["live"] = live;
    state.SetItemsProcessed(state.iterations() * kActorCount);
}
BENCHMARK(UpdateActors512);

void DirectorAndActorsEightBases512(benchmark::State& state) {
    SetUpStage();
    int frame = 0;
    for (auto _ : state) {
        UpdateBaseDirector();
        UpdateActors();
        ++FrameLoop.SceneFrame;
        if (++frame % 32 == 0) FreeEffects();
    }
    int live = 0;
    for (const ActorRecord& a : StagePools.ActorPool) live += a.state != 0;
    state.counters["live"] = live;
    state.SetItemsProcessed(state.iterations() * kActorCount);
}
BENCHMARK(DirectorAndActorsEightBases512);

}  // namespace
