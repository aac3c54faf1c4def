// Both clocks read std::chrono::steady_clock against one origin taken at static start-up.
#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

}  // namespace

std::uint32_t MillisecondsSinceStart() {
    auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::uint64_t MicrosecondsSinceStart() {
    auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

}  // namespace platform
