// Test fixtures for the file layer: trees of files made in code, written as archives or as
// folders, and the log of the test's scratch folder.
#pragma once

#include <string>
#include <vector>

#include "platform/codepage.h"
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

}  // namespace qvtest
