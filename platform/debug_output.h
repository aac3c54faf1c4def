// The debugger output: on Linux, standard error. Text arrives as Shift-JIS and leaves as UTF-8.
#pragma once

#include <string_view>

namespace platform {

void WriteDebugOutput(std::string_view sjisText);

}  // namespace platform
