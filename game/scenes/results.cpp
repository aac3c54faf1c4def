// Results, grades and play statistics: the tally after a stage, the grade, the place in the
// stage's five-entry table with a three-letter name, the saves, and the offer to keep the run
// as a replay in one of ten slots.
#include "game/scenes/results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "game/assets.h"
#include "game/field_lists.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/menu_input.h"
#include "game/scenes/score_lists_layout.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/event_engine.h"
#include "game/stage/heroine.h"
#include "platform/files.h"

// ---------------------------------------------------------------------------------------------
// State

ResultsBlock Results;

using namespace score_lists_layout;

namespace {

// ---------------------------------------------------------------------------------------------
// Constants

constexpr int kGradeCount = 13;
// Thresholds of grades 12 down to 2 by stage; stages 6 and 7 share the last row.
constexpr std::uint32_t kGradeLadder[7][11] = {
    {10000000, 8000000, 5000000, 2000000, 1000000, 750000, 500000, 300000, 200000, 150000, 100000},
    {50000000, 40000000, 20000000, 10000000, 8000000, 4000000, 2000000, 1000000, 500000, 200000,
     100000},
    {70000000, 60000000, 30000000, 15000000, 10000000, 5000000, 3000000, 1500000, 700000, 400000,
     200000},
    {90000000, 80000000, 50000000, 20000000, 15000000, 10000000, 3000000, 1500000, 700000, 400000,
     200000},
    {110000000, 100000000, 70000000, 45000000, 20000000, 12000000, 5000000, 2500000, 1000000,
     600000, 300000},
    {130000000, 110000000, 90000000, 60000000, 40000000, 20000000, 8000000, 4000000, 2000000,
     1000000, 500000},
    {150000000, 130000000, 100000000, 80000000, 60000000, 30000000, 10000000, 5000000, 3000000,
     2000000, 800000},
};

// UpdateStageStatistics clamps the run score to this every counted frame; the value fits in 32
// bits.
constexpr std::uint32_t kRunScoreCap = 999999999;
// UpdateStageStatistics clamps the heroine record value to this every counted frame.
constexpr std::int32_t kGaugeCap = 51200;
// ResultsLeaveFrames counts from 1 up to this value, where the scene changes; the closing fade's
// alpha is ResultsLeaveFrames * 255 / 48, so 24 gives 127.
constexpr int kLeaveFrames = 48;
// QuestionStep reads input only once ResultsAfterFrames passes 24.
constexpr int kQuestionInputAfter = 24;

// The timeline of the results.
constexpr int kDecideOpensAt = 21;
// A decide between timer 21 and 134 jumps here; the next frame's timer of 136 draws the total, the
// grade and the miso sound all at once.
constexpr int kTallyLastRow = 135;
// The sound and the grade-12 achievement fire on the same frame the total first appears, since the
// total is drawn when the timer is above 135.
constexpr int kMisoAt = 136;
// From 151 the timer waits for a decide in WaitingStep.
constexpr int kTallyEnd = 151;
// The timer climbs once from 151 to 950, then loops from 850 to 950, so it never reaches
// kNameEntryAt without a decide.
constexpr int kWaitLoopTop = 950;
constexpr int kWaitLoopBack = 850;
// Decide jumps here; from 1000 to 1030 the tally slides out as the table slides in.
constexpr int kNameEntryAt = 1000;
// Name entry loops the timer from 1850 to 1950 until the name is finished.
constexpr int kNameLoopTop = 1950;
constexpr int kNameLoopBack = 1850;
// Finishing the name jumps here; after 2000 the table slides out over 30 frames.
constexpr int kNameDoneAt = 2000;

// Frames of the sheets this scene draws (rows of the asset table).
constexpr int kRowWin8 = 8;
// Rows of the asset table.
constexpr int kRowFont01 = 9;
constexpr int kRowFont05 = 13;
constexpr int kRowEf11 = 69;

// Codes in the large glyph sheet.
constexpr int kGlyphTimes = 49;
constexpr int kGlyphCursor = 62;
constexpr int kGlyphBang = 52;

// The entry cycle going right; going left runs it backwards.
constexpr int kCycleRuns[3][2] = {{26, 51}, {0, 9}, {52, 74}};

// Rank suffixes: ST, ND, RD, TH, TH.
constexpr char kRankSuffix[5][3] = {"ST", "ND", "RD", "TH", "TH"};

// ---------------------------------------------------------------------------------------------
// Helpers

using menu::Fresh;

// Button 0 decides and button 1 cancels throughout the scene.
bool FreshDecide() {
    return Fresh(Input.HoldButton[0]);
}
bool FreshCancel() {
    return Fresh(Input.HoldButton[1]);
}

int LetterGlyph(char c) {
    return kGlyphFirstLetter + (c - 'A');
}

int Graph(int row, int frame) {
    return Assets.AssetGraphs[row][frame];
}

// A stage outside 0..kStageCount - 1 has no table, and the table and its saves are skipped.
bool StageHasTable() {
    return FrameLoop.StageIndex >= 0 && FrameLoop.StageIndex < kStageCount;
}

bool StageCleared() {
    return StageState.Laps.StageClearCounter > 0;
}

void WriteScoresAndProgress() {
    // Both files are written after any change to the tables or the cleared flags.
    WriteSaveFile("Data\\score.sav", 2);
    WriteSaveFile("Data\\data.sav", 4);
}

// Puts the run into the stage's table: entries with a lower score move down one place (their
// grades stay), and an equal score ranks below the entry it equals.
void InsertRun() {
    // WaitingStep calls this only when the score beats scores[4], so place is at most 4. k starts
    // at 3 because entry 4 drops out: shifting entry 3 overwrites it.
    StageScoreRecord& table = SettingsAndProgress.ScoreTable[FrameLoop.StageIndex];
    int k = 3;
    // For example, scores {900, 700, 500, 300, 100} and a run of 600: entries 3 and 2 shift down,
    // the loop stops at 700, and place is 2. An equal score stops the loop, so the run ranks below
    // the entry it equals.
    for (; k >= 0 && table.scores[k] < Results.ResultsScore; --k) {
        table.scores[k + 1] = table.scores[k];
        table.bestGauges[k + 1] = table.bestGauges[k];
        table.averageGauges[k + 1] = table.averageGauges[k];
        for (int c = 0; c < 3; ++c) table.names[k + 1][c] = table.names[k][c];
    }
    // The name at place keeps the shifted-out entry's letters until FinishTableName writes the new
    // name.
    const int place = k + 1;
    table.scores[place] = Results.ResultsScore;
    table.bestGauges[place] = SettingsAndProgress.CurrentRunRecord.runBestGauge;
    table.averageGauges[place] = SettingsAndProgress.CurrentRunRecord.runAverageGauge;
    Results.ResultsRankPosition = place;
    // Only first place sets grades[0], which is the grade the ranking page shows.
    if (place == 0) table.grades[0] = GradeFromScore(Results.ResultsScore);
    // This lets DrawResults draw the table.
    Results.EnteredTable = 1;
}

// The name buffer starts as kStartName, with the cursor on its first position.
void ResetName() {
    std::copy(std::begin(kStartName), std::end(kStartName), std::begin(Results.ResultsName));
    Results.ResultsEntryCursor = 0;
}

// Empties the position and steps back; false at the first position.
bool StepBack() {
    // The position being left is emptied, so stepping back shortens the name.
    if (Results.ResultsEntryCursor <= 0) return false;
    Results.ResultsName[Results.ResultsEntryCursor] = kGlyphEmpty;
    Results.ResultsEntryCursor -= 1;
    return true;
}

void StepForward() {
    Results.ResultsEntryCursor += 1;
    // Position 3 always gets the end mark, so one more decide finishes the name. An empty position
    // gets the first letter, and a filled one keeps its code.
    if (Results.ResultsEntryCursor == 3) {
        Results.ResultsName[3] = kGlyphEndMark;
    } else if (Results.ResultsName[Results.ResultsEntryCursor] == kGlyphEmpty) {
        Results.ResultsName[Results.ResultsEntryCursor] = kGlyphFirstLetter;
    }
}

// Left and right over the name under entry.
void MoveNameGlyph() {
    // Right takes precedence over left. At position 3, StepNameGlyph only toggles between the end
    // and back marks.
    const int at = Results.ResultsEntryCursor;
    const int direction = Fresh(Input.HoldRight) ? 1 : Fresh(Input.HoldLeft) ? -1 : 0;
    if (direction == 0 || at < 0 || at > 3) return;
    Results.ResultsName[at] = StepNameGlyph(Results.ResultsName[at], direction, at == 3);
    menu::PlaySound(kSoundSelect);
}

void FinishTableName() {
    StageScoreRecord& table = SettingsAndProgress.ScoreTable[FrameLoop.StageIndex];
    for (int c = 0; c < 3; ++c) {
        const int code = Results.ResultsName[c];
        const bool blank = code == kGlyphEndMark || code == kGlyphEmpty;
        // End marks and empty positions are stored as spaces.
        table.names[Results.ResultsRankPosition][c] =
            static_cast<std::uint8_t>(blank ? kGlyphSpace : code);
    }
    WriteScoresAndProgress();
    // This opens the question. Timer 2000 slides the table away, and cursor 0 starts the question
    // on NO.
    Results.ResultsAfterFrames = 1;
    Results.ResultsTimer = kNameDoneAt;
    Results.ResultsEntryCursor = 0;
    menu::PlaySound(kSoundEnter);
}

void NameEntryStep() {
    if (Results.ResultsTimer > kNameLoopTop) Results.ResultsTimer = kNameLoopBack;
    MoveNameGlyph();
    if (FreshDecide()) {
        // The code under the cursor chooses the action: the end mark finishes, the back mark steps
        // back, and anything else moves on.
        const int code = Results.ResultsName[Results.ResultsEntryCursor];
        if (code == kGlyphEndMark) {
            FinishTableName();
        } else if (code == kGlyphBackMark) {
            StepBack();
            menu::PlaySound(kSoundCancel);
        } else {
            StepForward();
            menu::PlaySound(kSoundEnter);
        }
    } else if (FreshCancel()) {
        StepBack();
        menu::PlaySound(kSoundCancel);
    }
}

void WaitingStep() {
    if (Results.ResultsTimer > kWaitLoopTop) Results.ResultsTimer = kWaitLoopBack;
    if (!FreshDecide()) return;
    Results.ResultsTimer = kNameEntryAt;
    // The score must be strictly greater than the fifth entry's to enter the table, so a tie does
    // not enter.
    const bool enters =
        StageHasTable() &&
        Results.ResultsScore > SettingsAndProgress.ScoreTable[FrameLoop.StageIndex].scores[4];
    if (enters) {
        // The cleared flag set here is saved later by FinishTableName; the question waits until
        // the name is done.
        InsertRun();
        if (StageCleared()) SettingsAndProgress.ScoreTable[FrameLoop.StageIndex].cleared = 1;
        return;
    }
    // The question opens directly, and the cleared flag is saved now because no name entry
    // follows.
    Results.ResultsAfterFrames = 1;
    if (StageCleared() && StageHasTable()) {
        SettingsAndProgress.ScoreTable[FrameLoop.StageIndex].cleared = 1;
        WriteScoresAndProgress();
    }
}

void TallyAndNameStep() {
    if (Results.ResultsTimer == kMisoAt) {
        menu::PlaySound(kSoundMiso);
        if (GradeFromScore(Results.ResultsScore) == 12) UnlockAchievement(8);
    }
    if (Results.ResultsTimer < kTallyEnd) {
        if (FreshDecide() && Results.ResultsTimer >= kDecideOpensAt &&
            Results.ResultsTimer < kTallyLastRow) {
            Results.ResultsTimer = kTallyLastRow;
        }
    } else if (Results.ResultsTimer < kNameEntryAt) {
        WaitingStep();
    } else if (Results.ResultsTimer < kNameDoneAt) {
        NameEntryStep();
    }
}

// Every slot is first reset to empty, so a missing or short file shows as an empty slot. Files are
// numbered 01 to 10 for slots 0 to 9.
void ReadReplaySlotHeaders() {
    for (int i = 0; i < kReplaySlotCount; ++i) {
        ReplaySlotHeader& slot = Results.ReplaySlotHeaders[i];
        slot = ReplaySlotHeader{};
        slot.nameChars[0] = kGlyphEmpty;
        char path[32];
        std::snprintf(path, sizeof path, "Replay\\mxr_%02d.rep", i + 1);
        const platform::FileHandle file =
            platform::OpenFileForRead(path, platform::FileShare::kRead);
        if (file == platform::kNoFile) continue;
        std::uint8_t bytes[kReplayHeaderSize] = {};
        const std::int64_t got = platform::ReadFile(file, bytes, sizeof bytes);
        platform::CloseFile(file);
        // A file too short for name, score and stage shows as empty.
        constexpr std::int64_t kSlotHeaderBytes = 11;
        if (got < kSlotHeaderBytes) continue;
        ReplayHeader header;
        ParseReplayHeader(bytes, &header);
        for (int c = 0; c < 3; ++c) slot.nameChars[c] = header.name[c];
        slot.score = header.score;
        slot.stageIndex = header.stageIndex;
    }
}

void QuestionStep() {
    Results.ResultsAfterFrames += 1;
    // ResultsAfterFrames starts at 1 and is incremented before this check, so input is read once
    // it reaches 25.
    if (Results.ResultsAfterFrames <= kQuestionInputAfter) return;
    if (Fresh(Input.HoldLeft) || Fresh(Input.HoldRight)) {
        // Cursor 0 is NO and 1 is YES; left and right toggle between them.
        Results.ResultsEntryCursor = Results.ResultsEntryCursor == 0 ? 1 : 0;
        menu::PlaySound(kSoundSelect);
    }
    if (FreshCancel()) {
        // Cancel moves the cursor back to NO without leaving the question.
        Results.ResultsEntryCursor = 0;
        menu::PlaySound(kSoundCancel);
    } else if (FreshDecide()) {
        menu::PlaySound(kSoundEnter);
        if (Results.ResultsEntryCursor == 0) {
            // NO starts the closing fade. YES opens the slot picker and reads the slot headers
            // once.
            Results.ResultsLeaveFrames = 1;
        } else {
            Results.ReplaySlotPickerActive = 1;
            ReadReplaySlotHeaders();
        }
    }
}

// Runs once, when the fade ends. A cleared stage 7 goes to the ending with its music loaded, any
// other cleared stage returns to the title, and a failed stage goes to SceneStageFailed.
void LeaveToNextScene() {
    Results.ResultsTimer = 0;
    FrameLoop.SceneFrame = 0;
    if (StageCleared() && FrameLoop.StageIndex == 7) {
        FrameLoop.SceneId = SceneEnding;
        // The stage music is stopped by now; its handle goes before the ending's is made.
        DeleteSoundHandle(Assets.BgmHandle);
        Assets.BgmHandle =
            LoadTwoPartSoundHandle("Resource\\BGM\\11a.bgm", "Resource\\BGM\\11b.bgm");
    } else if (StageCleared()) {
        FrameLoop.SceneId = SceneTitle;
        LoadAssets(1);
    } else {
        FrameLoop.SceneId = SceneStageFailed;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

int Cube640(int steps) {
    // Cubic ease from 0 to 640 over 30 steps: 30^3 = 27000 gives 640, 15 gives 80, and 10 gives
    // 23.
    return steps * steps * steps * 640 / 27000;
}

// The tally's slide s and the table's slide t.
void Slides(int* s, int* t) {
    // s shifts the tally left. t below 0 places the table to the right and above 0 to the left. At
    // timer 1015, s = 80 and t = -560, so the table is still entering from the right.
    const int timer = Results.ResultsTimer;
    if (timer <= 1000) {
        *s = *t = 0;
    } else if (timer < 1030) {
        *s = Cube640(timer - 1000);
        *t = *s - 640;
    } else if (timer <= 2000) {
        *s = 640;
        *t = 0;
    } else {
        *s = 640;
        *t = timer < 2030 ? Cube640(timer - 2000) : 640;
    }
    // Once the question has opened during the name phase, the table is held off to the right.
    if (Results.ResultsAfterFrames > 0 && timer > 1000 && timer <= 2000) *t = -640;
    // While leaving, the table is held off to the left.
    if (Results.ResultsLeaveFrames > 0) *t = 640;
}

int QuestionSlide() {
    // The question slides in from x 960: at ResultsAfterFrames 1 the slide is -640, and it reaches
    // 0 at 30.
    return Results.ResultsAfterFrames < 30 ? Cube640(Results.ResultsAfterFrames) - 640 : 0;
}

void Glyph(int x, int y, int code) {
    DrawNameGlyph(x, y, code);
}

void Word(const char* letters, const int* xs, int y) {
    for (int i = 0; letters[i] != '\0'; ++i) Glyph(xs[i], y, LetterGlyph(letters[i]));
}

void DrawBand() {
    // The band's picture scrolls diagonally and repeats every 32 frames.
    const int f = FrameLoop.SceneFrame % 32;
    int top = 70;
    int bottom = 410;
    // For the first 16 timer frames the band opens from y 240. At timer 0 the half height is 0, at
    // timer 8 it is 170 - 64*170/256 = 128 (top 112), and from 16 on the band spans 70 to 410.
    if (Results.ResultsTimer < 16) {
        const int open = 16 - Results.ResultsTimer;
        const int half = 170 - open * open * 170 / 256;
        top = 240 - half;
        bottom = 240 + half;
    }
    ChangeBlendMode(1, 128);
    ChangeDrawRegion(0, top, 640, bottom);
    // One picture is drawn, offset by f - 32 on both axes and clipped to the band.
    PutGraph(f - 32, f - 32, Graph(kRowWin8, 0), 1);
    ChangeDrawRegion(0, 0, 640, 480);
    ChangeBlendMode(0, 255);
    PaintBox(0, top - 4, 640, top, TextHandles.ColorWhite, 1);
    PaintBox(0, bottom, 640, bottom + 4, TextHandles.ColorWhite, 1);
}

// The label, the value, a half-size times glyph and the rate below it; every x is shifted by s.
void RateRow(int label, int y, std::uint32_t value, std::uint32_t rate, int s) {
    PutGraph(80 - s, y, Graph(kRowFont01, label), 1);
    DrawNumber(static_cast<float>(370 - s), static_cast<float>(y), value, 0, 0, 0);
    PutGraphRotated(310 - s, y + 19, 0.5, 0.0, TextHandles.GlyphSheetLarge[kGlyphTimes], 1, 0);
    DrawNumber(static_cast<float>(290 - s), static_cast<float>(y + 19), rate, 0, 2, 0);
}

void DrawTally(int s) {
    const StageScoreRecord& run = SettingsAndProgress.CurrentRunRecord;
    // Parts appear as the timer passes 16, 40, 64, 88 and 135.
    if (Results.ResultsTimer > 16)
        PutGraphRotated(320 - s, 98, 1.0, 0.0, Graph(kRowFont05, 0), 1, 0);
    if (Results.ResultsTimer > 40) {
        // The lap count is LapIndex + 1, the same count the score formula uses.
        RateRow(5, 160, static_cast<std::uint32_t>(StageState.Laps.LapIndex + 1), 100000, s);
    }
    if (Results.ResultsTimer > 64) RateRow(4, 195, run.runBestGauge, 500, s);
    if (Results.ResultsTimer > 88) RateRow(3, 230, run.runAverageGauge, 800, s);
    if (Results.ResultsTimer > 135) {
        PutGraph(80 - s, 288, Graph(kRowFont01, 2), 1);
        DrawNumber(static_cast<float>(354 - s), 288.0f, Results.ResultsScore, 7, 0, 0);
        DrawNumber(static_cast<float>(370 - s), 288.0f, 0, 0, 0, 0);
        // The grade pictures use the timer as their frame, so their flash follows the results
        // timer.
        DrawGradePictures(475 - s, 233, 1.0, 475 - s, 307, 1.0, run.runGrade, Results.ResultsTimer);
    }
}

// The glyphs of a name under entry, tinted in turn every 4 timer frames, and the blinking
// cursor below the position.
void DrawNameUnderEntry(int x, int y, int cursorX, int cursorY) {
    // The end or back mark at the fourth position shows only while the cursor is on it.
    const int last = Results.ResultsEntryCursor == 3 ? 3 : 2;
    for (int c = 0; c <= last; ++c) Glyph(x + 16 * c, y, Results.ResultsName[c]);
    // The cursor fades from 255 to 0 over each 30 scene frames, then starts again.
    ChangeBlendMode(1, (29 - FrameLoop.SceneFrame % 30) * 255 / 29);
    Glyph(cursorX + 16 * Results.ResultsEntryCursor, cursorY, kGlyphCursor);
    ChangeBlendMode(0, 255);
}

void DrawNewMark(int y, int t) {
    static constexpr int kXs[4] = {57, 70, 83, 96};
    const int codes[4] = {LetterGlyph('N'), LetterGlyph('E'), LetterGlyph('W'), kGlyphBang};
    // The NEW! mark alternates between a red and a blue tint every 4 timer frames.
    if ((Results.ResultsTimer / 4) % 2 == 0) {
        ChangeBrightColor(255, 128, 128);
    } else {
        ChangeBrightColor(128, 128, 255);
    }
    for (int i = 0; i < 4; ++i) Glyph(kXs[i] - t, y, codes[i]);
    ChangeBrightColor(255, 255, 255);
}

void DrawTable(int t) {
    const StageScoreRecord& table = SettingsAndProgress.ScoreTable[FrameLoop.StageIndex];
    PutGraphRotated(320 - t, 98, 1.0, 0.0, Graph(kRowFont05, 1), 1, 0);
    ChangeBrightColor(255, 255, HeadingBlue(FrameLoop.SceneFrame));
    static constexpr int kRankXs[4] = {122, 134, 146, 158};
    static constexpr int kNameXs[4] = {187, 199, 211, 223};
    int xs[4];
    for (int i = 0; i < 4; ++i) xs[i] = kRankXs[i] - t;
    Word("RANK", xs, 158);
    for (int i = 0; i < 4; ++i) xs[i] = kNameXs[i] - t;
    Word("NAME", xs, 158);
    ChangeBrightColor(255, 255, 255);
    PutGraph(360 - t, 172, Graph(kRowFont01, 2), 1);
    // While the name is being entered, the run's row shows NEW! and the live name instead of the
    // stored one.
    const bool entering = Results.ResultsAfterFrames == 0 && Results.ResultsTimer >= kNameEntryAt;
    for (int k = 0; k < 5; ++k) {
        // Five rows 34 pixels apart, from y 194.
        const int y = 194 + 34 * k;
        DrawNumber(static_cast<float>(123 - t), static_cast<float>(y), k + 1, 0, 0, 0);
        Glyph(139 - t, y, LetterGlyph(kRankSuffix[k][0]));
        Glyph(155 - t, y, LetterGlyph(kRankSuffix[k][1]));
        if (entering && k == Results.ResultsRankPosition) {
            DrawNewMark(y, t);
            DrawNameUnderEntry(190 - t, y, 190 - t, y + 14);
        } else {
            const int codes[3] = {table.names[k][0], table.names[k][1], table.names[k][2]};
            DrawNameCodes(190 - t, y, codes, false);
        }
        DrawNumber(static_cast<float>(384 - t), static_cast<float>(y), table.scores[k], 7, 0, 0);
        DrawNumber(static_cast<float>(400 - t), static_cast<float>(y), 0, 0, 0, 0);
    }
}

void DrawQuestion() {
    const int p = QuestionSlide();
    PutGraphRotated(320 - p, 200, 1.0, 0.0, Graph(AssetFont12, 12), 1, 0);
    PutGraphRotated(320 - p, 98, 1.0, 0.0, Graph(kRowFont05, 2), 1, 0);
    ChangeBlendMode(2, 128);
    // (2 * frame) % 256 turns the marker a full circle every 128 frames; it sits at x 280 over NO
    // or 360 over YES.
    const double turn = (2 * FrameLoop.SceneFrame % 256) * 2.0 * M_PI / 256.0;
    PutGraphRotated((Results.ResultsEntryCursor == 0 ? 280 : 360) - p, 273, 0.75, turn,
                    Graph(kRowEf11, 0), 1, 0);
    static constexpr int kNoXs[2] = {263, 279};
    static constexpr int kYesXs[3] = {338, 352, 366};
    int xs[3];
    ChangeBlendMode(Results.ResultsEntryCursor == 0 ? 0 : 1,
                    Results.ResultsEntryCursor == 0 ? 255 : 96);
    for (int i = 0; i < 2; ++i) xs[i] = kNoXs[i] - p;
    Word("NO", xs, 258);
    ChangeBlendMode(Results.ResultsEntryCursor == 1 ? 0 : 1,
                    Results.ResultsEntryCursor == 1 ? 255 : 96);
    for (int i = 0; i < 3; ++i) xs[i] = kYesXs[i] - p;
    Word("YES", xs, 258);
    ChangeBlendMode(0, 255);
}

void DrawClosingFade() {
    // White fades in for the ending and black otherwise; a failed stage also fades in frame 0 of
    // AssetEd.
    ChangeBlendMode(1, Results.ResultsLeaveFrames * 255 / kLeaveFrames);
    if (StageCleared() && FrameLoop.StageIndex == 7) {
        PaintBox(0, 0, 640, 480, TextHandles.ColorWhite, 1);
    } else {
        PaintBox(0, 0, 640, 480, TextHandles.ColorBlack, 1);
        if (!StageCleared()) PutGraph(0, 0, Graph(AssetEd, 0), 1);
    }
    ChangeBlendMode(0, 255);
}

void DrawResults() {
    int s = 0;
    int t = 0;
    Slides(&s, &t);
    DrawBand();
    DrawTally(s);
    // The table is drawn only after name entry has begun, and only for a run that entered it.
    if (Results.ResultsTimer > kNameEntryAt && Results.EnteredTable != 0 && StageHasTable())
        DrawTable(t);
    // The question is drawn last, on top of the tally and the table.
    if (Results.ResultsAfterFrames > 0) DrawQuestion();
}

void DrawSlotRow(int i, int y) {
    const bool chosen = i == Results.ReplaySlotCursor;
    const ReplaySlotHeader& slot = Results.ReplaySlotHeaders[i];
    // In the naming phase the chosen slot shows this run's score, stage and live name instead of
    // the slot's header.
    if (chosen && Results.ReplaySlotPhase == 1) {
        DrawNumber(344.0f, static_cast<float>(y), Results.ResultsScore, 6, 0, 0);
        DrawNumber(360.0f, static_cast<float>(y), 0, 0, 0, 0);
        DrawNumber(417.0f, static_cast<float>(y), static_cast<std::uint32_t>(FrameLoop.StageIndex),
                   0, 4, 0);
        DrawNewMark(y, 0);
        ChangeBlendMode(0, 255);
        DrawNameUnderEntry(168, y, 168, y + 14);
        return;
    }
    // An empty slot shows NOENTRY between two runs of cursor glyphs, at alpha 64 when the slot is
    // not chosen.
    if (slot.nameChars[0] == kGlyphEmpty) {
        if (!chosen) ChangeBlendMode(1, 64);
        for (int x = 192; x <= 240; x += 12) Glyph(x, y, kGlyphCursor);
        static constexpr char kNoEntry[] = "NOENTRY";
        for (int c = 0; c < 7; ++c) Glyph(kNoEntryLetterXs[c], y, LetterGlyph(kNoEntry[c]));
        for (int x = 372; x <= 422; x += 12) Glyph(x, y, kGlyphCursor);
        return;
    }
    const int codes[3] = {slot.nameChars[0], slot.nameChars[1], slot.nameChars[2]};
    DrawNameCodes(168, y, codes, true);
    DrawNumber(344.0f, static_cast<float>(y), slot.score, 6, 0, 0);
    DrawNumber(360.0f, static_cast<float>(y), 0, 0, 0, 0);
    DrawNumber(417.0f, static_cast<float>(y), slot.stageIndex, 0, 4, 0);
}

void DrawSlotPicker() {
    DrawBand();
    PutGraphRotated(320, 98, 1.0, 0.0, Graph(kRowFont05, 2), 1, 0);
    ChangeBrightColor(255, 255, HeadingBlue(FrameLoop.SceneFrame));
    Word("NAME", kSlotNameLetterXs, kSlotWordY);
    PutGraphRotated(kSlotScoreHeadX, kSlotScoreHeadY, 1.0, 0.0, Graph(kRowFont01, 2), 1, 0);
    Word("MAP", kSlotMapLetterXs, kSlotWordY);
    ChangeBrightColor(255, 255, 255);
    // Rows 26 pixels apart from kFirstSlotY; the chosen row is at full alpha and the others at 96.
    for (int i = 0; i < kReplaySlotCount; ++i) {
        if (i == Results.ReplaySlotCursor) {
            ChangeBlendMode(0, 255);
        } else {
            ChangeBlendMode(1, 96);
        }
        DrawSlotRow(i, kFirstSlotY + 26 * i);
    }
    ChangeBlendMode(0, 255);
}

void SlotPickerInput() {
    // Phase 0 picks a slot, with up and down wrapping over the ten slots. Cancel closes the picker
    // and puts the question back on NO, because ResultsEntryCursor also holds the question's
    // answer. Decide moves to naming with a fresh name.
    if (Results.ReplaySlotPhase == 0) {
        if (Fresh(Input.HoldUp)) {
            Results.ReplaySlotCursor =
                Results.ReplaySlotCursor == 0 ? kReplaySlotCount - 1 : Results.ReplaySlotCursor - 1;
            menu::PlaySound(kSoundSelect);
        }
        if (Fresh(Input.HoldDown)) {
            Results.ReplaySlotCursor =
                Results.ReplaySlotCursor == kReplaySlotCount - 1 ? 0 : Results.ReplaySlotCursor + 1;
            menu::PlaySound(kSoundSelect);
        }
        if (FreshCancel()) {
            Results.ReplaySlotPickerActive = Results.ResultsEntryCursor = Results.ReplaySlotCursor =
                0;
            menu::PlaySound(kSoundCancel);
        } else if (FreshDecide()) {
            Results.ReplaySlotPhase = 1;
            ResetName();
            menu::PlaySound(kSoundEnter);
        }
        return;
    }
    MoveNameGlyph();
    const bool decide = FreshDecide();
    const int code = Results.ResultsName[Results.ResultsEntryCursor];
    if (decide && code == kGlyphEndMark) {
        menu::PlaySound(kSoundEnter);
        // The slot number is 1-based and is set before EndReplay runs.
        Replay.ReplaySlot = Results.ReplaySlotCursor + 1;
        EndReplay(&Replay.ReplayMode);
        Results.ResultsLeaveFrames = 1;
    } else if (decide && code != kGlyphBackMark) {
        StepForward();
        menu::PlaySound(kSoundEnter);
    } else if (decide || FreshCancel()) {
        if (!StepBack()) {
            Results.ResultsName[0] = kGlyphEmpty;
            Results.ReplaySlotPhase = 0;
        }
        menu::PlaySound(kSoundCancel);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

int StepNameGlyph(int code, int direction, bool endMarkPosition) {
    // At position 3 only the end and back marks alternate, whatever the direction. Elsewhere the
    // code cycles through the runs 26..51, 0..9 and 52..74 in order, wrapping at each end: right
    // from 51 gives 0, right from 74 gives 26, and left from 26 gives 74.
    if (endMarkPosition) return code == kGlyphEndMark ? kGlyphBackMark : kGlyphEndMark;
    constexpr int kRunCount = 3;
    for (int r = 0; r < kRunCount; ++r) {
        const int first = kCycleRuns[r][0];
        const int last = kCycleRuns[r][1];
        if (code < first || code > last) continue;
        if (direction > 0) {
            return code < last ? code + 1 : kCycleRuns[(r + 1) % kRunCount][0];
        }
        return code > first ? code - 1 : kCycleRuns[(r + kRunCount - 1) % kRunCount][1];
    }
    // A code outside the cycle (an empty position) starts it again.
    return kGlyphFirstLetter;
}

void DrawNameGlyph(int x, int y, int code) {
    // Codes outside the glyph sheet draw nothing.
    if (code < 0 || code >= kGlyphSheetLargeCount) return;
    PutGraph(x, y, TextHandles.GlyphSheetLarge[code], 1);
}

void DrawNameCodes(int x, int y, const int codes[3], bool belowEndMark) {
    for (int c = 0; c < 3; ++c) {
        // With belowEndMark, codes at or above kGlyphEndMark are skipped.
        if (belowEndMark && codes[c] >= kGlyphEndMark) continue;
        DrawNameGlyph(x + 16 * c, y, codes[c]);
    }
}

void DrawGradePictures(int x, int y, double scale, int stripX, int stripY, double stripScale,
                       int grade, int frame) {
    if (grade < 0 || grade >= kGradeCount) return;
    const int picture = Assets.AssetGraphs[AssetRank][grade];
    const int strip = Assets.AssetGraphs[AssetRank2][grade];
    PutGraphRotated(x, y, scale, 0.0, picture, 1, 0);
    PutGraphRotated(stripX, stripY, stripScale, 0.0, strip, 1, 0);
    // In 3 of every 64 frames (61 to 63) both pictures are drawn again in blend mode 2 at 48,
    // which gives a short flash.
    if (frame % 64 > 60) {
        ChangeBlendMode(2, 48);
        PutGraphRotated(x, y, scale, 0.0, picture, 1, 0);
        PutGraphRotated(stripX, stripY, stripScale, 0.0, strip, 1, 0);
        ChangeBlendMode(0, 255);
    }
}

int HeadingBlue(int frame) {
    // The blue channel stays between 191 and 255 and repeats about every 85 frames (256 / 3).
    const int step = (3 * frame) % 256;
    return 223 + static_cast<int>(32.0 * std::sin(step * 2.0 * M_PI / 256.0));
}

std::uint8_t GradeFromScore(std::uint32_t score) {
    if (FrameLoop.StageIndex < 0 || FrameLoop.StageIndex >= kStageCount) return 0;
    // Stages 6 and 7 share row 6, and a stage outside the table gives 0.
    const std::uint32_t* row = kGradeLadder[FrameLoop.StageIndex < 6 ? FrameLoop.StageIndex : 6];
    std::uint8_t grade = 1;
    // Thresholds run from high to low, and the first one met gives grade 12 - i; none met gives 1.
    // On stage 0, 600000 fails the first six thresholds and meets 500000 at i = 6, which gives
    // grade 6.
    for (int i = 0; i < 11; ++i) {
        if (score >= row[i]) {
            grade = static_cast<std::uint8_t>(12 - i);
            break;
        }
    }
    // The grade is 0 whenever BaseFelledFlag is 0, whatever the score.
    return StageState.HeroineSide.BaseFelledFlag == 0 ? 0 : grade;
}

void ResetStageRunState() {
    // Copies the stage's table into the run record, so UpdateStageStatistics compares the run
    // against the table's top score.
    if (StageHasTable()) {
        const StageScoreRecord& table = SettingsAndProgress.ScoreTable[FrameLoop.StageIndex];
        for (int k = 0; k < 5; ++k) {
            SettingsAndProgress.CurrentRunRecord.scores[k] = table.scores[k];
            SettingsAndProgress.CurrentRunRecord.bestGauges[k] = table.bestGauges[k];
            SettingsAndProgress.CurrentRunRecord.averageGauges[k] = table.averageGauges[k];
            SettingsAndProgress.CurrentRunRecord.grades[k] = table.grades[k];
            for (int c = 0; c < 3; ++c)
                SettingsAndProgress.CurrentRunRecord.names[k][c] = table.names[k][c];
        }
    }
    SettingsAndProgress.CurrentRunRecord.runScore = 0;
    SettingsAndProgress.CurrentRunRecord.runBestGauge = 0;
    SettingsAndProgress.CurrentRunRecord.runGrade = 0;
    // The average starts at 500, but the first sample replaces it.
    SettingsAndProgress.CurrentRunRecord.runAverageGauge = 500;
    SettingsAndProgress.CurrentRunRecord.cleared = 0;
    StageState.StageRun.StageStatisticsFrames = 0;
}

void UpdateStageStatistics() {
    // Statistics stop on the results scene and while events freeze play.
    if (FrameLoop.SceneId == SceneResults || StageState.Events.EventState.freeze != 0) return;
    StageScoreRecord& run = SettingsAndProgress.CurrentRunRecord;
    StageState.StageRun.StageStatisticsFrames += 1;
    if (run.runScore > run.scores[0]) run.scores[0] = run.runScore;
    const std::int32_t gauge = StagePools.HeroineRecord.value;
    if (gauge > 0 && static_cast<std::uint32_t>(gauge) > run.runBestGauge) {
        run.runBestGauge = static_cast<std::uint32_t>(gauge);
    }
    // One sample every 60 frames after the first 60. At frame 61, n = 1 and the average becomes
    // that gauge; at 121, n = 2 and it becomes (average + gauge) / 2. n comes from the frame
    // count, so a sample skipped for a gauge of 0 or less still counts in n.
    if (gauge > 0 && StageState.StageRun.StageStatisticsFrames > 60 &&
        StageState.StageRun.StageStatisticsFrames % 60 == 1) {
        // In 64 bits: the sum of n - 1 averages and the gauge can pass 32 bits.
        const std::uint64_t n = StageState.StageRun.StageStatisticsFrames / 60;
        const std::uint64_t sum = (n - 1) * run.runAverageGauge + static_cast<std::uint64_t>(gauge);
        run.runAverageGauge = static_cast<std::uint32_t>(sum / n);
    }
    if (run.runScore > kRunScoreCap) run.runScore = kRunScoreCap;
    if (StagePools.HeroineRecord.value > kGaugeCap) StagePools.HeroineRecord.value = kGaugeCap;
}

void ResultsFrame() {
    // The first frame clears the listed fields and computes the score once. For example, a run
    // score of 1000000, LapIndex 2, an average of 600 and a best of 900 give 1000000 + 30000 +
    // 48000 + 45000 = 1123000, summed in 64 bits and then cut to 32.
    if (Results.ResultsTimer == 0) {
        ResetListedFields(Results);
        const StageScoreRecord& run = SettingsAndProgress.CurrentRunRecord;
        const std::uint64_t score =
            std::uint64_t{run.runScore} +
            10000ull * static_cast<std::uint64_t>(StageState.Laps.LapIndex + 1) +
            80ull * run.runAverageGauge + 50ull * run.runBestGauge;
        Results.ResultsScore = static_cast<std::uint32_t>(score);
        SettingsAndProgress.CurrentRunRecord.runGrade = GradeFromScore(Results.ResultsScore);
    }
    // Priority: the leaving fade, then the tally and name phases, then the picker, then the
    // question.
    if (Results.ResultsLeaveFrames > 0) {
        Results.ResultsLeaveFrames += 1;
        if (Results.ResultsLeaveFrames == kLeaveFrames) LeaveToNextScene();
    } else if (Results.ResultsAfterFrames == 0) {
        TallyAndNameStep();
    } else if (Results.ReplaySlotPickerActive > 0) {
        // The picker path returns early, because ReplaySaveSlotFrame does its own drawing and
        // advances the timer.
        Results.ResultsAfterFrames += 1;
        ReplaySaveSlotFrame();
        return;
    } else {
        QuestionStep();
    }
    if (Results.ReplaySlotPickerActive > 0) {
        DrawSlotPicker();
    } else {
        DrawResults();
    }
    if (Results.ResultsLeaveFrames > 0) DrawClosingFade();
    // The timer advances after drawing, so every threshold this frame saw the value from before
    // the step.
    Results.ResultsTimer += 1;
}

// The slot picker's frame: input, then drawing, then the fade, then the timer step, in the same
// order as ResultsFrame.
void ReplaySaveSlotFrame() {
    SlotPickerInput();
    DrawSlotPicker();
    if (Results.ResultsLeaveFrames > 0) DrawClosingFade();
    Results.ResultsTimer += 1;
}
