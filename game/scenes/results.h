// Results, grades and play statistics: the state of the results scene and its slot picker,
// the name-entry cycle and the one drawer of name glyphs that the results, the slot picker,
// the ranking and the replay browser share.
#pragma once

#include <cstdint>

#include "game/stage/stage_state.h"

constexpr int kReplaySlotCount = 10;

// Name glyph codes: frames of GlyphSheetLarge, with two that are not drawn as letters.
constexpr int kGlyphFirstLetter = 26;  // A; Z is 51
constexpr int kGlyphEndMark = 73;
constexpr int kGlyphBackMark = 74;
constexpr int kGlyphSpace = 75;
constexpr int kGlyphEmpty = 99;  // no frame: an empty position

struct ReplaySlotHeader {
    std::int32_t nameChars[3];  // one byte of the file each; 99 in the first: empty slot
    std::uint32_t score;
    std::uint32_t stageIndex;
};

// The name a new table entry starts from: A, then empty positions.
inline constexpr int kStartName[4] = {kGlyphFirstLetter, kGlyphEmpty, kGlyphEmpty, kGlyphEmpty};

// The results scene's state. Its list says what the scene's first frame (ResultsTimer 0) sets
// anew (Reset) and what carries over (Kept).
struct ResultsBlock {
    int ResultsTimer = 0;         // the timeline: 0 on entry, +1 at the end of every frame
    int ResultsLeaveFrames = 0;   // 1 to 48 while the closing fade runs
    int ResultsAfterFrames = 0;   // from 1 on, frames since the save-replay question came up
    int ResultsRankPosition = 0;  // rank 0 to 4 of the new table entry
    int ResultsEntryCursor = 0;   // name-entry position 0 to 3, later the no / yes choice
    std::uint32_t ResultsScore = 0;
    int ResultsName[4] = {kGlyphFirstLetter, kGlyphEmpty, kGlyphEmpty, kGlyphEmpty};
    int ReplaySlotPickerActive = 0;
    int ReplaySlotCursor = 0;
    int ReplaySlotPhase = 0;
    ReplaySlotHeader ReplaySlotHeaders[kReplaySlotCount] = {};
    std::uint8_t EnteredTable = 0;  // 1 once the run took a place (the table is drawn only then)
};

extern ResultsBlock Results;

template <class V>
void VisitFields(V& v, ResultsBlock& b) {
    // Set to 0 by whoever hands over to the results; the first frame sees that 0.
    v.Kept("ResultsTimer", b.ResultsTimer);
    v.Reset("ResultsLeaveFrames", b.ResultsLeaveFrames, 0);
    v.Reset("ResultsAfterFrames", b.ResultsAfterFrames, 0);
    v.Reset("ResultsRankPosition", b.ResultsRankPosition, 0);
    v.Reset("ResultsEntryCursor", b.ResultsEntryCursor, 0);
    // Worked out from the run by the first frame, after the reset.
    v.Kept("ResultsScore", b.ResultsScore);
    v.Reset("ResultsName", b.ResultsName, kStartName);
    v.Reset("ReplaySlotPickerActive", b.ReplaySlotPickerActive, 0);
    // The picker starts on the slot last chosen.
    v.Kept("ReplaySlotCursor", b.ReplaySlotCursor);
    v.Reset("ReplaySlotPhase", b.ReplaySlotPhase, 0);
    // Read from the slot files when the picker opens.
    v.Kept("ReplaySlotHeaders", b.ReplaySlotHeaders);
    v.Reset("EnteredTable", b.EnteredTable, 0);
}

void ResultsFrame();
void ReplaySaveSlotFrame();
void ResetStageRunState();
void UpdateStageStatistics();
std::uint8_t GradeFromScore(std::uint32_t score);

// The code after (direction +1) or before (-1) `code` in the entry cycle: 26 to 51, 0 to 9,
// 52 to 74 and round again; at the end-mark position only 73 and 74 alternate.
int StepNameGlyph(int code, int direction, bool endMarkPosition);
// One glyph of a name, top-left at (x, y); a code that is no frame of the sheet draws nothing.
void DrawNameGlyph(int x, int y, int code);
// A grade's picture (rank) and strip (rank2), centred, at the given scales; grades beyond 12
// draw nothing.
void DrawGradePictures(int x, int y, double scale, int stripX, int stripY, double stripScale,
                       int grade, int frame);
// Three name codes at x, x + 16, x + 32; with `belowEndMark`, only the codes below 73.
void DrawNameCodes(int x, int y, const int codes[3], bool belowEndMark);
// The tinted heading glyphs of the menu pages: blue = 223 + 32 sin(3 x frame steps of 256).
int HeadingBlue(int frame);

// Unlocks achievement `id` (game/achievements.cpp).
void UnlockAchievement(int id);
