// The main window on SDL2: the stand-in for the window class, the window procedure's message
// queue, the cursor, the screen saver, display modes and the single-instance check. SDL
// events are translated into the few message kinds the library's window procedure handles;
// events nothing handles are dropped here, so they never count against the pump's budget.
#pragma once

#include <cstdint>
#include <string_view>

struct SDL_Window;

namespace platform {

enum class WindowMessageKind {
    Activate,        // a: 1 active, 0 inactive; b: 1 when minimised
    Close,           // the close button, or the library asking the window to close
    Destroy,         // the native window is gone
    Quit,            // end of the message loop
    Paint,           // part of the window must be drawn again
    Move,            // a, b: client area's top-left corner on the desktop
    Size,            // a, b: client width and height; c: 1 when maximised
    MouseMove,       // a, b: position in the client area
    MouseDown,       // a: 1 left, 2 right, 4 middle
    MouseUp,         // a: as MouseDown
    MouseWheel,      // a: steps, positive away from the user
    KeyDown,         // a: virtual key (the kVk values below, or 0 for others)
    Char,            // a: one byte of typed text (Shift-JIS) or a control code
    SysChar,         // a: a character typed with Alt held
    ImeStart,        // the input method begins a composition
    ImeComposition,  // the composition string changed (text in ImeCompositionText)
    ImeEnd,          // the composition ended (finished or dropped)
    ImeResult,       // a composition's result (text in ImeResultText)
    DisplayChange,   // a: bits per pixel, b: width, c: height of the display
    MusicNotify,     // a music device finished playing
    SocketNotify,    // a: socket, b: event word
};

struct WindowMessage {
    WindowMessageKind kind;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// Virtual keys that KeyDown reports (the window system's numbering).
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkPrior = 0x21;
constexpr int kVkNext = 0x22;
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkDelete = 0x2E;

struct WindowPlacement {
    int x = 0;  // client area's top-left corner on the desktop
    int y = 0;
    int width = 0;  // client size
    int height = 0;
    bool fullScreen = false;
    bool decorated = true;  // caption and border
    bool resizable = false;
    bool maximised = false;
};

struct DesktopInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 8 x bytes per pixel, so a 32-bit desktop is 32
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

// Video start and end; counted, so queries made before the window exists are fine. Video
// does not start on SDL's offscreen or dummy driver unless SDL_VIDEODRIVER names it: with no
// display answering, OpenVideo fails and says so once on standard error, with the command
// that gives the program a virtual display.
bool OpenVideo();
// The command that line suggests (default: xvfb-run -a and the program as it was started).
void SetVirtualDisplayCommand(std::string_view command);
void CloseVideo();

DesktopInfo QueryDesktop();
int CountDisplayModes();
// False for an index outside the list.
bool QueryDisplayMode(int index, DisplayMode* out);
// "offscreen" under the tests, "x11" or "wayland" on a real display.
const char* VideoDriverName();

// Creates and shows the window (OpenGL-capable, so a GL context can be made on it later).
bool CreateNativeWindow(std::string_view utf8Title, const WindowPlacement& placement);
void DestroyNativeWindow();
// Shows the BMP picture `fileName` (a path below the folder, '/' between its parts) in the
// system folder as the window's icon; false when there is no window or no picture SDL reads.
bool SetNativeWindowIcon(std::string_view sjisFolder, std::string_view fileName);
bool HasNativeWindow();
SDL_Window* QuerySdlWindow();

void SetWindowTitleSjis(std::string_view sjisTitle);
// Applies position, size, decoration and full screen. A change of full screen delivers a
// DisplayChange message afterwards, whether or not the display really changed.
void PlaceNativeWindow(const WindowPlacement& placement);
// The client area on the desktop, as the window system reports it now.
WindowPlacement QueryNativePlacement();
// Fills the client area black at once: the look of a window nothing has drawn into yet.
void PaintNativeWindowBlack();
void RaiseNativeWindow();
// Keeps the window above all others (or not).
void SetNativeWindowTopmost(bool topmost);
void MinimiseNativeWindow();

// The cursor's desktop position (client-area position plus the client area's corner).
void QueryCursorPosition(int* x, int* y);
void MoveCursorTo(int desktopX, int desktopY);
void ShowSystemCursor(bool show);

void EnableScreenSaver(bool enable);

// The single-instance check: a lock file named after the window class in the given folder.
// False when another process (or another holder in this one) has it. The release removes the
// file.
bool AcquireInstanceLock(std::string_view sjisFolder, std::string_view sjisClassName);
void ReleaseInstanceLock();

// Takes the next message, translating SDL events as needed; false when none is waiting.
bool PollWindowMessage(WindowMessage* out);
// Queues a message behind those already waiting; safe from any thread (sound, sockets).
void PostWindowMessage(const WindowMessage& message);
// Drops every message and event waiting.
void DiscardWindowMessages();

// The IME composition string last reported (Shift-JIS), and its cursor in characters.
std::string_view ImeCompositionText();
int ImeCompositionCursor();
// The result of the composition that ended last (Shift-JIS).
std::string_view ImeResultText();

}  // namespace platform
