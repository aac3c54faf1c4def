// Writing a rectangle of a decoded picture into a software image, with its palette, and after
// a whole-image write the premultiplied-alpha copy and the transparency run table.
//
// The run table (MemImgRunTable) is a byte stream, one row after another: run bytes with the
// class in the top two bits (00 transparent, 01 opaque, 10 translucent) and length - 1 (1 to
// 64 pixels) in the low six bits, each row ended by 0xC0.
#pragma once

#include <cstdint>

#include "pixels/graph_image.h"
#include "softrender/mem_img.h"

constexpr std::uint8_t kRunTransparent = 0x00;
constexpr std::uint8_t kRunOpaque = 0x40;
constexpr std::uint8_t kRunTranslucent = 0x80;
constexpr std::uint8_t kRunRowEnd = 0xC0;
constexpr int kRunMaxLength = 64;

// Does not clip: the rectangle must lie inside the pictures and, placed at (x, y), inside the
// view. `colorKey` 1 gives key-coloured pixels alpha 0 in an image with alpha when no picture
// supplies alpha. Returns -1 when the conversion refuses the rectangle, else 0.
int TransferGraphImageToMemImg(const GraphImage* source, const GraphImage* alpha, MEMIMG* view,
                               int sourceX, int sourceY, int width, int height, int x, int y,
                               int colorKey);
