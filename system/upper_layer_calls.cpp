// The calls into graphics and sound, answering "nothing there" until those layers register.
#include "system/upper_layer_calls.h"

// constinit makes this table constant-initialised. Calls made before any upper layer registers,
// even during other static initialisation, therefore already get these defaults.
constinit UpperLayerCalls g_upperLayerCalls = {
    .queryGraphModeSize =
        [](int* width, int* height) {
            // Each output pointer is checked before writing, so a caller may pass null for a value
            // it does not need. The default mode reads as 640 by 480.
            if (width) *width = 640;
            if (height) *height = 480;
            return 0;
        },
    .queryScreenSize =
        [](int* width, int* height, int* depth) {
            if (width) *width = 640;
            if (height) *height = 480;
            // With the 640 by 480 above, this gives a 16-bit screen, and OnDisplayChange compares
            // the new desktop against these three values.
            if (depth) *depth = 16;
            return 0;
        },
    .isDirect3DInUse = [] { return 0; },
    .queryDirectDraw = []() -> void* { return nullptr; },
    .applyScreenMode = [](int, int, int, int, int) { return 0; },
    .showDeviceFrameAgain = [] { return 0; },
    .recreateGraphicsDeviceDefaults = [] { return 0; },
    .hasRestoreCallback = [] { return 0; },
    .queryDrawTarget = [] { return -1; },
    .queryVSyncWait = [] { return 0; },
    .changeVSyncWait = [](int) { return 0; },
    .presentFrameAfterScene = [] { return -1; },
    .runFrontScreenTimer = [] {},
    .isMaskScreenOn = [] { return 0; },
    .changeMaskScreenUse = [](int) { return 0; },
    .queryAskedDrawRegion =
        [](int region[4]) {
            // All four entries are zeroed. TrackWindowMove passes them straight to
            // changeDrawRegion, so it never forwards uninitialised values.
            for (int i = 0; i < 4; ++i) region[i] = 0;
            return 0;
        },
    .changeDrawRegion = [](int, int, int, int) { return 0; },
    .makeScreenColor = [](int, int, int) -> std::uint32_t { return 0; },
    .createFontToHandle = [](const char*, int, int, int, int, int, int, int, int) { return -1; },
    .releaseFontHandle = [](int) { return 0; },
    .setFontLostFlagPointer = [](int, int*) { return 0; },
    .printTextWithFont = [](int, int, const char*, std::uint32_t, int, std::uint32_t,
                            int) { return -1; },
    .resumePlayingMovies = [] { return 0; },
    .pauseAllMovies = [] { return 0; },
    .placeWindowMovies = [] { return 0; },
    .onMciMusicNotify = [] { return 0; },
    .refreshMusicPlayState = [] { return 0; },
};
