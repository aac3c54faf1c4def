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

extern int ResultsTimer;
extern int ResultsLeaveFrames;
extern int ResultsAfterFrames;
extern int ResultsRankPosition;
extern int ResultsEntryCursor;
extern std::uint32_t ResultsScore;
extern int ResultsName[4];  // three name codes and the end-mark position
extern int ReplaySlotPickerActive;
extern int ReplaySlotCursor;
extern int ReplaySlotPhase;

struct ReplaySlotHeader {
    std::int32_t nameChars[3];  // one byte of the file each; 99 in the first: empty slot
    std::uint32_t score;
    std::uint32_t stageIndex;
};
extern ReplaySlotHeader ReplaySlotHeaders[kReplaySlotCount];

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
