// The bridges from the drawing calls into the software renderer. Every software entry reads
// the draw area, blend mode and parameter and bright colour from the software render state
// and refuses silently what it cannot draw, so the bridges only pass arguments on.
#include "graphics/draw/soft_bridges.h"

#include "graphics/graph_handle_table.h"
#include "softrender/blit_put.h"
#include "softrender/blit_rotate.h"
#include "softrender/blit_stretch.h"
#include "softrender/mem_img_shapes.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/render_state.h"
#include "system/base_util.h"

namespace {

// Returns null when no software target is set or IsMemImgUsable rejects it; every bridge then
// draws nothing and still returns 0.
MEMIMG* Target() {
    MEMIMG* target = g_softRender.drawTarget;
    return target && IsMemImgUsable(target) ? target : nullptr;
}

}  // namespace

int PutGraphSoft(const GraphEntry& entry, int x, int y, int transparent) {
    if (MEMIMG* target = Target())
        PutMemImg(target, &entry.softImage, x, y, transparent, g_softRender.blendImage);
    return 0;
}

int PutGraphStretchedSoft(const GraphEntry& entry, int x1, int y1, int x2, int y2,
                          int transparent) {
    // The corners go in exactly as given, so reversed corners reach the stretch code and mirror
    // the image.
    const IntRect rect{x1, y1, x2, y2};
    if (MEMIMG* target = Target())
        PutMemImgStretched(target, &entry.softImage, &rect, transparent, g_softRender.blendImage);
    return 0;
}

int PutGraphRotatedSoft(const GraphEntry& entry, float x, float y, double scale, double angle,
                        int transparent, int mirror) {
    // The position is truncated with FloatToInt, and scale and angle are narrowed to float;
    // PutMemImgRotated takes the angle before the scale, the reverse of this function's order.
    if (MEMIMG* target = Target())
        PutMemImgRotated(target, &entry.softImage, FloatToInt(x), FloatToInt(y),
                         static_cast<float>(angle), static_cast<float>(scale), transparent, mirror,
                         g_softRender.blendImage);
    return 0;
}

int PutGraphQuadSoft(const GraphEntry& entry, float x1, float y1, float x2, float y2, float x3,
                     float y3, float x4, float y4, int transparent) {
    // The call's corners go round the image; the pair wants bottom-left before bottom-right.
    return PutGraphTrianglePairSoft(entry, FloatToInt(x1), FloatToInt(y1), FloatToInt(x2),
                                    FloatToInt(y2), FloatToInt(x4), FloatToInt(y4), FloatToInt(x3),
                                    FloatToInt(y3), transparent);
}

int PutGraphTrianglePairSoft(const GraphEntry& entry, int topLeftX, int topLeftY, int topRightX,
                             int topRightY, int bottomLeftX, int bottomLeftY, int bottomRightX,
                             int bottomRightY, int transparent) {
    MEMIMG* target = Target();
    if (!target) return 0;
    // The texel corners span the whole image, so a 64 by 32 image maps (0,0), (64,0), (0,32) and
    // (64,32) onto the four given points.
    const int w = entry.width, h = entry.height;
    const MemImgVertex corners[4] = {{topLeftX, topLeftY, 0, 0},
                                     {topRightX, topRightY, w, 0},
                                     {bottomLeftX, bottomLeftY, 0, h},
                                     {bottomRightX, bottomRightY, w, h}};
    // The first triangle uses corners 0 to 2. The second call passes corners + 1, so it uses
    // corners 1 to 3, and the two triangles share the top-right to bottom-left edge.
    PutMemImgTriangle(target, &entry.softImage, corners, transparent, g_softRender.blendImage, 0);
    PutMemImgTriangle(target, &entry.softImage, corners + 1, transparent, g_softRender.blendImage,
                      0);
    return 0;
}

int PaintBoxFilledSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    const IntRect rect{x1, y1, x2, y2};
    if (MEMIMG* target = Target()) PaintMemImgBox(target, &rect, colour);
    return 0;
}

int PaintBoxOutlineSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    // The software blend parameter is copied into every line record.
    const auto param = static_cast<std::uint32_t>(g_softRender.blendParam);
    // The edges run clockwise and stop one short of x2 and y2. For example, the box (10, 10, 20,
    // 15) gets its right edge at x 19 and its bottom edge at y 14.
    const MemImgLineRecord lines[4] = {
        {x1, y1, x2 - 1, y1, colour, param},
        {x2 - 1, y1, x2 - 1, y2 - 1, colour, param},
        {x2 - 1, y2 - 1, x1, y2 - 1, colour, param},
        {x1, y2 - 1, x1, y1, colour, param},
    };
    if (MEMIMG* target = Target()) PaintMemImgLines(target, lines, 4);
    return 0;
}

int PaintCircleSoft(int x, int y, int radius, std::uint32_t colour, int fill) {
    if (MEMIMG* target = Target()) PaintMemImgCircle(target, x, y, radius, colour, fill);
    return 0;
}
