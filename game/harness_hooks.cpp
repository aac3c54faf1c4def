// The runner's seams, and the calls that go through them.
#include "game/harness_hooks.h"

#include "game/library_calls.h"

// Value-initialised, so every seam starts null and each call below goes to the library until a
// tool sets one.
GameHarnessHooks GameHarness{};

std::uint32_t ReadPadWord(int request) {
    // A set seam replaces the pad read outright; the request is passed through unchanged.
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
        // Returning here keeps the library wait from running as well, which would double each
        // frame's sleep.
        return;
    }
    WaitMilliseconds(milliseconds);
}

int ReadMouse(int* x, int* y, int* wheel) {
    // The seam fills all three outputs itself; the library path below needs three separate
    // queries.
    if (GameHarness.mouse) return GameHarness.mouse(x, y, wheel);
    QueryMousePosition(x, y);
    *wheel = QueryMouseWheel(1);
    return QueryMouseButtons();
}

void MoveMouse(int x, int y) {
    if (GameHarness.moveMouse) {
        GameHarness.moveMouse(x, y);
        return;
    }
    ChangeMousePosition(x, y);
}
