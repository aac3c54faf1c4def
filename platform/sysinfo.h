// Facts about the machine for the start-up report: the operating system, memory, the
// processor's identification and its time-stamp counter.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct OsDescription {
    std::string name;   // e.g. "Linux 6.1.0-18-amd64"
    int build = 0;      // the kernel's build number
    std::string extra;  // the machine, e.g. "x86_64"
};

OsDescription DescribeOs();

// Physical memory in bytes.
void QueryMemory(std::uint64_t* total, std::uint64_t* available);

struct CpuIdentity {
    bool hasCpuid = false;
    char vendor[13] = {};        // leaf 0: EBX, EDX, ECX
    char brand[49] = {};         // leaves 0x80000002-4, empty when not reported
    std::uint32_t features = 0;  // leaf 1 EDX
};

CpuIdentity IdentifyCpu();
// The processor's time-stamp counter; 0 on machines without one.
std::uint64_t ReadTimeStampCounter();

}  // namespace platform
