// Threads, manual-reset events and locks: what the library's own threads (file readers,
// the sound thread, the movie decoder) and the library lock are built from.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

using ThreadId = std::uint64_t;

// A small, stable number for the calling thread (never 0 and never -1 as an int).
ThreadId CurrentThreadId();

// Sleep(0) gives up the rest of the time slice; longer values sleep at least that long.
void SleepMilliseconds(std::uint32_t milliseconds);
// Sleeps at least this long (0 returns at once): the pacing wait's sleep short of its deadline.
void SleepMicroseconds(std::uint32_t microseconds);

// An event that stays signalled until reset, as the library lock and the reader threads use.
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : signalled_(initiallySet) {}
    void Set();
    void Reset();
    void Wait();
    // Returns true when the event was set within the time.
    bool WaitFor(std::uint32_t milliseconds);
    bool IsSet();
    // Threads inside Wait or WaitFor: how a test knows a waiter is parked before it sets.
    int CountWaiters();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_;
    int waiters_ = 0;
};

// A critical section: re-entrant for the thread that holds it.
using RecursiveLock = std::recursive_mutex;
using LockGuard = std::lock_guard<std::recursive_mutex>;

// A joinable worker thread.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    void Start(std::function<void()> body);
    void Join();
    bool IsRunning() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

}  // namespace platform
