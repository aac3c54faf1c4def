// The buffer handle table: validation, release and emptying.
#include "softrender/buffer_handles.h"

#include <gtest/gtest.h>

#include "graphics/screen.h"
#include "softrender/blend_tables.h"
#include "softrender/buffer_handles_state.h"
#include "system/alloc.h"
#include "system/library_handle.h"

namespace buffer_handles_test {
namespace {

// Puts a slot into use with the given check value. unread[1] is set nonzero so a release can be
// seen to clear it, and the optional 32-byte tracked block makes its freeing show in the
// allocation totals.
void Occupy(int slot, int check, bool withBuffer) {
    g_bufferSlots[slot] = BufferSlot{};
    g_bufferSlots[slot].check = check;
    g_bufferSlots[slot].inUse = 1;
    g_bufferSlots[slot].unread[1] = 9;
    if (withBuffer) g_bufferSlots[slot].buffer = AllocTracked(32, "", 0);
}

TEST(BufferHandles, RefusesInvalidHandles) {
    // Slot 3 with check 7 and a buffer: the slot every refused handle below misses.
    Occupy(3, 7, true);
    const struct {
        const char* what;
        int handle;
    } refused[] = {
        {"-1", -1},
        {"graphics handle", MakeLibraryHandle(kHandleKindGraph, 7, 3)},
        {"slot 512", MakeLibraryHandle(kHandleKindBuffer, 0, 512)},
        {"empty slot", MakeLibraryHandle(kHandleKindBuffer, 0, 4)},
        {"stale check", MakeLibraryHandle(kHandleKindBuffer, 6, 3)},
    };
    // Each returns -1, and slot 3 stays in use with its buffer.
    for (const auto& c : refused) EXPECT_EQ(ReleaseBufferHandle(c.handle), -1) << c.what;
    EXPECT_NE(g_bufferSlots[3].buffer, nullptr);
    EXPECT_EQ(g_bufferSlots[3].inUse, 1);
    const AllocTotals before = QueryAllocTotals();
    // This value releases slot 3: one tracked block fewer, the slot marked free and its unread
    // counts cleared.
    EXPECT_EQ(ReleaseBufferHandle(0x40070003), 0);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks - 1);
    EXPECT_EQ(g_bufferSlots[3].inUse, 0);
    EXPECT_EQ(g_bufferSlots[3].unread[1], 0u);
    // The same value is refused once the slot is free.
    EXPECT_EQ(ReleaseBufferHandle(0x40070003), -1);
}

TEST(BufferHandles, ReleaseAllEmptiesTheTable) {
    EXPECT_EQ(ReleaseAllBufferHandles(), 0);  // empty table
    Occupy(0, 0, true);
    Occupy(100, 2047, false);  // in use without a buffer
    Occupy(511, 5, true);
    const AllocTotals before = QueryAllocTotals();
    EXPECT_EQ(ReleaseAllBufferHandles(), 0);
    // Only two blocks are freed because slot 100 had no buffer; the loop checks that every slot
    // ends free.
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks - 2);
    for (const BufferSlot& slot : g_bufferSlots) {
        EXPECT_EQ(slot.inUse, 0);
        EXPECT_EQ(slot.buffer, nullptr);
    }
}

// Graphics start-up builds the blend tables; its shut-down empties the buffer table.
TEST(BufferHandles, GraphicsShutDownEmptiesTheTable) {
    EXPECT_EQ(StartGraphicsSystem(), 0);
    // An entry read back as 200 shows that start-up built the tables.
    EXPECT_EQ(BlendProductTable[255][200], 200u);
    Occupy(7, 1, true);
    EXPECT_EQ(EndGraphicsSystem(), 0);
    EXPECT_EQ(g_bufferSlots[7].inUse, 0);
    EXPECT_EQ(g_bufferSlots[7].buffer, nullptr);
}

}  // namespace
}  // namespace buffer_handles_test
