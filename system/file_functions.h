// The file-function table every library file access goes through, and the stream sets.
#pragma once

#include <string>

// Fills the table with the default (archive-aware) set.
int SetupFileFunctions();
// Fills the data-file and memory stream-operation sets.
int FillStreamOpSets();
// The table's get- and set-directory operations.
int GetCurrentDirectoryThroughTable(std::string* sjisPath);
int SetCurrentDirectoryThroughTable(const char* sjisPath);
