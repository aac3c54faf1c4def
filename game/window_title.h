// The window title chosen at start-up: the game's title and one of 33 subtitles.
#pragma once

#include <cstddef>

constexpr int kSubtitleDrawMax = 35;  // the draw is 0 to 35
constexpr int kSubtitleCount = 33;
constexpr std::size_t kWindowTitleSize = 128;  // at most 127 bytes and the terminator

// Draws 0 to 3 all give subtitle 0; draws 4 to 35 give subtitles 1 to 32.
int SubtitleOfDraw(int draw);
// The whole title for a draw, " [ver1.01]" appended, into `out` (kWindowTitleSize bytes).
void ComposeWindowTitle(int draw, char* out);
