// The device creation steps of graphics start-up: the vertical-blank service where DirectDraw
// was, the adapter object, the device with its format table, the Z buffer, the software
// screen, and their release.
#include <cstring>

#include "graphics/device/present_internal.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/texture_formats.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/model_system.h"
#include "graphics/shader_pack.h"
#include "pixels/color_format.h"
#include "platform/gpu/vertical_blank.h"
#include "platform/present.h"
#include "softrender/mem_img_fill.h"
#include "softrender/render_state.h"
#include "system/library.h"
#include "system/log.h"
#include "system/window.h"

namespace {

using gpu::Format;

// The vertical-blank service that takes the place of the DirectDraw object. CreateDirectDrawObject
// fills its refresh rate and publishes its address in g_device.directDraw. ReleaseDirect3D clears
// that address again.
VerticalBlankService g_verticalBlankService;

// Returns the smallest power of two that is not below size. For example, 640 gives 1024, 480 gives
// 512, and any size of 1 or less gives 1. The Z buffer uses it for its edges.
int NextPowerOfTwo(int size) {
    int edge = 1;
    while (edge < size) edge <<= 1;
    return edge;
}

// Gives the name logged for the back-buffer format. A format without a case here gives an empty
// name, and CreateGraphicsDevice checks for that to log the format number instead.
const char* BackBufferFormatName(Format format) {
    switch (format) {
        case Format::X8R8G8B8:
            return "D3DFMT_X8R8G8B8";
        case Format::R5G6B5:
            return "D3DFMT_R5G6B5";
        case Format::X1R5G5B5:
            return "D3DFMT_X1R5G5B5";
        default:
            return "";
    }
}

// Has no failing step and returns 0. The pointer is nulled first and published only after the
// service holds the main window's refresh rate, so no reader sees a service without its rate.
int CreateDirectDrawObject() {
    g_device.directDraw = nullptr;
    WriteLog("DirectDraw オブジェクトの取得を行います....  ");
    WriteLog("成功\n");
    WriteLog("引き続き初期化処理... ");
    g_verticalBlankService.refreshRate = platform::gpu::DisplayRefreshRate(QueryMainWindow());
    g_device.directDraw = &g_verticalBlankService;
    WriteLog("初期化に成功しました\n");
    return 0;
}

// Why the OpenGL device was not made, so a person reading the log knows which path runs and
// how to change it.
void LogDeviceRefusal() {
    // Reads the note left by the last device creation attempt. Each refusal kind writes its own
    // line, and None writes nothing.
    const gpu::DeviceCreationNote& note = gpu::LastDeviceCreation();
    switch (note.refusal) {
        case gpu::DeviceRefusal::SoftwareScreenAsked:
            WriteLog("RUDUR_SOFTWARE_SCREEN が指定されたためソフトウエア描画を使用します\n");
            break;
        case gpu::DeviceRefusal::NoOpenGLWindow:
            WriteLog("ウインドウが OpenGL に対応していないためソフトウエア描画を使用します\n");
            break;
        case gpu::DeviceRefusal::NoContext:
            WriteLog("OpenGL 3.3 のコンテキストが作成できないためソフトウエア描画を使用します\n");
            break;
        case gpu::DeviceRefusal::MissingFeatures:
            WriteLog("OpenGL の機能が足りないためソフトウエア描画を使用します\n");
            break;
        case gpu::DeviceRefusal::SoftwareRenderer:
            WriteLogFormat(
                "OpenGL のレンダラー %s はハードウエアではないためソフトウエア描画を使用します"
                "( RUDUR_ALLOW_SOFTWARE_GL=1 でこのレンダラーを使用します)\n",
                note.renderer.c_str());
            break;
        case gpu::DeviceRefusal::None:
            break;
    }
}

// Drops any earlier adapter object and clears deviceCreated before asking the factory. A failed
// call therefore leaves nothing marked as created. A null result is logged together with the
// refusal reason and gives -1.
int CreateDirect3DObject() {
    g_device.deviceCreated = 0;
    g_device.direct3D.reset();
    WriteLog("IDirect3D9 オブジェクトを取得します.... ");
    g_device.direct3D = g_graphicsDeviceFactory(QueryMainWindow());
    if (!g_device.direct3D) {
        WriteLog("IDirect3D9 オブジェクトの取得に失敗しました\n");
        LogDeviceRefusal();
        return -1;
    }
    WriteLog("成功\n");
    return 0;
}

// The back-buffer format and, in window mode, the depth the desktop dictates.
int ChoosePresentFormat(gpu::Device& device, gpu::PresentParams& params) {
    // In window mode the back buffer takes the desktop's format. colorDepth follows it: 32 for
    // X8R8G8B8, 16 for the three 16-bit formats, and unchanged for any other format.
    if (IsWindowMode()) {
        params.windowed = true;
        gpu::DisplayMode desktop;
        device.GetAdapterDisplayMode(desktop);
        params.backBufferFormat = desktop.format;
        if (desktop.format == Format::X8R8G8B8) g_screen.colorDepth = 32;
        if (desktop.format == Format::R5G6B5 || desktop.format == Format::X1R5G5B5 ||
            desktop.format == Format::A1R5G5B5)
            g_screen.colorDepth = 16;
        return 0;
    }
    params.windowed = false;
    params.fullScreenRefreshRate = std::uint32_t(g_screen.refreshRate);
    // In full screen a colour depth of 0 counts as 16.
    const int depth = g_screen.colorDepth ? g_screen.colorDepth : 16;
    if (depth == 16) {
        // Prefers R5G6B5 when the adapter lists at least one mode in it, and otherwise falls back
        // to X1R5G5B5.
        params.backBufferFormat =
            device.GetAdapterModeCount(Format::R5G6B5) ? Format::R5G6B5 : Format::X1R5G5B5;
    } else if (depth == 32) {
        params.backBufferFormat = Format::X8R8G8B8;
    } else {
        // Colour depths other than 16 and 32 end format selection. The log call's value is
        // returned as the result.
        return WriteLog("非対応のバックバッファービット深度が指定されました\n");
    }
    return 0;
}

// Runs once the device exists. Shader 2.0 flags need shaderModel2, which CreateGraphicsDevice set
// from the adapter caps, and the low 16 bits of each version code hold major and minor, so 0x200
// means 2.0. A maximum texture size of zero counts as 256, and the smaller edge wins: 4096 by 2048
// gives 2048.
void ReadDeviceFacts(gpu::Device& device) {
    DeviceFacts& facts = g_deviceFacts;
    device.GetDeviceCaps(facts.caps);
    const bool sm2 = facts.shaderModel2 != 0;
    facts.vertexShader20 = sm2 && (facts.caps.vertexShaderVersion & 0xFFFF) >= 0x200;
    facts.pixelShader20 = sm2 && (facts.caps.pixelShaderVersion & 0xFFFF) >= 0x200;
    facts.blendOpSupported = (facts.caps.primitiveMiscCaps & gpu::kMiscCapsBlendOp) ? 1 : 0;
    const int width = facts.caps.maxTextureWidth ? int(facts.caps.maxTextureWidth) : 256;
    const int height = facts.caps.maxTextureHeight ? int(facts.caps.maxTextureHeight) : 256;
    facts.maxTextureEdge = width < height ? width : height;
}

// Tries D16, then D24X8, then D32, each against the back-buffer format used as both adapter and
// render format. The first match is kept. It must run after facts.backBufferFormat has been read
// from the real surface.
int ChooseZFormat(gpu::Device& device) {
    struct ZCandidate {
        Format format;
        const char* name;
    };
    constexpr ZCandidate kZ[] = {
        {Format::D16, "D3DFMT_D16"}, {Format::D24X8, "D3DFMT_D24X8"}, {Format::D32, "D3DFMT_D32"}};
    const Format backBuffer = g_deviceFacts.backBufferFormat;
    for (const ZCandidate& z : kZ) {
        if (!gpu::Succeeded(device.CheckDepthStencilMatch(backBuffer, backBuffer, z.format)))
            continue;
        g_deviceFacts.zFormat = z.format;
        WriteLogFormat("Ｚバッファのフォーマットは %s です", z.name);
        return 0;
    }
    return WriteLog("使用できる Zバッファフォーマットが見つかりませんでした\n");
}

// Releases any device it made earlier, then builds a new one. No-VSync selects the immediate
// present interval; otherwise presents wait one vertical blank.
int CreateGraphicsDevice() {
    if (!g_device.direct3D) return -1;
    gpu::Device& device = *g_device.direct3D;
    if (g_device.deviceCreated) {
        device.ReleaseDevice();
        g_device.deviceCreated = 0;
    }
    WriteLog("IDirect3DDevice9 オブジェクトを取得します.... ");
    gpu::PresentParams params;
    params.backBufferWidth = std::uint32_t(ScreenWidth());
    params.backBufferHeight = std::uint32_t(ScreenHeight());
    params.interval =
        g_drawSettings.noVSyncWait ? gpu::PresentInterval::Immediate : gpu::PresentInterval::One;
    if (ChoosePresentFormat(device, params) != 0) return -1;

    DeviceFacts& facts = g_deviceFacts;
    gpu::DeviceCaps adapterCaps;
    device.GetAdapterCaps(adapterCaps);
    // Shader model 2 needs both the vertex and the pixel shader version to be at least 2.0. It is
    // cleared again if the first creation attempt fails.
    facts.shaderModel2 = (adapterCaps.vertexShaderVersion & 0xFFFF) >= 0x200 &&
                         (adapterCaps.pixelShaderVersion & 0xFFFF) >= 0x200;
    // Both attempts make the same device here: vertex processing is the platform's concern.
    if (gpu::Succeeded(device.CreateDevice(params))) {
        WriteLog("ハードウエア頂点演算を使用します\n");
    } else {
        facts.shaderModel2 = 0;
        if (!gpu::Succeeded(device.CreateDevice(params)))
            return WriteLog("Direct3DDevice9 の作成に失敗しました\n");
        WriteLog("ソフトウエア頂点演算を使用します\n");
    }
    g_device.deviceCreated = 1;

    // The new device holds no shader and no vertex layout yet.
    g_stateCache.programmableShaders = 0;
    g_stateCache.fvf = 0;
    g_stateCache.vertexShader = gpu::VertexShaderId::None;
    g_stateCache.pixelShader = gpu::PixelShaderId::None;
    g_stateCache.vertexDeclaration = gpu::VertexDeclId::None;
    // Turns the Z test on before the first clears.
    device.SetRenderState(gpu::RenderState::ZEnable, 1);
    // Clears to the background colour and presents three times, then clears once more. The device
    // therefore starts with a back buffer in that colour.
    for (int i = 0; i < 3; ++i) {
        device.Clear(0, nullptr, gpu::kClearTarget, facts.backgroundColor, 1.0f, 0);
        device.Present(nullptr, nullptr);
    }
    device.Clear(0, nullptr, gpu::kClearTarget, facts.backgroundColor, 1.0f, 0);

    // Keeps the back-buffer handle; swapChain marks it as held until ReleaseDeviceObjects.
    device.GetBackBuffer(g_device.backBuffer);
    g_device.swapChain = 1;
    WriteLog("成功\n");
    ReadDeviceFacts(device);

    gpu::AdapterIdentifier id;
    device.GetAdapterIdentifier(id);
    WriteLogFormat("Driver:%s  Description:%s", id.driver.c_str(), id.description.c_str());

    gpu::SurfaceDesc desc;
    device.GetSurfaceDesc(g_device.backBuffer, desc);
    // The format actually obtained, not the one asked for, is what ChooseZFormat and
    // CreateSubBackBuffer use.
    facts.backBufferFormat = desc.format;
    const char* name = BackBufferFormatName(desc.format);
    if (!*name)
        WriteLogFormat("バックバッファが対応していないフォーマット %d です", int(desc.format));
    WriteLogFormat("画面のフォーマットは %s です", name);

    // A failure in either the Z format or the texture formats fails device creation. Otherwise the
    // texture-format result is returned.
    if (ChooseZFormat(device) != 0) return -1;
    return ChooseTextureFormats(device);
}

// Replaces any earlier Z buffer. Its size is padded to powers of two, so an 800 by 600 screen gets
// a 1024 by 1024 buffer. It is then bound as the depth-stencil surface and cleared to depth 1.0.
int CreateZBuffer() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    if (g_device.zBuffer != gpu::SurfaceId::None) {
        device->Release(g_device.zBuffer);
        g_device.zBuffer = gpu::SurfaceId::None;
    }
    WriteLog("Ｚバッファを作成します.... ");
    DeviceFacts& facts = g_deviceFacts;
    facts.zWidth = NextPowerOfTwo(ScreenWidth());
    facts.zHeight = NextPowerOfTwo(ScreenHeight());
    if (!gpu::Succeeded(device->CreateDepthStencilSurface(std::uint32_t(facts.zWidth),
                                                          std::uint32_t(facts.zHeight),
                                                          facts.zFormat, true, g_device.zBuffer)))
        return WriteLog("Ｚバッファの作成に失敗しました\n");
    device->SetDepthStencilSurface(g_device.zBuffer);
    device->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
    WriteLog("成功\n");
    return 0;
}

// Surfaces are released through the adapter only while a device exists. Every surface handle, the
// swap-chain mark, the adapter and the state cache's render target are reset in every case, so the
// function can run after a partial start-up.
void ReleaseDeviceObjects() {
    gpu::Device* adapter = g_device.direct3D.get();
    if (adapter && g_device.deviceCreated) {
        for (gpu::SurfaceId* s : {&g_device.zBuffer, &g_device.subBackBuffer}) {
            if (*s != gpu::SurfaceId::None) adapter->Release(*s);
            *s = gpu::SurfaceId::None;
        }
        adapter->ReleaseDevice();
    }
    g_device.zBuffer = g_device.subBackBuffer = g_device.backBuffer = gpu::SurfaceId::None;
    g_device.swapChain = 0;
    g_device.deviceCreated = 0;
    g_device.direct3D.reset();
    g_stateCache.renderTarget = gpu::SurfaceId::None;
}

// Full screen on the software path: the display takes the screen's mode; the refresh rate is
// asked for on the first try only.
int ChangeSoftwareDisplayMode() {
    // Makes up to three tries: the remembered refresh rate, then any rate, then, for 320 by 240
    // only, 640 by 480 with the small-screen flag set.
    const unsigned width = unsigned(ScreenWidth());
    const unsigned height = unsigned(ScreenHeight());
    const int depth = QueryColorDepth();
    WriteLogFormat("画面モードの変更処理を開始します %u x %u  %u bit ", width, height,
                   unsigned(depth));
    // Depths other than 16 and 32 return -1 before any mode change.
    if (depth != 16 && depth != 32) return -1;
    WriteLog("画面解像度を変更します... ");
    SDL_Window* window = QueryMainWindow();
    if (platform::ChangeFullScreenDisplayMode(window, int(width), int(height),
                                              g_screen.refreshRate)) {
        WriteLog("成功しました\n");
        return 0;
    }
    // Zeroing the remembered rate means later mode changes no longer ask for it.
    g_screen.refreshRate = 0;
    if (platform::ChangeFullScreenDisplayMode(window, int(width), int(height), 0)) {
        WriteLog("成功しました\n");
        return 0;
    }
    // The screen size becomes 640 by 480 before this try and stays that way even if the try fails.
    // The window style is reapplied only on success.
    if (width == 320 && height == 240) {
        g_screen.width = 640;
        g_screen.height = 480;
        ChangeSmallScreenFlag(1);
        if (platform::ChangeFullScreenDisplayMode(window, 640, 480, 0)) {
            ApplyWindowStyle();
            WriteLog("成功しました\n");
            return 0;
        }
    }
    WriteLog("画面モードの変更に失敗しました\n");
    return -1;
}

}  // namespace

// Start-up keeps a fixed order: the vertical-blank service, then the adapter, device and Z buffer,
// then shader setup. When Direct3D is refused, or fails on a first start, the software path is
// used: window mode returns 0 and full screen changes the display mode.
int StartDirect3D() {
    // Nothing is loaded: the drawing device is part of the program.
    g_device.d3d9Loaded = 1;
    if (CreateDirectDrawObject() != 0) {
        g_device.d3d9Loaded = 0;
        return -1;
    }
    // True only on a re-creation, that is, after start-up with the Direct3D path already on.
    // direct3DOn is cleared while the attempt runs.
    const int keepDirect3DPath = g_screen.direct3DOn && g_screen.started;
    g_screen.direct3DOn = 0;
    if (!g_screen.direct3DRefused) {
        // The calls short-circuit, so each step runs only after the one before it succeeded.
        if (CreateDirect3DObject() == 0 && CreateGraphicsDevice() == 0 && CreateZBuffer() == 0) {
            g_screen.direct3DOn = 1;
            DetectShaderSupport();
            // Model vertex declarations are made only when the shader pack is in use, after shader
            // support has been detected on the new device.
            if (IsShaderPackInUse()) CreateModelVertexDeclarations();
            return 0;
        }
        ReleaseDeviceObjects();
        // A re-creation that cannot make the device stays on the Direct3D path without one:
        // the screen images of the software path were never made. Draws and presents fail
        // until the next activation tries again.
        if (keepDirect3DPath) {
            g_screen.direct3DOn = 1;
            return 0;
        }
    }
    if (IsWindowMode()) return 0;
    return ChangeSoftwareDisplayMode();
}

// Model parts, declarations and shaders go before the device objects they were made on. The
// software path also closes its present and, in full screen, restores the desktop mode. The
// display-mode list and its counters are reset, so the next start lists modes afresh.
int ReleaseDirect3D() {
    ReleaseModelDeviceParts();
    ReleaseVertexDeclarations();
    ReleaseShaders();
    if (!g_screen.direct3DOn) {
        platform::CloseSoftwarePresent();
        if (!IsWindowMode()) platform::RestoreDesktopDisplayMode(QueryMainWindow());
    }
    ReleaseDeviceObjects();
    g_device.directDraw = nullptr;
    g_device.d3d9Loaded = 0;
    delete[] g_device.displayModes;
    g_device.displayModes = nullptr;
    g_device.displayModeCount = 0;
    g_device.displayModesListed = 0;
    return 0;
}

// The sub back buffer has the screen's size and the back buffer's format. Any earlier one is
// released first, and the handle is left at None when creation fails.
int CreateSubBackBuffer() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    if (g_device.subBackBuffer != gpu::SurfaceId::None) {
        device->Release(g_device.subBackBuffer);
        g_device.subBackBuffer = gpu::SurfaceId::None;
    }
    if (!gpu::Succeeded(device->CreateRenderTarget(
            std::uint32_t(ScreenWidth()), std::uint32_t(ScreenHeight()),
            g_deviceFacts.backBufferFormat, false, g_device.subBackBuffer))) {
        g_device.subBackBuffer = gpu::SurfaceId::None;
        return WriteLog("サブバックバッファの作成に失敗しました\n");
    }
    return 0;
}

// A 16-bit colour depth gives RGB565 images; any other depth gives XRGB. Failing to create the
// primary image ends the program. The work images are zeroed before creation. The primary is
// filled with the background colour, whose bits 16 to 23, 8 to 15 and 0 to 7 are passed as
// separate channels with 255, so 0x00336699 gives 0x33, 0x66 and 0x99. It then becomes the
// software draw target before the present is opened.
int CreateSoftwareScreen() {
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    const int kind = QueryColorDepth() == 16 ? kMemImgRgb565 : kMemImgXrgb;
    SoftwareScreen& screen = g_softScreen;
    if (CreateMemImgForScreen(&screen.primary, width, height, kind) != 0)
        FatalExit("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
    std::memset(&screen.work, 0, sizeof screen.work);
    std::memset(&screen.workAlpha, 0, sizeof screen.workAlpha);
    CreateMemImg(&screen.work, width, height, -1, 0, kind, 0, 0, 0, nullptr);
    CreateMemImg(&screen.workAlpha, width, height, -1, 0, kind, 0, 1, 0, nullptr);
    const std::uint32_t background = g_deviceFacts.backgroundColor;
    FillMemImgRect(&screen.primary, nullptr,
                   MatchColorValue(screen.primary.base->colorFormat, int(background >> 16 & 255),
                                   int(background >> 8 & 255), int(background & 255), 255));
    g_softRender.drawTarget = &screen.primary;
    platform::OpenSoftwarePresent(QueryMainWindow());
    return 0;
}
