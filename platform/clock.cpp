// Both clocks read std::chrono::steady_clock against one origin taken at static start-up,
// unless a test has put a source of its own in its place.
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

// Taken on first use, so a clock read from another file's static constructor still counts
// from an origin that exists; the variable below takes it at static start-up otherwise.
std::chrono::steady_clock::time_point ProcessStart() {
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return origin;
}

const std::chrono::steady_clock::time_point g_takeOriginAtStart = ProcessStart();

// Null unless a test installed a source: the sound thread and the file readers read the
// clocks too, so the switch is atomic.
std::atomic<ClockSource> g_source{nullptr};

std::uint64_t ReadMicroseconds() {
    if (const ClockSource source = g_source.load(std::memory_order_acquire)) return source();
    const auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

}  // namespace

std::uint32_t MillisecondsSinceStart() {
    return static_cast<std::uint32_t>(ReadMicroseconds() / 1000);
}

std::uint64_t MicrosecondsSinceStart() {
    return ReadMicroseconds();
}

void SetClockSource(ClockSource source) {
    g_source.store(source, std::memory_order_release);
}

}  // namespace platform
