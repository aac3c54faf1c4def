// The start-up report of the library version, the operating system and the processor.
// Linux is not in the table of known systems: the report names it as it is and the code
// stays that of an unknown system.
#include "system/sysinfo.h"

#include "platform/sysinfo.h"
#include "system/base_util.h"
#include "system/log.h"
#include "system/message_pump.h"

SystemInfo g_systemInfo;

namespace {

constexpr const char* kLibraryVersion = "1.01a";

constexpr std::uint32_t kTscBit = 1u << 4;
constexpr std::uint32_t kMmxBit = 1u << 23;
constexpr std::uint32_t kSseBit = 1u << 25;
constexpr std::uint32_t kSse2Bit = 1u << 26;

// 0 no CPUID, 1 CPUID without MMX, 3 MMX, 4 and SSE, 5 and SSE2.
int FeatureLevel(const platform::CpuIdentity& cpu) {
    if (!cpu.hasCpuid) return 0;
    if (!(cpu.features & kMmxBit)) return 1;
    if (!(cpu.features & kSseBit)) return 3;
    if (!(cpu.features & kSse2Bit)) return 4;
    return 5;
}

// Ticks of the time-stamp counter over 100 ms of the millisecond clock.
std::uint64_t MeasureTimeStampCounter() {
    const std::uint64_t before = platform::ReadTimeStampCounter();
    const unsigned start = static_cast<unsigned>(QueryMilliseconds());
    // The difference is taken in 31 bits, so a clock that wraps still ends the wait.
    while (((static_cast<unsigned>(QueryMilliseconds()) - start) & 0x7FFFFFFFu) < 100) {
    }
    return platform::ReadTimeStampCounter() - before;
}

}  // namespace

int LogSystemInfo() {
    WriteLog("システムの情報を出力します\n");
    IndentLog();
    WriteLogFormat("ＱＶライブラリ Ver%s", kLibraryVersion);

    WriteLog("ＯＳ  ");
    const platform::OsDescription os = platform::DescribeOs();
    FormatString(g_systemInfo.osText, sizeof g_systemInfo.osText, "%s ( Build %d %s )",
                 os.name.c_str(), os.build, os.extra.c_str());
    WriteLogFormat("%s", g_systemInfo.osText);

    LogProcessorInfo(platform::IdentifyCpu());

    OutdentLog();
    return 0;
}

int LogProcessorInfo(const platform::CpuIdentity& cpu) {
    g_systemInfo.mmxUsable = 0;
    const int level = FeatureLevel(cpu);
    g_systemInfo.timeStampCounterUsable = (cpu.hasCpuid && (cpu.features & kTscBit)) ? 1 : 0;

    if (g_systemInfo.timeStampCounterUsable) {
        const std::uint64_t ticks = MeasureTimeStampCounter();
        const int megahertz = DoubleToInt(static_cast<double>(ticks) / 100000.0);
        g_systemInfo.cpuClock = ticks * 10;
        WriteLogFormat("ＣＰＵ動作速度：大体%.2fGHz",
                       static_cast<double>(static_cast<unsigned>(megahertz)) / 1000.0);
    }

    switch (level) {
        case 0:
            WriteLog("ＣＰＵＩＤ命令は使えません\n");
            break;
        case 1:
            WriteLog("ＭＭＸは使えません\n");
            break;
        default:
            WriteLog("ＭＭＸ命令を使用します\n");
            if (level >= 4) WriteLog("ＳＳＥ命令が使用可能です\n");
            if (level >= 5) WriteLog("ＳＳＥ２命令が使用可能です\n");
            g_systemInfo.mmxUsable = 1;
            break;
    }

    if (level > 0) {
        WriteLog("ＣＰＵベンダ：");
        for (int piece = 0; piece < 3; ++piece) {
            char text[5] = {};
            CopyBytes(text, cpu.vendor + piece * 4, 4);
            WriteLog(text);
        }
        WriteLog("\n");
        if (cpu.brand[0]) WriteLogFormat("ＣＰＵ名：%s", cpu.brand);
    }
    return 0;
}

int IsMmxAvailable() {
    return g_systemInfo.mmxUsable;
}

void SetMmxAvailable(int available) {
    g_systemInfo.mmxUsable = available ? 1 : 0;
}
