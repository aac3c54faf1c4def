// The plain-file back end: host files read directly on the caller's thread, or through a
// file-access thread of their own with an optional 128 KB read-ahead cache. Also the host
// find functions, the full-path builders and the temporary-file maker.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "system/files/file_functions.h"

struct PlainFile;

// cache: keep a read-ahead cache; async: reads return before the thread has done them. Either
// flag puts the file on a thread of its own. The third argument is not read. Null on failure.
PlainFile* OpenPlainFile(const char* path, int cache, int third, int async);
int ClosePlainFile(PlainFile* file);
int TellPlainFile(PlainFile* file);
// origin: 0 start, 1 current, 2 end. A position past the end is accepted; one before the
// start is refused (-1, position kept).
int SeekPlainFile(PlainFile* file, int offset, int origin);
// Whole elements read. An asynchronous read returns the elements asked for at once; the bytes
// the thread delivered are known from PlainFileBytesDelivered once the file is idle.
std::uint32_t ReadPlainFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                            PlainFile* file);
int IsPlainFileEnd(PlainFile* file);
// 1 when no command is pending; never waits.
int WaitPlainFileIdle(PlainFile* file);
// Bytes the last read delivered (thread mode: valid once the file is idle).
std::uint32_t PlainFileBytesDelivered(PlainFile* file);
std::uint32_t PlainFileSize(PlainFile* file);
// How many reads so far delivered less than they asked for. Waits until the file is idle
// (as posting the next command would), so a count taken before posting a background read
// and again once the file is idle tells whether any read in between came up short.
std::uint32_t PlainFileShortReads(PlainFile* file);
// Bytes the thread read ahead into the cache since it took the last command; never waits. A
// test waits for it to know that the next read finds the cache filled.
std::uint32_t PlainFileBytesReadAhead(PlainFile* file);

int ChangePlainCurrentDir(const char* path);
// Writes the current directory (Shift-JIS, backslash separators) into `buffer`, at most
// `limit` bytes with the 0; an empty string when it does not fit. Returns its length or 0.
int QueryCurrentDirInto(char* buffer, int limit);
int QueryPlainCurrentDir(char* buffer);

FindHandle FindFirstPlainFile(const char* pattern, FindRecord* record);
int FindNextPlainFile(FindHandle find, FindRecord* record);
int FindClosePlainFile(FindHandle find);

// Full-path builders (result: 260 bytes). 0, or -1 when the result would not fit (and, for
// MakeFullPath, on an empty element).
int MakeFullPath(const char* relative, char* result, const char* base);
int MakeFullPathUnc(const char* relative, char* result, const char* base);
int MakeUpperFullPath(const char* relative, char* result);

// A new empty file open for writing with a unique name; its full path (260 bytes) goes to
// `nameBuffer` when given. platform::kNoFile on failure.
platform::FileHandle CreateTempFile(char* nameBuffer);
