// Starting, pumping and ending the library, the library lock and the fatal exit.
#pragma once

int StartLibrary();
int PumpMessagesLocked();
int EndLibrary();

int StartLibraryCore();
int EndLibraryCore();

void LockLibrary();
void UnlockLibrary();

// Logs the text and a line feed, ends the library and the process with exit code -1.
[[noreturn]] void FatalExit(const char* text);
[[noreturn]] void FatalExitFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
