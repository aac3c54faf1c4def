// Drawing graphics handles on the Direct3D path. Every draw piece becomes a quad of two
// triangles in the vertex batch (or, for warped four-corner draws, a grid or a strip drawn at
// once). Positions lose half a pixel so that texel centres land on pixel centres.
#include "graphics/device/image_draw.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "graphics/device/blend_state.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"

namespace {

constexpr int kTriangleList = 4;
constexpr int kQuadVertices = 6;
// Vertex i of a quad's two triangles repeats corner kQuadCorner[i].
constexpr int kQuadCorner[kQuadVertices] = {0, 1, 2, 3, 2, 1};

// The rotated draw's half extents and position offset, by the kind of centre and size.
struct RotatedRow {
    double lessOnEvenEdge;  // taken off the half extent of an even width or height
    double positionShift;
};
enum RotatedCase { kWholeUnitEven, kWholeUnitOdd, kWholeUnitMixed, kWholeScaled, kNotWhole };
constexpr RotatedRow kRotatedRows[5] = {
    {0.0, -0.5},  // whole centre, scale 1, both even: the quad's edges sit on pixel edges
    {0.0, 0.0},   // both odd: the centre pixel sits on the centre
    {0.5, 0.0},   // mixed
    {0.0, -0.5},  // whole centre, other scales
    {0.0, 0.0},   // centre not whole
};

// Angles (radians) within 4 degrees of a multiple of 90 degrees, where an odd-sized image at a
// whole centre is snapped onto whole pixels.
struct AngleWindow {
    double low, high;
};
constexpr AngleWindow kSnapWindows[5] = {
    {-0.0698, 0.0698}, {1.5010, 1.6406}, {3.0718, 3.2114}, {4.6426, 4.7822}, {6.2134, 6.3530},
};
constexpr double kWholeCentreTolerance = 0.00001;
constexpr float kUprightTolerance = 0.01f;

// One corner as written: position, the piece's texture coordinates, the blend coordinates.
struct Corner {
    float x, y, u, v, bu, bv;
};

enum class Clip { Inside, Partly, Outside };

template <class Vertex>
void WriteQuadAs(const Corner (&corners)[4]) {
    auto* v = static_cast<Vertex*>(AppendBatchVertices(kTriangleList, kQuadVertices));
    const float z = g_drawSettings.depth2D;
    for (int i = 0; i < kQuadVertices; ++i) {
        const Corner& c = corners[kQuadCorner[i]];
        v[i].x = c.x;
        v[i].y = c.y;
        v[i].z = z;
        if constexpr (std::is_same_v<Vertex, gpu::TexVertex>) {
            v[i].u = c.u;
            v[i].v = c.v;
        } else {
            v[i].u0 = c.bu;
            v[i].v0 = c.bv;
            v[i].u1 = c.u;
            v[i].v1 = c.v;
        }
    }
    // Flat shading takes each triangle's colour from its first vertex.
    v[0].diffuse = v[3].diffuse = g_stateCache.diffuseColor;
}

void WriteQuad(const Corner (&corners)[4]) {
    switch (g_vertexBatch.vertexType) {
        case 1:
            WriteQuadAs<gpu::TexVertex>(corners);
            break;
        case 2:
            WriteQuadAs<gpu::BlendVertex>(corners);
            break;
        default:
            break;  // no texture in use: nothing to draw an image with
    }
}

gpu::TextureId FirstTexture(const GraphEntry& entry) {
    return entry.drawPieceCount > 0 ? entry.drawPieces[0].tile->texture : gpu::TextureId::None;
}

void UsePieceTexture(const GraphDrawPiece& piece) {
    const DeviceStateCache& c = g_stateCache;
    if (piece.tile->texture != c.imageTexture) SetImageTexture(piece.tile->texture);
    if (c.blendDirty || c.textureDirty) ApplyBlendState(0);
}

Clip Classify(int x, int y, int width, int height) {
    const IntRect& r = g_drawSettings.region;
    if (x >= r.left && y >= r.top && x + width <= r.right && y + height <= r.bottom)
        return Clip::Inside;
    if (x >= r.right || y >= r.bottom || x + width <= r.left || y + height <= r.top)
        return Clip::Outside;
    return Clip::Partly;
}

float ClampTo(float v, float low, float high) {
    return std::min(std::max(v, low), high);
}

// Pieces placed at origin + corner x scale; when partly inside, corners are clamped into the
// clip rectangle (left, top, right, bottom) and their coordinates follow the clamped distance.
struct Placement {
    float originX, originY, scaleX, scaleY;
    Clip clip;
    float clip4[4];
};

// Each piece in order: its texture made current, its corners placed on the target by `place`
// (piece corner to x, y), changed by `adjust` (piece, corners), and the quad written. Blend
// coordinates are the corner's image position over the blend texture's size.
template <class Place, class Adjust>
void WritePieces(const GraphEntry& entry, Place place, Adjust adjust) {
    const DrawSettings& s = g_drawSettings;
    for (int i = 0; i < entry.drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry.drawPieces[i];
        UsePieceTexture(piece);
        Corner corners[4];
        for (int k = 0; k < 4; ++k) {
            const float* pv = piece.vertex[k];
            const auto [x, y] = place(pv);
            corners[k] = {
                x, y, pv[2], pv[3], pv[0] * s.blendTexInvWidth, pv[1] * s.blendTexInvHeight};
        }
        adjust(piece, corners);
        WriteQuad(corners);
    }
}

void WritePlacedPieces(const GraphEntry& entry, const Placement& p) {
    const DrawSettings& s = g_drawSettings;
    const auto place = [&](const float* pv) {
        return std::pair{p.originX + pv[0] * p.scaleX, p.originY + pv[1] * p.scaleY};
    };
    WritePieces(entry, place, [&](const GraphDrawPiece& piece, Corner(&corners)[4]) {
        if (p.clip != Clip::Partly) return;
        for (Corner& c : corners) {
            const float dx = ClampTo(c.x, p.clip4[0], p.clip4[2]) - c.x;
            const float dy = ClampTo(c.y, p.clip4[1], p.clip4[3]) - c.y;
            c.x += dx;
            c.y += dy;
            c.u += dx / (float(piece.tile->textureWidth) * p.scaleX);
            c.v += dy / (float(piece.tile->textureHeight) * p.scaleY);
            c.bu += dx * s.blendTexInvWidth;
            c.bv += dy * s.blendTexInvHeight;
        }
    });
}

bool Whole(double v) {
    return std::fabs(v - std::trunc(v)) < kWholeCentreTolerance;
}

bool InSnapRange(double angle) {
    if (angle < kSnapWindows[0].low || angle > kSnapWindows[4].high) return true;
    for (const AngleWindow& w : kSnapWindows)
        if (angle > w.low && angle < w.high) return true;
    return false;
}

float Fraction(float v) {
    const float a = std::fabs(v);
    return a - std::floor(a);
}

// Moves the quad half a pixel along one axis when its vertex 0 shares that coordinate with
// vertex 2 or vertex 1 (an upright edge) and its fraction lies in (low, high).
void SnapAxis(Corner (&corners)[4], float Corner::*axis, float low, float high) {
    const float a0 = corners[0].*axis;
    const bool upright = std::fabs(a0 - corners[2].*axis) < kUprightTolerance ||
                         std::fabs(a0 - corners[1].*axis) < kUprightTolerance;
    const float f = Fraction(a0);
    if (!upright || f <= low || f >= high) return;
    for (Corner& c : corners) c.*axis -= 0.5f;
}

float Cross(float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

// The four corners of one piece under a blend image, drawn at once as a strip.
template <class Vertex>
void DrawBlendStrip(const GraphDrawPiece& piece, const float (&position)[4][2], float z) {
    const DrawSettings& s = g_drawSettings;
    Vertex v[4] = {};
    for (int k = 0; k < 4; ++k) {
        const float* pv = piece.vertex[k];
        v[k].x = position[k][0];
        v[k].y = position[k][1];
        v[k].z = z;
        v[k].rhw = 1.0f;
        v[k].diffuse = g_stateCache.diffuseColor;
        if constexpr (std::is_same_v<Vertex, gpu::TexVertex>) {
            v[k].u = pv[2];
            v[k].v = pv[3];
        } else {
            v[k].specular = 0xFFFFFFFF;
            v[k].u0 = (pv[0] + float(s.blendOffsetX)) * s.blendTexInvWidth;
            v[k].v0 = (pv[1] + float(s.blendOffsetY)) * s.blendTexInvHeight;
            v[k].u1 = pv[2];
            v[k].v1 = pv[3];
        }
    }
    const float a = Cross(v[1].x - v[0].x, v[1].y - v[0].y, v[2].x - v[0].x, v[2].y - v[0].y);
    const float b = Cross(v[2].x - v[3].x, v[2].y - v[3].y, v[1].x - v[3].x, v[1].y - v[3].y);
    if (a <= 0 && b <= 0) std::swap(v[1], v[2]);
    if (a * b < 0 && a < 0) std::swap(v[1], v[2]);
    SetVertexFormatIfChanged(kBatchFvf[g_vertexBatch.vertexType]);
    // Drawn past the batch, so the hidden-image flag is honoured here too.
    if (g_stateCache.drawNothing) return;
    GraphicsDevice()->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex));
}

}  // namespace

int DrawGraphD3D(const GraphEntry& entry, int x, int y, float xf, float yf, int transparent,
                 int wholePixel) {
    if (!GraphicsDevice()) return -1;
    const Clip clip = Classify(x, y, entry.width, entry.height);
    if (clip == Clip::Outside) return 0;
    BeginSceneIfNeeded();
    PrepareDrawState(entry.texture, FirstTexture(entry),
                     (transparent ? kDrawTransparent : 0) | (wholePixel ? kDrawWholePixel : 0));
    const float* r = g_drawSettings.regionF;
    WritePlacedPieces(entry, {xf - 0.5f, yf - 0.5f, 1.0f, 1.0f, clip, {r[0], r[1], r[2], r[3]}});
    return 0;
}

int DrawGraphStretchedD3D(const GraphEntry& entry, int x1, int y1, int x2, int y2, float x1f,
                          float y1f, float x2f, float y2f, int transparent, int wholePixel) {
    if (!GraphicsDevice()) return -1;
    if (x1 == x2 || y1 == y2) return 0;
    const Clip clip =
        Classify(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    if (clip == Clip::Outside) return 0;
    BeginSceneIfNeeded();
    const bool whole = wholePixel && g_drawSettings.filterMode != 1;
    PrepareDrawState(entry.texture, FirstTexture(entry),
                     (transparent ? kDrawTransparent : 0) | (whole ? kDrawWholePixel : 0));
    const float* r = g_drawSettings.regionF;
    WritePlacedPieces(entry, {x1f - 0.5f,
                              y1f - 0.5f,
                              (x2f - x1f) / float(entry.width),
                              (y2f - y1f) / float(entry.height),
                              clip,
                              {r[0] - 0.5f, r[1] - 0.5f, r[2] - 0.5f, r[3] - 0.5f}});
    return 0;
}

int DrawGraphRotatedD3D(const GraphEntry& entry, float x, float y, double scale, double angle,
                        int transparent, int mirrored) {
    if (!GraphicsDevice()) return -1;
    if (scale == 0.0) return 0;
    BeginSceneIfNeeded();
    PrepareDrawState(entry.texture, FirstTexture(entry), transparent ? kDrawTransparent : 0);

    const int w = entry.width, h = entry.height;
    const bool oddW = w % 2 != 0, oddH = h % 2 != 0;
    const bool whole = Whole(x) && Whole(y);
    const RotatedCase kind = !whole           ? kNotWhole
                             : scale != 1.0   ? kWholeScaled
                             : !oddW && !oddH ? kWholeUnitEven
                             : oddW && oddH   ? kWholeUnitOdd
                                              : kWholeUnitMixed;
    const RotatedRow& row = kRotatedRows[kind];
    const double halfW = w * 0.5 - (oddW ? 0.0 : row.lessOnEvenEdge);
    const double halfH = h * 0.5 - (oddH ? 0.0 : row.lessOnEvenEdge);
    const double px = double(x) + row.positionShift, py = double(y) + row.positionShift;
    const double scaleX = mirrored == 1 ? -scale : scale;
    const bool rotate = angle != 0.0;
    const double sine = rotate ? std::sin(angle) : 0.0, cosine = rotate ? std::cos(angle) : 1.0;
    const bool snapOdd = whole && rotate && (oddW || oddH) && InSnapRange(angle);

    const auto place = [&](const float* pv) {
        const double ox = (pv[0] - halfW) * scaleX, oy = (pv[1] - halfH) * scale;
        const double cx = rotate ? px + ox * cosine - oy * sine : px + ox;
        const double cy = rotate ? py + ox * sine + oy * cosine : py + oy;
        return std::pair{float(cx), float(cy)};
    };
    WritePieces(entry, place, [&](const GraphDrawPiece&, Corner(&corners)[4]) {
        if (snapOdd) {
            if (oddW) SnapAxis(corners, &Corner::x, 0.001f, 0.999f);
            if (oddH) SnapAxis(corners, &Corner::y, 0.001f, 0.999f);
        } else if (!whole) {
            SnapAxis(corners, &Corner::x, -1.0f, 0.0001f);
            SnapAxis(corners, &Corner::y, -1.0f, 0.0001f);
        }
    });
    return 0;
}

int DrawQuadPieceD3D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     const GraphDrawPiece& piece) {
    if (!GraphicsDevice()) return -1;
    UsePieceTexture(piece);
    const float(&pv)[4][4] = piece.vertex;
    const auto agree = [](float a, float b) { return std::fabs(a - b) <= 1.0f; };
    const bool parallelogram = agree(x2 - x1, x4 - x3) && agree(y2 - y1, y4 - y3) &&
                               agree(x3 - x1, x4 - x2) && agree(y3 - y1, y4 - y2);
    if (parallelogram) {
        Corner corners[4] = {{x1, y1, pv[0][2], pv[0][3], 0, 0},
                             {x2, y2, pv[1][2], pv[0][3], 0, 0},
                             {x3, y3, pv[0][2], pv[2][3], 0, 0},
                             {x4, y4, pv[1][2], pv[2][3], 0, 0}};
        // Both triangles turned the other way round: exchanging corners 1 and 2 swaps
        // vertices 1 and 2 and vertices 4 and 5.
        if ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1) <= 0 &&
            (y2 - y4) * (x3 - x4) - (x2 - x4) * (y3 - y4) <= 0)
            std::swap(corners[1], corners[2]);
        WriteQuad(corners);
        return 0;
    }
    constexpr int kGrid = 8;
    gpu::TexVertex grid[kGrid * kGrid];
    const float z = g_drawSettings.depth2D;
    const std::uint32_t diffuse = g_stateCache.diffuseColor;
    for (int r = 0; r < kGrid; ++r) {
        const float t = float(r) / float(kGrid - 1);
        const float lx = x1 + (x3 - x1) * t, ly = y1 + (y3 - y1) * t;
        const float rx = x2 + (x4 - x2) * t, ry = y2 + (y4 - y2) * t;
        for (int c = 0; c < kGrid; ++c) {
            const float f = float(c) / float(kGrid - 1);
            grid[r * kGrid + c] = {lx + (rx - lx) * f,
                                   ly + (ry - ly) * f,
                                   z,
                                   1.0f,
                                   diffuse,
                                   pv[0][2] + (pv[3][2] - pv[0][2]) * f,
                                   pv[0][3] + (pv[3][3] - pv[0][3]) * t};
        }
    }
    DrawGridStrip(kGrid, kGrid, grid);
    return 0;
}

int DrawGraphQuadD3D(int flags, const GraphEntry& entry, float x1, float y1, float x2, float y2,
                     float x3, float y3, float x4, float y4) {
    if (!GraphicsDevice()) return -1;
    if (g_drawSettings.blendGraph != -1)
        return DrawGraphQuadBlendD3D(int(x1), int(y1), int(x2), int(y2), int(x3), int(y3), int(x4),
                                     int(y4), entry, flags);
    BeginSceneIfNeeded();
    PrepareDrawState(entry.texture, FirstTexture(entry), flags);
    if (entry.drawPieceCount == 1)
        return DrawQuadPieceD3D(x1, y1, x2, y2, x3, y3, x4, y4, entry.drawPieces[0]);
    const float w = float(entry.width), h = float(entry.height);
    for (int i = 0; i < entry.drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry.drawPieces[i];
        float at[4][2];
        for (int k = 0; k < 4; ++k) {
            // Bilinear in the four corners.
            const float s = piece.vertex[k][0] / w, t = piece.vertex[k][1] / h;
            const float lx = x1 + (x3 - x1) * t, ly = y1 + (y3 - y1) * t;
            const float rx = x2 + (x4 - x2) * t, ry = y2 + (y4 - y2) * t;
            at[k][0] = lx + (rx - lx) * s;
            at[k][1] = ly + (ry - ly) * s;
        }
        DrawQuadPieceD3D(at[0][0], at[0][1], at[1][0], at[1][1], at[2][0], at[2][1], at[3][0],
                         at[3][1], piece);
    }
    return 0;
}

int DrawGraphQuadBlendD3D(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                          const GraphEntry& entry, int flags) {
    if (x1 == x3 && x2 == x4 && y1 == y2 && y3 == y4)
        return DrawGraphStretchedD3D(entry, x1, y1, x4, y4, float(x1), float(y1), float(x4),
                                     float(y4), flags & kDrawTransparent, 1);
    if (!GraphicsDevice()) return -1;
    FlushVertexBatch();
    BeginSceneIfNeeded();
    PrepareDrawState(entry.texture, FirstTexture(entry), flags | kDrawWholePixel);
    const int type = g_vertexBatch.vertexType;
    if (type != 1 && type != 2) return 0;
    const float w = float(entry.width), h = float(entry.height);
    const float z = g_drawSettings.depth2D;
    for (int i = 0; i < entry.drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry.drawPieces[i];
        if (piece.tile->texture != g_stateCache.imageTexture) {
            SetImageTexture(piece.tile->texture);
            ApplyBlendState(0);
        }
        float at[4][2];
        for (int k = 0; k < 4; ++k) {
            const float x = piece.vertex[k][0], y = piece.vertex[k][1];
            if (piece.corner[k]) {
                // Through the top-left corner.
                at[k][0] = float(x1) - 0.5f + x * float(x2 - x1) / w + y * float(x3 - x1) / h;
                at[k][1] = float(y1) - 0.5f + x * float(y2 - y1) / w + y * float(y3 - y1) / h;
            } else {
                // Through the bottom-right corner.
                const float p = x - w, q = y - h;
                at[k][0] = float(x4) - 0.5f + p * float(x3 - x4) / -w + q * float(x2 - x4) / -h;
                at[k][1] = float(y4) - 0.5f + p * float(y3 - y4) / -w + q * float(y2 - y4) / -h;
            }
        }
        if (g_vertexBatch.vertexType == 2)
            DrawBlendStrip<gpu::BlendVertex>(piece, at, z);
        else
            DrawBlendStrip<gpu::TexVertex>(piece, at, z);
    }
    return 0;
}
