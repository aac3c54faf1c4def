// Where the score ranking, the replay browser and the results' replay slots draw their heads:
// the game's positions, which the sample art (glyphs, the heads of sheet font01, the stage
// names and grade pictures) is laid out against. Glyph words are drawn letter by letter from
// the letters' top-left corners; the heads of font01 are centred.
#pragma once

namespace score_lists_layout {

// The ranking page: RANK and NAME, the three heads, the stage's name and its grade pictures.
inline constexpr int kRankingWordY = 156;
inline constexpr int kRankLetterXs[4] = {58, 72, 86, 100};
inline constexpr int kRankingNameLetterXs[4] = {123, 137, 151, 165};
inline constexpr int kRankingHeadY = 170;
inline constexpr int kScoreHeadX = 285;
inline constexpr int kBestHeadX = 403;
inline constexpr int kAverageHeadX = 512;
inline constexpr int kStageNameX = 160;
inline constexpr int kStageNameY = 116;
inline constexpr int kGradeX = 280;
inline constexpr int kGradeY = 116;
inline constexpr double kGradeScale = 0.5;
inline constexpr int kGradeWordY = 153;
inline constexpr double kGradeWordScale = 0.6;

// The replay browser's heads: NAME, the score head and MAP.
inline constexpr int kBrowserWordY = 86;
inline constexpr int kBrowserNameLetterXs[4] = {175, 189, 203, 217};
inline constexpr int kBrowserMapLetterXs[3] = {423, 437, 451};
inline constexpr int kBrowserScoreHeadX = 335;
inline constexpr int kBrowserScoreHeadY = 100;

// The results' replay slots: their heads, and NO ENTRY spelt on an empty slot's row.
inline constexpr int kSlotWordY = 116;
inline constexpr int kSlotNameLetterXs[4] = {164, 178, 192, 206};
inline constexpr int kSlotMapLetterXs[3] = {403, 417, 431};
inline constexpr int kSlotScoreHeadX = 308;
inline constexpr int kSlotScoreHeadY = 130;
inline constexpr int kFirstSlotY = 145;
inline constexpr int kNoEntryLetterXs[7] = {264, 276, 300, 312, 324, 336, 348};

}  // namespace score_lists_layout
