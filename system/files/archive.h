// The keyed archive format and the reader of one archive. An archive file holds, in order,
// a 24-byte header, the file data and a directory block (name table, file-header table,
// directory table); every byte of it is XORed with 12 key bytes by its file position.
// Used by the archive table and by the graphics subsystem's embedded archive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/files/file_functions.h"

struct PlainFile;

constexpr int kArchiveKeySize = 12;
constexpr std::uint32_t kArchiveHeaderSize = 24;
constexpr std::uint16_t kArchiveMaxVersion = 3;
constexpr std::uint32_t kArchiveDirectoryRecordSize = 16;
constexpr std::uint32_t kArchiveAttributeDirectory = 0x10;
constexpr std::uint32_t kArchiveStored = 0xFFFFFFFF;  // packed size of a member stored as is
constexpr std::uint32_t kArchiveNoParent = 0xFFFFFFFF;
constexpr int kArchiveMaxNameBytes = 1023;

inline std::uint32_t ArchiveFileHeaderSize(std::uint16_t version) {
    return version >= 2 ? 44 : 40;
}

struct ArchiveHeader {
    std::uint16_t version;
    std::uint32_t directoryBlockSize;
    std::uint32_t dataStart;
    std::uint32_t directoryBlockPosition;
    std::uint32_t fileHeaderTableOffset;  // from the start of the directory block
    std::uint32_t directoryTableOffset;
};

// One entry of a directory, as read from the file-header table.
struct ArchiveFileHeader {
    std::uint32_t nameOffset;
    std::uint32_t attributes;
    std::uint64_t creationTime;
    std::uint64_t accessTime;
    std::uint64_t writeTime;
    std::uint32_t dataOffset;  // a directory: its record's offset in the directory table
    std::uint32_t size;
    std::uint32_t packedSize;  // kArchiveStored, and always so before version 2
};

// Zeroed when free. Offsets point into the directory block, which open has checked whole.
struct ArchiveState {
    ArchiveHeader header;
    unsigned char* image;  // in memory: the unkeyed archive
    PlainFile* file;       // streamed: the backing file
    unsigned char* directoryBlock;
    std::uint32_t currentDirectory;  // offset of the current ArchiveDirectory record
    unsigned char key[kArchiveKeySize];
    int inMemory;
    int callerOwned;
    std::uint32_t imageSize;
    std::uint32_t fileSize;  // of the archive file, which every data range lies within
    int loadPending;
    int loadFailed;  // the background load delivered less than the file
    PlainFile* loadingFile;
};

// A name as the directory block stores it for lookups: upper-cased, zero-padded to whole
// 4-byte units, with its 16-bit byte sum. units 0 marks a name that can match nothing.
struct ArchiveLookupName {
    std::uint16_t units;
    std::uint16_t check;
    unsigned char name[kArchiveMaxNameBytes + 5];
};

// Keys.
void BuildArchiveKey(const char* keyString, unsigned char key[kArchiveKeySize]);
void BuildArchiveFallbackKey(unsigned char key[kArchiveKeySize]);
void ApplyArchiveKey(std::size_t count, void* data, std::uint64_t position,
                     const unsigned char key[kArchiveKeySize]);
// Reads `count` bytes at `position` (-1: the current one) as one element, waits for the file
// and unkeys them. Returns count, or -1 on a short or failed read.
std::int64_t ReadArchiveKeyed(std::int64_t position, void* destination, std::uint32_t count,
                              PlainFile* file, const unsigned char key[kArchiveKeySize]);

// Opening and releasing. Every open validates the header and the whole directory block
// against the archive's size and fails with a log line when they do not hold.
int InitArchive(ArchiveState* state);
int OpenArchiveFromMemory(ArchiveState* state, void* image, std::uint32_t size,
                          const char* keyString);
int OpenArchiveWhole(ArchiveState* state, const char* path, const char* keyString, int async);
int OpenArchiveStreamed(ArchiveState* state, const char* path, const char* keyString);
int FinishArchiveLoad(ArchiveState* state);
// Null for a streamed archive, and for a whole-file load that delivered less than the file.
unsigned char* GetArchiveImage(ArchiveState* state);
int ReleaseArchive(ArchiveState* state);
int CloseArchive(ArchiveState* state);

// Names and directories.
void MakeArchiveName(const char* element, ArchiveLookupName* name, int* consumed);
int EnterArchiveDirectory(const ArchiveLookupName* name, ArchiveState* state);
int ChangeArchiveDirectory(ArchiveState* state, const char* path, int restore,
                           ArchiveLookupName* lastName);
// The member's header; false when the path names no file of the archive.
bool FindArchiveFileHeader(const char* path, ArchiveState* state, ArchiveFileHeader* header);
int FindArchiveFileImage(ArchiveState* state, const char* path, std::uint32_t* offset,
                         std::uint32_t* size);
ArchiveFileHeader ReadArchiveFileHeaderAt(const ArchiveState* state, std::uint32_t offset);
// What the last open on this thread that found the archive broken named as the fault (the text
// of its log line), or null.
const char* ArchiveOpenProblem();
// The name of an entry as written when the archive was made.
const char* ArchiveEntryName(const ArchiveState* state, const ArchiveFileHeader& header);

// Finding.
struct ArchiveFind;
ArchiveFind* StartArchiveFind(ArchiveState* state, const char* path, FindRecord* record);
int NextArchiveFindEntry(ArchiveFind* find, FindRecord* record);
void AdvanceArchiveFind(ArchiveFind* find);
void FreeArchiveFind(ArchiveFind* find);
// Splits at the last '\', '/' or ':'. Both outputs hold 260 bytes; -1 when a part does not fit.
int SplitPathName(const char* path, char* name, char* directory);
int MatchWildcard(const char* name, const char* pattern);
