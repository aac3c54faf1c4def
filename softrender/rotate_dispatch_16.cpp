// The rotated blit's 16-bit target table.
#include "softrender/rotate_dispatch.h"

namespace softblit {
template RotateFn FindRotate<Target::k16>(Source, int, bool, bool, bool);
}  // namespace softblit
