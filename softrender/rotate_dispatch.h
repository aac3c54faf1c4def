// The rotated blit's dispatch table (every configuration has one general loop), each target
// format's table in its own translation unit. Internal to softrender/.
#pragma once

#include <utility>

#include "softrender/rotate_loops.h"
#include "softrender/scaled_dispatch.h"

namespace softblit {

template <Target T>
RotateFn FindRotate(Source source, int modeIndex, bool blend, bool bright, bool keyed) {
    static constexpr auto kTable = MakeScaledTable<RotateFn, RotateGeneral, T, Geometry::kRotated>(
        std::make_index_sequence<kScaledTableSize>());
    return kTable[ScaledIndex(source, modeIndex, blend, bright, keyed)];
}

extern template RotateFn FindRotate<Target::k32>(Source, int, bool, bool, bool);
extern template RotateFn FindRotate<Target::k16>(Source, int, bool, bool, bool);

}  // namespace softblit
