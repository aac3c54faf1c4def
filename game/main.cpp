// Program entry. Until the game's scenes exist, this opens the library's window and runs an
// empty frame loop: one pump a frame, until the window is closed or Escape is held.
#include <cstdio>

#include "platform/codepage.h"
#include "system/input.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "system/system_state.h"
#include "system/window.h"

namespace {

constexpr int kEscapeKey = 0x01;

}  // namespace

int main() {
    ChangeWindowTitle("＊初期化中＊");
    if (StartLibrary() == -1) {
        std::fprintf(stderr, "The library could not start; see Log.txt.\n");
        return 1;
    }
    std::string logDirectory = platform::Cp932ToUtf8(g_system.startDirectory);
    ChangeWindowTitle("RuDur [ver1.01]");
    while (PumpMessagesLocked() == 0 && !IsKeyDown(kEscapeKey)) {
        WaitMilliseconds(17);
    }
    EndLibrary();
    std::printf("Library started and ended. Log: %s/Log.txt\n", logDirectory.c_str());
    return 0;
}
