// Writing archives in the format the archive reader reads. Used by the archive packer tool,
// the sample-data generator and the tests; the library itself never writes archives.
//
// Choices the format leaves to the writer:
// - the root directory has a file header of its own at offset 0 of the file-header table:
//   empty name, directory attribute, data offset 0 (the root record), size 0; no directory
//   lists it;
// - directories have size 0 and, from version 2, packed size 0xFFFFFFFF;
// - member data lies back to back from position 24 without padding; the directory block
//   follows at the next 4-byte boundary (zero fill); inside the block each name record is
//   zero-padded to 4 bytes, and the tables follow in the order names, file headers,
//   directories;
// - entries of a directory are sorted by their upper-cased names (then by the names as
//   written); directories are laid out breadth first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveWriterEntry {
    std::string name;  // Shift-JIS, as written
    bool directory = false;
    std::vector<unsigned char> data;
    std::uint64_t creationTime = 0;  // file times
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
    std::vector<ArchiveWriterEntry> children;
};

struct ArchiveWriterOptions {
    int version = 3;                  // 0 to 3; before 2 every member is stored
    const char* keyString = nullptr;  // the key of BuildArchiveKey (null: no key string)
    bool fallbackKey = false;         // key with the reader's fallback key instead
    bool pack = true;                 // LZ-pack members that get smaller (version 2 and up)
};

// The whole archive file for the tree below `root` (whose own name is not stored).
std::vector<unsigned char> WriteArchive(const ArchiveWriterEntry& root,
                                        const ArchiveWriterOptions& options);
