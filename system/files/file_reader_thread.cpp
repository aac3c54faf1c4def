// The file-access thread of a thread-mode plain file: carries out one command at a time and,
// with a cache, reads ahead into it after 100 ms without commands.
#include <atomic>
#include <cstring>

#include "system/files/plain_file_internal.h"

namespace {

// With a cache, the thread waits this long for a command before each read-ahead, so read-ahead
// proceeds in 100 ms steps while the caller is idle.
constexpr std::uint32_t kIdleMilliseconds = 100;

// Extends the cache from its end, cachePosition + cacheFill, toward kPlainCacheSize. It does
// nothing before the open, after a close, or with a full cache. readAheadBytes is added to
// atomically because PlainFileBytesReadAhead reads it from another thread.
void ReadAhead(PlainFile* file) {
    if (file->threadFile == platform::kNoFile || file->cacheFill >= kPlainCacheSize) return;
    const std::uint64_t from = static_cast<std::uint64_t>(file->cachePosition) + file->cacheFill;
    if (!platform::SeekFile(file->threadFile, from)) return;
    const std::int64_t got = platform::ReadFile(file->threadFile, file->cache + file->cacheFill,
                                                kPlainCacheSize - file->cacheFill);
    if (got <= 0) return;
    file->cacheFill += static_cast<std::uint32_t>(got);
    std::atomic_ref<std::uint32_t>(file->readAheadBytes).fetch_add(static_cast<std::uint32_t>(got));
}

void DoRead(PlainFile* file) {
    const std::uint32_t asked = file->readLength;
    std::uint32_t delivered = 0;
    // The cache serves only a read starting exactly at cachePosition. With 100 bytes held and 40
    // asked, 40 are copied, cachePosition moves 40 on, and the 60 left move to the cache's start
    // so it stays contiguous from cachePosition.
    if (file->cache && file->readPosition == file->cachePosition && file->cacheFill != 0) {
        const std::uint32_t n =
            file->readLength < file->cacheFill ? file->readLength : file->cacheFill;
        std::memcpy(file->readDestination, file->cache, n);
        file->readDestination += n;
        file->readPosition += n;
        file->readLength -= n;
        file->cachePosition += n;
        file->cacheFill -= n;
        std::memmove(file->cache, file->cache + n, file->cacheFill);
        delivered = n;
    }
    // The rest comes from the host file at the already advanced readPosition; a failed seek or
    // read counts as 0 bytes.
    if (file->readLength != 0) {
        std::int64_t got = -1;
        if (platform::SeekFile(file->threadFile, file->readPosition)) {
            got = platform::ReadFile(file->threadFile, file->readDestination, file->readLength);
        }
        const std::uint32_t read = got > 0 ? static_cast<std::uint32_t>(got) : 0;
        delivered += read;
        if (file->cache) {
            // The cache restarts after the data just read.
            file->cachePosition = file->readPosition + read;
            file->cacheFill = 0;
        }
    }
    // readLength now carries the bytes delivered, which the caller reads once the command is done;
    // any shortfall counts one short read.
    file->readLength = delivered;
    if (delivered != asked) file->shortReads += 1;
}

// Returns false when the thread must end.
bool Carry(PlainFile* file) {
    switch (file->command) {
        case kCommandOpen:
            // The thread's own handle, opened without sharing. On failure, openFailed tells the
            // poster, and the thread ends.
            file->threadFile = platform::OpenFileForRead(file->path, platform::FileShare::kNone);
            if (file->threadFile == platform::kNoFile) {
                file->openFailed = 1;
                return false;
            }
            break;
        case kCommandClose:
            platform::CloseFile(file->threadFile);
            file->threadFile = platform::kNoFile;
            break;
        case kCommandRead:
            DoRead(file);
            break;
        case kCommandSeek:
            platform::SeekFile(file->threadFile, file->seekPosition);
            // Cached bytes belong to the old position, so the cache empties and restarts at the
            // target.
            if (file->cache) {
                file->cacheFill = 0;
                file->cachePosition = file->seekPosition;
            }
            break;
        case kCommandExit:
        default:
            if (file->threadFile != platform::kNoFile) platform::CloseFile(file->threadFile);
            file->threadFile = platform::kNoFile;
            return false;
    }
    return true;
}

void FileAccessThread(PlainFile* file) {
    for (;;) {
        if (file->cache) {
            // WaitFor returning false means 100 ms passed with no command: read ahead, then wait
            // again.
            if (!file->commandEvent->WaitFor(kIdleMilliseconds)) {
                ReadAhead(file);
                continue;
            }
        } else {
            file->commandEvent->Wait();
        }
        file->commandEvent->Reset();
        // From here on, readAheadBytes counts only read-ahead done since this command.
        std::atomic_ref<std::uint32_t>(file->readAheadBytes).store(0);
        if (!Carry(file)) {
            // threadEnded is set before the done event, so whoever waits on that event sees it.
            file->threadEnded = 1;
            file->doneEvent->Set();
            return;
        }
        file->doneEvent->Set();
    }
}

}  // namespace

bool StartFileAccessThread(PlainFile* file) {
    // Stays kNoFile until the open command runs, so an idle read-ahead before it does nothing.
    file->threadFile = platform::kNoFile;
    file->thread = new (std::nothrow) platform::Thread;
    if (!file->thread) return false;
    // A failing thread start becomes false with the thread object freed; the caller then frees the
    // events and the cache.
    try {
        file->thread->Start([file] { FileAccessThread(file); });
    } catch (...) {
        delete file->thread;
        file->thread = nullptr;
        return false;
    }
    return true;
}
