// Both clocks read std::chrono::steady_clock against one origin taken at static start-up.
#include "platform/clock.h"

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

}  // namespace

std::uint32_t MillisecondsSinceStart() {
    auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::uint64_t MicrosecondsSinceStart() {
    auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

}  // namespace platform
