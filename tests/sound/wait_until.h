// Waiting in the sound tests for what another thread does: the event itself, polled, never a
// guessed time. The minute's bound only turns a hang into a failure.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/threads.h"

namespace soundtest {

constexpr std::uint32_t kHangMilliseconds = 60000;

// Polls `done` every millisecond until it returns true; false if a minute went by first.
template <typename Done>
bool WaitUntil(Done done) {
    const std::uint32_t start = platform::MillisecondsSinceStart();
    while (!done()) {
        if (platform::MillisecondsSinceStart() - start > kHangMilliseconds) return false;
        platform::SleepMilliseconds(1);
    }
    return true;
}

}  // namespace soundtest
