// The processor part of the start-up report, for processors of every feature level.
#include "system/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/system_state.h"
#include "tests/support/process_per_test.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_clock.h"

namespace sysinfo_test {
namespace {

// Bit positions in the processor identification feature word: time-stamp counter, MMX, SSE, SSE2.
constexpr std::uint32_t kTsc = 1u << 4;
constexpr std::uint32_t kMmx = 1u << 23;
constexpr std::uint32_t kSse = 1u << 25;
constexpr std::uint32_t kSse2 = 1u << 26;

// Vendor is always "GenuineIntel"; the brand copy takes at most sizeof brand − 1 bytes.
platform::CpuIdentity Cpu(bool hasCpuid, std::uint32_t features, const char* brand) {
    platform::CpuIdentity cpu;
    cpu.hasCpuid = hasCpuid;
    cpu.features = features;
    std::memcpy(cpu.vendor, "GenuineIntel", 12);
    std::strncpy(cpu.brand, brand, sizeof cpu.brand - 1);
    return cpu;
}

// Log lines as written, in UTF-8, each after the masked time prefix.
std::vector<std::string> Expected(std::initializer_list<const char*> sjisLines) {
    std::vector<std::string> lines;
    // ReadLogLinesMasked gives each line as "T:" plus its UTF-8 text, so the Shift-JIS literals
    // are converted to match.
    for (const char* line : sjisLines) lines.push_back("T:" + platform::Cp932ToUtf8(line));
    return lines;
}

// Without the identification instruction only one line is written; with it, the vendor line always
// follows the feature lines, and a brand line appears only when the brand is non-empty.
TEST(ProcessorReport, EachFeatureLevelLogsItsLinesAndSetsItsFlags) {
    struct Case {
        platform::CpuIdentity cpu;
        std::vector<std::string> lines;
        int mmx;
    };
    const Case cases[] = {
        {Cpu(false, 0, ""), Expected({"ＣＰＵＩＤ命令は使えません"}), 0},
        {Cpu(true, 0, ""), Expected({"ＭＭＸは使えません", "ＣＰＵベンダ：GenuineIntel"}), 0},
        {Cpu(true, kMmx, "Old One"),
         Expected({"ＭＭＸ命令を使用します", "ＣＰＵベンダ：GenuineIntel", "ＣＰＵ名：Old One"}),
         1},
        // SSE2 counts only after SSE.
        {Cpu(true, kMmx | kSse2, ""),
         Expected({"ＭＭＸ命令を使用します", "ＣＰＵベンダ：GenuineIntel"}), 1},
        {Cpu(true, kMmx | kSse, ""),
         Expected(
             {"ＭＭＸ命令を使用します", "ＳＳＥ命令が使用可能です", "ＣＰＵベンダ：GenuineIntel"}),
         1},
        {Cpu(true, kMmx | kSse | kSse2, "New One"),
         Expected({"ＭＭＸ命令を使用します", "ＳＳＥ命令が使用可能です",
                   "ＳＳＥ２命令が使用可能です", "ＣＰＵベンダ：GenuineIntel",
                   "ＣＰＵ名：New One"}),
         1},
    };
    qvtest::ScratchDir scratch;
    g_system.startDirectory = platform::FromHostName(scratch.path());
    for (const Case& c : cases) {
        // Restarting the log per case leaves only that case's lines in Log.txt.
        StartLogFile();
        // The flag starts opposite to the expected value, so a match shows LogProcessorInfo set
        // it.
        SetMmxAvailable(1 - c.mmx);
        EXPECT_EQ(LogProcessorInfo(c.cpu), 0);
        EXPECT_EQ(qvtest::ReadLogLinesMasked(scratch.File("Log.txt")), c.lines) << c.cpu.features;
        EXPECT_EQ(IsMmxAvailable(), c.mmx) << c.cpu.features;
        // No case sets the counter bit, so the counter stays unusable.
        EXPECT_EQ(g_systemInfo.timeStampCounterUsable, 0);
    }
}

TEST(ProcessorReport, CounterWithoutCpuidIsNeverUsedForMicroseconds) {
    qvtest::ScratchDir scratch;
    g_system.startDirectory = platform::FromHostName(scratch.path());
    StartLogFile();
    g_system.started = 1;
    // The counter bit alone means nothing without the identification instruction.
    LogProcessorInfo(Cpu(false, kTsc | kMmx, ""));
    EXPECT_EQ(g_systemInfo.timeStampCounterUsable, 0);
    // If readings came from the counter, one tick per microsecond would make them far from equal.
    g_systemInfo.cpuClock = 1;  // would make counter-based readings absurdly large
    qvtest::TestClock clock;
    EXPECT_EQ(QueryMicroseconds(1), QueryMicroseconds(0));
    // Restores the flag so later tests see the library as not started.
    g_system.started = 0;
}

TEST(ProcessorReport, CounterSpeedIsMeasuredAndLoggedFirst) {
    qvtest::ScratchDir scratch;
    g_system.startDirectory = platform::FromHostName(scratch.path());
    StartLogFile();
    // A zero reading means no usable counter on this machine, so the test is skipped.
    if (platform::ReadTimeStampCounter() == 0) QV_SKIP_LACKING("tsc", "no time-stamp counter");
    LogProcessorInfo(Cpu(true, kTsc | kMmx, ""));
    EXPECT_EQ(g_systemInfo.timeStampCounterUsable, 1);
    // At least 100 ms of counting at well over 10 MHz.
    EXPECT_GT(g_systemInfo.cpuClock, 10000000u);
    const auto lines = qvtest::ReadLogLinesMasked(scratch.File("Log.txt"));
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 returns 0 only when the line starts with the speed prefix.
    EXPECT_EQ(lines[0].rfind("T:" + platform::Cp932ToUtf8("ＣＰＵ動作速度：大体"), 0), 0u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "GHz");
}

}  // namespace
}  // namespace sysinfo_test
