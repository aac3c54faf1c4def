// Where the extras room draws: the game's positions, which the sample art (the room's doors,
// the labels of sheets font20 and font21, the gallery's cards) is laid out against.
#pragma once

namespace extras_layout {

// The menu: the labels (frames 2 to 9 of font20) centred at x kLabelX on their rows; the lock
// mark, or the switch's on mark, from its top-left corner at (kLockMarkX, row), and the off mark
// at (kSwitchOffX, row).
inline constexpr int kMenuRowCount = 8;
inline constexpr int kLabelX = 140;
inline constexpr int kMenuRowYs[kMenuRowCount] = {110, 145, 180, 215, 250, 285, 320, 370};
inline constexpr int kLockMarkX = 320;
inline constexpr int kSwitchOffX = 370;

// Every page's title (the item's label) from its top-left corner.
inline constexpr int kPageTitleX = 36;
inline constexpr int kPageTitleY = 70;

// Text rows (the default font) and the lines below the lists (the main font).
inline constexpr int kListX = 49;
inline constexpr int kAchievementColumnStep = 300;
inline constexpr int kAchievementFirstY = 118;
inline constexpr int kAchievementRowStep = 24;
inline constexpr int kChosenNameX = 37;
inline constexpr int kChosenNameY = 390;
inline constexpr int kConditionX = 75;
inline constexpr int kConditionY = 410;
inline constexpr int kArticleFirstY = 96;
inline constexpr int kArticleRowStep = 16;
inline constexpr int kTuneFirstY = 108;
inline constexpr int kTuneRowStep = 20;
inline constexpr int kCaptionX = 57;
inline constexpr int kCaptionY = 390;

// The article count: read articles, a slash glyph at three-quarter size, all articles.
inline constexpr int kCountY = 81;
inline constexpr int kReadCountX = 220;
inline constexpr int kSlashX = 231;
inline constexpr int kAllCountX = 264;

// The gallery's cards, centred: five a row.
inline constexpr int kCardFirstX = 90;
inline constexpr int kCardStepX = 115;
inline constexpr int kCardFirstY = 170;
inline constexpr int kCardStepY = 140;

// The purchase dialog: a see-through band between two white lines; the question's two halves
// (font20 frames 0 and 1) centred, yes and no (frames 13 and 14) from their top-left corners,
// and the bought notice (font21 frame 0) centred.
inline constexpr int kBandTop = 185;
inline constexpr int kBandBottom = 295;
inline constexpr int kLineHeight = 5;
inline constexpr int kQuestionY = 220;
inline constexpr int kQuestionFirstX = 267;
inline constexpr int kQuestionSecondX = 421;
inline constexpr int kAnswerY = 260;
inline constexpr int kYesX = 334;
inline constexpr int kNoX = 414;
inline constexpr int kBoughtX = 320;
inline constexpr int kBoughtY = 240;

// The header on every page: the play time's word centred, its hours, minutes and seconds (the
// right digits at these x) with colon glyphs at three-quarter size between them; the points'
// word centred and the points.
inline constexpr int kPlayTimeX = 482;
inline constexpr int kPlayTimeY = 42;
inline constexpr int kTimeDigitsY = 41;
inline constexpr int kHoursX = 523;
inline constexpr int kMinutesX = 559;
inline constexpr int kSecondsX = 595;
inline constexpr int kColonY = 40;
inline constexpr int kFirstColonX = 536;
inline constexpr int kSecondColonX = 571;
inline constexpr int kPointsWordX = 575;
inline constexpr int kPointsWordY = 66;
inline constexpr int kPointsX = 595;
inline constexpr int kPointsY = 65;

}  // namespace extras_layout
