// Fast paths of the plain blit: wide loops for the commonest configurations, consulted before
// the generated scalar dispatch (a configuration without a row takes its scalar member). Each
// writes exactly the bytes its scalar member writes; the scalar members stay the reference.
// The library's fast-path switch (system/fast_paths.h) turns every fast path off, so that tests
// can compare both on the same inputs.
// Internal to softrender/.
#pragma once

#include "softrender/blit_loops.h"

namespace softblit {

// The fast path of `config`, or null when it has none or the fast paths are off.
BlitFn FindFastBlit(const BlitConfig& config);

}  // namespace softblit
