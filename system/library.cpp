// The library's start and end sequences, the library lock and the fatal exit.
// The order of the steps is fixed: later steps rely on what earlier ones set up, and a
// failure part-way undoes exactly what was started.
#include "system/library.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/char_code.h"
#include "system/files/archive_table.h"
#include "system/files/file_functions.h"
#include "system/input.h"
#include "system/layer_registration.h"
#include "system/library_steps.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/network.h"
#include "system/screen_log.h"
#include "system/sysinfo.h"
#include "system/system_state.h"
#include "system/upper_layer_calls.h"
#include "system/window.h"

PreStartSwitches g_preStart;
SystemState g_system;

namespace {

// ---------------------------------------------------------------------------------------------
// Step table

int StartLogFileStep() {
    StartLogFile();
    return 0;
}
int ForceMainWindowForeground() {
    return ForceForeground(1);
}

int Succeed() {
    return 0;
}

// The system's own steps; graphics and sound put theirs in as the program loads (below).
constexpr LibrarySteps kSystemSteps = {
    .countDisplayModes = Succeed,
    .queryDisplayMode =
        [](int) {
            return DisplayModeRecord{-1, -1, -1, -1};
        },
    .isHardwareUseAllowed = Succeed,
    .changeWindowMode = ChangeWindowMode,
    .buildYuvToRgbTables = Succeed,
    .startArchives = StartArchives,
    .setupFileFunctions = SetupFileFunctions,
    .startLogFile = StartLogFileStep,
    .queryDesktopColorDepth = QueryDesktopColorDepth,
    .queryColorDepth = [] { return 16; },
    .logSystemInfo = LogSystemInfo,
    .fillStreamOpSets = FillStreamOpSets,
    .resetRestoreCallback = Succeed,
    .createMainWindow = CreateMainWindow,
    .startInputSystem = StartInputSystem,
    .initSoundSystem = Succeed,
    .startGraphicsSystem = Succeed,
    .startCharCodeBuffer = StartCharCodeBuffer,
    .forceMainWindowForeground = ForceMainWindowForeground,
    .startScreenLog = StartScreenLog,
    .changeDrawTarget = [](int) { return 0; },
    .startModelSystem = Succeed,
    .releaseScreenLogFont = ReleaseScreenLogFont,
    .endNetworkSystem = EndNetworkSystem,
    .stopMusicFile = Succeed,
    .endModelSystem = Succeed,
    .endGraphicsSystem = Succeed,
    .endInputSystem = EndInputSystem,
    .endSoundSystem = Succeed,
    .destroyMainWindow = DestroyMainWindow,
    .resetSoftImages = Succeed,
    .pumpMessages = PumpMessages,
    .endArchives = EndArchives,
    .dumpAllocations = DumpAllocations,
};

// What ResetLibrarySteps puts back: the system's steps with those the upper layers registered.
constinit LibrarySteps g_registeredSteps = kSystemSteps;

// ---------------------------------------------------------------------------------------------
// Library lock: re-entrant for its owner, first come first served for everyone else.

constexpr int kLockQueueSize = 4096;

struct LockQueueEntry {
    platform::ThreadId threadId = 0;
    std::unique_ptr<platform::ManualResetEvent> event;
};

struct LibraryLockState {
    std::mutex section;
    int depth = 0;
    int locked = 0;
    platform::ThreadId owner = 0;  // 0: free
    std::array<LockQueueEntry, kLockQueueSize> queue;
    int waitingCount = 0;
    std::atomic<bool> initialised{false};  // the events exist; read before the section is taken
};

LibraryLockState& Lock() {
    // Never destroyed: FatalExit may run while other threads still wait on it.
    static LibraryLockState* state = new LibraryLockState;
    return *state;
}

std::mutex g_lockCreation;

void InitialiseLockOnce(LibraryLockState& lock) {
    std::lock_guard<std::mutex> hold(g_lockCreation);
    if (lock.initialised) return;
    for (LockQueueEntry& entry : lock.queue) {
        entry.threadId = 0;
        entry.event = std::make_unique<platform::ManualResetEvent>(false);
    }
    lock.initialised = true;
}

// The end of the library gives the lock back. Its events are kept for the life of the
// process: a thread that queued for the lock while the library was ending still sleeps on
// one of them and must be woken by the owner's last release, and a thread just entering the
// lock must not find them gone. So only a lock that nobody owns or waits for is reset.
void DestroyLock() {
    LibraryLockState& lock = Lock();
    std::lock_guard<std::mutex> hold(g_lockCreation);
    if (!lock.initialised) return;
    std::lock_guard<std::mutex> section(lock.section);
    if (lock.locked || lock.waitingCount > 0) return;
    for (LockQueueEntry& entry : lock.queue) {
        entry.threadId = 0;
        entry.event->Reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Sequence helpers

// Steps 2 to 16 of the end sequence; also the undo of a failed start.
void RunEndSteps() {
    const LibrarySteps& steps = g_librarySteps;
    steps.releaseScreenLogFont();
    steps.endNetworkSystem();
    steps.stopMusicFile();
    steps.endModelSystem();
    steps.endGraphicsSystem();
    steps.endInputSystem();
    steps.endSoundSystem();
    steps.destroyMainWindow();
    if (g_system.comStarted) {
        WriteLog("ＣＯＭを終了... 完了\n");
        g_system.comStarted = 0;
    }
    steps.resetSoftImages();
    g_system.started = 0;
    // Handle the messages the shut-down caused. The pump runs at least once; it goes on only
    // while a window exists, since without one nothing can come that would end the loop (a
    // start that failed before the window was made).
    if (!g_preStart.noWindow) {
        while (steps.pumpMessages() == 0 && !g_system.quitFlag && !g_system.windowClosed &&
               HasMainWindow()) {
        }
    }
    SetCurrentDirectoryThroughTable(g_system.startDirectory.c_str());
    steps.endArchives();
    steps.dumpAllocations();
}

int FailStart() {
    RunEndSteps();
    g_system.starting = 0;
    return -1;
}

// Full screen at a size no display mode has falls back to window mode, except 320 by 240
// with the Direct3D path allowed, which is emulated in full screen.
void FallBackToWindowWhenNoMode() {
    const LibrarySteps& steps = g_librarySteps;
    int width = 0;
    int height = 0;
    g_upperLayerCalls.queryGraphModeSize(&width, &height);
    const int count = steps.countDisplayModes();
    for (int i = 0; i < count; ++i) {
        DisplayModeRecord mode = steps.queryDisplayMode(i);
        if (mode.width == width && mode.height == height) return;
    }
    if (width == 320 && height == 240 && steps.isHardwareUseAllowed()) return;
    steps.changeWindowMode(1);
}

}  // namespace

constinit LibrarySteps g_librarySteps = kSystemSteps;

namespace {

// Graphics and sound fill in their parts as the program loads, before anything can start the
// library or change a step. Called by name here, their registrations come with every program
// that links the system: none can start with graphics or sound left out of its link.
[[maybe_unused]] const bool g_upperLayersRegistered = [] {
    RegisterGraphicsWithSystem();
    RegisterSoundWithSystem();
    return true;
}();

}  // namespace

void ResetLibrarySteps() {
    g_librarySteps = g_registeredSteps;
}

void RegisterLibrarySteps(void (*fill)(LibrarySteps& steps)) {
    fill(g_registeredSteps);
    fill(g_librarySteps);
}

int CountLibraryLockWaiters() {
    LibraryLockState& lock = Lock();
    std::lock_guard<std::mutex> section(lock.section);
    return lock.waitingCount;
}

// ---------------------------------------------------------------------------------------------
// Public entries

int StartLibrary() {
    if (g_system.started) return 0;
    LockLibrary();
    int result = StartLibraryCore();
    UnlockLibrary();
    return result;
}

int PumpMessagesLocked() {
    LockLibrary();
    int result = PumpMessages();
    UnlockLibrary();
    return result;
}

int EndLibrary() {
    if (!g_system.started) return 0;
    LockLibrary();
    int result = EndLibraryCore();
    UnlockLibrary();
    DestroyLock();
    return result;
}

int StartLibraryCore() {
    const LibrarySteps& steps = g_librarySteps;
    if (g_system.started) return 0;
    g_system.starting = 1;

    if (!g_system.windowMode) FallBackToWindowWhenNoMode();
    steps.buildYuvToRgbTables();
    steps.startArchives();
    steps.setupFileFunctions();
    GetCurrentDirectoryThroughTable(&g_system.startDirectory);
    steps.startLogFile();

    if (!g_preStart.noWindow) {
        const int desktopDepth = steps.queryDesktopColorDepth();
        if ((desktopDepth == 24 && g_system.windowMode) || steps.queryColorDepth() == 24) {
            WriteLog("ＱＶライブラリは２４ビットカラーモードに対応していません\n");
            g_system.starting = 0;
            return -1;
        }
    }

    g_system.performanceFrequency = platform::kMicrosecondTicksPerSecond;
    g_system.performanceCounterUsable = g_system.performanceFrequency != 0 ? 1 : 0;
    steps.logSystemInfo();
    steps.fillStreamOpSets();
    steps.resetRestoreCallback();

    if (!g_system.comStarted) {
        // There is no COM on this platform; its start always succeeds.
        WriteLog("ＣＯＭの初期化... ");
        WriteLog("成功しました\n");
        g_system.comStarted = 1;
    }

    if (steps.createMainWindow() == -1) return FailStart();
    if (!g_preStart.noInput && steps.startInputSystem() == -1) return FailStart();
    if (!g_preStart.noSound) steps.initSoundSystem();
    if (!g_preStart.noGraphics && steps.startGraphicsSystem() < 0) return FailStart();
    steps.startCharCodeBuffer();

    g_system.started = 1;
    if (!g_system.windowMode && !g_preStart.callerWindow) steps.forceMainWindowForeground();
    steps.startScreenLog();
    steps.changeDrawTarget(-2);
    steps.changeDrawTarget(-4);
    if (!g_preStart.noGraphics) steps.startModelSystem();

    g_system.starting = 0;
    return 0;
}

int EndLibraryCore() {
    if (!g_system.started) return 0;
    RunEndSteps();
    return 0;
}

void LockLibrary() {
    LibraryLockState& lock = Lock();
    if (!lock.initialised) InitialiseLockOnce(lock);
    const platform::ThreadId self = platform::CurrentThreadId();
    for (;;) {
        std::unique_lock<std::mutex> section(lock.section);
        bool take = false;
        if (!lock.locked) {
            if (lock.waitingCount == 0) {
                take = true;
            } else if (lock.queue[0].threadId == self) {
                // Taken as the head: the others move up, the head's event goes to the end.
                std::unique_ptr<platform::ManualResetEvent> headEvent =
                    std::move(lock.queue[0].event);
                for (int i = 1; i < lock.waitingCount; ++i) {
                    lock.queue[i - 1].threadId = lock.queue[i].threadId;
                    lock.queue[i - 1].event = std::move(lock.queue[i].event);
                }
                lock.queue[lock.waitingCount - 1].threadId = 0;
                lock.queue[lock.waitingCount - 1].event = std::move(headEvent);
                lock.waitingCount -= 1;
                take = true;
            }
        } else if (lock.owner == self) {
            take = true;
        }
        if (take) {
            lock.depth += 1;
            lock.locked = 1;
            lock.owner = self;
            return;
        }
        // A thread already queued waits on its own entry again instead of queueing twice.
        int entry = -1;
        for (int i = 0; i < lock.waitingCount; ++i) {
            if (lock.queue[i].threadId == self) entry = i;
        }
        if (entry < 0 && lock.waitingCount < kLockQueueSize) {
            entry = lock.waitingCount;
            lock.queue[entry].threadId = self;
            lock.waitingCount += 1;
        }
        if (entry < 0) {
            section.unlock();
            platform::SleepMilliseconds(1);
            continue;
        }
        platform::ManualResetEvent* event = lock.queue[entry].event.get();
        section.unlock();
        event->Wait();
        event->Reset();
    }
}

void UnlockLibrary() {
    LibraryLockState& lock = Lock();
    bool wake = false;
    platform::ManualResetEvent* head = nullptr;
    {
        std::lock_guard<std::mutex> section(lock.section);
        if (lock.depth <= 0) return;
        if (lock.depth == 1) {
            lock.locked = 0;
            lock.owner = 0;
            wake = lock.waitingCount > 0;
            if (wake) head = lock.queue[0].event.get();
        }
        lock.depth -= 1;
        if (wake) head->Set();
    }
    if (wake) platform::SleepMilliseconds(0);
}

void FatalExit(const char* text) {
    // A step of the end sequence that fails fatally itself would start the sequence over and
    // over; the second fatal exit only logs and ends the process.
    static std::atomic<bool> ending{false};
    WriteLog(text);
    WriteLog("\n");
    if (!ending.exchange(true)) {
        EndLibraryCore();
        DestroyLock();
    }
    platform::ExitProcessNow(-1);
}

void FatalExitFormat(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    FormatStringV(buffer, sizeof buffer, format, args);
    va_end(args);
    FatalExit(buffer);
}
