// Draw settings, the device-state cache and the vertex batch, watched through the recording
// device: colour values, draw regions, blend-mode clamps, what the cache sends (only changes,
// each after a flush), the forced re-send and the batch's flush rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/device/present_internal.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"
#include "graphics/mask_screen.h"
#include "graphics/screen.h"
#include "softrender/render_state.h"
#include "tests/graphics/screen_support.h"

namespace draw_state_test {
namespace {

using qvtest::CallsStartingWith;

// Each test runs with the recording device started and its log emptied, so log() and
// CallsStartingWith see only the calls the test itself causes.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before StartLibrary, so that the library creates its device through the
        // recording device; IsDirect3DInUse then confirms that the device path is in use.
        qvtest::UseRecordingDevice();
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), 1);
        // Start-up sends its own states and presents, and clearing the log here keeps them out of
        // every test's expectations.
        device().ClearLog();
    }
    void TearDown() override {
        EndLibrary();
        // Puts back the normal device factory, so a later test that does not ask for the recording
        // device gets the usual one.
        ResetGraphicsDeviceFactory();
    }
    static gpu::RecordingDevice& device() { return *qvtest::g_recording; }
    const std::vector<std::string>& log() { return device().Log(); }
    // Queues n colour vertices of a primitive type in the batch.
    static void Queue(int primitiveType, int n) {
        // Selects batch vertex type 0 before appending, so everything Queue adds shares that one
        // type.
        ChangeBatchVertexType(0);
        AppendBatchVertices(primitiveType, n);
    }
    qvtest::ScratchDir dir_;
};

// ---- Colour values ----------------------------------------------------------------------

struct ColorCase {
    int depth;
    int red, green, blue;
    std::uint32_t value;
};

TEST(ScreenColor, PacksIntoTheDeviceScreenFormat) {
    // Worked 16-bit case: 8, 4, 8 keep their top 5, 6, 5 bits as 1, 1, 1, giving 1 << 11 | 1 << 5
    // | 1 = 0x0821, while 7, 3, 7 keep nothing and give 0. At 32 bits, out-of-range values keep
    // their low byte, so 300 becomes 0x2C and -1 becomes 0xFF, with alpha 0xFF on top.
    const ColorCase cases[] = {
        {32, 255, 255, 255, 0xFFFFFFFF}, {32, 0x12, 0x34, 0x56, 0xFF123456},
        {16, 255, 255, 255, 0xFFFF},     {16, 8, 4, 8, 0x0821},
        {16, 7, 3, 7, 0x0000},           {32, 300, -1, 0, 0xFF2CFF00},
    };
    // MakeScreenColor reads these g_screen globals, so the test sets them and puts them back to
    // zero at the end for later tests.
    g_screen.direct3DOn = 1;
    for (const ColorCase& c : cases) {
        g_screen.colorDepth = c.depth;
        EXPECT_EQ(MakeScreenColor(c.red, c.green, c.blue), c.value) << c.depth << " " << c.red;
    }
    g_screen.direct3DOn = 0;
    g_screen.colorDepth = 0;
}

TEST(ScreenColor, SplitsBackWithFullScale) {
    g_screen.direct3DOn = 1;
    g_screen.colorDepth = 16;
    int r = 0, g = 0, b = 0;
    // A 5-6-5 value with every bit set in each field must scale back to 255, not to 248 or 252.
    SplitScreenColor(31u << 11 | 63u << 5 | 31u, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    SplitScreenColor(16u << 11 | 1u << 5, &r, &g, &b);
    EXPECT_EQ(r, 131);  // 16 x 255 / 31
    EXPECT_EQ(g, 4);    // 1 x 255 / 63
    EXPECT_EQ(b, 0);
    g_screen.direct3DOn = 0;
    g_screen.colorDepth = 0;
}

// ---- Draw settings ----------------------------------------------------------------------

struct RegionCase {
    int x1, y1, x2, y2;
    IntRect want;
    int empty;
};

TEST_F(Recorded, DrawRegionIsOrderedClampedAndMayBeEmpty) {
    // The first case is given reversed and gets ordered. The second is clamped to the 640 x 480
    // screen. The third has zero width, so it is kept as given but flagged empty.
    const RegionCase cases[] = {
        {100, 50, 10, 5, {10, 5, 100, 50}, 0},
        {-20, 0, 700, 480, {0, 0, 640, 480}, 0},
        {30, 30, 30, 200, {30, 30, 30, 200}, 1},
        {0, 0, 640, 480, {0, 0, 640, 480}, 0},
    };
    for (const RegionCase& c : cases) {
        ASSERT_EQ(ChangeDrawRegion(c.x1, c.y1, c.x2, c.y2), 0);
        const IntRect& r = g_drawSettings.region;
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.want.left, c.want.top, c.want.right, c.want.bottom}));
        EXPECT_EQ(g_drawSettings.emptyRegion, c.empty);
        // The software renderer's draw area is checked only by its width, which must match the
        // ordered and clamped region.
        const IntRect& soft = g_softRender.drawArea;
        EXPECT_EQ(soft.right - soft.left, c.want.right - c.want.left);
        // The region as asked, unordered and unclamped, for the window to apply again.
        int asked[4] = {};
        EXPECT_EQ(QueryAskedDrawRegion(asked), 0);
        EXPECT_EQ((std::vector<int>{asked[0], asked[1], asked[2], asked[3]}),
                  (std::vector<int>{c.x1, c.y1, c.x2, c.y2}));
    }
    // The device got the last region as viewport and scissor.
    EXPECT_EQ(CallsStartingWith("SetScissorRect(").back(), "SetScissorRect((0, 0, 640, 480))");
}

TEST_F(Recorded, BlendModeClampsItsParameterAndIgnoresRepeats) {
    // Parameters outside 0..255 are clamped, and the clamped value becomes the alpha byte of the
    // cached diffuse colour over white: 300 gives 0xFF and -5 gives 0x00.
    ChangeBlendMode(1, 300);
    EXPECT_EQ(g_drawSettings.blendParam, 255);
    EXPECT_EQ(g_stateCache.diffuseColor, 0xFFFFFFFFu);
    ChangeBlendMode(1, -5);
    EXPECT_EQ(g_drawSettings.blendParam, 0);
    EXPECT_EQ(g_stateCache.diffuseColor, 0x00FFFFFFu);
    ChangeBlendMode(2, 128);
    // With mode 2 at 128 and a bright colour of 255, 0, 16, the diffuse colour joins alpha 0x80
    // with 0xFF0010; the software renderer gets the same parameter and bright blue.
    ChangeBrightColor(255, 0, 16);
    EXPECT_EQ(g_stateCache.diffuseColor, 0x80FF0010u);
    EXPECT_EQ(g_softRender.blendParam, 128);
    EXPECT_EQ(g_softRender.brightBlue, 16);
    Queue(4, 3);
    // The queued vertices let the test see that a repeat does not flush: the count stays 3 and the
    // device log stays empty.
    ChangeBlendMode(2, 128);  // the same: nothing, not even a flush
    EXPECT_EQ(g_vertexBatch.count, 3);
    EXPECT_TRUE(log().empty());
}

TEST_F(Recorded, ResetLeavesTheFrontScreenAsTargetWithMaskUseOn) {
    EXPECT_EQ(QueryDrawTarget(), -4);
    EXPECT_EQ(IsMaskScreenOn(), 1);
    // Turning mask use off is refused here with -1, and mask use stays on.
    EXPECT_EQ(ChangeMaskScreenUse(0), -1);
    EXPECT_EQ(IsMaskScreenOn(), 1);
    EXPECT_EQ(g_drawSettings.depth2D, 0.2f);
    EXPECT_EQ(g_drawSettings.textureAddress[7][1], 3);
    EXPECT_EQ(g_drawSettings.fogColor, 0xFFFFFFFFu);
    EXPECT_EQ(g_drawSettings.fogEnd, 1500.0f);
    EXPECT_EQ(QueryVSyncWait(), 1);
}

TEST_F(Recorded, ScreenTargetsTakeTheScreenSizeAndOddValuesAreRefused) {
    // Each of these screen targets is accepted and sets the target size to the 640 x 480 screen;
    // the last one, -2, stays current.
    for (int target : {-3, -5, -2}) {
        ASSERT_EQ(ChangeDrawTarget(target), 0) << target;
        EXPECT_EQ(g_drawSettings.targetWidth, 640);
        EXPECT_EQ(g_drawSettings.targetHeight, 480);
    }
    // -1 and -6 are not accepted targets: they return -1 and leave the target at -2.
    EXPECT_EQ(ChangeDrawTarget(-1), -1);
    EXPECT_EQ(ChangeDrawTarget(-6), -1);
    EXPECT_EQ(QueryDrawTarget(), -2);
}

TEST_F(Recorded, TransparentColourIsKeptExceptOnAnEightBitScreen) {
    // The components are packed as 0xRRGGBB, so 1, 2, 3 gives 0x010203.
    ChangeTransColor(1, 2, 3);
    EXPECT_EQ(g_drawSettings.transColor, 0x010203u);
    // On an 8-bit screen the call leaves the previous colour in place; the depth is set back to 32
    // afterwards.
    g_screen.colorDepth = 8;
    ChangeTransColor(9, 9, 9);
    EXPECT_EQ(g_drawSettings.transColor, 0x010203u);
    g_screen.colorDepth = 32;
}

// ---- State cache ------------------------------------------------------------------------

TEST_F(Recorded, OnlyChangesAreSentAndEachAfterAFlush) {
    // Three queued triangle-list vertices make one triangle. The first real Z-write change must
    // draw them before the state goes out, which is why the draw is second to last in the log.
    Queue(4, 3);
    SetZWriteState(1);
    // The same value again: the cache sends nothing, as the count of one below checks.
    SetZWriteState(1);
    ASSERT_GE(log().size(), 2u);
    EXPECT_EQ(log()[log().size() - 2].rfind("DrawPrimitiveUP(TriangleList, 1, 20", 0), 0u);
    EXPECT_EQ(log().back(), "SetRenderState(ZWriteEnable, 1)");
    EXPECT_EQ(CallsStartingWith("SetRenderState(ZWriteEnable").size(), 1u);
}

TEST_F(Recorded, FilterModeIsSentOnceToTheSamplersInUse) {
    // Only samplers below stageCount get the filter, here 0 and 1, each with a mag and a min
    // entry.
    g_stateCache.stageCount = 2;
    EXPECT_EQ(SetFilterState(1), 0);
    EXPECT_EQ(SetFilterState(1), 0);
    // Mode 5 is refused with -1 and sends nothing, so the log holds exactly the four lines from
    // the first call.
    EXPECT_EQ(SetFilterState(5), -1);
    const std::vector<std::string> want = {
        "SetSamplerState(0, MagFilter, 2)",
        "SetSamplerState(0, MinFilter, 2)",
        "SetSamplerState(1, MagFilter, 2)",
        "SetSamplerState(1, MinFilter, 2)",
    };
    EXPECT_EQ(log(), want);
}

TEST_F(Recorded, InitialFiltersWithNoModeHeldArePointNeverZero) {
    // Start-up with the held mode 3 (none): the never-set filters go out as point.
    EndLibrary();
    // Resetting the cache to its defaults before start-up makes the library start from the held
    // mode, with no filter sent yet.
    g_stateCache = DeviceStateCache{};
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_FALSE(CallsStartingWith("SetSamplerState(0, MagFilter, 1)").empty());
    EXPECT_FALSE(CallsStartingWith("SetSamplerState(7, MinFilter, 1)").empty());
    EXPECT_TRUE(CallsStartingWith("SetSamplerState(0, MagFilter, 0)").empty());
}

TEST_F(Recorded, AddressForAllSamplersResendsAllEightFromSamplerSeven) {
    // Sampler -1 addresses every sampler; since each is already at 3, nothing is sent.
    SetAddressUState(3, -1);  // all are 3 already
    EXPECT_TRUE(log().empty());
    // Changing one sampler's cached value makes the next call resend all eight samplers, from 7
    // down to 0, not just sampler 4.
    g_stateCache.samplers[4].addressU = 1;
    EXPECT_EQ(SetAddressUState(3, -1), 0);
    ASSERT_EQ(log().size(), 8u);
    EXPECT_EQ(log().front(), "SetSamplerState(7, AddressU, 3)");
    EXPECT_EQ(log().back(), "SetSamplerState(0, AddressU, 3)");
    // Sampler 9 lies beyond the eight samplers and is refused.
    EXPECT_EQ(SetAddressVState(1, 9), -1);
}

TEST_F(Recorded, TextureTransformForAllStagesAlwaysSends) {
    gpu::Matrix m;
    SetTextureTransformState(-1, 1, m);
    SetTextureTransformState(-1, 1, m);
    EXPECT_EQ(CallsStartingWith("SetTransform(Texture").size(), 8u);
    device().ClearLog();
    // Stage 5, with its transform already off and asked off again: nothing is sent.
    SetTextureTransformState(5, 0, m);  // off and asked off: nothing
    EXPECT_TRUE(log().empty());
}

TEST_F(Recorded, ViewportDifferingOnlyInDepthSendsNothingAndAChangeEndsTheScene) {
    // A scene is opened before the viewport changes, so the change has a scene to end.
    BeginSceneIfNeeded();
    device().ClearLog();
    // The rectangle matches the current 640 x 480 viewport and only the depth range differs, so
    // nothing is sent.
    SetViewportState(gpu::Viewport{0, 0, 640, 480, 0.5f, 0.7f});
    EXPECT_TRUE(log().empty());
    SetViewportState(gpu::Viewport{0, 0, 320, 480, 0.0f, 1.0f});
    const std::vector<std::string> want = {"EndScene()", "SetViewport(0, 0, 320, 480, 0, 1)"};
    EXPECT_EQ(log(), want);
    // The next flush must reopen the scene before drawing, so BeginScene follows the two calls
    // above.
    Queue(4, 3);
    FlushVertexBatch();
    EXPECT_EQ(log()[2], "BeginScene()");
}

TEST_F(Recorded, FogColourTakesTheLowBytesWithFullAlpha) {
    // 300 keeps its low byte 0x2C and alpha is forced to 0xFF. The log prints the value in
    // decimal, where 0xFF2C0000 is 4281073664.
    ChangeFogColor(300, 0, 0);
    EXPECT_EQ(g_drawSettings.fogColor, 0xFF2C0000u);
    EXPECT_EQ(g_stateCache.fogColor, 0xFF2C0000u);
    EXPECT_EQ(log().back(), "SetRenderState(FogColor, 4281073664)");
}

TEST_F(Recorded, ForcedResendGoesOutInItsOrder) {
    ResendDeviceState();
    std::vector<std::string> states;
    for (const std::string& line : CallsStartingWith("SetRenderState(")) {
        // 15 is the length of "SetRenderState(", so the name runs from there to the first comma.
        // Consecutive lines with the same name collapse to one entry, so a run of repeated sends
        // counts once.
        const std::string name = line.substr(15, line.find(',') - 15);
        if (states.empty() || states.back() != name) states.push_back(name);
    }
    const std::vector<std::string> want = {
        "DitherEnable",
        "CullMode",
        "ShadeMode",
        "CullMode",
        "FogEnable",
        "FogVertexMode",
        "FogColor",
        "FogStart",
        "FogEnd",
        "FogDensity",
        "ZEnable",
        "ZWriteEnable",
        "ZFunc",
        "DepthBias",
        "SpecularEnable",
        "DiffuseMaterialSource",
        "SpecularMaterialSource",
        "Ambient",
        "Lighting",
        // The blend states, then the re-application: stage defaults, blend states, depth,
        // culling and shading.
        "AlphaFunc",
        "AlphaRef",
        "AlphaTestEnable",
        "AlphaBlendEnable",
        "TextureFactor",
        "BlendOp",
        "ShadeMode",
        "Lighting",
        "CullMode",
        "DitherEnable",
        "AlphaFunc",
        "AlphaRef",
        "AlphaTestEnable",
        "AlphaBlendEnable",
        "TextureFactor",
        "BlendOp",
        "ZEnable",
        "ZWriteEnable",
        "ZFunc",
        "DepthBias",
        "CullMode",
        "ShadeMode",
    };
    EXPECT_EQ(states, want);
    // The forced resend clears its own flag once it is done.
    EXPECT_EQ(g_stateCache.forcedRefresh, 0);
}

TEST_F(Recorded, RecreatedDeviceEndsWithEveryStateAsBefore) {
    // The last value of every state, setting by setting, over a device's whole life.
    const auto finalStates = [](const std::vector<std::string>& lines) {
        std::map<std::string, std::string> last;
        for (const std::string& line : lines) {
            for (const char* call : {"SetRenderState(", "SetSamplerState(", "SetTransform(",
                                     "SetViewport(", "SetScissorRect(", "SetFVF("}) {
                if (line.rfind(call, 0) != 0) continue;
                const std::string name = call;
                const std::size_t split = name == "SetSamplerState("
                                              ? line.find(',', line.find(',') + 1)
                                              : line.find(',');
                const bool whole = name == "SetViewport(" || name == "SetScissorRect(";
                const std::string key =
                    whole || split == std::string::npos ? name : line.substr(0, split);
                last[key] = line;
            }
        }
        return last;
    };
    // The first device's record from its start-up on.
    EndLibrary();
    g_stateCache = DeviceStateCache{};
    ASSERT_EQ(StartLibrary(), 0);
    SetZWriteState(1);
    SetCullState(2);
    ChangeFogColor(1, 2, 3);
    // One stage is in use, so the filter goes only to sampler 0.
    g_stateCache.stageCount = 1;
    SetFilterState(2);
    ChangeDrawRegion(10, 20, 300, 200);
    const std::map<std::string, std::string> before = finalStates(device().Log());
    // The log is not cleared, so after holds the first device's lines overridden by whatever the
    // recreated device is sent.
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    const std::map<std::string, std::string> after = finalStates(device().Log());
    // What a new device holds for states nobody sends it.
    std::map<std::string, std::string> defaults = {
        {"SetRenderState(AmbientMaterialSource", "SetRenderState(AmbientMaterialSource, 0)"}};
    // These are the filter values samplers 0..7 start with on a new device; they count when the
    // recreated device is not sent those states.
    for (int i = 0; i < 8; ++i) {
        const std::string sampler = "SetSamplerState(" + std::to_string(i);
        defaults[sampler + ", MagFilter"] = sampler + ", MagFilter, 1)";
        defaults[sampler + ", MinFilter"] = sampler + ", MinFilter, 1)";
        defaults[sampler + ", MipFilter"] = sampler + ", MipFilter, 0)";
    }
    // Each state's last value before recreation must equal its last value sent afterwards, or the
    // new device's default where nothing was sent.
    for (const auto& [key, line] : before) {
        if (key.rfind("SetFVF", 0) == 0) continue;  // sent again with the next draw
        const std::string now = after.count(key)      ? after.at(key)
                                : defaults.count(key) ? defaults.at(key)
                                                      : "(not sent)";
        EXPECT_EQ(now, line) << key;
    }
    // Three at the device's creation, then two after clearing the target.
    EXPECT_EQ(CallsStartingWith("Present(").size(), 5u);
}

TEST_F(Recorded, NewDeviceGetsTheVertexFormatAgain) {
    // The first flush sends the vertex format to the first device; after recreation the cache must
    // not assume the new device already has it.
    Queue(4, 3);
    FlushVertexBatch();
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    device().ClearLog();
    Queue(4, 3);
    FlushVertexBatch();
    ASSERT_GE(log().size(), 2u);
    EXPECT_EQ(log()[log().size() - 2], "SetFVF(0x44)");
}

// ---- Vertex batch -----------------------------------------------------------------------

TEST_F(Recorded, PrimitiveCountsFollowTheType) {
    // Type 4 with 5 vertices gives 1 triangle, since 5 / 3 drops the remainder; type 2 with 7
    // vertices gives 3 lines, from 7 / 2.
    Queue(4, 5);
    FlushVertexBatch();
    Queue(2, 7);
    FlushVertexBatch();
    const std::vector<std::string> draws = CallsStartingWith("DrawPrimitiveUP(");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].rfind("DrawPrimitiveUP(TriangleList, 1, 20", 0), 0u);
    EXPECT_EQ(draws[1].rfind("DrawPrimitiveUP(LineList, 3, 20", 0), 0u);
}

TEST_F(Recorded, SixVertexQuadsFlushAfter389) {
    // Vertex type 1 here, unlike the type 0 that Queue uses.
    ChangeBatchVertexType(1);
    // 389 quads of 6 vertices make 2334 vertices, and nothing has been drawn yet.
    for (int i = 0; i < 389; ++i) AppendBatchVertices(4, 6);
    EXPECT_TRUE(CallsStartingWith("DrawPrimitiveUP(").empty());
    EXPECT_EQ(g_vertexBatch.count, 2334);
    // The 390th quad makes the batch first flush the 2334 vertices as 778 triangles, and then hold
    // only the 6 new ones.
    AppendBatchVertices(4, 6);
    const std::vector<std::string> draws = CallsStartingWith("DrawPrimitiveUP(");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rfind("DrawPrimitiveUP(TriangleList, 778, 28", 0), 0u);
    EXPECT_EQ(g_vertexBatch.count, 6);
}

TEST_F(Recorded, OutlineAppendFlushesOnlyPastTheCapacity) {
    ChangeBatchVertexType(0);
    // 3201 type-0 vertices are queued; with the outline flag set, the batch flushes only when the
    // total would pass 3225.
    AppendBatchVertices(4, 3201);
    AppendBatchVertices(4, 24, true);  // 3225 is not past 3225
    EXPECT_TRUE(CallsStartingWith("DrawPrimitiveUP(").empty());
    // 3226 is past the limit, so this append flushes.
    AppendBatchVertices(4, 1, true);
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP(").size(), 1u);
}

TEST_F(Recorded, ChangingThePrimitiveTypeFlushes) {
    Queue(4, 3);
    // Type 2 after type 4: the queued triangle is drawn before the lines are queued.
    AppendBatchVertices(2, 2);
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP(TriangleList").size(), 1u);
}

TEST_F(Recorded, QueuedVerticesAreDroppedWhileAQuitIsPending) {
    Queue(4, 3);
    // The quit flag is restored right after, so later tests draw normally.
    g_system.quitFlag = 1;
    FlushVertexBatch();
    g_system.quitFlag = 0;
    EXPECT_TRUE(CallsStartingWith("DrawPrimitiveUP(").empty());
    EXPECT_EQ(g_vertexBatch.count, 0);
}

TEST_F(Recorded, WorldMatrixAlwaysFlushes) {
    Matrix4 m;
    MatrixIdentity(&m);
    // Called once before anything is queued and once after; the second call flushes the triangle
    // even though the matrix is unchanged.
    SetWorldMatrix(&m);
    Queue(4, 3);
    SetWorldMatrix(&m);
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP(").size(), 1u);
}

TEST_F(Recorded, GridStripOf8By8IsOneListOf124Indices) {
    // 8 x 8 vertices; their values do not matter to the index list checked here.
    std::vector<gpu::TexVertex> vertices(64, gpu::TexVertex{0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(DrawGridStrip(8, 8, vertices.data()), 0);
    const std::vector<std::string> draws = CallsStartingWith("DrawIndexedPrimitiveUP(");
    ASSERT_EQ(draws.size(), 1u);
    // 7 row pairs of 16 indices make 112, and 2 repeated indices at each of the 6 joins add 12,
    // for 124. A strip of 124 indices holds 122 triangles. Each pair starts on its lower row, as
    // in 8 0 9 1.
    EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitiveUP(TriangleStrip, 0, 64, 122, [8 0 9 1", 0), 0u)
        << draws[0];
    const std::string& line = draws[0];
    // The indices are separated by spaces inside the brackets, so the number of spaces plus one
    // gives their count.
    const std::string list = line.substr(line.find('[') + 1, line.find(']') - line.find('[') - 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), ' ') + 1, 124);
    // Row pairs joined by degenerate triangles: 0 (end of pair 1) repeated, then 16.
    EXPECT_NE(list.find("15 7 7 16 16 8"), std::string::npos) << list;
}

TEST_F(Recorded, GridStripRefusesWhatItCannotIndex) {
    std::vector<gpu::TexVertex> vertices(1000, gpu::TexVertex{0, 0, 0, 1, 0, 0, 0});
    // Grids one vertex wide or one vertex tall are refused, as are 500 x 2 and 300 x 300, and none
    // of them reaches the device.
    EXPECT_EQ(DrawGridStrip(1, 8, vertices.data()), -1);
    EXPECT_EQ(DrawGridStrip(8, 1, vertices.data()), -1);
    EXPECT_EQ(DrawGridStrip(500, 2, vertices.data()), -1);
    EXPECT_EQ(DrawGridStrip(300, 300, vertices.data()), -1);  // 90000 vertices
    EXPECT_TRUE(CallsStartingWith("DrawIndexedPrimitiveUP(").empty());
}

TEST_F(Recorded, TargetOf640By480GetsItsCameraProjection) {
    ChangeDrawTarget(-2);
    // Field of view pi / 3: cot(pi / 6) = 1.73205; aspect 480 / 640 gives 1.29904; the camera
    // stands d = 240 / tan(pi / 6) = 415.692 in front, near d / 10, far d + 20000, so
    // q = far / (far - near) = 1.00204 and -q near = -41.654.
    EXPECT_EQ(CallsStartingWith("SetTransform(Projection").back(),
              "SetTransform(Projection, [1.29904 0 0 0 0 1.73205 0 0 0 0 1.00204 1 0 0 -41.654 "
              "0])");
    EXPECT_EQ(CallsStartingWith("SetTransform(View").back(),
              "SetTransform(View, [1 0 0 0 0 1 0 0 0 0 1 0 -320 -240 415.692 1])");
}

}  // namespace
}  // namespace draw_state_test
