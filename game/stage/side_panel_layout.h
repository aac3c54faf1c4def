// Where the stage's side panel and the radar over it draw (screen pixels with the panel in
// place; its slide moves all of them right by the same amount): the game's positions, which the
// sample art (the panel pictures win1 to win6 and the labels of sheet font01) is laid out
// against.
#pragma once

namespace side_panel_layout {

// The panel picture, from its top-left corner.
inline constexpr int kPanelX = 480;
inline constexpr int kPanelY = 0;

// The radar: a see-through disc and the outline of a box inside it.
inline constexpr int kRadarCentreX = 580;
inline constexpr int kRadarCentreY = 60;
inline constexpr int kRadarRadius = 50;
inline constexpr int kRadarBoxLeft = 555;
inline constexpr int kRadarBoxTop = 38;
inline constexpr int kRadarBoxRight = 605;
inline constexpr int kRadarBoxBottom = 82;

// A label: a frame of font01 drawn from its top-left corner.
struct PanelLabel {
    int frame;
    int x, y;
};
inline constexpr PanelLabel kTrainingLabel{0, 510, 240};
inline constexpr PanelLabel kGaugeLabel{1, 510, 174};
inline constexpr PanelLabel kScoreLabel{2, 510, 115};
inline constexpr PanelLabel kAverageLabel{3, 510, 364};
inline constexpr PanelLabel kBestLabel{4, 510, 305};
inline constexpr PanelLabel kLapLabel{5, 490, 428};

// Glyphs of the large glyph sheet between and after the figures' digits.
inline constexpr int kPointGlyph = 66;
inline constexpr int kPercentGlyph = 54;
inline constexpr int kFinalLapGlyph = 31;

// The gauge, in glyphs drawn from their top-left corners: its whole tenths (the units digit at
// kGaugeUnitsX, the others leftwards), the point, the last digit and the percent sign.
inline constexpr int kGaugeY = 202;
inline constexpr int kGaugeUnitsX = 563;
inline constexpr int kGaugePointX = 576;
inline constexpr int kGaugePointY = 200;
inline constexpr int kGaugeTenthX = 587;
inline constexpr int kGaugePercentX = 607;

// The score in centred glyphs at three-quarter size: at least kScorePad + 1 digits with the
// units digit at kScoreUnitsX, then one more 0 at kScoreZeroX.
inline constexpr int kScoreY = 156;
inline constexpr int kScoreUnitsX = 617;
inline constexpr int kScoreZeroX = 628;
inline constexpr int kScorePad = 7;

// The training bar (a faint box, filled from its right end) and the training level's digit
// over that end, from its top-left corner.
inline constexpr int kBarLeft = 534;
inline constexpr int kBarTop = 277;
inline constexpr int kBarRight = 630;
inline constexpr int kBarBottom = 293;
inline constexpr int kTrainingLevelX = 606;
inline constexpr int kTrainingLevelY = 267;

// The best and the average gauge: centred glyphs at three-quarter size, the whole tenths'
// units digit at kSmallUnitsX and the last digit at kSmallTenthX on the number's row, the point
// and the percent sign on rows of their own.
struct SmallGaugeRow {
    int numberY;
    int pointY;
    int percentY;
};
inline constexpr SmallGaugeRow kBestRow{345, 343, 344};
inline constexpr SmallGaugeRow kAverageRow{404, 402, 403};
inline constexpr int kSmallUnitsX = 593;
inline constexpr int kSmallPointX = 604;
inline constexpr int kSmallTenthX = 613;
inline constexpr int kSmallPercentX = 627;
inline constexpr double kSmallGlyphScale = 0.75;

// The lap: its number from its top-left corner, or in the last lap the final lap's glyph.
inline constexpr int kLapNumberX = 617;
inline constexpr int kLapNumberY = 425;
inline constexpr int kFinalLapY = 424;

}  // namespace side_panel_layout
