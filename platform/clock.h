// Monotonic clocks counted from process start: the stand-in for the millisecond timer and
// the performance counter. Starting at 0 keeps the library's 31-bit masks far from wrapping.
#pragma once

#include <cstdint>

namespace platform {

std::uint32_t MillisecondsSinceStart();
std::uint64_t MicrosecondsSinceStart();
// Ticks per second of MicrosecondsSinceStart (the performance-counter frequency).
constexpr std::uint64_t kMicrosecondTicksPerSecond = 1000000;

}  // namespace platform
