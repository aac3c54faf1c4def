// The library calls of the stage's frame benchmark.
#include "bench/game/stage_draw_library.h"

#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/draw_calls.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "platform/gpu/gl_device.h"
#include "system/library.h"
#include "system/system_state.h"

// The order is needed: sound off, the path choice, the factory reset and the 640 x 480 x 32 mode
// are all set before StartLibrary reads them; the vsync wait, draw target and key colour are set
// only once it has started.
bool StartLibraryOnPath(int device) {
    g_preStart.noSound = 1;
    ChangeHardwareUse(device);
    ResetGraphicsDeviceFactory();
    ChangeScreenMode(640, 480, 32, 0);
    // A start that succeeds on another path than the one asked for also returns false, because
    // IsDirect3DInUse must equal `device`.
    if (StartLibrary() != 0 || IsDirect3DInUse() != device) return false;
    ChangeVSyncWait(0);
    ChangeDrawTarget(kBackScreen);
    ChangeTransColor(0, 255, 0);
    return true;
}

void EndLibraryRun() {
    EndLibrary();
}

void LoadSheetPixels(const std::uint32_t* pixels, int width, int height, int across, int frameWidth,
                     int frameHeight, int count, int* handles) {
    GraphImage image{};
    CreateXrgb8GraphImage(width, height, &image);
    // Rows are copied one at a time because the image's pitch may be wider than `width * 4` bytes,
    // so one block copy could misplace every row after the first.
    for (int y = 0; y < height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch,
                    pixels + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
    }
    // Rows of frames come from integer division: a 256-high sheet of 32-high frames gives 8 rows;
    // the image is freed once the handles exist.
    CreateDivGraphFromGraphImage(&image, nullptr, count, across, height / frameHeight, frameWidth,
                                 frameHeight, handles, 0, 0, 0);
    FreeGraphImage(&image);
}

unsigned ScreenColour(int red, int green, int blue) {
    return MakeScreenColor(red, green, blue);
}

void ClearScreen() {
    ClearDrawTarget();
}

void ReadBackOnePixel() {
    const LockRectangle one{0, 0, 1, 1};
    GraphImage image{};
    LockDrawTarget(&one, &image);
    UnlockDrawTarget();
}

std::uint64_t GlDrawCallsSoFar() {
    // The cast yields null on any device that is not the GL one, such as the software path, and
    // the count is then 0.
    auto* gl = dynamic_cast<platform::gpu::gl::GlDevice*>(GraphicsDevice());
    return gl ? gl->GlDrawCalls() : 0;
}
