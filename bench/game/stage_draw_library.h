// The library calls of the stage's frame benchmark, in a unit of their own: the graphics
// headers and the game's settings name different things ScreenSettings.
#pragma once

#include <cstdint>

// Starts the library without sound on the software path (0) or the OpenGL device (1), with
// the back screen as the draw target and the pure-green key; false when that path did not start.
bool StartLibraryOnPath(int device);
void EndLibraryRun();
// One sheet from 0xAARRGGBB pixels, cut into `count` frames.
void LoadSheetPixels(const std::uint32_t* pixels, int width, int height, int across, int frameWidth,
                     int frameHeight, int count, int* handles);
unsigned ScreenColour(int red, int green, int blue);
void ClearScreen();
// Reads one pixel back, so the device's work is done within the frame.
void ReadBackOnePixel();
// GL draw calls the OpenGL device has made so far (0 on the software path).
std::uint64_t GlDrawCallsSoFar();
