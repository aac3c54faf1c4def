// The generated dispatch of the plain blit: every combination of source kind, blend mode,
// blend image, bright colour and walk has its own instantiation of the loop skeleton. The
// tables are built at compile time from the combination index (no generator script); each
// target format's table lives in its own translation unit. Internal to softrender/.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "softrender/blit_loops.h"

namespace softblit {

// The blend modes that have software code, in table order.
constexpr int kBlitModes[] = {0, 1, 2, 3, 4, 10, 11};
constexpr int kBlitModeCount = 7;
constexpr std::size_t kBlitTableSize = 3 * kBlitModeCount * 2 * 2 * 3;

constexpr std::size_t BlitIndex(Source source, int modeIndex, bool blend, bool bright, Walk walk) {
    return (((static_cast<std::size_t>(source) * kBlitModeCount + modeIndex) * 2 + blend) * 2 +
            bright) *
               3 +
           static_cast<std::size_t>(walk);
}

template <Target T>
constexpr BlitConfig BlitConfigAt(std::size_t i) {
    const auto walk = static_cast<Walk>(i % 3);
    i /= 3;
    const bool bright = i % 2;
    i /= 2;
    const bool blend = i % 2;
    i /= 2;
    const int mode = kBlitModes[i % kBlitModeCount];
    i /= kBlitModeCount;
    return {T, static_cast<Source>(i), mode, blend, bright, walk};
}

template <Target T, std::size_t... I>
constexpr std::array<BlitFn, sizeof...(I)> MakeBlitTable(std::index_sequence<I...>) {
    return {&RunBlit<BlitConfigAt<T>(I)>...};
}

template <Target T>
BlitFn FindBlit(Source source, int modeIndex, bool blend, bool bright, Walk walk) {
    static constexpr auto kTable = MakeBlitTable<T>(std::make_index_sequence<kBlitTableSize>());
    return kTable[BlitIndex(source, modeIndex, blend, bright, walk)];
}

// Each table is instantiated in its own translation unit, so the two compile in parallel.
extern template BlitFn FindBlit<Target::k32>(Source, int, bool, bool, Walk);
extern template BlitFn FindBlit<Target::k16>(Source, int, bool, bool, Walk);

}  // namespace softblit
