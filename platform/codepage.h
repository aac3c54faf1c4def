// Shift-JIS (code page 932) <-> UTF-8, for text that leaves the system: the log file, the
// window title, file names, the clipboard, and text typed in.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Bytes that do not convert become '?', one per undecodable byte (or character).
std::string Cp932ToUtf8(std::string_view sjis);
std::string Utf8ToCp932(std::string_view utf8);

// The Shift-JIS lead-byte test (0x81-0x9F, 0xE0-0xFC).
inline bool IsSjisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace platform
