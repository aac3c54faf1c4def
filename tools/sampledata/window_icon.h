// The window's icon: a small badge of the game, as the BMP file the library shows for the
// game's icon id (Icon\117.bmp in the play folder).
#pragma once

#include <vector>

namespace sampledata {

constexpr int kWindowIconId = 117;
constexpr int kWindowIconSize = 48;

// A 32-bit BMP (BITMAPV4HEADER with an alpha mask) of the icon.
std::vector<unsigned char> MakeWindowIcon();

}  // namespace sampledata
