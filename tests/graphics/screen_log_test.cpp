// The on-screen log drawn over the frame by the present, its font made again after deletion,
// and the full-screen cursor rule on both drawing paths.
#include "system/screen_log.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/font_state.h"
#include "graphics/fonts/text_draw.h"
#include "softrender/mem_img_fill.h"
#include "system/mouse.h"
#include "system/screen_log_state.h"
#include "system/window.h"
#include "tests/graphics/screen_support.h"

namespace screen_log_test {
namespace {

class ScreenLog : public qvtest::ScreenTest {
protected:
    void StartSoftware() {
        ASSERT_EQ(ChangeHardwareUse(0), 0);
        ChangeScreenMode(640, 480, 16, 0);
        ASSERT_EQ(StartLibrary(), 0);
    }
    std::vector<std::uint16_t> Screen() const {
        const MEMIMG& p = g_softScreen.primary;
        std::vector<std::uint16_t> out(std::size_t(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(&out[std::size_t(y) * p.width], p.pixels + y * p.base->pitch,
                        std::size_t(p.width) * 2);
        return out;
    }
    void Clear() { FillMemImgRect(&g_softScreen.primary, nullptr, MakeScreenColor(0, 80, 0)); }
    int LogLinesWith(const char* sjis) {
        int n = 0;
        const std::string wanted = platform::Cp932ToUtf8(sjis);
        for (const std::string& line : qvtest::LogLines(dir_))
            n += line.find(wanted) != std::string::npos;
        return n;
    }
};

TEST_F(ScreenLog, StartsOnlyWithGraphicsAndKeepsItsSwitchOff) {
    g_screenLog = ScreenLogState{};
    EXPECT_EQ(StartScreenLog(), -1);  // no graphics yet
    StartSoftware();
    EXPECT_EQ(g_screenLog.active, 1);
    EXPECT_EQ(IsScreenLogOn(), 0);
    EXPECT_EQ(g_screenLog.fontDeleted, 0);
    EXPECT_EQ(CheckFontHandle(g_screenLog.fontHandle), 1);
    int fontSize = 0, thickness = 0;
    QueryFontInfo(nullptr, &fontSize, &thickness, g_screenLog.fontHandle);
    EXPECT_EQ(fontSize, 16);
    EXPECT_EQ(thickness, 4);
    EXPECT_EQ(QueryFontEntry(g_screenLog.fontHandle)->type, 1u);
}

TEST_F(ScreenLog, PresentDrawsTheLinesAndPutsTheSettingsBack) {
    StartSoftware();
    // What the log must look like: its lines at (0, 16 i), white with a black edge, unblended.
    const int font = CreateFontToHandle(nullptr, 16, 4, 1, -1, -1, 0, -1, -1);
    const char* lines[3] = {"ログ 1 行目", "second line", "漢字ｶﾅ"};
    const int rows[3] = {0, 7, 29};  // 480 / 16 = 30 lines
    Clear();
    for (int i = 0; i < 3; ++i)
        PrintTextWithFont(0, 16 * rows[i], lines[i], MakeScreenColor(255, 255, 255), font,
                          MakeScreenColor(0, 0, 0), 0);
    const std::vector<std::uint16_t> want = Screen();

    Clear();
    for (int i = 0; i < 3; ++i) std::strcpy(g_screenLog.lines[rows[i]], lines[i]);
    g_screenLog.on = 1;
    ChangeDrawRegion(5, 6, 100, 120);
    ChangeBlendMode(1, 77);
    ChangeBrightColor(10, 20, 30);
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_TRUE(Screen() == want);
    const DrawSettings& s = g_drawSettings;
    EXPECT_EQ(s.region.left, 5);
    EXPECT_EQ(s.region.bottom, 120);
    EXPECT_EQ(s.blendMode, 1);
    EXPECT_EQ(s.blendParam, 77);
    EXPECT_EQ(s.brightRed, 10);
    EXPECT_EQ(s.brightBlue, 30);
    g_screenLog.on = 0;
}

TEST_F(ScreenLog, ItsFontIsMadeAgainAfterDeletionAndAfterAFailedTry) {
    StartSoftware();
    g_screenLog.on = 1;
    ASSERT_EQ(ReleaseFontHandle(g_screenLog.fontHandle), 0);
    EXPECT_EQ(g_screenLog.fontDeleted, 1);
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_EQ(g_screenLog.fontDeleted, 0);
    EXPECT_EQ(CheckFontHandle(g_screenLog.fontHandle), 1);

    // A full table: the try fails, the flag stays set and no line is drawn with a bad handle.
    ASSERT_EQ(ReleaseFontHandle(g_screenLog.fontHandle), 0);
    std::vector<int> fonts;
    for (int handle; (handle = CreateFontToHandle(nullptr, 8, -1, 0, -1, -1, 0, -1, -1)) != -1;)
        fonts.push_back(handle);
    ASSERT_EQ(PresentFrame(), 0);
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_EQ(g_screenLog.fontDeleted, 1);
    EXPECT_EQ(LogLinesWith("フォントハンドル値が異常です"), 0);
    ReleaseFontHandle(fonts.back());
    ASSERT_EQ(PresentFrame(), 0);
    EXPECT_EQ(g_screenLog.fontDeleted, 0);
    EXPECT_EQ(CheckFontHandle(g_screenLog.fontHandle), 1);
    g_screenLog.on = 0;
}

// Full screen: on the device path the cursor setting is applied again only below the top 60
// pixels; on the software path always.
TEST_F(ScreenLog, FullScreenCursorRuleOnBothPaths) {
    struct Case {
        int hardware, mouseY;
        bool applied;
    };
    for (Case c : {Case{1, 30, false}, Case{1, 60, false}, Case{1, 61, true}, Case{0, 30, true},
                   Case{0, 300, true}}) {
        SCOPED_TRACE(testing::Message() << "hardware " << c.hardware << " y " << c.mouseY);
        qvtest::UseRecordingDevice();
        ASSERT_EQ(ChangeHardwareUse(c.hardware), 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), c.hardware);
        ChangeCursorVisible(0);
        SDL_ShowCursor(SDL_ENABLE);  // shown behind the setting's back
        // Full screen puts the window at the desktop's corner, where the position is read.
        SDL_SetWindowPosition(QueryMainWindow(), 0, 0);
        platform::MoveCursorTo(10, c.mouseY);
        SDL_PumpEvents();
        int x = 0, y = 0;
        platform::QueryCursorPosition(&x, &y);
        ASSERT_EQ(y, c.mouseY);
        g_system.windowMode = 0;
        AutoShowMenuBar();
        g_system.windowMode = 1;
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.applied ? SDL_DISABLE : SDL_ENABLE);
        EndLibrary();
    }
}

}  // namespace
}  // namespace screen_log_test
