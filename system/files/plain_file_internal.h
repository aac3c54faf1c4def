// The plain-file record, shared by the direct back end and the file-access thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/files.h"
#include "platform/threads.h"

constexpr std::uint32_t kPlainCacheSize = 0x20000;
constexpr int kPlainPathSize = 260;

enum PlainCommand { kCommandOpen = 0, kCommandClose, kCommandRead, kCommandSeek, kCommandExit };

struct PlainFile {
    platform::FileHandle file;  // direct mode
    int threadMode;             // the cache or asynchronous flag was given
    int cacheFlag;
    int asyncFlag;
    int endFlag;             // 1 after a read found nothing left
    std::uint32_t position;  // the caller-side read position
    std::uint32_t size;
    std::uint32_t delivered;  // bytes the last direct read delivered

    // Thread mode. The caller writes the request fields only while the done event is set,
    // the thread only between taking a command and setting the done event.
    platform::Thread* thread;
    platform::ManualResetEvent* commandEvent;  // created not set
    platform::ManualResetEvent* doneEvent;     // created set
    platform::FileHandle threadFile;           // the file as the thread opened it
    int command;
    int threadEnded;
    int openFailed;
    char path[kPlainPathSize];
    unsigned char* readDestination;
    std::uint32_t readPosition;
    std::uint32_t readLength;  // asked; after the read, the bytes delivered
    std::uint32_t shortReads;  // reads that delivered less than asked, counted by the thread
    std::uint32_t seekPosition;
    unsigned char* cache;  // kPlainCacheSize bytes, null without the cache
    std::uint32_t cachePosition;
    std::uint32_t cacheFill;
    // Bytes read ahead into the cache since the thread took its last command; the caller reads
    // it while the thread may write it, so both go through std::atomic_ref.
    alignas(std::atomic_ref<std::uint32_t>::required_alignment) std::uint32_t readAheadBytes;
};

// Starts the file's thread; false when it cannot be created.
bool StartFileAccessThread(PlainFile* file);
// Posts one command (the request fields already stored by the caller through `fill`).
// Open, exit and a read without the asynchronous flag wait for it to finish.
template <typename Fill>
void PostPlainCommand(PlainFile* file, int command, Fill fill) {
    file->doneEvent->Wait();
    fill();
    file->command = command;
    file->doneEvent->Reset();
    file->commandEvent->Set();
    const bool wait = command == kCommandOpen || command == kCommandExit ||
                      (command == kCommandRead && !file->asyncFlag);
    if (wait) file->doneEvent->Wait();
}
