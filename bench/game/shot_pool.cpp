// The shot pool's per-frame work over the real library's generator: 255 live shots against the
// 512 live actors of a full pool. First the scan alone (bullets standing between the actors,
// near none, so each tests all 512 and strikes nothing), then homing shots that find and steer
// toward the nearest actor, then wide blasts that strike every actor in reach each frame (the
// actors are set back up between frames, as their own update would bring them back). No peer
// library does this work; the figures are per frame.
#include <benchmark/benchmark.h>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/stage/actors.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/heroine.h"
#include "game/stage/shots.h"
#include "game/stage/stage_map.h"
#include "system/random.h"

namespace {

constexpr int kGridColumns = 32;  // actors 64 px apart, 32 x 16 of them

float ActorX(int i) {
    return static_cast<float>(200 + 64 * (i % kGridColumns));
}
float ActorY(int i) {
    return static_cast<float>(200 + 64 * (i / kGridColumns));
}

void SetUpActors() {
    for (int i = 0; i < kActorCount; ++i) {
        ActorRecord& a = StagePools.ActorPool[i];
        a = ActorRecord{};
        a.state = 1;
        a.kind = 1;
        a.value = 1000;
        a.owner = static_cast<std::uint16_t>(i);
        a.x = ActorX(i);
        a.y = ActorY(i);
    }
}

// An empty 120 x 120 map (nothing to probe against), the pools empty, the companion placed.
void SetUpStage() {
    BuildTrigTables();
    SeedRandom(1);
    FrameLoop.SceneId = SceneStage;
    StageMap = StageMapBlock{};
    StageMap.SizeX = StageMap.SizeY = 120;
    for (ActorRecord& e : StagePools.EffectPool) e = ActorRecord{};
    for (ActorRecord& s : StagePools.ShotPool) s = ActorRecord{};
    StagePools.HeroineRecord = ActorRecord{};
    StagePools.CompanionRecord = ActorRecord{};
    StagePools.CompanionRecord.owner = 1;
    StageState.HeroineSide.InvocationFrames = 0;
    SetUpActors();
}

ActorRecord& PlaceShot(int slot, int kind, float x, float y) {
    ActorRecord& s = StagePools.ShotPool[slot];
    s = ActorRecord{};
    s.state = 1;
    s.kind = static_cast<std::uint8_t>(kind);
    s.x = x;
    s.y = y;
    s.trailX[0] = static_cast<std::int16_t>(x);
    s.trailY[0] = static_cast<std::int16_t>(y);
    return s;
}

void FreeEffects() {
    for (ActorRecord& e : StagePools.EffectPool) e.state = 0;
}

// Powered bullets (straight, standing still) 45 px from the nearest actors: every frame each
// passes all 512 actors through the strike tests and strikes none.
void ShotsScan255BulletsAgainst512Actors(benchmark::State& state) {
    SetUpStage();
    for (int i = 0; i < kShotCount; ++i)
        PlaceShot(i, 1, ActorX(i) + 32.0f, ActorY(i) + 32.0f).link = 1;
    StageState.HeroineSide.HeroineShotCount = kShotCount;
    int frame = 0;
    for (auto _ : state) {
        UpdateShots();
        // They would leave at age 49.
        if (++frame % 40 == 0) {
            for (ActorRecord& s : StagePools.ShotPool) s.age = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kShotCount * kActorCount);
}
BENCHMARK(ShotsScan255BulletsAgainst512Actors);

// Homing shots past their age 4: each steers toward its actor and flies, and every 16 frames
// their targets are cleared so all 255 search the pool for the nearest again.
void ShotsHoming255Against512Actors(benchmark::State& state) {
    SetUpStage();
    for (int i = 0; i < kShotCount; ++i) {
        ActorRecord& s = PlaceShot(i, 4, ActorX(i) + 32.0f, ActorY(i) + 32.0f);
        s.age = 5;
        s.speed = 0.5f;
        s.link = 9999;
    }
    int frame = 0;
    for (auto _ : state) {
        UpdateShots();
        if (++frame % 16 == 0) {
            for (int i = 0; i < kShotCount; ++i) {
                ActorRecord& s = PlaceShot(i, 4, ActorX(i) + 32.0f, ActorY(i) + 32.0f);
                s.age = 5;
                s.speed = 0.5f;
                s.link = 9999;
            }
            SetUpActors();
        }
    }
    state.SetItemsProcessed(state.iterations() * kShotCount * kActorCount);
}
BENCHMARK(ShotsHoming255Against512Actors);

// End blasts (radius 118) over the grid strike every actor within reach each frame: stuns,
// pushes, sparks, the training count; the actors are set back up after each frame.
void ShotsStriking255BlastsAgainst512Actors(benchmark::State& state) {
    SetUpStage();
    for (int i = 0; i < kShotCount; ++i) PlaceShot(i, 9, ActorX(2 * i), ActorY(2 * i)).link = 1;
    int frame = 0;
    for (auto _ : state) {
        UpdateShots();
        FrameLoop.HitStopFrames = 0;
        for (ActorRecord& a : StagePools.ActorPool) {
            a.state = 1;
            a.value = 1000;
        }
        for (ActorRecord& s : StagePools.ShotPool) s.age = 0;
        if (++frame % 8 == 0) FreeEffects();
    }
    state.SetItemsProcessed(state.iterations() * kShotCount * kActorCount);
}
BENCHMARK(ShotsStriking255BlastsAgainst512Actors);

}  // namespace
