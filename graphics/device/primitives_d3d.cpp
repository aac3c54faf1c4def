// Boxes, box outlines, circles and caller's vertex lists on the Direct3D path. Boxes and
// outlines go through the shared vertex batch; circles and vertex lists are drawn at once from
// buffers of their own.
#include "graphics/device/primitives_d3d.h"

#include <algorithm>
#include <cstdint>

#include "graphics/device/blend_state.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "pixels/clip_rect.h"
#include "system/alloc.h"
#include "system/library.h"

namespace {

constexpr int kCirclePoints = 40;
// Lines are sent once the buffer holds more than this many vertices (ten lines).
constexpr int kCircleLineFlush = 19;
// Flat-shaded colour only, multiplied by the diffuse colour.
constexpr int kShapeFlags = 0x20;
// The vertex-list flags: piece coordinates take the addressing from the draw settings only;
// free lists also shade Gouraud and multiply colour and alpha by the diffuse colour.
constexpr int kPieceListFlags = 0x1000;
constexpr int kFreeListFlags = 0x1078;
constexpr int kThreeDFlags = 0x880;

// The screen colour value scaled by the diffuse colour: each channel times the diffuse
// channel / 255, alpha the diffuse alpha.
std::uint32_t ShapeColour(std::uint32_t colour) {
    int r = 0, g = 0, b = 0;
    SplitScreenColor(colour, &r, &g, &b);
    const std::uint32_t d = g_stateCache.diffuseColor;
    const std::uint32_t red = (d >> 16 & 255) * std::uint32_t(r) / 255;
    const std::uint32_t green = (d >> 8 & 255) * std::uint32_t(g) / 255;
    const std::uint32_t blue = (d & 255) * std::uint32_t(b) / 255;
    return (d & 0xFF000000) | red << 16 | green << 8 | blue;
}

// The common start of a box or outline: scene, no texture, the shape's states.
void PrepareShape() {
    BeginSceneIfNeeded();
    SetImageTexture(gpu::TextureId::None);
    PrepareDrawState(nullptr, gpu::TextureId::None, kShapeFlags);
}

void ApplyIfDirty() {
    if (g_stateCache.blendDirty || g_stateCache.textureDirty) ApplyBlendState(0);
}

// Shapes write colour-only vertices: the blend-state application picks that vertex type for
// an untextured draw; make sure of it before writing into the batch.
void UseColourVertices() {
    ApplyIfDirty();
    if (g_vertexBatch.vertexType != 0) ChangeBatchVertexType(0);
}

float Depth2D() {
    return g_drawSettings.depth2D;
}

// Six vertices of an axis-aligned rectangle in the quad order (top-left, top-right,
// bottom-left, bottom-right, bottom-left, top-right).
void WriteRect(gpu::ColorVertex* v, float x1, float y1, float x2, float y2) {
    const float z = Depth2D();
    v[0] = {x1, y1, z, 1.0f, v[0].diffuse};
    v[1] = {x2, y1, z, 1.0f, v[1].diffuse};
    v[2] = {x1, y2, z, 1.0f, v[2].diffuse};
    v[3] = {x2, y2, z, 1.0f, v[3].diffuse};
    v[4] = v[2];
    v[5] = v[1];
}

// The symmetric points of the midpoint circle, in trace order: the four axis points first,
// then eight points per step. `visit` gets offsets (dx, dy) from the centre.
template <class Visit>
void TraceCircle(std::int64_t radius, Visit&& visit) {
    std::int64_t x = 0, y = radius;
    std::int64_t d = 3 - 2 * radius;
    while (x <= y) {
        if (x == 0) {
            visit(-radius, 0);
            visit(radius, 0);
            visit(0, radius);
            visit(0, -radius);
        } else {
            visit(-y, x);
            visit(y, x);
            visit(-y, -x);
            visit(y, -x);
            visit(-x, y);
            visit(x, y);
            visit(-x, -y);
            visit(x, -y);
        }
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}

void DrawCirclePoints(gpu::Device& device, std::int64_t cx, std::int64_t cy, std::int64_t radius,
                      std::uint32_t colour) {
    const IntRect& clip = g_drawSettings.region;
    gpu::ColorVertex points[kCirclePoints];
    int held = 0;
    const auto send = [&] {
        if (held)
            device.DrawPrimitiveUP(gpu::PrimitiveType::PointList, std::uint32_t(held), points,
                                   sizeof(gpu::ColorVertex));
        held = 0;
    };
    TraceCircle(radius, [&](std::int64_t dx, std::int64_t dy) {
        const std::int64_t px = cx + dx, py = cy + dy;
        // The region's right and bottom edges lie outside it: points there are the device's
        // to cut, and llvmpipe's point path draws the bottom edge's row, so they stay here.
        if (px < 0 || px >= clip.right || py < clip.top || py >= clip.bottom) return;
        points[held++] = {float(px), float(py), Depth2D(), 1.0f, colour};
        if (held == kCirclePoints) send();
    });
    send();
}

// Each row of the disc once, at the widest span any point of the trace gives it (the trace
// reaches a row first at its narrowest).
void DrawCircleRows(gpu::Device& device, std::int64_t cx, std::int64_t cy, std::int64_t radius,
                    std::uint32_t colour) {
    const IntRect& clip = g_drawSettings.region;
    if (clip.bottom < 0) return;
    const std::size_t rows = std::size_t(clip.bottom) + 1;
    auto* halfWidth = static_cast<std::int64_t*>(AllocTracked(rows * sizeof(std::int64_t), "", 0));
    if (!halfWidth) FatalExit("メモリの確保に失敗しました in G_D3D_DrawCircle");
    std::fill(halfWidth, halfWidth + rows, -1);
    TraceCircle(radius, [&](std::int64_t dx, std::int64_t dy) {
        const std::int64_t row = cy + dy;
        if (row < clip.top || row > clip.bottom) return;
        std::int64_t& w = halfWidth[row];
        w = std::max(w, dx < 0 ? -dx : dx);
    });
    gpu::ColorVertex lines[kCircleLineFlush + 1];
    int held = 0;
    const auto send = [&] {
        if (held)
            device.DrawPrimitiveUP(gpu::PrimitiveType::LineList, std::uint32_t(held / 2), lines,
                                   sizeof(gpu::ColorVertex));
        held = 0;
    };
    for (std::int64_t row = std::max<std::int64_t>(clip.top, 0); row <= clip.bottom; ++row) {
        const std::int64_t w = halfWidth[row];
        if (w < 0) continue;
        std::int64_t left = cx - w, right = cx + w;
        if (right < clip.left || left > clip.right) continue;
        left = std::max<std::int64_t>(left, clip.left);
        right = std::min<std::int64_t>(right, clip.right - 1);
        lines[held++] = {float(left), float(row), Depth2D(), 1.0f, colour};
        lines[held++] = {float(right + 1), float(row), Depth2D(), 1.0f, colour};
        if (held > kCircleLineFlush) send();
    }
    send();
    FreeTracked(halfWidth);
}

}  // namespace

int FillBoxD3D(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (!GraphicsDevice()) return -1;
    IntRect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    ClipRect(&r, &g_drawSettings.region);
    if (r.left == r.right || r.top == r.bottom) return 0;
    PrepareShape();
    const std::uint32_t c = ShapeColour(colour);
    UseColourVertices();
    auto* v = static_cast<gpu::ColorVertex*>(AppendBatchVertices(4, 6));
    // Flat shading takes the colour of each triangle's first vertex: 0 and 3.
    v[0].diffuse = c;
    v[3].diffuse = c;
    WriteRect(v, float(r.left), float(r.top), float(r.right), float(r.bottom));
    return 0;
}

int DrawBoxOutlineD3D(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (!GraphicsDevice()) return -1;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    PrepareShape();
    const std::uint32_t c = ShapeColour(colour);
    UseColourVertices();
    auto* v = static_cast<gpu::ColorVertex*>(AppendBatchVertices(4, 24, true));
    for (int i = 0; i < 24; ++i) v[i].diffuse = c;
    const float l = float(x1), t = float(y1), r = float(x2), b = float(y2);
    WriteRect(v, l, t, r, t + 1.0f);                     // top
    WriteRect(v + 6, r - 1.0f, t + 1.0f, r, b);          // right
    WriteRect(v + 12, l, t + 1.0f, l + 1.0f, b);         // left
    WriteRect(v + 18, l + 1.0f, b - 1.0f, r - 1.0f, b);  // bottom
    return 0;
}

int G_D3D_DrawCircle(int centreX, int centreY, int radius, std::uint32_t colour, int fill) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    FlushVertexBatch();
    BeginSceneIfNeeded();
    PrepareDrawState(nullptr, gpu::TextureId::None, kShapeFlags);
    SetImageTexture(gpu::TextureId::None);
    ApplyIfDirty();
    SetFvfIfChanged(*device, gpu::kFvfColorVertex);
    const std::uint32_t c = ShapeColour(colour);
    if (fill) {
        DrawCircleRows(*device, centreX, centreY, radius, c);
    } else {
        DrawCirclePoints(*device, centreX, centreY, radius, c);
    }
    return 0;
}

int DrawPrimitiveListD3D(gpu::TexVertex* vertices, int count, int primitiveType, int extraFlags,
                         int pieceCoordinates, int mirror, int threeD, const GraphEntry* entry) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    FlushVertexBatch();
    BeginSceneIfNeeded();
    DeviceStateCache& c = g_stateCache;
    // The list draws without the blend image; it is given back afterwards, so later images
    // keep theirs.
    const gpu::TextureId blendTexture = c.blendTexture;
    const int blendParam = c.blendParam, blendRange = c.blendRange;
    if (blendTexture != gpu::TextureId::None) SetBlendTexture(gpu::TextureId::None, -1, -1);
    const GraphDrawPiece* piece =
        entry && entry->drawPieceCount > 0 ? &entry->drawPieces[0] : nullptr;
    const gpu::TextureId texture =
        piece && piece->tile ? piece->tile->texture : gpu::TextureId::None;
    SetImageTexture(texture);
    int flags = extraFlags | (threeD ? kThreeDFlags : 0);
    flags |= pieceCoordinates == 1 ? kPieceListFlags : kFreeListFlags;
    PrepareDrawState(entry ? entry->texture : nullptr, texture, flags);
    if (pieceCoordinates == 1 && piece) {
        float left = piece->vertex[0][2], right = piece->vertex[3][2];
        const float top = piece->vertex[0][3], bottom = piece->vertex[3][3];
        if (mirror) std::swap(left, right);
        for (int q = 0; q + 6 <= count; q += 6) {
            gpu::TexVertex* v = vertices + q;
            v[0].u = v[2].u = left;
            v[1].u = v[3].u = right;
            v[0].v = v[1].v = top;
            v[2].v = v[3].v = bottom;
            v[4].u = v[2].u;
            v[4].v = v[2].v;
            v[5].u = v[1].u;
            v[5].v = v[1].v;
        }
    }
    ApplyIfDirty();
    SetFvfIfChanged(*device, gpu::kFvfTexVertex);
    device->DrawPrimitiveUP(gpu::PrimitiveType(primitiveType),
                            PrimitiveCountOf(primitiveType, count), vertices,
                            sizeof(gpu::TexVertex));
    if (blendTexture != gpu::TextureId::None) SetBlendTexture(blendTexture, blendParam, blendRange);
    return 0;
}
