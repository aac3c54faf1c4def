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
// The stage pick's rows: a label at kPickLabelX and its value from kPickValueX.
inline constexpr int kPickLabelX = 280;
inline constexpr int kPickValueX = 330;
inline constexpr int kPickMapY = 240;
inline constexpr int kPickLevelY = 270;
inline constexpr int kPickFoesY = 300;
inline constexpr int kPickBestY = 350;
inline constexpr int kPickGradeX = 350;  // the best grade's medal, at half size

}  // namespace menu_layout
