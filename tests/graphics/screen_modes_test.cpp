// Screen modes, the texture format table, device colour formats, display modes and the lock of
// the draw target.
#include <gtest/gtest.h>

#include "graphics/device/state_cache.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/screen.h"
#include "pixels/color_format.h"
#include "pixels/graph_image.h"
#include "system/input.h"
#include "system/input_state.h"
#include "tests/graphics/screen_support.h"

namespace screen_modes_test {
namespace {

using qvtest::LogContains;

// dir_, from the base fixture, is the directory whose log LogContains searches.
class ScreenModes : public qvtest::ScreenTest {};

// Before StartLibrary a valid mode is only stored, and a refused one leaves the stored mode
// untouched; 24 bits and a zero width or height give -1.
TEST_F(ScreenModes, BeforeStartModesAreOnlyStoredAndBadOnesRefused) {
    struct ModeCase {
        int width, height, depth;
        int result;
    };
    // Row order matters: the last accepted row, 640 x 480 at 8 bits, overwrites 800 x 600 at 32,
    // so that is what the queries at the end read.
    const ModeCase cases[] = {
        {640, 480, 24, -1}, {0, 480, 16, -1}, {640, 0, 16, -1}, {800, 600, 32, 0}, {640, 480, 8, 0},
    };
    for (const ModeCase& c : cases) {
        // The depth is streamed so that a failure names its row.
        EXPECT_EQ(ChangeScreenMode(c.width, c.height, c.depth, 0), c.result) << c.depth;
    }
    int w = 0, h = 0;
    QueryGraphModeSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(QueryColorDepth(), 8);
}

TEST_F(ScreenModes, ModeChangeAfterStartRestartsTheSystem) {
    // Hardware use is switched off before start, so this mode change runs the restart on the
    // software path and is checked through the software primary's width.
    ChangeHardwareUse(0);
    ChangeScreenMode(640, 480, 32, 0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(ChangeScreenMode(800, 600, 32, 0), 0);
    int w = 0, h = 0;
    QueryGraphModeSize(&w, &h);
    EXPECT_EQ(w, 800);
    // The primary and the draw settings' target width must both follow the new mode, not just the
    // stored size.
    EXPECT_EQ(g_softScreen.primary.width, 800);
    EXPECT_EQ(g_drawSettings.targetWidth, 800);
    EXPECT_TRUE(LogContains(dir_, "画面モード変更処理を開始します"));
    EXPECT_TRUE(LogContains(dir_, "画面モード変更処理は正常に終了しました"));
    EXPECT_EQ(ChangeScreenMode(800, 600, 32, 0), 0);  // the same mode: nothing to do
    // 24 bits stays refused after start, just as before it.
    EXPECT_EQ(ChangeScreenMode(640, 480, 24, 0), -1);
}

// The restart of a mode change resets the font system; the default font keeps the size and
// thickness the program gave it.
TEST_F(ScreenModes, ModeChangeKeepsTheDefaultFontsSizeAndThickness) {
    ChangeHardwareUse(0);
    ASSERT_EQ(StartLibrary(), 0);
    ChangeDefaultFontSize(12);
    ChangeDefaultFontThickness(3);
    ASSERT_EQ(ChangeScreenMode(800, 600, 32, 0), 0);
    RefreshDefaultFont();  // as the next formatted text does
    int size = 0;
    int thickness = 0;
    // A null name pointer asks only for the size and thickness.
    ASSERT_EQ(QueryFontInfo(nullptr, &size, &thickness, QueryDefaultFontHandle()), 0);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(thickness, 3);
}

// A device re-creation ends input; the next query starts it again.
TEST_F(ScreenModes, DeviceReCreationEndsInputUntilItsNextUse) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_NE(g_input.started, 0);
    // The recording device lets the re-creation run without a real GPU.
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    EXPECT_EQ(g_input.started, 0);
    EXPECT_TRUE(LogContains(dir_, "終了処理... 完了"));
    // Any key query is enough to start input again.
    IsKeyDown(1);
    EXPECT_NE(g_input.started, 0);
}

TEST_F(ScreenModes, MissingDxtFormatsTakeTheirFallBackRows) {
    qvtest::UseRecordingDevice();
    // With DXT1 and DXT3 refused, their rows copy the 16-bit alpha-test row and the 32-bit alpha
    // row, while DXT2 keeps its own format.
    qvtest::g_recordingOptions.unsupportedFormats = {gpu::Format::DXT1, gpu::Format::DXT3};
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    EXPECT_TRUE(LogContains(dir_, "ＤＸＴ１テクスチャフォーマットは使えません"));
    EXPECT_TRUE(LogContains(dir_, "ＤＸＴ２テクスチャフォーマットは Q_D3DFMT_DXT2 です"));
    EXPECT_TRUE(LogContains(dir_, "ＤＸＴ３テクスチャフォーマットは使えません"));
    const gpu::Format* rows = g_deviceFacts.textureFormats;
    EXPECT_EQ(rows[kTexFormatDxt1], rows[kTexFormatAlphaTest16]);
    EXPECT_EQ(rows[kTexFormatDxt3], rows[kTexFormatAlpha32]);
    EXPECT_EQ(rows[kTexFormatDxt2], gpu::Format::DXT2);
}

TEST_F(ScreenModes, FormatTableRowsFollowTheirCandidates) {
    qvtest::UseRecordingDevice();
    // No R5G6B5 and no X8R8G8B8 texture: the 32-bit colour row takes the 16-bit one's format.
    qvtest::g_recordingOptions.unsupportedFormats = {gpu::Format::R5G6B5, gpu::Format::X8R8G8B8,
                                                     gpu::Format::A1R5G5B5};
    // Render-target support is checked apart from texture support; refusing both alpha target
    // candidates leaves the 32-bit alpha target row Unknown and logs that none was found.
    qvtest::g_recordingOptions.unsupportedTargetFormats = {gpu::Format::A8R8G8B8,
                                                           gpu::Format::A4R4G4B4};
    ASSERT_EQ(StartLibrary(), 0);
    const gpu::Format* rows = g_deviceFacts.textureFormats;
    EXPECT_EQ(rows[kTexFormat16], gpu::Format::X1R5G5B5);
    EXPECT_EQ(rows[kTexFormat32], gpu::Format::X1R5G5B5);
    // A1R5G5B5 is refused as a texture, so the 16-bit alpha-test row falls to A8R8G8B8.
    EXPECT_EQ(rows[kTexFormatAlphaTest16], gpu::Format::A8R8G8B8);
    EXPECT_EQ(rows[kTexFormatTargetAlpha32], gpu::Format::Unknown);
    EXPECT_TRUE(LogContains(dir_, "32bit カラーフォーマットは Q_D3DFMT_X1R5G5B5 です"));
    EXPECT_TRUE(LogContains(
        dir_, "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした"));
    EXPECT_EQ(rows[kTexFormatScreenDraw], rows[kTexFormatTarget32]);  // the desktop is 32-bit
}

// A plain test, not the fixture: the layout is looked up by the raw format number.
TEST(DeviceColorFormat, KnownLayoutsAndNothingElse) {
    const ColorFormat* f = GetD3DFormatColorFormat(23);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->redMask, 0xF800u);
    EXPECT_EQ(f->bitDepth, 16);
    f = GetD3DFormatColorFormat(35);
    ASSERT_NE(f, nullptr);
    // A 10-bit red mask under a 2-bit alpha mask at the top of the word.
    EXPECT_EQ(f->redMask, 0x3FF00000u);
    EXPECT_EQ(f->alphaMask, 0xC0000000u);
    // Palette, compressed and unlisted numbers all give nullptr, not a guessed layout.
    EXPECT_EQ(GetD3DFormatColorFormat(41), nullptr);  // P8
    EXPECT_EQ(GetD3DFormatColorFormat(std::uint32_t(gpu::Format::DXT1)), nullptr);
    EXPECT_EQ(GetD3DFormatColorFormat(28), nullptr);
}

TEST_F(ScreenModes, DisplayModeQueriesOutsideTheListGiveMinusOnes) {
    const int count = CountDisplayModes();
    // Both -1 and count lie just outside the valid indices 0 to count - 1.
    for (int index : {-1, count}) {
        const DisplayModeRecord m = QueryDisplayMode(index);
        EXPECT_EQ(m.width, -1);
        EXPECT_EQ(m.height, -1);
        EXPECT_EQ(m.bits, -1);
        EXPECT_EQ(m.refreshRate, -1);
    }
    if (count == 0) return;  // SDL's offscreen driver lists no modes
    const DisplayModeRecord first = QueryDisplayMode(0);
    EXPECT_EQ(IsDisplayModeListed(first.width, first.height, first.bits), 1);
    // The same size at 8 bits must not count as listed.
    EXPECT_EQ(IsDisplayModeListed(first.width, first.height, 8), 0);
}

TEST_F(ScreenModes, LockOfTheScreenChecksItsRectangleOnBothPaths) {
    // Each pass starts and ends the library, so both paths check the rectangle from a fresh start.
    for (int hardware : {0, 1}) {
        ChangeHardwareUse(hardware);
        ASSERT_EQ(StartLibrary(), 0);
        GraphImage image{};
        // Fields are x1, y1, x2, y2 with exclusive ends; x1 equal to x2 is an empty rectangle and
        // is refused.
        const LockRectangle empty{10, 10, 10, 20};
        EXPECT_EQ(LockDrawTarget(&empty, &image), -1);
        // x2 of 641 goes one pixel past the 640-wide target.
        const LockRectangle outside{0, 0, 641, 480};
        EXPECT_EQ(LockDrawTarget(&outside, &image), -1);
        // Ends equal to the screen size are allowed: 640 - 600 = 40 wide and 480 - 400 = 80 high.
        const LockRectangle edge{600, 400, 640, 480};
        ASSERT_EQ(LockDrawTarget(&edge, &image), 0) << hardware;
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 80);
        EXPECT_NE(image.pixels, nullptr);
        // A second lock gives the first back before it takes the new one.
        const LockRectangle whole{0, 0, 640, 480};
        ASSERT_EQ(LockDrawTarget(&whole, &image), 0);
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(UnlockDrawTarget(), 0);
        // A second unlock with nothing locked still returns 0.
        EXPECT_EQ(UnlockDrawTarget(), 0);
        EndLibrary();
    }
}

TEST_F(ScreenModes, FailedReCreationStaysOnTheDevicePathWithoutADevice) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(StartLibrary(), 0);
    // Two CreateDevice failures defeat both creation attempts, so the device path is kept but has
    // no device.
    qvtest::g_recordingFailures = {{"CreateDevice", 2}};
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    // The failures are cleared here so that the next re-creation can succeed.
    qvtest::g_recordingFailures.clear();
    EXPECT_EQ(IsDirect3DInUse(), 1);
    EXPECT_EQ(GraphicsDevice(), nullptr);
    // Without a device, the software primary is not set up either, so presenting and changing the
    // draw region both give -1.
    EXPECT_FALSE(IsMemImgUsable(&g_softScreen.primary));
    EXPECT_EQ(PresentFrame(), -1);
    EXPECT_EQ(ChangeDrawRegion(0, 0, 100, 100), -1);
    // The next activation tries again, and succeeds.
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    EXPECT_NE(GraphicsDevice(), nullptr);
    EXPECT_EQ(PresentFrame(), 0);
}

}  // namespace
}  // namespace screen_modes_test
