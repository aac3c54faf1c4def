// The public drawing calls. Each checks its handle and the draw settings, works out the
// rectangle it touches, and draws in one frame (mask hooks, movie frame, subtract emulation)
// either on the Direct3D path, when the handle's image is held in textures, or through a
// software bridge.
#include "graphics/draw_calls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "graphics/device/image_draw.h"
#include "graphics/device/primitives_d3d.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/draw/draw_frame.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw/soft_bridges.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/mask_screen.h"
#include "softrender/blend_tables.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/render_state.h"
#include "sound/movie.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/message_pump.h"
#include "system/system_state.h"

namespace {

// Handle value for a vertex list with no image: DrawPrimitiveVertices then skips the lookup and
// follows the screen's path.
constexpr int kNoImage = -5;
// The triangle-list primitive type, the only type the software list path draws.
constexpr int kTriangleList = 4;
constexpr double kPi = 3.14159265358979323846;
// A quarter turn as the gauge's single-precision constant.
constexpr double kQuarterTurn = 1.5707963705062866;

// True only when the entry has a texture record that holds textures; this is what sends an image
// call to the device path.
bool InTextures(const GraphEntry& entry) {
    return entry.texture && entry.texture->textures;
}

// The blend image must be a valid handle at least the drawn handle's size.
int CheckBlendGraphSize(const GraphEntry& entry) {
    const int blend = g_drawSettings.blendGraph;
    // -1 means no blend image, which always passes.
    if (blend == -1) return 0;
    const GraphEntry* b = LookupGraphEntry(blend);
    // An unknown handle fails, and so does one narrower or shorter than the drawn image (for
    // example a 64x64 blend image with a 64x80 image).
    if (!b || b->width < entry.width || b->height < entry.height) return -1;
    return 0;
}

IntRect Ordered(int x1, int y1, int x2, int y2) {
    return IntRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Clamps a 64-bit coordinate into int for the hooks' rectangle.
int ClampToInt(std::int64_t v) {
    // Used where an int coordinate plus a margin or radius can leave the int range.
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

// The frame of the image calls: region and handle checks, the blend image's size, the
// window's activity, the movie frame, then the draw on the image's path.
template <class Rect, class Device, class Soft>
int DrawImage(int handle, Rect&& rect, Device&& onDevice, Soft&& soft) {
    // An empty region draws nothing and returns success before the handle is even looked up.
    if (g_drawSettings.emptyRegion) return 0;
    GraphEntry* entry = LookupGraphEntry(handle);
    if (!entry) return -1;
    if (CheckBlendGraphSize(*entry) != 0) return -1;
    WaitWhileInactive();
    const IntRect r = rect(*entry);
    // A handle playing a movie gets its current frame before either path draws it.
    if (entry->movie != -1) UpdateMovieFrame(entry->movie);
    const bool device = InTextures(*entry);
    // The path is decided once, so the mask hooks, the subtract emulation and the draw all agree
    // on it.
    return DrawInFrame(r, device, [&] { return device ? onDevice(*entry) : soft(*entry); });
}

// The frame of the shape calls: no handle, the path is the screen's.
template <class Device, class Soft>
int DrawShape(const IntRect& rect, Device&& onDevice, Soft&& soft) {
    WaitWhileInactive();
    // Shapes have no handle, so the screen's Direct3D switch picks the path; each caller checks
    // the empty region itself.
    const bool device = g_screen.direct3DOn != 0;
    return DrawInFrame(rect, device, [&] { return device ? onDevice() : soft(); });
}

// The box of the rotated, scaled image about (x, y), 5 pixels larger on every side.
IntRect RotatedRect(const GraphEntry& entry, float x, float y, double scale, double angle) {
    const int w = entry.width, h = entry.height;
    // Corners are measured from the centre, and an odd size puts the extra pixel on the right or
    // bottom (for example w = 5 gives -2 and 3).
    const double cornerX[2] = {double(-(w / 2)), double(w - w / 2)};
    const double cornerY[2] = {double(-(h / 2)), double(h - h / 2)};
    const double c = std::cos(angle), s = std::sin(angle);
    const int cx = FloatToInt(x), cy = FloatToInt(y);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (double px : cornerX) {
        for (double py : cornerY) {
            // Each corner is rotated by the angle and then scaled; the minimum and maximum over
            // the four corners give the axis-aligned box.
            const double rx = (px * c - py * s) * scale, ry = (px * s + py * c) * scale;
            if (first || rx < minX) minX = rx;
            if (first || rx > maxX) maxX = rx;
            if (first || ry < minY) minY = ry;
            if (first || ry > maxY) maxY = ry;
            first = false;
        }
    }
    // The centre, the box's offset and the 5-pixel margin are added in 64 bits and clamped into
    // int.
    return IntRect{ClampToInt(std::int64_t(cx) + DoubleToInt(minX) - 5),
                   ClampToInt(std::int64_t(cy) + DoubleToInt(minY) - 5),
                   ClampToInt(std::int64_t(cx) + DoubleToInt(maxX) + 5),
                   ClampToInt(std::int64_t(cy) + DoubleToInt(maxY) + 5)};
}

// The gauge draws a triangle of its centre and two points of the circle about it.
struct GaugePoint {
    double x, y;
};

int DrawGaugeTriangle(int x, int y, int width, int handle, GaugePoint a, GaugePoint b,
                      GaugePoint c) {
    DrawVertex v[3];
    const GaugePoint points[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const GaugePoint& p = points[i];
        // The position is the centre plus the offset plus half a pixel. Both u and v divide the
        // offset by the width and add 0.5, so the radius of 0.75 x width reaches u = 1.25.
        v[i] = DrawVertex{float(x + p.x + 0.5),
                          float(y + p.y + 0.5),
                          float(p.x / width + 0.5),
                          float(p.y / width + 0.5),
                          255,
                          255,
                          255,
                          255};
    }
    // Fit-texture 1: u and v address the image, not its larger power-of-two texture.
    return DrawTriangleVertices(v, 1, handle, 1, 1);
}

// One vertex's colour scaled by the bright colour and the blend parameter, through the
// product table (k x r / 255 rounded down).
std::uint32_t ListColour(const DrawVertex& v) {
    const DrawSettings& s = g_drawSettings;
    const bool white = s.brightRed == 255 && s.brightGreen == 255 && s.brightBlue == 255;
    // With a white bright colour and either no blending or a full parameter, the vertex colour is
    // kept as it is and packed as ARGB.
    if (white && (s.blendMode == 0 || s.blendParam == 255))
        return std::uint32_t(v.a) << 24 | std::uint32_t(v.r) << 16 | std::uint32_t(v.g) << 8 | v.b;
    // Blend mode 0 uses the 255 row, so alpha keeps its value.
    const int alphaRow = s.blendMode == 0 ? 255 : s.blendParam;
    // Each channel goes through the product table; for example bright red 128 and vertex red 200
    // give 128 x 200 / 255 = 100.
    return BlendProductTable[alphaRow][v.a] << 24 | BlendProductTable[s.brightRed][v.r] << 16 |
           BlendProductTable[s.brightGreen][v.g] << 8 | BlendProductTable[s.brightBlue][v.b];
}

// The pixel whose centre a device vertex at `v` reaches first: the device's pixel centres lie
// on whole coordinates, so an edge at 224.5 starts at pixel 225 (the gauge's half-pixel
// vertices land where the device puts them).
int FirstPixelOf(float v) {
    const int t = FloatToInt(v);
    // When the converted value lies below v, the next whole pixel is taken; a v that is already
    // whole stays as it is.
    return float(t) < v ? t + 1 : t;
}

// The software path draws a triangle list with an image one textured triangle at a time
// (vertex colours are not reproduced); other lists draw nothing.
void DrawListSoft(const DrawVertex* vertices, int count, int primitiveType, const GraphEntry* entry,
                  int transparent) {
    MEMIMG* target = g_softRender.drawTarget;
    // Returns without drawing when there is no image, the type is not a triangle list, or there is
    // no usable draw target.
    if (!entry || primitiveType != kTriangleList || !target || !IsMemImgUsable(target)) return;
    // Only whole triangles are drawn: a trailing one or two vertices are dropped (for example,
    // count 7 draws two triangles).
    for (int t = 0; t + 3 <= count; t += 3) {
        MemImgVertex m[3];
        for (int i = 0; i < 3; ++i) {
            const DrawVertex& v = vertices[t + i];
            m[i] = MemImgVertex{FirstPixelOf(v.x), FirstPixelOf(v.y),
                                FloatToInt(v.u * entry->width), FloatToInt(v.v * entry->height)};
        }
        PutMemImgTriangle(target, &entry->softImage, m, transparent, g_softRender.blendImage, 0);
    }
}

}  // namespace

// ---- Frame --------------------------------------------------------------------------------

bool NeedsSubtractEmulation() {
    // Only blend mode 3, on a device without blend-op support, needs the three passes.
    return g_drawSettings.blendMode == 3 && !g_deviceFacts.blendOpSupported;
}

namespace {

// Steps 1 to 4 of either half: a white box subtracted over the rectangle, under a white
// bright colour and parameter 255, the bright colour given back.
void SubtractWhiteBox(const IntRect& rect) {
    const DrawSettings& s = g_drawSettings;
    // The packed bright colour is saved so that the last step can give it back exactly.
    const std::uint32_t bright =
        std::uint32_t(s.brightRed) << 16 | std::uint32_t(s.brightGreen) << 8 | s.brightBlue;
    if (bright != 0xFFFFFF) ChangeBrightColor(255, 255, 255);
    // Subtract mode with parameter 255 is set only when it is not already in place.
    if (s.blendMode != 3 || s.blendParam != 255) {
        WaitWhileInactive();
        ChangeBlendMode(3, 255);
    }
    FillBoxD3D(rect.left, rect.top, rect.right, rect.bottom, MakeScreenColor(255, 255, 255));
    // The blend mode stays at 3 with 255; the caller then sets the mode it needs.
    ChangeBrightColorPacked(bright);
}

}  // namespace

void BeginSubtractEmulation(const IntRect& rect) {
    // The parameter is read before the white box changes it to 255, so the draw in mode 5 keeps
    // the caller's parameter.
    const int param = g_drawSettings.blendParam;
    SubtractWhiteBox(rect);
    ChangeBlendMode(5, param);
}

void EndSubtractEmulation(const IntRect& rect) {
    // The caller's parameter is saved again, and mode 3 comes back with it after the second box.
    const int param = g_drawSettings.blendParam;
    SubtractWhiteBox(rect);
    ChangeBlendMode(3, param);
}

int RunMaskBeforeDraw(const IntRect& r) {
    // The hooks run only while the mask is in use; their result is returned, and 0 otherwise.
    return g_drawSettings.maskInUse ? MaskBeforeDraw(r.left, r.top, r.right, r.bottom) : 0;
}

int RunMaskAfterDraw(const IntRect& r) {
    return g_drawSettings.maskInUse ? MaskAfterDraw(r.left, r.top, r.right, r.bottom) : 0;
}

// ---- Images -------------------------------------------------------------------------------

int PutGraph(int x, int y, int graphHandle, int transparent) {
    // The float, stretched, rotated and other image calls here do not make this started check.
    if (!g_system.started) return -1;
    return DrawImage(
        graphHandle,
        [&](const GraphEntry& e) {
            return IntRect{x, y, x + e.width, y + e.height};
        },
        [&](const GraphEntry& e) {
            // This call passes 1 last, with the int position also given as floats; PutGraphFloat
            // passes 0 with its own floats.
            return DrawGraphD3D(e, x, y, float(x), float(y), transparent, 1);
        },
        [&](const GraphEntry& e) { return PutGraphSoft(e, x, y, transparent); });
}

int PutGraphFloat(float x, float y, int graphHandle, int transparent) {
    // The hooks' rectangle and the software path use the converted ints, while the device path
    // also receives the exact floats.
    const int ix = FloatToInt(x), iy = FloatToInt(y);
    return DrawImage(
        graphHandle,
        [&](const GraphEntry& e) {
            return IntRect{ix, iy, ix + e.width, iy + e.height};
        },
        [&](const GraphEntry& e) { return DrawGraphD3D(e, ix, iy, x, y, transparent, 0); },
        [&](const GraphEntry& e) { return PutGraphSoft(e, ix, iy, transparent); });
}

int PutGraphStretched(int x1, int y1, int x2, int y2, int graphHandle, int transparent) {
    // Ordered serves only the hooks' rectangle; the draws get the corners as passed, so a reversed
    // pair reaches them reversed.
    return DrawImage(
        graphHandle, [&](const GraphEntry&) { return Ordered(x1, y1, x2, y2); },
        [&](const GraphEntry& e) {
            return DrawGraphStretchedD3D(e, x1, y1, x2, y2, float(x1), float(y1), float(x2),
                                         float(y2), transparent, 1);
        },
        [&](const GraphEntry& e) { return PutGraphStretchedSoft(e, x1, y1, x2, y2, transparent); });
}

int PutGraphStretchedFloat(float x1, float y1, float x2, float y2, int graphHandle,
                           int transparent) {
    const int ix1 = FloatToInt(x1), iy1 = FloatToInt(y1);
    const int ix2 = FloatToInt(x2), iy2 = FloatToInt(y2);
    return DrawImage(
        graphHandle, [&](const GraphEntry&) { return Ordered(ix1, iy1, ix2, iy2); },
        [&](const GraphEntry& e) {
            return DrawGraphStretchedD3D(e, ix1, iy1, ix2, iy2, x1, y1, x2, y2, transparent, 0);
        },
        [&](const GraphEntry& e) {
            return PutGraphStretchedSoft(e, ix1, iy1, ix2, iy2, transparent);
        });
}

int PutGraphMirrored(int x, int y, int graphHandle, int transparent) {
    if (g_drawSettings.emptyRegion) return 0;
    const GraphEntry* entry = LookupGraphEntry(graphHandle);
    if (!entry) return -1;
    // Mirroring is a stretch with the x corners swapped; for example x = 10 and width 32 stretch
    // from 42 to 10.
    return PutGraphStretched(x + entry->width, y, x, y + entry->height, graphHandle, transparent);
}

int PutGraphRotatedFloat(float x, float y, double scale, double angle, int graphHandle,
                         int transparent, int mirror) {
    return DrawImage(
        graphHandle, [&](const GraphEntry& e) { return RotatedRect(e, x, y, scale, angle); },
        [&](const GraphEntry& e) {
            return DrawGraphRotatedD3D(e, x, y, scale, angle, transparent, mirror);
        },
        [&](const GraphEntry& e) {
            return PutGraphRotatedSoft(e, x, y, scale, angle, transparent, mirror);
        });
}

int PutGraphRotated(int x, int y, double scale, double angle, int graphHandle, int transparent,
                    int mirror) {
    return PutGraphRotatedFloat(float(x), float(y), scale, angle, graphHandle, transparent, mirror);
}

int PutGraphRotatedAbout(int x, int y, int centreX, int centreY, double scale, double angle,
                         int graphHandle, int transparent, int mirror) {
    if (g_drawSettings.emptyRegion) return 0;
    const GraphEntry* entry = LookupGraphEntry(graphHandle);
    if (!entry) return -1;
    const double w = entry->width, h = entry->height;
    // Rotating about a point other than the centre: the offset from that point to the centre is
    // scaled and rotated, then added to (x, y). For example, a 100x50 image about (0, 0) at angle
    // pi/2 gives the offset (50, 25) → (-25, 50).
    if (angle != 0.0) {
        const double ox = (w * 0.5 - centreX) * scale, oy = (h * 0.5 - centreY) * scale;
        const double rx = std::cos(angle) * ox - std::sin(angle) * oy;
        const double ry = std::sin(angle) * ox + std::cos(angle) * oy;
        return PutGraphRotatedFloat(float(x + rx), float(y + ry), scale, angle, graphHandle,
                                    transparent, mirror);
    }
    if (scale != 1.0) {
        // With no rotation, a scale becomes a stretch from (x - centreX x scale, y - centreY x
        // scale) over the scaled size; mirroring swaps left and right.
        double left = x - centreX * scale, right = left + w * scale;
        const double top = y - centreY * scale, bottom = top + h * scale;
        if (mirror) std::swap(left, right);
        return PutGraphStretchedFloat(float(left), float(top), float(right), float(bottom),
                                      graphHandle, transparent);
    }
    // Neither rotated nor scaled: a plain or mirrored draw, moved so that the chosen point lands
    // on (x, y).
    if (mirror) return PutGraphMirrored(x - centreX, y - centreY, graphHandle, transparent);
    return PutGraph(x - centreX, y - centreY, graphHandle, transparent);
}

int PutGraphQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 int graphHandle, int transparent) {
    const auto rect = [&](const GraphEntry&) {
        const float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
        // This is the bounding box of the four corners; right and bottom are held at 0 or more,
        // while left and top are not.
        const int left = FloatToInt(*std::min_element(xs, xs + 4));
        const int top = FloatToInt(*std::min_element(ys, ys + 4));
        const int right = std::max(FloatToInt(*std::max_element(xs, xs + 4)), 0);
        const int bottom = std::max(FloatToInt(*std::max_element(ys, ys + 4)), 0);
        return IntRect{left, top, right, bottom};
    };
    return DrawImage(
        graphHandle, rect,
        [&](const GraphEntry& e) {
            // The device wants top-left, top-right, bottom-left, bottom-right.
            return DrawGraphQuadD3D(transparent ? 1 : 0, e, x1, y1, x2, y2, x4, y4, x3, y3);
        },
        [&](const GraphEntry& e) {
            // The software path takes the corners in the caller's order.
            return PutGraphQuadSoft(e, x1, y1, x2, y2, x3, y3, x4, y4, transparent);
        });
}

int PutGraphPart(int x, int y, int sourceX, int sourceY, int width, int height, int graphHandle,
                 int transparent, int mirror) {
    DrawSettings& s = g_drawSettings;
    if (s.emptyRegion) return 0;
    // The region, its float copy and the software draw area are saved so that they all come back
    // after the draw.
    const IntRect savedRegion = s.region;
    float savedRegionF[4];
    std::copy(s.regionF, s.regionF + 4, savedRegionF);
    const IntRect savedArea = g_softRender.drawArea;
    IntRect part{x, y, x + width, y + height};
    // The part's rectangle is clipped to the current region, so it can only narrow the drawing.
    ClipRect(&part, &savedRegion);
    // The device viewport stays: the image draws clip to the region's copies themselves.
    s.region = part;
    s.regionF[0] = float(part.left);
    s.regionF[1] = float(part.top);
    s.regionF[2] = float(part.right);
    s.regionF[3] = float(part.bottom);
    SetSoftDrawArea(part.left, part.top, part.right, part.bottom);
    int result = -1;
    if (const GraphEntry* entry = LookupGraphEntry(graphHandle)) {
        // The image is placed so that the source rectangle lands on (x, y). When mirrored, for
        // example with width 100, sourceX 10 and part width 20, the image's left edge goes to x -
        // 70, and its flipped columns 10 to 30 cover x to x + 20.
        result = mirror ? PutGraphMirrored(x - entry->width + sourceX + width, y - sourceY,
                                           graphHandle, transparent)
                        : PutGraph(x - sourceX, y - sourceY, graphHandle, transparent);
    }
    s.region = savedRegion;
    std::copy(savedRegionF, savedRegionF + 4, s.regionF);
    SetSoftDrawArea(savedArea.left, savedArea.top, savedArea.right, savedArea.bottom);
    return result;
}

int PutGraphBlended(int x, int y, int graphHandle, int transparent, int blendHandle,
                    int borderParameter, int borderRange) {
    const DrawSettings& s = g_drawSettings;
    if (s.emptyRegion) return 0;
    // The previous blend image and border values are saved so they can be set again after the
    // draw.
    const int previous = s.blendGraph, previousParam = s.borderParam, previousRange = s.borderRange;
    // A blend image the settings refuse would leave the image drawn without it.
    if (ChangeBlendGraph(blendHandle, borderParameter, borderRange) != 0) return -1;
    PutGraph(x, y, graphHandle, transparent);
    ChangeBlendGraph(previous, previousParam, previousRange);
    return 0;
}

int PutGraphRectStretchedFloat(float x1, float y1, float x2, float y2, int sourceX, int sourceY,
                               int width, int height, int graphHandle, int transparent) {
    if (g_drawSettings.emptyRegion) return 0;
    // A temporary handle for the source rectangle is cut out, stretched and released again; a
    // failed cut returns -1.
    const int cut = CutOutGraph(sourceX, sourceY, width, height, graphHandle);
    if (cut < 0) return -1;
    PutGraphStretchedFloat(x1, y1, x2, y2, cut, transparent);
    ReleaseGraph(cut);
    return 0;
}

int PutGraphPieGauge(int x, int y, double percent, int graphHandle) {
    if (g_drawSettings.emptyRegion) return 0;
    const GraphEntry* entry = LookupGraphEntry(graphHandle);
    if (!entry) return -1;
    const int w = entry->width;
    // The triangle points lie 0.75 x width from the centre, past the image's corners (width 64
    // gives radius 48, while the corners lie at about 45.3).
    const double r = 0.75 * w;
    // Percent becomes radians; for example 25 gives pi / 2.
    const double a = 2.0 * kPi * percent / 100.0;
    const GaugePoint c{0, 0}, top{0, -r}, right{r, 0}, bottom{0, r}, left{-r, 0};
    // Subtracting a quarter turn puts angle 0 at (0, -r), the top. Since screen y grows downward,
    // growing angles go clockwise.
    const GaugePoint end{r * std::cos(a - kQuarterTurn), r * std::sin(a - kQuarterTurn)};
    const auto tri = [&](GaugePoint p, GaugePoint q) {
        DrawGaugeTriangle(x, y, w, graphHandle, c, p, q);
    };
    // Each quarter that is passed adds a triangle to the next compass point, then one triangle
    // reaches the end. For example, 60 percent (1.2 pi) draws top-right, right-bottom and
    // bottom-end.
    if (a <= kPi / 2) {
        tri(top, end);
        return 0;
    }
    tri(top, right);
    if (a <= kPi) {
        tri(right, end);
        return 0;
    }
    tri(right, bottom);
    if (a <= 3 * kPi / 2) {
        tri(bottom, end);
        return 0;
    }
    tri(bottom, left);
    tri(left, end);
    return 0;
}

// ---- Shapes -------------------------------------------------------------------------------

int PaintBoxFilled(int x1, int y1, int x2, int y2, unsigned int color) {
    if (g_drawSettings.emptyRegion) return 0;
    return DrawShape(
        Ordered(x1, y1, x2, y2), [&] { return FillBoxD3D(x1, y1, x2, y2, color); },
        [&] { return PaintBoxFilledSoft(x1, y1, x2, y2, color); });
}

int PaintBoxOutline(int x1, int y1, int x2, int y2, unsigned int color) {
    if (g_drawSettings.emptyRegion) return 0;
    const IntRect r = Ordered(x1, y1, x2, y2);
    // No box, no outline; a box one pixel across is all edge, each pixel painted once.
    if (r.left == r.right || r.top == r.bottom) return 0;
    if (r.right - r.left == 1 || r.bottom - r.top == 1)
        return PaintBoxFilled(x1, y1, x2, y2, color);
    // The outline gets the ordered corners, while the filled box gets them as passed.
    return DrawShape(
        r, [&] { return DrawBoxOutlineD3D(r.left, r.top, r.right, r.bottom, color); },
        [&] { return PaintBoxOutlineSoft(r.left, r.top, r.right, r.bottom, color); });
}

int PaintBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) {
    return fill ? PaintBoxFilled(x1, y1, x2, y2, color) : PaintBoxOutline(x1, y1, x2, y2, color);
}

int PaintCircle(int x, int y, int radius, unsigned int color, int fill) {
    if (g_drawSettings.emptyRegion || radius < 0) return 0;
    // The radius is widened to 64 bits so that x ± radius ± 1 cannot overflow before clamping; the
    // box is one pixel larger than the circle on each side.
    const std::int64_t r = radius;
    const IntRect rect{ClampToInt(x - r - 1), ClampToInt(y - r - 1), ClampToInt(x + r + 1),
                       ClampToInt(y + r + 1)};
    return DrawShape(
        rect, [&] { return G_D3D_DrawCircle(x, y, radius, color, fill); },
        [&] { return PaintCircleSoft(x, y, radius, color, fill); });
}

// ---- Vertex lists -------------------------------------------------------------------------

int DrawPrimitiveVertices(const DrawVertex* vertices, int count, int primitiveType, int graphHandle,
                          int transparent, int fitTexture) {
    GraphEntry* entry = nullptr;
    // Any handle other than kNoImage must resolve, or the call fails even when there is nothing to
    // draw.
    if (graphHandle != kNoImage) {
        entry = LookupGraphEntry(graphHandle);
        if (!entry) return -1;
    }
    // An empty region leaves the device's viewport at the region before it: draw nothing.
    if (count <= 0 || !vertices || g_drawSettings.emptyRegion) return 0;
    const bool device = entry ? InTextures(*entry) : g_screen.direct3DOn != 0;
    const GraphDrawPiece* piece =
        entry && entry->drawPieceCount > 0 ? &entry->drawPieces[0] : nullptr;
    // Fit-texture scaling is dropped when there is no device tile, and when a single tile already
    // matches the piece's size, since u and v then need no change.
    if (!device || !piece || !piece->tile) {
        fitTexture = 0;
    } else if (entry->drawPieceCount == 1 && piece->tile->textureWidth == piece->width &&
               piece->tile->textureHeight == piece->height) {
        fitTexture = 0;
    }
    WaitWhileInactive();
    if (entry && entry->movie != -1) UpdateMovieFrame(entry->movie);
    // The vertices' bounding box, widened by one pixel on each side, is the hooks' rectangle.
    float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
    }
    const IntRect rect{FloatToInt(minX - 1.0f), FloatToInt(minY - 1.0f), FloatToInt(maxX + 1.0f),
                       FloatToInt(maxY + 1.0f)};
    // The byte count is formed in 64 bits, so count x vertex size is not computed in int.
    const std::uint64_t bytes = std::uint64_t(count) * sizeof(gpu::TexVertex);
    auto* list = static_cast<gpu::TexVertex*>(AllocTracked(std::size_t(bytes), "", 0));
    // A failed allocation returns -1 before the hooks run.
    if (!list) return -1;
    float uScale = 1.0f, uOffset = 0.0f, vScale = 1.0f, vOffset = 0.0f;
    // Fit-texture maps 0..1 onto the first piece's part of its texture; for example a 100-wide
    // piece at sourceX 0 in a 128-wide texture scales u by 0.78125.
    if (fitTexture) {
        const float tw = float(piece->tile->textureWidth), th = float(piece->tile->textureHeight);
        uScale = float(piece->width) / tw;
        uOffset = float(piece->sourceX) / tw;
        vScale = float(piece->height) / th;
        vOffset = float(piece->sourceY) / th;
    }
    for (int i = 0; i < count; ++i) {
        const DrawVertex& v = vertices[i];
        // Each vertex gets z 0, rhw 1 and the colour from ListColour; the software path reads the
        // original vertices instead.
        list[i] = gpu::TexVertex{
            v.x, v.y, 0.0f, 1.0f, ListColour(v), v.u * uScale + uOffset, v.v * vScale + vOffset};
    }
    const int result = DrawInFrame(rect, device, [&] {
        if (device)
            return DrawPrimitiveListD3D(list, count, primitiveType, transparent ? 1 : 0, 0, 0, 0,
                                        entry);
        DrawListSoft(vertices, count, primitiveType, entry, transparent);
        return 0;
    });
    // The converted list is freed after the frame, whichever path drew it.
    FreeTracked(list);
    return result;
}

int DrawTriangleVertices(const DrawVertex* vertices, int triangleCount, int graphHandle,
                         int transparent, int fitTexture) {
    // Counts past a third of the int range would wrap.
    if (triangleCount > std::numeric_limits<int>::max() / 3) return -1;
    return DrawPrimitiveVertices(vertices, triangleCount * 3, kTriangleList, graphHandle,
                                 transparent, fitTexture);
}

int ClearDrawTargetAlias() {
    return ClearDrawTarget();
}
