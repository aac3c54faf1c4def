// Wide (SSE2) forms of the stretched and rotated blits' loops for the configurations drawn
// most: no blend image; 32-bit targets in modes 0 to 4 from every source kind, with and without
// the bright colour and the transparency flag; 16-bit targets in the plain copy. Each draws
// exactly what its scalar loop draws (same texels, same skips, same per-pixel rule); the scalar
// loops stay the reference, and the library's fast-path switch (system/fast_paths.h) turns these
// off as it does the plain blit's. Internal to softrender/.
#pragma once

#include "softrender/rotate_loops.h"
#include "softrender/stretch_dispatch.h"

namespace softblit {

// The wide form of the stretched general loop of a configuration without a blend image, or
// null when it has none or the fast paths are off.
StretchFn FindStretchWide(Target target, Source source, int mode, bool bright, bool keyed);
// The wide form of a stretched fast loop, or null.
StretchFn FindStretchFastWide(Target target, Source source, bool keyed, FastLeaf leaf);
// The wide form of the rotated loop of a configuration without a blend image, or null.
RotateFn FindRotateWide(Target target, Source source, int mode, bool bright, bool keyed);

}  // namespace softblit
