// The buffer handle table's state, for the component and its tests.
#pragma once

#include <cstdint>

constexpr int kBufferHandleLimit = 512;

// Seven 32-bit words as a 32-bit build lays the slot out; the buffer is a real pointer here.
struct BufferSlot {
    int check;
    void* buffer;  // a tracked block, or null
    std::uint32_t unread[3];
    int inUse;
    std::uint32_t last;
};

extern BufferSlot g_bufferSlots[kBufferHandleLimit];
