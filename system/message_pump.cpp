// Message pump, waits and clocks.
// FIXME: the window's message loop is not here yet; until the main window exists the pump
// only reports the quit flag, which is what it does without a window.
#include "system/message_pump.h"

#include <ctime>

#include "platform/clock.h"
#include "platform/threads.h"
#include "system/library.h"
#include "system/system_state.h"

int PumpMessages() {
    return g_system.quitFlag ? -1 : 0;
}

int WaitWhileInactive() {
    return 0;
}

int WaitMilliseconds(int milliseconds) {
    const std::int64_t deadline =
        QueryMicroseconds(0) + static_cast<std::int64_t>(static_cast<std::int32_t>(
                                   static_cast<std::uint32_t>(milliseconds) * 1000u));
    if (static_cast<std::int64_t>(milliseconds) * 1000 > 4000) {
        if (PumpMessagesLocked() == 0) {
            do {
                platform::SleepMilliseconds(1);
            } while (QueryMicroseconds(0) < deadline - 4000 && PumpMessagesLocked() == 0);
        }
    }
    while (QueryMicroseconds(0) < deadline) {
    }
    return 0;
}

int QueryMilliseconds(int) {
    return static_cast<int>(platform::MillisecondsSinceStart() & 0x7FFFFFFF);
}

std::int64_t QueryMicroseconds(int) {
    return static_cast<std::int64_t>(platform::MicrosecondsSinceStart());
}

int QueryLocalDateTime(DateTimeRecord* out) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    *out = DateTimeRecord{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
    return 0;
}
