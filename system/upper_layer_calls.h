// What the window, the pump, the mouse rules and the on-screen log ask of graphics and sound.
// Those layers sit above this one, so they register their functions here as the program loads
// (layer_registration.h); until then each call answers as if no screen had been set up and no
// movie or music were open.
#pragma once

#include <cstdint>

struct UpperLayerCalls {
    // Graphics: the screen and its mode
    int (*queryGraphModeSize)(int* width, int* height);
    int (*queryScreenSize)(int* width, int* height, int* depth);
    int (*isDirect3DInUse)();
    void* (*queryDirectDraw)();
    int (*applyScreenMode)(int width, int height, int depth, int windowModeChange, int refreshRate);
    // Graphics: the device after activation
    int (*showDeviceFrameAgain)();
    int (*recreateGraphicsDeviceDefaults)();
    int (*hasRestoreCallback)();
    // Graphics: presenting and the draw settings the window procedure touches
    int (*queryDrawTarget)();
    int (*queryVSyncWait)();
    int (*changeVSyncWait)(int on);
    int (*presentFrameAfterScene)();
    void (*runFrontScreenTimer)();
    int (*isMaskScreenOn)();
    int (*changeMaskScreenUse)(int on);
    int (*queryAskedDrawRegion)(int region[4]);
    int (*changeDrawRegion)(int x1, int y1, int x2, int y2);
    std::uint32_t (*makeScreenColor)(int red, int green, int blue);
    // Graphics: the on-screen log's font and text
    int (*createFontToHandle)(const char* faceName, int size, int thickness, int type,
                              int charsetIndex, int edgeSize, int italic, int slot, int check);
    int (*releaseFontHandle)(int fontHandle);
    int (*setFontLostFlagPointer)(int fontHandle, int* flag);
    int (*printTextWithFont)(int x, int y, const char* text, std::uint32_t color, int fontHandle,
                             std::uint32_t edgeColor, int layout);
    // Sound: movies and music
    int (*resumePlayingMovies)();
    int (*pauseAllMovies)();
    int (*placeWindowMovies)();
    int (*onMciMusicNotify)();
    int (*refreshMusicPlayState)();
};

extern UpperLayerCalls g_upperLayerCalls;
