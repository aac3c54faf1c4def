// System paths -> host paths. The system names files with backslashes, in Shift-JIS and in
// any letter case ("Data\cnf.dat"); the host wants slashes, UTF-8 and exact case.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Backslash to slash, stepping over double-byte characters (a trail byte may be 0x5C).
// Works on Shift-JIS bytes and returns Shift-JIS bytes.
std::string SlashSeparators(std::string_view sjisPath);

// The whole translation: separators, Shift-JIS to UTF-8, and, when the exact path does not
// exist, a case-insensitive match component by component. Components that match nothing
// are kept as given, so a path to a file about to be created translates too.
std::string ToHostPath(std::string_view sjisPath);

// A host file or folder name (UTF-8) as the system sees it (Shift-JIS).
std::string FromHostName(std::string_view utf8Name);

}  // namespace platform
