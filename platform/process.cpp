/*
 * Flushes C output, then ends the process skipping exit handlers.
 */
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void ExitProcessNow(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace platform
