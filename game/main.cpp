// Program entry. Until the game's scenes exist, this opens the library's window and runs an
// empty frame loop: one pump a frame, until the window is closed or Escape is held.
#include <cstdio>
#include <filesystem>
#include <string>

#include "system/input.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "system/window.h"

namespace {

constexpr int kEscapeKey = 0x01;

}  // namespace

int main() {
    // The library writes Log.txt into the folder it starts in.
    const std::string logPath = (std::filesystem::current_path() / "Log.txt").string();
    ChangeWindowTitle("＊初期化中＊");
    if (StartLibrary() == -1) {
        std::fprintf(stderr, "The library could not start; see %s\n", logPath.c_str());
        return 1;
    }
    ChangeWindowTitle("RuDur [ver1.01]");
    while (PumpMessagesLocked() == 0 && !IsKeyDown(kEscapeKey)) {
        WaitMilliseconds(17);
    }
    EndLibrary();
    std::printf("Library started and ended. Log: %s\n", logPath.c_str());
    return 0;
}
