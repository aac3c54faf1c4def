// The recording device: its log lines, configured capabilities and formats, injected failures,
// and the memory behind its locks and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/recording_device.h"

namespace gpu_recording_test {

namespace gpu = platform::gpu;
using gpu::Format;
using gpu::Result;

namespace {

// Builds present parameters for a 640 x 480 X8R8G8B8 back buffer and leaves every other field at
// its default, which the first test's log shows as windowed, refresh rate 0 and interval one.
gpu::PresentParams Params() {
    gpu::PresentParams p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.backBufferFormat = Format::X8R8G8B8;
    return p;
}

// Each call adds exactly one log line. Ids are numbered in creation order: the back buffer is #1,
// made with the device.
TEST(RecordingDeviceTest, LogsEveryCallWithItsArguments) {
    gpu::RecordingDevice device;
    ASSERT_EQ(device.CreateDevice(Params()), Result::Ok);
    gpu::TextureId tex;
    // The texture gets #2. Its single level surface takes #3 at creation, which is why
    // GetSurfaceLevel later returns #3 rather than a new id.
    ASSERT_EQ(device.CreateTexture(256, 128, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, tex),
              Result::Ok);
    gpu::SurfaceId bb, level;
    device.GetBackBuffer(bb);
    device.GetSurfaceLevel(tex, 0, level);
    device.SetRenderState(gpu::RenderState::AlphaRef, 16);
    device.SetSamplerState(3, gpu::SamplerState::MinFilter, 2);
    // Stage-state values are logged as plain numbers, so kOpModulate shows as 4 while the state
    // itself is logged by name.
    device.SetTextureStageState(1, gpu::StageState::ColorOp, gpu::kOpModulate);
    device.SetTexture(0, tex);
    device.SetTexture(1, gpu::TextureId::None);
    gpu::Rect r = {1, 2, 3, 4};
    // Clear flags are logged as names joined by '|'. The colour is printed as eight hex digits,
    // and the float depth 1.0f prints as "1".
    device.Clear(1, &r, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF102030, 1.0f, 0);
    device.SetViewport({0, 0, 320, 240, 0.0f, 1.0f});
    // The layout code is logged in hex (0x144). The draw below then reads 28-byte vertices of
    // seven 4-byte fields.
    device.SetFVF(gpu::kFvfTexVertex);
    // A colour of 0 is still printed with eight digits (0x00000000), so every vertex line in the
    // log has the same shape.
    gpu::TexVertex v[3] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                           {9.5f, -0.5f, 0, 1, 0x80FF0000, 1, 0},
                           {-0.5f, 9.5f, 0, 1, 0, 0, 1}};
    // One triangle-list primitive means three vertices are read and printed, each in braces. The
    // stride shows as 28.
    device.DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, v, sizeof v[0]);
    // A line strip of 3 primitives uses 4 indices, so all four are printed, while only the 3
    // vertices named by the vertex count are read.
    std::uint16_t index[4] = {0, 1, 2, 1};
    device.SetFVF(gpu::kFvfColorVertex);
    // ColorVertex has five 4-byte fields, so the stride logs as 20 under layout 0x44.
    gpu::ColorVertex c[3] = {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 2}, {0, 1, 0.5f, 1, 3}};
    device.DrawIndexedPrimitiveUP(gpu::PrimitiveType::LineStrip, 0, 3, 3, index, Format::Index16, c,
                                  sizeof c[0]);
    gpu::Matrix m;
    // A default Matrix is the identity, as the log shows. Values are printed in index order, so
    // m[12] is the thirteenth number.
    m.m[12] = 2.5f;
    device.SetTransform(gpu::TransformType::Texture0, m);
    // A null rectangle pointer is logged as "null" and a given one as its four coordinates.
    device.Present(nullptr, &r);
    device.Release(tex);

    const std::vector<std::string> want = {
        "CreateDevice(640, 480, X8R8G8B8, windowed, 0, one)",
        "CreateTexture(256, 128, 1, 0, A8R8G8B8, Managed) -> #2",
        "GetBackBuffer() -> #1",
        "GetSurfaceLevel(#2, 0) -> #3",
        "SetRenderState(AlphaRef, 16)",
        "SetSamplerState(3, MinFilter, 2)",
        "SetTextureStageState(1, ColorOp, 4)",
        "SetTexture(0, #2)",
        "SetTexture(1, none)",
        "Clear(1, (1, 2, 3, 4), Target|ZBuffer, 0xFF102030, 1, 0)",
        "SetViewport(0, 0, 320, 240, 0, 1)",
        "SetFVF(0x144)",
        "DrawPrimitiveUP(TriangleList, 1, 28, {-0.5 -0.5 0 1 0xFFFFFFFF 0 0} "
        "{9.5 -0.5 0 1 0x80FF0000 1 0} {-0.5 9.5 0 1 0x00000000 0 1})",
        "SetFVF(0x44)",
        "DrawIndexedPrimitiveUP(LineStrip, 0, 3, 3, [0 1 2 1], Index16, 20, "
        "{0 0 0 1 0x00000001} {1 0 0 1 0x00000002} {0 1 0.5 1 0x00000003})",
        "SetTransform(Texture0, [1 0 0 0 0 1 0 0 0 0 1 0 2.5 0 0 1])",
        "Present(null, (1, 2, 3, 4))",
        "Release(#2)",
    };
    // The whole log is compared, so any extra or missing line (for example from the back buffer
    // being made) fails the test.
    EXPECT_EQ(device.Log(), want);
}

TEST(RecordingDeviceTest, FailsChosenCallsAndLogsThem) {
    gpu::RecordingDevice device;
    device.CreateDevice(Params());
    // Clearing the log makes Log()[i] line up with the i-th CreateTexture below.
    device.ClearLog();
    // Skip one, then fail two, then succeed again.
    device.FailCall("CreateTexture", Result::Failed, 2, 1);
    // Ids run t[0] = #2 (with its level at #3), then nothing for the two failures, then t[3] = #4.
    // A failed create takes no id.
    gpu::TextureId t[4];
    Result results[4];
    for (int i = 0; i < 4; ++i)
        results[i] = device.CreateTexture(8, 8, 1, 0, Format::R5G6B5, gpu::Pool::Managed, t[i]);
    EXPECT_EQ(results[0], Result::Ok);
    EXPECT_EQ(results[1], Result::Failed);
    EXPECT_EQ(results[2], Result::Failed);
    EXPECT_EQ(results[3], Result::Ok);
    // A failed create leaves its output id at None.
    EXPECT_EQ(t[1], gpu::TextureId::None);
    EXPECT_EQ(device.Log()[1], "CreateTexture(8, 8, 1, 0, R5G6B5, Managed) -> Failed");
    EXPECT_EQ(device.Log()[3], "CreateTexture(8, 8, 1, 0, R5G6B5, Managed) -> #4");
    // A failing setter changes nothing but still logs; -1 fails every later call.
    device.FailCall("Present", Result::InvalidCall, -1);
    // Each of the three failing calls still logs, with "-> InvalidCall" appended; calls that
    // succeed log no result.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device.Present(nullptr, nullptr), Result::InvalidCall);
    EXPECT_EQ(device.Log().back(), "Present(null, null) -> InvalidCall");
    device.StopFailing();
    EXPECT_EQ(device.Present(nullptr, nullptr), Result::Ok);
    // A failed lock hands out nothing.
    device.FailCall("LockRect", Result::Failed);
    gpu::LockedRect lr;
    // FailCall with only a name and result fails the next call once, so the second LockRect below
    // succeeds.
    EXPECT_EQ(device.LockRect(t[0], 0, lr, nullptr, 0), Result::Failed);
    EXPECT_EQ(lr.bits, nullptr);
    EXPECT_EQ(device.LockRect(t[0], 0, lr, nullptr, 0), Result::Ok);
    EXPECT_NE(lr.bits, nullptr);
    // The counting calls fail as a count of 0, once each here; a count of 0 fails nothing.
    device.FailCall("GetAdapterModeCount");
    device.FailCall("GetLevelCount");
    device.FailCall("Clear", Result::Failed, 0);
    EXPECT_EQ(device.GetAdapterModeCount(Format::R5G6B5), 0u);
    EXPECT_EQ(device.Log().back(), "GetAdapterModeCount(R5G6B5) -> Failed");
    // The device reports 3 modes for the desktop format by default.
    EXPECT_EQ(device.GetAdapterModeCount(Format::R5G6B5), 3u);
    EXPECT_EQ(device.GetLevelCount(t[0]), 0u);
    // A one-level texture reports a level count of 1.
    EXPECT_EQ(device.GetLevelCount(t[0]), 1u);
    EXPECT_EQ(device.Clear(0, nullptr, gpu::kClearTarget, 0, 1, 0), Result::Ok);
}

// RecordingOptions replace the reported caps and list formats to refuse, each list only for its
// own kind of use.
TEST(RecordingDeviceTest, ReportsTheConfiguredCapsAndFormats) {
    gpu::RecordingOptions options;
    options.caps.vertexShaderVersion = 0xFFFE0200;
    options.caps.pixelShaderVersion = 0xFFFF0104;
    options.caps.primitiveMiscCaps = 0;
    options.caps.textureCaps = gpu::kTextureCapsSquareOnly;
    // A maximum size of 0 is reported as given; it is not replaced with a default.
    options.caps.maxTextureWidth = options.caps.maxTextureHeight = 0;
    options.unsupportedFormats = {Format::DXT1};
    options.unsupportedTargetFormats = {Format::A4R4G4B4};
    options.unsupportedDepthFormats = {Format::D16};
    // The desktop mode sets what GetAdapterDisplayMode returns and which format the mode count
    // applies to.
    options.desktop = {800, 600, 75, Format::R5G6B5};
    gpu::RecordingDevice device(options);

    gpu::DeviceCaps caps;
    ASSERT_EQ(device.GetAdapterCaps(caps), Result::Ok);
    EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0200u);
    EXPECT_EQ(caps.textureCaps, gpu::kTextureCapsSquareOnly);
    EXPECT_EQ(caps.maxTextureWidth, 0u);
    gpu::DisplayMode mode;
    device.GetAdapterDisplayMode(mode);
    EXPECT_EQ(mode.format, Format::R5G6B5);
    EXPECT_EQ(device.GetAdapterModeCount(Format::R5G6B5), 3u);

    // Every check here is for a texture on an X8R8G8B8 adapter; only the usage and format change.
    auto check = [&](std::uint32_t usage, Format f) {
        return device.CheckDeviceFormat(Format::X8R8G8B8, usage, gpu::ResourceType::Texture, f);
    };
    EXPECT_EQ(check(0, Format::DXT1), Result::NotAvailable);
    EXPECT_EQ(check(0, Format::DXT5), Result::Ok);
    // A4R4G4B4 is listed only among target formats, so plain texture use passes and only
    // render-target usage is refused.
    EXPECT_EQ(check(0, Format::A4R4G4B4), Result::Ok);
    EXPECT_EQ(check(gpu::kUsageRenderTarget, Format::A4R4G4B4), Result::NotAvailable);
    // D16 is in the refused depth formats, while D24X8 is not, so only the first match fails.
    EXPECT_EQ(device.CheckDepthStencilMatch(Format::X8R8G8B8, Format::X8R8G8B8, Format::D16),
              Result::NotAvailable);
    EXPECT_EQ(device.CheckDepthStencilMatch(Format::X8R8G8B8, Format::X8R8G8B8, Format::D24X8),
              Result::Ok);
    // Index 3 follows GetAdapterCaps, GetAdapterDisplayMode and GetAdapterModeCount. Checks made
    // before CreateDevice are logged like any other call.
    EXPECT_EQ(device.Log()[3], "CheckDeviceFormat(X8R8G8B8, 0, Texture, DXT1) -> NotAvailable");

    // Shader model 2 needs both versions: this vertex shader is made, the pixel shader is not.
    ASSERT_EQ(device.CreateDevice(Params()), Result::Ok);
    // The same token array goes to both creates. Whether each is made depends on the configured
    // version for its stage.
    const std::uint32_t code[] = {0xFFFE0200, 0x0000FFFF};
    gpu::VertexShaderId vs;
    gpu::PixelShaderId ps;
    EXPECT_EQ(device.CreateVertexShader(code, vs), Result::Ok);
    EXPECT_NE(vs, gpu::VertexShaderId::None);
    EXPECT_EQ(device.CreatePixelShader(code, ps), Result::NotAvailable);
}

TEST(RecordingDeviceTest, LocksAndCopiesKeepTheirBytes) {
    gpu::RecordingDevice device;
    device.CreateDevice(Params());
    gpu::SurfaceId sys, rt, back;
    // 3 pixels of 2 bytes make a 6-byte row, rounded up to an 8-byte pitch.
    device.CreateOffscreenPlainSurface(3, 2, Format::R5G6B5, gpu::Pool::SystemMem, sys);
    device.CreateRenderTarget(3, 2, Format::R5G6B5, false, rt);
    device.CreateOffscreenPlainSurface(3, 2, Format::R5G6B5, gpu::Pool::SystemMem, back);
    gpu::LockedRect lr;
    ASSERT_EQ(device.LockRect(sys, lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(lr.pitch, 8);  // rows start on 4-byte boundaries
    gpu::LockedRect again;
    EXPECT_EQ(device.LockRect(sys, again, nullptr, 0), Result::InvalidCall);  // already locked
    // Each row holds 4 values, matching the 8-byte pitch, so the 16-byte copy fills both rows and
    // the fourth value of each row lands in the padding.
    std::uint16_t pixels[2][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    std::memcpy(lr.bits, pixels, sizeof pixels);
    device.UnlockRect(sys);
    // The bytes go from system memory to the render target and back into a second surface, so the
    // check below covers both copies.
    ASSERT_EQ(device.UpdateSurface(sys, nullptr, rt, nullptr), Result::Ok);
    ASSERT_EQ(device.GetRenderTargetData(rt, back), Result::Ok);
    // The rectangle covers pixels (1,1) and (2,1) of the second row. The lock returns a pointer to
    // its first pixel, which holds 5 and then 6.
    gpu::Rect r = {1, 1, 3, 2};
    ASSERT_EQ(device.LockRect(back, lr, &r, gpu::kLockReadOnly), Result::Ok);
    std::uint16_t got[2];
    std::memcpy(got, lr.bits, 4);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 6);
    device.UnlockRect(back);
    // A right edge of 4 lies past the 3-pixel width.
    gpu::Rect bad = {2, 0, 4, 1};
    EXPECT_EQ(device.LockRect(back, lr, &bad, 0), Result::InvalidCall);
    // Opaque red in R5G6B5 sets the five red bits and nothing else: 0xF800.
    ASSERT_EQ(device.ColorFill(rt, nullptr, 0xFFFF0000), Result::Ok);
    device.GetRenderTargetData(rt, back);
    device.LockRect(back, lr, nullptr, 0);
    std::memcpy(got, lr.bits, 2);
    EXPECT_EQ(got[0], 0xF800);
    device.UnlockRect(back);
}

TEST(RecordingDeviceTest, ReleasedDeviceForgetsItsObjects) {
    gpu::RecordingDevice device;
    device.CreateDevice(Params());
    gpu::TextureId tex;
    // 16 x 16 with 0 levels gives 16, 8, 4, 2 and 1, so 5 levels.
    device.CreateTexture(16, 16, 0, 0, Format::A8R8G8B8, gpu::Pool::Managed, tex);
    EXPECT_EQ(device.GetLevelCount(tex), 5u);  // 0 levels = the whole chain
    device.ReleaseDevice();
    // Once the device is released, its ids name nothing: counts read 0 and other calls are
    // refused.
    EXPECT_EQ(device.GetLevelCount(tex), 0u);
    gpu::SurfaceId s;
    EXPECT_EQ(device.GetSurfaceLevel(tex, 0, s), Result::InvalidCall);
    // The log still prints the stale id as #2.
    EXPECT_EQ(device.Log()[device.Log().size() - 1], "GetSurfaceLevel(#2, 0) -> InvalidCall");
}

// Covers the log format of every call not seen in the first test. A call is marked with its result
// only when it fails.
TEST(RecordingDeviceTest, LogLinesOfTheRemainingOperations) {
    gpu::RecordingOptions options;
    options.caps.vertexShaderVersion = 0xFFFE0200;
    options.caps.pixelShaderVersion = 0xFFFF0200;
    gpu::RecordingDevice device(options);
    gpu::DeviceCaps caps;
    gpu::DisplayMode mode;
    gpu::AdapterIdentifier id;
    device.GetAdapterCaps(caps);
    device.GetAdapterDisplayMode(mode);
    device.GetAdapterModeCount(Format::R5G6B5);
    // With 3 modes, indices 0 to 2 are valid, so index 3 is refused.
    device.EnumAdapterModes(Format::R5G6B5, 1, mode);
    device.EnumAdapterModes(Format::R5G6B5, 3, mode);
    device.CheckDepthStencilMatch(Format::R5G6B5, Format::R5G6B5, Format::D24X8);
    device.GetAdapterIdentifier(id);
    gpu::PresentParams p = Params();
    p.windowed = false;
    p.fullScreenRefreshRate = 75;
    p.interval = gpu::PresentInterval::Immediate;
    // Full-screen parameters log as "fullscreen", the refresh rate and "immediate".
    device.CreateDevice(p);
    device.GetDeviceCaps(caps);
    device.SetDialogBoxMode(true);
    device.BeginScene();
    device.EndScene();
    gpu::TextureId tex;
    // Usage is logged by name. The texture takes #2 and its two levels #3 and #4, so the next
    // surface is #5.
    device.CreateTexture(8, 8, 2, gpu::kUsageRenderTarget, Format::X1R5G5B5, gpu::Pool::Default,
                         tex);
    device.GetLevelCount(tex);
    gpu::SurfaceDesc desc;
    device.GetLevelDesc(tex, 1, desc);
    gpu::SurfaceId rt, sys, ds, level;
    // The boolean argument is logged as 1.
    device.CreateRenderTarget(32, 16, Format::R5G6B5, true, rt);
    device.CreateOffscreenPlainSurface(32, 16, Format::R5G6B5, gpu::Pool::SystemMem, sys);
    device.CreateDepthStencilSurface(64, 32, Format::D16, true, ds);
    device.GetSurfaceDesc(rt, desc);
    gpu::LockedRect lr;
    gpu::Rect r = {0, 0, 4, 4};
    // Lock flags are logged by name and joined with '|'.
    device.LockRect(sys, lr, &r, gpu::kLockReadOnly | gpu::kLockDiscard);
    device.UnlockRect(sys);
    device.LockRect(tex, 0, lr, nullptr, 0);  // a render-target texture does not lock
    // Unlocking a texture that was never locked is refused too.
    device.UnlockRect(tex, 0);
    gpu::Point at = {2, 3};
    // The 4 x 4 source placed at (2, 3) fits inside the 32 x 16 target.
    device.UpdateSurface(sys, &r, rt, &at);
    device.GetSurfaceLevel(tex, 0, level);
    device.StretchRect(rt, nullptr, level, &r, gpu::TextureFilter::Point);
    device.GetRenderTargetData(rt, sys);
    device.ColorFill(rt, &r, 0x80FFFFFF);
    device.SetRenderTarget(0, rt);
    device.SetDepthStencilSurface(ds);
    device.SetScissorRect(r);
    gpu::Light light;
    // Light fields left unset print as zeros. Every field is logged, in the order shown in the
    // expected line.
    light.type = 3;
    light.diffuse = {1, 0.5f, 0, 1};
    light.direction = {0, 0, 1};
    device.SetLight(2, light);
    device.LightEnable(2, true);
    gpu::Material material;
    material.ambient = {0.25f, 0.25f, 0.25f, 1};
    material.power = 8;
    device.SetMaterial(material);
    const std::uint32_t code[] = {0xFFFE0200, 0x0000FFFF};
    gpu::VertexShaderId vs;
    gpu::PixelShaderId ps;
    device.CreateVertexShader(code, vs);
    // With the pixel version configured here, the pixel shader is made (#9), unlike in the caps
    // test. Only the array's first token is logged for either shader.
    device.CreatePixelShader(code, ps);
    device.SetVertexShader(vs);
    device.SetPixelShader(gpu::PixelShaderId::None);
    const float constant[4] = {0, 0.5f, 1, 2};
    device.SetVertexShaderConstantF(0, constant, 1);
    device.SetPixelShaderConstantF(5, constant, 1);
    const int flags[2] = {1, 0};
    device.SetVertexShaderConstantB(4, flags, 2);
    const gpu::VertexElement elements[] = {
        {0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}, gpu::kVertexElementEnd};
    gpu::VertexDeclId decl;
    device.CreateVertexDeclaration(elements, decl);
    device.SetVertexDeclaration(decl);
    device.Release(decl);
    device.Release(vs);
    device.Release(ps);
    device.Release(rt);
    device.GetFrontBufferData(sys);
    // Reset logs only the width, height and format of its parameters.
    device.Reset(Params());
    device.ReleaseDevice();
    const std::vector<std::string> want = {
        "GetAdapterCaps()",
        "GetAdapterDisplayMode()",
        "GetAdapterModeCount(R5G6B5)",
        "EnumAdapterModes(R5G6B5, 1)",
        "EnumAdapterModes(R5G6B5, 3) -> InvalidCall",
        "CheckDepthStencilMatch(R5G6B5, R5G6B5, D24X8)",
        "GetAdapterIdentifier()",
        "CreateDevice(640, 480, X8R8G8B8, fullscreen, 75, immediate)",
        "GetDeviceCaps()",
        "SetDialogBoxMode(1)",
        "BeginScene()",
        "EndScene()",
        "CreateTexture(8, 8, 2, RenderTarget, X1R5G5B5, Default) -> #2",
        "GetLevelCount(#2)",
        "GetLevelDesc(#2, 1)",
        "CreateRenderTarget(32, 16, R5G6B5, 1) -> #5",
        "CreateOffscreenPlainSurface(32, 16, R5G6B5, SystemMem) -> #6",
        "CreateDepthStencilSurface(64, 32, D16, 1) -> #7",
        "GetSurfaceDesc(#5)",
        "LockRect(#6, (0, 0, 4, 4), ReadOnly|Discard)",
        "UnlockRect(#6)",
        "LockRect(#2, 0, null, 0) -> InvalidCall",
        "UnlockRect(#2, 0) -> InvalidCall",
        "UpdateSurface(#6, (0, 0, 4, 4), #5, (2, 3))",
        "GetSurfaceLevel(#2, 0) -> #3",
        "StretchRect(#5, null, #3, (0, 0, 4, 4), Point)",
        "GetRenderTargetData(#5, #6)",
        "ColorFill(#5, (0, 0, 4, 4), 0x80FFFFFF)",
        "SetRenderTarget(0, #5)",
        "SetDepthStencilSurface(#7)",
        "SetScissorRect((0, 0, 4, 4))",
        "SetLight(2, 3, [1 0.5 0 1], [0 0 0 0], [0 0 0 0], [0 0 0], [0 0 1], 0, 0, 0, 0, 0, 0, 0)",
        "LightEnable(2, 1)",
        "SetMaterial([0 0 0 0], [0.25 0.25 0.25 1], [0 0 0 0], [0 0 0 0], 8)",
        "CreateVertexShader(0xFFFE0200) -> #8",
        "CreatePixelShader(0xFFFE0200) -> #9",
        "SetVertexShader(#8)",
        "SetPixelShader(none)",
        "SetVertexShaderConstantF(0, [0 0.5 1 2], 1)",
        "SetPixelShaderConstantF(5, [0 0.5 1 2], 1)",
        "SetVertexShaderConstantB(4, [1 0], 2)",
        "CreateVertexDeclaration({0 0 2 0 0 0} {0 12 4 0 10 0}) -> #10",
        "SetVertexDeclaration(#10)",
        "Release(#10)",
        "Release(#8)",
        "Release(#9)",
        "Release(#5)",
        "GetFrontBufferData(#6)",
        "Reset(640, 480, X8R8G8B8)",
        "ReleaseDevice()",
    };
    EXPECT_EQ(device.Log(), want);
}

}  // namespace

namespace {

// Sizes and rectangles whose sums would overflow or pass the surface edge are refused before
// anything is made or copied.
TEST(RecordingDeviceTest, BadSizesAndRectanglesAreRefused) {
    gpu::RecordingDevice device;
    ASSERT_EQ(device.CreateDevice(Params()), Result::Ok);
    gpu::TextureId tex;
    gpu::SurfaceId sys, rt;
    EXPECT_EQ(device.CreateTexture(1, gpu::kMaxSurfaceEdge + 1, 1, 0, Format::A8R8G8B8,
                                   gpu::Pool::SystemMem, tex),
              Result::InvalidCall);
    // A width of 1u << 31 is refused. Failed creates take no id, so sys and rt below become #2 and
    // #3.
    EXPECT_EQ(
        device.CreateOffscreenPlainSurface(1u << 31, 2, Format::R5G6B5, gpu::Pool::SystemMem, sys),
        Result::InvalidCall);
    ASSERT_EQ(device.CreateOffscreenPlainSurface(4, 4, Format::R5G6B5, gpu::Pool::SystemMem, sys),
              Result::Ok);
    ASSERT_EQ(device.CreateRenderTarget(4, 4, Format::R5G6B5, false, rt), Result::Ok);
    const gpu::Rect whole = {0, 0, 4, 4}, wide = {INT32_MIN, 0, INT32_MAX, 1};
    const gpu::Point far = {INT32_MAX - 1, 0};
    // INT32_MAX - 1 plus a 4-pixel width does not fit in int32, so the copy is refused.
    EXPECT_EQ(device.UpdateSurface(sys, &whole, rt, &far), Result::InvalidCall);
    // The rectangle's width, INT32_MAX - INT32_MIN, cannot be held in int32. The log prints the
    // coordinates unchanged.
    EXPECT_EQ(device.UpdateSurface(sys, &wide, rt, nullptr), Result::InvalidCall);
    EXPECT_EQ(device.Log().back(),
              "UpdateSurface(#2, (-2147483648, 0, 2147483647, 1), #3, null) -> InvalidCall");
    gpu::PresentParams params = Params();
    params.backBufferHeight = 0;
    // A zero back-buffer height is refused by Reset.
    EXPECT_EQ(device.Reset(params), Result::InvalidCall);
    // Block formats lock and copy whole 4 x 4 blocks; an end may lie on the surface's edge.
    gpu::TextureId small, large;
    // 6 x 6 DXT1 is 2 x 2 blocks, the last block partly past the edge. 10 x 8 is 3 x 2 blocks.
    ASSERT_EQ(device.CreateTexture(6, 6, 1, 0, Format::DXT1, gpu::Pool::SystemMem, small),
              Result::Ok);
    ASSERT_EQ(device.CreateTexture(10, 8, 1, 0, Format::DXT1, gpu::Pool::Default, large),
              Result::Ok);
    gpu::LockedRect lr;
    const gpu::Rect partial = {0, 0, 2, 4}, edge = {4, 4, 6, 6}, block = {4, 0, 6, 4};
    // A right edge of 2 is neither a block boundary nor the surface's edge.
    EXPECT_EQ(device.LockRect(small, 0, lr, &partial, 0), Result::InvalidCall);
    // Edges at 6 are allowed because 6 is the surface's width and height.
    ASSERT_EQ(device.LockRect(small, 0, lr, &edge, 0), Result::Ok);
    device.UnlockRect(small, 0);
    gpu::SurfaceId from, to;
    device.GetSurfaceLevel(small, 0, from);
    device.GetSurfaceLevel(large, 0, to);
    const gpu::Point origin = {0, 0}, right = {8, 4};
    // Placed at (0, 0), the 2-pixel-wide block ends at x = 2, which is neither a block boundary
    // nor the target's edge. At (8, 4) it ends at 10, the target's width.
    EXPECT_EQ(device.UpdateSurface(from, &block, to, &origin), Result::InvalidCall);
    EXPECT_EQ(device.UpdateSurface(from, &block, to, &right), Result::Ok);
}

}  // namespace

namespace {

// Formats named only for the graphics code's tables, and formats of the wrong kind for a
// resource, make nothing, whatever the options; the options refuse further ones.
TEST(RecordingDeviceTest, FormatsWithoutAPixelLayoutAreRefused) {
    gpu::RecordingDevice device;
    auto check = [&](std::uint32_t usage, gpu::ResourceType type, Format f) {
        return device.CheckDeviceFormat(Format::X8R8G8B8, usage, type, f);
    };
    // Default options are used here, so R8G8B8 and P8 are refused by the device itself.
    EXPECT_EQ(check(0, gpu::ResourceType::Texture, Format::R8G8B8), Result::NotAvailable);
    EXPECT_EQ(check(0, gpu::ResourceType::Texture, Format::P8), Result::NotAvailable);
    EXPECT_EQ(check(gpu::kUsageRenderTarget, gpu::ResourceType::Texture, Format::DXT5),
              Result::NotAvailable);
    EXPECT_EQ(check(0, gpu::ResourceType::Surface, Format::DXT5), Result::NotAvailable);
    // A colour format with depth usage is refused, while a depth format with the same usage
    // passes.
    EXPECT_EQ(check(gpu::kUsageDepthStencil, gpu::ResourceType::Surface, Format::X8R8G8B8),
              Result::NotAvailable);
    EXPECT_EQ(check(gpu::kUsageDepthStencil, gpu::ResourceType::Surface, Format::D24X8),
              Result::Ok);
    gpu::PresentParams params = Params();
    params.backBufferFormat = Format::A2R10G10B10;
    // CreateDevice reports InvalidCall for such a format, where CheckDeviceFormat reports
    // NotAvailable.
    EXPECT_EQ(device.CreateDevice(params), Result::InvalidCall);
    // A refused CreateDevice leaves the device ready to be created again.
    ASSERT_EQ(device.CreateDevice(Params()), Result::Ok);
    gpu::TextureId tex;
    gpu::SurfaceId s;
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, Format::X4R4G4B4, gpu::Pool::Managed, tex),
              Result::InvalidCall);
    EXPECT_EQ(device.CreateTexture(4, 4, 1, gpu::kUsageRenderTarget, Format::DXT1,
                                   gpu::Pool::Default, tex),
              Result::InvalidCall);
    // A depth format cannot make a render target.
    EXPECT_EQ(device.CreateRenderTarget(4, 4, Format::D16, false, s), Result::InvalidCall);
    EXPECT_EQ(device.CreateOffscreenPlainSurface(4, 4, Format::Unknown, gpu::Pool::SystemMem, s),
              Result::InvalidCall);
    EXPECT_EQ(device.Log().back(),
              "CreateOffscreenPlainSurface(4, 4, Unknown, SystemMem) -> InvalidCall");
}

}  // namespace

namespace {

// A stride shorter than a vertex of the current layout, or a layout no device draws, is refused
// before any vertex is read; missing constant arrays are refused the same way.
TEST(RecordingDeviceTest, DrawsAndConstantsThatCannotBeReadAreRefused) {
    gpu::RecordingDevice device;
    ASSERT_EQ(device.CreateDevice(Params()), Result::Ok);
    device.ClearLog();
    // A ColorVertex is 20 bytes, shorter than the 28 bytes layout 0x144 needs.
    gpu::ColorVertex v[3] = {};
    device.SetFVF(gpu::kFvfTexVertex);
    // A refused draw logs "?" in place of the vertices, since none are read.
    EXPECT_EQ(device.DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, v, sizeof v[0]),
              Result::InvalidCall);
    device.SetFVF(0x002);  // untransformed positions
    const std::uint16_t index[3] = {0, 1, 2};
    // The indices are still printed in full; only the vertices are replaced with "?".
    EXPECT_EQ(device.DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, 3, 1, index,
                                            Format::Index16, v, sizeof v[0]),
              Result::InvalidCall);
    EXPECT_EQ(device.SetVertexShaderConstantF(0, nullptr, 4), Result::InvalidCall);
    EXPECT_EQ(device.SetVertexShaderConstantB(0, nullptr, 2), Result::InvalidCall);
    const std::vector<std::string> want = {
        "SetFVF(0x144)",
        "DrawPrimitiveUP(TriangleList, 1, 20, ?) -> InvalidCall",
        "SetFVF(0x2)",
        "DrawIndexedPrimitiveUP(TriangleList, 0, 3, 1, [0 1 2], Index16, 20, ?) -> InvalidCall",
        "SetVertexShaderConstantF(0, null, 4) -> InvalidCall",
        "SetVertexShaderConstantB(0, null, 2) -> InvalidCall",
    };
    EXPECT_EQ(device.Log(), want);
    // The same array draws once the layout matches, so the earlier refusal came from the stride
    // alone.
    device.SetFVF(gpu::kFvfColorVertex);
    EXPECT_EQ(device.DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, v, sizeof v[0]),
              Result::Ok);
}

}  // namespace
}  // namespace gpu_recording_test
