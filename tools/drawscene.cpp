// Developer tool: draws the drawing scene (every public drawing call in a cell of its own) on
// the path it is asked for, saves what the draw target holds as a PNG, then keeps showing the
// frame in the window for a while, so a screenshot (under Xvfb, say) can be held against the
// saved read-back.
//
//   drawscene [--software] [--depth D] [--seconds S] [--title T] out.png
//
// --software refuses the device; --depth asks for 16 or 32 bits (16 on the device needs full
// screen at a listed mode, as the tests arrange; in a window the device takes the desktop's);
// --seconds keeps presenting the frame that long (default 0: save and end); --title names the
// window so a screenshot tool can find it (default "drawscene").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/draw_calls.h"
#include "graphics/draw_settings.h"
#include "graphics/screen.h"
#include "platform/gpu/gpu.h"
#include "platform/help_flag.h"
#include "system/input.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "system/window.h"
#include "tools/drawscene/scene.h"

namespace {

constexpr int kEscapeKey = 0x01;

const char kUsage[] =
    "usage: drawscene [--software] [--depth D] [--seconds S] [--title T] out.png\n";

}  // namespace

int main(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    // The OpenGL device wherever one can be made, on a software renderer too
    // (--software shows the other path).
    setenv(platform::gpu::kAllowSoftwareGlSwitch, "1", 0);
    const char* out = nullptr;
    const char* title = "drawscene";
    long seconds = 0;
    int depth = 32;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0) {
            ChangeHardwareUse(0);
        } else if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
            depth = int(std::strtol(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            title = argv[++i];
        } else if (argv[i][0] != '-' && !out) {
            out = argv[i];
        } else {
            return RefuseArguments(kUsage);
        }
    }
    if (!out || (depth != 16 && depth != 32) || seconds < 0) return RefuseArguments(kUsage);
    ChangeScreenMode(drawscene::kWidth, drawscene::kHeight, depth, 0);
    ChangeWindowTitle(title);
    if (StartLibrary() == -1) {
        std::fprintf(stderr, "The library could not start; see Log.txt\n");
        return 1;
    }
    ChangeVSyncWait(0);
    ChangeDrawTarget(-2);
    ClearDrawTarget();
    const drawscene::Frame frame = drawscene::DrawSceneFrame(drawscene::SceneCells());
    const int saved = drawscene::SavePng(drawscene::Widened(frame), out);
    std::printf("%s path, %d bits: %s %s\n", IsDirect3DInUse() ? "device" : "software", frame.bits,
                out, saved == 0 ? "saved" : "could not be saved");
    std::fflush(stdout);
    // The back buffer is kept across presents, so the same frame is shown until the end.
    for (long frameCount = 0; frameCount < seconds * 60; ++frameCount) {
        PresentFrame();
        if (PumpMessagesLocked() != 0 || IsKeyDown(kEscapeKey)) break;
        WaitMilliseconds(16);
    }
    EndLibrary();
    return saved == 0 ? 0 : 1;
}
