// The library's global system state, shared by the start/end sequences, the log, the window
// and the pump. Internal to the library: the public calls live in the topic headers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/threads.h"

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

// Window settings made before start-up; window creation keeps them.
struct WindowSettings {
    char title[256] = {};      // Shift-JIS; "RuDur" when empty at creation
    char className[256] = {};  // the title, or "Q123987V" when both are empty
    int iconId = 0;
    int styleKind = 0;    // 0-9, the window-mode look
    double scaleX = 1.0;  // the screen shown enlarged in window mode; not above 0 reads as 1.0
    double scaleY = 1.0;
    int sizeOverride = 0;  // the client size below replaces the computed one
    int overrideWidth = 0;
    int overrideHeight = 0;
    int positionOverride = 0;  // the window's top-left corner below replaces the centring
    int overrideX = 0;
    int overrideY = 0;
    int doubleStartAllowed = 0;
    int maximizeBoxAllowed = 0;  // lets Alt+Enter toggle the window mode
};

struct MouseClickRecord {
    int button;  // 1 left, 2 right, 4 middle
    int x;
    int y;
};

constexpr int kMaxMouseClicks = 32;

// The window's running state; window creation starts it afresh.
struct WindowState {
    int mainWindow = 0;  // 1 from creation until DestroyMainWindow
    int iconShown = 0;   // 1 while the window shows the icon of the icon id
    platform::ThreadId windowThread = 0;
    int clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0;  // desktop coordinates
    int desktopWidth = 0, desktopHeight = 0, desktopBits = 0;
    int active = 0;
    int closePosted = 0;  // the library asked the window to close (at most once)
    int creating = 0;
    int modeChangeRunning = 0;
    int displayChangeSeen = 0;
    int modeToggleRequest = 0;
    int painting = 0;
    int cursorSetting = 0;  // 1: the game wants the cursor visible
    int cursorShown = 0;    // the state last applied
    int wheelCount = 0;
    MouseClickRecord clicks[kMaxMouseClicks] = {};
    int clickCount = 0;
    int charSetKind = 1;  // 2 for the Hangul code page, else 1
    int visibleStyle = 0;
    int pumpGuard = 0;    // 1 while the pump's text-input step runs
    int pumpDepth = 0;    // PumpMessages calls under way
    int timerPeriod = 1;  // the finest timer period, in ms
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
    WindowSettings windowSettings;
    WindowState window;
};

extern PreStartSwitches g_preStart;
extern SystemState g_system;
