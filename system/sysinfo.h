// The system information written to the log at start-up, and the facts later code branches
// on: the operating-system code, the time-stamp counter and MMX.
#pragma once

#include <cstdint>

#include "platform/sysinfo.h"

struct SystemInfo {
    int osCode = 0;  // the table's code; 0 also for a system the table does not know
    char osText[256] = {};
    std::uint64_t cpuClock = 0;  // time-stamp counter ticks per second
    int timeStampCounterUsable = 0;
    // A start-up value: every x86-64 processor has MMX; the CPUID test at start-up confirms it.
#if defined(__x86_64__) || defined(__i386__)
    int mmxUsable = 1;
#else
    int mmxUsable = 0;
#endif
};

extern SystemInfo g_systemInfo;

int LogSystemInfo();
// The processor part of the report: speed, features, vendor and name; sets the time-stamp
// counter and MMX flags from what the identification says.
int LogProcessorInfo(const platform::CpuIdentity& cpu);
int IsMmxAvailable();
// Sets the MMX flag, so tests can choose either loop family of the pixel code.
void SetMmxAvailable(int available);
