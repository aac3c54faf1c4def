// The file-function table every library file access goes through, the public data-file
// entries that forward to it, and the stream-operation sets.
#pragma once

#include <cstdint>
#include <string>

#include "system/files/stream.h"

// What the table's open returns: with the archive-aware set 0xF0000000 | slot of the open-file
// table, with the plain set the plain-file record itself. 0 means failure.
using DataFileHandle = std::uintptr_t;
// What the table's find-first returns; -1 when nothing was found.
using FindHandle = std::intptr_t;

constexpr int kFindNameSize = 260;

// One entry of a find.
struct FindRecord {
    char name[kFindNameSize];  // 0-terminated; inside an archive the name as written
    std::uint32_t directory;   // 1 for a directory
    std::uint32_t sizeLow;
    std::uint32_t sizeHigh;  // 0 inside an archive
    int creation[6];         // local year, month, day, hour, minute, second
    int lastWrite[6];
};

struct FileFunctionTable {
    DataFileHandle (*open)(const char* path, int cache, int third, int async);
    int (*close)(DataFileHandle file);
    int (*tell)(DataFileHandle file);
    int (*seek)(DataFileHandle file, int offset, int origin);
    std::uint32_t (*read)(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                          DataFileHandle file);
    int (*isEnd)(DataFileHandle file);   // -1 at the end, else 0
    int (*isIdle)(DataFileHandle file);  // 1 when nothing is pending; never waits
    int (*setCurrentDir)(const char* path);
    int (*getCurrentDir)(char* buffer);  // buffer of 260 bytes
    FindHandle (*findFirst)(const char* path, FindRecord* record);
    int (*findNext)(FindHandle find, FindRecord* record);
    int (*findClose)(FindHandle find);
};

// With a table: copies its twelve operations. Without: the plain set when archives are
// switched off (g_preStart.archivesOff), else the archive-aware set. Returns 0.
int SetupFileFunctions(const FileFunctionTable* table);
int SetupFileFunctions();
// The table in use (the archive-aware set until SetupFileFunctions says otherwise).
const FileFunctionTable* QueryFileFunctions();
const FileFunctionTable* QueryArchiveFileFunctions();
const FileFunctionTable* QueryPlainFileFunctions();

// Fills the data-file and memory stream-operation sets. Returns 0.
int FillStreamOpSets();

// The table's get- and set-directory operations.
int GetCurrentDirectoryThroughTable(std::string* sjisPath);
int SetCurrentDirectoryThroughTable(const char* sjisPath);

// Forward to slots 0 to 6 of the table. Every caller opens with cache 0, third 1, async 0.
DataFileHandle OpenDataFile(const char* path, int cache, int third, int async);
int CloseDataFile(DataFileHandle file);
int TellDataFile(DataFileHandle file);
int SeekDataFile(DataFileHandle file, int offset, int origin);
std::uint32_t ReadDataFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                           DataFileHandle file);
int IsDataFileEnd(DataFileHandle file);
int IsDataFileIdle(DataFileHandle file);
