// Program entry. Until the game's scenes exist, this starts the library, ends it again and
// says where the log of that run is.
#include <cstdio>

#include "platform/codepage.h"
#include "system/library.h"
#include "system/system_state.h"

int main() {
    if (StartLibrary() == -1) {
        std::fprintf(stderr, "The library could not start; see Log.txt.\n");
        return 1;
    }
    std::string logDirectory = platform::Cp932ToUtf8(g_system.startDirectory);
    EndLibrary();
    std::printf("Library started and ended. Log: %s/Log.txt\n", logDirectory.c_str());
    return 0;
}
