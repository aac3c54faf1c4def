// The title scene over the stand-in: the menu's presses, delays and hand-overs, the stage
// pick's range, the attract demo, and the replay folder scan on fixture folders.
#include "game/scenes/title.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/scene_handlers.h"
#include "game/stage/effects.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay_bytes.h"

namespace title_test {
namespace {

using gametest::GameTest;
using gametest::ReplayBytes;
using gametest::ReplayImage;
using standin::CallsOf;
using standin::S;

// Sound effects 0, 1 and 2 as SetUp maps them (100 + id); each pass's sound calls are matched
// against these exact lines.
const std::string kSelect = "PlaySoundHandle(100,1,1)";
const std::string kEnter = "PlaySoundHandle(101,1,1)";
const std::string kCancel = "PlaySoundHandle(102,1,1)";

// A fresh press of each key asked for (1), none of the others.
using Press = gametest::MenuPress;

// Puts the game in the title scene with known handles and a fresh menu, then drives it one pass at
// a time through Frame.
class TitleTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        FrameLoop.SceneId = SceneTitle;
        // Known handles make sound lines predictable: effect id plays as 100 + id, and the music
        // as 90, as in the first frame's PlaySoundHandle(90,1,1).
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        Assets.BgmHandle = 90;
        Title.MenuCursor = kMenuPrompt;
        Title.MenuDecideDelay = Title.MenuCursorAge = Title.MenuCursorSlide =
            Title.TitleIdleFrames = 0;
        Title.ReplayListCount = 0;
        // No stage is cleared, so the stage pick offers only stage 0 unless a test sets flags.
        for (StageScoreRecord& record : SettingsAndProgress.ScoreTable) record.cleared = 0;
    }
    // One pass as the frame loop runs it: hold counters (1 for a press, 0 otherwise), the
    // handler, then SceneFrame + 1 while the title is still the scene.
    std::vector<std::string> Frame(const Press& p = {}) {
        // The log is reset each pass, so the returned sounds, and any CallsOf a test makes
        // afterwards, cover this pass alone.
        standin::Reset();
        gametest::SetMenuHolds(p);
        TitleFrame();
        // The count advances whatever scene the handler leaves, so the hand-over tests read
        // SceneFrame after this step.
        FrameLoop.SceneFrame += 1;
        return CallsOf("PlaySoundHandle");
    }
    // Puts the title on the open menu at item `cursor`.
    void OnMenu(int cursor) {
        // Frame 500 is past the 180 frames without input, so the next pass takes presses at the
        // given cursor.
        FrameLoop.SceneFrame = 500;
        Title.MenuCursor = cursor;
    }
};

TEST_F(TitleTest, FrameOneStartsTheSceneAndItsMusic) {
    // Stale values (state 1, cooldown 7) show that frame 1 rebuilds the pool: slot 5 gets cooldown
    // 600 - 32 * 5 = 440, and slot 16 is left empty.
    StagePools.BackgroundParticlePool[5] = ActorRecord{};
    StagePools.BackgroundParticlePool[5].state = 1;
    StagePools.BackgroundParticlePool[5].cooldown = 7;
    Title.MenuCursor = 3;
    Title.MenuCursorAge = 40;
    Title.MenuCursorSlide = 5;
    FrameLoop.SceneFrame = 1;
    EXPECT_EQ(Frame(), std::vector<std::string>{"PlaySoundHandle(90,1,1)"});
    EXPECT_EQ(CallsOf("ChangeCursorVisible"), std::vector<std::string>{"ChangeCursorVisible(0)"});
    // The pool is cleared and refilled: slot 5 holds the title particle of layer 5.
    EXPECT_EQ(StagePools.BackgroundParticlePool[5].state, 1);
    EXPECT_EQ(StagePools.BackgroundParticlePool[5].kind, 1);
    EXPECT_EQ(StagePools.BackgroundParticlePool[5].cooldown, 600 - 32 * 5);
    EXPECT_EQ(StagePools.BackgroundParticlePool[16].state, 0);
    EXPECT_EQ(Title.MenuCursor, kMenuPrompt);
    EXPECT_EQ(Title.MenuCursorAge, 1);  // reset, then aged by the frame
    EXPECT_EQ(Title.MenuCursorSlide, 0);
    // Frame 2 neither restarts the music nor the scene.
    Title.MenuCursorAge = 40;
    EXPECT_EQ(Frame(), std::vector<std::string>{});
    EXPECT_EQ(Title.MenuCursorAge, 41);
}

TEST_F(TitleTest, NoInputDuringTheFirst180Frames) {
    // The loop covers scene frames 2 to 180, none taking decide; the pass at frame 181 is the
    // first that does, starting the idle count and the prompt's delay.
    FrameLoop.SceneFrame = 2;
    Press decide;
    decide.decide = true;
    for (int f = 2; f <= 180; ++f) EXPECT_EQ(Frame(decide), std::vector<std::string>{}) << f;
    EXPECT_EQ(Title.TitleIdleFrames, 0);
    EXPECT_EQ(Frame(decide), std::vector<std::string>{kEnter});
    EXPECT_EQ(Title.TitleIdleFrames, 1);
    EXPECT_EQ(Title.MenuDecideDelay, 31);
}

TEST_F(TitleTest, ThePromptTakesOnlyDecideAndOpensTheMenuInTheThirtySecondFrame) {
    FrameLoop.SceneFrame = 300;
    Press moves;
    moves.up = moves.down = moves.cancel = true;
    EXPECT_EQ(Frame(moves), std::vector<std::string>{});
    EXPECT_EQ(Title.MenuCursor, kMenuPrompt);
    EXPECT_EQ(Title.MenuCursorSlide, 0);
    Press decide;
    decide.decide = true;
    // Counting this pass as the first, the loop runs passes 2 to 31, and the plain pass after it
    // is the 32nd, which opens the menu on item 0 with the delay spent.
    Frame(decide);  // the first of 32 frames
    for (int frame = 2; frame < 32; ++frame) {
        Frame(decide);  // no decide is taken while the delay runs
        EXPECT_EQ(Title.MenuCursor, kMenuPrompt) << frame;
    }
    Frame();
    EXPECT_EQ(Title.MenuCursor, 0);
    EXPECT_EQ(Title.MenuDecideDelay, 0);
    EXPECT_EQ(Title.MenuCursorAge, 1);
}

TEST_F(TitleTest, MovesWrapOverTheSixItems) {
    // Items 0 to 5 wrap: up from 0 gives 5 and right from 5 gives 0, each move setting the slide
    // to 12 in its direction, then stepping it once toward 0 in the same pass.
    OnMenu(0);
    Press up;
    up.up = true;
    EXPECT_EQ(Frame(up), std::vector<std::string>{kSelect});
    EXPECT_EQ(Title.MenuCursor, 5);
    EXPECT_EQ(Title.MenuCursorSlide, -11);  // -12, one step back toward 0 in the same frame
    Press right;
    right.right = true;
    Frame(right);
    EXPECT_EQ(Title.MenuCursor, 0);
    EXPECT_EQ(Title.MenuCursorSlide, 11);
    Press left;
    left.left = true;
    Frame(left);
    EXPECT_EQ(Title.MenuCursor, 5);
    // Up and down in one frame: down and back, the slide left at +12 (11 after its step).
    Press both;
    both.up = both.down = true;
    EXPECT_EQ(Frame(both), (std::vector<std::string>{kSelect, kSelect}));
    EXPECT_EQ(Title.MenuCursor, 5);
    EXPECT_EQ(Title.MenuCursorSlide, 11);
    EXPECT_EQ(Title.TitleIdleFrames, 0);
}

TEST_F(TitleTest, CancelJumpsToExitOrBackToStart) {
    // Cancel acts on the menu itself: from item 2 it moves to item 5 and plays the cancel sound
    // without leaving the scene; from the stage pick it returns to item 0.
    OnMenu(2);
    Press cancel;
    cancel.cancel = true;
    EXPECT_EQ(Frame(cancel), std::vector<std::string>{kCancel});
    EXPECT_EQ(Title.MenuCursor, 5);
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    Title.MenuCursor = kMenuStagePick;
    Frame(cancel);
    EXPECT_EQ(Title.MenuCursor, 0);
}

TEST_F(TitleTest, StagePickRange) {
    // The highest selectable stage is the number of leading cleared stages, capped at 7: 3 cleared
    // gives 3, 8 gives 7. Up steps down and wraps to the highest, down steps up and wraps to 0,
    // and a start above the highest falls back by one or to 0.
    struct Case {
        int cleared;  // stages 0 to cleared - 1 have their flag set
        int start;
        bool up;
        int after;
    };
    const Case cases[] = {
        {0, 0, true, 0},
        {0, 0, false, 0},
        {3, 0, true, 3},
        {3, 3, false, 0},
        {3, 2, false, 3},
        {8, 0, true, 7},
        {8, 7, false, 0},
        {8, 6, false, 7},
        // A replay left stage 6 behind with nothing cleared: up counts down from it, down
        // goes to 0.
        {0, 6, true, 5},
        {0, 6, false, 0},
    };
    for (const Case& c : cases) {
        // Stages below c.cleared get their flag and the rest lose it, so each case starts from its
        // own table.
        for (int s = 0; s < 8; ++s) SettingsAndProgress.ScoreTable[s].cleared = s < c.cleared;
        OnMenu(kMenuStagePick);
        FrameLoop.StageIndex = c.start;
        Press press;
        (c.up ? press.up : press.down) = true;
        EXPECT_EQ(Frame(press), std::vector<std::string>{kSelect});
        EXPECT_EQ(FrameLoop.StageIndex, c.after) << c.cleared << " " << c.start << " " << c.up;
        EXPECT_EQ(Title.MenuCursor, kMenuStagePick);
    }
    // A gap stops the count: 0 and 2 cleared offers 0 and 1.
    SettingsAndProgress.ScoreTable[0].cleared = 1;
    SettingsAndProgress.ScoreTable[1].cleared = 0;
    SettingsAndProgress.ScoreTable[2].cleared = 1;
    EXPECT_EQ(HighestSelectableStage(), 1);
}

TEST_F(TitleTest, DecidedItemsActAfterTheirDelay) {
    struct Case {
        int item;
        int scene;
    };
    const Case cases[] = {
        {1, SceneRanking}, {2, SceneReplayBrowser}, {3, SceneOptions}, {4, SceneExtrasRoom}};
    for (const Case& c : cases) {
        FrameLoop.SceneId = SceneTitle;
        OnMenu(c.item);
        // Set to 7 and 3 so the checks show that the hand-over resets age and slide while keeping
        // the chosen item.
        Title.MenuCursorAge = 7;
        Title.MenuCursorSlide = 3;
        Press decide;
        decide.decide = true;
        EXPECT_EQ(Frame(decide), std::vector<std::string>{kEnter});
        // Passes 2 to 11 keep the title; the 12th pass hands over.
        for (int frame = 2; frame < 12; ++frame) Frame();
        EXPECT_EQ(FrameLoop.SceneId, SceneTitle) << c.item;
        Frame();
        EXPECT_EQ(FrameLoop.SceneId, c.scene) << c.item;
        EXPECT_EQ(Title.MenuCursor, c.item);
        EXPECT_EQ(Title.MenuCursorAge, 0);
        EXPECT_EQ(Title.MenuCursorSlide, 0);
        EXPECT_GT(standin::CountOf("ChangeBrightColor"), 0);  // drawn, then the frame ends
    }
}

TEST_F(TitleTest, ExtrasRoomWritesTheProgressFileAtThePress) {
    // The save goes under Data, created here, and its size is checked right after the deciding
    // pass, before any delay runs.
    std::filesystem::create_directory("Data");
    OnMenu(4);
    Press decide;
    decide.decide = true;
    Frame(decide);
    EXPECT_EQ(std::filesystem::file_size("Data/data.sav"), kProgressDataFileSize);
}

TEST_F(TitleTest, ExitTakesEffectAtThePress) {
    // Exit has no delay: the deciding pass moves to the exit scene, asks for a transition capture
    // and leaves no delay pending.
    OnMenu(5);
    Press decide;
    decide.decide = true;
    EXPECT_EQ(Frame(decide), std::vector<std::string>{kEnter});
    EXPECT_EQ(FrameLoop.SceneId, SceneExit);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);
    EXPECT_EQ(Title.MenuDecideDelay, 0);
}

TEST_F(TitleTest, StagePickStartsTheStageWithItsMusicAndARecording) {
    OnMenu(kMenuStagePick);
    FrameLoop.StageIndex = 2;
    SettingsAndProgress.ScoreTable[0].cleared = SettingsAndProgress.ScoreTable[1].cleared = 1;
    Press decide;
    decide.decide = true;
    Frame(decide);
    // The stage pick waits 32 passes: passes 2 to 30 ask for no capture, pass 31 asks for one, and
    // pass 32 starts the stage.
    for (int frame = 2; frame < 31; ++frame) {
        Frame();
        EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 0) << frame;
    }
    Frame();  // the delay becomes 1: the capture one frame before the stage
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    FrameLoop.TransitionCaptureRequest = 0;
    Frame();
    EXPECT_EQ(FrameLoop.SceneId, SceneStage);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);
    EXPECT_EQ(FrameLoop.StageIndex, 2);
    // Stage index 2 loads the two music files numbered 03; recording starts with ReplayMode 1 and
    // no frames.
    EXPECT_EQ(CallsOf("LoadTwoPartSoundHandle"),
              std::vector<std::string>{
                  "LoadTwoPartSoundHandle(\"Resource\\BGM\\03a.bgm\",\"Resource\\BGM\\03b.bgm\")"});
    EXPECT_EQ(Replay.ReplayMode, 1);
    EXPECT_EQ(Replay.ReplayFrameCount, 0u);
}

TEST_F(TitleTest, EighteenHundredIdleFramesStartTheDemo) {
    std::filesystem::create_directory("Replay");
    qvtest::WriteFileBytes("Replay/demo1.dat", ReplayBytes(ReplayImage{}));
    // Capped at 5000 passes, so a title that never starts the demo ends the loop instead of
    // hanging.
    FrameLoop.SceneFrame = 0;
    int passes = 0;
    while (FrameLoop.SceneId == SceneTitle && passes < 5000) {
        Frame();
        ++passes;
    }
    // Idle frames count from frame 181: the 1800th is frame 1980, the 1981st pass.
    EXPECT_EQ(passes, 1981);
    EXPECT_EQ(FrameLoop.SceneId, SceneStage);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);
    EXPECT_EQ(Title.TitleIdleFrames, 0);
    // Only the last pass's calls remain: the demo's start plays the enter sound and calls
    // ChangeTransColor once.
    EXPECT_EQ(CallsOf("PlaySoundHandle"), std::vector<std::string>{kEnter});
    EXPECT_EQ(standin::CountOf("ChangeTransColor"), 1);
}

TEST_F(TitleTest, DecideDoesNotResetTheIdleCount) {
    std::filesystem::create_directory("Replay");
    qvtest::WriteFileBytes("Replay/demo1.dat", ReplayBytes(ReplayImage{}));
    OnMenu(0);
    // Two short of 1800: the deciding pass raises the count to 1799 and leaves the item delay at
    // 11, and the next pass reaches 1800 and starts the demo with the choice still pending.
    Title.TitleIdleFrames = 1798;
    Press decide;
    decide.decide = true;
    Frame(decide);
    EXPECT_EQ(Title.TitleIdleFrames, 1799);
    EXPECT_EQ(Title.MenuDecideDelay, 11);
    Frame();  // the demo starts though a choice is pending
    EXPECT_EQ(FrameLoop.SceneId, SceneStage);
}

// A choice whose delay runs out in the very pass the demo starts must not take effect under the
// demo's playback: the demo's words would drive the options (and save them) or walk to the exit.
TEST_F(TitleTest, TheDemoStartsFromTheTitleAloneAndDropsAPendingChoice) {
    std::filesystem::create_directory("Replay");
    qvtest::WriteFileBytes("Replay/demo1.dat", ReplayBytes(ReplayImage{}));
    struct Case {
        int cursor;
        int delay;  // the decide delay of the item
    };
    const Case cases[] = {{0, 12}, {1, 12}, {2, 12}, {3, 12}, {4, 12}, {kMenuStagePick, 32}};
    for (const Case& c : cases) {
        FrameLoop.SceneId = SceneTitle;
        Replay.ReplayMode = 0;
        OnMenu(c.cursor);
        // Decided so that the delay runs out in the pass where the idle count reaches 1800.
        Title.TitleIdleFrames = 1800 - c.delay;
        Press decide;
        decide.decide = true;
        Frame(decide);
        for (int pass = 1; pass < c.delay - 1; ++pass) {
            Frame();
            ASSERT_EQ(FrameLoop.SceneId, SceneTitle) << c.cursor << " pass " << pass;
        }
        Frame();
        EXPECT_EQ(FrameLoop.SceneId, SceneStage) << c.cursor;
        // ReplayMode 2 with the cursor kept and the delay dropped shows that the demo took over,
        // not the chosen item.
        EXPECT_EQ(Replay.ReplayMode, 2) << c.cursor;
        EXPECT_EQ(Title.MenuDecideDelay, 0) << c.cursor;
        EXPECT_EQ(Title.MenuCursor, c.cursor) << c.cursor;
    }
    // Nor does a decide in the demo's own pass: exit would end the program.
    FrameLoop.SceneId = SceneTitle;
    Replay.ReplayMode = 0;
    FrameLoop.TransitionCaptureRequest = 0;
    OnMenu(5);
    // One short, so the deciding pass is also the pass that reaches 1800; exit would otherwise act
    // at this press.
    Title.TitleIdleFrames = 1799;
    Press decide;
    decide.decide = true;
    Frame(decide);
    EXPECT_EQ(FrameLoop.SceneId, SceneStage);
    EXPECT_EQ(Replay.ReplayMode, 2);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 0);
}

// Replay folder fixtures -----------------------------------------------------------------------

std::string Header(char a, char b, char c, std::uint32_t score, std::uint32_t stage) {
    // Three name bytes, then score and stage as four little-endian bytes each, then 20 filler
    // bytes of 0x55, 31 bytes in all; score 300000 (0x000493E0) is written E0 93 04 00.
    std::string bytes = {a, b, c};
    for (std::uint32_t v : {score, stage}) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    }
    return bytes + std::string(20, '\x55');
}

TEST_F(TitleTest, ScanWithoutAFolderOrWithAnEmptyOneListsNothing) {
    // Starting from 7 shows that a scan finding nothing sets the count to 0, first with no folder,
    // then with a folder holding only a file not named like the mxr_ files.
    Title.ReplayListCount = 7;
    ScanReplayFolder();
    EXPECT_EQ(Title.ReplayListCount, 0);
    std::filesystem::create_directory("Replay");
    qvtest::WriteFileBytes("Replay/other.rep", Header(1, 2, 3, 4, 5));
    Title.ReplayListCount = 7;
    ScanReplayFolder();
    EXPECT_EQ(Title.ReplayListCount, 0);
}

TEST_F(TitleTest, ScanReadsHeadersInNameOrderIgnoringCase) {
    std::filesystem::create_directory("Replay");
    // Written out of order and in mixed case; the list comes out by name ignoring case, and the
    // all-ones score and stage 0x01020304 show each field read whole in little-endian order.
    qvtest::WriteFileBytes("Replay/mxr_03.rep", Header(30, 31, 32, 300000, 7));
    qvtest::WriteFileBytes("Replay/MXR_01.REP", Header(10, 11, 12, 100, 0));
    qvtest::WriteFileBytes("Replay/mxr_02.rep", Header(20, 21, 22, 0xFFFFFFFFu, 0x01020304));
    ScanReplayFolder();
    ASSERT_EQ(Title.ReplayListCount, 3);
    EXPECT_STREQ(Title.ReplayList[0].fileName, "MXR_01.REP");
    EXPECT_STREQ(Title.ReplayList[1].fileName, "mxr_02.rep");
    EXPECT_STREQ(Title.ReplayList[2].fileName, "mxr_03.rep");
    EXPECT_EQ(Title.ReplayList[0].nameChars[0], 10);
    EXPECT_EQ(Title.ReplayList[0].nameChars[2], 12);
    EXPECT_EQ(Title.ReplayList[0].score, 100u);
    EXPECT_EQ(Title.ReplayList[1].score, 0xFFFFFFFFu);
    EXPECT_EQ(Title.ReplayList[1].stageIndex, 0x01020304u);
    EXPECT_EQ(Title.ReplayList[2].nameChars[1], 31);
    EXPECT_EQ(Title.ReplayList[2].score, 300000u);
    EXPECT_EQ(Title.ReplayList[2].stageIndex, 7u);
}

TEST_F(TitleTest, ScanSkipsShortUnreadableAndOverlongNames) {
    // Listed are mxr_01, mxr_03 (11 bytes, exactly the name, score and stage) and the 31-byte
    // name; the 10-byte file, the 36-byte name and the folder are skipped, and mxr_04 only when it
    // cannot be read.
    std::filesystem::create_directory("Replay");
    qvtest::WriteFileBytes("Replay/mxr_01.rep", Header(1, 1, 1, 1, 1));
    qvtest::WriteFileBytes("Replay/mxr_02.rep", Header(2, 2, 2, 2, 2).substr(0, 10));  // short
    qvtest::WriteFileBytes("Replay/mxr_03.rep", Header(3, 3, 3, 3, 3).substr(0, 11));  // exact
    qvtest::WriteFileBytes("Replay/mxr_04.rep", Header(4, 4, 4, 4, 4));
    ::chmod("Replay/mxr_04.rep", 0);  // unreadable (unless run as root)
    const std::string longName = "mxr_" + std::string(28, 'x') + ".rep";  // 36 bytes
    qvtest::WriteFileBytes("Replay/" + longName, Header(5, 5, 5, 5, 5));
    const std::string fits = "mxr_" + std::string(23, 'y') + ".rep";  // 31 bytes
    qvtest::WriteFileBytes("Replay/" + fits, Header(6, 6, 6, 6, 6));
    std::filesystem::create_directory("Replay/mxr_05.rep");  // a folder
    ScanReplayFolder();
    // Root can read a mode-0 file, so mxr_04 is listed then and, sorting before the y name, moves
    // that name from index 2 to 3.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(Title.ReplayListCount, root ? 4 : 3);
    EXPECT_STREQ(Title.ReplayList[0].fileName, "mxr_01.rep");
    EXPECT_STREQ(Title.ReplayList[1].fileName, "mxr_03.rep");
    EXPECT_EQ(Title.ReplayList[1].stageIndex, 3u);
    EXPECT_STREQ(Title.ReplayList[root ? 3 : 2].fileName, fits.c_str());
    ::chmod("Replay/mxr_04.rep", 0644);
}

TEST_F(TitleTest, ScanKeepsTheFirstThirtyByName) {
    std::filesystem::create_directory("Replay");
    // Written from 31 down to 1, so creation order cannot be what sorts the list; mxr_01 to mxr_30
    // are kept and mxr_31 is dropped.
    for (int i = 31; i >= 1; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "Replay/mxr_%02d.rep", i);
        qvtest::WriteFileBytes(name, Header(static_cast<char>(i), 0, 0, i, 0));
    }
    ScanReplayFolder();
    ASSERT_EQ(Title.ReplayListCount, 30);
    EXPECT_STREQ(Title.ReplayList[0].fileName, "mxr_01.rep");
    EXPECT_STREQ(Title.ReplayList[29].fileName, "mxr_30.rep");
    EXPECT_EQ(Title.ReplayList[29].score, 30u);
}

TEST_F(TitleTest, ChoosingReplaysScansTheFolderBeforeTheBrowserOpens) {
    std::filesystem::create_directory("Replay");
    qvtest::WriteFileBytes("Replay/mxr_07.rep", Header(1, 2, 3, 4, 5));
    // The deciding pass and passes 2 to 12 make item 2's 12-pass delay, and by the time the
    // browser opens, the scan has filled the list from the folder.
    OnMenu(2);
    Press decide;
    decide.decide = true;
    Frame(decide);
    for (int frame = 2; frame <= 12; ++frame) Frame();
    EXPECT_EQ(FrameLoop.SceneId, SceneReplayBrowser);
    EXPECT_EQ(Title.ReplayListCount, 1);
    EXPECT_EQ(Title.ReplayList[0].score, 4u);
}

}  // namespace
}  // namespace title_test
