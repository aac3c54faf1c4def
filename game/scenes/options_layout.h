// Where the options and the key configuration draw: the game's positions, which the sample art
// (the labels of sheet font12 and the glyph sheet) is laid out against.
#pragma once

namespace options_layout {

enum OptionItem : int {
    ItemSmoothDrawing,
    ItemMusicVolume,
    ItemEffectVolume,
    ItemKeyConfig,
    ItemEvents,
    ItemBack,
    kOptionItemCount
};

// One picture of the options: a frame of font12 drawn from its top-left corner at (x, y), and
// for the value labels the value of the item's switch it names (-1 for the labels that follow
// the cursor).
struct OptionLabel {
    int item;
    int frame;
    int x, y;
    int value;
};
inline constexpr OptionLabel kOptionLabels[] = {
    {ItemSmoothDrawing, 0, 160, 120, -1}, {ItemSmoothDrawing, 6, 360, 120, 0},
    {ItemSmoothDrawing, 7, 440, 120, 1},  {ItemMusicVolume, 1, 160, 170, -1},
    {ItemEffectVolume, 2, 160, 220, -1},  {ItemKeyConfig, 3, 160, 270, -1},
    {ItemKeyConfig, 8, 360, 270, -1},     {ItemEvents, 4, 160, 320, -1},
    {ItemEvents, 9, 360, 320, 0},         {ItemEvents, 10, 440, 320, 1},
    {ItemBack, 5, 320, 370, -1},
};

// The two volume bars: 7 pixels a step from x 330, a track 140 wide under the cursor, 4 to 6
// pixels below the bar's top, and a shadow 2 pixels right of and below both.
inline constexpr int kMusicBarTop = 165;
inline constexpr int kEffectBarTop = 215;
inline constexpr int kBarX = 330;
inline constexpr int kBarStepWidth = 7;
inline constexpr int kBarHeight = 10;
inline constexpr int kTrackWidth = 140;
inline constexpr int kTrackTop = 4;
inline constexpr int kShadowOffset = 2;

// The key configuration: font12 frame 3 centred at the heading's place, then one glyph word a
// row (letters drawn from their top-left corners) and the bound button's digit.
inline constexpr int kKeyHeadingX = 240;
inline constexpr int kKeyHeadingY = 120;
inline constexpr int kKeyRowCount = 5;
struct KeyRow {
    const char* word;
    int y;
    int firstLetterX;
};
inline constexpr KeyRow kKeyRows[kKeyRowCount] = {
    {"ATTACK", 160, 240}, {"JUMP", 200, 240}, {"ORDER", 240, 240},
    {"TEXT", 280, 240},   {"EXIT", 340, 285},
};
inline constexpr int kLetterSpacing = 14;
inline constexpr int kDigitX = 375;

}  // namespace options_layout
