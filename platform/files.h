// Host file services under system (Shift-JIS, backslash) paths. Every name goes through the
// path translation of paths.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

bool RemoveFile(std::string_view sjisPath);
// Creates the file empty, replacing any file of that name.
bool CreateEmptyFile(std::string_view sjisPath);
// Opens (creating when missing), appends all bytes and closes; false when any step fails.
bool AppendToFile(std::string_view sjisPath, const void* data, std::size_t size);

// The current directory as a system path (Shift-JIS; host separators kept).
std::string GetCurrentDirectoryPath();
bool SetCurrentDirectoryPath(std::string_view sjisPath);
// Creates one folder; true when it exists afterwards.
bool CreateDirectoryPath(std::string_view sjisPath);

// ---------------------------------------------------------------------------------------------
// Open files. A file is a small integer handle; kNoFile means none.

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// How an opened file lets others in: shared readers, or nobody else (the reader thread's own
// open). Both are advisory locks between the library's own opens.
enum class FileShare { kRead, kNone };

// Opens an existing file for reading; kNoFile when it is missing, a folder, or (kNone) held
// open by another reader, or when it is held exclusively.
FileHandle OpenFileForRead(std::string_view sjisPath, FileShare share);
// Bytes read, which is fewer than asked only at the end of the file; -1 on an error.
std::int64_t ReadFile(FileHandle file, void* buffer, std::size_t size);
// Bytes written, fewer than asked when the disk refuses more; -1 on an error.
std::int64_t WriteFile(FileHandle file, const void* data, std::size_t size);
bool SeekFile(FileHandle file, std::uint64_t position);
// The file's size, -1 on an error.
std::int64_t FileSize(FileHandle file);
bool CloseFile(FileHandle file);

// A new empty file with a unique name beginning "tmp" in the temporary folder ($TMPDIR, else
// /tmp), open for writing and created atomically (mkstemp). The host path goes to `hostPath`
// when given. kNoFile on failure.
FileHandle CreateTempFile(std::string* hostPath);

// Replacing a file so that a kill or a power cut leaves under its name either the old file or
// the whole new one, never a part. The new contents go to a temporary file beside the target,
// named "<target name>.tmp" and six letters or digits, which its writer holds locked; making
// one first removes the stale ones of the same target (left by a writer that was killed, so no
// longer locked). Returns the file open for writing, its host path in `hostPath`; kNoFile on
// failure.
FileHandle CreateTempFileBeside(std::string_view sjisPath, std::string* hostPath);
// Flushes the temporary file to the disk, closes it, renames it over the target (system path
// `sjisTo`) and flushes the folder, so that the rename itself is on the disk. On any failure
// the temporary file is removed and the target is left as it was. Closes `file` either way.
bool CommitTempFileOver(FileHandle file, const std::string& hostTemp, std::string_view sjisTo);
// The whole of `data` as the new contents of the file at `sjisPath`, by the two calls above:
// the one call every save, replay, map and export goes through.
bool WriteFileAtomically(std::string_view sjisPath, const void* data, std::size_t size);
bool RemoveHostFile(const std::string& hostPath);

// ---------------------------------------------------------------------------------------------
// Times. A file time counts 100-nanosecond steps from 1601-01-01 UTC.

struct LocalDate {
    int year, month, day, hour, minute, second;
};
// The file time as a local date and time; all zero for a time before 1970 that the host
// cannot convert.
LocalDate FileTimeToLocalDate(std::uint64_t fileTime);
std::uint64_t UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds);

// ---------------------------------------------------------------------------------------------
// Finding files. A pattern is a system path whose last element may hold '*' and '?'; names
// compare ignoring ASCII case, as the system's file names do.

struct FindEntry {
    std::string name;  // Shift-JIS
    bool directory = false;
    std::uint64_t size = 0;
    std::uint64_t creationTime = 0;  // file times; creation is the birth time when known,
    std::uint64_t writeTime = 0;     // else the last change
};

struct FindState;
// The first matching entry, or null when nothing matches (the state is then freed).
FindState* FindFirstFile(std::string_view sjisPattern, FindEntry* entry);
bool FindNextFile(FindState* find, FindEntry* entry);
void FindClose(FindState* find);

}  // namespace platform
