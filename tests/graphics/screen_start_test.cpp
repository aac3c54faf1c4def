// Graphics start-up on both drawing paths: the device on llvmpipe, the software screen by the
// caller's switch, by the environment switch and by each failing device step; presents, log
// lines and repeated start and end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/draw_settings.h"
#include "graphics/fonts/text_draw.h"
#include "graphics/screen.h"
#include "platform/present.h"
#include "softrender/render_state.h"
#include "sound/movie.h"
#include "sound/movie/theora_movie.h"
#include "sound/sound_system.h"
#include "sound/yuv_tables.h"
#include "system/message_pump.h"
#include "system/sysinfo.h"
#include "system/upper_layer_calls.h"
#include "tests/graphics/screen_support.h"
#include "tests/support/process_per_test.h"

namespace screen_start_test {
namespace {

using qvtest::LogContains;

class ScreenStart : public qvtest::ScreenTest {};

TEST_F(ScreenStart, DevicePathStartsPresentsAndEndsOnTheOpenGLDevice) {
    SetSoftScreenColorDepth(8);
    SetSoftMmx(0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 1);
    EXPECT_NE(GraphicsDevice(), nullptr);
    EXPECT_FALSE(platform::IsSoftwarePresentOpen());
    // The desktop of the offscreen driver is 32 bits: window mode takes its depth.
    EXPECT_EQ(QueryColorDepth(), 32);
    // The software renderer gets the depth and the MMX finding in its state.
    EXPECT_EQ(g_softRender.screenColorDepth, 32);
    EXPECT_EQ(IsMmxAvailable(), 1);
    EXPECT_EQ(g_softRender.mmx, 1);
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(QueryDrawTarget(), -4);
    for (const char* line :
         {"DirectDraw オブジェクトの取得を行います....  成功",
          "IDirect3D9 オブジェクトを取得します.... 成功", "ハードウエア頂点演算を使用します",
          "画面のフォーマットは D3DFMT_X8R8G8B8 です", "Ｚバッファのフォーマットは D3DFMT_D16 です",
          "16bit カラーフォーマットは Q_D3DFMT_R5G6B5 です", "Ｚバッファを作成します.... 成功"}) {
        EXPECT_TRUE(LogContains(dir_, line)) << platform::Cp932ToUtf8(line);
    }
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(g_device.direct3D, nullptr);
    EXPECT_EQ(g_screen.started, 0);
}

// Graphics and sound, above the system, put their steps and answers into its tables when the
// program loads.
TEST(LayerRegistration, GraphicsAndSoundAreInTheSystemTables) {
    ResetLibrarySteps();
    const LibrarySteps& steps = g_librarySteps;
    EXPECT_EQ(steps.startGraphicsSystem, &StartGraphicsSystem);
    EXPECT_EQ(steps.endGraphicsSystem, &EndGraphicsSystem);
    EXPECT_EQ(steps.queryDisplayMode, &QueryDisplayMode);
    EXPECT_EQ(steps.changeDrawTarget, &ChangeDrawTarget);
    EXPECT_EQ(steps.initSoundSystem, &InitSoundSystem);
    EXPECT_EQ(steps.endSoundSystem, &EndSoundSystem);
    EXPECT_EQ(steps.buildYuvToRgbTables, &BuildYuvToRgbTables);
    const UpperLayerCalls& calls = g_upperLayerCalls;
    EXPECT_EQ(calls.queryGraphModeSize, &QueryGraphModeSize);
    EXPECT_EQ(calls.presentFrameAfterScene, &PresentFrameAfterScene);
    EXPECT_EQ(calls.printTextWithFont, &PrintTextWithFont);
    EXPECT_EQ(calls.refreshMusicPlayState, &RefreshMusicPlayState);
    EXPECT_EQ(calls.pauseAllMovies, &PauseAllMovies);
    // Movie frames go to the device graphics answers with.
    const MovieDeviceQuery registered = SetMovieDeviceQuery(nullptr);
    EXPECT_EQ(registered, &QueryDirect3DDevice);
    SetMovieDeviceQuery(registered);
}

TEST_F(ScreenStart, RefusedHardwareGivesTheSoftwarePath) {
    ASSERT_EQ(ChangeHardwareUse(0), 0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 0);
    EXPECT_EQ(GraphicsDevice(), nullptr);
    EXPECT_TRUE(IsMemImgUsable(&g_softScreen.primary));
    EXPECT_TRUE(IsMemImgUsable(&g_softScreen.work));
    EXPECT_TRUE(IsMemImgUsable(&g_softScreen.workAlpha));
    EXPECT_TRUE(platform::IsSoftwarePresentOpen());
    EXPECT_EQ(PresentFrame(), 0);
    // Once started, the switch is refused and the path stays.
    EXPECT_EQ(ChangeHardwareUse(1), -1);
    EXPECT_EQ(IsHardwareUseAllowed(), 0);
    EXPECT_FALSE(LogContains(dir_, "IDirect3D9 オブジェクトを取得します"));
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_FALSE(platform::IsSoftwarePresentOpen());
    EXPECT_FALSE(IsMemImgUsable(&g_softScreen.primary));
}

TEST_F(ScreenStart, EnvironmentSwitchGivesTheSoftwarePath) {
    setenv(gpu::kSoftwareScreenSwitch, "1", 1);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 0);
    EXPECT_TRUE(LogContains(dir_, "IDirect3D9 オブジェクトの取得に失敗しました"));
    EXPECT_TRUE(
        LogContains(dir_, "RUDUR_SOFTWARE_SCREEN が指定されたためソフトウエア描画を使用します"));
    EXPECT_EQ(PresentFrame(), 0);
}

// A software OpenGL renderer is no hardware device unless the switch allows it: start-up takes
// the software path and the log names the renderer and the switch. The machines this project
// runs on have no GPU (Mesa's llvmpipe); a hardware renderer keeps the device.
TEST_F(ScreenStart, SoftwareOpenGLRendererGivesTheSoftwarePathUnlessAllowed) {
    setenv(gpu::kAllowSoftwareGlSwitch, "1", 1);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    gpu::AdapterIdentifier id;
    GraphicsDevice()->GetAdapterIdentifier(id);
    const std::string renderer = id.description;
    EXPECT_EQ(EndLibrary(), 0);

    unsetenv(gpu::kAllowSoftwareGlSwitch);
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    if (renderer.find("llvmpipe") == std::string::npos) {
        EXPECT_EQ(IsDirect3DInUse(), 1) << renderer;
        return;
    }
    EXPECT_EQ(IsDirect3DInUse(), 0);
    EXPECT_EQ(GraphicsDevice(), nullptr);
    EXPECT_EQ(gpu::LastDeviceCreation().refusal, gpu::DeviceRefusal::SoftwareRenderer);
    EXPECT_EQ(gpu::LastDeviceCreation().renderer, renderer);
    EXPECT_TRUE(LogContains(dir, "IDirect3D9 オブジェクトの取得に失敗しました"));
    const std::string reason = "OpenGL のレンダラー " + renderer +
                               " はハードウエアではないためソフトウエア描画を使用します"
                               "( RUDUR_ALLOW_SOFTWARE_GL=1 でこのレンダラーを使用します)";
    EXPECT_TRUE(LogContains(dir, reason.c_str()));
    EXPECT_EQ(PresentFrame(), 0);
}

TEST_F(ScreenStart, SwitchSetToZeroLeavesTheDevice) {
    setenv(gpu::kSoftwareScreenSwitch, "0", 1);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 1);
}

// Each device step failing in turn falls back to the software path with its own log line.
struct FailingStep {
    const char* operation;
    int count;
    const char* logLine;
};

TEST_F(ScreenStart, EachFailingDeviceStepGivesTheSoftwarePath) {
    const FailingStep steps[] = {
        {"CreateDevice", 2, "Direct3DDevice9 の作成に失敗しました"},
        {"CheckDepthStencilMatch", -1, "使用できる Zバッファフォーマットが見つかりませんでした"},
        {"CreateDepthStencilSurface", 1, "Ｚバッファの作成に失敗しました"},
    };
    for (const FailingStep& step : steps) {
        qvtest::ScratchDir dir;
        qvtest::UseRecordingDevice();
        qvtest::g_recordingFailures = {{step.operation, step.count}};
        ASSERT_EQ(StartLibrary(), 0) << step.operation;
        EXPECT_EQ(IsDirect3DInUse(), 0) << step.operation;
        EXPECT_TRUE(LogContains(dir, step.logLine)) << step.operation;
        EXPECT_EQ(g_device.direct3D, nullptr) << step.operation;
        EXPECT_EQ(PresentFrame(), 0) << step.operation;
        EXPECT_EQ(EndLibrary(), 0);
    }
}

TEST_F(ScreenStart, SecondCreationAttemptUsesSoftwareVertexProcessing) {
    qvtest::UseRecordingDevice();
    qvtest::g_recordingFailures = {{"CreateDevice", 1}};
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 1);
    EXPECT_TRUE(LogContains(dir_, "ソフトウエア頂点演算を使用します"));
}

TEST_F(ScreenStart, NoUsable16BitFormatFailsTheDeviceStep) {
    qvtest::UseRecordingDevice();
    qvtest::g_recordingOptions.unsupportedFormats = {gpu::Format::R5G6B5, gpu::Format::X1R5G5B5};
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 0);
    EXPECT_TRUE(LogContains(dir_, "使用できる 16bit カラーフォーマットが見つかりませんでした"));
}

TEST_F(ScreenStart, FactoryWithoutDeviceGivesTheSoftwarePath) {
    g_graphicsDeviceFactory = [](SDL_Window*) { return std::unique_ptr<gpu::Device>(); };
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(IsDirect3DInUse(), 0);
    EXPECT_TRUE(LogContains(dir_, "IDirect3D9 オブジェクトの取得に失敗しました"));
}

QV_TEST_NEEDS_SECONDS("ScreenStart.TwentyCyclesOnBothPathsLeaveNothingBehind", 300);
TEST_F(ScreenStart, TwentyCyclesOnBothPathsLeaveNothingBehind) {
    for (int i = 0; i < 20; ++i) {
        const int hardware = i % 2;
        ASSERT_EQ(ChangeHardwareUse(hardware), 0);
        ASSERT_EQ(StartLibrary(), 0) << i;
        EXPECT_EQ(IsDirect3DInUse(), hardware) << i;
        EXPECT_EQ(PresentFrame(), 0) << i;
        EXPECT_EQ(PumpMessagesLocked(), 0);
        EXPECT_EQ(EndLibrary(), 0);
        EXPECT_EQ(g_device.direct3D, nullptr);
        EXPECT_EQ(g_device.displayModes, nullptr);
        EXPECT_FALSE(platform::IsSoftwarePresentOpen());
    }
}

TEST_F(ScreenStart, PresentIsRefusedBeforeStartAndOnceAQuitIsPending) {
    EXPECT_EQ(PresentFrame(), -1);
    ASSERT_EQ(StartLibrary(), 0);
    g_system.quitFlag = 1;
    EXPECT_EQ(PresentFrame(), -1);
    g_system.quitFlag = 0;
}

}  // namespace
}  // namespace screen_start_test
