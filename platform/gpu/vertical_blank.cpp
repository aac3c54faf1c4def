// The vertical blank kept by the monotonic clock.
#include "platform/gpu/vertical_blank.h"

#include <SDL.h>

#include "platform/clock.h"
#include "platform/threads.h"

namespace platform::gpu {

namespace {

// The length of one frame in clock ticks, by integer division, so any remainder is dropped; a rate
// of 0 is taken as 60.
std::uint64_t PeriodMicroseconds(std::uint32_t refreshRate) {
    return kMicrosecondTicksPerSecond / (refreshRate ? refreshRate : 60);
}

}  // namespace

std::uint32_t DisplayRefreshRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return 60;
    return std::uint32_t(mode.refresh_rate);
}

std::uint64_t VerticalBlankFrame(std::uint32_t refreshRate) {
    return MicrosecondsSinceStart() / PeriodMicroseconds(refreshRate);
}

bool IsInVerticalBlank(std::uint32_t refreshRate) {
    std::uint64_t period = PeriodMicroseconds(refreshRate);
    // The blank is the first sixteenth of each period, counted from the clock's zero rather than
    // from the display.
    return MicrosecondsSinceStart() % period < period / 16;
}

void WaitForVerticalBlank(std::uint32_t refreshRate) {
    std::uint64_t period = PeriodMicroseconds(refreshRate);
    // The next period boundary strictly after now, so a call made inside a blank waits for the
    // following one.
    std::uint64_t next = (MicrosecondsSinceStart() / period + 1) * period;
    for (;;) {
        std::uint64_t now = MicrosecondsSinceStart();
        if (now >= next) return;
        // Above 1500 ticks left it sleeps all but about one millisecond, in whole milliseconds
        // (4200 left gives (4200 - 1000) / 1000 = 3 ms); closer than that it sleeps 0 and re-reads
        // the clock.
        std::uint64_t left = next - now;
        // Sleep while more than a millisecond is left, then give up time slices.
        SleepMilliseconds(left > 1500 ? std::uint32_t((left - 1000) / 1000) : 0);
    }
}

}  // namespace platform::gpu
