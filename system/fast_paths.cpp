// The fast-path switch, read from the environment once.
#include "system/fast_paths.h"

#include <atomic>
#include <cstdlib>

namespace {

// Made at the first ask, so no other file's start-up code can find it unset.
std::atomic<bool>& FastPathSwitch() {
    static std::atomic<bool> on = [] {
        const char* value = std::getenv("QV_NO_FAST_PATHS");
        return !(value && value[0] == '1');
    }();
    return on;
}

}  // namespace

bool FastPathsOn() {
    return FastPathSwitch().load(std::memory_order_relaxed);
}

void SetFastPaths(bool on) {
    FastPathSwitch().store(on, std::memory_order_relaxed);
}
