// The one handle scheme of every library object (graphics, sounds, movies, fonts, buffers,
// key inputs, music, lights, soft images, shaders...). A handle is a non-negative 32-bit int:
//   bits 27-30 kind (1 to 15), bits 16-26 check number (0 to 2047), bits 0-15 slot.
// Each kind keeps one HandleTable in the component that owns it. Every record stored in a table
// begins with its check number as a 32-bit word, so a stale handle (same slot, older check
// number) is refused until the check counter comes round again, 2048 allocations later.
#pragma once

#include <cstdint>

constexpr std::uint32_t kHandleKindMask = 0x78000000;
constexpr std::uint32_t kHandleCheckMask = 0x07FF0000;
constexpr std::uint32_t kHandleSlotMask = 0x0000FFFF;
constexpr int kHandleCheckLimit = 2048;  // check numbers run 0 to 2047, then wrap to 0

// Kinds of the library's handles.
enum HandleKind : int {
    kHandleKindGraph = 1,
    kHandleKindSound = 2,
    kHandleKindMovie = 3,
    kHandleKindFont = 4,
    kHandleKindBuffer = 8,
    kHandleKindNet = 9,
    kHandleKindKeyInput = 10,
    kHandleKindMusic = 11,
    kHandleKindLight = 12,
    kHandleKindModel = 13,
    kHandleKindSoftImage = 14,
    kHandleKindShader = 15,
};

constexpr std::uint32_t HandleKindBits(int kind) {
    return static_cast<std::uint32_t>(kind) << 27;
}

// ((check | kind << 11) << 16) | slot.
constexpr int MakeLibraryHandle(int kind, int check, int slot) {
    return static_cast<int>(((static_cast<std::uint32_t>(check) | (kind << 11)) << 16) |
                            static_cast<std::uint32_t>(slot));
}

// The slot table of one kind. `slots` points at an array of `limit` record pointers owned by
// the kind's component (null = free slot); `highWater` is one past the highest slot handed
// out since the table was last empty.
struct HandleTable {
    int kind = 0;
    int limit = 0;
    void** slots = nullptr;
    int count = 0;
    int highWater = 0;
    int checkCounter = 0;
};

// The record's check number: the first 32-bit word of every record.
inline std::uint32_t HandleRecordCheck(const void* record) {
    return *static_cast<const std::uint32_t*>(record);
}

// The validity test, in two halves for tables that keep their records inline: the slot of a
// handle that is not negative, carries the kind's bits and names a slot below the limit, else
// -1; and whether an occupied slot's check number is the handle's.
int HandleSlotOfKind(int handle, int kind, int limit);
inline bool HandleCheckMatches(std::uint32_t check, int handle) {
    return (check << 16) == (static_cast<std::uint32_t>(handle) & kHandleCheckMask);
}
// The whole validity test: not negative, kind bits match, slot below the limit and occupied,
// and the record's check number equal to the handle's. Returns the slot, or -1.
int FindHandleSlot(const HandleTable& table, int handle);
// The record of a valid handle, or null.
void* LookupHandleRecord(const HandleTable& table, int handle);

template <typename Record>
Record* LookupHandle(const HandleTable& table, int handle) {
    return static_cast<Record*>(LookupHandleRecord(table, handle));
}

// The slot the next allocation takes: the high-water index while it is below the limit, else
// the first empty slot from 0; -1 when the table is full.
int ChooseHandleSlot(const HandleTable& table);
// Puts a fresh record into the slot chosen by ChooseHandleSlot: writes the current check
// counter into the record's first word (the counter then advances, wrapping after 2047),
// counts it and raises the high-water index when the slot was at it. Returns the handle.
int InstallHandleRecord(HandleTable& table, int slot, void* record);
// Empties a slot after the kind's own clean-up: count down, lower the high-water index when
// the slot was the highest one (to 0 when the table is empty, else one past the highest
// occupied slot below), clear the slot. Returns the record, for the caller to free.
void* RemoveHandleRecord(HandleTable& table, int slot);
// The handle of an occupied slot, rebuilt from its record's check number.
int HandleOfSlot(const HandleTable& table, int slot);
