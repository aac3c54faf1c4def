// Screen settings and the graphics system's start and end.
// FIXME: the device, the software screen and the display-mode list are not built yet: the
// graphics system only records that it started, and no display modes are known, so a
// full-screen request falls back to window mode.
#include "graphics/screen.h"

#include "softrender/blend_tables.h"
#include "softrender/buffer_handles.h"

namespace {

struct ScreenSettings {
    int started = 0;
    int width = 0;
    int height = 0;
    int colorDepth = 0;
    int direct3DRefused = 0;
};

ScreenSettings g_screen;

}  // namespace

int QueryGraphModeSize(int* width, int* height) {
    if (width) *width = g_screen.width ? g_screen.width : 640;
    if (height) *height = g_screen.height ? g_screen.height : 480;
    return 0;
}

int QueryColorDepth() {
    return g_screen.colorDepth ? g_screen.colorDepth : 16;
}

int CountDisplayModes() {
    return 0;
}

DisplayModeRecord QueryDisplayMode(int) {
    return DisplayModeRecord{-1, -1, -1, -1};
}

int ChangeHardwareUse(int use) {
    if (g_screen.started) return -1;
    g_screen.direct3DRefused = use ? 0 : 1;
    return 0;
}

int IsHardwareUseAllowed() {
    return g_screen.direct3DRefused ? 0 : 1;
}

int StartGraphicsSystem() {
    if (g_screen.started) return 0;
    g_screen.started = 1;
    BuildBlendTables();
    return 0;
}

int EndGraphicsSystem() {
    ReleaseAllBufferHandles();
    g_screen.started = 0;
    return 0;
}
