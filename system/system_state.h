// The library's global system state, shared by the start/end sequences, the log, the window
// and the pump. Internal to the library: the public calls live in the topic headers.
#pragma once

#include <cstdint>
#include <string>

// Settings made before start-up. Window creation resets SystemState but keeps these.
struct PreStartSwitches {
    int noWindow = 0;      // the library creates and owns no window
    int callerWindow = 0;  // the library works in a window handed to it by the caller
    int noInput = 0;
    int noSound = 0;
    int noGraphics = 0;
    int logOff = 0;        // no log file is written
    int datedLogName = 0;  // the log file name carries the start date and time
    int noTimePrefix = 0;  // log lines are not prefixed with the time
    int archivesOff = 0;   // files are opened plainly, never looked for in archives
};

struct SystemState {
    int started = 0;   // 1 once the start sequence has completed
    int starting = 0;  // 1 while the start sequence runs
    int windowMode = 1;
    int comStarted = 0;
    std::uint64_t performanceFrequency = 0;
    int performanceCounterUsable = 0;
    std::string startDirectory;  // Shift-JIS; the log lives here and the end returns here
    int quitFlag = 0;
    int windowClosed = 0;
};

extern PreStartSwitches g_preStart;
extern SystemState g_system;
