// A stroke font of capitals, digits and signs, drawn with round strokes on the canvas, so the
// generated labels look the same on every machine (no system fonts).
#pragma once

#include <string_view>

#include "tools/sampledata/canvas.h"

namespace sampledata {

struct TextStyle {
    float height = 16;     // cap height in pixels
    float weight = 0.12f;  // stroke radius as a share of the height
    Color top = Hex(0xFFFFFF);
    Color bottom = Hex(0xFFFFFF);  // vertical gradient from top to bottom
    Color outline = Hex(0x000000);
    float outlineWidth = 1.5f;
    float spacing = 0.28f;  // gap between letters, share of the height
    float maxWidth = 0;     // squeeze the text horizontally to fit (0: no limit)
    float italic = 0;       // slant: x shift per pixel of height above the baseline
};

// Width the text takes at the style's height (before squeezing).
float TextWidth(std::string_view text, const TextStyle& style);
// Draws the text centred at (cx, cy) (cy is the middle of the cap height).
void DrawTextCentred(Canvas& canvas, std::string_view text, float cx, float cy,
                     const TextStyle& style);
// Draws the text with its left edge at x.
void DrawTextLeft(Canvas& canvas, std::string_view text, float x, float cy, const TextStyle& style);
// True when every character has a glyph (spaces included).
bool HasGlyphs(std::string_view text);

}  // namespace sampledata
