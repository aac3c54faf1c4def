// The archive-aware file set: each open file is a slot of a 512-entry table holding either a
// plain file or a member of an archive. The table is guarded by a lock (files are opened and
// closed from the sound and movie threads too); a file's own record is used by one thread at
// a time.
#include "system/files/data_file.h"

#include <cstring>
#include <mutex>

#include "system/alloc.h"
#include "system/files/archive_member.h"
#include "system/files/archive_table.h"
#include "system/log.h"
#include "system/files/plain_file.h"

namespace {

enum DataFileKind { kPlainKind = 0, kArchiveKind = 1 };

// Zero-filled at allocation and freed with FreeTracked without a destructor call. `kind` selects
// whether `plain` or `member` with `archiveSlot` is in use.
struct DataFileRecord {
    int kind;
    PlainFile* plain;
    int archiveSlot;
    ArchiveMemberFile member;
};

// The find handle is this record's address.
struct DataFindRecord {
    int kind;
    int archiveSlot;
    FindHandle plainFind;
    ArchiveFind* archiveFind;
};

struct OpenFileTable {
    std::mutex lock;
    DataFileRecord* slots[kDataFileSlotCount] = {};
    int count = 0;
};

OpenFileTable& Files() {
    static OpenFileTable table;
    return table;
}

// The record of a handle; null for a handle whose slot is out of range or empty.
DataFileRecord* RecordOf(DataFileHandle file) {
    // Handles are kDataFileHandleTag | slot: the high 32 bits must be 0, and the low 28 bits give
    // the slot, so 0xF0000005 is slot 5.
    if (file >> 32) return nullptr;
    const DataFileHandle slot = file & 0x0FFFFFFF;
    if (slot >= kDataFileSlotCount) return nullptr;
    OpenFileTable& table = Files();
    std::lock_guard hold(table.lock);
    return table.slots[slot];
}

// `counted` is false for slots reserved by OpenArchiveFile whose open failed before they were
// counted.
void EmptySlot(int slot, bool counted) {
    OpenFileTable& table = Files();
    std::lock_guard hold(table.lock);
    FreeTracked(table.slots[slot]);
    table.slots[slot] = nullptr;
    if (counted) table.count -= 1;
}

PlainFile* PlainOf(DataFileHandle file) {
    return reinterpret_cast<PlainFile*>(file);
}

}  // namespace

// Reserves a slot under the lock, opens the file outside it, then counts the slot. Returns 0 on
// every failure; a valid handle always carries the nonzero tag.
DataFileHandle OpenArchiveFile(const char* path, int cache, int /*third*/, int async) {
    OpenFileTable& table = Files();
    int slot = -1;
    DataFileRecord* record = nullptr;
    {
        std::lock_guard hold(table.lock);
        // `count` excludes reserved, uncounted slots, so the scan below can still find no free
        // slot.
        if (table.count >= kDataFileSlotCount) {
            WriteLog("同時に開けるファイルの数が限界を超えました\n");
            return 0;
        }
        for (int i = 0; i < kDataFileSlotCount && slot < 0; ++i) {
            if (!table.slots[i]) slot = i;
        }
        if (slot < 0) {
            WriteLog("同時に開けるファイルの数が限界を超えました\n");
            return 0;
        }
        record = static_cast<DataFileRecord*>(QV_ALLOC_ZERO(sizeof(DataFileRecord)));
        if (!record) {
            WriteLog("ファイルの情報を格納するメモリの確保に失敗しました\n");
            return 0;
        }
        // Held, not yet counted, while the file opens outside the lock.
        table.slots[slot] = record;
    }
    char inner[kFindNameSize];
    int archiveSlot = -1;
    // The reference added by FindArchiveForPath stays with the record until CloseArchiveFile, and
    // is dropped here if the member fails to open.
    if (FindArchiveForPath(path, &archiveSlot, nullptr, inner) == 0) {
        // Once an archive stands for the path's directory, only its contents count.
        record->kind = kArchiveKind;
        record->archiveSlot = archiveSlot;
        if (OpenInArchiveFile(&record->member, archiveSlot, inner, async) != 0) {
            DropArchiveReference(archiveSlot);
            EmptySlot(slot, false);
            return 0;
        }
    } else {
        record->kind = kPlainKind;
        // The caller's third argument is not passed on; 1 is always used.
        record->plain = OpenPlainFile(path, cache, 1, async);
        if (!record->plain) {
            EmptySlot(slot, false);
            return 0;
        }
    }
    std::lock_guard hold(table.lock);
    table.count += 1;
    return kDataFileHandleTag | static_cast<DataFileHandle>(slot);
}

// Closes the member before dropping the reference it held since open, then empties the slot and
// counts it down.
int CloseArchiveFile(DataFileHandle file) {
    DataFileRecord* record = RecordOf(file);
    if (!record) return -1;
    if (record->kind == kArchiveKind) {
        CloseInArchiveFile(&record->member);
        DropArchiveReference(record->archiveSlot);
    } else {
        ClosePlainFile(record->plain);
    }
    EmptySlot(static_cast<int>(file & 0x0FFFFFFF), true);
    return 0;
}

int TellArchiveFile(DataFileHandle file) {
    DataFileRecord* record = RecordOf(file);
    if (!record) return -1;
    return record->kind == kArchiveKind ? TellInArchiveFile(&record->member)
                                        : TellPlainFile(record->plain);
}

int SeekArchiveFile(DataFileHandle file, int offset, int origin) {
    DataFileRecord* record = RecordOf(file);
    if (!record) return -1;
    return record->kind == kArchiveKind ? SeekInArchiveFile(&record->member, offset, origin)
                                        : SeekPlainFile(record->plain, offset, origin);
}

std::uint32_t ReadArchiveFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                              DataFileHandle file) {
    DataFileRecord* record = RecordOf(file);
    if (!record) return 0;
    if (record->kind == kPlainKind) return ReadPlainFile(buffer, elementSize, count, record->plain);
    // A member reads bytes; callers only test the result against 0.
    const std::uint64_t bytes = static_cast<std::uint64_t>(elementSize) * count;
    if (bytes > 0xFFFFFFFF) return 0;
    return ReadInArchiveFile(&record->member, buffer, static_cast<std::uint32_t>(bytes));
}

int IsArchiveFileEnd(DataFileHandle file) {
    DataFileRecord* record = RecordOf(file);
    if (!record) return -1;
    return record->kind == kArchiveKind ? IsInArchiveFileEnd(&record->member)
                                        : IsPlainFileEnd(record->plain);
}

int WaitArchiveFileIdle(DataFileHandle file) {
    DataFileRecord* record = RecordOf(file);
    if (!record) return -1;
    return record->kind == kArchiveKind ? ReadInArchiveWait(&record->member)
                                        : WaitPlainFileIdle(record->plain);
}

// The result of the plain call is not passed on; this always returns 0.
int ChangeArchiveCurrentDir(const char* path) {
    ChangePlainCurrentDir(path);
    return 0;
}

int QueryArchiveCurrentDir(char* buffer) {
    QueryCurrentDirInto(buffer, 256);
    return 0;
}

// Returns -1 on failure. In the archive case, the reference from FindArchiveForPath lasts as long
// as the find and is dropped by FindCloseArchiveFile. The find starts under the archive's own lock
// because its members share its state.
FindHandle FindFirstArchiveFile(const char* path, FindRecord* record) {
    auto* find = static_cast<DataFindRecord*>(QV_ALLOC_ZERO(sizeof(DataFindRecord)));
    if (!find) return -1;
    char inner[kFindNameSize];
    int archiveSlot = -1;
    if (FindArchiveForPath(path, &archiveSlot, nullptr, inner) == 0) {
        find->kind = kArchiveKind;
        find->archiveSlot = archiveSlot;
        {
            std::lock_guard hold(ArchiveSlotLock(archiveSlot));
            find->archiveFind = StartArchiveFind(ArchiveSlotState(archiveSlot), inner, record);
        }
        if (!find->archiveFind) {
            DropArchiveReference(archiveSlot);
            FreeTracked(find);
            return -1;
        }
    } else {
        find->kind = kPlainKind;
        find->plainFind = FindFirstPlainFile(path, record);
        if (find->plainFind == -1) {
            FreeTracked(find);
            return -1;
        }
    }
    return reinterpret_cast<FindHandle>(find);
}

int FindNextArchiveFile(FindHandle handle, FindRecord* record) {
    if (handle == -1 || handle == 0) return -1;
    auto* find = reinterpret_cast<DataFindRecord*>(handle);
    if (find->kind == kPlainKind) return FindNextPlainFile(find->plainFind, record);
    std::lock_guard hold(ArchiveSlotLock(find->archiveSlot));
    // Reads the current entry and then advances, both under the archive lock. A failed read
    // returns -1 without advancing.
    if (NextArchiveFindEntry(find->archiveFind, record) != 0) return -1;
    AdvanceArchiveFind(find->archiveFind);
    return 0;
}

int FindCloseArchiveFile(FindHandle handle) {
    if (handle == -1 || handle == 0) return -1;
    auto* find = reinterpret_cast<DataFindRecord*>(handle);
    if (find->kind == kPlainKind) {
        FindClosePlainFile(find->plainFind);
    } else {
        FreeArchiveFind(find->archiveFind);
        DropArchiveReference(find->archiveSlot);
    }
    FreeTracked(find);
    return 0;
}

// The handle is the PlainFile pointer itself, so these files take no table slot and are not
// counted.
DataFileHandle OpenPlainDataFile(const char* path, int cache, int third, int async) {
    return reinterpret_cast<DataFileHandle>(OpenPlainFile(path, cache, third, async));
}
int ClosePlainDataFile(DataFileHandle file) {
    return ClosePlainFile(PlainOf(file));
}
int TellPlainDataFile(DataFileHandle file) {
    return TellPlainFile(PlainOf(file));
}
int SeekPlainDataFile(DataFileHandle file, int offset, int origin) {
    return SeekPlainFile(PlainOf(file), offset, origin);
}
std::uint32_t ReadPlainDataFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                                DataFileHandle file) {
    return ReadPlainFile(buffer, elementSize, count, PlainOf(file));
}
int IsPlainDataFileEnd(DataFileHandle file) {
    return IsPlainFileEnd(PlainOf(file));
}
int WaitPlainDataFileIdle(DataFileHandle file) {
    return WaitPlainFileIdle(PlainOf(file));
}

int CountOpenDataFiles() {
    OpenFileTable& table = Files();
    std::lock_guard hold(table.lock);
    return table.count;
}
