// The library log, "Log.txt" in the start directory: every start-up step and every failure,
// one time-stamped, tab-indented line each, copied to the debugger output.
#pragma once

#include <cstdarg>

int StartLogFile();
// Always returns -1, so that an error path can return its WriteLog call.
int WriteLog(const char* text);
// Formats into a 1024-byte buffer, appends a line feed and writes it; returns -1.
int WriteLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
int IndentLog();
int OutdentLog();
