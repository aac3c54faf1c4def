// The two file-function sets: the archive-aware set over the 512-slot open-file table, and the
// plain set straight over plain files.
#pragma once

#include "system/files/file_functions.h"

constexpr int kDataFileSlotCount = 512;
constexpr DataFileHandle kDataFileHandleTag = 0xF0000000;

// Archive-aware set.
DataFileHandle OpenArchiveFile(const char* path, int cache, int third, int async);
int CloseArchiveFile(DataFileHandle file);
int TellArchiveFile(DataFileHandle file);
int SeekArchiveFile(DataFileHandle file, int offset, int origin);
std::uint32_t ReadArchiveFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                              DataFileHandle file);
int IsArchiveFileEnd(DataFileHandle file);
int WaitArchiveFileIdle(DataFileHandle file);
int ChangeArchiveCurrentDir(const char* path);
int QueryArchiveCurrentDir(char* buffer);
FindHandle FindFirstArchiveFile(const char* path, FindRecord* record);
int FindNextArchiveFile(FindHandle find, FindRecord* record);
int FindCloseArchiveFile(FindHandle find);

// Plain set: the handle is the PlainFile record.
DataFileHandle OpenPlainDataFile(const char* path, int cache, int third, int async);
int ClosePlainDataFile(DataFileHandle file);
int TellPlainDataFile(DataFileHandle file);
int SeekPlainDataFile(DataFileHandle file, int offset, int origin);
std::uint32_t ReadPlainDataFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                                DataFileHandle file);
int IsPlainDataFileEnd(DataFileHandle file);
int WaitPlainDataFileIdle(DataFileHandle file);

// For tests: slots of the open-file table in use.
int CountOpenDataFiles();
