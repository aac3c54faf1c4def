// The loops of the box, line and circle, one instantiation per target format and blend mode,
// each applying the mode's rule for one prepared colour (the blit's BlendPixel without blend
// image, bright colour or alpha) to the pixels its walk visits. Internal to softrender/.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pixels/clip_rect.h"
#include "softrender/blend_pixel.h"
#include "softrender/shape_modes.h"

namespace softshape {

using softblit::BlendParams;
using softblit::Target;

// What one call's loop reads.
struct ShapeCall {
    std::uint8_t* pixels = nullptr;  // the view's top-left pixel
    std::ptrdiff_t pitch = 0;
    IntRect area{};  // draw area inside the view, not empty
    std::uint32_t colour = 0;
    BlendParams bp;
    // Box: the clipped rectangle is `area`. Line: start pixel, steps and lengths.
    int x = 0, y = 0;
    int sx = 0, sy = 0;
    int lx = 0, ly = 0;
    // Circle: centre, radius and the disc's row marks (one byte per row from 0).
    std::int64_t cx = 0, cy = 0, radius = 0;
    std::uint8_t* marks = nullptr;
};

using ShapeFn = void (*)(const ShapeCall&);

template <Target T, int Mode>
inline void Plot(std::uint8_t* at, const ShapeCall& k) {
    softblit::BlendPixel<T, Mode, false, false, softblit::Weight::kOpaque>(at, k.colour, 255, 0,
                                                                           k.bp);
}

template <Target T>
inline std::uint8_t* PixelAt(const ShapeCall& k, std::int64_t x, std::int64_t y) {
    return k.pixels + y * k.pitch + x * softblit::Layout<T>::kBytes;
}

// Pixels first..last (inclusive) of row y, left to right.
template <Target T, int Mode>
inline void Span(const ShapeCall& k, std::int64_t y, std::int64_t first, std::int64_t last) {
    constexpr int kBytes = softblit::Layout<T>::kBytes;
    std::uint8_t* at = PixelAt<T>(k, first, y);
    if constexpr (Mode == 0) {
        // A store: 32-bit words of the colour, on 16-bit rows two pixels to a word and the odd
        // one last.
        std::int64_t n = last - first + 1;
        if constexpr (T == Target::k16) {
            const std::uint32_t pair = (k.colour & 0xFFFF) * 0x10001u;
            for (; n >= 2; n -= 2, at += 4) std::memcpy(at, &pair, 4);
        }
        for (; n > 0; --n, at += kBytes) softblit::StorePixel<T>(at, k.colour);
    } else {
        for (std::int64_t x = first; x <= last; ++x, at += kBytes) Plot<T, Mode>(at, k);
    }
}

template <Target T, int Mode>
struct BoxLoop {
    static void Run(const ShapeCall& k) {
        for (int y = k.area.top; y < k.area.bottom; ++y)
            Span<T, Mode>(k, y, k.area.left, k.area.right - 1);
    }
};

// The error-term walk: lx (or ly) pixels along the major axis from the start, one minor step
// whenever the error reaches the major length; pixel k sits floor(k * minor / major) along.
template <Target T, int Mode>
struct LineLoop {
    static void Run(const ShapeCall& k) {
        const int major = k.lx >= k.ly ? k.lx : k.ly, minor = k.lx >= k.ly ? k.ly : k.lx;
        const std::ptrdiff_t stepX = std::ptrdiff_t(k.sx) * softblit::Layout<T>::kBytes;
        const std::ptrdiff_t stepY = k.sy * k.pitch;
        const std::ptrdiff_t alongMajor = k.lx >= k.ly ? stepX : stepY;
        const std::ptrdiff_t alongMinor = k.lx >= k.ly ? stepY : stepX;
        std::uint8_t* at = PixelAt<T>(k, k.x, k.y);
        int error = 0;
        for (int i = 0; i < major; ++i) {
            Plot<T, Mode>(at, k);
            error += minor;
            at += alongMajor;
            if (error >= major) {
                at += alongMinor;
                error -= major;
            }
        }
    }
};

// How far from the centre the area reaches along an axis: past it a row (or column) offset
// leaves the area.
inline std::int64_t Reach(std::int64_t centre, std::int64_t first, std::int64_t end) {
    return std::max(std::abs(centre - first), std::abs(centre - (end - 1)));
}

// The midpoint stepping over one octant: `visit(x, y, d)` before each step, for x = 0, 1, ...
// while x <= y, and no further than `last` (past it the caller's points all lie outside).
template <class Visit>
inline void WalkOctant(std::int64_t radius, std::int64_t last, Visit visit) {
    std::int64_t x = 0, y = radius, d = 3 - 2 * radius;
    while (x <= y && x <= last) {
        visit(x, y, d);
        if (d >= 0) {
            --y;
            d -= 4 * y;
        }
        d += 4 * x + 6;
        ++x;
    }
}

template <Target T, int Mode>
struct OutlineLoop {
    static void Run(const ShapeCall& k) {
        // Two unsigned compares per point: inside exactly when 0 <= p - edge <= span.
        const auto spanX = std::uint64_t(k.area.right - 1 - k.area.left);
        const auto spanY = std::uint64_t(k.area.bottom - 1 - k.area.top);
        auto point = [&](std::int64_t px, std::int64_t py) {
            if (std::uint64_t(px - k.area.left) <= spanX && std::uint64_t(py - k.area.top) <= spanY)
                Plot<T, Mode>(PixelAt<T>(k, px, py), k);
        };
        const std::int64_t cx = k.cx, cy = k.cy, r = k.radius;
        // A point's offset x lies along one axis or the other.
        const std::int64_t last =
            std::max(Reach(cx, k.area.left, k.area.right), Reach(cy, k.area.top, k.area.bottom));
        WalkOctant(r, last, [&](std::int64_t x, std::int64_t y, std::int64_t) {
            if (x == 0) {
                point(cx - r, cy);
                point(cx + r, cy);
                point(cx, cy + r);
                point(cx, cy - r);
                return;
            }
            point(cx - y, cy + x);
            point(cx + y, cy + x);
            point(cx - y, cy - x);
            point(cx + y, cy - x);
            point(cx - x, cy + y);
            point(cx + x, cy + y);
            point(cx - x, cy - y);
            point(cx + x, cy - y);
        });
    }
};

// The disc: each row's widest span comes first and marks the row, so no pixel is painted
// twice.
template <Target T, int Mode>
struct DiscLoop {
    static void Run(const ShapeCall& k) {
        auto span = [&](std::int64_t v, std::int64_t a, std::int64_t b) {
            if (b < k.area.left || a > k.area.right - 1 || v < k.area.top ||
                v > k.area.bottom - 1 || k.marks[v]) {
                return;
            }
            k.marks[v] = 1;
            Span<T, Mode>(k, v, std::max<std::int64_t>(a, k.area.left),
                          std::min<std::int64_t>(b, k.area.right - 1));
        };
        const std::int64_t cx = k.cx, cy = k.cy;
        span(cy, cx - k.radius, cx + k.radius);
        // Rows cy +- x leave the area past its reach, and rows cy +- y (y >= x) with them.
        WalkOctant(k.radius, Reach(cy, k.area.top, k.area.bottom),
                   [&](std::int64_t x, std::int64_t y, std::int64_t d) {
                       if (x > 0) {
                           span(cy + x, cx - y, cx + y);
                           span(cy - x, cx - y, cx + y);
                       }
                       if (d >= 0) {
                           span(cy + y, cx - x, cx + x);
                           span(cy - y, cx - x, cx + x);
                       }
                   });
    }
};

template <template <Target, int> class Loop, Target T, std::size_t... I>
constexpr std::array<ShapeFn, sizeof...(I)> MakeShapeTable(std::index_sequence<I...>) {
    return {&Loop<T, kModes[I]>::Run...};
}

// The loop of a shape for a target format and mode index.
template <template <Target, int> class Loop>
ShapeFn FindShape(bool is32, int modeIndex) {
    static constexpr auto k32 =
        MakeShapeTable<Loop, Target::k32>(std::make_index_sequence<kModeCount>());
    static constexpr auto k16 =
        MakeShapeTable<Loop, Target::k16>(std::make_index_sequence<kModeCount>());
    return (is32 ? k32 : k16)[modeIndex];
}

}  // namespace softshape
