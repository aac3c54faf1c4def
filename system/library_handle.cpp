// The library handle scheme: validity test, slot choice, install and removal.
#include "system/library_handle.h"

// Example: kind 1, check 5, slot 3 gives 0x08050003. Its kind bits 0x08000000 equal
// HandleKindBits(1) and its slot is 3, which is valid only when the limit is above 3. A set top
// bit makes the int negative, so that case fails first.
int HandleSlotOfKind(int handle, int kind, int limit) {
    if (handle < 0) return -1;
    const std::uint32_t value = static_cast<std::uint32_t>(handle);
    if ((value & kHandleKindMask) != HandleKindBits(kind)) return -1;
    const int slot = static_cast<int>(value & kHandleSlotMask);
    return slot < limit ? slot : -1;
}

int FindHandleSlot(const HandleTable& table, int handle) {
    const int slot = HandleSlotOfKind(handle, table.kind, table.limit);
    // A table without a slot array refuses every handle.
    if (slot < 0 || table.slots == nullptr) return -1;
    const void* record = table.slots[slot];
    if (record == nullptr || !HandleCheckMatches(HandleRecordCheck(record), handle)) return -1;
    return slot;
}

void* LookupHandleRecord(const HandleTable& table, int handle) {
    const int slot = FindHandleSlot(table, handle);
    return slot < 0 ? nullptr : table.slots[slot];
}

int ChooseHandleSlot(const HandleTable& table) {
    // While fresh slots remain at or above the high-water index they are handed out in order
    // without a scan; the scan from 0 runs only once the high-water index has reached the limit.
    if (table.count >= table.limit) return -1;
    if (table.highWater < table.limit) return table.highWater;
    for (int slot = 0; slot < table.limit; ++slot) {
        if (table.slots[slot] == nullptr) return slot;
    }
    return -1;
}

int InstallHandleRecord(HandleTable& table, int slot, void* record) {
    const int check = table.checkCounter;
    *static_cast<std::uint32_t*>(record) = static_cast<std::uint32_t>(check);
    // Example: a counter of 2047 stamps this record with 2047, and the next record gets 0.
    table.checkCounter = check + 1 >= kHandleCheckLimit ? 0 : check + 1;
    table.slots[slot] = record;
    ++table.count;
    if (slot == table.highWater) ++table.highWater;
    return MakeLibraryHandle(table.kind, check, slot);
}

void* RemoveHandleRecord(HandleTable& table, int slot) {
    void* record = table.slots[slot];
    table.slots[slot] = nullptr;
    --table.count;
    // Example: slots 0 and 2 occupied, high-water 3; removing slot 2 walks down past empty slot 1
    // and stops at occupied slot 0, which leaves high-water at 1.
    if (slot == table.highWater - 1) {
        if (table.count == 0) {
            table.highWater = 0;
        } else {
            int top = slot;
            while (top > 0 && table.slots[top - 1] == nullptr) --top;
            table.highWater = top;
        }
    }
    return record;
}

int HandleOfSlot(const HandleTable& table, int slot) {
    return MakeLibraryHandle(table.kind, static_cast<int>(HandleRecordCheck(table.slots[slot])),
                             slot);
}
