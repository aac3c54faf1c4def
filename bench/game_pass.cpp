// One empty pass of the game's frame loop (no scene, no pacing) over the real library on the
// hardware path, beside a bare SDL2 loop that clears and presents a 640 x 480 window.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "graphics/screen.h"

namespace {

// A clock that moves 20 ms a reading: every pass has had its 17 ms, so none waits.
int g_now = 0;
int FastClock() {
    return g_now += 20;
}
std::uint32_t NoInput(int) {
    return 0;
}

void Headless() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void BM_GamePassOnLibrary(benchmark::State& state) {
    Headless();
    char folder[] = "/tmp/bench_game_pass_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    GameHarness.padInput = NoInput;
    GameHarness.milliseconds = FastClock;
    ChangeHardwareUse(1);
    if (GameStart() != 0) {
        state.SkipWithError("the game did not start");
        return;
    }
    FrameLoop.SceneId = 1;  // a scene without a handler
    for (auto _ : state) {
        GamePass();
    }
    GameTeardown();
    GameHarness = GameHarnessHooks{};
}
BENCHMARK(BM_GamePassOnLibrary)->Unit(benchmark::kMicrosecond);

void BM_Sdl2ClearAndPresent(benchmark::State& state) {
    Headless();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        state.SetLabel(info.name ? info.name : "?");
        for (auto _ : state) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
        SDL_DestroyRenderer(renderer);
    }
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_Sdl2ClearAndPresent)->Unit(benchmark::kMicrosecond);

}  // namespace
