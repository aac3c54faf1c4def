// The box, line and circle frames: refusals, clipping, the colour scaled by the bright colour,
// the entry tests of the blend mode and the dispatch into the shape loops.
#include "softrender/mem_img_shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "softrender/render_state.h"
#include "softrender/shape_loops.h"
#include "system/alloc.h"
#include "system/base_util.h"

namespace {

using softshape::ShapeCall;

// Each byte (or RGB565 field) times its bright channel >> 8, skipped for white; the 32-bit
// fourth byte is kept.
std::uint32_t PrepareColour(std::uint32_t colour, bool is32, std::uint32_t bright) {
    if (!is32) colour &= 0xFFFF;  // higher bits would index outside the tables' rows
    if (bright == 0xFFFFFF) return colour;
    const std::uint32_t b = bright & 0xFF, g = (bright >> 8) & 0xFF, r = bright >> 16;
    if (is32) {
        return (colour & 0xFF000000) | (((colour >> 16) & 0xFF) * r >> 8) << 16 |
               (((colour >> 8) & 0xFF) * g >> 8) << 8 | ((colour & 0xFF) * b >> 8);
    }
    return ((colour >> 11) * r >> 8) << 11 | (((colour >> 5) & 63) * g >> 8) << 5 |
           ((colour & 31) * b >> 8);
}

// The frame shared by the three: a plain target, a draw area inside it, a mode that draws.
// Fills `call` and returns the mode index, or -1 when nothing is drawn.
int Prepare(MEMIMG* destination, std::uint32_t colour, ShapeCall* call) {
    if (!softshape::IsPlainTarget(destination)) return -1;
    call->area = softshape::DrawAreaInside(destination);
    if (call->area.right <= call->area.left || call->area.bottom <= call->area.top) return -1;
    const int p = softshape::SoftBlendParam();
    const int mode = softshape::EnteredMode(g_softRender.blendMode, p);
    if (mode < 0) return -1;
    const bool is32 = destination->base->kind == kMemImgXrgb;
    call->pixels = destination->pixels;
    call->pitch = destination->base->pitch;
    call->colour = PrepareColour(colour, is32, SoftBrightColor());
    call->bp = softblit::MakeBlendParams(p, SoftBrightColor());
    return softshape::ModeIndex(mode);
}

bool Is32(const MEMIMG* view) {
    return view->base->kind == kMemImgXrgb;
}

// Whether the segment between two points meets the rectangle [left, right] x [top, bottom]
// (inclusive, real coordinates): the boxes overlap and the corners are not all strictly on
// one side of the line.
bool SegmentMeets(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                  std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    if (std::max(x1, x2) < left || std::min(x1, x2) > right || std::max(y1, y2) < top ||
        std::min(y1, y2) > bottom) {
        return false;
    }
    const std::int64_t dx = x2 - x1, dy = y2 - y1;
    int below = 0, above = 0;
    for (const std::int64_t cx : {left, right}) {
        for (const std::int64_t cy : {top, bottom}) {
            const __int128 side = __int128(dx) * (cy - y1) - __int128(dy) * (cx - x1);
            below += side < 0;
            above += side > 0;
        }
    }
    return below < 4 && above < 4;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v >= hi ? hi : v;
}

}  // namespace

void PaintMemImgBox(MEMIMG* destination, const IntRect* rectangle, std::uint32_t colour) {
    ShapeCall call;
    const int modeIndex = Prepare(destination, colour, &call);
    if (modeIndex < 0) return;
    IntRect box{0, 0, destination->width, destination->height};
    if (rectangle) {
        box = {std::min(rectangle->left, rectangle->right),
               std::min(rectangle->top, rectangle->bottom),
               std::max(rectangle->left, rectangle->right),
               std::max(rectangle->top, rectangle->bottom)};
    }
    ClipRect(&box, &call.area);
    if (box.right - box.left == 0 || box.bottom - box.top == 0) return;
    call.area = box;
    softshape::FindShape<softshape::BoxLoop>(Is32(destination), modeIndex)(call);
    MarkMemImgWritten(destination);
}

void PaintMemImgLine(MEMIMG* destination, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    ShapeCall call;
    const int modeIndex = Prepare(destination, colour, &call);
    if (modeIndex < 0) return;
    const int left = call.area.left, top = call.area.top;
    const int right = call.area.right, bottom = call.area.bottom;
    // A segment that misses the area grown by the one pixel the clamps below allow on each
    // side draws nothing (the clamps alone would leave a corner pixel).
    if (!SegmentMeets(x1, y1, x2, y2, left - 1, top - 1, right, bottom)) return;

    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double mx = y1 == y2 ? 0.0 : dx / dy, my = x1 == x2 ? 0.0 : dy / dx;
    const double bx = x1 - mx * y1, by = y1 - my * x1;
    auto yAt = [&](int x) { return DoubleToInt(my * x + by); };
    auto xAt = [&](int y) { return DoubleToInt(mx * y + bx); };
    // Columns, start point first, then rows with the updated values.
    if (x1 < left) {
        x1 = left, y1 = yAt(left);
    } else if (x1 >= right) {
        x1 = right - 1, y1 = yAt(right - 1);
    }
    if (x2 < left) {
        x2 = left - 1, y2 = yAt(left - 1);
    } else if (x2 >= right) {
        x2 = right, y2 = yAt(right);
    }
    if (y1 < top) {
        y1 = top, x1 = xAt(top);
    } else if (y1 >= bottom) {
        y1 = bottom - 1, x1 = xAt(bottom - 1);
    }
    if (y2 < top) {
        y2 = top - 1, x2 = xAt(top - 1);
    } else if (y2 >= bottom) {
        y2 = bottom, x2 = xAt(bottom);
    }
    // The start inside the area, the end at most one pixel outside it.
    x1 = Clamp(x1, left, right - 1);
    x2 = Clamp(x2, left - 1, right);
    y1 = Clamp(y1, top, bottom - 1);
    y2 = Clamp(y2, top - 1, bottom);
    const int lx = x2 - x1, ly = y2 - y1;
    if (lx == 0 && ly == 0) return;
    call.x = x1;
    call.y = y1;
    call.sx = lx < 0 ? -1 : 1;
    call.sy = ly < 0 ? -1 : 1;
    call.lx = std::abs(lx);
    call.ly = std::abs(ly);
    softshape::FindShape<softshape::LineLoop>(Is32(destination), modeIndex)(call);
    MarkMemImgWritten(destination);
}

void PaintMemImgLines(MEMIMG* destination, const MemImgLineRecord* records, int count) {
    if (records == nullptr) return;
    for (int i = 0; i < count; ++i) {
        const MemImgLineRecord& r = records[i];
        PaintMemImgLine(destination, r.x1, r.y1, r.x2, r.y2, r.colour);
    }
}

void PaintMemImgCircle(MEMIMG* destination, int cx, int cy, int radius, std::uint32_t colour,
                       int fill) {
    if (radius < 0 || !softshape::IsPlainTarget(destination)) return;
    const IntRect area = softshape::DrawAreaInside(destination);
    if (area.right <= area.left || area.bottom <= area.top) return;
    // A bounding square beside the area: nothing to walk.
    const std::int64_t r = radius;
    if (cx + r < area.left || cx - r >= area.right || cy + r < area.top || cy - r >= area.bottom)
        return;
    std::uint8_t* marks = nullptr;
    if (fill) {
        marks = static_cast<std::uint8_t*>(AllocTrackedZero(std::size_t(area.bottom), "", 0));
        if (marks == nullptr) return;
    }
    ShapeCall call;
    const int modeIndex = Prepare(destination, colour, &call);
    if (modeIndex >= 0) {
        call.cx = cx;
        call.cy = cy;
        call.radius = r;
        call.marks = marks;
        if (fill) {
            softshape::FindShape<softshape::DiscLoop>(Is32(destination), modeIndex)(call);
        } else {
            softshape::FindShape<softshape::OutlineLoop>(Is32(destination), modeIndex)(call);
        }
        MarkMemImgWritten(destination);
    }
    FreeTracked(marks);
}
