// Stream-operation sets: every image, sound and movie decoder reads its input through one of
// these, paired with an opaque handle, so the same decoder reads files and memory alike.
#pragma once

#include <cstdint>

// A data-file handle or a MemoryStream record; wide enough to hold a pointer.
using StreamHandle = std::uintptr_t;

struct StreamOps {
    int (*tell)(StreamHandle stream);
    // origin: 0 start, 1 current position, 2 end
    int (*seek)(StreamHandle stream, int offset, int origin);
    // Elements read; 0 when nothing was read.
    std::uint32_t (*read)(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                          StreamHandle stream);
    int (*isEnd)(StreamHandle stream);   // non-zero at the end
    int (*isIdle)(StreamHandle stream);  // 1 when no read is pending
    int (*close)(StreamHandle stream);
};

// The two sets, filled once at start-up (also usable before it: they are built in).
const StreamOps* QueryFileStreamOps();
const StreamOps* QueryMemoryStreamOps();
