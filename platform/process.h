// Ending the process at once, as a fatal error must.
#pragma once

namespace platform {

// Flushes the C streams and ends the process with the code (-1 is seen as 255 by the shell).
// No destructors of static objects run, so other threads cannot trip over torn-down state.
[[noreturn]] void ExitProcessNow(int exitCode);

}  // namespace platform
