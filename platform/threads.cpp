// Threads, events and locks on the C++ runtime.
#include "platform/threads.h"

#include <atomic>
#include <chrono>

namespace platform {

ThreadId CurrentThreadId() {
    // Numbers start at 1, so none is 0; each thread takes the next one on its first call and keeps
    // it.
    static std::atomic<ThreadId> nextId{1};
    thread_local ThreadId id = nextId.fetch_add(1);
    return id;
}

void SleepMilliseconds(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        // A zero wait yields instead of sleeping.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SleepMicroseconds(std::uint32_t microseconds) {
    if (microseconds == 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void ManualResetEvent::Set() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        signalled_ = true;
    }
    // Notified after the lock is released; waiters recheck signalled_, so a Set that comes before
    // Wait still lets Wait return at once.
    changed_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    signalled_ = false;
}

void ManualResetEvent::Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The count changes under the mutex, which the wait releases while parked, so CountWaiters
    // sees a parked thread.
    ++waiters_;
    changed_.wait(hold, [this] { return signalled_; });
    --waiters_;
}

bool ManualResetEvent::WaitFor(std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(mutex_);
    ++waiters_;
    // With a predicate, wait_for returns the flag's value at the end, so an event set right at the
    // timeout still counts as set.
    const bool set = changed_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                       [this] { return signalled_; });
    --waiters_;
    return set;
}

bool ManualResetEvent::IsSet() {
    std::lock_guard<std::mutex> hold(mutex_);
    return signalled_;
}

int ManualResetEvent::CountWaiters() {
    std::lock_guard<std::mutex> hold(mutex_);
    return waiters_;
}

Thread::~Thread() {
    // Destroying a running Thread blocks until its body returns.
    Join();
}

void Thread::Start(std::function<void()> body) {
    // Assigning to a joinable std::thread terminates the program, so any earlier body is joined
    // first.
    Join();
    thread_ = std::thread(std::move(body));
}

void Thread::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
