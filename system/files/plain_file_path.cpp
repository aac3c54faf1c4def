// Full-path builders, the current directory as the system sees it, and temporary files.
// System paths use backslashes; a host path such as /home/a becomes \home\a, whose root has
// no drive letter.
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "system/base_util.h"
#include "system/files/plain_file.h"

namespace {

// kFull refuses empty elements and has no network root. kUnc and kUpper take a doubled leading
// separator as a single backslash root. kUnc takes only a backslash as a single root, and kUpper
// upper-cases the finished path.
enum class PathKind { kFull, kUnc, kUpper };

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Host separators to backslashes, stepping over double-byte characters.
std::string ToSystemSeparators(const std::string& path) {
    std::string out = path;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The trail byte is stepped over unexamined; a lead byte at the very end is checked as a
        // plain character.
        if (IsSjisLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (out[i] == '/') out[i] = '\\';
    }
    return out;
}

// The drive of a base ("C:"), or nothing for a base that starts at the host root.
std::string DriveOf(const std::string& base) {
    if (base.size() >= 2 && base[1] == ':') return base.substr(0, 2);
    return {};
}

// ".." : cut the result at its last separator, but never past a drive's ':'.
void RemoveLastElement(std::string& out) {
    // For example, "C:\a\b" becomes "C:\a", "C:\a" becomes "C:", and "C:" stays as it is. A string
    // with neither a separator nor a colon becomes empty.
    std::size_t lastSeparator = std::string::npos;
    std::size_t lastColon = std::string::npos;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (IsSjisLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (IsSeparator(out[i])) lastSeparator = i;
        if (out[i] == ':') lastColon = i;
    }
    if (lastSeparator != std::string::npos &&
        (lastColon == std::string::npos || lastSeparator > lastColon)) {
        out.resize(lastSeparator);
    } else if (lastColon != std::string::npos) {
        out.resize(lastColon + 1);
    } else {
        out.clear();
    }
}

// Trace for kFull with base "C:\a\b" and relative "..\x": there is no root or drive, so out starts
// as the base. The ".." element cuts it to "C:\a", and "x" at the terminator gives "C:\a\x".
// result is emptied first, so a failure leaves an empty string.
int BuildFullPath(const char* relative, char* result, const std::string& base, PathKind kind) {
    result[0] = 0;
    std::string out;
    // A null relative path yields the base itself.
    if (!relative) {
        out = base;
    } else {
        const char* p = relative;
        const bool networkRoot = kind != PathKind::kFull && IsSeparator(p[0]) && p[1] == p[0];
        const bool singleRoot = kind == PathKind::kUnc ? p[0] == '\\' : IsSeparator(p[0]);
        if (networkRoot) {
            out = "\\";
            p += 2;
        } else if (singleRoot) {
            out = DriveOf(base);
            p += 1;
        } else if (p[0] != 0 && p[1] == ':') {
            out = {p[0], p[1]};  // drive letter and colon
            p += 2;
            if (IsSeparator(*p)) ++p;
        } else {
            out = base;
            while (!out.empty() && IsSeparator(out.back())) out.pop_back();
        }
        std::string element;
        for (;;) {
            const char c = *p;
            if (c == 0 || IsSeparator(c)) {
                // A trailing separator leaves an empty last element, which is simply not added,
                // even for kFull.
                if (c == 0) {
                    if (!element.empty()) out += "\\" + element;
                    break;
                }
                if (element.empty()) {
                    // An empty element in the middle, as in "a\\b", makes kFull fail; the other
                    // kinds skip it.
                    if (kind == PathKind::kFull) return -1;
                } else if (element == "..") {
                    RemoveLastElement(out);
                } else if (element != ".") {
                    out += "\\" + element;
                }
                element.clear();
                ++p;
                continue;
            }
            // Both bytes of a double-byte character go into the element together, so a trail byte
            // that equals a backslash is not read as a separator.
            if (IsSjisLead(static_cast<unsigned char>(c)) && p[1] != 0) {
                element.append(p, 2);
                p += 2;
                continue;
            }
            element += c;
            ++p;
        }
    }
    // The terminator must fit as well, so the path can hold at most kFindNameSize - 1 characters.
    if (out.size() >= kFindNameSize) return -1;
    std::memcpy(result, out.c_str(), out.size() + 1);
    if (kind == PathKind::kUpper) UpperCaseSjis(result);
    return 0;
}

std::string TableCurrentDirectory() {
    char buffer[kFindNameSize] = {};
    const FileFunctionTable* table = QueryFileFunctions();
    // A current directory installed in the file-function table takes precedence over the host's.
    if (table && table->getCurrentDir) {
        table->getCurrentDir(buffer);
    } else {
        QueryPlainCurrentDir(buffer);
    }
    return buffer;
}

}  // namespace

int ChangePlainCurrentDir(const char* path) {
    return path && platform::SetCurrentDirectoryPath(path) ? 1 : 0;
}

int QueryCurrentDirInto(char* buffer, int limit) {
    if (!buffer || limit <= 0) return 0;
    const std::string path = ToSystemSeparators(platform::GetCurrentDirectoryPath());
    // limit counts the terminator: a 10-character path needs a limit of 11.
    if (path.empty() || static_cast<int>(path.size()) + 1 > limit) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<int>(path.size());
}

int QueryPlainCurrentDir(char* buffer) {
    return QueryCurrentDirInto(buffer, kFindNameSize);
}

int MakeFullPath(const char* relative, char* result, const char* base) {
    return BuildFullPath(relative, result, base ? base : TableCurrentDirectory(), PathKind::kFull);
}

int MakeFullPathUnc(const char* relative, char* result, const char* base) {
    return BuildFullPath(relative, result, base ? base : TableCurrentDirectory(), PathKind::kUnc);
}

// The base is always the host's current directory, not the table's, and it is upper-cased before
// the path is built.
int MakeUpperFullPath(const char* relative, char* result) {
    char current[kFindNameSize] = {};
    QueryPlainCurrentDir(current);
    UpperCaseSjis(current);
    return BuildFullPath(relative, result, current, PathKind::kUpper);
}

platform::FileHandle CreateTempFile(char* nameBuffer) {
    std::string hostPath;
    const platform::FileHandle file = platform::CreateTempFile(&hostPath);
    if (file == platform::kNoFile) return platform::kNoFile;
    const std::string system = ToSystemSeparators(platform::FromHostName(hostPath));
    char full[kFindNameSize];
    // If the full name cannot be built, the new file is closed and removed, and failure is
    // returned.
    if (MakeFullPath(system.c_str(), full, nullptr) != 0) {
        platform::CloseFile(file);
        platform::RemoveFile(system);
        return platform::kNoFile;
    }
    if (nameBuffer) CopyString(nameBuffer, full);
    return file;
}
