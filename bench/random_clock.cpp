// The seeded generator's draws (a table read, with a block of 624 made every 624 draws) beside
// the standard library's MT19937, and the clocks: the microsecond counter with its exact
// 128-bit scaling, on the plain counter and on the time-stamp counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "platform/threads.h"
#include "system/message_pump.h"
#include "system/random.h"
#include "system/sysinfo.h"
#include "system/system_state.h"

namespace {

void BM_NextRandom(benchmark::State& state) {
    SeedRandom(4357);
    for (auto _ : state) benchmark::DoNotOptimize(NextRandom());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NextRandom);

void BM_RandomUpTo(benchmark::State& state) {
    SeedRandom(4357);
    for (auto _ : state) benchmark::DoNotOptimize(RandomUpTo(99));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUpTo);

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 generator(4357);
    for (auto _ : state) benchmark::DoNotOptimize(generator());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdMt19937);

void BM_QueryMicroseconds(benchmark::State& state) {
    g_system.performanceFrequency = 1000000;
    g_system.performanceCounterUsable = 1;
    for (auto _ : state) benchmark::DoNotOptimize(QueryMicroseconds(0));
}
BENCHMARK(BM_QueryMicroseconds);

void BM_QueryMicrosecondsTimeStampCounter(benchmark::State& state) {
    LogProcessorInfo(platform::IdentifyCpu());  // measures the counter's rate (100 ms)
    if (!g_systemInfo.timeStampCounterUsable) {
        state.SkipWithError("no time-stamp counter");
        return;
    }
    g_system.started = 1;
    for (auto _ : state) benchmark::DoNotOptimize(QueryMicroseconds(1));
    g_system.started = 0;
}
BENCHMARK(BM_QueryMicrosecondsTimeStampCounter);

// The pacing wait of a 60 Hz frame with nothing to pump (no window), wall and CPU time, beside
// a plain sleep for the same time: the CPU time is what the wait costs the machine.
void BM_WaitMilliseconds16(benchmark::State& state) {
    g_system.performanceFrequency = 1000000;
    g_system.performanceCounterUsable = 1;
    for (auto _ : state) WaitMilliseconds(16);
}
BENCHMARK(BM_WaitMilliseconds16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SleepMilliseconds16(benchmark::State& state) {
    for (auto _ : state) platform::SleepMilliseconds(16);
}
BENCHMARK(BM_SleepMilliseconds16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MulDiv128(benchmark::State& state) {
    std::uint64_t count = 0x0123456789ABCDEFull;
    const std::uint64_t million = 1000000;
    const std::uint64_t rate = 2100000000ull;
    for (auto _ : state) {
        std::uint32_t product[4];
        MulU64To128(&count, &million, product);
        std::uint64_t result = 0;
        DivU128By64(product, &rate, &result);
        benchmark::DoNotOptimize(result);
        ++count;
    }
}
BENCHMARK(BM_MulDiv128);

}  // namespace
