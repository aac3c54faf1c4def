// Start and end sequences, their failure paths, the library lock and the fatal exit.
#include "system/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "system/alloc.h"
#include "system/library_steps.h"
#include "system/log.h"
#include "system/system_state.h"
#include "system/upper_layer_calls.h"
#include "system/window.h"
#include "tests/support/scratch_dir.h"

namespace library_test {
namespace {

// Every step of another component replaced by a recorder, so the order can be read back and
// chosen steps made to fail.
std::vector<std::string> g_calls;
// Name of the one recorder that should report failure; empty means every step succeeds.
std::string g_failingStep;
// Modes handed out by the count and query steps; only the full-screen tests fill it.
std::vector<DisplayModeRecord> g_modes;
// The defaults give a 32-bit desktop, a 16-bit colour request and permission for the hardware
// path; tests that change them put these values back.
int g_desktopDepth = 32;
int g_colorDepth = 16;
int g_hardwareAllowed = 1;

// Logs the step and fails it with -1 only when its name matches g_failingStep, so any single step
// of the sequence can be made to fail.
int Record(const char* name) {
    g_calls.push_back(name);
    return g_failingStep == name ? -1 : 0;
}

// Steps that only answer questions (mode query, hardware permission, colour depths) do not record,
// so they never appear in the expected lists.
void InstallRecorders() {
    // The start sequence asks graphics for the mode size through the upper-layer calls.
    g_upperLayerCalls.queryGraphModeSize = [](int* w, int* h) {
        *w = 640;
        *h = 480;
        return Record("queryGraphModeSize");
    };
    LibrarySteps& s = g_librarySteps;
    s.countDisplayModes = [] {
        Record("countDisplayModes");
        return static_cast<int>(g_modes.size());
    };
    s.queryDisplayMode = [](int i) { return g_modes[static_cast<size_t>(i)]; };
    s.isHardwareUseAllowed = [] { return g_hardwareAllowed; };
    // The real window mode is updated as well, so the library sees the switch it asked for.
    s.changeWindowMode = [](int mode) {
        g_system.windowMode = mode;
        return Record(mode ? "changeWindowMode(1)" : "changeWindowMode(0)");
    };
    s.buildYuvToRgbTables = [] { return Record("buildYuvToRgbTables"); };
    s.startArchives = [] { return Record("startArchives"); };
    s.setupFileFunctions = [] { return Record("setupFileFunctions"); };
    // The real log is started here so that the tests have log lines to read; this step never
    // fails.
    s.startLogFile = [] {
        Record("startLogFile");
        StartLogFile();
        return 0;
    };
    s.queryDesktopColorDepth = [] { return g_desktopDepth; };
    s.queryColorDepth = [] { return g_colorDepth; };
    s.logSystemInfo = [] { return Record("logSystemInfo"); };
    s.fillStreamOpSets = [] { return Record("fillStreamOpSets"); };
    s.resetRestoreCallback = [] { return Record("resetRestoreCallback"); };
    s.createMainWindow = [] { return Record("createMainWindow"); };
    s.startInputSystem = [] { return Record("startInputSystem"); };
    s.initSoundSystem = [] { return Record("initSoundSystem"); };
    s.startGraphicsSystem = [] { return Record("startGraphicsSystem"); };
    s.startCharCodeBuffer = [] { return Record("startCharCodeBuffer"); };
    s.forceMainWindowForeground = [] { return Record("forceMainWindowForeground"); };
    s.startScreenLog = [] { return Record("startScreenLog"); };
    // Only -2 and -4 are expected, so any other target is also recorded as -4.
    s.changeDrawTarget = [](int target) {
        return Record(target == -2 ? "changeDrawTarget(-2)" : "changeDrawTarget(-4)");
    };
    s.startModelSystem = [] { return Record("startModelSystem"); };
    s.releaseScreenLogFont = [] { return Record("releaseScreenLogFont"); };
    s.endNetworkSystem = [] { return Record("endNetworkSystem"); };
    s.stopMusicFile = [] { return Record("stopMusicFile"); };
    s.endModelSystem = [] { return Record("endModelSystem"); };
    s.endGraphicsSystem = [] { return Record("endGraphicsSystem"); };
    s.endInputSystem = [] { return Record("endInputSystem"); };
    s.endSoundSystem = [] { return Record("endSoundSystem"); };
    s.destroyMainWindow = [] { return Record("destroyMainWindow"); };
    s.resetSoftImages = [] { return Record("resetSoftImages"); };
    // The default pump returns -1, which lets the end sequence finish after a single pump.
    s.pumpMessages = [] {
        Record("pumpMessages");
        return -1;
    };
    s.endArchives = [] { return Record("endArchives"); };
    // dumpAllocations returns nothing, so it cannot be made to fail.
    s.dumpAllocations = [] { Record("dumpAllocations"); };
}

// Expected start order with window mode on and no switch set. queryGraphModeSize and
// countDisplayModes record but are not listed, so they must not run in that case.
const std::vector<std::string> kStartSteps = {
    "buildYuvToRgbTables", "startArchives",        "setupFileFunctions",   "startLogFile",
    "logSystemInfo",       "fillStreamOpSets",     "resetRestoreCallback", "createMainWindow",
    "startInputSystem",    "initSoundSystem",      "startGraphicsSystem",  "startCharCodeBuffer",
    "startScreenLog",      "changeDrawTarget(-2)", "changeDrawTarget(-4)", "startModelSystem"};

// Expected end order. dumpAllocations comes last, so a test that installs the real dump compares
// against all entries but the last.
const std::vector<std::string> kEndSteps = {
    "releaseScreenLogFont", "endNetworkSystem", "stopMusicFile",  "endModelSystem",
    "endGraphicsSystem",    "endInputSystem",   "endSoundSystem", "destroyMainWindow",
    "resetSoftImages",      "pumpMessages",     "endArchives",    "dumpAllocations"};

// a is taken by value, so the caller's vector is left unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A thread that queues for the lock (returning once it waits) and notes when it got in.
std::thread QueueForTheLock(std::atomic<bool>& entered) {
    // The waiter count is read before the thread starts, so the spin below waits for this thread's
    // own arrival rather than an earlier waiter's.
    const int waiting = CountLibraryLockWaiters();
    std::thread other([&entered] {
        // This blocks while the caller holds the lock. entered is captured by reference, so the
        // caller must join before that flag goes out of scope.
        LockLibrary();
        entered = true;
        UnlockLibrary();
    });
    while (CountLibraryLockWaiters() <= waiting) std::this_thread::yield();
    return other;
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder globals are shared by all tests, so they are cleared and the recorders put
        // back before each test.
        g_calls.clear();
        g_failingStep.clear();
        g_modes.clear();
        InstallRecorders();
    }
    void TearDown() override {
        // Puts back the system's own step table, undoing the recorders and any step a test swapped
        // in.
        ResetLibrarySteps();
        g_upperLayerCalls = savedCalls_;
    }
    std::vector<std::string> Lines() { return qvtest::ReadLogLinesMasked(scratch.File("Log.txt")); }

    qvtest::ScratchDir scratch;
    // Copied when the fixture is built, before SetUp replaces queryGraphModeSize, and put back in
    // TearDown.
    const UpperLayerCalls savedCalls_ = g_upperLayerCalls;
};

}  // namespace

TEST_F(LibraryTest, StartAndEndRunEveryStepInOrderAndLogExactly) {
    // The real dump replaces the recorder so that its report reaches the log, which is why the end
    // sequence below lacks the dumpAllocations entry.
    g_librarySteps.dumpAllocations = DumpAllocations;
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(g_system.started, 1);
    EXPECT_EQ(g_system.starting, 0);
    EXPECT_EQ(g_calls, kStartSteps);
    // The start directory ends up as the scratch directory, the same place Lines reads the log
    // from.
    EXPECT_EQ(platform::ToHostPath(g_system.startDirectory), scratch.path());

    g_calls.clear();
    ASSERT_EQ(EndLibrary(), 0);
    EXPECT_EQ(g_system.started, 0);
    std::vector<std::string> endWithoutDump(kEndSteps.begin(), kEndSteps.end() - 1);
    EXPECT_EQ(g_calls, endWithoutDump);

    // Only the COM lines and the dump report reach the log, since every other step is a recorder;
    // each line carries the T: prefix.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           qvtest::Utf8(u8"T:ＣＯＭの初期化... 成功しました"),
                           qvtest::Utf8(u8"T:ＣＯＭを終了... 完了"),
                           "T:",
                           "T:Alloc memory dump",
                           "T:\tTotal size:0(0.000kb)  Alloc num:0",
                           "T:",
                       }));
}

TEST_F(LibraryTest, SecondStartAndEarlyEndDoNothing) {
    // An end before any start runs no step and still returns 0.
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(StartLibrary(), 0);
    g_calls.clear();
    // A second start while already started runs nothing, and so does a second end.
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(EndLibrary(), 0);
    g_calls.clear();
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_TRUE(g_calls.empty());
    // A start after a completed end runs the whole sequence again.
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_EQ(g_calls, kStartSteps);
    EndLibrary();
}

TEST_F(LibraryTest, FailingStepUndoesWhatStartedInOrder) {
    struct Case {
        const char* failing;
        size_t stepsBeforeUndo;  // start steps run, the failing one included
    };
    const Case cases[] = {
        {"createMainWindow", 8}, {"startInputSystem", 9}, {"startGraphicsSystem", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        g_calls.clear();
        g_failingStep = c.failing;
        EXPECT_EQ(StartLibrary(), -1);
        EXPECT_EQ(g_system.started, 0);
        // Both flags are clear afterwards, which is what lets a later start run the whole sequence
        // again.
        EXPECT_EQ(g_system.starting, 0);
        std::vector<std::string> start(kStartSteps.begin(),
                                       kStartSteps.begin() + static_cast<long>(c.stepsBeforeUndo));
        // The end list includes dumpAllocations here because this test keeps its recorder.
        EXPECT_EQ(g_calls, Concat(start, kEndSteps));
    }
}

TEST_F(LibraryTest, SoundFailureIsIgnored) {
    // A failing sound start is recorded but neither stops the start nor triggers the undo.
    g_failingStep = "initSoundSystem";
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_EQ(g_calls, kStartSteps);
    EndLibrary();
}

TEST_F(LibraryTest, SwitchesLeaveStepsOut) {
    // noGraphics also drops startModelSystem, while both changeDrawTarget steps still run. The
    // switches are reset at the end because g_preStart outlasts the fixture.
    g_preStart.noSound = 1;
    g_preStart.noGraphics = 1;
    g_preStart.noInput = 1;
    EXPECT_EQ(StartLibrary(), 0);
    std::vector<std::string> expected;
    for (const std::string& step : kStartSteps) {
        if (step != "initSoundSystem" && step != "startGraphicsSystem" &&
            step != "startModelSystem" && step != "startInputSystem")
            expected.push_back(step);
    }
    EXPECT_EQ(g_calls, expected);
    EndLibrary();
    g_preStart = PreStartSwitches{};
}

TEST_F(LibraryTest, TwentyFourBitDesktopInWindowModeIsRefused) {
    g_desktopDepth = 24;
    // A 24-bit desktop is refused right after the log starts and before any window exists, so no
    // end step runs either.
    EXPECT_EQ(StartLibrary(), -1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"buildYuvToRgbTables", "startArchives",
                                                 "setupFileFunctions", "startLogFile"}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{qvtest::Utf8(
                           u8"T:ＱＶライブラリは２４ビットカラーモードに対応していません")}));
    g_desktopDepth = 32;
    g_colorDepth = 24;  // asking for 24-bit colour is refused in any mode
    g_calls.clear();
    EXPECT_EQ(StartLibrary(), -1);
    // The colour-depth refusal stops after the same four steps.
    EXPECT_EQ(g_calls.size(), 4u);
    g_colorDepth = 16;
}

TEST_F(LibraryTest, FullScreenFallsBackToWindowWithoutAMatchingMode) {
    struct Case {
        std::vector<DisplayModeRecord> modes;
        int hardwareAllowed;
        int width;
        int expectedWindowMode;
    };
    // Each width maps to a 4:3 size, 640 by 480 or 320 by 240. A mode counts as matching when its
    // width and height agree.
    const Case cases[] = {
        {{{800, 600, 32, 60}}, 1, 640, 1},
        {{{640, 480, 16, 75}}, 1, 640, 0},  // bits and refresh rate are not compared
        {{}, 1, 320, 0},                    // 320 by 240 is emulated with the hardware path
        {{}, 0, 320, 1},
    };
    for (const Case& c : cases) {
        g_modes = c.modes;
        g_hardwareAllowed = c.hardwareAllowed;
        const int width = c.width;
        // The width reaches the lambda through a static, so the lambda needs no capture.
        static int s_width;
        s_width = width;
        g_upperLayerCalls.queryGraphModeSize = [](int* w, int* h) {
            *w = s_width;
            *h = s_width * 3 / 4;
            return 0;
        };
        // Each case asks for full screen; the start switches back to window mode when nothing
        // fits.
        g_system.windowMode = 0;
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(g_system.windowMode, c.expectedWindowMode) << width;
        EndLibrary();
    }
    g_hardwareAllowed = 1;
}

TEST_F(LibraryTest, FullScreenBringsTheWindowToTheFront) {
    // A matching 640 by 480 mode keeps the start in full screen, which adds the foreground step.
    g_modes = {{640, 480, 32, 60}};
    g_system.windowMode = 0;
    ASSERT_EQ(StartLibrary(), 0);
    auto it = std::find(g_calls.begin(), g_calls.end(), "forceMainWindowForeground");
    ASSERT_NE(it, g_calls.end());
    EXPECT_EQ(*(it - 1), "startCharCodeBuffer");
    EndLibrary();
    // Put back so that later whole-sequence comparisons run in window mode.
    g_system.windowMode = 1;
}

TEST(LibraryLock, ReentryNeedsAsManyReleases) {
    // Three entries by the same thread; the lock is held until three releases.
    LockLibrary();
    LockLibrary();
    LockLibrary();
    std::atomic<bool> entered{false};
    std::thread other = QueueForTheLock(entered);
    UnlockLibrary();
    UnlockLibrary();
    // Still ours: taking it again does not queue behind the other thread, which would have
    // been in and out by then had the lock been let go.
    LockLibrary();
    EXPECT_FALSE(entered);
    // Two releases bring the count from two down to zero, which lets the queued thread in.
    UnlockLibrary();
    UnlockLibrary();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(LibraryLock, WaitersGetTheLockInTheOrderTheyQueued) {
    constexpr int kThreads = 6;
    std::vector<int> order;
    std::mutex orderLock;
    LockLibrary();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &order, &orderLock] {
            LockLibrary();
            {
                std::lock_guard<std::mutex> hold(orderLock);
                order.push_back(i);
            }
            LockLibrary();  // re-entry by a former waiter
            UnlockLibrary();
            UnlockLibrary();
        });
        while (CountLibraryLockWaiters() < i + 1) std::this_thread::yield();
    }
    // A newcomer finding the lock free but others queued must queue behind them.
    UnlockLibrary();
    LockLibrary();
    // The main thread's entry is marked 100 and lands after all six.
    order.push_back(100);
    UnlockLibrary();
    for (auto& thread : threads) thread.join();
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 100};
    EXPECT_EQ(order, expected);
}

TEST_F(LibraryTest, FatalExitLogsEndsTheLibraryAndExitsWithMinusOne) {
    g_librarySteps.dumpAllocations = DumpAllocations;
    ASSERT_EQ(StartLibrary(), 0);
    // EXPECT_EXIT runs the call in a child process, where an exit code of -1 shows as 255; the log
    // the child wrote is read back here.
    EXPECT_EXIT(FatalExitFormat("fatal %s %d", "表示", 7), ::testing::ExitedWithCode(255), "");
    auto lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], qvtest::Utf8(u8"T:fatal 表示 7"));
    // The line feed FatalExit adds ends the message's line.
    EXPECT_EQ(lines[2], qvtest::Utf8(u8"T:ＣＯＭを終了... 完了"));
    EXPECT_EQ(lines.back(), "T:");
    // The parent process never ran the fatal exit, so its library is still started and is ended
    // here.
    EndLibrary();
}

TEST(LibraryFatal, FatalExitBeforeStartStillExits) {
    // With nothing started, FatalExit still ends the process with the same code.
    EXPECT_EXIT(FatalExit("nothing started"), ::testing::ExitedWithCode(255), "");
}

TEST_F(LibraryTest, FatalExitFormatCutsALongMessageAtACharacter) {
    std::string huge;
    for (int i = 0; i < 700; ++i) huge += "表";  // 1400 bytes: more than the 1024-byte buffer
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EXIT(FatalExitFormat("%s", huge.c_str()), ::testing::ExitedWithCode(255), "");
    auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    const std::string utf8Char = qvtest::Utf8(u8"表");
    // substr(2) drops the T: prefix.
    const std::string message = lines[1].substr(2);
    EXPECT_EQ(message.size() % utf8Char.size(), 0u);
    EXPECT_EQ(message.size() / utf8Char.size(), 511u);  // 1022 of the 1023 bytes
    // No '?' in the message means the cut did not split a character.
    EXPECT_EQ(message.find('?'), std::string::npos);
    EndLibrary();
}

TEST_F(LibraryTest, BlockStillHeldAtTheEndAppearsInTheReport) {
    g_librarySteps.dumpAllocations = DumpAllocations;
    ASSERT_EQ(StartLibrary(), 0);
    // A tracked 5-byte block with a file and line, still held when EndLibrary runs, so the dump
    // lists it.
    void* leaked = AllocTracked(5, "leak.cpp", 9);
    std::memcpy(leaked, "LEAK!", 5);
    EndLibrary();
    auto lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "T:Alloc memory dump");
    const std::string& record = lines[lines.size() - 3];
    // The ID varies, so only the prefix up to it and the last 29 bytes of the record are compared.
    EXPECT_EQ(record.rfind("T:\tsize:5(0.005kb)  file:leak.cpp  line:9  ID:", 0), 0u) << record;
    EXPECT_EQ(record.substr(record.size() - 29), "data:<LEAK!> [4c 45 41 4b 21]");
    EXPECT_EQ(lines[lines.size() - 2], "T:\tTotal size:5(0.005kb)  Alloc num:1");
    // Freed after the report so the block does not reach later tests.
    FreeTracked(leaked);
}

TEST_F(LibraryTest, EndWhileAnotherThreadWaitsForTheLockLetsItIn) {
    ASSERT_EQ(StartLibrary(), 0);
    LockLibrary();
    std::atomic<bool> entered{false};
    std::thread other = QueueForTheLock(entered);
    // EndLibrary returns 0 while this thread still holds the lock once, and the waiting thread
    // stays out.
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_FALSE(entered);
    // Only this release lets the other thread in.
    UnlockLibrary();
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(LibraryTest, FatalExitInsideTheEndSequenceDoesNotStartItAgain) {
    ASSERT_EQ(StartLibrary(), 0);
    // This end step calls FatalExit again while the first fatal exit is running the end sequence.
    g_librarySteps.endGraphicsSystem = [] {
        Record("endGraphicsSystem");
        FatalExit("second");
        return 0;
    };
    EXPECT_EXIT(FatalExit("first"), ::testing::ExitedWithCode(255), "");
    auto lines = Lines();
    // Exactly three lines: the COM start line, first and second. The second fatal exit ends the
    // process without running the end sequence again, so there is no COM end line and no dump.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "T:first");
    EXPECT_EQ(lines[2], "T:second");
    // The parent still has the fatal end step installed, so the table is reset and the recorders
    // put back before the library is ended here.
    ResetLibrarySteps();
    InstallRecorders();
    EndLibrary();
}

// A layer above the system puts its steps into the running table and into the one that a
// reset puts back.
TEST_F(LibraryTest, RegisteredStepsAreInPlaceAndSurviveAReset) {
    // The step is a captureless lambda, so it counts through a static, which is reset because a
    // static keeps its value across runs.
    static int s_modelStarts;
    s_modelStarts = 0;
    // The callback is applied to the running table at once, as the first call shows.
    RegisterLibrarySteps([](LibrarySteps& steps) {
        steps.startModelSystem = [] {
            ++s_modelStarts;
            return 0;
        };
    });
    g_librarySteps.startModelSystem();
    // Overwriting the running entry leaves the reset table alone, and that table still holds the
    // registered step.
    g_librarySteps.startModelSystem = [] { return 0; };
    ResetLibrarySteps();
    g_librarySteps.startModelSystem();
    EXPECT_EQ(s_modelStarts, 2);
    // The system's own steps stay as they were.
    EXPECT_EQ(g_librarySteps.createMainWindow, &CreateMainWindow);
}

TEST_F(LibraryTest, FinalPumpRunsOnceWithoutAWindowAndNotAtAllWithTheNoWindowSwitch) {
    struct Case {
        int noWindow;
        int pumpResult;
        int expectedPumps;
    };
    // Each case is noWindow, pump result, pumps expected. Without the switch, both -1 and 0 give
    // one pump; with it, the pump is never called.
    const Case cases[] = {{0, -1, 1}, {0, 0, 1}, {1, 0, 0}};
    static int s_pumpResult;
    for (const Case& c : cases) {
        // The trace label packs the case: noWindow 1 with result 0 gives 10.
        SCOPED_TRACE(c.noWindow * 10 + c.pumpResult);
        s_pumpResult = c.pumpResult;
        // A pump that reports nothing to end on must not hold the end when there is no window.
        g_librarySteps.pumpMessages = [] {
            Record("pumpMessages");
            return s_pumpResult;
        };
        g_preStart.noWindow = c.noWindow;
        ASSERT_EQ(StartLibrary(), 0);
        // Only the end sequence's calls are counted.
        g_calls.clear();
        EndLibrary();
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "pumpMessages"), c.expectedPumps);
    }
    // Restores the switches for later tests.
    g_preStart = PreStartSwitches{};
}

TEST_F(LibraryTest, FatalExitWhileNothingIsStartedLogsOnlyTheMessage) {
    // A refused start leaves the log and nothing started behind it.
    g_librarySteps.dumpAllocations = DumpAllocations;
    g_desktopDepth = 24;
    // A start refused after the log has started.
    ASSERT_EQ(StartLibrary(), -1);
    g_desktopDepth = 32;
    EXPECT_EXIT(FatalExit("nothing started"), ::testing::ExitedWithCode(255), "");
    // Only the refusal and the message are logged: there are no COM lines, and the installed dump
    // writes no report.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  qvtest::Utf8(u8"T:ＱＶライブラリは２４ビットカラーモードに対応していません"),
                  "T:nothing started"}));
}

}  // namespace library_test
