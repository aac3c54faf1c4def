// The rotated blit's 32-bit target table.
#include "softrender/rotate_dispatch.h"

namespace softblit {
template RotateFn FindRotate<Target::k32>(Source, int, bool, bool, bool);
}  // namespace softblit
