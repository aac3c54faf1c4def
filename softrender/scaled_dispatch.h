// The dispatch tables shared by the stretched and rotated blits: one loop per combination of
// source kind, blend mode, blend image, bright colour and transparency flag, built at compile
// time from the combination index (no generator script). Each blit instantiates its tables per
// target format in a translation unit of its own. Internal to softrender/.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "softrender/blit_dispatch.h"
#include "softrender/blit_loops.h"

namespace softblit {

// Index into kBlitModes, or -1 for a mode without software code (5 to 9, outside 0 to 11).
constexpr int BlitModeIndex(int mode) {
    for (int i = 0; i < kBlitModeCount; ++i) {
        if (kBlitModes[i] == mode) return i;
    }
    return -1;
}

// Source kind x mode x blend image x bright x transparency flag.
constexpr std::size_t kScaledTableSize = 3 * kBlitModeCount * 2 * 2 * 2;

constexpr std::size_t ScaledIndex(Source source, int modeIndex, bool blend, bool bright,
                                  bool keyed) {
    return (((static_cast<std::size_t>(source) * kBlitModeCount + modeIndex) * 2 + blend) * 2 +
            bright) *
               2 +
           keyed;
}

template <Target T, Geometry G>
constexpr BlitConfig ScaledConfigAt(std::size_t i) {
    const bool keyed = i % 2;
    i /= 2;
    const bool bright = i % 2;
    i /= 2;
    const bool blend = i % 2;
    i /= 2;
    const int mode = kBlitModes[i % kBlitModeCount];
    i /= kBlitModeCount;
    return {T, static_cast<Source>(i), mode, blend, bright, keyed ? Walk::kKeyed : Walk::kPlain, G};
}

// `Loop<C>::Run` for every configuration of one target and geometry.
template <class Fn, template <BlitConfig> class Loop, Target T, Geometry G, std::size_t... I>
constexpr std::array<Fn, sizeof...(I)> MakeScaledTable(std::index_sequence<I...>) {
    return {&Loop<ScaledConfigAt<T, G>(I)>::Run...};
}

}  // namespace softblit
