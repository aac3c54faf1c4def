// The system information written to the log at start-up, and the facts later code branches
// on: the operating-system code, the time-stamp counter and MMX.
#pragma once

#include <cstdint>

struct SystemInfo {
    int osCode = 0;  // the table's code; 0 also for a system the table does not know
    char osText[256] = {};
    std::uint64_t cpuClock = 0;  // time-stamp counter ticks per second
    int timeStampCounterUsable = 0;
    int mmxUsable = 0;
};

extern SystemInfo g_systemInfo;

int LogSystemInfo();
int IsMmxAvailable();
