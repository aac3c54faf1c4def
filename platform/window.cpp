// The main window on SDL2 video, its message translation and the single-instance lock.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>  // program_invocation_name
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/codepage.h"
#include "platform/input.h"
#include "platform/paths.h"

namespace platform {
namespace {

struct VideoState {
    std::atomic<int> openCount = 0;  // read by threads that post messages
    SDL_Window* window = nullptr;
    bool fullScreen = false;
    // Messages translated from one SDL event wait here (a key can give a key and a character
    // message). Main thread only.
    std::deque<WindowMessage> translated;
    std::string imeText;  // Shift-JIS
    int imeCursor = 0;
    bool imeComposing = false;
    std::string imeResult;  // Shift-JIS
    int lockFd = -1;
    std::string lockPath;  // host path of the held lock file
};

VideoState g_video;

// One SDL event type carries every message the library posts to itself.
Uint32 MessageEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

int VirtualKeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE:
            return kVkBack;
        case SDLK_TAB:
            return kVkTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kVkReturn;
        case SDLK_ESCAPE:
            return kVkEscape;
        case SDLK_PAGEUP:
            return kVkPrior;
        case SDLK_PAGEDOWN:
            return kVkNext;
        case SDLK_END:
            return kVkEnd;
        case SDLK_HOME:
            return kVkHome;
        case SDLK_LEFT:
            return kVkLeft;
        case SDLK_UP:
            return kVkUp;
        case SDLK_RIGHT:
            return kVkRight;
        case SDLK_DOWN:
            return kVkDown;
        case SDLK_DELETE:
            return kVkDelete;
        default:
            return 0;
    }
}

// The control characters a window delivers as characters along with the key itself.
int ControlCharacterOf(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        default:
            break;
    }
    if ((key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<int>(key.sym - SDLK_a) + 1;
    return 0;
}

int LibraryMouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

void Queue(WindowMessageKind kind, int a = 0, int b = 0, int c = 0) {
    WindowMessage message{kind, a, b, c};
    g_video.translated.push_back(message);
}

void QueueSjisBytes(std::string_view sjis, WindowMessageKind kind) {
    for (char byte : sjis) Queue(kind, static_cast<unsigned char>(byte));
}

bool IsOurWindow(Uint32 windowId) {
    return g_video.window && SDL_GetWindowID(g_video.window) == windowId;
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    if (!IsOurWindow(event.windowID)) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            Queue(WindowMessageKind::Paint);
            break;
        case SDL_WINDOWEVENT_MOVED:
            Queue(WindowMessageKind::Move, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const bool maximised = SDL_GetWindowFlags(g_video.window) & SDL_WINDOW_MAXIMIZED;
            Queue(WindowMessageKind::Size, event.data1, event.data2, maximised ? 1 : 0);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            Queue(WindowMessageKind::Activate, 0, 1);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Queue(WindowMessageKind::Activate, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Queue(WindowMessageKind::Activate, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Queue(WindowMessageKind::Close);
            break;
        default:
            break;
    }
}

void TranslateKeyDown(const SDL_KeyboardEvent& event) {
    NoteKeyEvent(event.keysym.scancode, true);
    // Keys typed with Alt held are the system's: Alt+Enter reaches the window as a system
    // character, Alt+F4 closes the window (as the close button does, also where no window
    // manager is running), and the rest are not key messages at all.
    if (event.keysym.mod & KMOD_ALT) {
        if (event.keysym.sym == SDLK_RETURN || event.keysym.sym == SDLK_KP_ENTER) {
            Queue(WindowMessageKind::SysChar, 13);
        } else if (event.keysym.sym == SDLK_F4 && !event.repeat) {
            Queue(WindowMessageKind::Close);
        }
        return;
    }
    Queue(WindowMessageKind::KeyDown, VirtualKeyOf(event.keysym.sym));
    if (int control = ControlCharacterOf(event.keysym)) Queue(WindowMessageKind::Char, control);
}

// An input method's composition: a first non-empty text starts it, an empty one ends it.
void TranslateComposition(const char* utf8, int cursor) {
    g_video.imeText = Utf8ToCp932(utf8);
    g_video.imeCursor = cursor;
    if (g_video.imeText.empty()) {
        if (g_video.imeComposing) Queue(WindowMessageKind::ImeEnd);
        g_video.imeComposing = false;
        return;
    }
    if (!g_video.imeComposing) Queue(WindowMessageKind::ImeStart);
    g_video.imeComposing = true;
    Queue(WindowMessageKind::ImeComposition);
}

// Text typed while a composition runs is its result; otherwise it is typed characters.
void TranslateTextInput(const char* utf8) {
    if (!g_video.imeComposing) {
        QueueSjisBytes(Utf8ToCp932(utf8), WindowMessageKind::Char);
        return;
    }
    g_video.imeResult = Utf8ToCp932(utf8);
    g_video.imeText.clear();
    g_video.imeCursor = 0;
    g_video.imeComposing = false;
    Queue(WindowMessageKind::ImeResult);
    Queue(WindowMessageKind::ImeEnd);
}

void TranslateMessageEvent(const SDL_UserEvent& event) {
    const auto packed = reinterpret_cast<std::uintptr_t>(event.data2);
    WindowMessage message{static_cast<WindowMessageKind>(event.code),
                          static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(event.data1)),
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(packed)),
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(
                              static_cast<std::uint64_t>(packed) >> 32))};
    g_video.translated.push_back(message);
}

// A run of movements is one message, as a window gets at most one mouse move waiting: a fast
// mouse would otherwise queue more moves a frame than the pump takes, and every later key
// would wait behind them.
bool MotionFollows() {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_MOUSEMOTION;
}

// Turns one SDL event into zero or more messages.
void Translate(const SDL_Event& event) {
    if (event.type == MessageEventType()) {
        TranslateMessageEvent(event.user);
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            // Ctrl+C in a terminal, or a session ending: ask the window to close.
            if (g_video.window) Queue(WindowMessageKind::Close);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
            TranslateKeyDown(event.key);
            break;
        case SDL_KEYUP:
            NoteKeyEvent(event.key.keysym.scancode, false);
            break;
        case SDL_TEXTINPUT:
            TranslateTextInput(event.text.text);
            break;
        case SDL_TEXTEDITING:
            TranslateComposition(event.edit.text, event.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            // A long composition, whole; the event owns its text.
            TranslateComposition(event.editExt.text ? event.editExt.text : "", event.editExt.start);
            SDL_free(event.editExt.text);
            break;
        case SDL_MOUSEMOTION:
            if (!MotionFollows())
                Queue(WindowMessageKind::MouseMove, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            NoteMouseButton(event.button.button, down);
            if (int button = LibraryMouseButton(event.button.button))
                Queue(down ? WindowMessageKind::MouseDown : WindowMessageKind::MouseUp, button);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int steps = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            if (steps != 0) Queue(WindowMessageKind::MouseWheel, steps);
            break;
        }
        default:
            break;  // nothing handles it
    }
}

void FillDesktop(DesktopInfo* info) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        info->width = mode.w;
        info->height = mode.h;
        info->bitsPerPixel = 8 * SDL_BYTESPERPIXEL(mode.format);
    }
}

// The display as it is now: the window's full-screen mode, or the desktop.
DesktopInfo CurrentDisplay() {
    DesktopInfo info;
    FillDesktop(&info);
    if (g_video.window && g_video.fullScreen) {
        SDL_DisplayMode mode{};
        if (SDL_GetWindowDisplayMode(g_video.window, &mode) == 0) {
            info.width = mode.w;
            info.height = mode.h;
            info.bitsPerPixel = 8 * SDL_BYTESPERPIXEL(mode.format);
        }
    }
    return info;
}

void SetFullScreenMode(int width, int height) {
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest)) {
        SDL_SetWindowDisplayMode(g_video.window, &closest);
    }
}

// True when `name` is one of the comma-separated drivers of SDL_VIDEODRIVER.
bool VideoDriverAskedFor(const char* name) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    const std::string list(asked);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (strcasecmp(list.substr(start, end - start).c_str(), name) == 0) return true;
        start = end + 1;
    }
    return false;
}

// SDL falls back to a driver that shows nothing when no display answers; a window there would
// run unseen until killed. Such a driver counts only when the person named it.
bool IsUnseenDriver(const char* name) {
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

std::string g_virtualDisplayCommand;
// Set once no display answered: later tries would only ask the same absent display again.
bool g_noDisplay = false;

void PrintNoDisplay() {
    const std::string command = g_virtualDisplayCommand.empty()
                                    ? std::string("xvfb-run -a ") + program_invocation_name
                                    : g_virtualDisplayCommand;
    std::fprintf(stderr,
                 "%s: no display answers (DISPLAY is unset or unreachable), so no window can "
                 "open; run it on a desktop, or on a virtual display: %s\n",
                 program_invocation_short_name, command.c_str());
    std::fflush(stderr);
}

// One line on standard error, so the person learns why no window came: printed at exit, below
// the copy of the log that the failed start-up wrote there.
void TellNoDisplay() {
    if (g_noDisplay) return;
    g_noDisplay = true;
    std::atexit(PrintNoDisplay);
}

}  // namespace

void SetVirtualDisplayCommand(std::string_view command) {
    g_virtualDisplayCommand = std::string(command);
}

bool OpenVideo() {
    // Video starts once and stays up for the rest of the process, with the GL driver loaded:
    // unloading the driver when a window closes would make its per-process caches look like
    // leaks of unknown code, and the next window would load it all again. It starts again
    // only if someone else shut SDL down meanwhile.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (g_noDisplay) return false;
        // Long compositions arrive whole instead of cut at an event's 32 bytes.
        SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            TellNoDisplay();
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (IsUnseenDriver(driver) && !VideoDriverAskedFor(driver)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            TellNoDisplay();
            return false;
        }
        MessageEventType();
        SDL_GL_LoadLibrary(nullptr);  // may fail on a display without GL; windows still open
    }
    ++g_video.openCount;
    return true;
}

void CloseVideo() {
    if (g_video.openCount <= 0) return;
    if (--g_video.openCount == 0) g_video.translated.clear();
}

DesktopInfo QueryDesktop() {
    DesktopInfo info;
    if (!OpenVideo()) return info;
    FillDesktop(&info);
    CloseVideo();
    return info;
}

int CountDisplayModes() {
    if (!OpenVideo()) return 0;
    int count = SDL_GetNumDisplayModes(0);
    CloseVideo();
    return count < 0 ? 0 : count;
}

bool QueryDisplayMode(int index, DisplayMode* out) {
    if (!OpenVideo()) return false;
    SDL_DisplayMode mode{};
    bool found = index >= 0 && SDL_GetDisplayMode(0, index, &mode) == 0;
    if (found) {
        out->width = mode.w;
        out->height = mode.h;
        out->bitsPerPixel = 8 * SDL_BYTESPERPIXEL(mode.format);
        out->refreshRate = mode.refresh_rate;
    }
    CloseVideo();
    return found;
}

const char* VideoDriverName() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

bool CreateNativeWindow(std::string_view utf8Title, const WindowPlacement& placement) {
    if (g_video.window) return true;
    if (!OpenVideo()) return false;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (placement.fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (!placement.decorated && !placement.fullScreen) flags |= SDL_WINDOW_BORDERLESS;
    if (placement.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (placement.maximised) flags |= SDL_WINDOW_MAXIMIZED;
    const std::string title(utf8Title);
    g_video.window = SDL_CreateWindow(title.c_str(), placement.x, placement.y, placement.width,
                                      placement.height, flags | SDL_WINDOW_OPENGL);
    // A display without OpenGL still gets a window; the software path draws into it.
    if (!g_video.window) {
        g_video.window = SDL_CreateWindow(title.c_str(), placement.x, placement.y, placement.width,
                                          placement.height, flags);
    }
    if (!g_video.window) {
        CloseVideo();
        return false;
    }
    g_video.fullScreen = placement.fullScreen;
    if (placement.fullScreen) SetFullScreenMode(placement.width, placement.height);
    SDL_ShowWindow(g_video.window);
    // Typed characters arrive as text input, so it stays on while the window exists.
    SDL_StartTextInput();
    return true;
}

void DestroyNativeWindow() {
    if (!g_video.window) return;
    SDL_DestroyWindow(g_video.window);
    g_video.window = nullptr;
    g_video.fullScreen = false;
    CloseVideo();
}

bool SetNativeWindowIcon(std::string_view sjisFolder, std::string_view fileName) {
    if (!g_video.window) return false;
    std::string path = ToHostPath(sjisFolder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += fileName;
    SDL_Surface* icon = SDL_LoadBMP(path.c_str());
    if (!icon) return false;
    SDL_SetWindowIcon(g_video.window, icon);
    SDL_FreeSurface(icon);
    return true;
}

bool HasNativeWindow() {
    return g_video.window != nullptr;
}

SDL_Window* QuerySdlWindow() {
    return g_video.window;
}

void SetWindowTitleSjis(std::string_view sjisTitle) {
    if (!g_video.window) return;
    SDL_SetWindowTitle(g_video.window, Cp932ToUtf8(sjisTitle).c_str());
}

void PlaceNativeWindow(const WindowPlacement& placement) {
    if (!g_video.window) return;
    const bool modeChange = placement.fullScreen != g_video.fullScreen;
    if (placement.fullScreen) {
        SetFullScreenMode(placement.width, placement.height);
        if (modeChange) SDL_SetWindowFullscreen(g_video.window, SDL_WINDOW_FULLSCREEN);
    } else {
        if (modeChange) SDL_SetWindowFullscreen(g_video.window, 0);
        SDL_SetWindowBordered(g_video.window, placement.decorated ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(g_video.window, placement.resizable ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(g_video.window, placement.width, placement.height);
        SDL_SetWindowPosition(g_video.window, placement.x, placement.y);
    }
    g_video.fullScreen = placement.fullScreen;
    SDL_ShowWindow(g_video.window);
    if (modeChange) {
        // The window procedure waits for word that the display settled; say so even when the
        // display did not really change.
        DesktopInfo display = CurrentDisplay();
        PostWindowMessage(WindowMessage{WindowMessageKind::DisplayChange, display.bitsPerPixel,
                                        display.width, display.height});
    }
}

WindowPlacement QueryNativePlacement() {
    WindowPlacement placement;
    if (!g_video.window) return placement;
    SDL_GetWindowPosition(g_video.window, &placement.x, &placement.y);
    SDL_GetWindowSize(g_video.window, &placement.width, &placement.height);
    const Uint32 flags = SDL_GetWindowFlags(g_video.window);
    placement.fullScreen = g_video.fullScreen;
    placement.decorated = !(flags & SDL_WINDOW_BORDERLESS);
    placement.resizable = flags & SDL_WINDOW_RESIZABLE;
    placement.maximised = flags & SDL_WINDOW_MAXIMIZED;
    return placement;
}

void PaintNativeWindowBlack() {
    if (!g_video.window) return;
    // Through the window system's own framebuffer rather than a GL one, which would take the
    // window away from the drawing device that makes its context on it later.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(g_video.window);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(g_video.window);
}

void RaiseNativeWindow() {
    if (g_video.window) SDL_RaiseWindow(g_video.window);
}

void SetNativeWindowTopmost(bool topmost) {
    if (g_video.window) SDL_SetWindowAlwaysOnTop(g_video.window, topmost ? SDL_TRUE : SDL_FALSE);
}

void MinimiseNativeWindow() {
    if (g_video.window) SDL_MinimizeWindow(g_video.window);
}

void QueryCursorPosition(int* x, int* y) {
    int inX = 0;
    int inY = 0;
    SDL_GetMouseState(&inX, &inY);
    int left = 0;
    int top = 0;
    if (g_video.window) SDL_GetWindowPosition(g_video.window, &left, &top);
    if (x) *x = left + inX;
    if (y) *y = top + inY;
}

void MoveCursorTo(int desktopX, int desktopY) {
    if (!g_video.window) return;
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(g_video.window, &left, &top);
    SDL_WarpMouseInWindow(g_video.window, desktopX - left, desktopY - top);
}

void ShowSystemCursor(bool show) {
    if (g_video.openCount > 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void EnableScreenSaver(bool enable) {
    if (!OpenVideo()) return;
    if (enable) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
    CloseVideo();
}

bool AcquireInstanceLock(std::string_view sjisFolder, std::string_view sjisClassName) {
    if (g_video.lockFd >= 0) return false;
    // The class name may be any title; it names one file, so separators become '_'.
    std::string name = Cp932ToUtf8(sjisClassName);
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '_';
    }
    std::string path = ToHostPath(sjisFolder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name + ".lock";
    // The holder removes the file at its end, so the file locked here may have been removed (or
    // replaced) between the open and the lock: then the lock is worth nothing, and the open is
    // tried again on the file the path names now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // A folder where no lock can be made cannot hold a second copy's lock either.
        if (fd < 0) return true;
        // flock belongs to the open file, so a second holder in this process is refused too;
        // the lock goes away with the process, so a crashed copy leaves nothing behind.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            g_video.lockFd = fd;
            g_video.lockPath = path;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void ReleaseInstanceLock() {
    if (g_video.lockFd < 0) return;
    // Removed while still held, so no other copy can take the lock of a file already gone.
    ::unlink(g_video.lockPath.c_str());
    ::flock(g_video.lockFd, LOCK_UN);
    ::close(g_video.lockFd);
    g_video.lockFd = -1;
    g_video.lockPath.clear();
}

bool PollWindowMessage(WindowMessage* out) {
    if (g_video.openCount > 0) {
        SDL_Event event;
        while (g_video.translated.empty() && SDL_PollEvent(&event)) Translate(event);
    }
    if (g_video.translated.empty()) return false;
    *out = g_video.translated.front();
    g_video.translated.pop_front();
    return true;
}

void PostWindowMessage(const WindowMessage& message) {
    if (g_video.openCount <= 0) return;
    SDL_Event event{};
    event.type = MessageEventType();
    event.user.code = static_cast<Sint32>(message.kind);
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(message.a));
    const std::uint64_t packed =
        static_cast<std::uint32_t>(message.b) |
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(message.c)) << 32);
    event.user.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(packed));
    SDL_PushEvent(&event);
}

void DiscardWindowMessages() {
    g_video.translated.clear();
    if (g_video.openCount > 0) {
        SDL_PumpEvents();
        // Long compositions own their text.
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_TEXTEDITING_EXT, SDL_TEXTEDITING_EXT) ==
               1)
            SDL_free(event.editExt.text);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    g_video.imeComposing = false;
}

std::string_view ImeCompositionText() {
    return g_video.imeText;
}

int ImeCompositionCursor() {
    return g_video.imeCursor;
}

std::string_view ImeResultText() {
    return g_video.imeResult;
}

}  // namespace platform
