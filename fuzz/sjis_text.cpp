// Fuzz target: Shift-JIS byte strings from anywhere (file names, typed text, log lines)
// through the byte-string utilities, the log's line-end conversion, the path separators and
// the code-page conversion both ways.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "system/base_util.h"
#include "system/log.h"

namespace {

// True when the last character of text[0, length) is a lead byte without its trail byte.
bool EndsInLoneLead(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length) i += IsSjisLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    return i > length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text(bytes.c_str());  // up to the first 0, as the library sees it
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);

    if (char* found = FindCharSjis(buffer.data(), '\\')) {
        if (*found != '\\' ||
            EndsInLoneLead(buffer.data(), static_cast<std::size_t>(found - buffer.data())))
            __builtin_trap();
    }
    UpperCaseSjis(buffer.data());
    if (std::strlen(buffer.data()) != text.size()) __builtin_trap();

    // The log converts line ends before it looks for a file; no start directory, no file.
    WriteLog(text.c_str());

    char small[17];
    FormatString(small, sizeof small, "%s", text.c_str());
    const std::size_t kept = std::strlen(small);
    if (kept > 16 || std::memcmp(small, text.data(), kept) != 0) __builtin_trap();
    // Cut only when it does not fit, and then never inside a two-byte character.
    if (text.size() <= 16 ? kept != text.size() : EndsInLoneLead(small, kept)) __builtin_trap();

    const std::string slashed = platform::SlashSeparators(bytes);
    if (slashed.size() != bytes.size()) __builtin_trap();
    platform::Utf8ToCp932(platform::Cp932ToUtf8(bytes));
    platform::Cp932ToUtf8(platform::Utf8ToCp932(bytes));
    return 0;
}
