// The software path of the drawing calls: each bridge draws a graphics handle's software image
// (or a shape) into the software renderer's current target, with the current blend image's
// software image where one is set. Not a public header.
#pragma once

#include <cstdint>

struct GraphEntry;

int PutGraphSoft(const GraphEntry& entry, int x, int y, int transparent);
// Corners as given: x1 > x2 mirrors left to right, y1 > y2 upside down.
int PutGraphStretchedSoft(const GraphEntry& entry, int x1, int y1, int x2, int y2, int transparent);
// About the centre truncated toward zero.
int PutGraphRotatedSoft(const GraphEntry& entry, float x, float y, double scale, double angle,
                        int transparent, int mirror);
// Corners top-left, top-right, bottom-right, bottom-left, truncated toward zero.
int PutGraphQuadSoft(const GraphEntry& entry, float x1, float y1, float x2, float y2, float x3,
                     float y3, float x4, float y4, int transparent);
// Two textured triangles: (top-left, top-right, bottom-left) and (top-right, bottom-left,
// bottom-right), with the image's corners as texels.
int PutGraphTrianglePairSoft(const GraphEntry& entry, int topLeftX, int topLeftY, int topRightX,
                             int topRightY, int bottomLeftX, int bottomLeftY, int bottomRightX,
                             int bottomRightY, int transparent);
int PaintBoxFilledSoft(int x1, int y1, int x2, int y2, std::uint32_t colour);
// Four lines round the box, x2 and y2 exclusive.
int PaintBoxOutlineSoft(int x1, int y1, int x2, int y2, std::uint32_t colour);
int PaintCircleSoft(int x, int y, int radius, std::uint32_t colour, int fill);
