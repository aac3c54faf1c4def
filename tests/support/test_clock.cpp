// The test clock's time is shared with whichever thread reads the library's clock (the sound
// thread, file readers), so it is kept in atomics.
#include "tests/support/test_clock.h"

#include <atomic>
#include <cstdlib>

#include "platform/clock.h"

namespace qvtest {
namespace {

std::atomic<std::uint64_t> g_now{0};
std::atomic<std::uint64_t> g_step{0};
std::atomic<bool> g_installed{false};

std::uint64_t ReadAndStep() {
    return g_now.fetch_add(g_step.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace

TestClock::TestClock(std::uint64_t microsecondsPerReading) {
    // Two at once would fight over one clock.
    if (g_installed.exchange(true)) std::abort();
    g_now.store(platform::MicrosecondsSinceStart());
    g_step.store(microsecondsPerReading);
    platform::SetClockSource(ReadAndStep);
}

TestClock::~TestClock() {
    platform::SetClockSource(nullptr);
    g_installed.store(false);
}

void TestClock::AdvanceMilliseconds(std::uint32_t milliseconds) {
    AdvanceMicroseconds(std::uint64_t{milliseconds} * 1000);
}

void TestClock::AdvanceMicroseconds(std::uint64_t microseconds) {
    g_now.fetch_add(microseconds);
}

std::uint64_t TestClock::Microseconds() const {
    return g_now.load();
}

}  // namespace qvtest
