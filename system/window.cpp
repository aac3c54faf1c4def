// The main window and its procedure. Creation measures the timers, seeds the random numbers,
// refuses a second running copy and opens the window centred on the desktop in window mode
// or over the whole screen in full screen; the procedure turns the window's messages into
// the library's reactions (activation, close, keys and characters, mouse, display changes,
// music and socket notifications).
#include "system/window.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/sysinfo.h"
#include "system/base_util.h"
#include "system/char_code.h"
#include "system/input.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/mouse.h"
#include "system/network.h"
#include "system/random.h"
#include "system/system_state.h"
#include "system/text_input_state.h"
#include "system/upper_layer_calls.h"

namespace {

// Applied only after the class name has been chosen, so a class name taken from the title never
// sees this default.
constexpr const char* kDefaultTitle = "RuDur";
// Becomes the class name, which also names the instance lock, only when neither a class name nor a
// title was set before creation.
constexpr const char* kDefaultClassName = "Q123987V";

// Editing keys put into the character-code queue as control codes.
struct KeyCodePair {
    int virtualKey;
    int code;
};

// OnKeyDown compares the pressed key against every entry and pushes the code of each entry that
// matches; keys not listed push nothing.
constexpr KeyCodePair kEditKeys[] = {
    {platform::kVkDelete, 0x10}, {platform::kVkLeft, 0x1D},  {platform::kVkRight, 0x1C},
    {platform::kVkUp, 0x1E},     {platform::kVkDown, 0x1F},  {platform::kVkHome, 0x1A},
    {platform::kVkEnd, 0x19},    {platform::kVkPrior, 0x17}, {platform::kVkNext, 0x15},
};

// Window-mode look by style kind: kinds 1, 2 and 4 have no caption; 7 and 8 can be maximised.
struct StyleKind {
    bool caption;
    bool maximizeBox;
    bool maximised;
};

// Indexed by styleKind. Entry 8 is the only one that starts maximised, and CurrentStyle maps any
// kind outside 0 to 9 onto entry 0.
constexpr StyleKind kStyleKinds[10] = {
    {true, false, false},  {false, false, false}, {false, false, false}, {true, false, false},
    {false, false, false}, {true, false, false},  {true, false, false},  {true, true, false},
    {true, true, true},    {true, false, false},
};

// The video system stays open from creation to destruction, so the screen saver setting and
// the message queue outlive the native window itself.
bool g_videoHeld = false;

const StyleKind& CurrentStyle() {
    int kind = g_system.windowSettings.styleKind;
    // A negative or too-large kind, such as 12, reads entry 0 (caption, not resizable) instead of
    // indexing past the table.
    if (kind < 0 || kind > 9) kind = 0;
    return kStyleKinds[kind];
}

void ScaledScreenSize(int* width, int* height) {
    double scaleX = 1.0;
    double scaleY = 1.0;
    QueryWindowScale(&scaleX, &scaleY);
    int screenWidth = 0;
    int screenHeight = 0;
    g_upperLayerCalls.queryGraphModeSize(&screenWidth, &screenHeight);
    *width = static_cast<int>(screenWidth * scaleX);
    *height = static_cast<int>(screenHeight * scaleY);
}

// The window-mode placement as at creation: the scaled screen (or the size override), centred
// on the desktop unless the position override gives the corner.
platform::WindowPlacement WindowModePlacement() {
    const WindowSettings& settings = g_system.windowSettings;
    platform::WindowPlacement placement;
    ScaledScreenSize(&placement.width, &placement.height);
    // Here the override replaces the scaled size outright, even when it is larger.
    // UpdateWindowPlacement instead keeps the smaller of the two.
    if (settings.sizeOverride) {
        placement.width = settings.overrideWidth;
        placement.height = settings.overrideHeight;
    }
    if (settings.positionOverride) {
        placement.x = settings.overrideX;
        placement.y = settings.overrideY;
    } else {
        // Integer centring: a 1920-wide desktop and a 960-wide window give x = 480. A window wider
        // than the desktop gets a negative x, which ApplyWindowStyle later moves back onto the
        // desktop.
        placement.x = (g_system.window.desktopWidth - placement.width) / 2;
        placement.y = (g_system.window.desktopHeight - placement.height) / 2;
    }
    const StyleKind& style = CurrentStyle();
    placement.decorated = style.caption;
    placement.resizable = style.maximizeBox;
    placement.maximised = style.maximised;
    return placement;
}

// Full screen uses the graph mode size without the window scale and has no decorations; the style
// kind is not consulted.
platform::WindowPlacement FullScreenPlacement() {
    platform::WindowPlacement placement;
    g_upperLayerCalls.queryGraphModeSize(&placement.width, &placement.height);
    placement.fullScreen = true;
    placement.decorated = false;
    return placement;
}

void ReadClientRectangle() {
    const platform::WindowPlacement now = platform::QueryNativePlacement();
    WindowState& window = g_system.window;
    window.clientLeft = now.x;
    window.clientTop = now.y;
    // Right and bottom are position plus size, so right minus left is the width, which
    // TrackWindowMove relies on to keep the size when the window moves.
    window.clientRight = now.x + now.width;
    window.clientBottom = now.y + now.height;
}

// A program on this platform has no icon resources: icon id N is the picture Icon\N.bmp in the
// start folder. Id 0, or no such picture, leaves the system's own icon.
void ShowWindowIcon() {
    const int id = g_system.windowSettings.iconId;
    // Cleared first, so an id of 0 or a picture that fails to load both leave iconShown at 0.
    g_system.window.iconShown = 0;
    if (id == 0) return;
    char name[32];
    // Id 7 gives "Icon/7.bmp", which is looked up under the start directory; 32 bytes hold any int
    // id.
    FormatString(name, sizeof name, "Icon/%d.bmp", id);
    g_system.window.iconShown =
        platform::SetNativeWindowIcon(g_system.startDirectory, name) ? 1 : 0;
}

void LogMemory() {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    platform::QueryMemory(&total, &available);
    // Bytes to binary megabytes: 8589934592 bytes gives 8192.00.
    const double totalMb = static_cast<double>(total) / 1048576.0;
    const double availableMb = static_cast<double>(available) / 1048576.0;
    // The free amount also went to the debugger on its own; here the debugger output is the
    // terminal, which has the log's copy of this line already, so the bare figure is left out.
    WriteLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", totalMb, availableMb);
}

// Counts how often each clock changes over at most 1000 ms and 60 changes, and keeps the
// microsecond counter unless the millisecond clock proved finer.
void TestTimers() {
    // When the counter is unusable from the start, no test runs and the flag stays 0.
    if (!g_system.performanceCounterUsable) return;
    WriteLog("タイマーの精度を検査します\n");
    const int startMilliseconds = QueryMilliseconds();
    int lastMilliseconds = startMilliseconds;
    std::uint64_t lastCount = platform::MicrosecondsSinceStart();
    int millisecondChanges = 0;
    int counterChanges = 0;
    // The loop ends when either clock has changed 60 times, a pump reports non-zero, or a second
    // has passed since the start.
    while (millisecondChanges < 60 && counterChanges < 60) {
        if (PumpMessages() != 0) break;
        const int nowMilliseconds = QueryMilliseconds();
        const std::uint64_t nowCount = platform::MicrosecondsSinceStart();
        if (nowMilliseconds != lastMilliseconds) ++millisecondChanges;
        if (nowCount != lastCount) ++counterChanges;
        lastMilliseconds = nowMilliseconds;
        lastCount = nowCount;
        // In 31 bits, so a clock that wraps meanwhile still ends the test.
        if (((nowMilliseconds - startMilliseconds) & 0x7FFFFFFF) >= 1000) break;
    }
    WriteLogFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d",
                   millisecondChanges, counterChanges);
    WriteLog(" ");
    // Ties go to the counter. The millisecond clock wins only by changing strictly more often, for
    // example 60 changes against 45.
    if (millisecondChanges <= counterChanges) {
        WriteLogFormat("パフォーマンスカウンターを使用します タイマー分解能 : %lf KHz ",
                       static_cast<double>(g_system.performanceFrequency) / 1000.0);
    } else {
        WriteLogFormat("マルチメディアタイマーを使用します タイマー分解能 : %d.00 ms ",
                       g_system.window.timerPeriod);
        // Clearing the flag records that the millisecond clock won; any later reader of
        // performanceCounterUsable sees 0.
        g_system.performanceCounterUsable = 0;
    }
    WriteLog(" ");
}

// Window creation starts the window state afresh; the settings made before start-up, the
// start directory, the start flags and the system information stay.
void ResetWindowState() {
    // Value-initialises every window field, so closePosted, mainWindow, active, creating and the
    // client rectangle all start at 0.
    g_system.window = WindowState{};
    g_system.quitFlag = 0;
    g_system.windowClosed = 0;
}

void PostCloseOnce() {
    // The guard keeps activation loss, display changes and DestroyMainWindow from posting more
    // than one Close. Only ResetWindowState and CreateMainWindow clear it again.
    if (g_system.window.closePosted) return;
    g_system.window.closePosted = 1;
    platform::PostWindowMessage(platform::WindowMessage{platform::WindowMessageKind::Close});
}

void ReleaseVideo() {
    // The flag makes a second release, or a release after a failed open, do nothing.
    if (!g_videoHeld) return;
    g_videoHeld = false;
    platform::CloseVideo();
}

void OnActivate(int active, int minimised) {
    WindowState& window = g_system.window;
    // Activation messages that arrive while CreateMainWindow is still building the window are
    // ignored, so no device restore or movie resume runs before creation ends.
    if (window.creating) return;
    window.active = active ? 1 : 0;
    if (window.active) {
        NoteImeActivation();
        if (g_system.windowMode) {
            // In window mode the device is recreated only when re-showing the frame returns
            // non-zero; the default answer 0 skips it.
            if (g_upperLayerCalls.showDeviceFrameAgain() != 0)
                g_upperLayerCalls.recreateGraphicsDeviceDefaults();
        } else if (g_system.started && !minimised) {
            // In full screen, recreation waits until the program has started and the window is not
            // minimised.
            g_upperLayerCalls.recreateGraphicsDeviceDefaults();
        }
        g_upperLayerCalls.resumePlayingMovies();
        ReacquireInputDevices();
    } else if (!g_system.windowMode) {
        // Leaving full screen: the software path gives the desktop its mode back and
        // minimises; the device path keeps its mode.
        if (!g_upperLayerCalls.isDirect3DInUse() && !minimised) platform::MinimiseNativeWindow();
        // With no DirectDraw object (the default answers null), deactivation only pauses movies,
        // reacquires input and applies vibration before returning.
        if (!g_upperLayerCalls.queryDirectDraw()) {
            g_upperLayerCalls.pauseAllMovies();
            ReacquireInputDevices();
            ApplyPadVibration();
            return;
        }
        // A DirectDraw object with no restore callback ends the program: Close is posted once, and
        // this path returns without pausing movies or applying vibration.
        if (!g_upperLayerCalls.hasRestoreCallback()) {
            WriteLog("復元関数が登録されていないため終了します\n");
            PostCloseOnce();
            return;
        }
        g_upperLayerCalls.pauseAllMovies();
    } else {
        // Window-mode deactivation pauses movies and reacquires input, then falls through to the
        // vibration update shared with the full-screen path.
        g_upperLayerCalls.pauseAllMovies();
        ReacquireInputDevices();
    }
    ApplyPadVibration();
}

void OnDisplayChange(int bits, int width, int height) {
    WindowState& window = g_system.window;
    // Only window mode outside ChangeWindowMode's own switch is checked. Full screen and self-made
    // switches only record that a change was seen.
    if (g_system.windowMode && !window.modeChangeRunning) {
        int screenWidth = 0;
        int screenHeight = 0;
        int screenBits = 0;
        g_upperLayerCalls.queryScreenSize(&screenWidth, &screenHeight, &screenBits);
        const bool differs = bits != screenBits || width != screenWidth || height != screenHeight;
        // Closes when the mode differs and any of these hold: no restore callback, a new depth of
        // 24, a change to 8 bits from another depth, or a desktop narrower or shorter than the
        // screen. Example: a 640x480x16 screen with a callback on a desktop changing to 800x600x32
        // resumes movies, while 600 wide closes.
        if (differs &&
            (!g_upperLayerCalls.hasRestoreCallback() || bits == 24 ||
             (bits == 8 && screenBits != 8) || width < screenWidth || height < screenHeight)) {
            WriteLog(
                "復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します"
                "\n");
            WriteLog(
                "またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
            PostCloseOnce();
        } else {
            g_upperLayerCalls.resumePlayingMovies();
        }
    }
    // Set on every path, which is what ends the wait loop in ChangeWindowMode.
    window.displayChangeSeen = 1;
}

void OnClose() {
    WriteLog("ウインドウを閉じようとしています\n");
    // A Close that arrives after the window is gone only logs.
    if (!platform::HasNativeWindow()) return;
    platform::DestroyNativeWindow();
    // The Destroy handling runs by calling the procedure directly, right after the native window
    // is destroyed.
    MainWindowProc(platform::WindowMessage{platform::WindowMessageKind::Destroy});
}

void OnDestroy() {
    WriteLog("ウインドウが破棄されようとしています\n");
    // windowClosed ends DestroyMainWindow's pump loop; the posted Quit message and quitFlag are
    // set in that order.
    g_system.windowClosed = 1;
    platform::PostWindowMessage(platform::WindowMessage{platform::WindowMessageKind::Quit});
    g_system.quitFlag = 1;
    WriteLog("ソフトを終了する準備が整いました\n");
}

void HideCursorWhenUnwanted() {
    // Any cursor setting other than 1 hides the system cursor again on each mouse event.
    if (g_system.window.cursorSetting != 1) platform::ShowSystemCursor(false);
}

void OnKeyDown(int virtualKey) {
    // When the queue is full, the key is dropped before the table is scanned.
    if (IsCharCodeQueueFull()) return;
    for (const KeyCodePair& pair : kEditKeys) {
        if (pair.virtualKey == virtualKey) PushCharCode(pair.code);
    }
}

void OnChar(int code) {
    // Line feed becomes carriage return, so either form of Enter pushes 13.
    if (code == 10) code = 13;
    // Below 32, only these control codes pass. For example 7 is dropped and 27 is pushed; 10 has
    // already become 13.
    const bool control = code == 1 || code == 3 || code == 8 || code == 9 || code == 13 ||
                         code == 16 || code == 22 || code == 24 || code == 27;
    if (code >= 32 || control) PushCharCode(code);
}

}  // namespace

int CreateMainWindow() {
    // Starts from a fresh WindowState, so any closePosted or mainWindow value left from an earlier
    // window is gone.
    ResetWindowState();
    WindowSettings& settings = g_system.windowSettings;
    WindowState& window = g_system.window;

    // The class name falls back to the title when one was set, otherwise to the fixed default; it
    // names the instance lock below.
    if (!settings.className[0]) {
        CopyString(settings.className, settings.title[0] ? settings.title : kDefaultClassName);
    }
    window.windowThread = platform::CurrentThreadId();
    LogMemory();

    // Video is opened once and held until ReleaseVideo. A failed open leaves g_videoHeld false;
    // the timer test and seeding still run, and window creation fails further down.
    if (!g_videoHeld) g_videoHeld = platform::OpenVideo();
    const platform::DesktopInfo desktop = platform::QueryDesktop();
    window.desktopWidth = desktop.width;
    window.desktopHeight = desktop.height;
    window.desktopBits = desktop.bitsPerPixel;

    // The frequency is a fixed constant, so usability depends only on that constant being
    // non-zero; TestTimers may still clear it.
    g_system.performanceFrequency = platform::kMicrosecondTicksPerSecond;
    g_system.performanceCounterUsable = g_system.performanceFrequency != 0 ? 1 : 0;
    // This is the period reported in the log when the millisecond clock wins the timer test.
    window.timerPeriod = 1;
    TestTimers();

    // The mask keeps the seed to the low 31 bits of the millisecond clock.
    SeedRandom(static_cast<std::uint32_t>(QueryMilliseconds() & 0x7FFFFFFF));
    // The screen saver stays off until DestroyMainWindow turns it back on for an existing main
    // window.
    platform::EnableScreenSaver(false);

    // With noWindow set, creation succeeds after the timer test and seeding, with no lock taken,
    // no window made and creating never set.
    if (g_preStart.noWindow) return 0;

    WriteLog("ソフトの二重起動検査... ");
    // The lock is keyed by start directory and class name. Failure stops with quitFlag set unless
    // a second copy is allowed, in which case creation continues.
    if (!platform::AcquireInstanceLock(g_system.startDirectory, settings.className)) {
        if (!settings.doubleStartAllowed) {
            WriteLog("二重起動されています、ソフトを終了します\n");
            g_system.quitFlag = 1;
            return -1;
        }
        WriteLog("二重起動されていますが続行します\n");
    } else {
        WriteLog("二重起動はされていませんでした\n");
    }

    // There is no class to register on this platform; the window carries the class's parts.
    WriteLog("ウインドウクラスを登録します... ");
    WriteLog("登録に成功しました\n");
    // While set, OnActivate ignores activation messages; every return path below clears it again.
    window.creating = 1;

    if (!settings.title[0]) CopyString(settings.title, kDefaultTitle);

    platform::WindowPlacement placement;
    if (g_system.windowMode) {
        WriteLog("ウインドウモード起動用のウインドウを作成します\n");
        placement = WindowModePlacement();
    } else {
        WriteLog("フルスクリーンモード用のウインドウを作成します\n");
        placement = FullScreenPlacement();
    }

    if (!g_videoHeld ||
        !platform::CreateNativeWindow(platform::Cp932ToUtf8(settings.title), placement)) {
        g_system.quitFlag = 1;
        window.creating = 0;
        WriteLog("ウインドウの作成に失敗しました\n");
        return -1;
    }
    WriteLog("ウインドウの作成に成功しました\n");
    window.mainWindow = 1;
    ShowWindowIcon();

    window.closePosted = 0;
    g_system.windowClosed = 0;
    window.active = 1;
    // Full screen starts with the system cursor hidden.
    if (!g_system.windowMode) {
        WriteLog("カーソルを不可視にしました\n");
        platform::ShowSystemCursor(false);
    }
    WriteLog("ＩＭＥを無効にしました\n");

    // Window mode reads the real rectangle. Full screen keeps the zeros from the reset until
    // ApplyWindowStyle sets the mode size.
    if (g_system.windowMode) ReadClientRectangle();
    window.charSetKind = 1;
    ChangeCursorVisible(g_system.windowMode ? 1 : 0);

    platform::RaiseNativeWindow();
    // Runs while creating is still 1. It re-fits the window for window mode and returns at once in
    // full screen.
    UpdateWindowPlacement();
    window.creating = 0;
    return 0;
}

int DestroyMainWindow() {
    WindowState& window = g_system.window;
    if (window.mainWindow) {
        // The screen saver and a visible cursor are restored before closing, and cursorSetting 1
        // stops mouse events from hiding it again.
        platform::EnableScreenSaver(true);
        window.cursorSetting = 1;
        if (!window.cursorShown) {
            platform::ShowSystemCursor(true);
            window.cursorShown = 1;
        }
        PostCloseOnce();
        // Pumps until OnDestroy sets windowClosed or the pump returns non-zero. If a Close was
        // already posted earlier, no new one is sent and that earlier one ends the wait.
        while (PumpMessages() == 0 && !g_system.windowClosed) {
        }
        ReleaseAllKeyInputs();
        window.mainWindow = 0;
    }
    // These run even without a main window, so destroying after a failed or window-less creation
    // still releases the window, the lock, queued messages and video.
    platform::DestroyNativeWindow();
    platform::ReleaseInstanceLock();
    platform::DiscardWindowMessages();
    ReleaseVideo();
    return 0;
}

int MainWindowProc(const platform::WindowMessage& message) {
    using Kind = platform::WindowMessageKind;
    WindowState& window = g_system.window;
    switch (message.kind) {
        case Kind::Destroy:
            OnDestroy();
            return 0;
        case Kind::Move:
            // Moves are ignored in full screen and while ChangeWindowMode is switching, so the
            // client rectangle follows only user moves in window mode.
            if (g_system.windowMode && !window.modeChangeRunning)
                TrackWindowMove(message.a, message.b);
            return 0;
        case Kind::Size:
            // A Size message with a non-zero third value leaves the placement alone.
            if (!message.c) UpdateWindowPlacement();
            return 0;
        case Kind::Activate:
            OnActivate(message.a, message.b);
            return 0;
        case Kind::Paint:
            if (g_system.windowMode) {
                window.painting = 1;
                if (!g_system.started) {
                    // Before start-up the client area is only painted black; nothing is presented.
                    platform::PaintNativeWindowBlack();
                } else if (g_upperLayerCalls.queryDrawTarget() == -2) {
                    // The last frame again, without waiting for the vertical blank this once.
                    const int wait = g_upperLayerCalls.queryVSyncWait();
                    g_upperLayerCalls.changeVSyncWait(0);
                    g_upperLayerCalls.presentFrameAfterScene();
                    g_upperLayerCalls.changeVSyncWait(wait);
                }
                window.painting = 0;
            }
            return 0;
        case Kind::Close:
            OnClose();
            return 0;
        case Kind::MouseDown:
            RecordMouseClick(message.a);
            HideCursorWhenUnwanted();
            return 0;
        case Kind::MouseMove:
        case Kind::MouseUp:
            HideCursorWhenUnwanted();
            return 0;
        case Kind::MouseWheel:
            // Each message counts one notch by its sign only, whatever its size; a zero value
            // counts as -1.
            window.wheelCount += message.a > 0 ? 1 : -1;
            return 0;
        case Kind::KeyDown:
            OnKeyDown(message.a);
            return 0;
        case Kind::Char:
            OnChar(message.a);
            return 0;
        case Kind::SysChar:
            // A system character 13 only records a toggle request, and only when
            // maximizeBoxAllowed; the switch itself is left to whoever reads modeToggleRequest.
            if (g_system.windowSettings.maximizeBoxAllowed && message.a == 13)
                window.modeToggleRequest = 1;
            return 0;
        case Kind::ImeStart:
        case Kind::ImeComposition:
        case Kind::ImeEnd:
        case Kind::ImeResult:
            // All four IME messages return CaptureImeText's result as the message result.
            return CaptureImeText(message);
        case Kind::DisplayChange:
            OnDisplayChange(message.a, message.b, message.c);
            return 0;
        case Kind::MusicNotify:
            return g_upperLayerCalls.onMciMusicNotify();
        case Kind::SocketNotify:
            return HandleSocketMessage(message.a, message.b);
        case Kind::Quit:
            return 0;
    }
    return 0;
}

int ChangeWindowModeFlag(int windowMode) {
    // Only the flag and the log change here; nothing is restyled.
    g_system.windowMode = windowMode;
    WriteLog(windowMode ? "ウインドウモードフラグが立てられました\n"
                        : "ウインドウモードフラグが倒されました\n");
    return 0;
}

int ChangeWindowMode(int windowMode) {
    WriteLog("ChangeWindowMode実行 \n");
    // Any non-zero value counts as 1, so 2 and 1 are treated as the same mode.
    windowMode = windowMode ? 1 : 0;
    // Asking for the current mode returns 0 without touching visibleStyle or displayChangeSeen.
    if (windowMode == g_system.windowMode) return 0;
    WindowState& window = g_system.window;
    window.visibleStyle = 1;
    // Cleared so the wait below needs a display change that comes after this request.
    window.displayChangeSeen = 0;
    ChangeWindowModeFlag(windowMode);
    // Before the window exists, only the flag is stored and 0 is returned.
    if (!window.mainWindow) return 0;

    // While set, OnDisplayChange skips its close checks and Move messages are ignored, so the
    // switch's own messages do not undo it.
    window.modeChangeRunning = 1;
    ApplyWindowStyle();
    // The window is restyled before the screen mode is applied, and this result is returned after
    // the wait.
    const int result = g_upperLayerCalls.applyScreenMode(-1, -1, -1, 1, -1);
    // The window layer reports a display change after every switch, so this wait ends.
    while (PumpMessages() == 0 && !window.displayChangeSeen) {
    }
    window.modeChangeRunning = 0;
    return result;
}

void ApplyWindowStyle() {
    WindowState& window = g_system.window;
    if (!window.mainWindow) return;
    if (!g_system.windowMode) {
        WriteLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
        const platform::WindowPlacement placement = FullScreenPlacement();
        // In full screen the client area is the unscaled mode size at the desktop origin.
        window.clientLeft = 0;
        window.clientTop = 0;
        window.clientRight = placement.width;
        window.clientBottom = placement.height;
        platform::PlaceNativeWindow(placement);
        // Full screen keeps the window topmost; the window-mode branch removes that flag before
        // placing.
        platform::SetNativeWindowTopmost(true);
        ChangeCursorVisible(0);
        WriteLog("完了\n");
        return;
    }
    WriteLog("ウインドウスタイルをウインドウモード用に変更します... ");
    platform::WindowPlacement placement = WindowModePlacement();
    platform::SetNativeWindowTopmost(false);
    platform::PlaceNativeWindow(placement);
    ReadClientRectangle();
    // A client area above or left of the desktop is moved back onto it.
    if (window.clientLeft < 0 || window.clientTop < 0) {
        // Example: a client left of -20 moves x right by 20, then the rectangle is read again.
        if (window.clientLeft < 0) placement.x -= window.clientLeft;
        if (window.clientTop < 0) placement.y -= window.clientTop;
        platform::PlaceNativeWindow(placement);
        ReadClientRectangle();
    }
    ChangeCursorVisible(1);
    WriteLog("完了\n");
}

void UpdateWindowPlacement() {
    WindowState& window = g_system.window;
    const WindowSettings& settings = g_system.windowSettings;
    // Returns unless a main window exists, the caller supplies no window of its own and window
    // mode is on.
    if (!window.mainWindow || g_preStart.callerWindow || !g_system.windowMode) return;
    int width = 0;
    int height = 0;
    ScaledScreenSize(&width, &height);
    // The override can only shrink the size: 960x720 scaled with an 800x900 override gives
    // 800x720.
    if (settings.sizeOverride) {
        if (settings.overrideWidth < width) width = settings.overrideWidth;
        if (settings.overrideHeight < height) height = settings.overrideHeight;
    }
    // The current native position is kept unless the position override gives the corner.
    platform::WindowPlacement placement = platform::QueryNativePlacement();
    placement.width = width;
    placement.height = height;
    if (settings.positionOverride) {
        placement.x = settings.overrideX;
        placement.y = settings.overrideY;
    }
    platform::PlaceNativeWindow(placement);
    // The client rectangle is taken from the placement that was asked for, not read back from the
    // window.
    window.clientLeft = placement.x;
    window.clientTop = placement.y;
    window.clientRight = placement.x + width;
    window.clientBottom = placement.y + height;
    // A visibleStyle of 0 triggers one ApplyWindowStyle. That call does not lead back here, so
    // there is no loop.
    if (!window.visibleStyle) {
        window.visibleStyle = 1;
        ApplyWindowStyle();
    }
}

void TrackWindowMove(int x, int y) {
    WindowState& window = g_system.window;
    // The width and height from the old rectangle are carried to the new corner.
    const int width = window.clientRight - window.clientLeft;
    const int height = window.clientBottom - window.clientTop;
    window.clientLeft = x;
    window.clientTop = y;
    window.clientRight = window.clientLeft + width;
    window.clientBottom = window.clientTop + height;
    // For draw target -4, mask use is turned off and then set back to its previous value.
    if (g_upperLayerCalls.queryDrawTarget() == -4) {
        const int maskUse = g_upperLayerCalls.isMaskScreenOn();
        g_upperLayerCalls.changeMaskScreenUse(0);
        g_upperLayerCalls.changeMaskScreenUse(maskUse);
    }
    int asked[4];
    // The asked draw region is fetched and applied again after every move.
    g_upperLayerCalls.queryAskedDrawRegion(asked);
    g_upperLayerCalls.changeDrawRegion(asked[0], asked[1], asked[2], asked[3]);
}

int ForceForeground(int topmost) {
    platform::RaiseNativeWindow();
    // Only 1 sets topmost; any other value only raises the window.
    if (topmost == 1) platform::SetNativeWindowTopmost(true);
    return 0;
}

int ApplyWindowTitle(const char* text) {
    WindowSettings& settings = g_system.windowSettings;
    // "%s" passes the text unformatted, so a '%' in a title is kept literally; null becomes an
    // empty title.
    FormatString(settings.title, sizeof settings.title, "%s", text ? text : "");
    platform::SetWindowTitleSjis(settings.title);
    return 0;
}

int ChangeWindowTitle(const char* text) {
    return ApplyWindowTitle(text);
}

int ChangeWindowIcon(int iconId) {
    g_system.windowSettings.iconId = iconId;
    if (g_system.window.mainWindow) ShowWindowIcon();
    return 0;
}

int QueryDesktopColorDepth() {
    int bits = 0;
    // Width and height are passed as null, so only the depth is written.
    QueryDesktopMetrics(nullptr, nullptr, &bits);
    return bits;
}

int HasMainWindow() {
    return g_system.window.mainWindow;
}

SDL_Window* QueryMainWindow() {
    return platform::QuerySdlWindow();
}

int IsWindowMode() {
    return g_system.windowMode;
}
int IsAppActive() {
    return g_system.window.active;
}
int IsQuitPending() {
    return g_system.quitFlag;
}
int IsCloseRequested() {
    return g_system.window.closePosted;
}

int QueryDesktopMetrics(int* width, int* height, int* bits) {
    const WindowState& window = g_system.window;
    platform::DesktopInfo desktop;
    // After start-up the values captured at creation are returned, even if the desktop has changed
    // since.
    if (g_system.started) {
        desktop.width = window.desktopWidth;
        desktop.height = window.desktopHeight;
        desktop.bitsPerPixel = window.desktopBits;
    } else {
        desktop = platform::QueryDesktop();
    }
    if (width) *width = desktop.width;
    if (height) *height = desktop.height;
    if (bits) *bits = desktop.bitsPerPixel;
    return 0;
}

int QueryWindowClientArea(int rect[4]) {
    const WindowState& window = g_system.window;
    rect[0] = window.clientLeft;
    rect[1] = window.clientTop;
    rect[2] = window.clientRight;
    rect[3] = window.clientBottom;
    return 0;
}

double QueryWindowScale(double* x, double* y) {
    WindowSettings& settings = g_system.windowSettings;
    // The negated test also catches NaN, and writes 1.0 back into the settings, not just into the
    // result.
    if (!(settings.scaleX > 0.0)) settings.scaleX = 1.0;
    if (!(settings.scaleY > 0.0)) settings.scaleY = 1.0;
    // Full screen always reports 1.0, whatever is stored.
    const double scaleX = g_system.windowMode ? settings.scaleX : 1.0;
    const double scaleY = g_system.windowMode ? settings.scaleY : 1.0;
    if (x) *x = scaleX;
    if (y) *y = scaleY;
    return scaleX;
}
