// POSIX file services.
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/paths.h"

namespace platform {
namespace {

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

bool RemoveFile(std::string_view sjisPath) {
    return ::unlink(ToHostPath(sjisPath).c_str()) == 0;
}

bool CreateEmptyFile(std::string_view sjisPath) {
    int fd = ::open(ToHostPath(sjisPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool AppendToFile(std::string_view sjisPath, const void* data, std::size_t size) {
    int fd = ::open(ToHostPath(sjisPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size);
    if (::close(fd) != 0) ok = false;
    return ok;
}

std::string GetCurrentDirectoryPath() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return FromHostName(buffer);
}

bool SetCurrentDirectoryPath(std::string_view sjisPath) {
    return ::chdir(ToHostPath(sjisPath).c_str()) == 0;
}

}  // namespace platform
