// Plain files: direct reads on the caller's thread, or commands posted to the file's own
// access thread.
#include "system/files/plain_file.h"

#include <atomic>
#include <cstring>
#include <new>

#include "system/alloc.h"
#include "system/base_util.h"
#include "system/files/plain_file_internal.h"
#include "system/log.h"

namespace {

// Learns the size of an existing file; -1 when it cannot be opened.
std::int64_t SizeOfFile(platform::FileHandle file) {
    // Returns -1 when the host cannot report a size.
    const std::int64_t size = platform::FileSize(file);
    if (size < 0) return -1;
    // Positions are 32-bit: a larger file shows its first 4 GB - 1.
    return size > 0xFFFFFFFF ? 0xFFFFFFFF : size;
}

// Works on a partly built record, skipping each part that was never made. The thread is joined
// before the events and cache it uses are freed; every caller has first made it end (by the exit
// command or a failed open) or never started it.
void FreeThreadParts(PlainFile* file) {
    if (file->thread) {
        file->thread->Join();
        delete file->thread;
    }
    delete file->commandEvent;
    delete file->doneEvent;
    if (file->cache) FreeTracked(file->cache);
    file->thread = nullptr;
    file->commandEvent = nullptr;
    file->doneEvent = nullptr;
    file->cache = nullptr;
}

PlainFile* OpenThreadMode(PlainFile* file, const char* path) {
    // The path must fit the record's path buffer with its terminator. On every failure below the
    // record itself is freed, so the caller only gets null and has nothing to release.
    if (std::strlen(path) >= kPlainPathSize) {
        FreeTracked(file);
        return nullptr;
    }
    if (file->cacheFlag) {
        file->cache = static_cast<unsigned char*>(QV_ALLOC(kPlainCacheSize));
        if (!file->cache) {
            FreeTracked(file);
            WriteLog("ファイル読み込みキャッシュ用メモリの確保に失敗しました\n");
            return nullptr;
        }
    }
    // The command event starts unset, so the thread waits; the done event starts set, so the file
    // reads as idle before any command.
    file->commandEvent = new (std::nothrow) platform::ManualResetEvent(false);
    file->doneEvent = new (std::nothrow) platform::ManualResetEvent(true);
    if (!file->commandEvent || !file->doneEvent || !StartFileAccessThread(file)) {
        FreeThreadParts(file);
        FreeTracked(file);
        WriteLog("ファイルアクセス専用スレッドの作成に失敗しました\n");
        return nullptr;
    }
    // The path is copied into the record, where the thread's open command reads it.
    PostPlainCommand(file, kCommandOpen, [&] { CopyString(file->path, path); });
    // Set by the thread when its unshared open fails; the thread has then ended, so
    // FreeThreadParts can join it.
    if (file->openFailed) {
        FreeThreadParts(file);
        FreeTracked(file);
        WriteLog("ファイルのオープンに失敗しました\n");
        return nullptr;
    }
    return file;
}

}  // namespace

PlainFile* OpenPlainFile(const char* path, int cache, int /*third*/, int async) {
    if (!path) return nullptr;
    // Zeroed, so counters, flags, the cache and the thread parts start empty; the two handles need
    // kNoFile set explicitly.
    auto* file = static_cast<PlainFile*>(QV_ALLOC_ZERO(sizeof(PlainFile)));
    if (!file) return nullptr;
    file->cacheFlag = cache;
    file->asyncFlag = async;
    // Either cache or async moves all host access to the file's own thread. The third argument is
    // not used.
    file->threadMode = (cache || async) ? 1 : 0;
    file->file = platform::kNoFile;
    file->threadFile = platform::kNoFile;

    // Both modes first open the file shared: direct mode keeps it, thread mode learns its
    // size and lets the thread open it for itself.
    const platform::FileHandle shared = platform::OpenFileForRead(path, platform::FileShare::kRead);
    const std::int64_t size = shared == platform::kNoFile ? -1 : SizeOfFile(shared);
    if (size < 0) {
        if (shared != platform::kNoFile) platform::CloseFile(shared);
        FreeTracked(file);
        return nullptr;
    }
    file->size = static_cast<std::uint32_t>(size);
    if (!file->threadMode) {
        file->file = shared;
        return file;
    }
    // Closed first, so the thread's own unshared open holds the only handle.
    platform::CloseFile(shared);
    return OpenThreadMode(file, path);
}

int ClosePlainFile(PlainFile* file) {
    if (!file) return -1;
    // Exit makes the thread close its handle and end, so the join in FreeThreadParts returns.
    if (file->threadMode) {
        PostPlainCommand(file, kCommandExit, [] {});
        FreeThreadParts(file);
    } else {
        platform::CloseFile(file->file);
    }
    FreeTracked(file);
    return 0;
}

int TellPlainFile(PlainFile* file) {
    return file ? static_cast<int>(file->position) : -1;
}

int SeekPlainFile(PlainFile* file, int offset, int origin) {
    if (!file) return -1;
    // Origin 1 counts from the current position, 2 from the size, anything else from the start. At
    // position 100, offset -150 from origin 1 gives -50, which returns -1 with nothing changed.
    std::int64_t target = offset;
    if (origin == 1) target += file->position;
    if (origin == 2) target += file->size;
    // Before the start is refused, as the host seek refuses it; past the end is accepted.
    if (target < 0 || target > 0xFFFFFFFF) return -1;
    const auto position = static_cast<std::uint32_t>(target);
    // Thread mode posts the seek and does not look at the host result.
    if (file->threadMode) {
        PostPlainCommand(file, kCommandSeek, [&] { file->seekPosition = position; });
    } else if (!platform::SeekFile(file->file, position)) {
        return -1;
    }
    file->position = position;
    file->endFlag = 0;
    return 0;
}

std::uint32_t ReadPlainFile(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                            PlainFile* file) {
    // An element size of 0 returns 0 and leaves every field as it was.
    if (!file || elementSize == 0) return 0;
    file->delivered = 0;
    if (file->position >= file->size) {
        file->endFlag = 1;
        return 0;
    }
    const std::uint64_t remaining = file->size - file->position;
    std::uint64_t n = count;
    // Only whole elements are read. With size 10, position 4, elements of 4 and count 3, 6 bytes
    // remain, so n is 1 and 4 bytes are read; with 3 bytes left, n is 0.
    if (static_cast<std::uint64_t>(elementSize) * count > remaining) n = remaining / elementSize;
    if (n == 0) {
        file->endFlag = 1;  // a partial element is not read
        return 0;
    }
    const auto bytes = static_cast<std::uint32_t>(n * elementSize);
    std::uint32_t result = 0;
    if (file->threadMode) {
        PostPlainCommand(file, kCommandRead, [&] {
            file->readDestination = static_cast<unsigned char*>(buffer);
            file->readPosition = file->position;
            file->readLength = bytes;
        });
        // Waited for: report what the thread delivered; asynchronous: what was asked.
        result = file->asyncFlag ? static_cast<std::uint32_t>(n) : file->readLength / elementSize;
    } else {
        const std::int64_t got = platform::ReadFile(file->file, buffer, bytes);
        file->delivered = got > 0 ? static_cast<std::uint32_t>(got) : 0;
        if (file->delivered != bytes) file->shortReads += 1;
        result = got < 0 ? 0 : file->delivered / elementSize;
    }
    // The position moves by the bytes asked, whatever was delivered.
    file->position += bytes;
    return result;
}

int IsPlainFileEnd(PlainFile* file) {
    if (!file) return -1;
    return file->endFlag ? -1 : 0;
}

// Never waits. Direct mode is always idle; thread mode is idle once the done event is set.
int WaitPlainFileIdle(PlainFile* file) {
    if (!file) return -1;
    if (!file->threadMode) return 1;
    return file->doneEvent->IsSet() ? 1 : 0;
}

// In thread mode this gives 0 while a command is pending or when the last command was not a read.
// After a read, it gives the count the thread left in readLength.
std::uint32_t PlainFileBytesDelivered(PlainFile* file) {
    if (!file) return 0;
    if (!file->threadMode) return file->delivered;
    if (!file->doneEvent->IsSet()) return 0;
    return file->command == kCommandRead ? file->readLength : 0;
}

std::uint32_t PlainFileShortReads(PlainFile* file) {
    if (!file) return 0;
    // Waits for the pending command, so a read still running is counted.
    if (file->threadMode) file->doneEvent->Wait();
    return file->shortReads;
}

std::uint32_t PlainFileBytesReadAhead(PlainFile* file) {
    if (!file || !file->threadMode) return 0;
    // Atomic, because the thread adds to it and clears it at each command.
    return std::atomic_ref<std::uint32_t>(file->readAheadBytes).load();
}

std::uint32_t PlainFileSize(PlainFile* file) {
    return file ? file->size : 0;
}
