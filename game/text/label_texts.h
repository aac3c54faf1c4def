// The fixed label tables, one Shift-JIS text per index, generated from the UTF-8 sources in
// game/text/ (tools/eventtext --list checks their widths and characters).
#pragma once

extern const char* const AchievementNameTexts[20];       // at most 32 bytes each
extern const char* const AchievementConditionTexts[20];  // at most 76 bytes each
extern const char* const WallpaperCaptionTexts[10];      // at most 80 bytes each
extern const char* const TuneTitleTexts[15];             // at most 40 bytes each
