#include "system/window.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/gpu/driver_scope.h"
#include "platform/gpu/gpu.h"
#include "system/char_code.h"
#include "system/message_pump.h"
#include "system/mouse.h"
#include "system/upper_layer_calls.h"
#include "tests/system/window_support.h"

namespace window_test {
namespace {

class WindowStarted : public qvtest::StartedLibrary {};

using platform::WindowMessageKind;
using qvtest::LogHas;
using qvtest::Post;

TEST(MainWindow, OpensAt640By480WithTheDefaultTitleAndClass) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_TRUE(HasMainWindow());
    ASSERT_NE(QueryMainWindow(), nullptr);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(QueryMainWindow(), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(QueryMainWindow()), "RuDur");
    EXPECT_STREQ(g_system.windowSettings.className, "Q123987V");
    EXPECT_TRUE(SDL_GetWindowFlags(QueryMainWindow()) & SDL_WINDOW_OPENGL);
    // Centred on the desktop.
    int desktopWidth = 0;
    int desktopHeight = 0;
    QueryDesktopMetrics(&desktopWidth, &desktopHeight, nullptr);
    int rect[4];
    QueryWindowClientArea(rect);
    EXPECT_EQ(rect[0], (desktopWidth - 640) / 2);
    EXPECT_EQ(rect[1], (desktopHeight - 480) / 2);
    EXPECT_EQ(rect[2] - rect[0], 640);
    EXPECT_EQ(rect[3] - rect[1], 480);
    EXPECT_EQ(IsAppActive(), 1);
    EXPECT_EQ(QueryDesktopColorDepth(), 32);
    EXPECT_TRUE(LogHas(dir, "ウインドウの作成に成功しました"));
    EXPECT_TRUE(LogHas(dir, "二重起動はされていませんでした"));
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_FALSE(HasMainWindow());
}

// The log's copy on standard error shows the memory line as the log file does: no bare figure
// of the free memory, sent on its own, follows it.
TEST(MainWindow, MemoryLineReachesStandardErrorAsInTheLog) {
    // The copy is what this test reads: on, whatever the run asked (read at the first line).
    setenv("QV_QUIET", "0", 1);
    qvtest::ScratchDir dir;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(StartLibrary(), 0);
    EndLibrary();
    const std::string copy = ::testing::internal::GetCapturedStderr();
    const std::string log = qvtest::ReadFileBytes(dir.File("Log.txt"));
    const std::string marker = platform::Cp932ToUtf8("メモリ総量:");
    const std::size_t at = log.find(marker);
    ASSERT_NE(at, std::string::npos);
    // The memory line and the log line after it follow each other on standard error too.
    const std::size_t lineStart = log.rfind('\n', at) + 1;
    const std::size_t nextEnd = log.find('\n', log.find('\n', at) + 1);
    ASSERT_NE(nextEnd, std::string::npos);
    const std::string lines = log.substr(lineStart, nextEnd + 1 - lineStart);
    EXPECT_NE(copy.find(lines), std::string::npos) << lines;
}

// The icon of id N is the picture Icon/N.bmp of the start folder, shown once the window exists
// and again whenever the id changes; an id without a picture leaves the system's own icon.
TEST(MainWindow, IconIsThePictureOfItsIdInTheStartFolder) {
    qvtest::ScratchDir dir;
    std::filesystem::create_directory(dir.File("Icon"));
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture, nullptr, 0xFFFF8000u);
    ASSERT_EQ(SDL_SaveBMP(picture, dir.File("Icon/117.bmp").c_str()), 0);
    SDL_FreeSurface(picture);
    ChangeWindowIcon(117);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(g_system.window.iconShown, 1);
    ChangeWindowIcon(5);
    EXPECT_EQ(g_system.window.iconShown, 0);
    ChangeWindowIcon(117);
    EXPECT_EQ(g_system.window.iconShown, 1);
    EndLibrary();
    ChangeWindowIcon(0);
}

TEST(MainWindow, ScreenSaverIsOffWhileTheWindowExists) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    EndLibrary();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST(MainWindow, TitleIsShownAsUtf8) {
    qvtest::ScratchDir dir;
    ChangeWindowTitle("＊初期化中＊");
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_STREQ(SDL_GetWindowTitle(QueryMainWindow()),
                 "\xef\xbc\x8a\xe5\x88\x9d\xe6\x9c\x9f\xe5\x8c\x96\xe4\xb8\xad\xef\xbc\x8a");
    // The class takes the title when none was given.
    EXPECT_STREQ(g_system.windowSettings.className, "＊初期化中＊");
    ChangeWindowTitle("RuDur x");
    EXPECT_STREQ(SDL_GetWindowTitle(QueryMainWindow()), "RuDur x");
    EndLibrary();
}

TEST(MainWindow, SecondCopyIsRefused) {
    qvtest::ScratchDir dir;
    // Another copy holds the lock of the same window class.
    const int fd = ::open(dir.File("Q123987V.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(StartLibrary(), -1);
    EXPECT_EQ(g_system.quitFlag, 1);
    EXPECT_FALSE(HasMainWindow());
    EXPECT_TRUE(LogHas(dir, "二重起動されています、ソフトを終了します"));
    EXPECT_FALSE(LogHas(dir, "ウインドウの作成に成功しました"));
    // The refused copy leaves the other copy's file alone.
    EXPECT_TRUE(std::filesystem::exists(dir.File("Q123987V.lock")));
    ::close(fd);
}

TEST(MainWindow, ClassNameWithSeparatorsStillLocksOneFile) {
    qvtest::ScratchDir dir;
    ChangeWindowTitle("a/b\\c");
    ASSERT_EQ(StartLibrary(), 0);
    const int fd = ::open(dir.File("a_b_c.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // held by the running copy
    ::close(fd);
    EndLibrary();
}

TEST(MainWindow, LockIsFreeAgainAfterTheEnd) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("Q123987V.lock")));
    EndLibrary();
    // A clean end leaves no lock file behind in the play folder.
    EXPECT_FALSE(std::filesystem::exists(dir.File("Q123987V.lock")));
    const int fd = ::open(dir.File("Q123987V.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    // And a second start in the same process works.
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_TRUE(HasMainWindow());
    EndLibrary();
}

TEST_F(WindowStarted, CloseMakesEveryLaterPumpReturnMinusOne) {
    Post(WindowMessageKind::Close);
    EXPECT_EQ(PumpMessagesLocked(), -1);
    EXPECT_EQ(g_system.windowClosed, 1);
    EXPECT_FALSE(platform::HasNativeWindow());
    EXPECT_EQ(PumpMessagesLocked(), -1);
    Post(WindowMessageKind::MouseWheel, 1);
    EXPECT_EQ(PumpMessagesLocked(), -1);
    EXPECT_EQ(QueryMouseWheel(0), 0);  // nothing more is dispatched
    EXPECT_TRUE(LogHas(dir_, "ウインドウを閉じようとしています"));
    EXPECT_TRUE(LogHas(dir_, "ソフトを終了する準備が整いました"));
}

TEST_F(WindowStarted, CharactersAndEditingKeysReachTheQueue) {
    struct Case {
        WindowMessageKind kind;
        int value;
        int queued;  // -1: dropped
    };
    const Case cases[] = {
        {WindowMessageKind::Char, 10, 13},
        {WindowMessageKind::Char, 2, -1},
        {WindowMessageKind::Char, 'a', 'a'},
        {WindowMessageKind::Char, 22, 22},
        {WindowMessageKind::Char, 0x1F, -1},
        {WindowMessageKind::KeyDown, platform::kVkDelete, 0x10},
        {WindowMessageKind::KeyDown, platform::kVkNext, 0x15},
        {WindowMessageKind::KeyDown, 0x41, -1},
    };
    for (const Case& c : cases) {
        Post(c.kind, c.value);
        PumpMessagesLocked();
        char out[2];
        const int taken = PopCharCode(out, 1);
        if (c.queued < 0) {
            EXPECT_EQ(taken, 0) << c.value;
        } else {
            EXPECT_EQ(taken, 1) << c.value;
            EXPECT_EQ(static_cast<unsigned char>(out[0]), c.queued) << c.value;
        }
    }
}

TEST_F(WindowStarted, WheelStepsAndTheClickQueue) {
    Post(WindowMessageKind::MouseWheel, 3);
    Post(WindowMessageKind::MouseWheel, -1);
    Post(WindowMessageKind::MouseWheel, -2);
    PumpMessagesLocked();
    EXPECT_EQ(QueryMouseWheel(1), -1);
    EXPECT_EQ(QueryMouseWheel(0), 0);
    for (int i = 0; i < 33; ++i) Post(WindowMessageKind::MouseDown, i % 2 ? 2 : 1);
    for (int i = 0; i < 7; ++i) PumpMessagesLocked();
    EXPECT_EQ(g_system.window.clickCount, 32);
    EXPECT_EQ(g_system.window.clicks[0].button, 1);
    EXPECT_EQ(g_system.window.clicks[31].button, 2);
}

TEST_F(WindowStarted, CursorVisibilityIsAppliedOnlyOnChange) {
    EXPECT_EQ(g_system.window.cursorShown, 1);  // window mode shows it
    ChangeCursorVisible(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_ShowCursor(SDL_ENABLE);  // someone else shows it
    ChangeCursorVisible(0);      // same setting: nothing is applied
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    ChangeCursorVisible(-1);  // applied again even though it holds
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(WindowStarted, MousePositionIsRelativeToTheClientArea) {
    int rect[4];
    QueryWindowClientArea(rect);
    ChangeMousePosition(10, 20);
    PumpMessagesLocked();
    int x = -1;
    int y = -1;
    QueryMousePosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // Clamped to the screen, bounds included; the window system then keeps the cursor on
    // the window's last row.
    ChangeMousePosition(-5, 10000);
    PumpMessagesLocked();
    QueryMousePosition(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_GE(y, 479);
    EXPECT_LE(y, 480);
}

TEST_F(WindowStarted, MovingTheWindowMovesTheClientArea) {
    // The window is moved, and the window system reports it (the offscreen driver does not).
    SDL_SetWindowPosition(QueryMainWindow(), 100, 50);
    Post(WindowMessageKind::Move, 100, 50);
    PumpMessagesLocked();
    int rect[4];
    QueryWindowClientArea(rect);
    EXPECT_EQ(rect[0], 100);
    EXPECT_EQ(rect[1], 50);
    EXPECT_EQ(rect[2], 740);
    EXPECT_EQ(rect[3], 530);
    platform::MoveCursorTo(110, 60);  // desktop coordinates
    PumpMessagesLocked();
    int x = 0;
    int y = 0;
    QueryMousePosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

// A move applies the draw region graphics was last asked for again, asking graphics for it.
TEST_F(WindowStarted, MovingTheWindowAppliesTheAskedDrawRegionAgain) {
    static int applied[4];
    const UpperLayerCalls saved = g_upperLayerCalls;
    g_upperLayerCalls.queryAskedDrawRegion = [](int region[4]) {
        const int asked[4] = {-5, 7, 9000, 30};
        for (int i = 0; i < 4; ++i) region[i] = asked[i];
        return 0;
    };
    g_upperLayerCalls.changeDrawRegion = [](int x1, int y1, int x2, int y2) {
        applied[0] = x1;
        applied[1] = y1;
        applied[2] = x2;
        applied[3] = y2;
        return 0;
    };
    Post(WindowMessageKind::Move, 100, 50);
    PumpMessagesLocked();
    g_upperLayerCalls = saved;
    EXPECT_EQ(applied[0], -5);
    EXPECT_EQ(applied[1], 7);
    EXPECT_EQ(applied[2], 9000);
    EXPECT_EQ(applied[3], 30);
}

TEST_F(WindowStarted, FullScreenAndBackDoNotWaitForever) {
    EXPECT_EQ(ChangeWindowMode(0), 0);
    EXPECT_EQ(IsWindowMode(), 0);
    EXPECT_TRUE(SDL_GetWindowFlags(QueryMainWindow()) & SDL_WINDOW_FULLSCREEN);
    int rect[4];
    QueryWindowClientArea(rect);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[2], 640);
    EXPECT_EQ(rect[3], 480);
    EXPECT_EQ(g_system.window.displayChangeSeen, 1);
    EXPECT_TRUE(LogHas(dir_, "ウインドウスタイルをフルスクリーンモード用に変更します... 完了"));
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_EQ(IsWindowMode(), 1);
    EXPECT_FALSE(SDL_GetWindowFlags(QueryMainWindow()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(g_system.window.displayChangeSeen, 1);
    EXPECT_EQ(g_system.window.closePosted, 0);
    EXPECT_TRUE(LogHas(dir_, "ウインドウモードフラグが立てられました"));
    EXPECT_TRUE(LogHas(dir_, "ウインドウモードフラグが倒されました"));
    EXPECT_EQ(ChangeWindowMode(1), 0);  // same mode: nothing changes
    EXPECT_EQ(PumpMessagesLocked(), 0);
}

std::uint32_t PixelAt(SDL_Surface* surface, int x, int y) {
    std::uint32_t pixel = 0;
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    return pixel;
}

TEST_F(WindowStarted, PaintIsBlackBeforeStartUpAndTheDeviceStillGetsTheWindow) {
    SDL_Surface* surface = SDL_GetWindowSurface(QueryMainWindow());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 640);
    // The window was shown during start-up, and painted black then.
    EXPECT_EQ(PixelAt(surface, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelAt(surface, 639, 479) & 0xFFFFFF, 0u);
    const std::uint32_t white = SDL_MapRGB(surface->format, 255, 255, 255);
    SDL_FillRect(surface, nullptr, white);
    // After start-up, painting is the graphics system's.
    MainWindowProc(platform::WindowMessage{WindowMessageKind::Paint});
    EXPECT_EQ(PixelAt(surface, 320, 240), white);
    g_system.started = 0;
    MainWindowProc(platform::WindowMessage{WindowMessageKind::Paint});
    g_system.started = 1;
    EXPECT_EQ(PixelAt(surface, 320, 240) & 0xFFFFFF, 0u);
    EXPECT_EQ(g_system.window.painting, 0);

    // The drawing device can still make its context on the window and present.
    platform::gpu::DriverScope driver;
    std::unique_ptr<platform::gpu::Device> device =
        platform::gpu::CreateOpenGLDevice(QueryMainWindow());
    ASSERT_NE(device, nullptr);
    platform::gpu::PresentParams params;
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    params.backBufferFormat = platform::gpu::Format::X8R8G8B8;
    ASSERT_EQ(device->CreateDevice(params), platform::gpu::Result::Ok);
    EXPECT_EQ(device->Clear(0, nullptr, platform::gpu::kClearTarget, 0xFF204060, 1.0f, 0),
              platform::gpu::Result::Ok);
    EXPECT_EQ(device->Present(nullptr, nullptr), platform::gpu::Result::Ok);
    device.reset();
}

TEST_F(WindowStarted, DisplayShrunkBelowTheScreenClosesTheWindow) {
    Post(WindowMessageKind::DisplayChange, 32, 320, 240);
    PumpMessagesLocked();
    EXPECT_EQ(g_system.window.closePosted, 1);
    EXPECT_TRUE(
        LogHas(dir_, "またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します"));
    EXPECT_EQ(PumpMessagesLocked(), -1);
}

TEST(MainWindow, FullScreenAtASizeNoModeHasFallsBackToWindowMode) {
    qvtest::ScratchDir dir;
    ChangeWindowMode(0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsWindowMode(), 1);
    EXPECT_FALSE(SDL_GetWindowFlags(QueryMainWindow()) & SDL_WINDOW_FULLSCREEN);
    EndLibrary();
}

TEST(MainWindow, WindowScaleNotAboveZeroReadsAsOne) {
    qvtest::ScratchDir dir;
    g_system.windowSettings.scaleX = 0.0;
    g_system.windowSettings.scaleY = -2.0;
    double x = 0;
    double y = 0;
    EXPECT_EQ(QueryWindowScale(&x, &y), 1.0);
    EXPECT_EQ(y, 1.0);
    g_system.windowSettings.scaleX = 1.5;
    ASSERT_EQ(StartLibrary(), 0);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(QueryMainWindow(), &width, &height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 480);
    EndLibrary();
}

}  // namespace
}  // namespace window_test
