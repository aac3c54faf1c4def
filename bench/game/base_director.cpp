// The lap director's per-frame work over the real library's generator: eight breeding bases
// with 512 live actors among them (each base recounts its actors over the whole pool every
// pass, and breeds, though the full pool takes no spawn), and a falling base sweeping its 64
// actors out over a full pool. No peer library does this work; the figures are per frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/effects.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/stage_map.h"
#include "system/random.h"

namespace {

constexpr int kBases = 8;

// Eight bases 600 pixels apart, each with 64 of the 512 actors around it; the heroine far
// off, so every base breeds.
void SetUpStage() {
    BuildTrigTables();
    SeedRandom(1);
    FrameLoop.SceneId = SceneStage;
    StageMap = StageMapBlock{};
    StageMap.SizeX = StageMap.SizeY = 120;
    for (LiveBase& base : StagePools.LiveBases) base = LiveBase{};
    for (ActorRecord& e : StagePools.EffectPool) e = ActorRecord{};
    for (ActorRecord& item : StagePools.ItemPool) item = ActorRecord{};
    for (int b = 0; b < kBases; ++b) {
        LiveBase& base = StagePools.LiveBases[b];
        base.slot = static_cast<std::uint16_t>(b);
        base.state = 1;
        base.x = static_cast<float>(300 + 600 * (b % 4));
        base.y = static_cast<float>(300 + 600 * (b / 4));
        base.timer = 16;
        base.bonus = 2000;  // every spark the director makes
    }
    for (int i = 0; i < kActorCount; ++i) {
        ActorRecord& actor = StagePools.ActorPool[i];
        actor = ActorRecord{};
        actor.state = 1;
        actor.kind = 1;
        actor.owner = static_cast<std::uint16_t>(i);
        actor.baseLink = static_cast<std::uint8_t>(i % kBases);
        const LiveBase& base = StagePools.LiveBases[i % kBases];
        actor.x = base.x + static_cast<float>((i * 37) % 200 - 100);
        actor.y = base.y + static_cast<float>((i * 53) % 200 - 100);
    }
    StagePools.HeroineRecord = ActorRecord{};
    StagePools.HeroineRecord.x = StagePools.HeroineRecord.y = 100000.0f;
    StagePools.HeroineRecord.value = 5000;
    StageState.Laps.LapIndex = 0;
    StageState.Laps.LapTimer = 200;
    StageState.Laps.StageClearCounter = 0;
}

// The sparks would fill the effect pool within a few hundred frames; the stage's effect
// update frees them as fast, so the benchmark frees them too, every 32 frames.
void FreeEffects() {
    for (ActorRecord& e : StagePools.EffectPool) e.state = 0;
}

void DirectorEightBreedingBases512Actors(benchmark::State& state) {
    SetUpStage();
    int frame = 0;
    for (auto _ : state) {
        UpdateBaseDirector();
        if (++frame % 32 == 0) FreeEffects();
    }
    state.SetItemsProcessed(state.iterations() * kActorCount);
}
BENCHMARK(DirectorEightBreedingBases512Actors);

// One fall from its first frame to its 96th: the radius grows 28 pixels a frame, so the 64
// actors of the base go over the first few frames and the rest scan an unchanged pool.
void DirectorFallOf64Actors(benchmark::State& state) {
    int falls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetUpStage();
        StagePools.LiveBases[0].state = 4;
        StagePools.LiveBases[0].timer = 0;
        StagePools.LiveBases[0].actorCount = 64;
        state.ResumeTiming();
        for (int frame = 0; frame < 96; ++frame) {
            std::memset(Input.SoundEffectCooldowns, 0, sizeof Input.SoundEffectCooldowns);
            UpdateBaseDirector();
        }
        ++falls;
    }
    state.counters["frames"] = benchmark::Counter(96.0 * falls, benchmark::Counter::kIsRate);
}
BENCHMARK(DirectorFallOf64Actors);

}  // namespace
