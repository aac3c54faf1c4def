// The results scene, its slot picker, the play statistics and the grades; expectations from
// the rules of the scene, written out by hand.
#include "game/scenes/results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/scene_handlers.h"
#include "game/stage/bases.h"
#include "game/stage/heroine.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay_bytes.h"

namespace {
namespace results_test {

using gametest::GameTest;
using standin::CallsOf;

// Sound effect id n has handle 100 + n, as set in SetUp, so these are ids 0, 1 and 2 played with
// arguments 1,1.
const std::string kSelect = "PlaySoundHandle(100,1,1)";
const std::string kEnter = "PlaySoundHandle(101,1,1)";
const std::string kCancel = "PlaySoundHandle(102,1,1)";

// A fresh press of each key asked for (1), none of the others.
using Press = gametest::MenuPress;
constexpr Press kNone{};
// Flag order, as these constants show: down is second, left third, right fourth, decide fifth and
// cancel sixth.
constexpr Press kDecide{false, false, false, false, true, false};
constexpr Press kCancelPress{false, false, false, false, false, true};
constexpr Press kLeft{false, false, true, false, false, false};
constexpr Press kRight{false, false, false, true, false, false};
constexpr Press kDown{false, true, false, false, false, false};

class ResultsTest : public GameTest {
protected:
    // The scene starts on stage 2 with the base felled flag set; without that flag GradeFromScore
    // gives 0. The Data folder is created so that saves can succeed.
    void SetUp() override {
        GameTest::SetUp();
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        ResetScoreTable();
        FrameLoop.SceneId = SceneResults;
        FrameLoop.StageIndex = 2;
        StageState.HeroineSide.BaseFelledFlag = 1;
        StageState.Laps.LapIndex = 0;
        StageState.Laps.StageClearCounter = 0;
        Results.ResultsTimer = Results.ResultsLeaveFrames = Results.ResultsAfterFrames = 0;
        Results.ReplaySlotPickerActive = Results.ReplaySlotPhase = Results.ReplaySlotCursor = 0;
        SettingsAndProgress.CurrentRunRecord.runScore = 0;
        SettingsAndProgress.CurrentRunRecord.runBestGauge = 0;
        SettingsAndProgress.CurrentRunRecord.runAverageGauge = 0;
        std::filesystem::create_directory("Data");
    }
    void TearDown() override {
        EndReplay(&Replay.ReplayMode);
        GameTest::TearDown();
    }
    // One pass: fresh presses as asked, the handler, SceneFrame + 1; the sounds it played.
    std::vector<std::string> Frame(const Press& p = kNone) {
        // Clears the call log first, so the returned sounds belong only to this pass.
        standin::Reset();
        gametest::SetMenuHolds(p);
        ResultsFrame();
        FrameLoop.SceneFrame += 1;
        return CallsOf("PlaySoundHandle");
    }
    // Starts the scene with the run's final score and waits for decide.
    void WaitingWith(std::uint32_t runScore) {
        // The score is counted on the first pass as the run score, plus 10,000 × (LapIndex + 1),
        // 80 × the average gauge and 50 × the best gauge.
        SettingsAndProgress.CurrentRunRecord.runScore = runScore;
        Frame();  // timer 0: the score is counted (plus 10,000 for lap 1)
        // Timer 500 skips the tally and its animation, so the next decide is read as the answer to
        // the entry.
        Results.ResultsTimer = 500;
    }
};

// The grade ladder as the game's rules print it: a row per stage (stages 6 and 7 share the
// last), the lowest score of grades 12 down to 2 from left to right.
constexpr std::uint32_t kLadder[7][11] = {
    {10'000'000, 8'000'000, 5'000'000, 2'000'000, 1'000'000, 750'000, 500'000,  // stage 0
     300'000, 200'000, 150'000, 100'000},
    {50'000'000, 40'000'000, 20'000'000, 10'000'000, 8'000'000, 4'000'000, 2'000'000,  // stage 1
     1'000'000, 500'000, 200'000, 100'000},
    {70'000'000, 60'000'000, 30'000'000, 15'000'000, 10'000'000, 5'000'000, 3'000'000,  // stage 2
     1'500'000, 700'000, 400'000, 200'000},
    {90'000'000, 80'000'000, 50'000'000, 20'000'000, 15'000'000, 10'000'000, 3'000'000,  // stage 3
     1'500'000, 700'000, 400'000, 200'000},
    {110'000'000, 100'000'000, 70'000'000, 45'000'000, 20'000'000, 12'000'000,  // stage 4
     5'000'000, 2'500'000, 1'000'000, 600'000, 300'000},
    {130'000'000, 110'000'000, 90'000'000, 60'000'000, 40'000'000, 20'000'000,  // stage 5
     8'000'000, 4'000'000, 2'000'000, 1'000'000, 500'000},
    {150'000'000, 130'000'000, 100'000'000, 80'000'000, 60'000'000, 30'000'000,  // stages 6, 7
     10'000'000, 5'000'000, 3'000'000, 2'000'000, 800'000},
};

TEST_F(ResultsTest, EachLadderRowGivesItsGradeAtAndBelowEveryThreshold) {
    for (int stage = 0; stage < 8; ++stage) {
        FrameLoop.StageIndex = stage;
        const std::uint32_t* row = kLadder[stage < 6 ? stage : 6];
        for (int i = 0; i < 11; ++i) {
            // A score exactly at threshold i gives grade 12 − i. One below gives the next grade
            // down, and one below the last threshold gives grade 1.
            EXPECT_EQ(GradeFromScore(row[i]), 12 - i) << stage << " " << i;
            EXPECT_EQ(GradeFromScore(row[i] - 1), i == 10 ? 1 : 11 - i) << stage << " " << i;
        }
        // The top of the 32-bit range still gives grade 12, and 0 gives grade 1, on every stage.
        EXPECT_EQ(GradeFromScore(0xFFFFFFFFu), 12);
        EXPECT_EQ(GradeFromScore(0), 1);
    }
    // With the base felled flag cleared, even a grade 12 score on stage 0 gives grade 0.
    StageState.HeroineSide.BaseFelledFlag = 0;
    FrameLoop.StageIndex = 0;
    EXPECT_EQ(GradeFromScore(20000000), 0);
    StageState.HeroineSide.BaseFelledFlag = 1;
    // Stages outside 0..7 have no row and give grade 0.
    for (int stage : {8, -1, 100}) {
        FrameLoop.StageIndex = stage;
        EXPECT_EQ(GradeFromScore(20000000), 0) << stage;
    }
}

TEST_F(ResultsTest, TheFirstFrameCountsTheBonusesAndTheGrade) {
    SettingsAndProgress.CurrentRunRecord.runScore = 1000;
    SettingsAndProgress.CurrentRunRecord.runAverageGauge = 500;
    SettingsAndProgress.CurrentRunRecord.runBestGauge = 700;
    StageState.Laps.LapIndex = 2;
    FrameLoop.StageIndex = 0;
    Frame();
    // 1000 + 10,000 x 3 + 80 x 500 + 50 x 700
    EXPECT_EQ(Results.ResultsScore, 106000u);
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runGrade, 2);
    EXPECT_EQ(Results.ResultsTimer, 1);
    // The first pass sets the name to 26, 99, 99 and the timer to 1.
    EXPECT_EQ(Results.ResultsName[0], 26);
    EXPECT_EQ(Results.ResultsName[1], 99);
    EXPECT_EQ(Results.ResultsName[2], 99);
}

TEST_F(ResultsTest, DecideJumpsTheTallyOnlyBetweenFrames21And134) {
    struct Case {
        int timer;
        int after;
    };
    for (const Case c :
         {Case{20, 21}, Case{21, 136}, Case{134, 136}, Case{135, 136}, Case{150, 151}}) {
        Results.ResultsTimer = c.timer;
        Frame(kDecide);
        EXPECT_EQ(Results.ResultsTimer, c.after) << c.timer;
        EXPECT_EQ(Results.ResultsAfterFrames, 0) << c.timer;
    }
}

TEST_F(ResultsTest, TheWaitAndTheNameEntryLoop) {
    Results.ResultsScore = 1;
    Results.ResultsTimer = 950;
    // Reaching 951 sends the timer back 100, to 851. The same happens at 1951, so the scene loops
    // in these two windows until decide.
    Frame();
    EXPECT_EQ(Results.ResultsTimer, 951);
    Frame();
    EXPECT_EQ(Results.ResultsTimer, 851);
    Results.ResultsTimer = 1950;
    Frame();
    EXPECT_EQ(Results.ResultsTimer, 1951);
    Frame();
    EXPECT_EQ(Results.ResultsTimer, 1851);
}

TEST_F(ResultsTest, MisoSoundsAtFrame136) {
    Results.ResultsTimer = 136;
    // Sound id 16 is played on its own at timer 136.
    EXPECT_EQ(Frame(), std::vector<std::string>{"PlaySoundHandle(116,1,1)"});
}

TEST_F(ResultsTest, AnEqualScoreRanksBelowAndGradesStayInPlace) {
    StageScoreRecord& table = SettingsAndProgress.ScoreTable[2];
    const std::uint8_t grades[5] = {7, 6, 5, 4, 3};
    for (int k = 0; k < 5; ++k) {
        table.grades[k] = grades[k];
        table.names[k][0] = static_cast<std::uint8_t>(k);
        table.bestGauges[k] = 10 + k;
    }
    SettingsAndProgress.CurrentRunRecord.runBestGauge = 99;
    // 65,050 + 10,000 + 50 × 99 = 80,000, equal to the third score.
    WaitingWith(65050);  // 80,000 with the lap bonus and 50 x 99
    Frame(kDecide);
    // An equal score ranks below the one already there, so the new entry goes to place 3. The
    // 70,000 moves to place 4 and the old 60,000 drops out.
    EXPECT_EQ(Results.ResultsRankPosition, 3);
    EXPECT_EQ(Results.ResultsTimer, 1001);
    const std::uint32_t scores[5] = {100000, 90000, 80000, 80000, 70000};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(table.scores[k], scores[k]) << k;
        // Grades belong to places: they do not move with the shifted scores.
        EXPECT_EQ(table.grades[k], grades[k]) << k;
    }
    EXPECT_EQ(table.bestGauges[3], 99u);
    EXPECT_EQ(table.bestGauges[4], 13u);  // the old fourth moved down
    EXPECT_EQ(table.names[4][0], 3);
    EXPECT_EQ(table.names[3][0], 3);  // the new entry keeps the place's name until named
}

TEST_F(ResultsTest, AScoreEqualToTheFifthIsNotEnteredAndWritesNothing) {
    // 50,000 + 10,000 = 60,000. It must beat the fifth score to enter, so the table and both save
    // files are left alone.
    WaitingWith(50000);  // 60,000: the fifth score
    Frame(kDecide);
    EXPECT_EQ(Results.ResultsAfterFrames, 1);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].scores[4], 60000u);
    EXPECT_FALSE(std::filesystem::exists("Data/score.sav"));
    EXPECT_FALSE(std::filesystem::exists("Data/data.sav"));
}

TEST_F(ResultsTest, AClearedRunThatDoesNotEnterSetsTheFlagAndWrites) {
    // A clear is recorded even without a place in the table.
    StageState.Laps.StageClearCounter = 5;
    WaitingWith(0);
    Frame(kDecide);
    EXPECT_EQ(Results.ResultsAfterFrames, 1);
    const std::string score = qvtest::ReadFileBytes("Data/score.sav");
    ASSERT_EQ(score.size(), 800u);
    // score.sav holds one 100-byte record per stage, so stage 2 starts at 200, and its flag at
    // offset 96 is set; the stage 1 record's flag stays 0.
    EXPECT_EQ(score[200 + 96], 1);
    EXPECT_EQ(score[100 + 96], 0);
    EXPECT_EQ(qvtest::ReadFileBytes("Data/data.sav").size(), 248u);
}

TEST_F(ResultsTest, ANewTopSetsTheGradeAndTheNameIsSavedWhenFinal) {
    StageState.Laps.StageClearCounter = 1;
    // 1,590,000 + 10,000 = 1,600,000, at or above stage 2's grade 5 threshold of 1,500,000.
    WaitingWith(1590000);  // 1,600,000: grade 5 on stage 2
    Frame(kDecide);
    EXPECT_EQ(Results.ResultsRankPosition, 0);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].grades[0], 5);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].cleared, 1);
    // Nothing is saved until the name is final.
    EXPECT_FALSE(std::filesystem::exists("Data/score.sav"));

    // Right steps the first position from 26 to 27.
    EXPECT_EQ(Frame(kRight), std::vector<std::string>{kSelect});  // B
    EXPECT_EQ(Frame(kDecide), std::vector<std::string>{kEnter});
    EXPECT_EQ(Results.ResultsEntryCursor, 1);
    EXPECT_EQ(Results.ResultsName[1], 26);
    Frame(kLeft);  // 26 back to the back mark
    EXPECT_EQ(Results.ResultsName[1], 74);
    // Deciding on the back mark plays the cancel sound, returns to position 0 and resets position
    // 1 to 99.
    EXPECT_EQ(Frame(kDecide), std::vector<std::string>{kCancel});
    EXPECT_EQ(Results.ResultsEntryCursor, 0);
    EXPECT_EQ(Results.ResultsName[1], 99);
    Frame(kDecide);
    Frame(kDecide);
    Frame(kDecide);
    // After three decides the cursor is at position 3, which starts on the end mark, 73.
    EXPECT_EQ(Results.ResultsEntryCursor, 3);
    EXPECT_EQ(Results.ResultsName[3], 73);
    Frame(kRight);
    EXPECT_EQ(Results.ResultsName[3], 74);
    // At the last position right moves only between the two marks, 73 and 74.
    Frame(kRight);
    EXPECT_EQ(Results.ResultsName[3], 73);
    EXPECT_EQ(Frame(kDecide), std::vector<std::string>{kEnter});
    EXPECT_EQ(Results.ResultsAfterFrames, 1);
    EXPECT_EQ(Results.ResultsTimer, 2001);
    const std::string score = qvtest::ReadFileBytes("Data/score.sav");
    ASSERT_EQ(score.size(), 800u);
    // Within the stage 2 record, the name is at 81..83 and the grade at 76.
    EXPECT_EQ(score.substr(200 + 81, 3), std::string({27, 26, 26}));
    EXPECT_EQ(score[200 + 76], 5);
    EXPECT_EQ(score[200 + 96], 1);
    EXPECT_TRUE(std::filesystem::exists("Data/data.sav"));
}

TEST_F(ResultsTest, ANameThatEndsEarlyKeepsSpaces) {
    WaitingWith(200000);
    Frame(kDecide);
    Frame(kLeft);  // 74
    // Stepping left twice from 26 gives 74 and then 73.
    Frame(kLeft);  // 73, the end mark, in the first position
    Frame(kDecide);
    EXPECT_EQ(Results.ResultsAfterFrames, 1);
    // An end mark in the first position fills all three places with 75.
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].names[0][0], 75);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].names[0][1], 75);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].names[0][2], 75);
}

TEST_F(ResultsTest, TheEntryCycleBothWays) {
    struct Case {
        int code;
        int right;
        int left;
    };
    for (const Case c : {Case{26, 27, 74}, Case{51, 0, 50}, Case{0, 1, 51}, Case{9, 52, 8},
                         Case{52, 53, 9}, Case{72, 73, 71}, Case{74, 26, 73}}) {
        EXPECT_EQ(StepNameGlyph(c.code, 1, false), c.right) << c.code;
        EXPECT_EQ(StepNameGlyph(c.code, -1, false), c.left) << c.code;
    }
    // With the last-position argument set, only 73 and 74 alternate.
    EXPECT_EQ(StepNameGlyph(73, 1, true), 74);
    EXPECT_EQ(StepNameGlyph(74, -1, true), 73);
}

TEST_F(ResultsTest, TheAverageGaugeIsTakenEverySixtyFrames) {
    FrameLoop.SceneId = SceneStage;
    ResetStageRunState();
    // The reset sets the average to 500; the first sample replaces it instead of being averaged
    // with it.
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runAverageGauge, 500u);
    // Frames 61, 121 and 181 take the gauge in; the gauge of every other frame is not used.
    struct Step {
        std::uint32_t frame;
        int gauge;
        std::uint32_t average;
    };
    // Each sample is averaged with the earlier samples: (1000 + 400) / 2 = 700, then (700 × 2 +
    // 100) / 3 = 500.
    const Step steps[] = {{60, 9000, 500}, {61, 1000, 1000}, {120, 9000, 1000},
                          {121, 400, 700}, {180, 9000, 700}, {181, 100, 500}};
    for (const Step& step : steps) {
        // Each update counts one frame on, so this loop stops one short of step.frame, and the
        // update after it is that frame.
        while (StageState.StageRun.StageStatisticsFrames + 1 < step.frame) {
            StagePools.HeroineRecord.value = 9000;
            UpdateStageStatistics();
        }
        StagePools.HeroineRecord.value = step.gauge;
        UpdateStageStatistics();
        EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runAverageGauge, step.average) << step.frame;
    }
    // The best gauge is taken on every frame, so the 9000 values between samples count here.
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runBestGauge, 9000u);
    // A gauge of 0 takes nothing in.
    StageState.StageRun.StageStatisticsFrames = 240;
    StagePools.HeroineRecord.value = 0;
    UpdateStageStatistics();
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runAverageGauge, 500u);

    // Past 32 bits the average still comes out right.
    SettingsAndProgress.CurrentRunRecord.runAverageGauge = 4200000000u;
    StageState.StageRun.StageStatisticsFrames = 180;
    StagePools.HeroineRecord.value = 100;
    UpdateStageStatistics();
    // 2 × 4.2e9 overflows 32 bits, so the sum must be formed wider: 8,400,000,100 / 3 =
    // 2,800,000,033.
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runAverageGauge,
              2800000033u);  // (2 x 4.2e9 + 100) / 3
}

TEST_F(ResultsTest, StatisticsStandStillInTheResultsAndDuringAFreeze) {
    FrameLoop.SceneId = SceneStage;
    ResetStageRunState();
    SettingsAndProgress.CurrentRunRecord.runScore = 1000000005u;
    StagePools.HeroineRecord.value = 60000;
    // A freeze during the stage, and being in the results scene, each stop the frame count; the
    // count must still be 0 after both.
    StageState.Events.EventState.freeze = 1;
    UpdateStageStatistics();
    FrameLoop.SceneId = SceneResults;
    StageState.Events.EventState.freeze = 0;
    UpdateStageStatistics();
    EXPECT_EQ(StageState.StageRun.StageStatisticsFrames, 0u);
    FrameLoop.SceneId = SceneStage;
    UpdateStageStatistics();
    // The run score is capped at 999,999,999 after the live high score has taken the uncapped
    // value.
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, 999999999u);
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.scores[0],
              1000000005u);  // the live high score, raised first
    // The heroine value 60,000 is lowered to 51,200.
    EXPECT_EQ(StagePools.HeroineRecord.value, 51200);
}

TEST_F(ResultsTest, TheClosingFadeLeadsToTheThreeNextScenes) {
    struct Case {
        int stage;
        int cleared;
        int scene;
    };
    for (const Case c :
         {Case{7, 1, SceneEnding}, Case{3, 1, SceneTitle}, Case{7, 0, SceneStageFailed}}) {
        FrameLoop.StageIndex = c.stage;
        StageState.Laps.StageClearCounter = c.cleared;
        FrameLoop.SceneId = SceneResults;
        Assets.BgmHandle = 55;
        // These timer values leave the closing fade one pass short of its end: the first pass
        // stays in results and the second leaves.
        Results.ResultsTimer = 3000;
        Results.ResultsAfterFrames = 30;
        Results.ResultsLeaveFrames = 46;
        Frame();
        EXPECT_EQ(FrameLoop.SceneId, SceneResults);
        Frame();
        EXPECT_EQ(FrameLoop.SceneId, c.scene) << c.stage;
        EXPECT_EQ(Results.ResultsTimer, 1);
        if (c.scene == SceneEnding) {
            // Only the ending replaces the music: it deletes handle 55 and loads the two-part
            // track.
            EXPECT_EQ(standin::CallsNamed({"DeleteSoundHandle", "LoadTwoPartSoundHandle"}),
                      (std::vector<std::string>{
                          "DeleteSoundHandle(55)",
                          "LoadTwoPartSoundHandle(\"Resource\\BGM\\11a.bgm\",\"Resource\\BGM\\11b."
                          "bgm\")"}));
        }
        if (c.scene == SceneStageFailed) {
            EXPECT_EQ(standin::CountOf("LoadTwoPartSoundHandle"), 0);
        }
    }
}

TEST_F(ResultsTest, YesOpensTheSlotPickerAndTheNamedReplayGoesIntoItsSlot) {
    std::filesystem::create_directory("Replay");
    // A file too short to parse shows as an empty slot, name 99, in the picker.
    qvtest::WriteFileBytes("Replay/mxr_01.rep", std::string(10, '\x05'));  // too short
    gametest::ReplayImage stored;
    stored.name[0] = 30;
    stored.score = 777;
    stored.stage = 6;
    qvtest::WriteFileBytes("Replay/mxr_02.rep", gametest::ReplayBytes(stored));
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    // A one-word recording is in progress, so the results have something to save; the word 0x30
    // must appear at offset 19 of the saved file.
    Input.InputWord = 0x30;
    RunReplayStep();

    WaitingWith(0);
    Frame(kDecide);  // not entered: the question comes up
    // The question ignores input for its first 24 passes, so only the 24th right moves the cursor
    // to 1.
    for (int i = 0; i < 23; ++i) Frame(kRight);
    EXPECT_EQ(Results.ResultsEntryCursor, 0);  // no input for 24 frames
    Frame(kRight);
    EXPECT_EQ(Results.ResultsEntryCursor, 1);
    Frame(kDecide);
    ASSERT_EQ(Results.ReplaySlotPickerActive, 1);
    // Slot headers are indexed from 0 for slot 1: slot 1 is unreadable, slot 2 shows its stored
    // header, and slot 3 does not exist.
    EXPECT_EQ(Results.ReplaySlotHeaders[0].nameChars[0], 99);
    EXPECT_EQ(Results.ReplaySlotHeaders[1].nameChars[0], 30);
    EXPECT_EQ(Results.ReplaySlotHeaders[1].score, 777u);
    EXPECT_EQ(Results.ReplaySlotHeaders[1].stageIndex, 6u);
    EXPECT_EQ(Results.ReplaySlotHeaders[2].nameChars[0], 99);

    Frame(kDown);
    Frame(kDown);
    EXPECT_EQ(Results.ReplaySlotCursor, 2);
    Frame(kDecide);
    EXPECT_EQ(Results.ReplaySlotPhase, 1);
    // Cancel at the first name position leaves name entry and returns to choosing a slot.
    Frame(kCancelPress);  // at the first position: back to choosing
    EXPECT_EQ(Results.ReplaySlotPhase, 0);
    Frame(kDecide);
    Frame(kRight);  // B
    Frame(kDecide);
    Frame(kDecide);
    Frame(kDecide);
    EXPECT_EQ(Results.ResultsName[3], 73);
    Frame(kDecide);
    EXPECT_EQ(Results.ResultsLeaveFrames, 1);
    // The chosen slot becomes the save slot, and finishing the name ends the recording, which
    // writes the file.
    EXPECT_EQ(Replay.ReplaySlot, 3);
    EXPECT_EQ(Replay.ReplayMode, 0);
    const std::string file = qvtest::ReadFileBytes("Replay/mxr_03.rep");
    ASSERT_EQ(file.size(), 291u);
    EXPECT_EQ(file.substr(0, 3), std::string({27, 26, 26}));
    // The score field holds the run's final score, 0 + 10,000 for the lap, so its first byte is
    // 10,000's low byte.
    EXPECT_EQ(file[3], static_cast<char>(10000 & 0xFF));  // the run's final score
    EXPECT_EQ(file[19], 0x30);
}

TEST_F(ResultsTest, HostileSlotHeadersDrawOnlyFramesOfTheSheets) {
    for (int i = 0; i < kGlyphSheetLargeCount; ++i) TextHandles.GlyphSheetLarge[i] = 7000 + i;
    Results.ReplaySlotPickerActive = 1;
    // Out-of-range name codes and field values, as a damaged slot file could give.
    for (ReplaySlotHeader& slot : Results.ReplaySlotHeaders) slot = {{255, 200, 72}, 5, 200};
    Results.ResultsTimer = 2100;
    Results.ResultsAfterFrames = 40;
    Frame();
    for (const std::string& call : CallsOf("PutGraph")) {
        // Takes the text after the second comma, the third argument of PutGraph, as the graphic
        // handle.
        const int handle = std::stoi(call.substr(call.find(',', call.find(',') + 1) + 1));
        // Each image drawn must be -1 or a handle from the range this test gave the large glyph
        // sheets.
        EXPECT_TRUE(handle == -1 || (handle >= 7000 && handle < 7078)) << call;
    }
}

}  // namespace results_test
}  // namespace
