// The stretched blit's dispatch: the general loop of every configuration (scaled_dispatch.h)
// and the few fast loops (no blend image, white bright colour, no source alpha), each target
// format's tables in their own translation unit. Internal to softrender/.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "softrender/scaled_dispatch.h"
#include "softrender/stretch_loops.h"

namespace softblit {

// The fast loops: the mode-0 copy, the mode-3 subtract at p = 255 by the packed rule, and the
// same subtract saturating all four bytes (the MMX form, 32-bit targets).
enum class FastLeaf { kCopy, kSubtract, kSubtractBytes };
constexpr std::size_t kFastTableSize = 2 * 2 * 3;  // palette or direct x transparency x leaf

template <Target T, std::size_t I>
struct StretchFastAt {
    static constexpr auto kLeaf = static_cast<FastLeaf>(I % 3);
    static constexpr bool kKeyed = (I / 3) % 2;
    static constexpr auto kSource = static_cast<Source>(I / 6);  // kPalette or kDirect
    static constexpr BlitConfig kConfig{T,
                                        kSource,
                                        kLeaf == FastLeaf::kCopy ? 0 : 3,
                                        false,
                                        false,
                                        kKeyed ? Walk::kKeyed : Walk::kPlain,
                                        Geometry::kStretched};
    static void Run(const StretchCall& k) {
        StretchWalk<kConfig, Stepping::kFast,
                    kLeaf == FastLeaf::kSubtractBytes ? Leaf::kSubtractBytes : Leaf::kRule>(k);
    }
};

template <Target T, std::size_t... I>
constexpr std::array<StretchFn, sizeof...(I)> MakeStretchFastTable(std::index_sequence<I...>) {
    return {&StretchFastAt<T, I>::Run...};
}

template <Target T>
StretchFn FindStretch(Source source, int modeIndex, bool blend, bool bright, bool keyed) {
    static constexpr auto kTable =
        MakeScaledTable<StretchFn, StretchGeneral, T, Geometry::kStretched>(
            std::make_index_sequence<kScaledTableSize>());
    return kTable[ScaledIndex(source, modeIndex, blend, bright, keyed)];
}

template <Target T>
StretchFn FindStretchFast(Source source, bool keyed, FastLeaf leaf) {
    static constexpr auto kTable =
        MakeStretchFastTable<T>(std::make_index_sequence<kFastTableSize>());
    return kTable[(static_cast<std::size_t>(source) * 2 + keyed) * 3 +
                  static_cast<std::size_t>(leaf)];
}

extern template StretchFn FindStretch<Target::k32>(Source, int, bool, bool, bool);
extern template StretchFn FindStretch<Target::k16>(Source, int, bool, bool, bool);
extern template StretchFn FindStretchFast<Target::k32>(Source, bool, FastLeaf);
extern template StretchFn FindStretchFast<Target::k16>(Source, bool, FastLeaf);

}  // namespace softblit
