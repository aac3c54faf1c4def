// Where the sample set made once per test run lives, and reading its plain files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/images/image_loader.h"
#include "pixels/graph_image.h"
#include "system/files/archive_table.h"
#include "system/files/memory_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/system/archive_fixture.h"

namespace qvtest {

// <build>/sampledata-set: the test program lives in <build>/tests.
inline std::filesystem::path SampleSetFolder() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "sampledata-set";
}

inline std::vector<unsigned char> ReadHostBytes(const std::filesystem::path& path) {
    const std::string text = ReadFileBytes(path.string());
    return std::vector<unsigned char>(text.begin(), text.end());
}

inline std::uint32_t Le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Reads the set's Resource archive through the game's own file layer (key "pelvo", extension
// "lhd"), from a copy in a scratch folder of the test's own.
class SampleSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestLog();  // Log.txt in the scratch folder
        ChangeArchiveKeyString("pelvo");
        ChangeArchiveExtension("lhd");
        // A copy of the archive in the scratch folder: the file layer's reader thread holds
        // the archive exclusively, so tests running side by side cannot share one file.
        std::filesystem::copy_file(SampleSetFolder() / "Resource.lhd", "Resource.lhd");
    }
    void TearDown() override { CloseUnusedArchives(); }
    ScratchDir scratch_;
};

// A member through the game's own file layer; empty when it cannot be opened.
inline std::vector<unsigned char> ReadMember(const std::string& path) {
    DataFileHandle file = OpenDataFile(path.c_str(), 0, 1, 0);
    if (file == 0) return {};
    std::vector<unsigned char> bytes = ReadAll(file);
    CloseDataFile(file);
    return bytes;
}

inline bool DecodePicture(const std::vector<unsigned char>& bytes, GraphImage* image) {
    StreamHandle stream = OpenMemoryStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const bool ok = stream && ReadGraphImageStream(QueryMemoryStreamOps(), stream, image) == 0;
    if (stream) CloseMemoryStream(stream);
    return ok;
}

}  // namespace qvtest
