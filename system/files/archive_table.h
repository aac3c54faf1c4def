// The table of open archives: an archive named after a directory, with the archive extension
// added, stands in for that directory. Keeps the extension and key-string settings, the
// lookup of a path's archive with its one-entry cache, and the reference counts.
#pragma once

#include <mutex>

#include "system/files/archive.h"

constexpr int kArchiveSlotCount = 512;
constexpr int kArchivePathSize = 256;
constexpr int kArchiveExtensionSize = 64;
constexpr int kArchiveKeyStringSize = 12;

// Settings, made before files are opened. Both return 0.
int ChangeArchiveExtension(const char* extension);
int ChangeArchiveKeyString(const char* keyString);
// A non-empty extension shorter than 64 characters, else the default "QVA".
int ApplyArchiveExtension(const char* extension);
// Null switches the key string off; a longer one keeps its first 12 characters.
int ApplyArchiveKeyString(const char* keyString);

int StartArchives();
int EndArchives();
int CloseUnusedArchives();

// The slot of the archive at `archivePath` (opened when no slot holds it yet) with one more
// reference; -1 when it cannot be opened or the table stays full.
int OpenArchiveSlot(int cachedSlot, const char* archivePath, int whole, int async);
// 0 when an archive holds the path's directory: its slot (with one reference added), and,
// when asked for, its path (256 bytes) and the inner path (260 bytes). -1 when none does.
int FindArchiveForPath(const char* path, int* slot, char* archivePath, char* innerPath);
// Drops one reference (never below 0). The archive stays open until CloseUnusedArchives.
void DropArchiveReference(int slot);

// The archive of a slot that the caller holds a reference to, and the lock that every use of
// its state takes (members of one archive share its backing file and current directory).
ArchiveState* ArchiveSlotState(int slot);
std::recursive_mutex& ArchiveSlotLock(int slot);

// For tests: the reference count of a slot (-1 when empty) and the number of used slots.
int ArchiveSlotReferences(int slot);
int CountOpenArchives();
