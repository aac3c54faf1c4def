// A clock that only the test moves, in place of the library's monotonic clock while it lives.
// It starts at the real clock's reading, so values still count from process start. With a
// step, every reading also moves it on by that step: code that waits for time to pass (a
// pacing wait, the vertical blank, a close that gives up) then ends after a number of
// readings instead of after real time. Start it after StartLibrary when it holds still: the
// start-up's timer check waits for the clocks to move.
#pragma once

#include <cstdint>

namespace qvtest {

class TestClock {
public:
    explicit TestClock(std::uint64_t microsecondsPerReading = 0);
    // Puts the steady clock back.
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void AdvanceMilliseconds(std::uint32_t milliseconds);
    void AdvanceMicroseconds(std::uint64_t microseconds);
    // The time now, without moving it on.
    std::uint64_t Microseconds() const;
};

}  // namespace qvtest
