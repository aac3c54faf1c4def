// The stretched blit's 32-bit target tables.
#include "softrender/stretch_dispatch.h"

namespace softblit {
template StretchFn FindStretch<Target::k32>(Source, int, bool, bool, bool);
template StretchFn FindStretchFast<Target::k32>(Source, bool, FastLeaf);
}  // namespace softblit
