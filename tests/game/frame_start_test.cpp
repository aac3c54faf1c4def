// Start-up, the skipped loop and the teardown of the game's entry, over the stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/window_title.h"
#include "tests/game/game_fixture.h"

namespace frame_start_test {
namespace {

using gametest::GameTest;
using standin::S;

// These are the last five calls GameMain makes when it tears down after the loop, in this order.
// Tests compare them with the tail of the call list.
const std::vector<std::string> kTeardown = {
    "StopMusicFile()",           "ReleaseAllGraphs(0)", "DeleteAllSoundHandles()",
    "ReleaseAllBufferHandles()", "EndLibrary()",
};

// Random draw 0 picks the first subtitle. The window title is set twice: once while starting up
// and once with the composed title. The final Escape check lets GameMain skip the loop altogether.
TEST_F(GameTest, StartUpMakesItsCallsInOrderWithTheirArguments) {
    S().randomDraws = {0};
    ASSERT_EQ(GameStart(), 0);
    const std::vector<std::string> expected = {
        "ChangeWindowIcon(117)",
        "ChangeScreenMode(640,480,32,60)",
        "ChangeWindowMode(0)",
        "ChangeCursorVisible(0)",
        "ChangeWindowTitle(\"＊初期化中＊\")",
        "StartLibrary()",
        "ChangeVSyncWait(1)",
        "ChangeCursorVisible(0)",
        "ChangeArchiveKeyString(\"pelvo\")",
        "ChangeArchiveExtension(\"lhd\")",
        "LoadAssets",
        "CreateFontToHandle(null,14,6,3,-1,-1,0,-1,-1)",
        "ChangeDefaultFontSize(12)",
        "ChangeDefaultFontThickness(6)",
        "ChangeDrawRegion(0,0,640,480)",
        "ChangeDefaultFontType(3)",
        "RandomUpTo(35)",
        "ChangeWindowTitle(\"ポムポムラッシュ！ ～巫女さんと小さな相棒の大冒険～ [ver1.01]\")",
        "ChangeDrawTarget(-2)",
        "CreateBlankGraph(640,480)",
        "LoadDividedGraphFile(\"Resource\\font00.dat\",78,26,3,20,32,0)",
        "LoadDividedGraphFile(\"Resource\\font00s.dat\",10,10,1,10,13,0)",
        "MakeScreenColor(255,255,255)",
        "MakeScreenColor(0,0,0)",
        "MakeScreenColor(255,0,0)",
        "MakeScreenColor(0,255,0)",
        "MakeScreenColor(0,0,255)",
        "MakeScreenColor(255,255,0)",
        "MakeScreenColor(160,96,255)",
        "MakeScreenColor(0,255,255)",
        "MakeScreenColor(255,214,214)",
        "PlaySoundFromFile(\"Resource\\Bgm\\00.bgm\",3)",
        "StopSoundFromFile()",
        "IsKeyDown(1)",
    };
    // The asset load's own calls (its tests check them) stand as one "LoadAssets" here: from
    // its transparent colour to its last sound load mode.
    std::vector<std::string> calls = S().calls;
    // std::find takes the first match of each call. The erase removes everything after the colour
    // call up to and including the sound-mode call, and the colour call then becomes the single
    // "LoadAssets" entry.
    const auto loadStart = std::find(calls.begin(), calls.end(), "ChangeTransColor(0,255,0)");
    const auto loadEnd = std::find(calls.begin(), calls.end(), "SetSoundLoadMode(2)");
    ASSERT_NE(loadStart, calls.end());
    ASSERT_NE(loadEnd, calls.end());
    calls.erase(loadStart + 1, loadEnd + 1);
    *loadStart = "LoadAssets";
    EXPECT_EQ(calls, expected);
    // The font handle and the blank graph are the handles returned for CreateFontToHandle and
    // CreateBlankGraph.
    EXPECT_EQ(TextHandles.MainFont, S().fontHandle);
    EXPECT_EQ(FrameLoop.TransitionImage, S().blankGraph);
    // The asset sheets took the first 886 divided handles.
    EXPECT_EQ(TextHandles.GlyphSheetLarge[0], 0x08000100 + 886);
    EXPECT_EQ(TextHandles.GlyphSheetLarge[77], 0x08000100 + 886 + 77);
    EXPECT_EQ(TextHandles.GlyphSheetSmall[0], 0x08000100 + 886 + 78);
    EXPECT_EQ(TextHandles.ColorWhite, 0xFFFFFFFFu);
    EXPECT_EQ(TextHandles.ColorViolet, 0xFFA060FFu);
    EXPECT_EQ(TextHandles.ColorPink, 0xFFFFD6D6u);
}

// The fields are given non-default values first, so the test shows GameStart overwrote them.
// achievements[0] is not among the defaults and keeps its 1.
TEST_F(GameTest, StartUpPutsTheDefaultsInBeforeReadingTheFiles) {
    SettingsAndProgress.ProgressData.points = 77;
    SettingsAndProgress.ProgressData.articlesReadCount = 5;
    SettingsAndProgress.ProgressData.achievements[0] = 1;  // not a default: left alone
    ASSERT_EQ(GameStart(), 0);
    EXPECT_EQ(SettingsAndProgress.ConfigData.smoothDrawing, 0);
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, 20);
    EXPECT_EQ(SettingsAndProgress.ConfigData.seVolume, 19);
    EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 0u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 0u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[0], 1);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[7].scores[4], 60000u);
}

// The screen fields of cnf.dat reach the screen mode, window mode and wait switch.
TEST_F(GameTest, ScreenSettingsFromCnfDatShapeTheScreen) {
    // Each case is written as three little-endian 32-bit words in the first 12 bytes of a 16-byte
    // cnf.dat. Any nonzero window mode gives window mode 1, and any nonzero colour field gives
    // 16-bit colour.
    struct Case {
        std::uint32_t windowMode, color16, noWait;
        const char* screenMode;
        const char* windowCall;
        const char* waitCall;
    };
    const Case cases[] = {
        {0, 0, 0, "ChangeScreenMode(640,480,32,60)", "ChangeWindowMode(0)", "ChangeVSyncWait(1)"},
        {1, 1, 1, "ChangeScreenMode(640,480,16,60)", "ChangeWindowMode(1)", "ChangeVSyncWait(0)"},
        // Only exactly 1 switches the wait off: 1 - 2 leaves it on.
        {7, 2, 2, "ChangeScreenMode(640,480,16,60)", "ChangeWindowMode(1)", "ChangeVSyncWait(-1)"},
    };
    std::filesystem::create_directory("Data");
    for (const Case& c : cases) {
        standin::Reset();
        std::uint8_t cnf[16] = {};
        for (int i = 0; i < 4; ++i) {
            cnf[i] = static_cast<std::uint8_t>(c.windowMode >> (8 * i));
            cnf[4 + i] = static_cast<std::uint8_t>(c.color16 >> (8 * i));
            cnf[8 + i] = static_cast<std::uint8_t>(c.noWait >> (8 * i));
        }
        qvtest::WriteFileBytes("Data/cnf.dat", std::string(reinterpret_cast<char*>(cnf), 16));
        ASSERT_EQ(GameStart(), 0);
        EXPECT_EQ(standin::CallsOf("ChangeScreenMode"), std::vector<std::string>{c.screenMode});
        EXPECT_EQ(standin::CallsOf("ChangeWindowMode"), std::vector<std::string>{c.windowCall});
        EXPECT_EQ(standin::CallsOf("ChangeVSyncWait"), std::vector<std::string>{c.waitCall});
    }
}

// StartLibrary is the last call made, so nothing after it runs, teardown included.
TEST_F(GameTest, AFailedLibraryStartReturnsMinusOneWithoutTeardown) {
    S().startLibraryResult = -1;
    EXPECT_EQ(GameMain(), -1);
    ASSERT_FALSE(S().calls.empty());
    EXPECT_EQ(S().calls.back(), "StartLibrary()");
}

// With Escape held at start, no pass runs and GlobalFrame stays 0, but the full teardown still
// follows.
TEST_F(GameTest, EscapeHeldAtStartRunsNoPassAndTearsDownInOrder) {
    S().keysHeld = {1};
    EXPECT_EQ(GameMain(), 0);
    EXPECT_EQ(standin::CountOf("ClearDrawTarget"), 0);
    EXPECT_EQ(standin::CountOf("PresentFrame"), 0);
    const std::vector<std::string> tail(S().calls.end() - kTeardown.size(), S().calls.end());
    EXPECT_EQ(tail, kTeardown);
    EXPECT_EQ(FrameLoop.GlobalFrame, 0);
}

// Escape is pressed during the third pass, and that pass's own Escape check ends the loop.
TEST_F(GameTest, TheLoopEndsOnEscapeAfterAPassAndTearsDown) {
    int passes = 0;
    S().onCall = [&](const std::string& name) {
        if (name == "ClearDrawTarget" && ++passes == 3) S().keysHeld = {1};
    };
    EXPECT_EQ(GameMain(), 0);
    EXPECT_EQ(standin::CountOf("ClearDrawTarget"), 3);
    EXPECT_EQ(FrameLoop.GlobalFrame, 3);
    const std::vector<std::string> tail(S().calls.end() - kTeardown.size(), S().calls.end());
    EXPECT_EQ(tail, kTeardown);
}

// The second pass's pump returns -1, so exactly two passes run.
TEST_F(GameTest, TheLoopEndsWhenThePumpReportsTheWindowClosed) {
    S().pumpResults = {0, -1};
    EXPECT_EQ(GameMain(), 0);
    EXPECT_EQ(standin::CountOf("ClearDrawTarget"), 2);
}

// The flag is raised during the fifth pass, while GlobalFrame still reads 4. The loop checks the
// flag before starting another pass, so five passes run and teardown happens once.
TEST_F(GameTest, TheLoopEndsBeforeThePassAfterTheQuitFlag) {
    S().onCall = [&](const std::string& name) {
        if (name == "ClearDrawTarget" && FrameLoop.GlobalFrame == 4) FrameLoop.QuitRequested = 1;
    };
    EXPECT_EQ(GameMain(), 0);
    EXPECT_EQ(standin::CountOf("ClearDrawTarget"), 5);
    EXPECT_EQ(standin::CountOf("EndLibrary"), 1);
}

// Draws 0 to 3 give the first subtitle; 4 gives the second; every title fits in 127 bytes.
TEST_F(GameTest, SubtitleDrawsPickTheirTexts) {
    std::vector<std::string> titles;
    for (int draw = 0; draw <= 5; ++draw) {
        standin::Reset();
        S().randomDraws = {draw};
        ASSERT_EQ(GameStart(), 0);
        // Index 1 is the second title call, the one made with the composed title.
        titles.push_back(standin::CallsOf("ChangeWindowTitle").at(1));
    }
    const std::string first =
        "ChangeWindowTitle(\"ポムポムラッシュ！ ～巫女さんと小さな相棒の大冒険～ [ver1.01]\")";
    const std::string second =
        "ChangeWindowTitle(\"ポムポムラッシュ！ ～捕まえて、まぜて、投げつけろ～ [ver1.01]\")";
    EXPECT_EQ(titles[0], first);
    EXPECT_EQ(titles[3], first);
    EXPECT_EQ(titles[4], second);
    EXPECT_NE(titles[5], second);
}

TEST(WindowTitle, EveryDrawGivesAFramedTitleWithinItsSize) {
    const std::string head = "ポムポムラッシュ！ ～";
    const std::string tail = "～ [ver1.01]";
    std::vector<std::string> seen;
    // Draws 0 to 2 repeat draw 3's text, so only draws from 3 up are gathered for the uniqueness
    // check.
    for (int draw = 0; draw <= kSubtitleDrawMax; ++draw) {
        char title[kWindowTitleSize];
        ComposeWindowTitle(draw, title);
        const std::string text = title;
        EXPECT_LE(text.size(), 127u) << draw;
        EXPECT_EQ(text.substr(0, head.size()), head) << draw;
        // ASSERT stops before substr would throw on a string shorter than head and tail together.
        ASSERT_GE(text.size(), head.size() + tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << draw;
        if (draw >= 3) seen.push_back(text);
    }
    // Draws 3 to 35 cover the 33 texts once each.
    std::sort(seen.begin(), seen.end());
    // After sorting, std::unique returns end only when no two texts are equal.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), 33u);
}

}  // namespace
}  // namespace frame_start_test
