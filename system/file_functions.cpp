// FIXME: only the directory operations of the file-function table exist so far; files,
// streams and archives arrive with the file layer.
#include "system/file_functions.h"

#include "platform/files.h"

int SetupFileFunctions() {
    return 0;
}

int FillStreamOpSets() {
    return 0;
}

int GetCurrentDirectoryThroughTable(std::string* sjisPath) {
    *sjisPath = platform::GetCurrentDirectoryPath();
    return sjisPath->empty() ? -1 : 0;
}

int SetCurrentDirectoryThroughTable(const char* sjisPath) {
    return platform::SetCurrentDirectoryPath(sjisPath) ? 0 : -1;
}
