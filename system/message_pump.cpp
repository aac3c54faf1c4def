// Message pump, waits and clocks. The pump hands window messages to the window procedure,
// at most five a call, holds the program while the window is inactive, and then runs the
// per-frame refreshes of music, keyboard, pad vibration, network and text input.
#include "system/message_pump.h"

#include <ctime>

#include "platform/clock.h"
#include "platform/sysinfo.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "system/char_code.h"
#include "system/input.h"
#include "system/library.h"
#include "system/mouse.h"
#include "system/network.h"
#include "system/sysinfo.h"
#include "system/system_state.h"
#include "system/upper_layer_calls.h"
#include "system/window.h"

namespace {

constexpr int kMessageBudget = 5;
// A wait longer than this pumps messages between 1 ms sleeps until this much is left.
constexpr std::int32_t kPumpedWaitMicroseconds = 4000;
// What a wait spins at its end; before that it sleeps.
constexpr std::int64_t kSpinMicroseconds = 1000;

// The time-stamp counter's value in microseconds: count x 1000000 / ticks per second.
std::int64_t ScaleToMicroseconds(std::uint64_t count, std::uint64_t ticksPerSecond) {
    // A counter that already counts microseconds scales to itself.
    if (ticksPerSecond == 1000000) return static_cast<std::int64_t>(count);
    const std::uint64_t million = 1000000;
    std::uint32_t product[4];
    MulU64To128(&count, &million, product);
    std::uint64_t result = 0;
    DivU128By64(product, &ticksPerSecond, &result);
    return static_cast<std::int64_t>(result);
}

// Step 5 of the pump: the message loop.
void RunMessageLoop() {
    WindowState& window = g_system.window;
    int count = 0;
    bool passFinished = false;
    for (;;) {
        if ((window.active || window.closePosted) && (passFinished || g_system.quitFlag)) break;
        passFinished = true;
        if (!window.active) platform::SleepMilliseconds(1);

        platform::WindowMessage message;
        while (platform::PollWindowMessage(&message)) {
            if (g_system.quitFlag) return;
            if (message.kind == platform::WindowMessageKind::Quit) g_system.quitFlag = 1;
            MainWindowProc(message);
            // Five messages end the call's share; otherwise a pass ends only on an empty queue.
            if (++count == kMessageBudget) {
                count = 0;
                passFinished = true;
                break;
            }
            passFinished = false;
        }

        if (!window.active) {
            PumpNetworkWindow(1);
            g_upperLayerCalls.placeWindowMovies();
            platform::SleepMilliseconds(1);
        }
        if (g_system.quitFlag) break;
        if (platform::CurrentThreadId() != window.windowThread) break;
    }
}

}  // namespace

int PumpMessages() {
    WindowState& window = g_system.window;
    if (window.pumpGuard) return 0;
    if (!g_preStart.noWindow) {
        if (!window.mainWindow) return g_system.quitFlag ? -1 : 0;
        const bool onWindowThread = platform::CurrentThreadId() == window.windowThread;
        if (window.modeToggleRequest && g_system.windowSettings.maximizeBoxAllowed &&
            onWindowThread) {
            window.modeToggleRequest = 0;
            ChangeWindowMode(g_system.windowMode ? 0 : 1);
        }
        ++window.pumpDepth;
        RunMessageLoop();
        --window.pumpDepth;
        if (onWindowThread) AutoShowMenuBar();
    }
    // The front screen's 32 ms refresh, as a time check on the thread that draws.
    if (g_preStart.noWindow || platform::CurrentThreadId() == window.windowThread)
        g_upperLayerCalls.runFrontScreenTimer();
    ++window.pumpDepth;
    g_upperLayerCalls.refreshMusicPlayState();
    UpdateKeyboardState();
    TickPadVibration();
    PumpNetworkWindow(1);
    --window.pumpDepth;
    window.pumpGuard = 1;
    ProcessKeyInputs();
    window.pumpGuard = 0;
    return g_system.quitFlag ? -1 : 0;
}

int WaitWhileInactive() {
    const WindowState& window = g_system.window;
    // Without a window nothing could ever make it active again.
    if (window.painting || window.active || g_preStart.noWindow || !window.mainWindow) return 0;
    while (PumpMessages() == 0 && !window.active) {
    }
    return 0;
}

int WaitMilliseconds(int milliseconds) {
    // The product in 32 bits, sign-extended, as the deadline has always been computed.
    const std::int32_t span =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(milliseconds) * 1000u);
    const std::int64_t deadline = QueryMicroseconds(0) + span;
    if (span > kPumpedWaitMicroseconds) {
        if (PumpMessagesLocked() == 0) {
            do {
                platform::SleepMilliseconds(1);
                if (PumpMessagesLocked() != 0) break;
            } while (QueryMicroseconds(0) - (deadline - kPumpedWaitMicroseconds) < 0);
        }
    }
    // The last stretch: sleep until a millisecond is left, which a sleep's late wake-up stays
    // within, and spin only that millisecond, so the deadline is still met to the microsecond.
    for (;;) {
        const std::int64_t left = deadline - QueryMicroseconds(0);
        if (left <= 0) break;
        if (left > kSpinMicroseconds)
            platform::SleepMicroseconds(static_cast<std::uint32_t>(left - kSpinMicroseconds));
    }
    return 0;
}

int QueryMilliseconds(int) {
    return static_cast<int>(platform::MillisecondsSinceStart() & 0x7FFFFFFF);
}

std::int64_t QueryMicroseconds(int useTimeStampCounter) {
    if (useTimeStampCounter == 1 && g_systemInfo.timeStampCounterUsable && g_system.started &&
        g_systemInfo.cpuClock != 0) {
        return ScaleToMicroseconds(platform::ReadTimeStampCounter(), g_systemInfo.cpuClock);
    }
    if (!g_system.performanceCounterUsable) {
        return static_cast<std::int64_t>(QueryMilliseconds()) * 1000;
    }
    return ScaleToMicroseconds(platform::MicrosecondsSinceStart(), g_system.performanceFrequency);
}

int QueryLocalDateTime(DateTimeRecord* out) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    *out = DateTimeRecord{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
    return 0;
}

void MulU64To128(const std::uint64_t* a, const std::uint64_t* b, std::uint32_t out[4]) {
    const std::uint64_t a0 = *a & 0xFFFFFFFFu, a1 = *a >> 32;
    const std::uint64_t b0 = *b & 0xFFFFFFFFu, b1 = *b >> 32;
    // Four partial products; each fits in 64 bits, and the middle sums carry upward.
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    out[0] = static_cast<std::uint32_t>(p00);
    out[1] = static_cast<std::uint32_t>(middle);
    out[2] = static_cast<std::uint32_t>(high);
    out[3] = static_cast<std::uint32_t>(high >> 32);
}

void DivU128By64(const std::uint32_t numerator[4], const std::uint64_t* divisor,
                 std::uint64_t* out) {
    // A divisor of 0 has no quotient; 0 is returned instead.
    if (*divisor == 0) {
        *out = 0;
        return;
    }
    using U128 = unsigned __int128;
    const U128 value = (static_cast<U128>(numerator[3]) << 96) |
                       (static_cast<U128>(numerator[2]) << 64) |
                       (static_cast<U128>(numerator[1]) << 32) | numerator[0];
    // The compiler's exact 128-bit division: the same quotient as long division bit by bit,
    // in a few machine divides.
    *out = static_cast<std::uint64_t>(value / *divisor);
}
