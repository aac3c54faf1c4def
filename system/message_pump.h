// The per-frame message pump, waits and clocks.
#pragma once

#include <cstdint>

// Six ints: year, month, day, hour, minute, second.
struct DateTimeRecord {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// -1 once the program must quit, else 0. At most five window messages a call while the window
// is active; while it is inactive the call waits until it is active again or must quit.
int PumpMessages();
int WaitWhileInactive();
// Sleeps (pumping) until 4 ms before the deadline, sleeps on until 1 ms is left, then spins to it.
int WaitMilliseconds(int milliseconds);
// Milliseconds since the process started, in 31 bits.
int QueryMilliseconds(int ignored = 0);
std::int64_t QueryMicroseconds(int useTimeStampCounter = 0);
int QueryLocalDateTime(DateTimeRecord* out);

// Exact 64 x 64 -> 128-bit product, as four 32-bit words from low to high.
void MulU64To128(const std::uint64_t* a, const std::uint64_t* b, std::uint32_t out[4]);
// The low 64 bits of the 128-bit numerator divided by the divisor; 0 for a divisor of 0.
void DivU128By64(const std::uint32_t numerator[4], const std::uint64_t* divisor,
                 std::uint64_t* out);
