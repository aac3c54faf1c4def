#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/threads.h"
#include "system/message_pump.h"
#include "system/mouse.h"
#include "system/sysinfo.h"
#include "system/window.h"
#include "tests/support/process_per_test.h"
#include "tests/support/test_clock.h"
#include "tests/support/wait_until.h"
#include "tests/system/window_support.h"

namespace pump_test {
namespace {

class PumpStarted : public qvtest::StartedLibrary {};

using platform::WindowMessageKind;
using qvtest::LogHas;
using qvtest::Post;

TEST_F(PumpStarted, TwelveMessagesAreHandledFiveFiveAndTwo) {
    for (int i = 0; i < 12; ++i) Post(WindowMessageKind::MouseWheel, 1);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(QueryMouseWheel(0), 5);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(QueryMouseWheel(0), 10);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(QueryMouseWheel(0), 12);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(QueryMouseWheel(0), 12);
}

TEST_F(PumpStarted, EventsNothingHandlesDoNotCountAgainstTheBudget) {
    // Key releases of keys that are not held: the window layer drops them.
    for (int i = 0; i < 8; ++i) platform::InjectKey(0x2C, false);
    for (int i = 0; i < 5; ++i) Post(WindowMessageKind::MouseWheel, 1);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(QueryMouseWheel(0), 5);
}

TEST_F(PumpStarted, AltEnterTogglesTheModeWhenMaximisingIsAllowed) {
    Post(WindowMessageKind::SysChar, 13);
    PumpMessagesLocked();
    PumpMessagesLocked();
    EXPECT_EQ(IsWindowMode(), 1);  // not allowed by default
    g_system.windowSettings.maximizeBoxAllowed = 1;
    Post(WindowMessageKind::SysChar, 13);
    PumpMessagesLocked();  // takes the request
    PumpMessagesLocked();  // acts on it
    EXPECT_EQ(IsWindowMode(), 0);
    Post(WindowMessageKind::SysChar, 13);
    PumpMessagesLocked();
    PumpMessagesLocked();
    EXPECT_EQ(IsWindowMode(), 1);
}

TEST_F(PumpStarted, QuitMessageEndsThePump) {
    Post(WindowMessageKind::Quit);
    EXPECT_EQ(PumpMessagesLocked(), -1);
    EXPECT_EQ(PumpMessagesLocked(), -1);
    EXPECT_EQ(IsQuitPending(), 1);
}

// Deactivation, then four more messages: five end a pass, which the pump must get past while
// the program is inactive.
void DeactivateForAWholePass() {
    Post(WindowMessageKind::Activate, 0);
    for (int i = 0; i < 4; ++i) Post(WindowMessageKind::MouseWheel, 1);
}

TEST_F(PumpStarted, InactivePumpReturnsOnlyAfterReactivation) {
    DeactivateForAWholePass();
    Post(WindowMessageKind::MouseWheel, 1);
    Post(WindowMessageKind::Activate, 1);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(IsAppActive(), 1);
    EXPECT_EQ(QueryMouseWheel(0), 5);
}

TEST_F(PumpStarted, InactivePumpStillAnswersAClose) {
    DeactivateForAWholePass();
    Post(WindowMessageKind::Close);
    EXPECT_EQ(PumpMessagesLocked(), -1);
    EXPECT_EQ(IsAppActive(), 0);
    EXPECT_EQ(g_system.windowClosed, 1);
}

// A message posted by another thread once the pump has taken every earlier one, as the window
// system would post it: the pump, inactive, goes on taking messages until it comes.
TEST_F(PumpStarted, InactivePumpTakesAReactivationPostedByAnotherThread) {
    DeactivateForAWholePass();
    std::thread poster([] {
        EXPECT_TRUE(qvtest::WaitUntil([] { return !qvtest::MessagesWaiting(); }));
        Post(WindowMessageKind::Activate, 1);
    });
    EXPECT_EQ(PumpMessagesLocked(), 0);
    poster.join();
    EXPECT_EQ(IsAppActive(), 1);
}

TEST_F(PumpStarted, AnotherThreadPumpsOnePassEvenWhileInactive) {
    Post(WindowMessageKind::Activate, 0);
    Post(WindowMessageKind::SysChar, 13);
    g_system.windowSettings.maximizeBoxAllowed = 1;
    int result = 1;
    std::thread other([&result] { result = PumpMessages(); });
    other.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(IsAppActive(), 0);
    // The mode toggle waits for the window's own thread.
    EXPECT_EQ(g_system.window.modeToggleRequest, 1);
    EXPECT_EQ(IsWindowMode(), 1);
    Post(WindowMessageKind::Activate, 1);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(PumpMessagesLocked(), 0);
    EXPECT_EQ(IsWindowMode(), 0);
}

TEST_F(PumpStarted, WaitMillisecondsReachesItsDeadlineAndPumps) {
    for (int milliseconds : {0, 3, 17, 25}) {
        for (int i = 0; i < 3; ++i) Post(WindowMessageKind::MouseWheel, 1);
        const std::int64_t start = QueryMicroseconds(0);
        EXPECT_EQ(WaitMilliseconds(milliseconds), 0);
        EXPECT_GE(QueryMicroseconds(0) - start, milliseconds * 1000) << milliseconds;
        // A wait of more than 4 ms pumps; a shorter one only spins.
        EXPECT_EQ(QueryMouseWheel(1), milliseconds > 4 ? 3 : 0) << milliseconds;
        PumpMessagesLocked();
        QueryMouseWheel(1);
    }
}

TEST_F(PumpStarted, WaitEndsEarlyPumpingOnceTheProgramMustQuit) {
    Post(WindowMessageKind::Close);
    const std::int64_t start = QueryMicroseconds(0);
    WaitMilliseconds(30);
    // Still waits out the deadline, spinning, but no longer pumps.
    EXPECT_GE(QueryMicroseconds(0) - start, 30000);
    EXPECT_EQ(IsQuitPending(), 1);
}

TEST(Clocks, MillisecondsAreNeverNegativeAndMicrosecondsAdvance) {
    const int first = QueryMilliseconds();
    EXPECT_GE(first, 0);
    const std::int64_t a = QueryMicroseconds(0);
    platform::SleepMilliseconds(2);
    EXPECT_GE(QueryMicroseconds(0) - a, 2000);
    EXPECT_GE(QueryMilliseconds(), first);
}

// How long a process has existed, from the kernel's record of its start.
std::int64_t ProcessAgeMilliseconds(const std::string& process) {
    std::ifstream stat("/proc/" + process + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces); the start time is field 22.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 22; ++number) fields >> field;
    const double startSeconds = std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSeconds = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    return static_cast<std::int64_t>((nowSeconds - startSeconds) * 1000.0);
}

// The age of the program this test runs in: a test runs in a process forked from the test
// program's own, whose start the library's clocks count from.
std::int64_t ProgramAgeMilliseconds() {
    const std::string parent = std::to_string(::getppid());
    std::error_code unreadable;
    if (std::filesystem::equivalent("/proc/self/exe", "/proc/" + parent + "/exe", unreadable)) {
        return ProcessAgeMilliseconds(parent);
    }
    return ProcessAgeMilliseconds("self");
}

TEST(Clocks, MillisecondClockCountsFromProcessStart) {
    // A clock counted from boot (as the window system's is) would be as old as the machine.
    // Read first, so a pause between the readings only makes the age larger; the margin is for
    // the kernel keeping the start in clock ticks.
    const int milliseconds = QueryMilliseconds();
    const std::int64_t age = ProgramAgeMilliseconds();
    EXPECT_LE(milliseconds, age + 50);
    EXPECT_GE(milliseconds, 0);
}

// Counter ticks as microseconds at the measured speed: count x 1000000 / ticks per second.
std::int64_t CounterMicroseconds(std::uint64_t ticks, std::uint64_t ticksPerSecond) {
    return static_cast<std::int64_t>(static_cast<unsigned __int128>(ticks) * 1000000 /
                                     ticksPerSecond);
}

TEST(Clocks, TimeStampCounterClockIsTheCounterAtItsMeasuredSpeed) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    if (!g_systemInfo.timeStampCounterUsable) QV_SKIP_LACKING("tsc", "no time-stamp counter");
    const std::uint64_t speed = g_systemInfo.cpuClock;
    // The reading lies between two counter readings taken around it.
    const std::uint64_t before = platform::ReadTimeStampCounter();
    const std::int64_t reading = QueryMicroseconds(1);
    const std::uint64_t after = platform::ReadTimeStampCounter();
    EXPECT_GE(reading, CounterMicroseconds(before, speed));
    EXPECT_LE(reading, CounterMicroseconds(after, speed));
    // The speed was counted over at least 99 ms of the clock, so it is at least 99% of the
    // counter's rate. That rate is at least the ticks of a span held inside a span of the
    // microsecond clock: a pause between readings only lowers this estimate.
    const std::int64_t outerStart = QueryMicroseconds(0);
    const std::uint64_t ticksStart = platform::ReadTimeStampCounter();
    platform::SleepMilliseconds(20);
    const std::uint64_t ticksEnd = platform::ReadTimeStampCounter();
    const std::int64_t outerEnd = QueryMicroseconds(0);
    const double leastRate = static_cast<double>(ticksEnd - ticksStart) * 1e6 /
                             static_cast<double>(outerEnd - outerStart);
    EXPECT_GE(static_cast<double>(speed), 0.98 * leastRate);
    EndLibrary();
}

TEST(Clocks, ProductAndQuotientOf128Bits) {
    struct Case {
        std::uint64_t a, b;
        std::uint32_t words[4];
    };
    const Case cases[] = {
        {~0ull, ~0ull, {1u, 0u, 0xFFFFFFFEu, 0xFFFFFFFFu}},
        {0, ~0ull, {0, 0, 0, 0}},
        {1ull << 63, 2, {0, 0, 1, 0}},
        {0x123456789ull, 1000000, {0xC7123440u, 0x115C71u, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint32_t words[4];
        MulU64To128(&c.a, &c.b, words);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(words[i], c.words[i]) << c.a << " word " << i;
        const unsigned __int128 expected = static_cast<unsigned __int128>(c.a) * c.b;
        if (c.b != 0) {
            std::uint64_t quotient = 0;
            DivU128By64(words, &c.b, &quotient);
            EXPECT_EQ(quotient, c.a);
            EXPECT_EQ(static_cast<std::uint64_t>(expected / c.b), c.a);
        }
    }
    // A divisor of 0 gives 0 instead of looping for ever.
    const std::uint32_t some[4] = {5, 0, 0, 0};
    const std::uint64_t zero = 0;
    std::uint64_t out = 99;
    DivU128By64(some, &zero, &out);
    EXPECT_EQ(out, 0u);
    // A quotient above 64 bits keeps its low 64 bits.
    const std::uint32_t big[4] = {0, 0, 0, 1};  // 2^96
    const std::uint64_t two = 2;
    DivU128By64(big, &two, &out);
    EXPECT_EQ(out, 0u);
    // Quotients that leave a remainder are truncated; the expected values are those of the
    // long division written out.
    struct Division {
        std::uint32_t numerator[4];
        std::uint64_t divisor, quotient;
    };
    const Division divisions[] = {
        {{7, 0, 0, 0}, 2, 3},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}, 1000000, 18446744073709ull},
        // 2^96 + 5 by 3: 26409387504754779197847983447, whose low 64 bits these are.
        {{5, 0, 0, 1}, 3, 0x5555555555555557ull},
        // (2^64 - 1) x 1000000 + 999999 by 1000000: the remainder is dropped.
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xF423Fu, 0}, 1000000, ~0ull},
        // The counter at 2^62 ticks, scaled at 3 GHz.
        {{0, 0, 0x3D090u, 0}, 3000000000ull, 1537228672809129ull},
    };
    for (const Division& d : divisions) {
        DivU128By64(d.numerator, &d.divisor, &out);
        EXPECT_EQ(out, d.quotient) << d.divisor;
    }
}

TEST(SystemInformation, BlockAppearsInTheLog) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    EndLibrary();
    const auto lines = qvtest::ReadLogLinesMasked(dir.File("Log.txt"));
    const std::string heading = platform::Cp932ToUtf8("システムの情報を出力します");
    size_t at = 0;
    while (at < lines.size() && lines[at].find(heading) == std::string::npos) ++at;
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at], "T:" + heading);
    EXPECT_EQ(lines[at + 1].rfind("T:\t" + platform::Cp932ToUtf8("ＱＶライブラリ Ver"), 0), 0u);
    EXPECT_EQ(lines[at + 2].rfind("T:\t" + platform::Cp932ToUtf8("ＯＳ  Linux "), 0), 0u);
    EXPECT_NE(lines[at + 2].find("( Build "), std::string::npos);
    EXPECT_EQ(g_systemInfo.osCode, 0);
#if defined(__x86_64__)
    EXPECT_EQ(IsMmxAvailable(), 1);
    EXPECT_TRUE(LogHas(dir, "ＭＭＸ命令を使用します"));
    EXPECT_TRUE(LogHas(dir, "ＣＰＵベンダ："));
#endif
    EXPECT_TRUE(LogHas(dir, "タイマーの精度を検査します"));
    EXPECT_TRUE(LogHas(dir, "パフォーマンスカウンターを使用します"));
}

}  // namespace
}  // namespace pump_test
