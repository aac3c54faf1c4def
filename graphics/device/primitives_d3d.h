// Drawing on the Direct3D path of everything that is not an image quad: filled boxes, box
// outlines, circles and a caller's own list of pre-transformed vertices. Not a public header.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphEntry;

// Colour values are in the screen's format; each is scaled by the current diffuse colour.
// All return 0, -1 without a device.
int FillBoxD3D(int x1, int y1, int x2, int y2, std::uint32_t colour);
int DrawBoxOutlineD3D(int x1, int y1, int x2, int y2, std::uint32_t colour);
int G_D3D_DrawCircle(int centreX, int centreY, int radius, std::uint32_t colour, int fill);
// Draws `count` vertices of a Direct3D primitive type at once. With `pieceCoordinates` 1 every
// group of six vertices (a quad: top-left, top-right, bottom-left, bottom-right, bottom-left,
// top-right) gets the texture coordinates of the entry's first piece, left and right exchanged
// under `mirror`; the list is written to. `entry` null draws without an image.
int DrawPrimitiveListD3D(platform::gpu::TexVertex* vertices, int count, int primitiveType,
                         int extraFlags, int pieceCoordinates, int mirror, int threeD,
                         const GraphEntry* entry);
