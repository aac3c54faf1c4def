// Host file services under system (Shift-JIS, backslash) paths. Every name goes through the
// path translation of paths.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

bool RemoveFile(std::string_view sjisPath);
// Creates the file empty, replacing any file of that name.
bool CreateEmptyFile(std::string_view sjisPath);
// Opens (creating when missing), appends all bytes and closes; false when any step fails.
bool AppendToFile(std::string_view sjisPath, const void* data, std::size_t size);

// The current directory as a system path (Shift-JIS; host separators kept).
std::string GetCurrentDirectoryPath();
bool SetCurrentDirectoryPath(std::string_view sjisPath);

}  // namespace platform
