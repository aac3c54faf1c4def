// Developer tool: starts the library and shows a known string (kana, kanji, ASCII, half-width
// katakana, a full-width space) in every font type, straight and at half alpha, with the
// on-screen log over the frame, on the drawing path the library chose; then saves what the
// screen shows as a PNG, so the two paths can be compared by eye (under Xvfb too).
//
//   text_card [--software] [--frames N] [--depth D] [--png FILE]
//
// --software refuses the device; --frames ends after N frames (default 30); --depth asks for a
// colour depth (16 or 32); --png names the picture (default text_card.png).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/device/screen_state.h"
#include "graphics/draw_settings.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/text_draw.h"
#include "graphics/images/image_save.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "platform/gpu/gpu.h"
#include "platform/help_flag.h"
#include "softrender/mem_img_fill.h"
#include "system/input.h"
#include "system/library.h"
#include "system/message_pump.h"
#include "system/screen_log.h"
#include "system/screen_log_state.h"
#include "system/window.h"

namespace {

const char* const kKnown = "あいう漢字 Agy ｱｲｳ　東京!";

void ClearScreen() {
    const std::uint32_t background = MakeScreenColor(40, 90, 140);
    if (IsDirect3DInUse()) {
        platform::gpu::Device* device = GraphicsDevice();
        if (device) device->Clear(0, nullptr, platform::gpu::kClearTarget, 0xFF285A8C, 1.0f, 0);
        return;
    }
    FillMemImgRect(&g_softScreen.primary, nullptr, background);
}

void DrawCard(const int fonts[4]) {
    ClearScreen();
    const std::uint32_t white = MakeScreenColor(255, 255, 255);
    for (int type = 0; type < 4; ++type) {
        const std::uint32_t edge =
            type == 3 ? MakeScreenColor(255, 0, 0) : MakeScreenColor(0, 0, 0);
        ChangeBlendMode(0, 0);
        PrintTextWithFont(13, 161 + 40 * type, kKnown, white, fonts[type], edge, 0);
        ChangeBlendMode(1, 128);
        PrintTextWithFont(333, 161 + 40 * type, kKnown, white, fonts[type], edge, 0);
    }
    ChangeBlendMode(0, 0);
}

int SaveScreen(const char* fileName) {
    const LockRectangle rect{0, 0, 640, 480};
    GraphImage image{};
    if (LockDrawTarget(&rect, &image) != 0) return -1;
    const int result = SavePngFile(fileName, &image, 6);
    UnlockDrawTarget();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: text_card [--software] [--frames N] [--depth D] [--png FILE]\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    // The OpenGL device wherever one can be made, on a software renderer too
    // (--software shows the other path).
    setenv(platform::gpu::kAllowSoftwareGlSwitch, "1", 0);
    long frames = 30;
    std::string png = "text_card.png";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0) {
            ChangeHardwareUse(0);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
            ChangeScreenMode(640, 480, int(std::strtol(argv[++i], nullptr, 10)), 0);
        } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else {
            return RefuseArguments(usage);
        }
    }
    ChangeWindowTitle("text card");
    if (StartLibrary() == -1) {
        std::fprintf(stderr, "The library could not start; see Log.txt\n");
        return 1;
    }
    std::printf("drawing path: %s\n", IsDirect3DInUse() ? "device" : "software");
    std::fflush(stdout);
    ChangeDrawTarget(-2);
    int fonts[4];
    for (int type = 0; type < 4; ++type)
        fonts[type] = CreateFontToHandle(nullptr, 16, -1, type, -1, type == 3 ? 2 : -1, 0, -1, -1);
    // The on-screen log has no public switch; the tool sets it as a test would.
    g_screenLog.on = 1;
    std::snprintf(g_screenLog.lines[0], sizeof g_screenLog.lines[0], "on-screen log: %s",
                  IsDirect3DInUse() ? "device" : "software");
    std::strcpy(g_screenLog.lines[1], "ログの二行目 ｶﾀｶﾅ");
    for (long frame = 0; frame < frames; ++frame) {
        DrawCard(fonts);
        if (frame + 1 == frames) {
            // The log is drawn by the present; draw it here too so the saved picture has it.
            DrawScreenLog();
            if (SaveScreen(png.c_str()) != 0)
                std::fprintf(stderr, "could not save %s\n", png.c_str());
        }
        PresentFrame();
        if (PumpMessagesLocked() != 0 || IsKeyDown(0x01)) break;
        WaitMilliseconds(16);
    }
    g_screenLog.on = 0;
    EndLibrary();
    return 0;
}
