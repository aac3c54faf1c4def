// The replay file's parser and writer on the largest replay (180,000 words, 720,287 bytes),
// beside plain fread and fwrite of the same bytes through a memory-backed stdio stream; and
// the stage digest a replay test takes after every pass.
#include "game/replay_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "game/stage/stage_driver.h"

namespace {

std::vector<std::uint8_t> LargestReplay() {
    ReplayContents contents;
    contents.header.stageIndex = 3;
    contents.words.resize(kReplayMaxWords);
    for (std::uint32_t i = 0; i < kReplayMaxWords; ++i) contents.words[i] = i * 2654435761u;
    return WriteReplayFile(contents);
}

void BM_ParseReplay(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = LargestReplay();
    for (auto _ : state) {
        ReplayContents contents;
        benchmark::DoNotOptimize(ParseReplayFile(bytes, &contents));
        benchmark::DoNotOptimize(contents.words.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseReplay);

void BM_WriteReplay(benchmark::State& state) {
    ReplayContents contents;
    contents.words.resize(kReplayMaxWords, 0x30);
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes = WriteReplayFile(contents);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * (kReplayFixedSize + 4 * kReplayMaxWords));
}
BENCHMARK(BM_WriteReplay);

// The same bytes through stdio, with no checks and no byte order: the floor of both.
void BM_FreadSameBytes(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = LargestReplay();
    std::vector<std::uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
        benchmark::DoNotOptimize(std::fread(out.data(), 1, out.size(), file));
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_FreadSameBytes);

void BM_FwriteSameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = LargestReplay();
    std::vector<std::uint8_t> sink(bytes.size() + 1);
    for (auto _ : state) {
        std::FILE* file = fmemopen(sink.data(), sink.size(), "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_FwriteSameBytes);

// The encoder walks every field of every slot, free ones too: its cost does not depend on
// what the stage holds.
void BM_StageDigest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StageDigest());
}
BENCHMARK(BM_StageDigest);

}  // namespace
