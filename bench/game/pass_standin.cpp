// One empty pass of the game's frame loop (no scene, no pacing) over the recording stand-in
// of the library: the cost of the loop's own work and of its calls' bookkeeping.
#include <benchmark/benchmark.h>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "tests/game/standin/library_standin.h"

namespace {

void BM_GamePassOnStandIn(benchmark::State& state) {
    standin::Reset();
    // 20 ms pass each reading: no pass waits.
    standin::S().onCall = [](const std::string& name) {
        if (name == "QueryMilliseconds") standin::S().now += 20;
    };
    GameStart();
    FrameLoop.SceneId = 1;  // a scene without a handler
    for (auto _ : state) {
        standin::S().calls.clear();
        GamePass();
    }
}
BENCHMARK(BM_GamePassOnStandIn);

}  // namespace
