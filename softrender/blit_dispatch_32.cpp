// The 32-bit target's dispatch table.
#include "softrender/blit_dispatch.h"

template softblit::BlitFn softblit::FindBlit<softblit::Target::k32>(softblit::Source, int, bool,
                                                                    bool, softblit::Walk);
