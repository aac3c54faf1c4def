// Listing an archive directory with a wildcard pattern, and the path splitting and pattern
// matching it uses.
#include <cstring>
#include <string_view>

#include "platform/threads.h"
#include "system/alloc.h"
#include "system/files/archive.h"
#include "system/files/archive_bytes.h"
#include "system/base_util.h"
#include "system/files/file_time.h"

struct ArchiveFind {
    ArchiveState* state;
    // The name part of the find path, upper-cased, matched against each upper-cased entry name.
    char pattern[kFindNameSize];
    std::uint32_t directory;  // the ArchiveDirectory record searched
    // Position in the find's entry sequence, counting the dot entries first; the next
    // NextArchiveFindEntry call starts here.
    std::uint32_t index;
};

namespace {

// The directory record: the word at +4 is the parent (kArchiveNoParent at the root), +8 the entry
// count, +12 the offset of its first file header.
const unsigned char* Record(const ArchiveFind* find) {
    const ArchiveState* state = find->state;
    return state->directoryBlock + state->header.directoryTableOffset + find->directory;
}

bool IsRoot(const ArchiveFind* find) {
    return ReadLe32(Record(find) + 4) == kArchiveNoParent;
}

std::uint32_t TotalEntries(const ArchiveFind* find) {
    // A root with 5 entries lists 6 with ".", a subdirectory with 5 lists 7 with "." and "..".
    return ReadLe32(Record(find) + 8) + (IsRoot(find) ? 1 : 2);
}

void FillDots(const char* name, FindRecord* record) {
    std::memset(record, 0, sizeof *record);
    CopyString(record->name, name);
    record->directory = 1;
}

// Entry `index` of the find: ".", ".." below the root, then the directory's entries.
bool EntryAt(const ArchiveFind* find, std::uint32_t index, ArchiveFileHeader* header,
             const char** dots) {
    const std::uint32_t dotCount = IsRoot(find) ? 1 : 2;
    if (index < dotCount) {
        *dots = index == 0 ? "." : "..";
        return true;
    }
    *dots = nullptr;
    const std::uint32_t first = ReadLe32(Record(find) + 12);
    const std::uint32_t headerSize = ArchiveFileHeaderSize(find->state->header.version);
    *header = ReadArchiveFileHeaderAt(find->state, first + (index - dotCount) * headerSize);
    return true;
}

}  // namespace

// Each byte after a Shift-JIS lead is skipped, so a trail byte equal to '\' or '/' is not taken as
// a separator.
int SplitPathName(const char* path, char* name, char* directory) {
    std::size_t split = std::string_view::npos;
    const std::size_t length = std::strlen(path);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (IsSjisLead(byte) && i + 1 < length) {
            ++i;
            continue;
        }
        if (byte == '\\' || byte == '/' || byte == ':') split = i;
    }
    // "a/b:c.txt" splits at ':' (index 3), giving name "c.txt" and directory "a/b"; with no
    // separator the whole path is the name and the directory is empty.
    const std::size_t nameStart = split == std::string_view::npos ? 0 : split + 1;
    const std::size_t directoryLength = split == std::string_view::npos ? 0 : split;
    // Each part needs room for its terminator within kFindNameSize bytes.
    if (length - nameStart >= kFindNameSize || directoryLength >= kFindNameSize) return -1;
    if (name) {
        std::memcpy(name, path + nameStart, length - nameStart);
        name[length - nameStart] = 0;
    }
    if (directory) {
        std::memcpy(directory, path, directoryLength);
        directory[directoryLength] = 0;
    }
    return 0;
}

// Returns 0 on a match, -1 otherwise; bytes compare exactly, so callers upper-case both sides
// first.
int MatchWildcard(const char* name, const char* pattern) {
    const auto* n = reinterpret_cast<const unsigned char*>(name);
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    for (;;) {
        if (*p == 0 && *n == 0) return 0;
        if (*p == 0 || *n == 0) return -1;
        if (*p == '*') {
            while (*p == '*') ++p;
            // A trailing star accepts the rest of the name.
            if (*p == 0) return 0;
            // No backtracking: the star takes the shortest run up to the next pattern byte.
            while (*n != 0 && *n != *p) ++n;
            if (*n == 0) return -1;
            // "*.TXT" against "A.B.TXT" stops at the first '.', then compares "B.TXT" with "TXT"
            // and fails.
            ++n;
            ++p;
            continue;
        }
        if (*p == '?') {
            ++n;
            ++p;
            continue;
        }
        // A two-byte pattern character must match both bytes of the name.
        if (IsSjisLead(*p) && p[1] != 0) {
            if (n[0] != p[0] || n[1] != p[1]) return -1;
            n += 2;
            p += 2;
            continue;
        }
        if (*n != *p) return -1;
        ++n;
        ++p;
    }
}

// Returns the find placed on its first match, with record filled; null when the path does not
// split, allocation fails, the directory is not found or nothing matches.
ArchiveFind* StartArchiveFind(ArchiveState* state, const char* path, FindRecord* record) {
    char name[kFindNameSize];
    char directory[kFindNameSize];
    if (SplitPathName(path, name, directory) != 0) return nullptr;
    UpperCaseSjis(name);
    UpperCaseSjis(directory);
    auto* find = static_cast<ArchiveFind*>(QV_ALLOC_ZERO(sizeof(ArchiveFind)));
    if (!find) return nullptr;
    find->state = state;
    while (!FinishArchiveLoad(state)) platform::SleepMilliseconds(0);
    const std::uint32_t remembered = state->currentDirectory;
    // ChangeArchiveDirectory moves state->currentDirectory; it is borrowed to resolve the path and
    // then put back, so a find leaves the archive's current directory as it was.
    if (directory[0] != 0) {
        if (ChangeArchiveDirectory(state, directory, 0, nullptr) != 0) {
            state->currentDirectory = remembered;
            FreeTracked(find);
            return nullptr;
        }
    }
    find->directory = state->currentDirectory;
    state->currentDirectory = remembered;
    CopyString(find->pattern, name);
    if (NextArchiveFindEntry(find, record) != 0) {
        FreeTracked(find);
        return nullptr;
    }
    // The search stopped on the match without advancing, so this moves past it for the next call.
    find->index += 1;
    return find;
}

// Scans from index and stops on the first match without advancing, so AdvanceArchiveFind must come
// between calls; -1 once entries run out. A null record only tests for a match.
int NextArchiveFindEntry(ArchiveFind* find, FindRecord* record) {
    const std::uint32_t total = TotalEntries(find);
    for (; find->index < total; ++find->index) {
        ArchiveFileHeader header;
        const char* dots = nullptr;
        EntryAt(find, find->index, &header, &dots);
        char upper[kFindNameSize];
        if (dots) {
            CopyString(upper, dots);
        } else {
            // The name is cut to kFindNameSize - 1 bytes, passed through TruncateSjis and
            // upper-cased before matching.
            std::strncpy(upper, ArchiveEntryName(find->state, header), kFindNameSize - 1);
            upper[kFindNameSize - 1] = 0;
            TruncateSjis(upper, kFindNameSize - 1);
            UpperCaseSjis(upper);
        }
        if (MatchWildcard(upper, find->pattern) != 0) continue;
        if (!record) return 0;
        if (dots) {
            FillDots(dots, record);
            return 0;
        }
        std::memset(record, 0, sizeof *record);
        // The record keeps the name as stored, not upper-cased.
        std::strncpy(record->name, ArchiveEntryName(find->state, header), kFindNameSize - 1);
        TruncateSjis(record->name, kFindNameSize - 1);
        record->directory = (header.attributes & kArchiveAttributeDirectory) ? 1 : 0;
        // Only the low 32 bits are set, as archive sizes are 32-bit.
        record->sizeLow = header.size;
        FileTimeToDateTime(header.creationTime, record->creation);
        FileTimeToDateTime(header.writeTime, record->lastWrite);
        return 0;
    }
    return -1;
}

void AdvanceArchiveFind(ArchiveFind* find) {
    find->index += 1;
}

void FreeArchiveFind(ArchiveFind* find) {
    if (find) FreeTracked(find);
}
