// The score ranking and the replay browser: paging, wrapping, the start delay and drawing
// from hostile files.
#include "game/scenes/ranking.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/scene_handlers.h"
#include "game/scenes/results.h"
#include "game/scenes/title.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay_bytes.h"

namespace ranking_test {
namespace {

using gametest::GameTest;
using standin::CallsOf;

const std::string kSelect = "PlaySoundHandle(100,1,1)";
const std::string kEnter = "PlaySoundHandle(101,1,1)";
const std::string kCancel = "PlaySoundHandle(102,1,1)";

// Frame turns the chosen key into a hold count of 1 on its counter and 0 on every other, so each
// frame looks like a fresh press with nothing else held.
enum Key { kNone, kUp, kDown, kLeft, kRight, kDecide, kCancelKey };

class MenuPageTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        ResetScoreTable();
        // Each test starts on stage 0, page 0, with no slide in progress and no start delay
        // counting.
        Ranking.RankingStage = Ranking.MenuPageSlide = 0;
        Ranking.ReplayBrowserCursor = Ranking.ReplayBrowserPage = Ranking.ReplayBrowserStartDelay =
            0;
        FrameLoop.SceneFrame = 300;
    }
    void TearDown() override {
        // Ends any replay a test has started, so its mode and buffer do not reach the next test.
        EndReplay(&Replay.ReplayMode);
        GameTest::TearDown();
    }
    std::vector<std::string> Frame(void (*handler)(), Key key = kNone) {
        standin::Reset();
        Input.HoldUp[0] = key == kUp;
        Input.HoldDown[0] = key == kDown;
        Input.HoldLeft[0] = key == kLeft;
        Input.HoldRight[0] = key == kRight;
        Input.HoldButton[0][0] = key == kDecide;
        Input.HoldButton[1][0] = key == kCancelKey;
        handler();
        FrameLoop.SceneFrame += 1;
        return CallsOf("PlaySoundHandle");
    }
    // Entry i gets file name mxr_{i+1} with two digits, so cursor 1 picks mxr_02.rep.
    void List(int count) {
        Title.ReplayListCount = count;
        for (int i = 0; i < count; ++i) {
            std::snprintf(Title.ReplayList[i].fileName, sizeof Title.ReplayList[i].fileName,
                          "mxr_%02d.rep", i + 1);
            Title.ReplayList[i].nameChars[0] = 26;
        }
    }
};

TEST_F(MenuPageTest, TheRankingWrapsOverTheEightStages) {
    FrameLoop.SceneId = SceneRanking;
    // Up from stage 0 wraps to 7 and starts a slide of -12, which the same pass already steps once
    // toward 0.
    EXPECT_EQ(Frame(RankingFrame, kUp), std::vector<std::string>{kSelect});
    EXPECT_EQ(Ranking.RankingStage, 7);
    EXPECT_EQ(Ranking.MenuPageSlide, -11);  // -12, then one step toward 0
    // Right from stage 7 wraps to 0, and the slide starts at +12 and reads 11 after the pass.
    Frame(RankingFrame, kRight);
    EXPECT_EQ(Ranking.RankingStage, 0);
    EXPECT_EQ(Ranking.MenuPageSlide, 11);
    // Left goes back to 7 and Down forward again to 0, so Up and Left both step back while Down
    // and Right both step forward.
    Frame(RankingFrame, kLeft);
    Frame(RankingFrame, kDown);
    EXPECT_EQ(Ranking.RankingStage, 0);
    Ranking.RankingStage = 5;
    // Cancel leaves for the title with the cancel sound and puts the stage and the slide back to
    // 0.
    EXPECT_EQ(Frame(RankingFrame, kCancelKey), std::vector<std::string>{kCancel});
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(Ranking.RankingStage, 0);
    EXPECT_EQ(Ranking.MenuPageSlide, 0);
}

TEST_F(MenuPageTest, ThePageOffsetFollowsTheSlide) {
    // The cases fit the slide squared over 9, truncated, with its sign kept: 144 / 9 = 16, 36 / 9
    // = 4 and 1 / 9 = 0.
    EXPECT_EQ(MenuPageOffset(12), 16);
    EXPECT_EQ(MenuPageOffset(6), 4);
    EXPECT_EQ(MenuPageOffset(1), 0);
    EXPECT_EQ(MenuPageOffset(-12), -16);
    EXPECT_EQ(MenuPageOffset(0), 0);
}

TEST_F(MenuPageTest, AStageNeverClearedShowsNoGrade) {
    // Grade sheet 38 has handles 9000 + i, so grade 4 shows up as ",9004," in a PutGraphRotated
    // call.
    for (int i = 0; i < 13; ++i) Assets.AssetGraphs[38][i] = 9000 + i;
    FrameLoop.SceneId = SceneRanking;
    SettingsAndProgress.ScoreTable[0].grades[0] = 4;
    Frame(RankingFrame);
    for (const std::string& call : CallsOf("PutGraphRotated")) {
        EXPECT_EQ(call.find(",9004,"), std::string::npos) << call;
    }
    // The same grade is drawn exactly once only after the stage counts as cleared.
    SettingsAndProgress.ScoreTable[0].cleared = 1;
    Frame(RankingFrame);
    int grades = 0;
    for (const std::string& call : CallsOf("PutGraphRotated")) {
        grades += call.find(",9004,") != std::string::npos;
    }
    EXPECT_EQ(grades, 1);
}

// A score.sav of codes 255 and grade 200 draws only frames of the sheets.
TEST_F(MenuPageTest, AHostileScoreTableDrawsCleanly) {
    for (int i = 0; i < kGlyphSheetLargeCount; ++i) TextHandles.GlyphSheetLarge[i] = 7000 + i;
    // All 256 entries of both sheets get handles, so any byte value read from the file indexes a
    // known handle.
    for (int i = 0; i < 256; ++i) Assets.AssetGraphs[38][i] = Assets.AssetGraphs[39][i] = 9000 + i;
    std::filesystem::create_directory("Data");
    // Each stage takes 100 bytes of the file. Every byte is 0xFF except byte 76 of each stage,
    // which is 200, and byte 96, which is 1.
    std::string bytes(800, '\xFF');
    for (int stage = 0; stage < 8; ++stage) {
        bytes[stage * 100 + 76] = static_cast<char>(200);
        bytes[stage * 100 + 96] = 1;
    }
    qvtest::WriteFileBytes("Data/score.sav", bytes);
    ReadSaveFile("Data\\score.sav", 2);
    // Confirms the file was loaded, because a name byte reads 255.
    ASSERT_EQ(SettingsAndProgress.ScoreTable[3].names[2][1], 255);
    FrameLoop.SceneId = SceneRanking;
    for (int stage = 0; stage < 8; ++stage) {
        // Pressing Down each pass visits stages 1 to 7 and then 0, so all eight are drawn.
        Frame(RankingFrame, kDown);
        for (const std::string& call : standin::CallsNamed({"PutGraph", "PutGraphRotated"})) {
            const bool rotated = call.rfind("PutGraphRotated", 0) == 0;
            std::size_t at = 0;
            // The handle is the fifth argument of PutGraphRotated and the third of PutGraph, so
            // the loop skips 4 or 2 commas to reach it.
            for (int comma = 0; comma < (rotated ? 4 : 2); ++comma) at = call.find(',', at) + 1;
            const int handle = std::stoi(call.substr(at));
            // Grades 0 to 12 and the 78 glyphs only.
            EXPECT_LT(handle, 9013) << call;
            EXPECT_FALSE(handle >= 7078 && handle < 9000) << call;
        }
    }
}

TEST_F(MenuPageTest, TwoPagesWrapAndPutTheCursorOnThePagesFirstRow) {
    FrameLoop.SceneId = SceneReplayBrowser;
    List(13);
    Ranking.ReplayBrowserCursor = 4;
    // With 13 entries at ten a page, turning the page puts the cursor on that page's first row:
    // page 1 starts at entry 10.
    EXPECT_EQ(Frame(ReplayBrowserFrame, kRight), std::vector<std::string>{kSelect});
    EXPECT_EQ(Ranking.ReplayBrowserPage, 1);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 10);
    // Right from the last page wraps to page 0, and the cursor lands on entry 0.
    Frame(ReplayBrowserFrame, kRight);
    EXPECT_EQ(Ranking.ReplayBrowserPage, 0);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 0);
    Frame(ReplayBrowserFrame, kLeft);
    EXPECT_EQ(Ranking.ReplayBrowserPage, 1);
    // The last page holds three: down from the third goes to the first, up from the first
    // to the third.
    Frame(ReplayBrowserFrame, kDown);
    Frame(ReplayBrowserFrame, kDown);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 12);
    Frame(ReplayBrowserFrame, kDown);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 10);
    Frame(ReplayBrowserFrame, kUp);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 12);
    // A full first page wraps over ten rows.
    Frame(ReplayBrowserFrame, kLeft);
    Frame(ReplayBrowserFrame, kUp);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 9);
}

TEST_F(MenuPageTest, TenOrFewerReplaysTurnNoPage) {
    FrameLoop.SceneId = SceneReplayBrowser;
    List(10);
    // With ten entries, the page keys play no sound and change neither the page nor the slide.
    EXPECT_TRUE(Frame(ReplayBrowserFrame, kRight).empty());
    EXPECT_TRUE(Frame(ReplayBrowserFrame, kLeft).empty());
    EXPECT_EQ(Ranking.ReplayBrowserPage, 0);
    EXPECT_EQ(Ranking.MenuPageSlide, 0);
    const auto arrows = [] {
        int count = 0;
        for (const std::string& call : CallsOf("PutGraphRotated")) {
            count += call.find(",8800,") != std::string::npos;
            count += call.find(",8801,") != std::string::npos;
        }
        return count;
    };
    // The page arrows use these two handles and are drawn only when a second page exists, as 11
    // entries do.
    Assets.AssetGraphs[AssetCsl][0] = 8800;
    Assets.AssetGraphs[AssetCsl][1] = 8801;
    Frame(ReplayBrowserFrame);
    EXPECT_EQ(arrows(), 0);
    List(11);
    Frame(ReplayBrowserFrame);
    EXPECT_EQ(arrows(), 2);
}

TEST_F(MenuPageTest, DecideOnAnEmptyListOnlySoundsCancel) {
    FrameLoop.SceneId = SceneReplayBrowser;
    List(0);
    // Decide with nothing listed plays the cancel sound and starts no delay.
    EXPECT_EQ(Frame(ReplayBrowserFrame, kDecide), std::vector<std::string>{kCancel});
    EXPECT_EQ(FrameLoop.SceneId, SceneReplayBrowser);
    EXPECT_EQ(Ranking.ReplayBrowserStartDelay, 0);
}

TEST_F(MenuPageTest, TheChosenReplayStartsAfterThirtyTwoFrames) {
    std::filesystem::create_directory("Replay");
    gametest::ReplayImage image;
    image.stage = 5;
    image.words = {0, 0};
    qvtest::WriteFileBytes("Replay/mxr_02.rep", gametest::ReplayBytes(image));
    FrameLoop.SceneId = SceneReplayBrowser;
    List(3);
    Ranking.ReplayBrowserCursor = 1;
    EXPECT_EQ(Frame(ReplayBrowserFrame, kDecide), std::vector<std::string>{kEnter});
    // Decide plays the enter sound and sets the delay to 31. Frames 2 to 31 then ignore every key,
    // silently, and the cursor stays on 1.
    EXPECT_EQ(Ranking.ReplayBrowserStartDelay, 31);
    for (int frame = 2; frame < 32; ++frame) {
        // The keys cycle through Decide, Down and Cancel, so each kind of press is tried during
        // the delay.
        const Key key = frame % 3 == 0 ? kDecide : frame % 3 == 1 ? kDown : kCancelKey;
        EXPECT_TRUE(Frame(ReplayBrowserFrame, key).empty()) << frame;
        ASSERT_EQ(FrameLoop.SceneId, SceneReplayBrowser) << frame;
    }
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 1);
    // The 32nd frame starts the stage in playback mode 2, on stage 5 read from the file, and
    // resets the browser's cursor and page.
    Frame(ReplayBrowserFrame);
    EXPECT_EQ(FrameLoop.SceneId, SceneStage);
    EXPECT_EQ(Replay.ReplayMode, 2);
    EXPECT_EQ(FrameLoop.StageIndex, 5);
    EXPECT_EQ(Ranking.ReplayBrowserCursor, 0);
    EXPECT_EQ(Ranking.ReplayBrowserPage, 0);
}

TEST_F(MenuPageTest, AChosenReplayThatIsGoneLeadsBackToTheTitle) {
    FrameLoop.SceneId = SceneReplayBrowser;
    List(1);
    Frame(ReplayBrowserFrame, kDecide);
    // With no file written, the start at the end of the delay fails. The scene goes back to the
    // title, the replay mode is 0 and one log line names the path it looked for.
    for (int frame = 0; frame < 31; ++frame) Frame(ReplayBrowserFrame);
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(Replay.ReplayMode, 0);
    EXPECT_EQ(CallsOf("WriteLog"),
              std::vector<std::string>{
                  "WriteLog(\"動作保存ファイルがありません : Replay\\mxr_01.rep\n\")"});
}

}  // namespace
}  // namespace ranking_test
