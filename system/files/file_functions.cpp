// The file-function table, the public data-file entries and the two stream-operation sets.
#include "system/files/file_functions.h"

#include "system/files/data_file.h"
#include "system/files/memory_stream.h"
#include "system/files/plain_file.h"
#include "system/system_state.h"

namespace {

// Entries are positional and follow the order of FileFunctionTable's members.
constexpr FileFunctionTable kArchiveSet = {
    OpenArchiveFile,        CloseArchiveFile,     TellArchiveFile,     SeekArchiveFile,
    ReadArchiveFile,        IsArchiveFileEnd,     WaitArchiveFileIdle, ChangeArchiveCurrentDir,
    QueryArchiveCurrentDir, FindFirstArchiveFile, FindNextArchiveFile, FindCloseArchiveFile,
};

constexpr FileFunctionTable kPlainSet = {
    OpenPlainDataFile,    ClosePlainDataFile, TellPlainDataFile,     SeekPlainDataFile,
    ReadPlainDataFile,    IsPlainDataFileEnd, WaitPlainDataFileIdle, ChangePlainCurrentDir,
    QueryPlainCurrentDir, FindFirstPlainFile, FindNextPlainFile,     FindClosePlainFile,
};

// These call through the current table, so file streams follow whichever set SetupFileFunctions
// chose.
constexpr StreamOps kFileStreamOps = {TellDataFile,  SeekDataFile,   ReadDataFile,
                                      IsDataFileEnd, IsDataFileIdle, CloseDataFile};

constexpr StreamOps kMemoryStreamOps = {TellMemoryStream,  SeekMemoryStream,   ReadMemoryStream,
                                        IsMemoryStreamEnd, IsMemoryStreamIdle, CloseMemoryStream};

struct FileFunctionState {
    // Starts with the archive-aware set until SetupFileFunctions runs.
    FileFunctionTable table = kArchiveSet;
    StreamOps fileStreams = kFileStreamOps;
    StreamOps memoryStreams = kMemoryStreamOps;
};

// Set at start-up on the main thread before any other thread reads files.
FileFunctionState g_files;

}  // namespace

// Stores a copy of a given table. Null picks the plain set only when g_preStart.archivesOff is
// exactly 1; any other value picks the archive-aware set.
int SetupFileFunctions(const FileFunctionTable* table) {
    if (table) {
        g_files.table = *table;
    } else {
        g_files.table = g_preStart.archivesOff == 1 ? kPlainSet : kArchiveSet;
    }
    return 0;
}

int SetupFileFunctions() {
    return SetupFileFunctions(nullptr);
}

const FileFunctionTable* QueryFileFunctions() {
    return &g_files.table;
}
const FileFunctionTable* QueryArchiveFileFunctions() {
    return &kArchiveSet;
}
const FileFunctionTable* QueryPlainFileFunctions() {
    return &kPlainSet;
}

// Puts both stream sets back to their built-in functions.
int FillStreamOpSets() {
    g_files.fileStreams = kFileStreamOps;
    g_files.memoryStreams = kMemoryStreamOps;
    return 0;
}

const StreamOps* QueryFileStreamOps() {
    return &g_files.fileStreams;
}
const StreamOps* QueryMemoryStreamOps() {
    return &g_files.memoryStreams;
}

int GetCurrentDirectoryThroughTable(std::string* sjisPath) {
    // Zeroed, so a callee that writes nothing leaves an empty string, which counts as failure.
    char buffer[kFindNameSize] = {};
    g_files.table.getCurrentDir(buffer);
    *sjisPath = buffer;
    return sjisPath->empty() ? -1 : 0;
}

int SetCurrentDirectoryThroughTable(const char* sjisPath) {
    return g_files.table.setCurrentDir(sjisPath);
}

// Each call below goes through the table chosen at start-up.
DataFileHandle OpenDataFile(const char* path, int cache, int third, int async) {
    return g_files.table.open(path, cache, third, async);
}
int CloseDataFile(DataFileHandle file) {
    return g_files.table.close(file);
}
int TellDataFile(DataFileHandle file) {
    return g_files.table.tell(file);
}
int SeekDataFile(DataFileHandle file, int offset, int origin) {
    return g_files.table.seek(file, offset, origin);
}
std::uint32_t ReadDataFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                           DataFileHandle file) {
    return g_files.table.read(buffer, elementSize, count, file);
}
int IsDataFileEnd(DataFileHandle file) {
    return g_files.table.isEnd(file);
}
int IsDataFileIdle(DataFileHandle file) {
    return g_files.table.isIdle(file);
}
