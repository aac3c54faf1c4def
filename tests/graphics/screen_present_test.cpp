// One test card presented on both drawing paths: device Clear rectangles on the device path,
// FillMemImgRect on the software screen's primary; what the window shows is read back and
// compared with the card, at 32 and 16 bits, under the 320 x 240 emulation and at a window
// scale of 1.5. Also the front-screen refresh and the vertical-blank switch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/device/present_internal.h"
#include "graphics/device/state_cache.h"
#include "graphics/draw_settings.h"
#include "graphics/screen.h"
#include "platform/present.h"
#include "softrender/mem_img_fill.h"
#include "system/library_steps.h"
#include "system/message_pump.h"
#include "system/window.h"
#include "tests/graphics/screen_support.h"
#include "tests/support/test_clock.h"

namespace screen_present_test {
namespace {

struct Block {
    int x1, y1, x2, y2;
    std::uint32_t rgb;
};

// Blocks in full or zero channels, so a 16-bit screen shows them exactly too.
constexpr Block kCard[] = {
    {0, 0, 640, 480, 0x000000},     {16, 16, 176, 136, 0xFF0000},  {200, 16, 360, 136, 0x00FF00},
    {384, 16, 544, 136, 0x0000FF},  {16, 160, 176, 280, 0xFFFF00}, {200, 160, 360, 280, 0x00FFFF},
    {384, 160, 544, 280, 0xFF00FF}, {16, 300, 624, 310, 0xFFFFFF}, {600, 0, 640, 40, 0xFFFFFF},
    {0, 440, 40, 480, 0xFF0000},
};

// The card as the screen should hold it, 0xFFRRGGBB.
std::vector<std::uint32_t> ExpectedCard() {
    std::vector<std::uint32_t> px(640 * 480);
    for (const Block& b : kCard)
        for (int y = b.y1; y < b.y2; ++y)
            for (int x = b.x1; x < b.x2; ++x) px[y * 640 + x] = 0xFF000000 | b.rgb;
    return px;
}

void DrawCard() {
    if (IsDirect3DInUse()) {
        gpu::Device* device = GraphicsDevice();
        for (const Block& b : kCard) {
            const gpu::Rect r{b.x1, b.y1, b.x2, b.y2};
            device->Clear(1, &r, gpu::kClearTarget, 0xFF000000 | b.rgb, 1.0f, 0);
        }
        return;
    }
    for (const Block& b : kCard) {
        const IntRect r{b.x1, b.y1, b.x2, b.y2};
        FillMemImgRect(&g_softScreen.primary, &r,
                       MakeScreenColor(b.rgb >> 16, (b.rgb >> 8) & 255, b.rgb & 255));
    }
}

struct Shown {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// What the window shows now.
Shown ReadWindow() {
    Shown s;
    if (!IsDirect3DInUse()) {
        EXPECT_TRUE(platform::ReadPresentedFrame(&s.pixels, &s.width, &s.height));
        return s;
    }
    gpu::Device* device = GraphicsDevice();
    SDL_GL_GetDrawableSize(QueryMainWindow(), &s.width, &s.height);
    gpu::SurfaceId copy;
    EXPECT_EQ(
        device->CreateOffscreenPlainSurface(std::uint32_t(s.width), std::uint32_t(s.height),
                                            gpu::Format::X8R8G8B8, gpu::Pool::SystemMem, copy),
        gpu::Result::Ok);
    EXPECT_EQ(device->GetFrontBufferData(copy), gpu::Result::Ok);
    gpu::LockedRect locked;
    device->LockRect(copy, locked, nullptr, gpu::kLockReadOnly);
    s.pixels.resize(std::size_t(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        const auto* row =
            static_cast<const std::uint32_t*>(locked.bits) + std::size_t(y) * (locked.pitch / 4);
        for (int x = 0; x < s.width; ++x)
            s.pixels[std::size_t(y) * s.width + x] = row[x] | 0xFF000000;
    }
    device->UnlockRect(copy);
    device->Release(copy);
    return s;
}

// The top-left width x height of what is shown.
std::vector<std::uint32_t> Crop(const Shown& s, int width, int height) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height && y < s.height; ++y)
        for (int x = 0; x < width && x < s.width; ++x) out.push_back(s.At(x, y));
    return out;
}

// "same", or where two 640-wide pictures first differ and how many pixels do.
std::string Difference(const std::vector<std::uint32_t>& got,
                       const std::vector<std::uint32_t>& want) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size());
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && count++ == 0) first = i;
    if (!count) return "same";
    char text[128];
    std::snprintf(text, sizeof text, "%zu differ, first at %zu,%zu: %08X for %08X", count,
                  first % 640, first / 640, got[first], want[first]);
    return text;
}

// Shows the card on the path chosen and reads the window back.
Shown PresentCard(int hardware) {
    EXPECT_EQ(ChangeHardwareUse(hardware), 0);
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), hardware);
    ChangeVSyncWait(0);
    DrawCard();
    EXPECT_EQ(PresentFrame(), 0);
    Shown shown = ReadWindow();
    EndLibrary();
    return shown;
}

// Under the small screen the game sees 320 x 240 on a 640 x 480 device.
void ExpectSmallScreenSizes() {
    int w = 0, h = 0;
    QueryScreenSize(&w, &h, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    QueryGraphModeSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

// 640 x 480 listed as a display mode, so full screen is kept at that size.
DisplayModeRecord Mode640(int) {
    return DisplayModeRecord{640, 480, 32, 60};
}

class ScreenPresent : public qvtest::ScreenTest {};

TEST_F(ScreenPresent, TestCardReadsBackIdenticallyOnBothPathsAt32Bits) {
    ChangeScreenMode(640, 480, 32, 0);
    const Shown device = PresentCard(1);
    const Shown software = PresentCard(0);
    const std::vector<std::uint32_t> want = ExpectedCard();
    EXPECT_EQ(Difference(Crop(device, 640, 480), want), "same");
    EXPECT_EQ(Difference(Crop(software, 640, 480), want), "same");
}

TEST_F(ScreenPresent, TestCardAt16BitsWithTheDeviceInFullScreen) {
    // The software screen keeps its own 16-bit depth in a window; the device gets a 16-bit
    // back buffer only in full screen.
    ChangeScreenMode(640, 480, 16, 0);
    const Shown software = PresentCard(0);
    EXPECT_EQ(software.width, 640);
    g_librarySteps.countDisplayModes = [] { return 1; };
    g_librarySteps.queryDisplayMode = Mode640;
    g_system.windowMode = 0;
    ChangeHardwareUse(1);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    EXPECT_EQ(g_deviceFacts.backBufferFormat, gpu::Format::R5G6B5);
    EXPECT_EQ(MakeScreenColor(255, 255, 255), 0xFFFFu);
    ChangeVSyncWait(0);
    DrawCard();
    ASSERT_EQ(PresentFrame(), 0);
    const Shown device = ReadWindow();
    EndLibrary();
    const std::vector<std::uint32_t> want = ExpectedCard();
    EXPECT_EQ(Difference(Crop(device, 640, 480), want), "same");
    EXPECT_EQ(Difference(Crop(software, 640, 480), want), "same");
}

TEST_F(ScreenPresent, SmallScreenShowsTheTopLeftQuarterDoubledOnBothPaths) {
    ChangeScreenMode(640, 480, 32, 0);
    ChangeSmallScreenFlag(1);
    const Shown software = PresentCard(0);
    const Shown device = PresentCard(1);
    std::vector<std::uint32_t> want(640 * 480);
    const std::vector<std::uint32_t> card = ExpectedCard();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) want[y * 640 + x] = card[(y / 2) * 640 + x / 2];
    EXPECT_EQ(Difference(Crop(software, 640, 480), want), "same");
    EXPECT_EQ(Difference(Crop(device, 640, 480), want), "same");
    ASSERT_EQ(StartLibrary(), 0);
    ExpectSmallScreenSizes();
}

TEST_F(ScreenPresent, FullScreen320By240RunsAs640By480OnTheDevice) {
    g_system.windowMode = 0;
    ChangeScreenMode(320, 240, 32, 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    EXPECT_EQ(g_screen.emulation, 1);
    ExpectSmallScreenSizes();
    ChangeVSyncWait(0);
    DrawCard();
    ASSERT_EQ(PresentFrame(), 0);
    const Shown device = ReadWindow();
    ASSERT_GE(device.width, 640);
    ASSERT_GE(device.height, 480);
    EXPECT_EQ(device.At(20, 20), 0xFF000000u);    // card (10, 10): black
    EXPECT_EQ(device.At(40, 40), 0xFFFF0000u);    // card (20, 20): red
    EXPECT_EQ(device.At(420, 40), 0xFF00FF00u);   // card (210, 20): green
    EXPECT_EQ(device.At(639, 479), 0xFF00FFFFu);  // card (319, 239): cyan
}

TEST_F(ScreenPresent, WindowScaleOneAndAHalfShowsTheCardAt960By720) {
    ChangeScreenMode(640, 480, 32, 0);
    g_system.windowSettings.scaleX = g_system.windowSettings.scaleY = 1.5;
    for (int hardware : {1, 0}) {
        const Shown shown = PresentCard(hardware);
        ASSERT_GE(shown.width, 960) << hardware;
        ASSERT_GE(shown.height, 720) << hardware;
        // Block centres land at 1.5 times their place.
        for (const Block& b : kCard) {
            if (b.x2 - b.x1 == 640) continue;  // the background, under the others
            const int x = (b.x1 + b.x2) * 3 / 4;
            const int y = (b.y1 + b.y2) * 3 / 4;
            if (b.x2 - b.x1 < 20 || b.y2 - b.y1 < 20) continue;
            EXPECT_EQ(shown.At(x, y), 0xFF000000 | b.rgb) << hardware << " at " << x << "," << y;
        }
        EXPECT_EQ(shown.At(0, 719), 0xFFFF0000u) << hardware;  // the bottom-left block's corner
        EXPECT_EQ(shown.At(959, 0), 0xFFFFFFFFu) << hardware;  // the top-right block's corner
    }
}

TEST_F(ScreenPresent, SoftwareScreenWithPaddedRowsShowsUnsheared) {
    // 636 pixels of 16 bits are 1272 bytes; rows are kept 1280 bytes apart.
    ChangeScreenMode(636, 480, 16, 0);
    ChangeHardwareUse(0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_GT(g_softScreen.primary.base->pitch, 636 * 2);
    ChangeVSyncWait(0);
    const IntRect column{300, 0, 310, 480};
    FillMemImgRect(&g_softScreen.primary, &column, MakeScreenColor(255, 255, 255));
    ASSERT_EQ(PresentFrame(), 0);
    const Shown shown = ReadWindow();
    for (int y : {0, 100, 479}) {
        EXPECT_EQ(shown.At(299, y), 0xFF000000u) << y;
        EXPECT_EQ(shown.At(300, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(shown.At(309, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(shown.At(310, y), 0xFF000000u) << y;
    }
}

TEST_F(ScreenPresent, PaintShowsTheBackScreenAgainWithoutWaiting) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(StartLibrary(), 0);
    ChangeDrawTarget(-2);
    qvtest::g_recording->ClearLog();
    MainWindowProc(platform::WindowMessage{platform::WindowMessageKind::Paint});
    EXPECT_EQ(qvtest::CallsStartingWith("Present(").size(), 1u);
    EXPECT_EQ(QueryVSyncWait(), 1);  // the switch is back as it was
}

TEST_F(ScreenPresent, ActivationShowsTheFrameAndAFailedShowRecreatesTheDevice) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(qvtest::g_recordingDevicesMade, 1);
    gpu::RecordingDevice* first = qvtest::g_recording;
    first->ClearLog();
    MainWindowProc(platform::WindowMessage{platform::WindowMessageKind::Activate, 1, 0});
    EXPECT_EQ(qvtest::CallsStartingWith("Present(null, null)").size(), 1u);
    EXPECT_EQ(qvtest::g_recordingDevicesMade, 1);
    first->FailCall("Present");
    MainWindowProc(platform::WindowMessage{platform::WindowMessageKind::Activate, 1, 0});
    EXPECT_EQ(qvtest::g_recordingDevicesMade, 2);  // a new device was made
    EXPECT_NE(GraphicsDevice(), nullptr);
    EXPECT_EQ(PresentFrame(), 0);
}

TEST_F(ScreenPresent, NoWaitSwitchSkipsTheVerticalBlankOnTheSoftwarePath) {
    ChangeHardwareUse(0);
    ASSERT_EQ(StartLibrary(), 0);
    ChangeVSyncWait(0);
    const std::uint64_t before = g_verticalBlankWaits;
    PresentFrame();
    PresentFrame();
    EXPECT_EQ(g_verticalBlankWaits, before);
    ChangeVSyncWait(1);
    PresentFrame();
    EXPECT_EQ(g_verticalBlankWaits, before + 1);
}

TEST_F(ScreenPresent, NoWaitSwitchPresentsImmediatelyOnTheDevice) {
    qvtest::UseRecordingDevice();
    ChangeVSyncWait(0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_FALSE(qvtest::CallsStartingWith("CreateDevice(640, 480, X8R8G8B8, windowed, 0, "
                                           "immediate)")
                     .empty());
    EndLibrary();
    ChangeVSyncWait(1);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_FALSE(
        qvtest::CallsStartingWith("CreateDevice(640, 480, X8R8G8B8, windowed, 0, one)").empty());
}

TEST_F(ScreenPresent, FrontScreenRefreshPresentsOnlyWhileTheFrontScreenIsTheTarget) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(QueryDrawTarget(), -4);
    qvtest::g_recording->ClearLog();
    FrontScreenTimerProc();
    EXPECT_EQ(qvtest::CallsStartingWith("Present(").size(), 1u);
    ChangeDrawTarget(-2);
    qvtest::g_recording->ClearLog();
    FrontScreenTimerProc();
    EXPECT_TRUE(qvtest::CallsStartingWith("Present(").empty());
    // The pump runs it every 32 ms, only while armed: the back screen disarmed it.
    qvtest::TestClock clock;
    clock.AdvanceMilliseconds(100);
    PumpMessagesLocked();
    EXPECT_TRUE(qvtest::CallsStartingWith("Present(").empty());
    const auto presentsAfter32Milliseconds = [&clock] {
        qvtest::g_recording->ClearLog();
        clock.AdvanceMilliseconds(31);
        PumpMessagesLocked();
        EXPECT_TRUE(qvtest::CallsStartingWith("Present(").empty());
        clock.AdvanceMilliseconds(1);
        PumpMessagesLocked();
        EXPECT_EQ(qvtest::CallsStartingWith("Present(").size(), 1u);
    };
    // Armed by the front screen, then again by each run.
    ChangeDrawTarget(-4);
    presentsAfter32Milliseconds();
    presentsAfter32Milliseconds();
}

TEST_F(ScreenPresent, BackScreenDrawingShowsAfterTheFrontScreenTimerMadeTheSubBackBuffer) {
    g_librarySteps.countDisplayModes = [] { return 1; };
    g_librarySteps.queryDisplayMode = Mode640;
    g_system.windowMode = 0;
    ChangeScreenMode(640, 480, 32, 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    ChangeVSyncWait(0);
    FrontScreenTimerProc();  // full screen: makes the sub back buffer
    ASSERT_NE(g_device.subBackBuffer, gpu::SurfaceId::None);
    ChangeDrawTarget(-2);
    ClearDrawTarget();
    DrawCard();
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_EQ(Difference(Crop(ReadWindow(), 640, 480), ExpectedCard()), "same");
}

}  // namespace
}  // namespace screen_present_test
