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

// -1 once the program must quit, else 0.
int PumpMessages();
int WaitWhileInactive();
int WaitMilliseconds(int milliseconds);
int QueryMilliseconds(int ignored = 0);
std::int64_t QueryMicroseconds(int useTimeStampCounter = 0);
int QueryLocalDateTime(DateTimeRecord* out);
