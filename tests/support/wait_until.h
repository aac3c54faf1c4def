// Waiting for something that another thread, a socket or the kernel brings about. The
// condition is tried again and again (a try may do the work itself, such as pumping), never
// for a time guessed to be enough; the only bound turns a hang into a failure and lies far
// beyond any slow machine. It is kept on the monotonic clock itself, not the library's, so a
// test clock cannot stop it. (POSIX time calls: <chrono> does not build with the system's
// execution character set.)
#pragma once

#include <time.h>

namespace qvtest {

constexpr int kHangGuardSeconds = 60;

inline double MonotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// True once `done` holds; false only when the hang guard ran out.
template <typename Done>
bool WaitUntil(Done done) {
    const double giveUp = MonotonicSeconds() + kHangGuardSeconds;
    while (!done()) {
        if (MonotonicSeconds() > giveUp) return false;
        // Leaves the core to the thread being waited for when the machine is busy.
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace qvtest
