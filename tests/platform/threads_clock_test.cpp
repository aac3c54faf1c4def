// Threads, manual-reset events and the clocks that count from process start.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_clock.h"
#include "tests/support/wait_until.h"

namespace threads_clock_test {

// Four std::threads each write their id into a slot of their own, and the main thread reads the
// slots only after joining them, so no lock is needed. The set starts with the main thread's id,
// so it ends with 5 entries only if all five ids differ; any repeat would shrink it.
TEST(Threads, EachThreadHasItsOwnStableNonZeroId) {
    const platform::ThreadId mine = platform::CurrentThreadId();
    EXPECT_EQ(platform::CurrentThreadId(), mine);
    std::set<platform::ThreadId> ids = {mine};
    std::vector<std::thread> threads;
    std::vector<platform::ThreadId> seen(4);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = platform::CurrentThreadId(); });
    for (auto& thread : threads) thread.join();
    for (platform::ThreadId id : seen) {
        EXPECT_NE(id, 0u);
        // The cast makes an id with every bit set compare as -1, so both zero and that value are
        // rejected.
        EXPECT_NE(static_cast<int>(id), -1);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 5u);
}

// WaitFor returns false once its timeout runs out on an unset event and true when the event is
// set. A timeout of 0 only checks the state and does not wait.
TEST(Threads, ManualResetEventStaysSetUntilReset) {
    platform::ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(20));
    event.Set();
    // Every wait passes until someone resets it, not just the first.
    event.Wait();
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_TRUE(event.IsSet());
    // After Reset, even a zero-length wait reports the event as unset.
    event.Reset();
    EXPECT_FALSE(event.WaitFor(0));

    // A set made before the other thread starts waiting is not lost.
    std::atomic<int> woken{0};
    platform::Thread waiter;
    // Set comes before Start, so the thread's first Wait finds the event already set. If that set
    // were lost, Wait would never return and Join would block the test.
    event.Set();
    waiter.Start([&] {
        event.Wait();
        woken = 1;
    });
    // Join returns only after the body has finished, so woken can be read with no further wait,
    // and IsRunning must then be false.
    waiter.Join();
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(waiter.IsRunning());
}

TEST(Threads, SetWakesEveryWaiter) {
    platform::ManualResetEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++woken;
        });
    // WaitUntil polls until all three threads are blocked inside Wait. Setting the event earlier
    // would let a thread find it already set, so waking would not be tested. If the count never
    // reaches 3, the ASSERT ends the test.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return event.CountWaiters() == 3; }));
    EXPECT_EQ(woken, 0);
    // One Set must release all three waiters; the joins below would block forever if any stayed
    // asleep.
    event.Set();
    for (auto& thread : waiters) thread.join();
    EXPECT_EQ(woken, 3);
}

TEST(Clock, CountsFromProcessStartInMillisecondsAndMicroseconds) {
    // The readings run micro, milli, then milli, micro, so each pair brackets the other. For
    // example, micro0 = 12345678 gives 12345, and milli0, read later, can be no less than that if
    // both clocks count from one origin and truncate.
    const std::uint64_t micro0 = platform::MicrosecondsSinceStart();
    const std::uint32_t milli0 = platform::MillisecondsSinceStart();
    platform::SleepMilliseconds(30);
    const std::uint32_t milli1 = platform::MillisecondsSinceStart();
    const std::uint64_t micro1 = platform::MicrosecondsSinceStart();
    // Both differences are unsigned, and later readings are never smaller, so they measure the 30
    // ms sleep.
    EXPECT_GE(milli1 - milli0, 30u);
    EXPECT_GE(micro1 - micro0, 30000u);
    // Both clocks share one origin: the millisecond value is the microsecond value / 1000.
    EXPECT_LE(micro0 / 1000, milli0);
    EXPECT_LE(milli1, micro1 / 1000);
    // The origin is the process start, not the machine's: a test program is seconds old.
    EXPECT_LT(milli0, 600000u);
    EXPECT_EQ(platform::kMicrosecondTicksPerSecond, 1000000u);
}

TEST(Clock, ATestClockStandsInForBothReadingsUntilItGoes) {
    {
        // While the TestClock exists, both readings come from it, and reading does not move it.
        // AdvanceMicroseconds moves both together, with milliseconds still being microseconds /
        // 1000. For example, 9000 µs plus 2500 reads 11500 µs and 11 ms.
        qvtest::TestClock clock;
        const std::uint64_t micro = platform::MicrosecondsSinceStart();
        EXPECT_EQ(platform::MicrosecondsSinceStart(), micro);  // held still
        EXPECT_EQ(platform::MillisecondsSinceStart(), micro / 1000);
        clock.AdvanceMicroseconds(2500);
        EXPECT_EQ(platform::MicrosecondsSinceStart(), micro + 2500);
        EXPECT_EQ(platform::MillisecondsSinceStart(), (micro + 2500) / 1000);
    }
    {
        // Built with 700, the clock moves 700 µs with each reading. The second microsecond read
        // sees first + 700 and the millisecond read sees first + 1400, so it counts as a step too.
        // After these three readings the clock stands at first + 2100.
        qvtest::TestClock stepping(700);
        const std::uint64_t first = platform::MicrosecondsSinceStart();
        EXPECT_EQ(platform::MicrosecondsSinceStart(), first + 700);
        EXPECT_EQ(platform::MillisecondsSinceStart(), (first + 1400) / 1000);
        EXPECT_EQ(stepping.Microseconds(), first + 2100);
    }
    // The steady clock is back: it moves by itself.
    const std::uint64_t before = platform::MicrosecondsSinceStart();
    // The reading passes `before` only if the steady clock is back; a clock still held by a
    // TestClock would make WaitUntil give up.
    EXPECT_TRUE(qvtest::WaitUntil([&] { return platform::MicrosecondsSinceStart() > before; }));
}

TEST(Process, ExitNowEndsWithTheCodeAndFlushesBufferedFiles) {
    qvtest::ScratchDir scratch;
    const std::string path = scratch.File("out.txt");
    // The body runs in a child process. The file gets a full 4096-byte buffer, so the text stays
    // in memory until the stream is flushed. An exit code of -1 shows up as 255, its low eight
    // bits. The parent reads the file after the child has ended, so the check passes only if
    // ExitProcessNow flushed the stdio buffers.
    EXPECT_EXIT(
        {
            std::FILE* file = std::fopen(path.c_str(), "w");
            static char buffer[4096];
            std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
            std::fputs("still in the buffer", file);
            platform::ExitProcessNow(-1);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(qvtest::ReadFileBytes(path), "still in the buffer");
}

}  // namespace threads_clock_test
