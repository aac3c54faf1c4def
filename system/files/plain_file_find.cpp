// Finding host files, and the find record they fill.
#include <cstring>

#include "system/base_util.h"
#include "system/files/file_time.h"
#include "system/files/plain_file.h"

namespace {

// Clears the whole record first, so fields left unset, such as the sizes and dates of "." and
// "..", read as zero. The 64-bit size is split into two halves: 0x100000005 gives sizeHigh 1 and
// sizeLow 5.
void FillFindRecord(const platform::FindEntry& entry, FindRecord* record) {
    std::memset(record, 0, sizeof *record);
    // Names longer than the record are cut, never in the middle of a double-byte character.
    std::strncpy(record->name, entry.name.c_str(), kFindNameSize - 1);
    TruncateSjis(record->name, kFindNameSize - 1);
    const bool dots = entry.name == "." || entry.name == "..";
    record->directory = entry.directory ? 1 : 0;
    if (dots) return;  // "." and ".." carry size 0 and zero dates
    record->sizeLow = static_cast<std::uint32_t>(entry.size);
    record->sizeHigh = static_cast<std::uint32_t>(entry.size >> 32);
    FileTimeToDateTime(entry.creationTime, record->creation);
    FileTimeToDateTime(entry.writeTime, record->lastWrite);
}

}  // namespace

// The handle is the platform's find state itself, cast to FindHandle. A null pattern or no first
// match gives -1. A null record still opens the search.
FindHandle FindFirstPlainFile(const char* pattern, FindRecord* record) {
    if (!pattern) return -1;
    platform::FindEntry entry;
    platform::FindState* find = platform::FindFirstFile(pattern, &entry);
    if (!find) return -1;
    if (record) FillFindRecord(entry, record);
    return reinterpret_cast<FindHandle>(find);
}

int FindNextPlainFile(FindHandle find, FindRecord* record) {
    // Both -1, which FindFirstPlainFile returns on failure, and 0 are refused before the cast.
    if (find == -1 || find == 0) return -1;
    platform::FindEntry entry;
    if (!platform::FindNextFile(reinterpret_cast<platform::FindState*>(find), &entry)) return -1;
    if (record) FillFindRecord(entry, record);
    return 0;
}

int FindClosePlainFile(FindHandle find) {
    if (find == -1 || find == 0) return -1;
    platform::FindClose(reinterpret_cast<platform::FindState*>(find));
    return 0;
}
