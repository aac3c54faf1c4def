// The runner's seams, and the three calls that go through them.
#include "game/harness_hooks.h"

#include "game/library_calls.h"

GameHarnessHooks GameHarness{};

std::uint32_t ReadPadWord(int request) {
    if (GameHarness.padInput) return GameHarness.padInput(request);
    return static_cast<std::uint32_t>(QueryPadInput(request));
}

int ReadFrameClock() {
    if (GameHarness.milliseconds) return GameHarness.milliseconds();
    return QueryMilliseconds();
}

void WaitFrameTime(int milliseconds) {
    if (GameHarness.wait) {
        GameHarness.wait(milliseconds);
        return;
    }
    WaitMilliseconds(milliseconds);
}
