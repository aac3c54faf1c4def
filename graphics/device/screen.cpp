// Screen settings, the graphics system's start and end, the screen-mode changes and the
// device re-creation.
#include "graphics/screen.h"

#include <cstring>

#include "graphics/device/blend_state.h"
#include "graphics/device/present_internal.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/graph_textures.h"
#include "graphics/lights.h"
#include "graphics/mask_screen.h"
#include "graphics/model_system.h"
#include "graphics/shader_pack.h"
#include "platform/present.h"
#include "platform/window.h"
#include "softrender/blend_tables.h"
#include "softrender/buffer_handles.h"
#include "softrender/render_state.h"
#include "system/input.h"
#include "system/library.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/sysinfo.h"
#include "system/system_state.h"
#include "system/window.h"

// The started and direct3DOn flags and the stored mode in g_screen are read by nearly every
// function below.
ScreenSettings g_screen;
DeviceObjects g_device;
DisplayModeSource g_displayModeSource;
DeviceFacts g_deviceFacts;
SoftwareScreen g_softScreen;

namespace {

// This is the default device factory, and ResetGraphicsDeviceFactory puts it back.
std::unique_ptr<gpu::Device> OpenGLFactory(SDL_Window* window) {
    return gpu::CreateOpenGLDevice(window);
}

struct ModeValues {
    int width, height, depth, refresh;
};

ModeValues CurrentMode() {
    return ModeValues{g_screen.width, g_screen.height, g_screen.colorDepth, g_screen.refreshRate};
}

void StoreMode(const ModeValues& mode) {
    g_screen.width = mode.width;
    g_screen.height = mode.height;
    g_screen.colorDepth = mode.depth;
    g_screen.refreshRate = mode.refresh;
    // Storing a mode also passes the depth to the software renderer; a stored depth of 0 reads as
    // 16.
    SetSoftScreenColorDepth(QueryColorDepth());
}

// Step 6 of a mode change: the fall-backs after a start that failed.
void StartWithFallBacks(const ModeValues& remembered) {
    if (StartGraphicsSystem() != -1) return;
    // A failed 320x240 start is tried once more as 640x480 with the small-screen flag set.
    if (g_screen.width == 320 && g_screen.height == 240) {
        g_screen.width = 640;
        g_screen.height = 480;
        ChangeSmallScreenFlag(1);
        if (StartGraphicsSystem() != -1) return;
    }
    // Next comes the mode from before the change, then 640x480 16-bit at refresh 0, and then a
    // fatal exit. ChangeScreenMode looks for that last fall-back to return -2.
    StoreMode(remembered);
    if (StartGraphicsSystem() != -1) return;
    StoreMode(ModeValues{640, 480, 16, 0});
    if (StartGraphicsSystem() != -1) return;
    FatalExit("予期せぬ画面モード変更不能現象が起きました2\n");
}

}  // namespace

GraphicsDeviceFactory g_graphicsDeviceFactory = OpenGLFactory;

void ResetGraphicsDeviceFactory() {
    g_graphicsDeviceFactory = OpenGLFactory;
}

bool IsScreenEmulated() {
    // The screen counts as emulated only while the actual mode is 640x480.
    return (g_drawSettings.smallScreen || g_screen.emulation) && ScreenWidth() == 640 &&
           ScreenHeight() == 480;
}

int StartGraphicsSystem() {
    // Calling this again while started does nothing and returns 0.
    if (g_screen.started) return 0;
    g_graphHandles.count = 0;
    g_graphHandles.highWater = 0;
    // Any zero field takes the defaults of 640x480 at 16 bits.
    if (!g_screen.width) g_screen.width = 640;
    if (!g_screen.height) g_screen.height = 480;
    if (!g_screen.colorDepth) g_screen.colorDepth = 16;
    // A full-screen 320x240 request runs as 640x480 with the emulation flag; a window keeps
    // 320x240.
    if (!IsWindowMode() && g_screen.width == 320 && g_screen.height == 240) {
        g_screen.emulation = 1;
        g_screen.width = 640;
        g_screen.height = 480;
    }
    if (StartDirect3D() == -1) {
        // `started` is still 0 here, so EndGraphicsSystem only releases the device.
        EndGraphicsSystem();
        return -1;
    }
    g_screen.started = 1;
    // The software renderer reads the depth and the MMX finding from its own state.
    SetSoftScreenColorDepth(QueryColorDepth());
    SetSoftMmx(IsMmxAvailable());
    if (g_screen.direct3DOn) {
        SetInitialDeviceState();
    } else {
        CreateSoftwareScreen();
    }
    // Draw settings, blend tables and fonts are set up only after the device or software screen
    // exists.
    ResetDrawSettings();
    BuildBlendTables();
    ResetFontSystem();
    return 0;
}

int EndGraphicsSystem() {
    // The font system ends first, even after a start that failed part-way.
    EndFontSystem();
    if (!g_screen.started) {
        // A start that failed part-way still gives back what it made.
        ReleaseDirect3D();
        return 0;
    }
    ReleaseAllGraphs(0);
    ReleaseAllShaderHandles();
    EndMaskScreen();
    ReleaseAllBufferHandles();
    ReleaseAllLightHandles();
    ReleaseLightHandle(g_drawSettings.defaultLight);
    // The default light's handle is cleared so that it is not released a second time.
    g_drawSettings.defaultLight = -1;
    DisarmFrontScreenTimer();
    UnlockDrawTarget();
    ReleaseDirect3D();
    ReleaseMemImg(&g_softScreen.primary);
    ReleaseMemImg(&g_softScreen.work);
    ReleaseMemImg(&g_softScreen.workAlpha);
    g_softRender.drawTarget = nullptr;
    g_softRender.blendImage = nullptr;
    CloseShaderPack();
    g_screen.direct3DOn = 0;
    g_screen.started = 0;
    return 0;
}

int ChangeScreenMode(int width, int height, int depth, int refreshRate) {
    // A width or height of 0, or a depth other than 8, 16 or 32, is refused. A value of -1 passes
    // through to mean "keep".
    if (width == 0 || height == 0 || (depth != 8 && depth != 16 && depth != 32)) return -1;
    // Before the system starts, the mode is only stored and is used by the later start.
    if (!g_system.started) {
        StoreMode(ModeValues{width, height, depth, refreshRate});
        return 0;
    }
    const ModeValues before = CurrentMode();
    ApplyScreenMode(width, height, depth, 0, refreshRate);
    const ModeValues now = CurrentMode();
    // Only an exact match with the request gives 0. For example, an 800x600x32 request that fell
    // back to 640x480x16 at refresh 0 gives -2. If the mode was already 640x480x16 at refresh 0
    // before the request, the same result gives -1, since nothing changed.
    if (now.width == width && now.height == height && now.depth == depth &&
        now.refresh == refreshRate)
        return 0;
    const bool changed = now.width != before.width || now.height != before.height ||
                         now.depth != before.depth || now.refresh != before.refresh;
    if (changed && now.width == 640 && now.height == 480 && now.depth == 16 && now.refresh == 0)
        return -2;
    return -1;
}

// Each -1 argument keeps the current value. `windowModeChange` 1 marks a switch between window and
// full screen.
int ApplyScreenMode(int width, int height, int depth, int windowModeChange, int refreshRate) {
    ModeValues target = CurrentMode();
    // The emulation flag is read before a new request decides it.
    const int wasEmulated = g_screen.emulation;
    if (!IsWindowMode() && width == 320 && height == 240) {
        g_screen.emulation = 1;
        target.width = 640;
        target.height = 480;
    } else {
        g_screen.emulation = 0;
        if (width != -1) target.width = width;
        if (height != -1) target.height = height;
        // A window shows the small screen at its own size.
        if (IsWindowMode() && windowModeChange == 1 && wasEmulated && target.width == 640 &&
            target.height == 480) {
            target.width = 320;
            target.height = 240;
        }
    }
    if (depth != -1) target.depth = depth;
    if (refreshRate != -1) target.refresh = refreshRate;
    const ModeValues current = CurrentMode();
    // ModeValues is four ints with no padding, so memcmp compares just the mode. The same mode
    // with no window change returns without a restart.
    if (std::memcmp(&target, &current, sizeof target) == 0 && windowModeChange == 0) return 0;

    WriteLog("画面モード変更処理を開始します\n");
    IndentLog();
    // The restart resets the font system: the default font's size and thickness come back
    // after it.
    char defaultFace[256] = {};
    int defaultSize = -1;
    int defaultThickness = -1;
    // The default font is captured only when the system is started, the handle checks out and its
    // info query succeeds.
    const bool defaultFont =
        g_screen.started && CheckFontHandle(QueryDefaultFontHandle()) &&
        QueryFontInfo(defaultFace, &defaultSize, &defaultThickness, QueryDefaultFontHandle()) == 0;
    const ModeValues remembered = current;
    // If the system neither started nor is starting, the target mode is not stored and the log
    // indent is undone.
    if (!g_system.started && !g_system.starting) {
        OutdentLog();
        return 0;
    }
    // After ending the graphics system, the target is stored and started; StartWithFallBacks may
    // store the remembered mode or 640x480 instead.
    if (g_screen.started) EndGraphicsSystem();
    StoreMode(target);
    StartWithFallBacks(remembered);
    if (IsWindowMode()) ApplyWindowStyle();
    if (defaultFont) ChangeDefaultFontSizeThickness(defaultFace, defaultSize, defaultThickness);
    OutdentLog();
    WriteLog("画面モード変更処理は正常に終了しました\n");
    PumpMessages();
    // The draw target is set again because the restart rebuilt the device or software screen.
    ChangeDrawTarget(g_drawSettings.drawTarget);
    return 0;
}

int RecreateGraphicsDevice() {
    // The software path keeps its screen; only its full-screen display mode comes back.
    if (!g_screen.direct3DOn) {
        if (!IsWindowMode())
            platform::ChangeFullScreenDisplayMode(QueryMainWindow(), ScreenWidth(), ScreenHeight(),
                                                  0);
        return 0;
    }
    // The mask screen and device textures are released before the device and rebuilt on the new
    // one.
    ReleaseMaskScreen();
    ReleaseAllDeviceTextures();
    ReleaseDirect3D();
    // Input starts again on its next use.
    EndInputSystem();
    StartDirect3D();
    // If the new start failed or fell to the software path, this returns 0 without rebuilding
    // textures or states.
    if (!g_screen.direct3DOn || !GraphicsDevice()) return 0;
    RecreateAllDeviceTextures();
    RecreateMaskScreen();
    DrawSettings& s = g_drawSettings;
    // View, projection and screen matrices are copied before the target change and state resends,
    // and these saved values are set again at the end.
    const Matrix4 view = s.view;
    const Matrix4 projection = s.projection;
    const Matrix4 screen = s.screen;
    ChangeDrawTarget(s.drawTarget);
    ResendDeviceState();
    for (int i = 0; i < 2; ++i) {
        ClearDrawTarget();
        PresentFrame();
    }
    CallRestoreCallback();
    ReapplyDeviceStates();
    RecreateModelBuffers();
    ForceLightPush();
    SetWorldMatrix(&s.world);
    SetViewMatrix(&view);
    s.projection = projection;
    // The projection kind is set to 2 alongside the restored matrix.
    s.projectionKind = 2;
    SetProjectionMatrix(&projection);
    SetScreenMatrix(&screen);
    return 0;
}

int RecreateGraphicsDeviceDefaults() {
    return RecreateGraphicsDevice();
}

int ShowDeviceFrameAgain() {
    gpu::Device* device = GraphicsDevice();
    // Without Direct3D or a device this returns 0; only a failed present gives -1.
    if (!g_screen.direct3DOn || !device) return 0;
    EndSceneIfOpen();
    return gpu::Succeeded(device->Present(nullptr, nullptr)) ? 0 : -1;
}

int ChangeHardwareUse(int use) {
    // This can change only before the system starts. A `use` of 0 refuses Direct3D and any other
    // value allows it.
    if (g_system.started) return -1;
    g_screen.direct3DRefused = use == 0 ? 1 : 0;
    return 0;
}

int IsHardwareUseAllowed() {
    return g_screen.direct3DRefused ? 0 : 1;
}

int IsDirect3DInUse() {
    return g_screen.direct3DOn;
}

platform::gpu::Device* QueryDirect3DDevice() {
    return g_screen.direct3DOn ? GraphicsDevice() : nullptr;
}

int QueryScreenSize(int* width, int* height, int* depth) {
    // A small or emulated screen reports 320x240 whatever the actual mode is.
    const bool small = g_drawSettings.smallScreen || g_screen.emulation;
    if (width) *width = small ? 320 : ScreenWidth();
    if (height) *height = small ? 240 : ScreenHeight();
    if (depth) *depth = QueryColorDepth();
    return 0;
}

int QueryGraphModeSize(int* width, int* height) {
    if (width) *width = ScreenWidth();
    if (height) *height = ScreenHeight();
    return 0;
}

int QueryColorDepth() {
    return g_screen.colorDepth ? g_screen.colorDepth : 16;
}

int IsFullScreen() {
    return IsWindowMode() ? 0 : 1;
}

void* QueryDirectDraw() {
    return g_device.directDraw;
}

int QueryGraphicsStubZero() {
    return 0;
}

void* ZeroCapsRecord(void* record) {
    // The caller's record must be at least 380 bytes.
    std::memset(record, 0, 380);
    return record;
}

// The list is built in two passes: count the modes of 16 bits or more, allocate exactly that many,
// then fill. The old list is freed first, so earlier returned pointers go stale. The fill stops at
// the counted number even if the source answers differently the second time.
int ListDisplayModes(int* count, DisplayModeRecord** list) {
    delete[] g_device.displayModes;
    g_device.displayModes = nullptr;
    g_device.displayModeCount = 0;
    const int total = g_displayModeSource.count();
    int usable = 0;
    platform::DisplayMode mode;
    for (int i = 0; i < total; ++i)
        if (g_displayModeSource.query(i, &mode) && mode.bitsPerPixel >= 16) ++usable;
    if (usable > 0) {
        g_device.displayModes = new (std::nothrow) DisplayModeRecord[std::size_t(usable)];
        if (g_device.displayModes) {
            for (int i = 0; i < total && g_device.displayModeCount < usable; ++i) {
                if (!g_displayModeSource.query(i, &mode) || mode.bitsPerPixel < 16) continue;
                g_device.displayModes[g_device.displayModeCount++] =
                    DisplayModeRecord{mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate};
            }
        }
    }
    // The list is marked as built even after a failed allocation, so CountDisplayModes then
    // reports 0 without retrying.
    g_device.displayModesListed = 1;
    if (count) *count = g_device.displayModeCount;
    if (list) *list = g_device.displayModes;
    return 0;
}

int CountDisplayModes() {
    // The list is built on first use only.
    if (!g_device.displayModesListed) ListDisplayModes(nullptr, nullptr);
    return g_device.displayModeCount;
}

DisplayModeRecord QueryDisplayMode(int index) {
    // An out-of-range index gives a record of all -1.
    if (index < 0 || index >= CountDisplayModes()) return DisplayModeRecord{-1, -1, -1, -1};
    return g_device.displayModes[index];
}

int IsDisplayModeListed(int width, int height, int bits) {
    const int count = CountDisplayModes();
    for (int i = 0; i < count; ++i) {
        const DisplayModeRecord& m = g_device.displayModes[i];
        if (m.width == width && m.height == height && m.bits == bits) return 1;
    }
    return 0;
}

int SetDeviceDialogMode(int flag) {
    gpu::Device* device = GraphicsDevice();
    if (!g_screen.direct3DOn || !device) return 0;
    // Dialog mode is always switched off first and then on again only when `flag` is set.
    device->SetDialogBoxMode(false);
    if (flag) device->SetDialogBoxMode(true);
    return 0;
}

int ApplyDeviceDialogMode(int flag) {
    gpu::Device* device = GraphicsDevice();
    // Unlike SetDeviceDialogMode, this acts whenever a device exists, and it ends an open scene
    // first.
    if (!device) return 0;
    EndSceneIfOpen();
    device->SetDialogBoxMode(flag != 0);
    return 0;
}
