// Developer tool: starts the library and shows a test card on the drawing path it chose, so a
// person (or a screenshot under Xvfb) can see both paths show the same picture. The card is
// drawn with the device's Clear rectangles on the device path and with rectangle fills into
// the software screen on the software path.
//
//   screen_card [--software] [--frames N] [--scale S] [--small] [--depth D] [--still]
//
// --software refuses the device (as RUDUR_SOFTWARE_SCREEN=1 does); --frames ends after N
// frames (default: until the window closes or Escape is held); --scale sets the window scale;
// --small turns the 320 x 240 small-screen switch on; --depth asks for a colour depth (16 or
// 32; in a window the device takes the desktop's); --still keeps the moving square in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/draw_settings.h"
#include "graphics/screen.h"
#include "platform/gpu/gpu.h"
#include "platform/help_flag.h"
#include "softrender/mem_img_fill.h"
#include "system/input.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "system/system_state.h"
#include "system/window.h"

namespace {

constexpr int kEscapeKey = 0x01;

struct Block {
    int x1, y1, x2, y2;
    unsigned rgb;
};

// Colour bars, a white frame line and corner marks: shifts, scaling and channel swaps show.
constexpr Block kCard[] = {
    {0, 0, 640, 480, 0x202020},     {16, 16, 176, 136, 0xFF0000},  {200, 16, 360, 136, 0x00FF00},
    {384, 16, 544, 136, 0x0000FF},  {16, 160, 176, 280, 0xFFFF00}, {200, 160, 360, 280, 0x00FFFF},
    {384, 160, 544, 280, 0xFF00FF}, {16, 300, 624, 310, 0xFFFFFF}, {600, 0, 640, 40, 0xFFFFFF},
    {0, 440, 40, 480, 0xFF0000},    {560, 16, 624, 280, 0x808080}, {16, 330, 320, 460, 0x4060A0},
};

void DrawCard(int frame) {
    // A small square moves along the bottom so a still picture is told from a frozen one.
    const Block moving{330 + frame % 280, 400, 360 + frame % 280, 430, 0xFFFFFF};
    if (IsDirect3DInUse()) {
        platform::gpu::Device* device = GraphicsDevice();
        if (!device) return;
        for (const Block& b : kCard) {
            const platform::gpu::Rect r{b.x1, b.y1, b.x2, b.y2};
            device->Clear(1, &r, platform::gpu::kClearTarget, 0xFF000000 | b.rgb, 1.0f, 0);
        }
        const platform::gpu::Rect r{moving.x1, moving.y1, moving.x2, moving.y2};
        device->Clear(1, &r, platform::gpu::kClearTarget, 0xFFFFFFFF, 1.0f, 0);
        return;
    }
    for (const Block& b : kCard) {
        const IntRect r{b.x1, b.y1, b.x2, b.y2};
        FillMemImgRect(&g_softScreen.primary, &r,
                       MakeScreenColor(int(b.rgb >> 16), int(b.rgb >> 8 & 255), int(b.rgb & 255)));
    }
    const IntRect r{moving.x1, moving.y1, moving.x2, moving.y2};
    FillMemImgRect(&g_softScreen.primary, &r, MakeScreenColor(255, 255, 255));
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: screen_card [--software] [--frames N] [--scale S] [--small] [--depth D] "
        "[--still]\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    // The OpenGL device wherever one can be made, on a software renderer too
    // (--software shows the other path).
    setenv(platform::gpu::kAllowSoftwareGlSwitch, "1", 0);
    long frames = -1;
    bool still = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0) {
            ChangeHardwareUse(0);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            g_system.windowSettings.scaleX = g_system.windowSettings.scaleY =
                std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
            ChangeScreenMode(640, 480, int(std::strtol(argv[++i], nullptr, 10)), 0);
        } else if (std::strcmp(argv[i], "--still") == 0) {
            still = true;
        } else if (std::strcmp(argv[i], "--small") == 0) {
            ChangeSmallScreenFlag(1);
        } else {
            return RefuseArguments(usage);
        }
    }
    ChangeWindowTitle("screen card");
    if (StartLibrary() == -1) {
        std::fprintf(stderr, "The library could not start; see Log.txt\n");
        return 1;
    }
    std::printf("drawing path: %s\n", IsDirect3DInUse() ? "device" : "software");
    std::fflush(stdout);
    ChangeDrawTarget(-2);
    for (long frame = 0; frames < 0 || frame < frames; ++frame) {
        DrawCard(still ? 0 : int(frame));
        PresentFrame();
        if (PumpMessagesLocked() != 0 || IsKeyDown(kEscapeKey)) break;
        WaitMilliseconds(16);
    }
    EndLibrary();
    return 0;
}
