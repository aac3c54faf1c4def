// Test helpers: a scratch folder of the test's own that becomes the current directory (the
// library writes Log.txt there), and reading files back.
#pragma once

#include <string>
#include <vector>

namespace qvtest {

class ScratchDir {
public:
    // Makes a fresh folder under $QV_TEST_SCRATCH (or /tmp) and changes into it.
    ScratchDir();
    // Changes back to where the test started and removes the folder.
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Log.txt split into lines (CR LF removed), with the "<ms>:" prefix replaced by "T:".
std::vector<std::string> ReadLogLinesMasked(const std::string& path);

}  // namespace qvtest

namespace qvtest {

// A UTF-8 literal (u8"...") as std::string, for comparing with text that left the system.
inline std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

}  // namespace qvtest
