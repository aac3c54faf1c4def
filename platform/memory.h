// Advice to the kernel about large blocks of memory.
#pragma once

#include <cstddef>

namespace platform {

// Makes the pages of a freshly allocated block that is about to be written whole present at
// once, in large pages where the kernel gives them, instead of one page fault per 4 KB as the
// writes reach them. Only a hint: the contents are unchanged, and a kernel that refuses the
// advice leaves the block as it was.
void PrefaultForWriting(void* block, std::size_t bytes);

}  // namespace platform
