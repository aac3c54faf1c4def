// Path translation. Case-insensitive matching folds ASCII letters only, as the system's own
// upper-casing does; double-byte characters compare exactly.
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/codepage.h"

namespace platform {
namespace {

// lstat, not stat: a symbolic link counts as present even when its target is missing, so it is
// never replaced by a case-insensitive match.
bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Bytes outside 'a'..'z' compare exactly, so only ASCII letters match across case: "DATA" equals
// "data", but UTF-8 sequences must be identical.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of `folder` whose name matches `name` ignoring case; empty when none does.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
    // An empty folder is the first component of a relative path, looked up in the working
    // directory.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    // The first match in readdir order wins, so when two entries differ only in case, which one is
    // taken depends on the directory.
    while (dirent* entry = ::readdir(dir)) {
        if (EqualIgnoringAsciiCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Empty components are dropped, so "a//b" comes back as "a/b". Each component is first tried
// exactly and the folder is read only on a miss.
std::string ResolveIgnoringCase(const std::string& path) {
    std::vector<std::string_view> parts;
    std::string_view rest(path);
    const bool absolute = !rest.empty() && rest.front() == '/';
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string resolved = absolute ? "/" : "";
    bool matching = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        std::string candidate = resolved + std::string(part);
        // "." and ".." are kept as given and never searched for.
        if (matching && part != "." && part != ".." && !Exists(candidate)) {
            std::string match = FindEntryIgnoringCase(resolved, part);
            if (!match.empty()) {
                candidate = resolved + match;
            } else {
                matching = false;  // Nothing below a missing folder can exist.
            }
        }
        resolved = candidate;
        if (i + 1 < parts.size()) resolved += '/';
    }
    // The trailing slash is put back: "data/" gives parts {"data"}, resolves to "Data", then
    // "Data/". A lone "/" already resolved to "/" and is not doubled.
    if (path.size() > 1 && path.back() == '/') resolved += '/';
    return resolved;
}

}  // namespace

// A lead byte takes its trail byte along unchanged, so a trail byte of 0x5C is never turned into a
// separator. A lead byte that ends the string is copied as a single byte.
std::string SlashSeparators(std::string_view sjisPath) {
    std::string out;
    out.reserve(sjisPath.size());
    for (size_t i = 0; i < sjisPath.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(sjisPath[i]);
        if (IsSjisLeadByte(byte) && i + 1 < sjisPath.size()) {
            out.push_back(sjisPath[i]);
            out.push_back(sjisPath[++i]);
            continue;
        }
        out.push_back(byte == '\\' ? '/' : sjisPath[i]);
    }
    return out;
}

// An empty path is returned as it is. An existing exact path costs one lstat, and folders are read
// only when it is missing.
std::string ToHostPath(std::string_view sjisPath) {
    std::string host = Cp932ToUtf8(SlashSeparators(sjisPath));
    if (host.empty() || Exists(host)) return host;
    return ResolveIgnoringCase(host);
}

std::string FromHostName(std::string_view utf8Name) {
    return Utf8ToCp932(utf8Name);
}

}  // namespace platform
