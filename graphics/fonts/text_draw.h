// Strings drawn in a font handle at a pen position, left to right, in a text colour and (for
// edged fonts) an edge colour: through the device from the font's cache texture, or into a
// software image from its software cache; and strings measured.
#pragma once

#include <cstdint>

#include "pixels/clip_rect.h"

struct MEMIMG;

// Colours are screen colour values (MakeScreenColor). The layout flag is 0 (left to right).
int PrintTextWithFont(int x, int y, const char* text, std::uint32_t color, int fontHandle,
                      std::uint32_t edgeColor, int layout);
// Formats into 2048 bytes (cut at a whole character) and draws in the default font, edge 0.
int PrintFormattedText(int x, int y, unsigned int color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int PrintFormattedTextWithFont(int x, int y, unsigned int color, int fontHandle, const char* format,
                               ...) __attribute__((format(printf, 5, 6)));
int PrintTextEdged(int x, int y, const char* text, std::uint32_t color, std::uint32_t edgeColor);
int PrintTextDirect3D(int x, int y, std::uint32_t color, std::uint32_t edgeColor, int fontHandle,
                      const char* text);
int PrintTextSoftware(int x, int y, const char* text, std::uint32_t color, std::uint32_t edgeColor,
                      int fontHandle);

// The size of a string: total advance and the font's line height.
struct TextSize {
    int width;
    int height;
};

// Mode 1 draws (into `target` when given, else through the device), mode 0 only measures.
// Length -1 reads to the terminator. Returns the total advance, or -1.
int RenderTextCache(int mode, int x, int y, const char* text, std::uint32_t color, MEMIMG* target,
                    const IntRect* clip, int fontHandle, std::uint32_t edgeColor, int length,
                    TextSize* size);
