// The 16-bit target's dispatch table.
#include "softrender/blit_dispatch.h"

template softblit::BlitFn softblit::FindBlit<softblit::Target::k16>(softblit::Source, int, bool,
                                                                    bool, softblit::Walk);
