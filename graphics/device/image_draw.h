// Drawing graphics handles on the Direct3D path: a handle's draw pieces become screen-space
// triangles in the vertex batch, placed, stretched, rotated or spread over four corners.
#pragma once

struct GraphEntry;
struct GraphDrawPiece;

// Top-left at the float position; the integer position serves the clip test. 0, -1 without a
// device.
int DrawGraphD3D(const GraphEntry& entry, int x, int y, float xf, float yf, int transparent,
                 int wholePixel);
// Stretched into (x1, y1)-(x2, y2); nothing drawn when the integer corners meet in x or y.
int DrawGraphStretchedD3D(const GraphEntry& entry, int x1, int y1, int x2, int y2, float x1f,
                          float y1f, float x2f, float y2f, int transparent, int wholePixel);
// Centred on (x, y), scaled and turned by the angle in radians.
int DrawGraphRotatedD3D(const GraphEntry& entry, float x, float y, double scale, double angle,
                        int transparent, int mirrored);
// One draw piece into four free corners: top-left, top-right, bottom-left, bottom-right.
int DrawQuadPieceD3D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     const GraphDrawPiece& piece);
// A handle into four free corners, same order; flags as for the draw-state preparation.
int DrawGraphQuadD3D(int flags, const GraphEntry& entry, float x1, float y1, float x2, float y2,
                     float x3, float y3, float x4, float y4);
// The same while a blend image is set, with the corners as integers.
int DrawGraphQuadBlendD3D(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                          const GraphEntry& entry, int flags);
