// The archive table and the path lookup. One lock guards the table, the settings and the
// cache; each archive has a lock of its own for its state (see archive_member.cpp).
#include "system/files/archive_table.h"

#include <cstring>
#include <new>
#include <string>

#include "system/alloc.h"
#include "system/base_util.h"
#include "system/files/plain_file.h"

namespace {

// One open archive. `references` counts its holders: open members, finds and path lookups. A
// record whose count is below 1 is freed only by CloseUnusedArchives, never when the count reaches
// 0.
struct ArchiveRecord {
    int references;
    ArchiveState state;
    char path[kArchivePathSize];  // full path, upper-cased as the lookup built it
    // Separate from the table lock. ArchiveSlotLock hands it out, and callers take it around each
    // use of `state`.
    std::recursive_mutex lock;
};

// Built on first use as a function-local static in Table(). Every function here takes its
// recursive lock, so OpenArchiveSlot can call CloseUnusedArchives, and FindArchiveForPath can
// reach OpenArchiveSlot, while already holding it.
struct ArchiveTable {
    std::recursive_mutex lock;
    // Null marks a free slot. `count` tracks the non-null entries: OpenArchiveSlot raises it and
    // FreeRecord lowers it.
    ArchiveRecord* slots[kArchiveSlotCount] = {};
    int count = 0;
    // Settings
    char extension[kArchiveExtensionSize] = {};
    // 0 means no extension is set, and TryCandidate then uses "QVA".
    int extensionLength = 0;
    // When 0, archives open with a null key even if keyString still holds an earlier string.
    int keyStringOn = 0;
    // One byte beyond kArchiveKeyStringSize, so a string copied at full length still has room for
    // its terminator.
    char keyString[kArchiveKeyStringSize + 1] = {};
    // Lookup cache: the archive found last and the directory prefix it stands for.
    char cachePath[kArchivePathSize] = {};
    std::size_t cachePrefixLength = 0;  // 0: no cache
    // A hint for OpenArchiveSlot only. It counts only while that slot still holds cachePath, which
    // OpenArchiveSlot checks by comparing paths.
    int cacheSlot = -1;
};

ArchiveTable& Table() {
    static ArchiveTable table;
    return table;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The caller holds the table lock and passes an occupied slot. The record was placement-new'd into
// QV_ALLOC memory, so the destructor is run by hand before FreeTracked. The lookup cache is left
// as is; a later cached lookup still finds the archive by path.
void FreeRecord(ArchiveTable& table, int slot) {
    ArchiveRecord* record = table.slots[slot];
    ReleaseArchive(&record->state);
    record->~ArchiveRecord();
    FreeTracked(record);
    table.slots[slot] = nullptr;
    table.count -= 1;
}

// Tries the directory `directory` as an archive: directory + "." + extension.
int TryCandidate(ArchiveTable& table, const std::string& directory) {
    // With no extension set, the directory C:\GAME gives C:\GAME.QVA. A candidate of 256 or more
    // bytes is refused before opening because record paths live in 256-byte arrays. The hint -1
    // makes OpenArchiveSlot search the table by path first.
    std::string candidate = directory + ".";
    candidate += table.extensionLength > 0 ? table.extension : "QVA";
    if (candidate.size() >= kArchivePathSize) return -1;
    return OpenArchiveSlot(-1, candidate.c_str(), 0, 0);
}

}  // namespace

int ApplyArchiveExtension(const char* extension) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    const std::size_t length = extension ? std::strlen(extension) : 0;
    if (length > 0 && length < kArchiveExtensionSize) {
        // Copies the terminator too (length + 1). A null, empty or 64-plus-character extension
        // clears the setting instead of failing.
        std::memcpy(table.extension, extension, length + 1);
        table.extensionLength = static_cast<int>(length);
    } else {
        table.extension[0] = 0;
        table.extensionLength = 0;
    }
    return 0;
}

int ApplyArchiveKeyString(const char* keyString) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    if (!keyString) {
        table.keyStringOn = 0;
        return 0;
    }
    table.keyStringOn = 1;
    // strncpy writes no terminator when the source has 12 or more characters, so the next line
    // adds one. The key only affects archives opened after this, since OpenArchiveSlot reads it at
    // open time.
    std::strncpy(table.keyString, keyString, kArchiveKeyStringSize);
    table.keyString[kArchiveKeyStringSize] = 0;
    return 0;
}

int ChangeArchiveExtension(const char* extension) {
    return ApplyArchiveExtension(extension);
}
int ChangeArchiveKeyString(const char* keyString) {
    return ApplyArchiveKeyString(keyString);
}

// Frees every record without references and leaves referenced ones, so the count can stay above 0.
int CloseUnusedArchives() {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    for (int slot = 0; slot < kArchiveSlotCount; ++slot) {
        if (table.slots[slot] && table.slots[slot]->references < 1) FreeRecord(table, slot);
    }
    return 0;
}

int StartArchives() {
    return CloseUnusedArchives();
}
int EndArchives() {
    return CloseUnusedArchives();
}

// Searches in this order: the hint slot if it still holds exactly this path, then every slot by
// byte-for-byte (case-sensitive) path, then a free slot for a new open. Each success adds one
// reference.
int OpenArchiveSlot(int cachedSlot, const char* archivePath, int whole, int async) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    if (cachedSlot >= 0 && cachedSlot < kArchiveSlotCount && table.slots[cachedSlot] &&
        std::strcmp(table.slots[cachedSlot]->path, archivePath) == 0) {
        table.slots[cachedSlot]->references += 1;
        return cachedSlot;
    }
    // Remembers the last free slot seen in the scan, so a new archive usually needs no second
    // loop.
    int lastEmpty = -1;
    for (int slot = 0; slot < kArchiveSlotCount; ++slot) {
        ArchiveRecord* record = table.slots[slot];
        if (!record) {
            lastEmpty = slot;
            continue;
        }
        if (std::strcmp(record->path, archivePath) == 0) {
            record->references += 1;
            return slot;
        }
    }
    // lastEmpty was found before anything was freed, so after CloseUnusedArchives it is cleared
    // and the loop below searches again.
    if (table.count >= kArchiveSlotCount) {
        CloseUnusedArchives();
        if (table.count >= kArchiveSlotCount) return -1;
        lastEmpty = -1;
    }
    int slot = lastEmpty;
    for (int i = 0; slot < 0 && i < kArchiveSlotCount; ++i) {
        if (!table.slots[i]) slot = i;
    }
    if (slot < 0 || std::strlen(archivePath) >= kArchivePathSize) return -1;

    // Opens into a local state first, so a failed open or allocation leaves the table unchanged.
    ArchiveState state;
    InitArchive(&state);
    const char* key = table.keyStringOn ? table.keyString : nullptr;
    const int opened = whole ? OpenArchiveWhole(&state, archivePath, key, async)
                             : OpenArchiveStreamed(&state, archivePath, key);
    if (opened != 0) return -1;
    // The record holds a recursive_mutex, so it is built with placement new, and FreeRecord pairs
    // that with an explicit destructor call.
    void* memory = QV_ALLOC(sizeof(ArchiveRecord));
    if (!memory) {
        ReleaseArchive(&state);
        return -1;
    }
    auto* record = new (memory) ArchiveRecord;
    record->references = 1;
    record->state = state;
    CopyString(record->path, archivePath);
    table.slots[slot] = record;
    table.count += 1;
    return slot;
}

// Upper-cases and completes the path, then finds the first directory prefix, from the root down,
// that has an archive beside it. A hit adds one reference, which the caller drops with
// DropArchiveReference.
int FindArchiveForPath(const char* path, int* slotOut, char* archivePath, char* innerPath) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    char full[kFindNameSize];
    if (!path || MakeUpperFullPath(path, full) != 0) return -1;
    const std::size_t fullLength = std::strlen(full);

    int slot = -1;
    std::size_t prefixLength = table.cachePrefixLength;
    // The cached archive's path begins with the directory prefix it stands for.
    if (prefixLength > 0 && fullLength > prefixLength && IsSeparator(full[prefixLength]) &&
        std::memcmp(full, table.cachePath, prefixLength) == 0) {
        // Reopens by the cached path with the cached slot as the hint. If that archive was freed
        // in the meantime, it is opened again, possibly in another slot.
        slot = OpenArchiveSlot(table.cacheSlot, table.cachePath, 0, 0);
        if (slot < 0) return -1;
    } else {
        // Walk the path element by element, trying each directory prefix as an archive:
        // C:\GAME\RES\A.PNG tries C:, C:\GAME, C:\GAME\RES. A leading "\\" (network) or "\"
        // (the host root) begins the prefix.
        std::string prefix;
        bool separatorNeeded = false;
        std::size_t p = 0;
        if (IsSeparator(full[0]) && IsSeparator(full[1])) {
            prefix = "\\\\";
            p = 2;
        } else if (IsSeparator(full[0])) {
            // The single root separator is not put in the prefix; separatorNeeded adds a backslash
            // before the first element instead.
            separatorNeeded = true;
            p = 1;
        }
        for (;;) {
            std::size_t end = p;
            while (full[end] != 0 && !IsSeparator(full[end])) {
                // A Shift-JIS lead byte takes its trail byte with it, so a trail byte equal to a
                // backslash is not read as a separator. The full[end + 1] test keeps a lone lead
                // byte at the end from stepping past the terminator.
                end += IsSjisLead(static_cast<unsigned char>(full[end])) && full[end + 1] ? 2 : 1;
            }
            if (full[end] == 0 || end == p) return -1;  // the file name, or an empty element
            std::string directory = prefix;
            if (separatorNeeded) directory += '\\';
            directory.append(full + p, end - p);
            slot = TryCandidate(table, directory);
            if (slot >= 0) {
                // The inner path starts one byte past the prefix, skipping the separator: the
                // prefix C:\GAME leaves RES\A.PNG of C:\GAME\RES\A.PNG.
                prefixLength = directory.size();
                CopyString(table.cachePath, table.slots[slot]->path);
                table.cachePrefixLength = prefixLength;
                table.cacheSlot = slot;
                break;
            }
            prefix = directory;
            separatorNeeded = true;
            p = end + 1;
        }
    }
    if (slotOut) *slotOut = slot;
    if (archivePath) CopyString(archivePath, table.slots[slot]->path);
    if (innerPath) CopyString(innerPath, full + prefixLength + 1);
    return 0;
}

// Never frees anything. Out-of-range or empty slots are ignored.
void DropArchiveReference(int slot) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    if (slot < 0 || slot >= kArchiveSlotCount || !table.slots[slot]) return;
    if (table.slots[slot]->references > 0) table.slots[slot]->references -= 1;
}

// The slot must be in range and occupied, as it is while the caller holds a reference; that
// reference also keeps CloseUnusedArchives from freeing the record after the table lock is
// released.
ArchiveState* ArchiveSlotState(int slot) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    return &table.slots[slot]->state;
}

std::recursive_mutex& ArchiveSlotLock(int slot) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    return table.slots[slot]->lock;
}

int ArchiveSlotReferences(int slot) {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    if (slot < 0 || slot >= kArchiveSlotCount || !table.slots[slot]) return -1;
    return table.slots[slot]->references;
}

int CountOpenArchives() {
    ArchiveTable& table = Table();
    std::lock_guard hold(table.lock);
    return table.count;
}
