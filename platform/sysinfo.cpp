// uname for the system, sysinfo and /proc/meminfo for memory, cpuid and rdtsc on x86.
#include "platform/sysinfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>      // __get_cpuid
#include <x86intrin.h>  // __rdtsc
#define QV_X86 1
#endif

namespace platform {

OsDescription DescribeOs() {
    OsDescription os;
    struct utsname names {};
    // When uname fails, only the name is filled in: build stays 0 and extra stays empty.
    if (::uname(&names) != 0) {
        os.name = "Linux";
        return os;
    }
    os.name = std::string(names.sysname) + " " + names.release;
    // The version text starts with "#<build>".
    const char* hash = std::strchr(names.version, '#');
    // atoi reads the digits right after '#', so a version of "#1 SMP PREEMPT" gives 1; with no '#'
    // the build stays 0.
    if (hash) os.build = std::atoi(hash + 1);
    os.extra = names.machine;
    return os;
}

void QueryMemory(std::uint64_t* total, std::uint64_t* available) {
    struct sysinfo info {};
    std::uint64_t all = 0;
    std::uint64_t free = 0;
    if (::sysinfo(&info) == 0) {
        // The counts are in units of mem_unit, so they are widened to 64 bits before the multiply;
        // 2097152 units of 4096 bytes give 8 GiB.
        all = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
        free = static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
    }
    // MemAvailable counts reclaimable caches too, which is what "available" means to a user.
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, meminfo)) {
            unsigned long long kilobytes = 0;
            // Only the MemAvailable line matches, and its kB become bytes; without that line, free
            // keeps sysinfo's free RAM.
            if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
                free = kilobytes * 1024ull;
                break;
            }
        }
        std::fclose(meminfo);
    }
    // Either pointer may be null to skip that value; both come out 0 when neither source answers.
    if (total) *total = all;
    if (available) *available = free;
}

CpuIdentity IdentifyCpu() {
    CpuIdentity cpu;
#ifdef QV_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Without leaf 0, hasCpuid stays false and vendor, brand and features stay empty; leaf 0 gives
    // the highest standard leaf in a.
    if (!__get_cpuid(0, &a, &b, &c, &d)) return cpu;
    cpu.hasCpuid = true;
    // The 12 vendor characters come in EBX, EDX, ECX order; the 13th byte stays 0 from the
    // initialiser.
    std::memcpy(cpu.vendor + 0, &b, 4);
    std::memcpy(cpu.vendor + 4, &d, 4);
    std::memcpy(cpu.vendor + 8, &c, 4);
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d)) cpu.features = d;
    // Leaf 0x80000000 gives the highest extended leaf; the brand needs up to 0x80000004.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned r[4] = {};
            __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
            // Each of the three leaves gives 16 bytes, filling bytes 0 to 47.
            std::memcpy(cpu.brand + leaf * 16, r, 16);
        }
        // Terminates a brand that uses all 48 bytes.
        cpu.brand[48] = 0;
    }
#endif
    return cpu;
}

std::uint64_t ReadTimeStampCounter() {
#ifdef QV_X86
    return __rdtsc();
#else
    return 0;
#endif
}

}  // namespace platform
