// DirectionTo (an octant, a division and a table look-up) beside std::atan2 turned into the
// same byte angle, over one fixed set of point pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/game_math.h"

namespace {

struct Pair {
    std::int32_t x1, y1, x2, y2;
};

// Pairs spread over a stage-sized field, from a fixed linear congruential sequence.
const std::vector<Pair>& Pairs() {
    static const std::vector<Pair> pairs = [] {
        std::vector<Pair> out;
        std::uint32_t state = 1;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<std::int32_t>(state >> 20);  // 0 to 4095
        };
        for (int i = 0; i < 4096; ++i) out.push_back({next(), next(), next(), next()});
        return out;
    }();
    return pairs;
}

void DirectionToTable(benchmark::State& state) {
    BuildTrigTables();
    const std::vector<Pair>& pairs = Pairs();
    for (auto _ : state) {
        int sum = 0;
        for (const Pair& p : pairs) sum += DirectionTo(p.x1, p.y1, p.x2, p.y2);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}
BENCHMARK(DirectionToTable);

void DirectionToAtan2(benchmark::State& state) {
    const std::vector<Pair>& pairs = Pairs();
    for (auto _ : state) {
        int sum = 0;
        for (const Pair& p : pairs) {
            const double radians = std::atan2(p.y2 - p.y1, p.x2 - p.x1);
            sum += static_cast<int>(std::lround(radians * 128.0 / 3.141592653589793)) & 0xFF;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}
BENCHMARK(DirectionToAtan2);

}  // namespace
