// The stretched blit's 16-bit target tables.
#include "softrender/stretch_dispatch.h"

namespace softblit {
template StretchFn FindStretch<Target::k16>(Source, int, bool, bool, bool);
template StretchFn FindStretchFast<Target::k16>(Source, bool, FastLeaf);
}  // namespace softblit
