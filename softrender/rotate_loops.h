// The loop skeleton of the rotated blit: each destination pixel of the box maps back to a
// source texel through u and v, 18-bit fixed-point running sums in wrap-around 32-bit
// arithmetic; a position outside the source (the unsigned test catches negative ones too)
// leaves the pixel untouched before any other test. Instantiated over the plain blit's
// configuration with the rotated blit's texel rules. Internal to softrender/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "softrender/blit_checks.h"
#include "softrender/blit_loops.h"

namespace softblit {

// Prepared by the set-up for one draw.
struct RotateCall {
    ScaledImages images;
    std::uint32_t u0 = 0, v0 = 0;          // texel position of the box's top-left pixel
    std::uint32_t dux = 0, dvx = 0;        // per pixel
    std::uint32_t duy = 0, dvy = 0;        // per row
    std::uint32_t uLimit = 0, vLimit = 0;  // source width and height << 18
};

using RotateFn = void (*)(const RotateCall&);

template <BlitConfig C>
void RotateWalk(const RotateCall& call) {
    const ScaledImages& k = call.images;
    constexpr int kDst = Layout<C.target>::kBytes;
    constexpr int kSrc = kSourceBytes<C.target, C.source>;
    const BlendParams bp = k.bp;
    const std::uint8_t* const palette = k.palette;
    const std::uint32_t transparent = k.transparent;
    std::uint8_t* dstRow = k.dst;
    std::uint32_t uRow = call.u0, vRow = call.v0;
    for (int r = 0; r < k.rows; ++r, dstRow += k.dstPitch, uRow += call.duy, vRow += call.dvy) {
        std::uint8_t* d = dstRow;
        std::uint32_t u = uRow, v = vRow;
        for (int i = 0; i < k.count; ++i, d += kDst, u += call.dux, v += call.dvx) {
            // A texel outside the source leaves the pixel untouched before any other test.
            if (u >= call.uLimit || v >= call.vLimit) continue;
            const std::ptrdiff_t column = u >> 18, row = v >> 18;
            const Texel t =
                ReadTexel<C.target, C.source>(k.src + row * k.srcPitch + column * kSrc, palette);
            unsigned f = 0;
            if constexpr (C.blend) f = BlendGraphRamp[k.blend[row * k.blendPitch + column]];
            Draw<C>(Decide<C>(t, transparent), d, t, f, bp);
        }
    }
}

template <BlitConfig C>
struct RotateGeneral {
    static void Run(const RotateCall& k) { RotateWalk<C>(k); }
};

}  // namespace softblit
