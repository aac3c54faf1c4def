// POSIX file services.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace platform {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600;

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// True only when unlink succeeded; the system path is first turned into a host path by ToHostPath.
bool RemoveFile(std::string_view sjisPath) {
    return ::unlink(ToHostPath(sjisPath).c_str()) == 0;
}

bool CreateEmptyFile(std::string_view sjisPath) {
    // O_TRUNC empties a file that already exists, so either way the name ends on an empty file;
    // O_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::open(ToHostPath(sjisPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool AppendToFile(std::string_view sjisPath, const void* data, std::size_t size) {
    // O_APPEND puts each write at the end of the file as it is at that moment, even when another
    // process appended in between.
    int fd = ::open(ToHostPath(sjisPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size);
    // A failed close also counts as failure, since delayed write errors can show up there.
    if (::close(fd) != 0) ok = false;
    return ok;
}

std::string GetCurrentDirectoryPath() {
    char buffer[PATH_MAX];
    // getcwd fails when the path does not fit in PATH_MAX bytes, and the result is then empty.
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return FromHostName(buffer);
}

bool SetCurrentDirectoryPath(std::string_view sjisPath) {
    return ::chdir(ToHostPath(sjisPath).c_str()) == 0;
}

bool CreateDirectoryPath(std::string_view sjisPath) {
    const std::string host = ToHostPath(sjisPath);
    if (::mkdir(host.c_str(), 0755) == 0) return true;
    struct stat info;
    // errno is read before stat can overwrite it. An existing entry counts as success only when it
    // is a folder, so a plain file of that name gives false.
    return errno == EEXIST && ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---------------------------------------------------------------------------------------------
// Open files

FileHandle OpenFileForRead(std::string_view sjisPath, FileShare share) {
    const std::string host = ToHostPath(sjisPath);
    if (host.empty()) return kNoFile;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kNoFile;
    struct stat info;
    // open with O_RDONLY succeeds on a folder, so fstat is what rejects one.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return kNoFile;
    }
    // Windows-style share modes between our own opens: readers share, the reader thread's
    // open excludes everybody.
    const int lock = share == FileShare::kNone ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes a conflicting lock fail at once instead of waiting. A kNone open fails while
    // any other open holds a lock, and a kRead open fails while a kNone open holds its exclusive
    // lock. The lock goes away when the descriptor is closed.
    while (::flock(fd, lock | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return kNoFile;
    }
    return fd;
}

std::int64_t ReadFile(FileHandle file, void* buffer, std::size_t size) {
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    // Keeps reading until `size` bytes arrive or read returns 0 at the end of the file; EINTR
    // retries. Example: asking 16 bytes of a 10-byte file returns 10.
    while (done < size) {
        ssize_t got = ::read(file, bytes + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t WriteFile(FileHandle file, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t written = ::write(file, bytes + done, size - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes went through returns that partial count rather than -1, so
            // the caller learns how much landed.
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        if (written == 0) break;
        done += static_cast<std::size_t>(written);
    }
    return static_cast<std::int64_t>(done);
}

bool SeekFile(FileHandle file, std::uint64_t position) {
    // off_t is signed, so a position above INT64_MAX is refused before the cast.
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::lseek(file, static_cast<off_t>(position), SEEK_SET) >= 0;
}

std::int64_t FileSize(FileHandle file) {
    struct stat info;
    if (::fstat(file, &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool CloseFile(FileHandle file) {
    // kNoFile and any other negative handle give false without calling close.
    return file >= 0 && ::close(file) == 0;
}

FileHandle CreateTempFile(std::string* hostPath) {
    const char* folder = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, so `pattern` is never empty and back() is
    // valid.
    std::string pattern = folder && *folder ? folder : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += "tmpXXXXXX";
    // mkstemp replaces the six X characters in place, so `pattern` then holds the real path.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return kNoFile;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (hostPath) *hostPath = pattern;
    return fd;
}

namespace {

constexpr std::string_view kTempMark = ".tmp";
constexpr std::size_t kTempUniqueLength = 6;  // mkstemp's XXXXXX

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True when `name` is "<target>.tmp" followed by the six letters or digits mkstemp fills in.
bool IsTempNameOf(std::string_view name, std::string_view target) {
    // Example: for target "a.sav" (5 bytes) the name must be 5 + 4 + 6 = 15 bytes, such as
    // "a.sav.tmpAb3dE9".
    if (name.size() != target.size() + kTempMark.size() + kTempUniqueLength) return false;
    if (name.substr(0, target.size()) != target) return false;
    if (name.substr(target.size(), kTempMark.size()) != kTempMark) return false;
    for (char c : name.substr(target.size() + kTempMark.size())) {
        if (!IsAsciiAlnum(c)) return false;
    }
    return true;
}

// Host folder and file name of a host path ("." for a bare name).
std::string HostFolderOf(const std::string& hostPath) {
    // Examples: "/x" gives "/", "d/f" gives "d", and "f" gives ".".
    const std::size_t cut = hostPath.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : hostPath.substr(0, cut);
}

std::string HostNameOf(const std::string& hostPath) {
    const std::size_t cut = hostPath.rfind('/');
    return cut == std::string::npos ? hostPath : hostPath.substr(cut + 1);
}

// Removes the temporary files of `hostTarget` whose writers are gone: a live writer holds its
// file's lock, which the kernel drops when the writer dies.
void RemoveStaleTempFiles(const std::string& hostTarget) {
    const std::string folder = HostFolderOf(hostTarget);
    const std::string target = HostNameOf(hostTarget);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* item = ::readdir(dir)) {
        if (!IsTempNameOf(item->d_name, target)) continue;
        const std::string path = folder + "/" + item->d_name;
        // O_NOFOLLOW refuses a symbolic link that carries a temporary name, and any entry that
        // fails to open is skipped.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // The exclusive non-blocking lock succeeds only when no live writer still holds it, so
        // only abandoned files are unlinked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool SyncFolder(const std::string& hostFolder) {
    const int fd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // fsync on the folder's descriptor writes its entries to the disk, which is where a rename is
    // recorded.
    bool ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

FileHandle CreateTempFileBeside(std::string_view sjisPath, std::string* hostPath) {
    const std::string target = ToHostPath(sjisPath);
    // A target ending in '/' names a folder, not a file.
    if (target.empty() || target.back() == '/') return kNoFile;
    RemoveStaleTempFiles(target);
    // Example: "save/a.sav" becomes "save/a.sav.tmpXXXXXX", the form IsTempNameOf recognises.
    std::string pattern = target + std::string(kTempMark) + "XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return kNoFile;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fchmod(fd, 0644);  // as a plainly created file, not mkstemp's owner-only mode
    // Held until the file is renamed or removed; tells the next writer it is not stale.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (hostPath) *hostPath = pattern;
    return fd;
}

bool CommitTempFileOver(FileHandle file, const std::string& hostTemp, std::string_view sjisTo) {
    // Without the flush, a power cut after the rename can leave the new name on an empty file.
    bool ok = file >= 0 && ::fsync(file) == 0;
    // The descriptor is closed even when fsync failed, so that the caller never has to close it.
    if (file >= 0 && ::close(file) != 0) ok = false;
    const std::string target = ToHostPath(sjisTo);
    // rename replaces the target in one step only within one file system, which is why the
    // temporary file is made beside the target.
    if (ok && !target.empty() && ::rename(hostTemp.c_str(), target.c_str()) == 0) {
        // The rename lives in the folder: flush it too. The file is in place either way.
        SyncFolder(HostFolderOf(target));
        return true;
    }
    ::unlink(hostTemp.c_str());
    return false;
}

bool WriteFileAtomically(std::string_view sjisPath, const void* data, std::size_t size) {
    std::string hostTemp;
    const FileHandle file = CreateTempFileBeside(sjisPath, &hostTemp);
    if (file == kNoFile) return false;
    // On a short write the temporary file is closed and removed, so nothing reaches the target.
    if (!WriteAll(file, data, size)) {
        ::close(file);
        ::unlink(hostTemp.c_str());
        return false;
    }
    return CommitTempFileOver(file, hostTemp, sjisPath);
}

bool RemoveHostFile(const std::string& hostPath) {
    return ::unlink(hostPath.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------------
// Times

std::uint64_t UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    // Example: seconds 0 and nanoseconds 500 give 11644473600 * 10000000 + 5 = 116444736000000005.
    // A negative total, meaning a time before 1601, clamps to 0.
    const std::int64_t steps =
        (seconds + kUnixEpochInFileTimeSeconds) * 10000000 + nanoseconds / 100;
    return steps < 0 ? 0 : static_cast<std::uint64_t>(steps);
}

LocalDate FileTimeToLocalDate(std::uint64_t fileTime) {
    LocalDate date{};
    // The value is cut to whole seconds first, which drops the sub-second steps, and is then moved
    // to the Unix epoch. If localtime_r fails, the all-zero date is returned.
    const std::int64_t seconds =
        static_cast<std::int64_t>(fileTime / 10000000) - kUnixEpochInFileTimeSeconds;
    const time_t when = static_cast<time_t>(seconds);
    struct tm local;
    if (!::localtime_r(&when, &local)) return date;
    // struct tm counts years from 1900 and months from 0.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    return date;
}

// ---------------------------------------------------------------------------------------------
// Finding files

struct FindState {
    // The open folder stream, closed by FindClose; null when opendir failed.
    DIR* dir = nullptr;
    std::string folder;   // host path with a trailing slash, or empty for the current folder
    std::string pattern;  // Shift-JIS
};

namespace {

unsigned char FoldAscii(unsigned char byte) {
    // Only a to z are shifted, so bytes above 0x7F, including Shift-JIS trail bytes, compare
    // exactly.
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

// Shell-style match with '*' and '?', ASCII case folded, a double-byte character counting as
// one for '?'.
bool MatchPattern(const unsigned char* name, const unsigned char* pattern) {
    // A run of stars collapses into one, and the rest of the pattern is then tried at each later
    // byte of the name. Example: "*.txt" matches "A.TXT" when the rest is tried at ".TXT".
    while (*pattern) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (!*pattern) return true;
            for (const unsigned char* rest = name; *rest; ++rest) {
                if (MatchPattern(rest, pattern)) return true;
            }
            return false;
        }
        if (!*name) return false;
        if (*pattern == '?') {
            // A lead byte together with a non-zero byte after it is consumed as one character; a
            // lead byte at the end of the name counts alone.
            name += IsSjisLeadByte(*name) && name[1] ? 2 : 1;
            ++pattern;
            continue;
        }
        if (FoldAscii(*name) != FoldAscii(*pattern)) return false;
        ++name;
        ++pattern;
    }
    // The whole name must be used up, so "a?" does not match "abc".
    return *name == 0;
}

bool NextMatch(FindState* find, FindEntry* entry) {
    while (dirent* item = ::readdir(find->dir)) {
        // The host name is converted to Shift-JIS before matching, so name and pattern compare in
        // the same encoding. readdir's "." and ".." entries can match too.
        std::string name = FromHostName(item->d_name);
        if (!MatchPattern(reinterpret_cast<const unsigned char*>(name.c_str()),
                          reinterpret_cast<const unsigned char*>(find->pattern.c_str())))
            continue;
        // A null entry only asks whether a match exists.
        if (!entry) return true;
        *entry = FindEntry{};
        entry->name = name;
        // `folder` is empty or ends in '/', so this gives a path relative to the current folder,
        // which AT_FDCWD resolves.
        const std::string hostName = find->folder + item->d_name;
        struct statx info;
        if (::statx(AT_FDCWD, hostName.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) == 0) {
            entry->directory = S_ISDIR(info.stx_mode);
            entry->size = entry->directory ? 0 : info.stx_size;
            entry->writeTime = UnixTimeToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
            entry->creationTime =
                (info.stx_mask & STATX_BTIME)
                    ? UnixTimeToFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                    : UnixTimeToFileTime(info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec);
        }
        return true;
    }
    return false;
}

}  // namespace

FindState* FindFirstFile(std::string_view sjisPattern, FindEntry* entry) {
    const std::string slashed = SlashSeparators(sjisPattern);
    const std::size_t cut = slashed.rfind('/');
    auto* find = new FindState;
    if (cut == std::string::npos) {
        find->pattern = slashed;
    } else {
        find->pattern = slashed.substr(cut + 1);
        find->folder = ToHostPath(slashed.substr(0, cut + 1));
        if (find->folder.empty() || find->folder.back() != '/') find->folder += '/';
    }
    // "*.*" means anything, as Windows reads it: keep its first star.
    if (find->pattern == "*.*") find->pattern.resize(1);
    find->dir = ::opendir(find->folder.empty() ? "." : find->folder.c_str());
    // A pattern with nothing after the last '/', a folder that won't open, or no first match frees
    // the state, so callers hold only non-null states.
    if (!find->dir || find->pattern.empty() || !NextMatch(find, entry)) {
        FindClose(find);
        return nullptr;
    }
    return find;
}

bool FindNextFile(FindState* find, FindEntry* entry) {
    // A null state gives false.
    return find && NextMatch(find, entry);
}

void FindClose(FindState* find) {
    if (!find) return;
    if (find->dir) ::closedir(find->dir);
    delete find;
}

}  // namespace platform
