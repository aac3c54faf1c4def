// Monotonic clocks counted from process start: the stand-in for the millisecond timer and
// the performance counter. Starting at 0 keeps the library's 31-bit masks far from wrapping.
#pragma once

#include <cstdint>

namespace platform {

std::uint32_t MillisecondsSinceStart();
std::uint64_t MicrosecondsSinceStart();
// Ticks per second of MicrosecondsSinceStart (the performance-counter frequency).
constexpr std::uint64_t kMicrosecondTicksPerSecond = 1000000;

// Where both clocks read their microseconds since start. A test installs a clock of its own
// to decide when time passes; nullptr puts the steady clock back. Safe to call while other
// threads read the clocks; the source itself must be safe to call from any thread.
using ClockSource = std::uint64_t (*)();
void SetClockSource(ClockSource source);

}  // namespace platform
