// The loop skeleton of the stretched blit: one source pixel per destination pixel, chosen by
// 16.16 error counters. Instantiated over the plain blit's configuration (its per-pixel rules
// through Decide and Draw) and two stepping rules. Internal to softrender/.
//
// Stepping: per destination pixel the column counter loses 65536; when it is then 0 or below
// the source moves on, adding the ratio each time, while the counter stays 0 or below (general
// rule) or below 0 (fast rule, which so stops on exactly 0 and can pick a pixel earlier when
// shrinking). Rows step the same way at each row end. Positions are kept as indices, so no
// pointer is ever formed outside the source (mirrored starts, the advance after the last row).
#pragma once

#include <cstddef>
#include <cstdint>

#include "softrender/blit_checks.h"
#include "softrender/blit_loops.h"

namespace softblit {

enum class Stepping { kGeneral, kFast };
// What a drawn pixel becomes: the configuration's rule, or the byte-wise saturating subtract
// of all four bytes (the MMX fast subtract of 32-bit targets).
enum class Leaf { kRule, kSubtractBytes };

// Prepared by the set-up for one draw.
struct StretchCall {
    ScaledImages images;
    int column = 0;  // source column and row of the first pixel
    int row = 0;
    int dirX = 1;  // +1, or -1 when mirrored
    int dirY = 1;
    std::int32_t ratioX = 0;  // 16.16 destination pixels per source pixel
    std::int32_t ratioY = 0;
    std::int32_t errX0 = 0;  // counters' start values (1 to the ratio)
    std::int32_t errY0 = 0;
};

using StretchFn = void (*)(const StretchCall&);

template <Stepping St>
inline bool KeepAdvancing(std::int32_t e) {
    return St == Stepping::kFast ? e < 0 : e <= 0;
}

// The row counter at a row's end: 65536 off, and when it is then 0 or below the source row
// moves on by the stepping rule.
template <Stepping St>
inline void NextSourceRow(std::int32_t* errY, int* row, const StretchCall& call) {
    *errY -= 65536;
    if (*errY > 0) return;
    do {
        *errY += call.ratioY;
        *row += call.dirY;
    } while (KeepAdvancing<St>(*errY));
}

template <BlitConfig C, Stepping St, Leaf L>
void StretchWalk(const StretchCall& call) {
    const ScaledImages& k = call.images;
    constexpr int kDst = Layout<C.target>::kBytes;
    constexpr int kSrc = kSourceBytes<C.target, C.source>;
    const BlendParams bp = k.bp;
    const std::uint8_t* const palette = k.palette;
    const std::uint32_t transparent = k.transparent;
    std::uint8_t* dstRow = k.dst;
    int row = call.row;
    std::int32_t errY = call.errY0;
    for (int r = 0; r < k.rows; ++r) {
        const std::uint8_t* srcRow = k.src + static_cast<std::ptrdiff_t>(row) * k.srcPitch;
        const std::uint8_t* blendRow = nullptr;
        if constexpr (C.blend) blendRow = k.blend + static_cast<std::ptrdiff_t>(row) * k.blendPitch;
        std::uint8_t* d = dstRow;
        int column = call.column;
        std::int32_t e = call.errX0;
        int left = k.count;
        for (;;) {
            // One skip decision per source pixel, kept while it covers destination pixels.
            const Texel t = ReadTexel<C.target, C.source>(
                srcRow + static_cast<std::ptrdiff_t>(column) * kSrc, palette);
            unsigned f = 0;
            if constexpr (C.blend) f = BlendGraphRamp[blendRow[column]];
            const Act act = Decide<C>(t, transparent);
            bool rowDone = false;
            for (;;) {
                if constexpr (L == Leaf::kSubtractBytes) {
                    if (act != Act::kSkip) {
                        StorePixel<C.target>(d,
                                             SubSaturatedBytes(LoadPixel<C.target>(d), t.colour));
                    }
                } else {
                    Draw<C>(act, d, t, f, bp);
                }
                d += kDst;
                if (--left == 0) {
                    rowDone = true;
                    break;
                }
                e -= 65536;
                if (e <= 0) break;
            }
            if (rowDone) break;
            do {
                e += call.ratioX;
                column += call.dirX;
            } while (KeepAdvancing<St>(e));
        }
        dstRow += k.dstPitch;
        NextSourceRow<St>(&errY, &row, call);
    }
}

// The general loop of a configuration.
template <BlitConfig C>
struct StretchGeneral {
    static void Run(const StretchCall& k) { StretchWalk<C, Stepping::kGeneral, Leaf::kRule>(k); }
};

}  // namespace softblit
