// The buffer handle table.
#include "softrender/buffer_handles.h"

#include <cstring>

#include "softrender/buffer_handles_state.h"
#include "system/alloc.h"
#include "system/library_handle.h"

// The slot table, indexed by the slot part of a handle; a slot zeroed by memset reads as free.
BufferSlot g_bufferSlots[kBufferHandleLimit];

int ReleaseBufferHandle(int handle) {
    const int slotIndex = HandleSlotOfKind(handle, kHandleKindBuffer, kBufferHandleLimit);
    if (slotIndex < 0) return -1;
    BufferSlot& slot = g_bufferSlots[slotIndex];
    if (slot.inUse == 0) return -1;
    // A handle is refused when its slot is out of range or of another kind, when the slot is free,
    // or when its check value differs from the slot's.
    if (!HandleCheckMatches(static_cast<std::uint32_t>(slot.check), handle)) return -1;
    if (slot.buffer) FreeTracked(slot.buffer);
    // Zeroing clears inUse and check together, so the slot reads as free.
    std::memset(&slot, 0, sizeof(slot));
    return 0;
}

int ReleaseAllBufferHandles() {
    for (int i = 0; i < kBufferHandleLimit; ++i) {
        if (g_bufferSlots[i].inUse == 1) {
            // Rebuilds each live slot's handle from its kind, check and index, so the release
            // passes its own tests.
            ReleaseBufferHandle(MakeLibraryHandle(kHandleKindBuffer, g_bufferSlots[i].check, i));
        }
    }
    return 0;
}
