// The calls the game draws with: graphics handles placed, stretched, mirrored, rotated, cut or
// spread over four corners, boxes, circles and vertex lists. Each goes to the Direct3D path
// when the handle's image is held in textures, else into the software renderer.
#pragma once

#include <cstdint>

// One vertex of DrawPrimitiveVertices: position, texture coordinates, colour as blue, green,
// red, alpha.
struct DrawVertex {
    float x, y;
    float u, v;
    std::uint8_t b, g, r, a;
};

int PutGraph(int x, int y, int graphHandle, int transparent);
int PutGraphFloat(float x, float y, int graphHandle, int transparent);
int PutGraphStretched(int x1, int y1, int x2, int y2, int graphHandle, int transparent);
int PutGraphStretchedFloat(float x1, float y1, float x2, float y2, int graphHandle,
                           int transparent);
int PutGraphMirrored(int x, int y, int graphHandle, int transparent);
int PutGraphRotatedFloat(float x, float y, double scale, double angle, int graphHandle,
                         int transparent, int mirror);
int PutGraphRotated(int x, int y, double scale, double angle, int graphHandle, int transparent,
                    int mirror);
int PutGraphRotatedAbout(int x, int y, int centreX, int centreY, double scale, double angle,
                         int graphHandle, int transparent, int mirror);
// Corners in the order top-left, top-right, bottom-right, bottom-left of the image.
int PutGraphQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 int graphHandle, int transparent);
int PutGraphPart(int x, int y, int sourceX, int sourceY, int width, int height, int graphHandle,
                 int transparent, int mirror);
int PutGraphBlended(int x, int y, int graphHandle, int transparent, int blendHandle,
                    int borderParameter, int borderRange);
int PutGraphRectStretchedFloat(float x1, float y1, float x2, float y2, int sourceX, int sourceY,
                               int width, int height, int graphHandle, int transparent);
int PutGraphPieGauge(int x, int y, double percent, int graphHandle);

int PaintBoxFilled(int x1, int y1, int x2, int y2, unsigned int color);
int PaintBoxOutline(int x1, int y1, int x2, int y2, unsigned int color);
int PaintBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
int PaintCircle(int x, int y, int radius, unsigned int color, int fill);
// graphHandle -5 draws without an image; primitiveType is a Direct3D primitive type number.
int DrawPrimitiveVertices(const DrawVertex* vertices, int count, int primitiveType, int graphHandle,
                          int transparent, int fitTexture);
int DrawTriangleVertices(const DrawVertex* vertices, int triangleCount, int graphHandle,
                         int transparent, int fitTexture);

// Fills the draw target with the window's background colour.
int ClearDrawTarget();
int ClearDrawTargetAlias();
