// The event tables' fill at every stage start (InitStageEvents: story, remarks, conversations
// and the random-event draws, here over the recording stand-in of the library) and at start-up
// (InitNewspaperTables), beside memcpy of the same bytes from tables already expanded: the
// price of keeping the texts as compact rows.
#include "game/text/event_tables.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/game_state.h"
#include "game/stage/event_engine.h"
#include "tests/game/standin/library_standin.h"

namespace {

void BM_InitStageEvents(benchmark::State& state) {
    standin::Reset();
    int stage = 0;
    for (auto _ : state) {
        standin::S().calls.clear();  // the stand-in logs each draw
        FrameLoop.StageIndex = stage;
        stage = (stage + 1) % 8;
        InitStageEvents();
        benchmark::DoNotOptimize(EventTables.StoryEventTable);
    }
    state.SetBytesProcessed(state.iterations() * (sizeof EventTables.StoryEventTable +
                                                  sizeof EventTables.RemarkEventTable +
                                                  sizeof EventTables.ConversationEventTable));
}
BENCHMARK(BM_InitStageEvents);

void BM_MemcpyStageTables(benchmark::State& state) {
    const std::size_t bytes = sizeof EventTables.StoryEventTable +
                              sizeof EventTables.RemarkEventTable +
                              sizeof EventTables.ConversationEventTable;
    std::vector<char> from(bytes * 8, 1);
    std::vector<char> to(bytes);
    int stage = 0;
    for (auto _ : state) {
        std::memcpy(to.data(), from.data() + bytes * stage, bytes);
        stage = (stage + 1) % 8;
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemcpyStageTables);

void BM_InitNewspaperTables(benchmark::State& state) {
    for (auto _ : state) {
        InitNewspaperTables();
        benchmark::DoNotOptimize(EventTables.ArticleEventTable);
    }
    state.SetBytesProcessed(state.iterations() * (sizeof EventTables.FollowUpNewsEventTable +
                                                  sizeof EventTables.NewsEventTable +
                                                  sizeof EventTables.ArticleEventTable));
}
BENCHMARK(BM_InitNewspaperTables);

void BM_MemcpyNewspaperTables(benchmark::State& state) {
    const std::size_t bytes = sizeof EventTables.FollowUpNewsEventTable +
                              sizeof EventTables.NewsEventTable +
                              sizeof EventTables.ArticleEventTable;
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemcpyNewspaperTables);

}  // namespace
