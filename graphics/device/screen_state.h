// The screen's state blocks, shared by the graphics code (start-up, present, the state cache,
// the draw settings) and its tests: the screen settings, the device objects with the facts
// kept after creation, the texture format table and the software screen. Not a public header.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/screen.h"
#include "platform/gpu/gpu.h"
#include "platform/window.h"
#include "softrender/mem_img.h"

namespace gpu = platform::gpu;

struct SDL_Window;

struct ScreenSettings {
    int started = 0;
    int width = 0;  // 0 reads as 640 by 480
    int height = 0;
    int colorDepth = 0;  // 0 reads as 16
    int refreshRate = 0;
    int direct3DOn = 0;
    int direct3DRefused = 0;
    int emulation = 0;  // 320 x 240 full screen shown from a 640 x 480 device
};

// Rows of the texture format table, in the order texture records store them.
enum TextureFormatRow : int {
    kTexFormat16 = 0,
    kTexFormat32,
    kTexFormatAlpha16,
    kTexFormatAlpha32,
    kTexFormatAlphaTest16,
    kTexFormatAlphaTest32,
    kTexFormatDxt1,
    kTexFormatDxt2,
    kTexFormatDxt3,
    kTexFormatDxt4,
    kTexFormatDxt5,
    kTexFormatTarget16,
    kTexFormatTarget32,
    kTexFormatTargetAlpha32,
    kTexFormatScreenDraw,
    kTexFormatScreenAlphaTest,
    kTextureFormatRows
};

// The vertical-blank service that stands where the DirectDraw object was: its refresh rate.
struct VerticalBlankService {
    std::uint32_t refreshRate = 60;
};

struct DeviceObjects {
    int d3d9Loaded = 0;  // nothing is loaded; the flag keeps the step's shape
    VerticalBlankService* directDraw = nullptr;
    std::unique_ptr<gpu::Device> direct3D;  // the adapter object, before and with the device
    int deviceCreated = 0;                  // the device itself exists on direct3D
    int swapChain = 0;
    gpu::SurfaceId backBuffer = gpu::SurfaceId::None;
    gpu::SurfaceId subBackBuffer = gpu::SurfaceId::None;
    gpu::SurfaceId zBuffer = gpu::SurfaceId::None;
    DisplayModeRecord* displayModes = nullptr;  // tracked allocation
    int displayModeCount = 0;
    int displayModesListed = 0;
};

struct DeviceFacts {
    gpu::Format backBufferFormat = gpu::Format::Unknown;
    gpu::Format zFormat = gpu::Format::Unknown;
    int zWidth = 0, zHeight = 0;
    gpu::DeviceCaps caps;
    int shaderModel2 = 0;
    int vertexShader20 = 0, pixelShader20 = 0;
    int blendOpSupported = 0;
    int maxTextureEdge = 0;
    gpu::Format textureFormats[kTextureFormatRows] = {};
    std::uint32_t backgroundColor = 0;  // 0x00RRGGBB; nothing in this program sets it
};

struct SoftwareScreen {
    MEMIMG primary = {};
    MEMIMG work = {};
    MEMIMG workAlpha = {};
};

extern ScreenSettings g_screen;
extern DeviceObjects g_device;
extern DeviceFacts g_deviceFacts;
// Where the display-mode list reads the platform's modes; a test puts a fixed table there.
struct DisplayModeSource {
    int (*count)() = platform::CountDisplayModes;
    bool (*query)(int index, platform::DisplayMode* out) = platform::QueryDisplayMode;
};
extern DisplayModeSource g_displayModeSource;
extern SoftwareScreen g_softScreen;

// Makes the drawing device for a window; tests put the recording device here.
using GraphicsDeviceFactory = std::unique_ptr<gpu::Device> (*)(SDL_Window* window);
extern GraphicsDeviceFactory g_graphicsDeviceFactory;
// The OpenGL device (the default factory).
void ResetGraphicsDeviceFactory();

// The device when it exists (Direct3D path with a created device), else null.
inline gpu::Device* GraphicsDevice() {
    return g_device.deviceCreated ? g_device.direct3D.get() : nullptr;
}
// The screen's surface that target changes, clears, locks and captures work on: the sub back
// buffer once it exists (front-screen drawing, emulation), else the back buffer.
inline gpu::SurfaceId ScreenSurface() {
    return g_device.subBackBuffer != gpu::SurfaceId::None ? g_device.subBackBuffer
                                                          : g_device.backBuffer;
}
// The stored size with the defaults for unset values.
inline int ScreenWidth() {
    return g_screen.width ? g_screen.width : 640;
}
inline int ScreenHeight() {
    return g_screen.height ? g_screen.height : 480;
}
// The small-screen switch or the emulation flag on a 640 x 480 screen.
bool IsScreenEmulated();

// Device creation steps (internal to start-up; exposed for the mode change and tests).
int StartDirect3D();
int ReleaseDirect3D();
int CreateSoftwareScreen();
// Releases a previous sub back buffer and creates a screen-size render target; -1 on failure
// (logged) or without a device.
int CreateSubBackBuffer();
int RecreateGraphicsDevice();

// Times the software present waited for the vertical blank (tests read it instead of a clock).
extern std::uint64_t g_verticalBlankWaits;
