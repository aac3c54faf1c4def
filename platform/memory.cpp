// madvise on the whole pages inside a block: large pages first, so that the population that
// follows faults in 2 MB at a time where it can.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

void PrefaultForWriting(void* block, std::size_t bytes) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (block == nullptr || last <= first) return;
    void* const aligned = reinterpret_cast<void*>(first);
    const std::size_t length = last - first;
#ifdef MADV_HUGEPAGE
    ::madvise(aligned, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    ::madvise(aligned, length, MADV_POPULATE_WRITE);
#endif
}

}  // namespace platform
