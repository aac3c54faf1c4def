// The draw settings that the software blits read at every call: draw area, blend mode and
// parameter, bright colour, draw target and blend image, with the two facts of the machine they
// branch on, the screen's colour depth and the MMX switch. The graphics code keeps this block in
// step wherever it changes its own (graphics calls down; nothing here calls up).
#pragma once

#include <cstdint>

#include "pixels/clip_rect.h"
#include "softrender/mem_img.h"

struct SoftRenderState {
    IntRect drawArea{0, 0, 0, 0};  // clip rectangle; right and bottom exclusive
    int blendMode = 0;     // 0 none, 1 alpha, 2 add, 3 subtract, 4 multiply, 10 inverted, 11 mix
    int blendParam = 255;  // 0 to 255
    // The bright colour's bytes in stored order; white (all 255) scales nothing.
    std::uint8_t brightBlue = 255;
    std::uint8_t brightGreen = 255;
    std::uint8_t brightRed = 255;
    MEMIMG* drawTarget = nullptr;  // the software draw target
    MEMIMG* blendImage = nullptr;  // the software blend image, null for none
    // The screen's colour depth (the kind of a screen image), kept in step by graphics.
    int screenColorDepth = 16;
    // 1: the MMX loop family; graphics copies the system's finding at its start.
#if defined(__x86_64__) || defined(__i386__)
    int mmx = 1;
#else
    int mmx = 0;
#endif
};

extern SoftRenderState g_softRender;

// The bright colour packed as 0xRRGGBB; 0xFFFFFF is white.
inline std::uint32_t SoftBrightColor() {
    return (static_cast<std::uint32_t>(g_softRender.brightRed) << 16) |
           (static_cast<std::uint32_t>(g_softRender.brightGreen) << 8) | g_softRender.brightBlue;
}

// Orders the corners; no clamping to a target here (the graphics code keeps it inside).
void SetSoftDrawArea(int left, int top, int right, int bottom);
// The parameter is clamped into 0 to 255.
void SetSoftBlendMode(int mode, int param);
// Each byte is clamped into 0 to 255.
void SetSoftBrightColor(int red, int green, int blue);
void SetSoftScreenColorDepth(int depth);
// Any non-zero value chooses the MMX loops.
void SetSoftMmx(int mmx);
