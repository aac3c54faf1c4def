// The handle scheme shared by every kind: encoding, validity, slot choice and the check counter.
#include "system/library_handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace library_handle_test {
namespace {

// Only the address of a record is compared in these tests; its fields are not read.
struct Record {
    std::uint32_t check;
    int payload;
};

// A small table of kind 3 (movies) with its own slot array.
struct SmallTable {
    // table.slots points into the slots vector's storage, so that vector must keep its size while
    // the table is in use. Every slot starts empty (null).
    explicit SmallTable(int limit) : slots(limit, nullptr), records(limit) {
        table.kind = kHandleKindMovie;
        table.limit = limit;
        table.slots = slots.data();
    }
    // Returns -1 when no slot is free, and otherwise the handle that InstallHandleRecord builds.
    // records[slot] is the record installed, so slot and record index always agree.
    int Add() {
        const int slot = ChooseHandleSlot(table);
        if (slot < 0) return -1;
        return InstallHandleRecord(table, slot, &records[slot]);
    }
    // An ASSERT failure in this void helper ends only the helper, not the calling test.
    void Remove(int handle) {
        const int slot = FindHandleSlot(table, handle);
        ASSERT_GE(slot, 0);
        RemoveHandleRecord(table, slot);
    }
    std::vector<void*> slots;
    std::vector<Record> records;
    HandleTable table;
};

TEST(LibraryHandle, ComposesKindCheckAndSlot) {
    struct Case {
        int kind, check, slot;
        std::uint32_t expected;
    };
    // Bits 27-30 hold the kind, bits 16-26 the check and the low bits the slot. For example, kind
    // 8, check 2047 and slot 511 give 0x40000000 + 0x07FF0000 + 0x1FF = 0x47FF01FF.
    const Case cases[] = {
        {1, 0, 0, 0x08000000},      {1, 1, 1, 0x08010001},     {2, 5, 7, 0x10050007},
        {8, 2047, 511, 0x47FF01FF}, {14, 3, 8191, 0x70031FFF}, {15, 0, 4095, 0x78000FFF},
    };
    for (const Case& c : cases) {
        const int handle = MakeLibraryHandle(c.kind, c.check, c.slot);
        EXPECT_EQ(static_cast<std::uint32_t>(handle), c.expected) << c.kind << " " << c.check;
        // Kinds up to 15 leave bit 31 clear, so none of these handles is negative.
        EXPECT_GE(handle, 0);
    }
}

TEST(LibraryHandle, RefusesWrongKindStaleEmptyAndOutOfRange) {
    SmallTable t(4);
    const int h0 = t.Add();
    const int h1 = t.Add();
    // Kind 3 shifted to bit 27 is 0x18000000. The check counter starts at 0 and rises once per
    // install, so the second handle carries check 1 in slot 1.
    ASSERT_EQ(h0, 0x18000000);
    ASSERT_EQ(h1, 0x18010001);
    EXPECT_EQ(FindHandleSlot(t.table, h0), 0);
    EXPECT_EQ(LookupHandle<Record>(t.table, h1), &t.records[1]);
    struct Case {
        const char* what;
        int handle;
    };
    // Each case changes one part of a live handle: slot 1 holds check 1, slot 2 was never filled,
    // and slot 4 equals the limit.
    const Case refused[] = {
        {"negative", -1},
        {"another kind, same check and slot", MakeLibraryHandle(kHandleKindGraph, 1, 1)},
        {"stale check number", MakeLibraryHandle(kHandleKindMovie, 0, 1)},
        {"empty slot", MakeLibraryHandle(kHandleKindMovie, 2, 2)},
        {"slot past the limit", MakeLibraryHandle(kHandleKindMovie, 0, 4)},
        {"slot far past the limit", MakeLibraryHandle(kHandleKindMovie, 0, 0xFFFF)},
        {"bit 31 set", static_cast<int>(0x98000000u)},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(FindHandleSlot(t.table, c.handle), -1) << c.what;
        EXPECT_EQ(LookupHandleRecord(t.table, c.handle), nullptr) << c.what;
    }
}

TEST(LibraryHandle, CheckCounterWrapsAfter2047) {
    SmallTable t(1);
    int last = -1;
    // With one slot, every add reuses slot 0, so only the check part changes, running 0, 1, ... up
    // to 2047.
    for (int i = 0; i < 2048; ++i) {
        last = t.Add();
        ASSERT_EQ((last >> 16) & 0x7FF, i);
        t.Remove(last);
    }
    // 2048 installs wrap the 11-bit counter back to 0.
    EXPECT_EQ(t.table.checkCounter, 0);
    const int again = t.Add();
    EXPECT_EQ(again, MakeLibraryHandle(kHandleKindMovie, 0, 0));
    // The handle from 2048 allocations ago is valid again; the one before is not.
    EXPECT_EQ(FindHandleSlot(t.table, last), -1);
}

TEST(LibraryHandle, HighWaterTakesFreshSlotsUntilTheLimitThenFirstEmpty) {
    SmallTable t(4);
    int h[4];
    for (int& handle : h) handle = t.Add();
    EXPECT_EQ(t.table.highWater, 4);
    EXPECT_EQ(t.Add(), -1);  // full
    t.Remove(h[1]);
    EXPECT_EQ(t.table.highWater, 4);  // a lower slot leaves the mark
    // Once the mark has reached the limit, the first empty slot is chosen.
    EXPECT_EQ(ChooseHandleSlot(t.table), 1);
    t.Remove(h[2]);
    t.Remove(h[3]);  // the highest: the mark drops past the empty slots 2 and 1
    EXPECT_EQ(t.table.highWater, 1);
    // Only h[0] remains.
    EXPECT_EQ(t.table.count, 1);
    t.Remove(h[0]);
    EXPECT_EQ(t.table.highWater, 0);
    EXPECT_EQ(t.table.count, 0);
}

TEST(LibraryHandle, LowerSlotIsNotReusedBeforeTheLimit) {
    SmallTable t(4);
    const int a = t.Add();
    const int b = t.Add();
    t.Remove(a);
    const int c = t.Add();
    // Slot 0 is empty, but the mark (2) is still below the limit of 4, so a fresh slot is taken
    // instead.
    EXPECT_EQ(c & 0xFFFF, 2);
    // HandleOfSlot gives back the same handle that Add returned for each live slot.
    EXPECT_EQ(HandleOfSlot(t.table, 1), b);
    EXPECT_EQ(HandleOfSlot(t.table, 2), c);
}

}  // namespace
}  // namespace library_handle_test
