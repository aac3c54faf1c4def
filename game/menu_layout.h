// Where the menu background draws its pictures (frame centres, screen pixels): the positions
// the title and the menu pages draw at, which the sample art is laid out against.
#pragma once

namespace menu_layout {

// The logo at rest: its first part at (kLogoRestX, kLogoY), the subtitle and the line below it.
inline constexpr int kLogoRestX = 214;
inline constexpr int kLogoY = 60;
inline constexpr int kLogoSubtitleDrop = 55;
inline constexpr int kLogoLineDrop = 90;
// The six items: the chosen one whole, bobbing, with its caption below; the others smaller.
inline constexpr int kItemX = 112;
inline constexpr int kItemFirstY = 195;
inline constexpr int kItemSpacing = 45;
inline constexpr int kCaptionDrop = 20;
inline constexpr double kDimItemScale = 0.75;
inline constexpr int kBobPixels = 6;      // the bob moves a picture up to this far up or down
inline constexpr int kCaptionSlide = 16;  // the caption slides in from this far left
// The open page's heading pair and the footer.
inline constexpr int kHeadingX = 320;
inline constexpr int kHeadingY = 40;
inline constexpr int kHeadingCaptionY = 65;
inline constexpr int kFooterX = 320;
inline constexpr int kFooterY = 472;
// The band behind the open page: see-through between kBandTop and kBandBottom, with a white
// line kBandLine pixels high just outside each edge.
inline constexpr int kBandTop = 65;
inline constexpr int kBandBottom = 415;
inline constexpr int kBandLine = 5;
// The stage pick: the stage's picture with the pick's heading, the stage's name (sliding up to
// kPickNameSlide pixels either way as the pick moves) and its district's name over it, and the
// two arrows swinging kPickArrowSwing pixels out and in.
inline constexpr int kPickPictureX = 320;
inline constexpr int kPickPictureY = 160;
inline constexpr int kPickHeadingX = 320;
inline constexpr int kPickHeadingY = 95;
inline constexpr int kPickNameX = 320;
inline constexpr int kPickNameY = 150;
inline constexpr int kPickNameSlide = 16;
inline constexpr int kPickDistrictY = 180;
inline constexpr int kPickLeftArrowX = 195;
inline constexpr int kPickRightArrowX = 445;
inline constexpr int kPickArrowY = 160;
inline constexpr int kPickArrowSwing = 12;
// The switch badges of the extras room's bonus bases and fast play, at half size.
inline constexpr int kPickBadgeY = 200;
inline constexpr int kPickBonusBadgeX = 290;
inline constexpr int kPickFastBadgeX = 370;
inline constexpr double kPickBadgeScale = 0.5;
// The stage pick's rows: a label at kPickLabelX and its value from kPickValueX.
inline constexpr int kPickLabelX = 280;
inline constexpr int kPickValueX = 330;
inline constexpr int kPickMapY = 240;
inline constexpr int kPickLevelY = 270;
inline constexpr int kPickFoesY = 300;
inline constexpr int kPickBestY = 350;
inline constexpr int kPickGradeX = 350;  // the best grade's medal, at half size
inline constexpr double kPickGradeScale = 0.5;
inline constexpr int kPickGradeWordY = 387;  // and its word below it
inline constexpr double kPickGradeWordScale = 0.6;

}  // namespace menu_layout
