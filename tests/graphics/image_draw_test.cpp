// Image drawing and blend states on the Direct3D path, watched through the recording device:
// which blend and stage states a draw sends (and that only changes are sent), and the vertices
// of plain, clipped, stretched, rotated and four-corner draws, computed here from their rules.
#include "graphics/device/image_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/device/blend_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "pixels/graph_image.h"
#include "tests/graphics/image_draw_support.h"
#include "tests/graphics/screen_support.h"

namespace image_draw_test {
namespace {

using qvtest::CallsStartingWith;

struct V {
    float x = 0, y = 0, u = 0, v = 0;
};

class ImageDraw : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        qvtest::UseRecordingDevice();
        ChangeScreenMode(640, 480, 32, 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), 1);
    }
    static gpu::RecordingDevice& device() { return *qvtest::g_recording; }

    // A w x h handle; kind 0 opaque XRGB, 1 keyed XRGB (one-bit alpha), 2 ARGB, 3 blend image.
    static int Image(int w, int h, int kind = 0) {
        return qvtest::MakeKindGraph(w, h, kind, [](int x, int y) {
            return 0x80000000u | std::uint32_t(x * 9 + y * 3 + 1);
        });
    }
    static const GraphEntry& Entry(int handle) { return *LookupGraphEntry(handle); }

    // The queued type-1 vertices, then the batch emptied.
    static std::vector<V> Queued() {
        std::vector<V> out;
        EXPECT_EQ(g_vertexBatch.vertexType, 1);
        for (int i = 0; i < g_vertexBatch.count; ++i) {
            const gpu::TexVertex& t = g_batchTexVertices[i];
            out.push_back({t.x, t.y, t.u, t.v});
        }
        FlushVertexBatch();
        return out;
    }
    // The six vertices of a quad from its corners TL, TR, BL, BR.
    static std::vector<V> Quad(V tl, V tr, V bl, V br) { return {tl, tr, bl, br, bl, tr}; }

    // State-setting calls since the log was cleared.
    static std::vector<std::string> StateCalls() {
        std::vector<std::string> out;
        for (const std::string& line : device().Log())
            if (line.rfind("SetRenderState(", 0) == 0 || line.rfind("SetTexture", 0) == 0 ||
                line.rfind("SetSamplerState(", 0) == 0)
                out.push_back(line);
        return out;
    }
    static bool Sent(const std::string& call) {
        for (const std::string& line : device().Log())
            if (line == call) return true;
        return false;
    }
};

void ExpectVertices(const std::vector<V>& got, const std::vector<V>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << what << " vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << what << " vertex " << i;
        EXPECT_NEAR(got[i].u, want[i].u, 1e-5) << what << " vertex " << i;
        EXPECT_NEAR(got[i].v, want[i].v, 1e-5) << what << " vertex " << i;
    }
}

// ---- Blend states -----------------------------------------------------------------------

struct StateCase {
    const char* name;
    int kind;  // image kind as above
    int mode, filter, wholePixel;
    float x;
    int blendOpCap;
    std::vector<std::string> sent;
};

TEST_F(ImageDraw, BlendStatesOfTheModesAndTransparencyKinds) {
    const StateCase cases[] = {
        // A keyed image at a whole position in mode 0: the alpha test, no blending.
        {"keyed whole",
         1,
         0,
         0,
         1,
         10.0f,
         1,
         {"SetRenderState(AlphaFunc, 5)", "SetRenderState(AlphaRef, 16)",
          "SetRenderState(AlphaTestEnable, 1)"}},
        // The same at a fractional position under bilinear filtering: alpha-blended.
        {"keyed bilinear",
         1,
         0,
         1,
         0,
         10.5f,
         1,
         {"SetRenderState(AlphaBlendEnable, 1)", "SetRenderState(SrcBlend, 5)",
          "SetRenderState(DestBlend, 6)"}},
        // Subtraction without the blend-operation cap inverts the target.
        {"subtract, no cap",
         0,
         3,
         0,
         1,
         10.0f,
         0,
         {"SetRenderState(SrcBlend, 10)", "SetRenderState(DestBlend, 1)",
          "SetRenderState(AlphaBlendEnable, 1)"}},
        {"subtract, cap",
         0,
         3,
         0,
         1,
         10.0f,
         1,
         {"SetRenderState(SrcBlend, 5)", "SetRenderState(DestBlend, 2)",
          "SetRenderState(BlendOp, 3)"}},
        // Multiply: stage 1 lightens by the image's alpha towards the white factor.
        {"multiply",
         2,
         11,
         0,
         1,
         10.0f,
         1,
         {"SetRenderState(SrcBlend, 1)", "SetRenderState(DestBlend, 3)",
          "SetTextureStageState(1, ColorOp, 16)", "SetTextureStageState(1, ColorArg2, 3)"}},
        // Inverted colour: the texel complemented.
        {"invert", 0, 10, 0, 1, 10.0f, 1, {"SetTextureStageState(0, ColorArg1, 18)"}},
    };
    const int handles[3] = {Image(8, 8, 0), Image(8, 8, 1), Image(8, 8, 2)};
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_deviceFacts.blendOpSupported = c.blendOpCap;
        ChangeFilterMode(c.filter);
        ChangeBlendMode(c.mode, 255);
        device().ClearLog();
        const GraphEntry& e = Entry(handles[c.kind]);
        ASSERT_EQ(DrawGraphD3D(e, int(c.x), 10, c.x, 10.0f, 1, c.wholePixel), 0);
        FlushVertexBatch();
        for (const std::string& call : c.sent) EXPECT_TRUE(Sent(call)) << call;
        // Back to a known state for the next row.
        ChangeBlendMode(0, 0);
        DrawGraphD3D(Entry(handles[0]), 0, 0, 0.0f, 0.0f, 0, 1);
        FlushVertexBatch();
    }
    g_deviceFacts.blendOpSupported = 1;
}

TEST_F(ImageDraw, BlendImageBorderHidesAtFullParameterAndTestsFromOne) {
    const int image = Image(8, 8, 2);
    const int blend = Image(8, 8, 3);
    // A hard edge at p = 255: every state goes out, yet nothing is drawn.
    ASSERT_EQ(ChangeBlendGraph(blend, 255, 1), 0);
    device().ClearLog();
    ASSERT_EQ(DrawGraphD3D(Entry(image), 10, 10, 10.0f, 10.0f, 1, 1), 0);
    FlushVertexBatch();
    EXPECT_TRUE(CallsStartingWith("DrawPrimitiveUP(").empty());
    EXPECT_TRUE(Sent("SetRenderState(AlphaRef, 255)"));
    EXPECT_TRUE(Sent("SetRenderState(AlphaFunc, 7)"));
    EXPECT_TRUE(Sent("SetRenderState(AlphaTestEnable, 1)"));
    EXPECT_TRUE(Sent("SetRenderState(TextureFactor, 16777215)"));  // 0x00FFFFFF
    // Image alpha: the image on stage 2 behind an empty stage 1, blend image on stage 0.
    EXPECT_TRUE(Sent("SetTexture(0, #" +
                     std::to_string(unsigned(Entry(blend).texture->tiles[0].texture)) + ")"));
    EXPECT_TRUE(Sent("SetTexture(2, #" +
                     std::to_string(unsigned(Entry(image).texture->tiles[0].texture)) + ")"));

    // p = 0 on an image with alpha tests from 1, and draws.
    ASSERT_EQ(ChangeBlendGraph(blend, 0, 1), 0);
    device().ClearLog();
    ASSERT_EQ(DrawGraphD3D(Entry(image), 10, 10, 10.0f, 10.0f, 1, 1), 0);
    FlushVertexBatch();
    EXPECT_TRUE(Sent("SetRenderState(AlphaRef, 1)"));
    ASSERT_EQ(CallsStartingWith("DrawPrimitiveUP(").size(), 1u);
    EXPECT_NE(CallsStartingWith("DrawPrimitiveUP(")[0].find("TriangleList, 2, 40,"),
              std::string::npos);

    // A soft edge: range 100 gives MODULATE2X on stage 1; p = 128: d = 768 - 385 = 383, below
    // H = 512, so stage 0 subtracts 255 - 383 x 255 / 512 = 65 (0x41).
    ASSERT_EQ(ChangeBlendGraph(blend, 128, 100), 0);
    device().ClearLog();
    ASSERT_EQ(DrawGraphD3D(Entry(image), 10, 10, 10.0f, 10.0f, 1, 1), 0);
    FlushVertexBatch();
    EXPECT_TRUE(Sent("SetTextureStageState(1, AlphaOp, 5)"));
    EXPECT_TRUE(Sent("SetTextureStageState(0, AlphaOp, 10)"));
    EXPECT_TRUE(Sent("SetRenderState(TextureFactor, " + std::to_string(0x41FFFFFFu) + ")"));
    EXPECT_TRUE(Sent("SetRenderState(AlphaTestEnable, 0)"));
    EXPECT_TRUE(Sent("SetRenderState(AlphaBlendEnable, 1)"));
    ChangeBlendGraph(-1, 0, 0);
}

TEST_F(ImageDraw, OnlyChangesAreSentAndAForcedRefreshSendsEverything) {
    const int a = Image(8, 8, 0), b = Image(8, 8, 0);
    ChangeBlendMode(1, 128);
    DrawGraphD3D(Entry(a), 0, 0, 0.0f, 0.0f, 0, 1);
    FlushVertexBatch();

    // Nothing changed: nothing sent, and the application reports it.
    device().ClearLog();
    EXPECT_EQ(ApplyBlendState(0), -1);
    DrawGraphD3D(Entry(a), 4, 4, 4.0f, 4.0f, 0, 1);
    FlushVertexBatch();
    EXPECT_EQ(StateCalls(), std::vector<std::string>{});

    // Another texture alone: only the texture.
    device().ClearLog();
    DrawGraphD3D(Entry(b), 4, 4, 4.0f, 4.0f, 0, 1);
    EXPECT_EQ(StateCalls(),
              (std::vector<std::string>{
                  "SetTexture(0, #" + std::to_string(unsigned(Entry(b).texture->tiles[0].texture)) +
                  ")"}));
    FlushVertexBatch();

    // A forced refresh sends every remembered blend value and stage value again.
    device().ClearLog();
    g_stateCache.forcedRefresh = 1;
    EXPECT_EQ(ApplyBlendState(0), 0);
    g_stateCache.forcedRefresh = 0;
    for (const char* call :
         {"SetRenderState(AlphaFunc, ", "SetRenderState(AlphaTestEnable, 0)",
          "SetRenderState(AlphaBlendEnable, 1)", "SetRenderState(TextureFactor, 4294967295)",
          "SetRenderState(SrcBlend, 5)", "SetRenderState(DestBlend, 6)",
          "SetRenderState(BlendOp, 1)", "SetTextureStageState(0, ColorOp, 2)",
          "SetTextureStageState(0, AlphaOp, 3)", "SetTextureStageState(1, ColorOp, 1)",
          "SetTextureStageState(0, TexCoordIndex, 0)"})
        EXPECT_FALSE(CallsStartingWith(call).empty()) << call;
    // Stage 1 ends the configuration, so no stage past it is sent.
    EXPECT_TRUE(CallsStartingWith("SetTextureStageState(2,").empty());
}

TEST_F(ImageDraw, AChangedStageCountSendsTheFiltersToEverySamplerInUse) {
    const int a = Image(8, 8, 2);
    ChangeFilterMode(1);
    ChangeBlendMode(1, 200);
    DrawGraphD3D(Entry(a), 0, 0, 0.0f, 0.0f, 1, 1);
    FlushVertexBatch();
    device().ClearLog();
    // Multiply adds a second stage: samplers 0 and 1 get the bilinear filters.
    ChangeBlendMode(11, 200);
    DrawGraphD3D(Entry(a), 0, 0, 0.0f, 0.0f, 1, 1);
    FlushVertexBatch();
    for (const char* call :
         {"SetSamplerState(0, MagFilter, 2)", "SetSamplerState(0, MinFilter, 2)",
          "SetSamplerState(1, MagFilter, 2)", "SetSamplerState(1, MinFilter, 2)"})
        EXPECT_TRUE(Sent(call)) << call;
    EXPECT_TRUE(CallsStartingWith("SetSamplerState(2, MagFilter").empty());
}

TEST_F(ImageDraw, AModeOutsideTheTableDrawsNothing) {
    const int a = Image(8, 8, 0);
    ChangeBlendMode(13, 255);
    device().ClearLog();
    ASSERT_EQ(DrawGraphD3D(Entry(a), 0, 0, 0.0f, 0.0f, 0, 1), 0);
    FlushVertexBatch();
    EXPECT_TRUE(CallsStartingWith("DrawPrimitiveUP(").empty());
    ChangeBlendMode(0, 0);
    ASSERT_EQ(DrawGraphD3D(Entry(a), 0, 0, 0.0f, 0.0f, 0, 1), 0);
    FlushVertexBatch();
    EXPECT_EQ(CallsStartingWith("DrawPrimitiveUP(").size(), 1u);
}

// ---- Vertices ---------------------------------------------------------------------------

TEST_F(ImageDraw, PlainDrawInsidePartlyAndOutside) {
    const GraphEntry& e = Entry(Image(20, 10));  // in a 32 x 16 texture
    ASSERT_EQ(DrawGraphD3D(e, 100, 50, 100.0f, 50.0f, 0, 1), 0);
    ExpectVertices(Queued(),
                   Quad({99.5f, 49.5f, 0, 0}, {119.5f, 49.5f, 20 / 32.0f, 0},
                        {99.5f, 59.5f, 0, 10 / 16.0f}, {119.5f, 59.5f, 20 / 32.0f, 10 / 16.0f}),
                   "inside");
    // Three pixels over the left edge: the left corners at -3.5 move onto 0.
    ASSERT_EQ(DrawGraphD3D(e, -3, 50, -3.0f, 50.0f, 0, 1), 0);
    ExpectVertices(Queued(),
                   Quad({0, 49.5f, 3.5f / 32, 0}, {16.5f, 49.5f, 20 / 32.0f, 0},
                        {0, 59.5f, 3.5f / 32, 10 / 16.0f}, {16.5f, 59.5f, 20 / 32.0f, 10 / 16.0f}),
                   "left edge");
    ASSERT_EQ(DrawGraphD3D(e, 640, 50, 640.0f, 50.0f, 0, 1), 0);
    EXPECT_EQ(g_vertexBatch.count, 0);
    ASSERT_EQ(DrawGraphD3D(e, 10, -10, 10.0f, -10.0f, 0, 1), 0);
    EXPECT_EQ(g_vertexBatch.count, 0);
}

TEST_F(ImageDraw, StretchedDraws) {
    const GraphEntry& e = Entry(Image(20, 10));
    ASSERT_EQ(DrawGraphStretchedD3D(e, 5, 5, 5, 50, 5.0f, 5.0f, 5.4f, 50.0f, 0, 1), 0);
    ASSERT_EQ(DrawGraphStretchedD3D(e, 5, 5, 50, 5, 5.0f, 5.0f, 50.0f, 5.0f, 0, 1), 0);
    EXPECT_EQ(g_vertexBatch.count, 0);
    // Doubled, inside.
    ASSERT_EQ(DrawGraphStretchedD3D(e, 10, 10, 50, 30, 10.0f, 10.0f, 50.0f, 30.0f, 0, 1), 0);
    ExpectVertices(Queued(),
                   Quad({9.5f, 9.5f, 0, 0}, {49.5f, 9.5f, 20 / 32.0f, 0},
                        {9.5f, 29.5f, 0, 10 / 16.0f}, {49.5f, 29.5f, 20 / 32.0f, 10 / 16.0f}),
                   "doubled");
    // Mirrored from 650 to -10 (scale -33), cut on both sides at -0.5 and 639.5.
    ASSERT_EQ(DrawGraphStretchedD3D(e, 650, 0, -10, 10, 650.0f, 0.0f, -10.0f, 10.0f, 0, 1), 0);
    const float du = 10.0f / (32 * 33);
    ExpectVertices(Queued(),
                   Quad({639.5f, -0.5f, du, 0}, {-0.5f, -0.5f, 20 / 32.0f - du, 0},
                        {639.5f, 9.5f, du, 10 / 16.0f}, {-0.5f, 9.5f, 20 / 32.0f - du, 10 / 16.0f}),
                   "mirrored");
}

struct RotatedCase {
    const char* name;
    int w, h;
    float cx, cy;
    double scale, angle;
    V tl, br;  // written corners 0 and 3
};

TEST_F(ImageDraw, RotatedRowsSnapsAndScaleZero) {
    const double quarter = std::acos(-1.0) / 2;
    const RotatedCase cases[] = {
        {"whole, 1, even", 4, 2, 100, 100, 1.0, 0.0, {97.5f, 98.5f}, {101.5f, 100.5f}},
        {"whole, 1, odd", 3, 5, 100, 100, 1.0, 0.0, {98.5f, 97.5f}, {101.5f, 102.5f}},
        {"whole, 1, mixed", 4, 3, 100, 100, 1.0, 0.0, {98.5f, 98.5f}, {102.5f, 101.5f}},
        {"whole, 2", 4, 2, 100, 100, 2.0, 0.0, {95.5f, 97.5f}, {103.5f, 101.5f}},
        // Not whole: y of the quad lies on whole pixels, so it moves half a pixel.
        {"not whole", 4, 2, 100.25f, 100, 1.0, 0.0, {98.25f, 98.5f}, {102.25f, 100.5f}},
        // Odd sizes at a right angle: both axes snapped by half a pixel.
        {"odd, pi / 2", 3, 5, 100, 100, 1.0, quarter, {102.0f, 98.0f}, {97.0f, 101.0f}},
    };
    for (const RotatedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphEntry& e = Entry(Image(c.w, c.h));
        ASSERT_EQ(DrawGraphRotatedD3D(e, c.cx, c.cy, c.scale, c.angle, 0, 0), 0);
        const std::vector<V> got = Queued();
        ASSERT_EQ(got.size(), 6u);
        EXPECT_NEAR(got[0].x, c.tl.x, 1e-3);
        EXPECT_NEAR(got[0].y, c.tl.y, 1e-3);
        EXPECT_NEAR(got[3].x, c.br.x, 1e-3);
        EXPECT_NEAR(got[3].y, c.br.y, 1e-3);
    }
    const GraphEntry& e = Entry(Image(4, 4));
    ASSERT_EQ(DrawGraphRotatedD3D(e, 50, 50, 0.0, 1.0, 0, 0), 0);
    EXPECT_EQ(g_vertexBatch.count, 0);
    // Mirrored: left and right change places.
    ASSERT_EQ(DrawGraphRotatedD3D(e, 50, 50, 1.0, 0.0, 0, 1), 0);
    const std::vector<V> got = Queued();
    EXPECT_NEAR(got[0].x, 51.5f, 1e-3);
    EXPECT_NEAR(got[1].x, 47.5f, 1e-3);
}

TEST_F(ImageDraw, FourCornerDraws) {
    const GraphEntry& e = Entry(Image(20, 10));
    const float u1 = 20 / 32.0f, v1 = 10 / 16.0f;
    ASSERT_EQ(DrawGraphQuadD3D(0, e, 10, 10, 30, 12, 12, 20, 32, 22), 0);
    ExpectVertices(Queued(),
                   Quad({10, 10, 0, 0}, {30, 12, u1, 0}, {12, 20, 0, v1}, {32, 22, u1, v1}),
                   "parallelogram");
    // Mirrored left to right: both triangles turn the other way, so 1 and 2 change places.
    ASSERT_EQ(DrawGraphQuadD3D(0, e, 30, 10, 10, 10, 30, 20, 10, 20), 0);
    ExpectVertices(Queued(),
                   {{30, 10, 0, 0},
                    {30, 20, 0, v1},
                    {10, 10, u1, 0},
                    {10, 20, u1, v1},
                    {10, 10, u1, 0},
                    {30, 20, 0, v1}},
                   "reversed");
    // A trapezoid: the 8 x 8 grid, one strip list of 124 indices.
    device().ClearLog();
    ASSERT_EQ(DrawGraphQuadD3D(0, e, 0, 0, 40, 0, 0, 20, 20, 20), 0);
    const std::vector<std::string> grids = CallsStartingWith("DrawIndexedPrimitiveUP(");
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0].rfind("DrawIndexedPrimitiveUP(TriangleStrip, 0, 64, 122, [", 0), 0u)
        << grids[0];
    // The last grid vertex is the bottom-right corner with the bottom-right coordinates.
    char last[64];
    std::snprintf(last, sizeof last, "{20 20 0.2 1 0xFFFFFFFF %g %g})", u1, v1);
    EXPECT_NE(grids[0].find(last), std::string::npos) << grids[0];
}

TEST_F(ImageDraw, FourCornersUnderABlendImage) {
    const GraphEntry& e = Entry(Image(20, 10));
    const int blend = Image(8, 8, 3);
    ASSERT_EQ(ChangeBlendGraph(blend, 0, 1), 0);
    const float bw = float(Entry(blend).texture->tiles[0].textureWidth);
    const float bh = float(Entry(blend).texture->tiles[0].textureHeight);
    // An upright rectangle is a stretched draw into the batch, blend coordinates over the blend
    // texture's size.
    ASSERT_EQ(DrawGraphQuadD3D(0, e, 10, 10, 30, 10, 10, 20, 30, 20), 0);
    ASSERT_EQ(g_vertexBatch.vertexType, 2);
    ASSERT_EQ(g_vertexBatch.count, 6);
    const gpu::BlendVertex& br = g_batchBlendVertices[3];
    EXPECT_FLOAT_EQ(br.x, 29.5f);
    EXPECT_FLOAT_EQ(br.y, 19.5f);
    EXPECT_FLOAT_EQ(br.u0, 20 / bw);
    EXPECT_FLOAT_EQ(br.v0, 10 / bh);
    EXPECT_FLOAT_EQ(br.u1, 20 / 32.0f);
    FlushVertexBatch();
    // A sheared one: four vertices drawn at once as a strip, corners on or above the diagonal
    // through the top-left corner, the bottom-right one through the bottom-right corner.
    device().ClearLog();
    ASSERT_EQ(DrawGraphQuadD3D(0, e, 10, 10, 30, 12, 12, 20, 32, 22), 0);
    const std::vector<std::string> draws = CallsStartingWith("DrawPrimitiveUP(");
    ASSERT_EQ(draws.size(), 1u);
    char want[512];
    std::snprintf(want, sizeof want,
                  "DrawPrimitiveUP(TriangleStrip, 2, 40, "
                  "{9.5 9.5 0.2 1 0xFFFFFFFF 0xFFFFFFFF 0 0 0 0} "
                  "{29.5 11.5 0.2 1 0xFFFFFFFF 0xFFFFFFFF %g 0 %g 0} "
                  "{11.5 19.5 0.2 1 0xFFFFFFFF 0xFFFFFFFF 0 %g 0 %g} "
                  "{31.5 21.5 0.2 1 0xFFFFFFFF 0xFFFFFFFF %g %g %g %g})",
                  20 / bw, 20 / 32.0f, 10 / bh, 10 / 16.0f, 20 / bw, 10 / bh, 20 / 32.0f,
                  10 / 16.0f);
    EXPECT_EQ(draws[0], want);
    ChangeBlendGraph(-1, 0, 0);
}

TEST_F(ImageDraw, SubtractOnADeviceWithoutBlendOperations) {
    EndLibrary();
    qvtest::g_recordingOptions.caps.primitiveMiscCaps = 0;
    qvtest::UseRecordingDevice();
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(g_deviceFacts.blendOpSupported, 0);
    const int a = Image(8, 8, 0);
    ChangeBlendMode(3, 255);
    device().ClearLog();
    ASSERT_EQ(DrawGraphD3D(Entry(a), 0, 0, 0.0f, 0.0f, 0, 1), 0);
    FlushVertexBatch();
    EXPECT_TRUE(Sent("SetRenderState(SrcBlend, 10)"));  // INVDESTCOLOR
    EXPECT_TRUE(Sent("SetRenderState(DestBlend, 1)"));  // ZERO
    EXPECT_TRUE(CallsStartingWith("SetRenderState(BlendOp, 3)").empty());
}

}  // namespace
}  // namespace image_draw_test
