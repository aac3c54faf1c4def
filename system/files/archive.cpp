// The reader of one archive: opening (from memory, by a whole-file background load, or
// streamed from the open file), checking, releasing, and walking its directories.
#include "system/files/archive.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/threads.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/files/archive_bytes.h"
#include "system/files/lz_decode.h"
#include "system/files/plain_file.h"
#include "system/log.h"

namespace {

// Work cap of the open-time check: entries looked at over all directories.
constexpr std::uint64_t kMaxCheckedEntries = 1u << 22;

// Reads an archive in one of three ways: from bytes the caller holds, by loading the whole file in
// the background, or streamed from the open file. Each open first unkeys the header with the key
// of the caller's string or, failing that, the fallback key, checks its fields against the size,
// then checks the whole directory block once so later walks can read records and names without
// bounds checks. The in-memory ways unkey the image in place; a background load is unkeyed by
// FinishArchiveLoad, which lookups and release reach through WaitForLoad. Lookups move
// currentDirectory through directory records and match names built by MakeArchiveName. A failed
// check logs its reason and keeps it in a thread-local for ArchiveOpenProblem.
bool HasMagic(const unsigned char* bytes) {
    return bytes[0] == 'Q' && bytes[1] == 'V';
}

// Fields are little-endian at fixed offsets after the two magic bytes: a 16-bit version at 2, then
// five 32-bit fields from offset 4 to 20.
ArchiveHeader ParseHeader(const unsigned char* bytes) {
    ArchiveHeader header;
    header.version = ReadLe16(bytes + 2);
    header.directoryBlockSize = ReadLe32(bytes + 4);
    header.dataStart = ReadLe32(bytes + 8);
    header.directoryBlockPosition = ReadLe32(bytes + 12);
    header.fileHeaderTableOffset = ReadLe32(bytes + 16);
    header.directoryTableOffset = ReadLe32(bytes + 20);
    return header;
}

// What the last failed open on this thread found wrong, for tools that name it.
thread_local const char* t_openProblem = nullptr;

// Logs the problem and records it in t_openProblem, which each open clears first, so
// ArchiveOpenProblem names the last failure on this thread.
int Broken(const char* what) {
    t_openProblem = what;
    return WriteLogFormat("アーカイブファイルが壊れています : %s", what);
}

// Unkeys a copy of the 24 stored header bytes with the key of the key string, or else with
// the fallback key; the key that gives the magic stays in `key`.
bool UnkeyHeader(const unsigned char stored[kArchiveHeaderSize], const char* keyString,
                 unsigned char key[kArchiveKeySize], unsigned char header[kArchiveHeaderSize]) {
    BuildArchiveKey(keyString, key);
    std::memcpy(header, stored, kArchiveHeaderSize);
    ApplyArchiveKey(kArchiveHeaderSize, header, 0, key);
    if (HasMagic(header)) return true;
    // The header is copied from `stored` again because ApplyArchiveKey changed the first copy in
    // place.
    BuildArchiveFallbackKey(key);
    std::memcpy(header, stored, kArchiveHeaderSize);
    ApplyArchiveKey(kArchiveHeaderSize, header, 0, key);
    return HasMagic(header);
}

// The header's own fields against the archive's size. -1 with a log line when they fail.
int CheckHeader(const ArchiveHeader& header, std::uint64_t fileSize) {
    if (header.version > kArchiveMaxVersion) return Broken("version");
    // Archives over 0x7FFFFFFF bytes are refused outright.
    if (fileSize > 0x7FFFFFFF) return Broken("file size");
    if (header.dataStart < kArchiveHeaderSize || header.dataStart > fileSize)
        return Broken("data start");
    // Summed in 64 bits, so a position near the top of the 32-bit range cannot wrap: 0xFFFFFF00
    // plus 0x200 would wrap to 0x100 in 32 bits and pass.
    if (header.directoryBlockPosition < kArchiveHeaderSize ||
        static_cast<std::uint64_t>(header.directoryBlockPosition) + header.directoryBlockSize >
            fileSize)
        return Broken("directory block range");
    if (header.fileHeaderTableOffset > header.directoryBlockSize)
        return Broken("file-header table offset");
    // The root record, at offset 0 of the directory table, must fit in the block.
    if (static_cast<std::uint64_t>(header.directoryTableOffset) + kArchiveDirectoryRecordSize >
        header.directoryBlockSize)
        return Broken("directory table offset");
    return 0;
}

// Compares without adding, so offset + size cannot overflow: offset 10 and size 5 against limit 12
// fail because 5 > 12 - 10.
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

// A stored name is a 16-bit unit count, a 16-bit check sum and 4 bytes per unit, followed by a
// 0-terminated string that must end inside the block.
int CheckName(const unsigned char* block, std::uint32_t blockSize, std::uint32_t nameOffset) {
    if (!Fits(nameOffset, 4, blockSize)) return Broken("name offset");
    const std::uint32_t units = ReadLe16(block + nameOffset);
    if (units == 0) return Broken("name length");
    const std::uint64_t written = nameOffset + 4ull + 4ull * units;
    // At least one byte must follow the units for the string's terminator to be searched for.
    if (written >= blockSize) return Broken("name length");
    if (!std::memchr(block + written, 0, blockSize - written)) return Broken("name end");
    return 0;
}

// Every directory reachable from the root (as child or parent), every entry header, name and
// data range inside the block and the file. The directories must form a tree: a directory
// entry that leads into the root or into a record another entry already leads into would make
// every walk over the tree loop (or grow without end), so the archive is refused.
int CheckDirectoryBlock(const ArchiveState* state) {
    const ArchiveHeader& header = state->header;
    const unsigned char* block = state->directoryBlock;
    const std::uint32_t blockSize = header.directoryBlockSize;
    const std::uint32_t headerSize = ArchiveFileHeaderSize(header.version);
    const std::uint64_t fileTable = header.fileHeaderTableOffset;
    const std::uint64_t dirTable = header.directoryTableOffset;

    // seen marks records already queued; entered starts with the root, so an entry leading into
    // the root is refused just like one leading into a record twice.
    std::unordered_set<std::uint32_t> seen{0};
    std::unordered_set<std::uint32_t> entered{0};  // records an entry leads into; the root
    std::vector<std::uint32_t> pending{0};
    std::uint64_t checked = 0;
    // Queues a record the first time it is reached, after checking that it fits in the block.
    auto reach = [&](std::uint32_t record) -> int {
        if (!Fits(dirTable + record, kArchiveDirectoryRecordSize, blockSize))
            return Broken("directory record offset");
        if (seen.insert(record).second) pending.push_back(record);
        return 0;
    };
    // The pending stack makes the walk depth-first; each record is looked at once.
    while (!pending.empty()) {
        const std::uint32_t record = pending.back();
        pending.pop_back();
        const unsigned char* dir = block + dirTable + record;
        // A directory record has its parent at 4, its entry count at 8 and its first entry's
        // offset in the file-header table at 12.
        const std::uint32_t parent = ReadLe32(dir + 4);
        const std::uint32_t count = ReadLe32(dir + 8);
        const std::uint32_t first = ReadLe32(dir + 12);
        // Parents are checked and visited but not counted as entered, since every child names its
        // parent.
        if (parent != kArchiveNoParent && reach(parent) != 0) return -1;
        // The count is widened before multiplying, so a huge count cannot wrap the entry range.
        if (!Fits(fileTable + first, static_cast<std::uint64_t>(count) * headerSize, blockSize))
            return Broken("directory entries");
        checked += count;
        // The total over all directories is capped, bounding the open-time work.
        if (checked > kMaxCheckedEntries) return Broken("entry count");
        for (std::uint32_t i = 0; i < count; ++i) {
            const ArchiveFileHeader entry = ReadArchiveFileHeaderAt(state, first + i * headerSize);
            if (CheckName(block, blockSize, entry.nameOffset) != 0) return -1;
            if (entry.attributes & kArchiveAttributeDirectory) {
                if (reach(entry.dataOffset) != 0) return -1;
                if (!entered.insert(entry.dataOffset).second)
                    return Broken("directory record entered twice");
                continue;
            }
            const bool stored = entry.packedSize == kArchiveStored;
            // A packed member must be at least as long as its LZ head.
            if (!stored && entry.packedSize < kArchiveLzHeadSize) return Broken("packed size");
            // No code unpacks more than kArchiveLzMaxExpansion bytes per byte: a larger size
            // cannot be true, and would only make the member's buffer huge.
            if (!stored &&
                entry.size > static_cast<std::uint64_t>(entry.packedSize - kArchiveLzHeadSize) *
                                 kArchiveLzMaxExpansion)
                return Broken("unpacked size");
            // Member data lies at dataStart plus the entry's offset and is checked against the
            // whole file, with the packed size for packed members.
            const std::uint64_t start =
                static_cast<std::uint64_t>(header.dataStart) + entry.dataOffset;
            if (!Fits(start, stored ? entry.size : entry.packedSize, state->fileSize))
                return Broken("data range");
        }
    }
    return 0;
}

// An opened archive has an image or a file; InitArchive clears both.
bool IsStateFree(const ArchiveState* state) {
    return !state->image && !state->file;
}

// Spins, yielding with a zero sleep, until no background load is pending; returns at once when
// none was started.
void WaitForLoad(ArchiveState* state) {
    while (!FinishArchiveLoad(state)) platform::SleepMilliseconds(0);
}

// record is a byte offset into the directory table, not an index.
const unsigned char* DirectoryRecord(const ArchiveState* state, std::uint32_t record) {
    return state->directoryBlock + state->header.directoryTableOffset + record;
}

bool NameEquals(const ArchiveState* state, std::uint32_t nameOffset,
                const ArchiveLookupName* name) {
    const unsigned char* stored = state->directoryBlock + nameOffset;
    // A name too long to be stored (units 0) never matches.
    if (name->units == 0) return false;
    if (ReadLe16(stored) != name->units || ReadLe16(stored + 2) != name->check) return false;
    // The units and the check sum must agree before the 4 * units name bytes are compared;
    // MakeArchiveName zero-fills the buffer past the name.
    return std::memcmp(stored + 4, name->name, 4u * name->units) == 0;
}

// The first entry of the current directory with or without the directory attribute whose
// name equals `name`; false when there is none.
bool FindEntry(const ArchiveState* state, const ArchiveLookupName* name, bool directory,
               ArchiveFileHeader* found) {
    // Searches the current directory only, entry by entry in stored order.
    const unsigned char* dir = DirectoryRecord(state, state->currentDirectory);
    const std::uint32_t count = ReadLe32(dir + 8);
    const std::uint32_t first = ReadLe32(dir + 12);
    const std::uint32_t headerSize = ArchiveFileHeaderSize(state->header.version);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ArchiveFileHeader entry = ReadArchiveFileHeaderAt(state, first + i * headerSize);
        const bool isDirectory = (entry.attributes & kArchiveAttributeDirectory) != 0;
        if (isDirectory != directory || !NameEquals(state, entry.nameOffset, name)) continue;
        if (found) *found = entry;
        return true;
    }
    return false;
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// Reads the header and the directory block of a backing file and checks them. 0 or -1.
int ReadDirectory(ArchiveState* state, PlainFile* file, const char* keyString) {
    unsigned char stored[kArchiveHeaderSize];
    unsigned char header[kArchiveHeaderSize];
    const unsigned char zeroKey[kArchiveKeySize] = {};
    if (ReadArchiveKeyed(0, stored, kArchiveHeaderSize, file, zeroKey) < 0) {
        return Broken("header");
    }
    // On success state->key holds whichever key gave the magic, and the directory block is read
    // with it.
    if (!UnkeyHeader(stored, keyString, state->key, header)) return Broken("magic");
    state->header = ParseHeader(header);
    if (CheckHeader(state->header, state->fileSize) != 0) return -1;
    // At least one byte, so that an empty block still has an address.
    const std::uint32_t blockSize = state->header.directoryBlockSize;
    state->directoryBlock = static_cast<unsigned char*>(QV_ALLOC(blockSize ? blockSize : 1));
    if (!state->directoryBlock) return -1;
    if (ReadArchiveKeyed(state->header.directoryBlockPosition, state->directoryBlock, blockSize,
                         file, state->key) < 0) {
        return Broken("directory block");
    }
    // The block is checked before the open succeeds, so every later walk can rely on it.
    return CheckDirectoryBlock(state);
}

void FreeBlock(ArchiveState* state) {
    if (state->directoryBlock) FreeTracked(state->directoryBlock);
    state->directoryBlock = nullptr;
}

}  // namespace

ArchiveFileHeader ReadArchiveFileHeaderAt(const ArchiveState* state, std::uint32_t offset) {
    // offset is relative to the file-header table.
    const unsigned char* p = state->directoryBlock + state->header.fileHeaderTableOffset + offset;
    ArchiveFileHeader header;
    header.nameOffset = ReadLe32(p);
    header.attributes = ReadLe32(p + 4);
    header.creationTime = ReadLe64(p + 8);
    header.accessTime = ReadLe64(p + 16);
    header.writeTime = ReadLe64(p + 24);
    header.dataOffset = ReadLe32(p + 32);
    header.size = ReadLe32(p + 36);
    // Version 1 headers have no packed size, so their members count as stored.
    header.packedSize = state->header.version >= 2 ? ReadLe32(p + 40) : kArchiveStored;
    return header;
}

const char* ArchiveEntryName(const ArchiveState* state, const ArchiveFileHeader& header) {
    const unsigned char* stored = state->directoryBlock + header.nameOffset;
    // The string after the name units, which CheckName made sure is 0-terminated inside the block.
    return reinterpret_cast<const char*>(stored + 4 + 4u * ReadLe16(stored));
}

int InitArchive(ArchiveState* state) {
    // Only zeroes; it frees nothing, so callers release buffers before it.
    std::memset(state, 0, sizeof *state);
    return 0;
}

int OpenArchiveFromMemory(ArchiveState* state, void* image, std::uint32_t size,
                          const char* keyString) {
    t_openProblem = nullptr;
    // The state must hold no open archive.
    if (!state || !IsStateFree(state)) return -1;
    if (!image || size < kArchiveHeaderSize) return Broken("header");
    auto* bytes = static_cast<unsigned char*>(image);
    unsigned char header[kArchiveHeaderSize];
    unsigned char key[kArchiveKeySize];
    if (!UnkeyHeader(bytes, keyString, key, header)) return Broken("magic");
    const ArchiveHeader parsed = ParseHeader(header);
    if (CheckHeader(parsed, size) != 0) return -1;

    // The caller's image is unkeyed in place and stays so while open; the directory block then
    // points into it.
    ApplyArchiveKey(size, bytes, 0, key);
    InitArchive(state);
    state->header = parsed;
    std::memcpy(state->key, key, sizeof key);
    state->image = bytes;
    state->directoryBlock = bytes + parsed.directoryBlockPosition;
    state->fileSize = size;
    // A failing directory check from here on needs the bytes keyed again, hence the second
    // ApplyArchiveKey below.
    if (CheckDirectoryBlock(state) != 0) {
        // The caller gets its bytes back as they were.
        ApplyArchiveKey(size, bytes, 0, key);
        InitArchive(state);
        return -1;
    }
    state->inMemory = 1;
    // callerOwned keeps ReleaseArchive from freeing the caller's image; it keys it again instead.
    state->callerOwned = 1;
    state->imageSize = size;
    return 0;
}

int OpenArchiveWhole(ArchiveState* state, const char* path, const char* keyString, int async) {
    t_openProblem = nullptr;
    if (!state || !IsStateFree(state)) return -1;
    PlainFile* file = OpenPlainFile(path, 0, 1, 1);
    if (!file) return -1;
    InitArchive(state);
    state->fileSize = PlainFileSize(file);
    state->imageSize = state->fileSize;
    // The image is at least one byte, like the directory block, so an empty file still has an
    // address.
    state->image =
        static_cast<unsigned char*>(QV_ALLOC_ZERO(state->imageSize ? state->imageSize : 1));
    // On failure the file, the image and any directory block are all let go and the state is
    // cleared.
    if (!state->image || ReadDirectory(state, file, keyString) != 0) {
        ClosePlainFile(file);
        if (state->image) FreeTracked(state->image);
        FreeBlock(state);
        InitArchive(state);
        return -1;
    }
    // The header and directory came from their own keyed reads; the whole file is then read from
    // its start into the image.
    SeekPlainFile(file, 0, 0);
    ReadPlainFile(state->image, state->imageSize, 1, file);  // returns at once
    state->loadingFile = file;
    state->loadPending = 1;
    state->inMemory = 1;
    // A synchronous open waits here, so the image is unkeyed before it returns.
    if (!async) WaitForLoad(state);
    return 0;
}

int FinishArchiveLoad(ArchiveState* state) {
    // Returns 1 when nothing is pending or the load has ended, well or badly, and 0 while the read
    // is still running.
    if (!state->loadPending) return 1;
    if (!WaitPlainFileIdle(state->loadingFile)) return 0;
    const std::uint32_t delivered = PlainFileBytesDelivered(state->loadingFile);
    ClosePlainFile(state->loadingFile);
    state->loadingFile = nullptr;
    state->loadPending = 0;
    // A byte count different from the size found at open fails the load; the image is left keyed.
    if (delivered != state->imageSize) {
        // The file changed under the load: its members cannot be trusted.
        state->loadFailed = 1;
        Broken("short read");
        return 1;
    }
    // Only a complete image is unkeyed.
    ApplyArchiveKey(state->imageSize, state->image, 0, state->key);
    return 1;
}

int OpenArchiveStreamed(ArchiveState* state, const char* path, const char* keyString) {
    t_openProblem = nullptr;
    if (!state || !IsStateFree(state)) return -1;
    PlainFile* file = OpenPlainFile(path, 0, 1, 1);
    if (!file) return -1;
    InitArchive(state);
    state->fileSize = PlainFileSize(file);
    // The streamed form keeps only the directory block in memory; members are read from `file`.
    if (ReadDirectory(state, file, keyString) != 0) {
        ClosePlainFile(file);
        FreeBlock(state);
        InitArchive(state);
        return -1;
    }
    state->file = file;
    return 0;
}

// Waits for a background load first; streamed archives and failed loads give null.
unsigned char* GetArchiveImage(ArchiveState* state) {
    WaitForLoad(state);
    // A load that came up short left the image keyed and incomplete: nothing to hand out.
    return state->inMemory && !state->loadFailed ? state->image : nullptr;
}

int ReleaseArchive(ArchiveState* state) {
    if (!state || IsStateFree(state)) return 0;
    WaitForLoad(state);
    // Three forms: a streamed archive closes its file and frees its block; an image allocated here
    // is freed with its block; a caller's image is keyed again and handed back as it came, its
    // block lying inside it.
    if (!state->inMemory) {
        ClosePlainFile(state->file);
        FreeBlock(state);
    } else if (!state->callerOwned) {
        FreeTracked(state->image);
        FreeBlock(state);
    } else {
        ApplyArchiveKey(state->imageSize, state->image, 0, state->key);
    }
    InitArchive(state);
    return 0;
}

int CloseArchive(ArchiveState* state) {
    ReleaseArchive(state);
    // ReleaseArchive leaves a state that holds no archive untouched; this clears it in every case.
    if (state) InitArchive(state);
    return 0;
}

// Builds the lookup form of one path element, up to a 0 or a separator: single bytes are
// upper-cased, two-byte characters kept, and every byte is added to a 16-bit check. Example: "abc"
// gives "ABC", check 65 + 66 + 67 = 198, units (3 + 4) / 4 = 1 and consumed 3; a 4-byte name gets
// 2 units, leaving room for a 0.
void MakeArchiveName(const char* element, ArchiveLookupName* name, int* consumed) {
    std::memset(name, 0, sizeof *name);
    int length = 0;
    std::uint16_t check = 0;
    bool tooLong = false;
    const auto* p = reinterpret_cast<const unsigned char*>(element);
    while (p[length] != 0 && !IsPathSeparator(static_cast<char>(p[length]))) {
        // A lead byte right before the terminator counts as one byte, so the walk never passes the
        // end.
        const int step = IsSjisLead(p[length]) && p[length + 1] != 0 ? 2 : 1;
        for (int i = 0; i < step; ++i) {
            unsigned char byte = p[length + i];
            if (step == 1 && byte >= 'a' && byte <= 'z')
                byte = static_cast<unsigned char>(byte - 32);
            // Bytes past kArchiveMaxNameBytes still count towards the check and the length.
            if (length + i < kArchiveMaxNameBytes) {
                name->name[length + i] = byte;
            } else {
                tooLong = true;
            }
            check = static_cast<std::uint16_t>(check + byte);
        }
        length += step;
    }
    name->check = check;
    // A name longer than any stored one can match nothing.
    name->units = tooLong ? 0 : static_cast<std::uint16_t>((length + 4) / 4);
    if (consumed) *consumed = length;
}

int EnterArchiveDirectory(const ArchiveLookupName* name, ArchiveState* state) {
    ArchiveFileHeader entry;
    if (!FindEntry(state, name, true, &entry)) return -1;
    // A directory entry's data offset is the record offset of that directory.
    state->currentDirectory = entry.dataOffset;
    return 0;
}

int ChangeArchiveDirectory(ArchiveState* state, const char* path, int restore,
                           ArchiveLookupName* lastName) {
    WaitForLoad(state);
    // ".", a lone separator and ".." are handled whole, without building a name.
    if (std::strcmp(path, ".") == 0) return 0;
    if (std::strcmp(path, "\\") == 0 || std::strcmp(path, "/") == 0) {
        state->currentDirectory = 0;
        return 0;
    }
    if (std::strcmp(path, "..") == 0) {
        const std::uint32_t parent = ReadLe32(DirectoryRecord(state, state->currentDirectory) + 4);
        // The root has no parent, so ".." there fails and leaves the directory unchanged.
        if (parent == kArchiveNoParent) return -1;
        state->currentDirectory = parent;
        return 0;
    }
    ArchiveLookupName name;
    int consumed = 0;
    MakeArchiveName(path, &name, &consumed);
    // A single element enters one directory; on failure the current directory is unchanged.
    if (path[consumed] == 0) {
        if (lastName) *lastName = name;
        return EnterArchiveDirectory(&name, state);
    }
    // Kept so that a failed walk with `restore` can go back; without restore it stays at the last
    // directory reached.
    const std::uint32_t remembered = state->currentDirectory;
    const char* p = path;
    for (;;) {
        MakeArchiveName(p, &name, &consumed);
        if (lastName) *lastName = name;
        // An empty element, as from a leading separator, goes to the root. Example: "\a\b" goes to
        // the root, then a, then b.
        if (consumed == 0) {
            state->currentDirectory = 0;  // a separator here: the root
        } else if (EnterArchiveDirectory(&name, state) != 0) {
            if (restore) state->currentDirectory = remembered;
            return -1;
        }
        p += consumed;
        // A trailing separator ends the walk: "a\" enters a and returns 0.
        if (*p == 0 || p[1] == 0) return 0;  // the end, or a separator that ends the path
        ++p;
    }
}

// Looks up a file's entry without moving currentDirectory, which is put back at the end. A walk
// that enters every element means the path names a directory, so nothing is found.
bool FindArchiveFileHeader(const char* path, ArchiveState* state, ArchiveFileHeader* header) {
    WaitForLoad(state);
    const std::uint32_t remembered = state->currentDirectory;
    ArchiveLookupName name;
    int consumed = 0;
    MakeArchiveName(path, &name, &consumed);
    bool found = false;
    if (path[consumed] == 0) {
        // A path with no separator is searched for in the current directory.
        found = FindEntry(state, &name, false, header);
    } else if (ChangeArchiveDirectory(state, path, 0, &name) != 0) {
        // The walk stopped: the last name tried is the file, in the directory reached.
        found = FindEntry(state, &name, false, header);
    }
    state->currentDirectory = remembered;
    return found;
}

// The text the last Broken call on this thread recorded, cleared to null as each open begins.
const char* ArchiveOpenProblem() {
    return t_openProblem;
}

int FindArchiveFileImage(ArchiveState* state, const char* path, std::uint32_t* offset,
                         std::uint32_t* size) {
    ArchiveFileHeader header;
    if (!FindArchiveFileHeader(path, state, &header)) return -1;
    // The offset counts from the start of the archive; the size is the entry's size field.
    if (offset) *offset = state->header.dataStart + header.dataOffset;
    if (size) *size = header.size;
    return 0;
}
