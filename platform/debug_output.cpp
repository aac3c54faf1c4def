// Set QV_QUIET=1 to keep the log copy off standard error (the log file is unaffected).
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"

namespace platform {

void WriteDebugOutput(std::string_view sjisText) {
    static const bool quiet = [] {
        const char* value = std::getenv("QV_QUIET");
        return value && value[0] == '1';
    }();
    if (quiet || sjisText.empty()) return;
    std::string utf8 = Cp932ToUtf8(sjisText);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

}  // namespace platform
