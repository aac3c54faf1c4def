// Test fixtures for the file layer: trees of files made in code, written as archives or as
// folders, and the log of the test's scratch folder.
#pragma once

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "system/files/archive.h"
#include "system/files/archive_bytes.h"
#include "system/files/archive_writer.h"
#include "system/files/file_functions.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/support/scratch_dir.h"

namespace qvtest {

inline std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Bytes that pack well and bytes that do not.
inline std::vector<unsigned char> Compressible(std::size_t size, unsigned seed) {
    std::vector<unsigned char> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>("abcabcd"[(i + seed) % 7] + (i / 500) % 3);
    return data;
}

inline std::vector<unsigned char> Noise(std::size_t size, unsigned seed) {
    std::vector<unsigned char> data(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return data;
}

inline ArchiveWriterEntry File(const std::string& name, std::vector<unsigned char> data) {
    ArchiveWriterEntry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.writeTime = 132000000000000000ull;  // 2019
    entry.creationTime = 131000000000000000ull;
    return entry;
}

inline ArchiveWriterEntry Folder(const std::string& name,
                                 std::vector<ArchiveWriterEntry> children) {
    ArchiveWriterEntry entry;
    entry.name = name;
    entry.directory = true;
    entry.children = std::move(children);
    return entry;
}

inline void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes) {
    WriteFileBytes(hostPath, std::string(bytes.begin(), bytes.end()));
}

inline std::vector<unsigned char> ReadAll(DataFileHandle file) {
    std::vector<unsigned char> out;
    unsigned char buffer[777];
    for (;;) {
        const std::uint32_t got = ReadDataFile(buffer, 1, sizeof buffer, file);
        if (got == 0) break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

// The log goes to Log.txt of the current (scratch) folder.
inline void StartTestLog() {
    GetCurrentDirectoryThroughTable(&g_system.startDirectory);
    StartLogFile();
}

// True when Log.txt holds a line that ends with the (Shift-JIS) text, line feed dropped.
inline bool LogHasLine(const std::string& sjisText) {
    std::string wanted = platform::Cp932ToUtf8(sjisText);
    if (!wanted.empty() && wanted.back() == '\n') wanted.pop_back();
    for (const std::string& line : ReadLogLinesMasked("Log.txt")) {
        if (line.size() >= wanted.size() &&
            line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    }
    return false;
}

// Archives whose directory records are bent after writing, each with the fault the reader's
// open names in its log line ("アーカイブファイルが壊れています : " and this), or null when
// the reader opens it.
struct CraftedArchive {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* problem;
};

// Position of the file header of the entry written as `name` in the unkeyed version-3 archive
// `plain` (the writer puts the file-header table right before the directory table); 0 when
// there is none.
inline std::size_t EntryPosition(const std::vector<unsigned char>& plain, const std::string& name) {
    const std::uint32_t block = ReadLe32(plain.data() + 12);
    const std::uint32_t fileTable = block + ReadLe32(plain.data() + 16);
    const std::uint32_t dirTable = block + ReadLe32(plain.data() + 20);
    for (std::uint32_t at = fileTable; at + 44 <= dirTable; at += 44) {
        const unsigned char* stored = plain.data() + block + ReadLe32(plain.data() + at);
        if (name == reinterpret_cast<const char*>(stored + 4 + 4 * ReadLe16(stored))) return at;
    }
    return 0;
}

// Points the directory entry `from` at the directory record that the entry `to` leads into
// ("" for the root), or at the record offset `record` when `to` is null.
inline void BendEntry(std::vector<unsigned char>& plain, const std::string& from, const char* to,
                      std::uint32_t record = 0) {
    if (to) record = *to ? ReadLe32(plain.data() + EntryPosition(plain, to) + 32) : 0;
    const std::size_t at = EntryPosition(plain, from) + 32;
    for (int i = 0; i < 4; ++i) plain[at + i] = static_cast<unsigned char>(record >> (8 * i));
}

inline std::vector<CraftedArchive> CraftedArchives(const char* keyString) {
    ArchiveWriterOptions options;
    options.keyString = keyString;
    unsigned char key[kArchiveKeySize];
    BuildArchiveKey(keyString, key);
    auto make = [&](std::vector<ArchiveWriterEntry> children, auto bend) {
        std::vector<unsigned char> bytes = WriteArchive(Folder("", std::move(children)), options);
        ApplyArchiveKey(bytes.size(), bytes.data(), 0, key);
        bend(bytes);
        ApplyArchiveKey(bytes.size(), bytes.data(), 0, key);
        return bytes;
    };
    const auto file = [] { return File("f.txt", Bytes("inside")); };
    std::vector<CraftedArchive> crafted;
    crafted.push_back({"a folder leading back to the root",
                       make({Folder("loop", {file()}), File("top.txt", Bytes("top"))},
                            [](auto& b) { BendEntry(b, "loop", ""); }),
                       "directory record entered twice"});
    crafted.push_back({"two folders leading back to the root",
                       make({Folder("one", {}), Folder("two", {})},
                            [](auto& b) {
                                BendEntry(b, "one", "");
                                BendEntry(b, "two", "");
                            }),
                       "directory record entered twice"});
    crafted.push_back({"a folder that holds itself",
                       make({Folder("a", {Folder("self", {}), file()})},
                            [](auto& b) { BendEntry(b, "self", "a"); }),
                       "directory record entered twice"});
    crafted.push_back({"two folders pointing at each other",
                       make({Folder("a", {Folder("x", {file()})}), Folder("b", {Folder("y", {})})},
                            [](auto& b) {
                                BendEntry(b, "x", "b");
                                BendEntry(b, "y", "a");
                            }),
                       "directory record entered twice"});
    crafted.push_back({"a folder record past the block",
                       make({Folder("far", {file()})},
                            [](auto& b) {
                                const std::uint32_t rest =
                                    ReadLe32(b.data() + 4) - ReadLe32(b.data() + 20);
                                BendEntry(b, "far", nullptr, rest - 8);
                            }),
                       "directory record offset"});
    crafted.push_back(
        {"a folder record far past the block",
         make({Folder("far", {file()})}, [](auto& b) { BendEntry(b, "far", nullptr, 0xFFFFFFF0); }),
         "directory record offset"});
    // Byte 0x81 opens a double-byte character: the name swallows the separator after it.
    crafted.push_back(
        {"a folder name ending in a lead byte",
         make({Folder("d\x81", {file()}), File("top.txt", Bytes("top"))}, [](auto&) {}), nullptr});
    return crafted;
}

}  // namespace qvtest
