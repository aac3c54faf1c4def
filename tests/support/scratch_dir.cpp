/*
 * Gives a test its own fresh temporary folder as the current directory, returning to the previous
 * directory and deleting the folder when it goes away. It also reads and writes whole files as raw
 * bytes, and splits a log into lines with each leading millisecond stamp masked, so that tests can
 * compare log lines from different runs.
 */
#include "tests/support/scratch_dir.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvtest {

ScratchDir::ScratchDir() {
    const char* root = std::getenv("QV_TEST_SCRATCH");
    std::filesystem::path base = root && *root ? root : "/tmp";
    std::filesystem::create_directories(base);
    std::string pattern = (base / "qvtest-XXXXXX").string();
    // mkdtemp writes the generated name over the trailing XXXXXX in pattern's own buffer, so
    // pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overloads keep the destructor from throwing. The directory is changed back
    // before the removal.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// For example, "1234:Start\r\nabc\r\n" gives "T:Start" and "abc"; a trailing CR LF adds no empty
// line. A line that is only digits, or whose digits are not followed by ':', stays as it is.
std::vector<std::string> ReadLogLinesMasked(const std::string& path) {
    std::string text = ReadFileBytes(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // When no CR LF follows, substr is given npos and takes the rest of the text.
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        if (digits > 0 && digits < line.size() && line[digits] == ':')
            line = "T:" + line.substr(digits + 1);
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

}  // namespace qvtest
