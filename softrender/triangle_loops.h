// The triangle's set-up record, its row frame and the span loops that run inside it, one
// instantiation per combination of format, source kind, blend mode, blend image, bright colour
// and transparency test (textured) or per format and mode (flat). The tables are built at
// compile time from the combination index; each format's table lives in its own translation
// unit. Internal to softrender/.
//
// Positions are 14.18 fixed point held in 64 bits: a vertex at pixel x sits at
// (x << 18) + 0x20000, its texel at u << 18. Whole parts are floors (arithmetic shifts).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "pixels/clip_rect.h"
#include "softrender/blit_loops.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/shape_modes.h"

namespace softtri {

using softblit::Act;
using softblit::BlendParams;
using softblit::Source;
using softblit::Target;
using softblit::Texel;
using Wide = __int128;  // set-up products of 33-bit differences, span starts of 64-bit steps

constexpr int kFraction = 18;

// One edge segment: its position on row firstRow and its step per row.
struct Segment {
    std::int64_t startX;
    std::int64_t step;
    std::int64_t firstRow;
};

// A side of the triangle: segment 0 above switchRow, segment 1 from it on.
struct Side {
    Segment segment[2];
    std::int64_t switchRow;
    // The edge's 14.18 position on row y: segment start + k * step for its k-th row.
    std::int64_t At(std::int64_t y) const {
        const Segment& s = segment[y < switchRow ? 0 : 1];
        return s.startX + (y - s.firstRow) * s.step;
    }
};

struct TriangleSetup {
    std::int64_t top;     // first covered row
    std::int64_t bottom;  // the row after the last covered one (the bottom vertex's row)
    Side left;
    Side right;
    std::int64_t dudx, dudy, dvdx, dvdy;  // 14.18 texels per pixel
    std::int64_t xr, yr;                  // reference pixel
    std::int64_t ur, vr;                  // its texel position
};

// Orders, edges and gradients of one triangle; false when its vertices are collinear.
bool SetUpTriangle(const MemImgVertex* vertices, TriangleSetup* out);

// Everything one draw's loops read.
struct TriangleCall {
    TriangleSetup setup;
    IntRect area;  // draw area inside the destination, not empty
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstPitch = 0;
    const std::uint8_t* src = nullptr;
    std::ptrdiff_t srcPitch = 0;
    std::int64_t srcLimitU = 0;  // largest in-range u and v: (width << 18) - 1
    std::int64_t srcLimitV = 0;
    const std::uint8_t* blend = nullptr;
    std::ptrdiff_t blendPitch = 0;
    std::uint32_t transparent = 0;
    const std::uint8_t* palette = nullptr;
    std::uint32_t colour = 0;  // the flat fill's prepared colour
    BlendParams bp;
};

using TriangleFn = void (*)(const TriangleCall&);

// The row frame: every covered row inside the draw area, with its span's first and last
// column cut to the area. `span(y, first, last)` draws one row.
template <class Span>
void WalkRows(const TriangleCall& k, Span span) {
    const TriangleSetup& s = k.setup;
    const std::int64_t first = std::max<std::int64_t>(s.top, k.area.top);
    const std::int64_t end = std::min<std::int64_t>(s.bottom, k.area.bottom);
    for (std::int64_t y = first; y < end; ++y) {
        const std::int64_t l = std::max<std::int64_t>(s.left.At(y) >> kFraction, k.area.left);
        const std::int64_t r = std::min<std::int64_t>(s.right.At(y) >> kFraction, k.area.right - 1);
        if (l <= r) span(static_cast<int>(y), static_cast<int>(l), static_cast<int>(r));
    }
}

// Narrows [lo, hi] to the k with 0 <= base + k * step <= limit; false when none is left.
bool NarrowToSource(Wide base, Wide step, Wide limit, std::int64_t& lo, std::int64_t& hi);

inline std::int64_t Advance(std::int64_t v, std::int64_t step) {
    // Wraps only past the last pixel of a span, where the value is no longer read.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) +
                                     static_cast<std::uint64_t>(step));
}

struct TriConfig {
    Target target;
    Source source;
    int mode;  // 0, 1, 2, 3, 4, 10 or 11
    bool blend;
    bool bright;  // the bright colour is not white
    bool keyed;   // transparency test
};

// One textured row: the texel position of each column follows from the column and row alone,
// so the columns whose texel lies inside the source are found up front and only those walked.
template <TriConfig C>
void TexturedSpan(const TriangleCall& k, int y, int first, int last) {
    constexpr int kDst = softblit::Layout<C.target>::kBytes;
    constexpr int kSrc = softblit::kSourceBytes<C.target, C.source>;
    const TriangleSetup& s = k.setup;
    const Wide u0 = Wide(s.ur) + Wide(first - s.xr) * s.dudx + Wide(y - s.yr) * s.dudy;
    const Wide v0 = Wide(s.vr) + Wide(first - s.xr) * s.dvdx + Wide(y - s.yr) * s.dvdy;
    std::int64_t lo = 0, hi = last - first;
    if (!NarrowToSource(u0, s.dudx, k.srcLimitU, lo, hi) ||
        !NarrowToSource(v0, s.dvdx, k.srcLimitV, lo, hi)) {
        return;
    }
    auto u = static_cast<std::int64_t>(u0 + Wide(lo) * s.dudx);
    auto v = static_cast<std::int64_t>(v0 + Wide(lo) * s.dvdx);
    const std::int64_t dudx = s.dudx, dvdx = s.dvdx;
    const std::uint8_t* const src = k.src;
    const std::uint8_t* const blend = k.blend;
    const std::ptrdiff_t srcPitch = k.srcPitch, blendPitch = k.blendPitch;
    const std::uint8_t* const palette = k.palette;
    const std::uint32_t transparent = k.transparent;
    const BlendParams bp = k.bp;
    std::uint8_t* d = k.dst + y * k.dstPitch + (first + lo) * kDst;
    for (std::int64_t i = lo; i <= hi; ++i, d += kDst) {
        const std::ptrdiff_t tx = u >> kFraction, ty = v >> kFraction;
        const Texel t =
            softblit::ReadTexel<C.target, C.source>(src + ty * srcPitch + tx * kSrc, palette);
        // The triangle weighs an alpha source's alpha in a mode-0 copy too.
        const Act act =
            softblit::DecideTexel<C.target, C.source, C.mode, C.keyed, false>(t, transparent);
        if (act != Act::kSkip) {
            unsigned f = 0;
            if constexpr (C.blend) f = BlendGraphRamp[blend[ty * blendPitch + tx]];
            softblit::DrawTexel<C.target, C.source, C.mode, C.blend, C.bright>(act, d, t, f, bp);
        }
        u = Advance(u, dudx);
        v = Advance(v, dvdx);
    }
}

template <TriConfig C>
void TexturedTriangle(const TriangleCall& k) {
    WalkRows(k, [&k](int y, int first, int last) { TexturedSpan<C>(k, y, first, last); });
}

// The flat fill: the prepared colour through the mode's rule, opaque, without blend image or
// bright colour (the colour was scaled before).
template <Target T, int Mode>
void FlatTriangle(const TriangleCall& k) {
    constexpr int kDst = softblit::Layout<T>::kBytes;
    const std::uint32_t colour = k.colour;
    const BlendParams bp = k.bp;
    WalkRows(k, [&](int y, int first, int last) {
        std::uint8_t* d = k.dst + y * k.dstPitch + first * kDst;
        for (int x = first; x <= last; ++x, d += kDst) {
            softblit::BlendPixel<T, Mode, false, false, softblit::Weight::kOpaque>(d, colour, 255,
                                                                                   0, bp);
        }
    });
}

constexpr std::size_t kTexturedTableSize = 3 * softshape::kModeCount * 2 * 2 * 2;

constexpr std::size_t TexturedIndex(Source source, int modeIndex, bool blend, bool bright,
                                    bool keyed) {
    return (((static_cast<std::size_t>(source) * softshape::kModeCount + modeIndex) * 2 + blend) *
                2 +
            bright) *
               2 +
           keyed;
}

template <Target T>
constexpr TriConfig TexturedConfigAt(std::size_t i) {
    const bool keyed = i % 2;
    i /= 2;
    const bool bright = i % 2;
    i /= 2;
    const bool blend = i % 2;
    i /= 2;
    const int mode = softshape::kModes[i % softshape::kModeCount];
    i /= softshape::kModeCount;
    return {T, static_cast<Source>(i), mode, blend, bright, keyed};
}

template <Target T, std::size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> MakeTexturedTable(std::index_sequence<I...>) {
    return {&TexturedTriangle<TexturedConfigAt<T>(I)>...};
}

template <Target T, std::size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> MakeFlatTable(std::index_sequence<I...>) {
    return {&FlatTriangle<T, softshape::kModes[I]>...};
}

template <Target T>
TriangleFn FindTextured(Source source, int modeIndex, bool blend, bool bright, bool keyed) {
    static constexpr auto kTable =
        MakeTexturedTable<T>(std::make_index_sequence<kTexturedTableSize>());
    return kTable[TexturedIndex(source, modeIndex, blend, bright, keyed)];
}

template <Target T>
TriangleFn FindFlat(int modeIndex) {
    static constexpr auto kTable =
        MakeFlatTable<T>(std::make_index_sequence<softshape::kModeCount>());
    return kTable[modeIndex];
}

extern template TriangleFn FindTextured<Target::k32>(Source, int, bool, bool, bool);
extern template TriangleFn FindTextured<Target::k16>(Source, int, bool, bool, bool);
extern template TriangleFn FindFlat<Target::k32>(int);
extern template TriangleFn FindFlat<Target::k16>(int);

}  // namespace softtri
