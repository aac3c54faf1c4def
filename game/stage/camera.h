// The camera that decides which part of the world the screen shows, the screen-shake offset,
// the draw wrappers that take world (last flag exactly 1) or screen coordinates, and the
// numbers drawn from the glyph sheets.
#pragma once

#include <cstdint>

#include "game/stage/stage_state.h"

void UpdateCamera();
int ScreenShakeOffset();

int DrawGraphAt(float x, float y, int graphHandle, int transparent, int world);
int DrawParallaxGraph(float x, float y, int graphHandle, int transparent, int parallax);
int DrawRotatedGraphAt(float x, float y, double scale, double angle, int graphHandle,
                       int transparent, int mirror, int world);
int DrawBoxAt(int x1, int y1, int x2, int y2, unsigned int color, int fill, int world);
int DrawCircleAt(int x, int y, int radius, unsigned int color, int fill, int world);
int DrawPrimitiveAt(float x, float y, double percent, int graphHandle, int world);
// The decimal digits of the value in style 0 to 6, the units digit at x; pad 1 or more fills
// to pad + 1 digits with zeros.
void DrawNumber(float x, float y, std::uint32_t value, int pad, int style, int world);
