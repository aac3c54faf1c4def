// Where the sample set made once per test run lives, and reading its plain files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace qvtest
