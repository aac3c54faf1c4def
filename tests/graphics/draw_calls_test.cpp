// The public drawing calls on both paths: the software bridges against direct calls of their
// software entries, the edge cases as tables, boxes, outlines and circles pixel by pixel on the
// software screen and the OpenGL device (llvmpipe), and the device primitives, vertex lists,
// subtract emulation and sub back buffer watched through the recording device.
#include "graphics/draw_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/device/lights_d3d.h"
#include "graphics/device/primitives_d3d.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/images/image_save.h"
#include "graphics/mask_screen.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "softrender/blit_put.h"
#include "softrender/blit_rotate.h"
#include "softrender/blit_stretch.h"
#include "softrender/mem_img_shapes.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/render_state.h"
#include "tests/graphics/screen_support.h"
#include "tests/support/process_per_test.h"
#include "tools/drawscene/scene.h"

namespace draw_calls_test {
namespace {

using qvtest::CallsStartingWith;
using namespace drawscene;

constexpr int kBadHandle = 0x7654321;

// Where two frames differ: "same", or the count and the first pixel.
std::string Difference(const Frame& got, const Frame& want) {
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < got.px.size(); ++i)
        if (got.px[i] != want.px[i] && count++ == 0) first = i;
    if (!count) return "same";
    char text[128];
    std::snprintf(text, sizeof text, "%zu differ, first at %zu,%zu: %06X for %06X", count,
                  first % kWidth, first / kWidth, got.px[first], want.px[first]);
    return text;
}

// Pixels of a frame equal to a value.
int CountOf(const Frame& f, std::uint32_t value) {
    int n = 0;
    for (std::uint32_t v : f.px) n += v == value;
    return n;
}

// PNGs go beside the scratch folders, so a person can look at them after a run.
std::string PicturePath(const char* name) {
    const char* scratch = std::getenv("QV_TEST_SCRATCH");
    return std::string(scratch ? scratch : ".") + "/../draw-calls-" + name + ".png";
}

enum class Path { Software, OpenGL, Recording };

class DrawCalls : public qvtest::ScreenTest {
protected:
    // Starts the library at 640 x 480 on a path; false when the path is not available.
    bool Start(Path path, int depth = 32) {
        ChangeScreenMode(kWidth, kHeight, depth, 0);
        if (path == Path::Recording) qvtest::UseRecordingDevice();
        // The device gets a 16-bit back buffer only in full screen, at a listed mode.
        if (depth == 16 && path != Path::Software) {
            g_librarySteps.countDisplayModes = [] { return 1; };
            g_librarySteps.queryDisplayMode = [](int) {
                return DisplayModeRecord{640, 480, 32, 60};
            };
            g_system.windowMode = 0;
        }
        ChangeHardwareUse(path == Path::Software ? 0 : 1);
        // Only the OpenGL device may be missing (the machine's lack, which the caller skips
        // for); the other paths always start.
        const bool started = StartLibrary() == 0 && IsDirect3DInUse() == (path != Path::Software);
        if (!started) {
            if (path != Path::OpenGL) ADD_FAILURE() << "the library did not start on its path";
            return false;
        }
        ChangeVSyncWait(0);
        ClearDrawTarget();
        return true;
    }
    static MEMIMG* Target() { return g_softRender.drawTarget; }
    static const MEMIMG* Soft(int handle) { return &LookupGraphEntry(handle)->softImage; }
};

// ---- Bridges: each equals its software entry called directly ------------------------------

struct BridgeCase {
    const char* name;
    std::function<void(int)> call;    // the public call, given the handle
    std::function<void(int)> direct;  // the software entry with arguments worked out here
};

TEST_F(DrawCalls, BridgesEqualTheirSoftwareEntriesByteForByte) {
    ASSERT_TRUE(Start(Path::Software));
    const int image = MakePatternGraph(40, 30);
    const std::uint32_t white = MakeScreenColor(255, 255, 255);
    const std::uint32_t teal = MakeScreenColor(0, 128, 128);
    const BridgeCase cases[] = {
        {"PutGraph", [](int h) { PutGraph(13, 17, h, 1); },
         [](int h) { PutMemImg(Target(), Soft(h), 13, 17, 1, nullptr); }},
        {"PutGraphFloat", [](int h) { PutGraphFloat(-3.9f, 20.7f, h, 0); },
         [](int h) { PutMemImg(Target(), Soft(h), -3, 20, 0, nullptr); }},
        {"PutGraphStretched", [](int h) { PutGraphStretched(200, 10, 100, 90, h, 0); },
         [](int h) {
             const IntRect r{200, 10, 100, 90};
             PutMemImgStretched(Target(), Soft(h), &r, 0, nullptr);
         }},
        {"PutGraphStretchedFloat",
         [](int h) { PutGraphStretchedFloat(10.8f, 5.2f, 95.5f, -40.9f, h, 0); },
         [](int h) {
             const IntRect r{10, 5, 95, -40};
             PutMemImgStretched(Target(), Soft(h), &r, 0, nullptr);
         }},
        {"PutGraphMirrored", [](int h) { PutGraphMirrored(300, 200, h, 0); },
         [](int h) {
             const IntRect r{340, 200, 300, 230};
             PutMemImgStretched(Target(), Soft(h), &r, 0, nullptr);
         }},
        {"PutGraphRotatedFloat",
         [](int h) { PutGraphRotatedFloat(100.9f, -0.7f + 80.0f, 1.5, 0.7, h, 1, 1); },
         [](int h) { PutMemImgRotated(Target(), Soft(h), 100, 79, 0.7f, 1.5f, 1, 1, nullptr); }},
        {"PutGraphQuad",
         [](int h) { PutGraphQuad(10.5f, 10.9f, 90.2f, 20.0f, 80.0f, 70.7f, 5.0f, 60.0f, h, 0); },
         [](int h) {
             const MemImgVertex v[4] = {
                 {10, 10, 0, 0}, {90, 20, 40, 0}, {5, 60, 0, 30}, {80, 70, 40, 30}};
             PutMemImgTriangle(Target(), Soft(h), v, 0, nullptr, 0);
             PutMemImgTriangle(Target(), Soft(h), v + 1, 0, nullptr, 0);
         }},
        {"PaintBoxFilled", [=](int) { PaintBoxFilled(50, 60, 20, 10, teal); },
         [=](int) {
             const IntRect r{50, 60, 20, 10};
             PaintMemImgBox(Target(), &r, teal);
         }},
        {"PaintBoxOutline", [=](int) { PaintBoxOutline(20, 10, 50, 60, white); },
         [=](int) {
             const MemImgLineRecord lines[4] = {{20, 10, 49, 10, white, 0},
                                                {49, 10, 49, 59, white, 0},
                                                {49, 59, 20, 59, white, 0},
                                                {20, 59, 20, 10, white, 0}};
             PaintMemImgLines(Target(), lines, 4);
         }},
        {"PaintCircle", [=](int) { PaintCircle(320, 240, 33, teal, 1); },
         [=](int) { PaintMemImgCircle(Target(), 320, 240, 33, teal, 1); }},
        {"PaintCircleOutline", [=](int) { PaintCircle(-5, 240, 33, teal, 0); },
         [=](int) { PaintMemImgCircle(Target(), -5, 240, 33, teal, 0); }},
    };
    // Each draw over a grey ground, in mode 0 under white and in mode 1 under a colour.
    const auto draw = [](const std::function<void(int)>& f, int handle, int mode) {
        ChangeBlendMode(0, 255);
        ChangeBrightColor(255, 255, 255);
        PaintBoxFilled(0, 0, kWidth, kHeight, MakeScreenColor(30, 60, 90));
        ChangeBlendMode(mode, 160);
        if (mode) ChangeBrightColor(255, 200, 100);
        f(handle);
        return Snapshot();
    };
    for (const BridgeCase& c : cases) {
        for (int mode : {0, 1}) {
            const Frame viaCall = draw(c.call, image, mode);
            const Frame direct = draw(c.direct, image, mode);
            EXPECT_EQ(Difference(viaCall, direct), "same") << c.name << " mode " << mode;
            EXPECT_GT(kWidth * kHeight - CountOf(direct, 0x1E3C5A), 0) << c.name << " drew nothing";
        }
    }
}

// ---- Edge cases ---------------------------------------------------------------------------

struct CallCase {
    const char* name;
    std::function<int(int)> call;
};

// Every call that takes a handle, given the handle.
std::vector<CallCase> HandleCalls() {
    static const DrawVertex tri[3] = {{10, 10, 0, 0, 255, 255, 255, 255},
                                      {50, 10, 1, 0, 255, 255, 255, 255},
                                      {10, 50, 0, 1, 255, 255, 255, 255}};
    return {
        {"PutGraph", [](int h) { return PutGraph(5, 5, h, 0); }},
        {"PutGraphFloat", [](int h) { return PutGraphFloat(5, 5, h, 0); }},
        {"PutGraphStretched", [](int h) { return PutGraphStretched(5, 5, 50, 50, h, 0); }},
        {"PutGraphStretchedFloat",
         [](int h) { return PutGraphStretchedFloat(5, 5, 50, 50, h, 0); }},
        {"PutGraphMirrored", [](int h) { return PutGraphMirrored(5, 5, h, 0); }},
        {"PutGraphRotatedFloat", [](int h) { return PutGraphRotatedFloat(50, 50, 1, 1, h, 0, 0); }},
        {"PutGraphRotated", [](int h) { return PutGraphRotated(50, 50, 1, 1, h, 0, 0); }},
        {"PutGraphRotatedAbout",
         [](int h) { return PutGraphRotatedAbout(50, 50, 3, 3, 1, 0, h, 0, 0); }},
        {"PutGraphQuad", [](int h) { return PutGraphQuad(0, 0, 9, 0, 9, 9, 0, 9, h, 0); }},
        {"PutGraphPart", [](int h) { return PutGraphPart(5, 5, 1, 1, 4, 4, h, 0, 0); }},
        {"PutGraphRectStretchedFloat",
         [](int h) { return PutGraphRectStretchedFloat(0, 0, 9, 9, 0, 0, 4, 4, h, 0); }},
        {"PutGraphPieGauge", [](int h) { return PutGraphPieGauge(50, 50, 60, h); }},
        {"DrawTriangleVertices", [](int h) { return DrawTriangleVertices(tri, 1, h, 0, 0); }},
    };
}

TEST_F(DrawCalls, EmptyRegionDrawsNothingAndAnInvalidHandleRefusesOnBothPaths) {
    for (Path path : {Path::Software, Path::Recording}) {
        ASSERT_TRUE(Start(path));
        const Frame before = Snapshot();
        if (path == Path::Recording) qvtest::g_recording->ClearLog();
        ChangeDrawRegion(100, 100, 100, 300);
        // The vertex lists look at the handle first.
        for (const CallCase& c : HandleCalls())
            EXPECT_EQ(c.call(kBadHandle), std::string(c.name) == "DrawTriangleVertices" ? -1 : 0)
                << c.name << " under an empty region";
        EXPECT_EQ(PaintBox(0, 0, 600, 400, MakeScreenColor(255, 0, 0), 1), 0);
        EXPECT_EQ(PaintBox(0, 0, 600, 400, MakeScreenColor(255, 0, 0), 0), 0);
        EXPECT_EQ(PaintCircle(50, 50, 40, MakeScreenColor(255, 0, 0), 1), 0);
        EXPECT_EQ(PutGraphBlended(0, 0, kBadHandle, 0, kBadHandle, 0, 0), 0);
        EXPECT_EQ(Difference(Snapshot(), before), "same");
        ChangeDrawRegion(0, 0, kWidth, kHeight);
        for (const CallCase& c : HandleCalls()) EXPECT_EQ(c.call(kBadHandle), -1) << c.name;
        EXPECT_EQ(PaintCircle(50, 50, -1, MakeScreenColor(255, 0, 0), 1), 0);
        EXPECT_EQ(Difference(Snapshot(), before), "same");
        if (path == Path::Recording) {
            EXPECT_TRUE(CallsStartingWith("DrawPrimitiveUP").empty());
        }
        EndLibrary();
    }
}

TEST_F(DrawCalls, StretchedWithCornersSwappedDrawsMirroredLeftToRight) {
    ASSERT_TRUE(Start(Path::Software));
    const int image = MakePatternGraph(100, 50);
    ASSERT_EQ(PutGraphStretched(100, 0, 0, 50, image, 0), 0);
    const Frame f = Snapshot();
    for (int y : {0, 17, 49})
        for (int x : {0, 1, 50, 99}) EXPECT_EQ(f.At(x, y), PatternPixel(99 - x, y) & 0xFFFFFF);
    EXPECT_EQ(f.At(100, 0), 0u);
}

TEST_F(DrawCalls, PutGraphPartDrawsThePartAndRestoresTheRegionOnEveryWayOut) {
    ASSERT_TRUE(Start(Path::Software));
    const int image = MakePatternGraph(60, 40);
    ChangeDrawRegion(5, 6, 600, 400);
    const IntRect region = g_drawSettings.region;
    const IntRect area = g_softRender.drawArea;
    const auto expectRestored = [&](const char* how) {
        EXPECT_EQ(std::memcmp(&g_drawSettings.region, &region, sizeof region), 0) << how;
        EXPECT_EQ(std::memcmp(&g_softRender.drawArea, &area, sizeof area), 0) << how;
        EXPECT_EQ(g_drawSettings.regionF[2], 600.0f) << how;
    };
    EXPECT_EQ(PutGraphPart(10, 10, 0, 0, 5, 5, kBadHandle, 0, 0), -1);
    expectRestored("invalid handle");
    EXPECT_EQ(Difference(Snapshot(), Frame{std::vector<std::uint32_t>(kWidth * kHeight)}), "same");
    // The part (20, 10) to (30, 18) of the image at (100, 200), plain and mirrored.
    ASSERT_EQ(PutGraphPart(100, 200, 20, 10, 10, 8, image, 0, 0), 0);
    expectRestored("plain");
    ASSERT_EQ(PutGraphPart(300, 200, 20, 10, 10, 8, image, 0, 1), 0);
    expectRestored("mirrored");
    const Frame f = Snapshot();
    for (int y = 199; y <= 208; ++y)
        for (int x = 99; x <= 110; ++x) {
            const bool inside = x >= 100 && x < 110 && y >= 200 && y < 208;
            EXPECT_EQ(f.At(x, y), inside ? PatternPixel(x - 80, y - 190) & 0xFFFFFF : 0u)
                << x << "," << y;
            // Mirrored: the part's columns in reverse order.
            EXPECT_EQ(f.At(x + 200, y), inside ? PatternPixel(129 - x, y - 190) & 0xFFFFFF : 0u)
                << x + 200 << "," << y;
        }
    EXPECT_EQ(CountOf(f, 0), kWidth * kHeight - 160);
}

TEST_F(DrawCalls, RotatedAboutWithNoTurnNoScaleAndNoOffsetIsPutGraph) {
    for (Path path : {Path::Software, Path::OpenGL}) {
        if (!Start(path)) QV_SKIP_LACKING("opengl", "no OpenGL device");
        const int image = MakePatternGraph(37, 21);
        PutGraph(101, 57, image, 0);
        const Frame plain = Snapshot();
        ClearDrawTarget();
        ASSERT_EQ(PutGraphRotatedAbout(101, 57, 0, 0, 1.0, 0.0, image, 0, 0), 0);
        EXPECT_EQ(Difference(Snapshot(), plain), "same") << int(path);
        EndLibrary();
    }
}

TEST_F(DrawCalls, ABlendImageSmallerThanTheImageRefuses) {
    ASSERT_TRUE(Start(Path::Software));
    const int image = MakePatternGraph(40, 30);
    const int small = MakePatternGraph(40, 29);
    const int large = MakePatternGraph(64, 64);
    ASSERT_EQ(ChangeBlendGraph(small, 128, 64), 0);
    EXPECT_EQ(PutGraph(0, 0, image, 0), -1);
    EXPECT_EQ(PutGraphRotated(50, 50, 1.0, 0.5, image, 0, 0), -1);
    EXPECT_EQ(CountOf(Snapshot(), 0), kWidth * kHeight);
    EXPECT_EQ(PutGraph(0, 0, small, 0), 0);
    // PutGraphBlended sets and gives back the blend image, parameter and range.
    EXPECT_EQ(PutGraphBlended(100, 100, image, 0, large, 10, 20), 0);
    EXPECT_EQ(g_drawSettings.blendGraph, small);
    EXPECT_EQ(g_drawSettings.borderParam, 128);
    EXPECT_EQ(g_drawSettings.borderRange, 64);
    EXPECT_EQ(PutGraphBlended(100, 100, image, 0, kBadHandle, 10, 20), -1);
    EXPECT_EQ(g_drawSettings.blendGraph, small);
}

TEST_F(DrawCalls, VertexListsOnTheSoftwarePathDrawTrianglesOfAnImageOnly) {
    ASSERT_TRUE(Start(Path::Software));
    const int image = MakePatternGraph(32, 32);
    const DrawVertex v[6] = {{10.7f, 10.2f, 0, 0, 9, 9, 9, 255}, {60.1f, 12, 1, 0, 9, 9, 9, 255},
                             {12, 70.9f, 0, 1, 9, 9, 9, 255},    {200, 200, 0.5f, 0.5f, 0, 0, 0, 0},
                             {260, 210, 1, 0.25f, 0, 0, 0, 0},   {230, 280, 0, 1, 0, 0, 0, 0}};
    EXPECT_EQ(DrawTriangleVertices(v, 2, -5, 0, 0), 0);
    EXPECT_EQ(DrawPrimitiveVertices(v, 6, 5, image, 0, 0), 0);  // a strip: nothing
    EXPECT_EQ(CountOf(Snapshot(), 0), kWidth * kHeight);
    EXPECT_EQ(DrawTriangleVertices(v, 2, image, 0, 1), 0);
    const Frame viaCall = Snapshot();
    ClearDrawTarget();
    // Positions at the first pixel the device would cover (pixel centres on whole numbers),
    // texels truncated.
    const MemImgVertex a[3] = {{11, 11, 0, 0}, {61, 12, 32, 0}, {12, 71, 0, 32}};
    const MemImgVertex b[3] = {{200, 200, 16, 16}, {260, 210, 32, 8}, {230, 280, 0, 32}};
    PutMemImgTriangle(Target(), Soft(image), a, 0, nullptr, 0);
    PutMemImgTriangle(Target(), Soft(image), b, 0, nullptr, 0);
    EXPECT_EQ(Difference(viaCall, Snapshot()), "same");
    EXPECT_EQ(DrawTriangleVertices(v, 0, image, 0, 0), 0);
    EXPECT_EQ(DrawTriangleVertices(v, -3, image, 0, 0), 0);
}

// ---- Shapes on both paths -------------------------------------------------------------------

// Boxes, outlines (with the one-pixel and empty forms) and circles of radius 0 to 3 and 10,
// outlined and filled, some cut by the region.
void DrawShapes() {
    const std::uint32_t c[4] = {MakeScreenColor(255, 255, 255), MakeScreenColor(255, 0, 0),
                                MakeScreenColor(0, 255, 0), MakeScreenColor(0, 0, 255)};
    PaintBox(10, 50, 40, 20, c[1], 1);
    PaintBox(50, 20, 90, 50, c[0], 0);
    PaintBox(100, 20, 101, 60, c[2], 0);
    PaintBox(110, 20, 150, 21, c[2], 0);
    PaintBox(160, 20, 160, 60, c[3], 0);
    PaintBox(170, 20, 172, 22, c[3], 0);
    PaintBox(600, 440, 700, 500, c[1], 1);
    const int radii[] = {0, 1, 2, 3, 10};
    for (int i = 0; i < 5; ++i) {
        PaintCircle(40 + 40 * i, 120, radii[i], c[0], 0);
        PaintCircle(40 + 40 * i, 170, radii[i], c[0], 1);
    }
    PaintCircle(320, 300, 60, c[2], 1);
    PaintCircle(320, 300, 70, c[1], 0);
    ChangeDrawRegion(400, 100, 520, 220);
    PaintCircle(400, 220, 50, c[3], 1);
    PaintCircle(520, 100, 40, c[0], 0);
    PaintBox(380, 90, 450, 150, c[2], 0);
    ChangeDrawRegion(0, 0, kWidth, kHeight);
}

TEST_F(DrawCalls, DiscsAndOutlinesCoverTheMidpointPixelsOnBothPaths) {
    Frame soft;
    for (Path path : {Path::Software, Path::OpenGL}) {
        if (!Start(path)) QV_SKIP_LACKING("opengl", "no OpenGL device");
        const std::uint32_t white = MakeScreenColor(255, 255, 255) & 0xFFFFFF;
        PaintCircle(100, 100, 2, white, 1);
        PaintCircle(200, 100, 10, white, 1);
        PaintCircle(300, 100, 0, white, 1);
        Frame f = Snapshot();
        int small = 0, large = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 250; ++x) (x < 150 ? small : large) += f.At(x, y) == white;
        EXPECT_EQ(small, 21) << int(path);
        EXPECT_EQ(large, 349) << int(path);
        EXPECT_EQ(f.At(300, 100), white);
        EXPECT_EQ(CountOf(f, white), 21 + 349 + 1);
        ClearDrawTarget();
        DrawShapes();
        f = Snapshot();
        if (path == Path::Software) {
            soft = f;
            SavePng(f, PicturePath("shapes-software"));
            // The one-pixel outlines are their filled boxes; the empty one draws nothing.
            EXPECT_EQ(f.At(100, 59), MakeScreenColor(0, 255, 0) & 0xFFFFFF);
            EXPECT_EQ(f.At(160, 40), 0u);
        } else {
            SavePng(f, PicturePath("shapes-opengl"));
            EXPECT_EQ(Difference(f, soft), "same");
        }
        EndLibrary();
    }
}

TEST_F(DrawCalls, PointsAndLinesOnTheRegionsLastRowAndColumnAreDrawnAndNoFurther) {
    // The region (100, 100)-(200, 150): row 149 and column 199 are its last inside.
    struct Probe {
        int x, y;
        bool lit;
    };
    // Outline of radius 9 at (150, 140): its axis point (150, 149) lies on the last row.
    // Outline of radius 9 at (190, 120): its axis point (199, 120) on the last column.
    // Outline of radius 9 at (160, 141) and at (191, 130): axis points (160, 150) and (200, 130)
    // lie one past the region.
    // Disc of radius 5 at (130, 149): its widest row, 125 to 135, is the last row.
    const Probe probes[] = {
        {150, 149, true},  {150, 131, true},  {199, 120, true},  {181, 120, true},
        {160, 150, false}, {160, 149, false}, {200, 130, false}, {199, 130, false},
        {125, 149, true},  {135, 149, true},  {124, 149, false}, {136, 149, false},
        {130, 150, false}, {130, 144, true},
    };
    for (Path path : {Path::Software, Path::OpenGL}) {
        if (!Start(path)) QV_SKIP_LACKING("opengl", "no OpenGL device");
        const std::uint32_t white = MakeScreenColor(255, 255, 255);
        ChangeDrawRegion(100, 100, 200, 150);
        PaintCircle(150, 140, 9, white, 0);
        PaintCircle(190, 120, 9, white, 0);
        PaintCircle(160, 141, 9, white, 0);
        PaintCircle(191, 130, 9, white, 0);
        PaintCircle(130, 149, 5, white, 1);
        ChangeDrawRegion(0, 0, kWidth, kHeight);
        const Frame f = Snapshot();
        for (const Probe& p : probes)
            EXPECT_EQ(f.At(p.x, p.y) == (white & 0xFFFFFF), p.lit)
                << p.x << "," << p.y << " path " << int(path);
        // Nothing past the region's bottom row or right column.
        int outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                outside += (x < 100 || x >= 200 || y < 100 || y >= 150) && f.At(x, y) != 0;
        EXPECT_EQ(outside, 0) << int(path);
        EndLibrary();
    }
}

TEST_F(DrawCalls, AddedOutlineOverGreyPaintsEachPixelOnce) {
    for (Path path : {Path::Software, Path::OpenGL}) {
        if (!Start(path)) QV_SKIP_LACKING("opengl", "no OpenGL device");
        PaintBoxFilled(0, 0, 200, 200, MakeScreenColor(64, 64, 64));
        ChangeBlendMode(2, 128);
        PaintBoxOutline(10, 10, 60, 40, MakeScreenColor(255, 255, 255));
        PaintBoxOutline(70, 10, 71, 40, MakeScreenColor(255, 255, 255));
        const Frame f = Snapshot();
        EXPECT_EQ(CountOf(f, 0xC0C0C0), 2 * 50 + 2 * 28 + 30) << int(path);
        EXPECT_EQ(CountOf(f, 0xFFFFFF), 0) << int(path);
        EndLibrary();
    }
}

int FieldDifference(std::uint32_t a, std::uint32_t b, bool is16);

// Subtracted boxes, circles and images over a colour ramp.
Frame DrawSubtracted() {
    for (int x = 0; x < 256; ++x)
        PaintBoxFilled(x, 0, x + 1, 200, MakeScreenColor(x, 255 - x, 128));
    const int image = MakePatternGraph(40, 30);
    for (int param : {255, 128, 40}) {
        ChangeBlendMode(3, param);
        const int y = param == 255 ? 10 : param == 128 ? 70 : 130;
        PaintBoxFilled(10, y, 60, y + 40, MakeScreenColor(200, 100, 50));
        PaintCircle(100, y + 20, 18, MakeScreenColor(90, 200, 255), 1);
        PutGraph(140, y, image, 0);
        ChangeBrightColor(255, 128, 0);
        PutGraph(190, y, image, 0);
        ChangeBrightColor(255, 255, 255);
    }
    ChangeBlendMode(0, 255);
    return Snapshot();
}

TEST_F(DrawCalls, ThreePassSubtractMatchesReverseSubtractionWithinOne) {
    if (!Start(Path::OpenGL)) QV_SKIP_LACKING("opengl", "no OpenGL device");
    ASSERT_EQ(g_deviceFacts.blendOpSupported, 1);
    const Frame reverse = DrawSubtracted();
    EndLibrary();
    ASSERT_TRUE(Start(Path::OpenGL));
    g_deviceFacts.blendOpSupported = 0;  // the device without reverse subtraction
    const Frame emulated = DrawSubtracted();
    EXPECT_EQ(g_drawSettings.brightRed, 255);
    SavePng(reverse, PicturePath("subtract-reverse"));
    SavePng(emulated, PicturePath("subtract-three-pass"));
    int worst = 0, changed = 0;
    for (std::size_t i = 0; i < reverse.px.size(); ++i) {
        worst = std::max(worst, FieldDifference(reverse.px[i], emulated.px[i], false));
        changed += reverse.px[i] != emulated.px[i];
    }
    EXPECT_LE(worst, 1) << changed << " pixels differ";
    // The draws subtracted something: the boxes are darker than the ramp under them.
    EXPECT_NE(reverse.At(30, 20), MakeScreenColor(30, 225, 128) & 0xFFFFFF);
}

// ---- The device's primitives on the recording device ----------------------------------------

class DrawRecorded : public DrawCalls {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(Path::Recording));
        FlushVertexBatchForTest();
        device().ClearLog();
    }
    static void FlushVertexBatchForTest() {
        const LockRectangle one{0, 0, 1, 1};
        GraphImage image{};
        LockDrawTarget(&one, &image);  // flushes the batch
        UnlockDrawTarget();
    }
    static gpu::RecordingDevice& device() { return *qvtest::g_recording; }
    // The vertex lists drawn since the log was cleared.
    static std::vector<std::string> Draws() {
        FlushVertexBatchForTest();
        return CallsStartingWith("DrawPrimitiveUP");
    }
};

TEST_F(DrawRecorded, BoxesAreOrderedClippedAndColouredByTheDiffuseColour) {
    ChangeBrightColor(255, 128, 0);
    ChangeBlendMode(1, 200);
    ASSERT_EQ(FillBoxD3D(10, 50, 40, 20, 0xFF80FF40), 0);
    // Red 128 x 255 / 255, green 255 x 128 / 255, blue 64 x 0; alpha the parameter.
    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(
        draws[0],
        "DrawPrimitiveUP(TriangleList, 2, 20, {10 20 0.2 1 0xC8808000} {40 20 0.2 1 0x00000000} "
        "{10 50 0.2 1 0x00000000} {40 50 0.2 1 0xC8808000} {10 50 0.2 1 0x00000000} "
        "{40 20 0.2 1 0x00000000})");
    device().ClearLog();
    ChangeDrawRegion(100, 100, 200, 200);
    EXPECT_EQ(FillBoxD3D(0, 0, 100, 500, 0xFFFFFFFF), 0);  // touches the region's edge only
    EXPECT_EQ(FillBoxD3D(150, 0, 250, 120, 0xFFFFFFFF), 0);
    const std::vector<std::string> clipped = Draws();
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_NE(clipped[0].find("{150 100 0.2 1"), std::string::npos);
    EXPECT_NE(clipped[0].find("{200 120 0.2 1"), std::string::npos);
    EXPECT_EQ(clipped[0].find("{0 "), std::string::npos);
}

TEST_F(DrawRecorded, OutlineIsFourOnePixelRectangles) {
    ASSERT_EQ(DrawBoxOutlineD3D(40, 50, 10, 20, 0xFFFFFFFF), 0);
    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const char* corners[] = {
        "{10 20 0.2 1 0xFFFFFFFF} {40 20 0.2 1 0xFFFFFFFF} {10 21 0.2 1 0xFFFFFFFF} {40 21 0.2 "
        "1",  // top
        "{39 21 0.2 1 0xFFFFFFFF} {40 21 0.2 1 0xFFFFFFFF} {39 50 0.2 1 0xFFFFFFFF} {40 50 0.2 "
        "1",  // right
        "{10 21 0.2 1 0xFFFFFFFF} {11 21 0.2 1 0xFFFFFFFF} {10 50 0.2 1 0xFFFFFFFF} {11 50 0.2 "
        "1",  // left
        "{11 49 0.2 1 0xFFFFFFFF} {39 49 0.2 1 0xFFFFFFFF} {11 50 0.2 1 0xFFFFFFFF} {39 50 0.2 "
        "1",  // bottom
    };
    EXPECT_NE(draws[0].find("TriangleList, 8, 20"), std::string::npos);
    for (const char* c : corners) EXPECT_NE(draws[0].find(c), std::string::npos) << c;
}

TEST_F(DrawRecorded, FilledCircleDrawsEachRowOnceAtItsWidestSpanCutByTheRegion) {
    ChangeDrawRegion(0, 0, 100, 102);
    ASSERT_EQ(G_D3D_DrawCircle(50, 100, 2, 0xFFFFFFFF, 1), 0);
    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Rows 98 to 102 (the region's bottom edge itself is reached); widest spans 1, 2, 2, 2, 1.
    EXPECT_EQ(draws[0],
              "DrawPrimitiveUP(LineList, 5, 20, {49 98 0.2 1 0xFFFFFFFF} {52 98 0.2 1 0xFFFFFFFF} "
              "{48 99 0.2 1 0xFFFFFFFF} {53 99 0.2 1 0xFFFFFFFF} {48 100 0.2 1 0xFFFFFFFF} "
              "{53 100 0.2 1 0xFFFFFFFF} {48 101 0.2 1 0xFFFFFFFF} {53 101 0.2 1 0xFFFFFFFF} "
              "{49 102 0.2 1 0xFFFFFFFF} {52 102 0.2 1 0xFFFFFFFF})");
    device().ClearLog();
    ASSERT_EQ(G_D3D_DrawCircle(7, 8, 0, 0xFFFFFFFF, 0), 0);
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitiveUP(PointList, 4, 20, "
                                                "{7 8 0.2 1 0xFFFFFFFF} {7 8 0.2 1 0xFFFFFFFF} "
                                                "{7 8 0.2 1 0xFFFFFFFF} {7 8 0.2 1 0xFFFFFFFF})"});
}

TEST_F(DrawRecorded, PrimitiveCountsFollowTheType) {
    struct Row {
        int type, count;
        std::uint32_t primitives;
    };
    const Row rows[] = {{1, 7, 7}, {2, 7, 3}, {3, 7, 6}, {4, 7, 2},
                        {5, 7, 5}, {6, 7, 5}, {9, 7, 0}};
    for (const Row& r : rows) EXPECT_EQ(PrimitiveCountOf(r.type, r.count), r.primitives) << r.type;
}

TEST_F(DrawRecorded, PieceCoordinatesFillTwelveVerticesAndMirrorSwapsLeftAndRight) {
    const int image = MakePatternGraph(100, 60);
    const GraphEntry* entry = LookupGraphEntry(image);
    ASSERT_TRUE(entry->texture->textures);
    const GraphDrawPiece& piece = entry->drawPieces[0];
    for (int mirror : {0, 1}) {
        gpu::TexVertex v[12] = {};
        ASSERT_EQ(DrawPrimitiveListD3D(v, 12, 4, 0, 1, mirror, 0, entry), 0);
        const float l = mirror ? piece.vertex[3][2] : piece.vertex[0][2];
        const float r = mirror ? piece.vertex[0][2] : piece.vertex[3][2];
        const float t = piece.vertex[0][3], b = piece.vertex[3][3];
        const float wantU[6] = {l, r, l, r, l, r}, wantV[6] = {t, t, b, b, b, t};
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(v[i].u, wantU[i % 6]) << mirror << " " << i;
            EXPECT_EQ(v[i].v, wantV[i % 6]) << mirror << " " << i;
        }
    }
    EXPECT_NE(piece.vertex[3][2], piece.vertex[0][2]);
}

TEST_F(DrawRecorded, VertexListColoursFitTexturesAndTheBlendImageComeBack) {
    const int image = MakePatternGraph(100, 60);  // in a 128 x 64 texture
    const DrawVertex v[3] = {{10, 10, 0, 0, 200, 100, 50, 255},
                             {50, 10, 1, 0, 0, 255, 255, 30},
                             {10, 50, 0.5f, 1, 1, 2, 3, 4}};
    g_stateCache.blendTexture = gpu::TextureId(77);
    g_stateCache.blendParam = 9;
    g_stateCache.blendRange = 8;
    ChangeBrightColor(128, 64, 255);
    ChangeBlendMode(1, 100);
    ASSERT_EQ(DrawTriangleVertices(v, 1, image, 0, 1), 0);
    std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Blue in the bright blue row (255), green in 64's, red in 128's, alpha in 100's:
    // floor(k x r / 255). u in the image: u x 100 / 128, v x 60 / 64.
    EXPECT_EQ(draws[0],
              "DrawPrimitiveUP(TriangleList, 1, 28, {10 10 0 1 0x641919C8 0 0} "
              "{50 10 0 1 0x0B804000 0.78125 0} {10 50 0 1 0x01010001 0.390625 0.9375})");
    EXPECT_EQ(g_stateCache.blendTexture, gpu::TextureId(77));
    EXPECT_EQ(g_stateCache.blendParam, 9);
    EXPECT_EQ(g_stateCache.blendRange, 8);
    // White and parameter 255: the colours as given; no image: no fitting.
    device().ClearLog();
    ChangeBrightColor(255, 255, 255);
    ChangeBlendMode(1, 255);
    ASSERT_EQ(DrawPrimitiveVertices(v, 2, 2, -5, 0, 1), 0);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0],
              "DrawPrimitiveUP(LineList, 1, 28, {10 10 0 1 0xFF3264C8 0 0} "
              "{50 10 0 1 0x1EFFFF00 1 0})");
}

TEST_F(DrawRecorded, SubtractWithoutReverseSubtractionDrawsThreePasses) {
    g_deviceFacts.blendOpSupported = 0;
    ChangeBlendMode(3, 200);
    ChangeBrightColor(255, 0, 0);
    ASSERT_EQ(PaintBoxFilled(10, 10, 20, 20, MakeScreenColor(0, 255, 255)), 0);
    EXPECT_EQ(g_drawSettings.blendMode, 3);
    EXPECT_EQ(g_drawSettings.blendParam, 200);
    EXPECT_EQ(g_drawSettings.brightRed, 255);
    EXPECT_EQ(g_drawSettings.brightGreen, 0);
    const std::vector<std::string> draws = Draws();
    std::string all;
    for (const std::string& d : draws) all += d;
    // White box under white at 255, the box in mode 5 under red at 200 (cyan x red = black),
    // white box again.
    const std::size_t first = all.find("{10 10 0.2 1 0xFFFFFFFF}");
    const std::size_t middle = all.find("{10 10 0.2 1 0xC8000000}");
    const std::size_t last = all.rfind("{10 10 0.2 1 0xFFFFFFFF}");
    ASSERT_NE(first, std::string::npos) << all;
    ASSERT_NE(middle, std::string::npos) << all;
    EXPECT_LT(first, middle);
    EXPECT_LT(middle, last);
    // With reverse subtraction: one pass.
    device().ClearLog();
    g_deviceFacts.blendOpSupported = 1;
    PaintBoxFilled(10, 10, 20, 20, MakeScreenColor(0, 255, 255));
    all.clear();
    for (const std::string& d : Draws()) all += d;
    EXPECT_EQ(all.find("0xFFFFFFFF"), std::string::npos) << all;
}

TEST_F(DrawRecorded, SubBackBufferIsMadeOnceAndTakesTheClears) {
    ASSERT_EQ(g_device.subBackBuffer, gpu::SurfaceId::None);
    ASSERT_EQ(EnsureSubBackBuffer(), 0);
    ASSERT_EQ(EnsureSubBackBuffer(), 0);
    EXPECT_EQ(CallsStartingWith("CreateRenderTarget").size(), 1u);
    ASSERT_NE(g_device.subBackBuffer, gpu::SurfaceId::None);
    EXPECT_EQ(g_stateCache.renderTarget, g_device.subBackBuffer);
    device().ClearLog();
    ClearDrawTarget();
    const std::vector<std::string> fills = CallsStartingWith("ColorFill");
    ASSERT_EQ(fills.size(), 1u);
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "ColorFill(#%u", unsigned(g_device.subBackBuffer));
    EXPECT_EQ(fills[0].rfind(wanted, 0), 0u) << fills[0];
}

TEST_F(DrawRecorded, MaskScreenSwitchRefusesAndDrawsRunNoHooks) {
    EXPECT_EQ(IsMaskScreenOn(), 1);
    EXPECT_EQ(ChangeMaskScreenUse(0), -1);
    EXPECT_EQ(IsMaskScreenOn(), 1);
    EXPECT_EQ(g_drawSettings.maskInUse, 0);
}

TEST_F(DrawRecorded, NoDeviceRefuses) {
    EndLibrary();
    EXPECT_EQ(FillBoxD3D(0, 0, 1, 1, 0), -1);
    EXPECT_EQ(DrawBoxOutlineD3D(0, 0, 1, 1, 0), -1);
    EXPECT_EQ(G_D3D_DrawCircle(0, 0, 1, 0, 1), -1);
    EXPECT_EQ(DrawPrimitiveListD3D(nullptr, 0, 4, 0, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(EnsureSubBackBuffer(), -1);
    EXPECT_EQ(PutGraph(0, 0, 0, 0), -1);
}

}  // namespace

// ---- The scene: every public call in a cell of its own, on both paths ----------------------

namespace {

// Largest difference of one field (8-bit channels, or the RGB565 fields).
int FieldDifference(std::uint32_t a, std::uint32_t b, bool is16) {
    const int shifts32[3] = {16, 8, 0}, shifts16[3] = {11, 5, 0}, masks16[3] = {31, 63, 31};
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
        const int mask = is16 ? masks16[c] : 255;
        const int shift = is16 ? shifts16[c] : shifts32[c];
        worst = std::max(worst, std::abs(int((a >> shift) & mask) - int((b >> shift) & mask)));
    }
    return worst;
}

// "" when a cell agrees, else what is wrong.
std::string CompareCell(const Frame& gl, const Frame& soft, int cx, int cy, Agree agree,
                        bool is16) {
    const std::uint32_t ground = soft.At(cx, cy + kCellH - 1) == gl.At(cx, cy + kCellH - 1)
                                     ? soft.At(cx, cy + kCellH - 1)
                                     : 0xFFFFFFFF;
    int bound = 0;
    // The 8-bit pattern becomes a 16-bit texture and a 16-bit software image by roundings of
    // their own: one step of a field apart.
    if (agree == Agree::Exact && is16) bound = 1;
    if (agree == Agree::Blend || agree == Agree::Border) bound = is16 ? 1 : 2;
    if (agree == Agree::AlphaImage) bound = is16 ? 3 : 2;  // 255 / 15 over 5-bit fields, + 1
    int shape = 0, differing = 0, offBorder = 0;
    for (int y = cy; y < cy + kCellH; ++y)
        for (int x = cx; x < cx + kCellW; ++x) {
            const bool inShape = gl.At(x, y) != ground || soft.At(x, y) != ground;
            shape += inShape;
            if (FieldDifference(gl.At(x, y), soft.At(x, y), is16) <= bound) continue;
            ++differing;
            // On the border: a neighbour is ground on one of the paths.
            bool border = false;
            for (int dy = -1; dy <= 1 && !border; ++dy)
                for (int dx = -1; dx <= 1 && !border; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                    border = gl.At(nx, ny) == ground || soft.At(nx, ny) == ground;
                }
            offBorder += !border;
        }
    char text[160];
    if (agree == Agree::Border) {
        if (offBorder == 0 && differing * 20 < std::max(shape, 1)) return "";
        std::snprintf(text, sizeof text, "%d of %d shape pixels differ, %d inside the shape",
                      differing, shape, offBorder);
        return text;
    }
    if (differing == 0) return "";
    std::snprintf(text, sizeof text, "%d of %d pixels differ beyond %d", differing, shape, bound);
    return text;
}

// Ways to draw a cell wrong, each of which its shared rule must catch.
enum class Wrong {
    Shifted,        // two pixels right and down
    Tinted,         // under a bright colour that dims green
    TurnedFurther,  // the turned cells only, a fifth of a radian further
};

using CellDraw = void (*)(int x, int y, const SceneImages& g);

// A fifth of a radian moves the corners of a 16-pixel image by two pixels, past the paths'
// own one-pixel parting; the smaller odd image, whose 16-bit picture hides single texels,
// takes twice that.
CellDraw TurnedFurther(const char* name) {
    static const struct {
        const char* name;
        CellDraw draw;
    } kTurnedFurther[] = {
        {"rotated 0.5",
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 0.5 + 0.2, g.plain, 0, 0);
         }},
        {"rotated quarter",
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 1.5707963267948966 + 0.2, g.plain, 0, 0);
         }},
        {"about turned",
         [](int x, int y, const SceneImages& g) {
             PutGraphRotatedAbout(x + 32, y + 24, 4, 4, 1.0, 0.7 + 0.2, g.plain, 0, 0);
         }},
        {"odd rotated",
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 0.9 + 0.4, g.odd, 0, 0);
         }},
    };
    for (const auto& further : kTurnedFurther)
        if (std::strcmp(name, further.name) == 0) return further.draw;
    return nullptr;
}

std::vector<SceneCell> DrawnWrong(std::vector<SceneCell> cells, Wrong wrong) {
    for (SceneCell& cell : cells) {
        const auto draw = cell.draw;
        if (wrong == Wrong::Shifted)
            cell.draw = [draw](int x, int y, const SceneImages& g) { draw(x + 2, y + 2, g); };
        if (wrong == Wrong::Tinted)
            cell.draw = [draw](int x, int y, const SceneImages& g) {
                ChangeBrightColor(255, 160, 255);
                draw(x, y, g);
                ChangeBrightColor(255, 255, 255);
            };
        if (wrong == Wrong::TurnedFurther && TurnedFurther(cell.name))
            cell.draw = TurnedFurther(cell.name);
    }
    return cells;
}

// The difference picture: grey where equal, the GL pixel's difference scaled up elsewhere.
Frame DifferencePicture(const Frame& gl, const Frame& soft) {
    Frame d;
    d.px.resize(gl.px.size());
    for (std::size_t i = 0; i < gl.px.size(); ++i) {
        const int diff = FieldDifference(gl.px[i], soft.px[i], false);
        d.px[i] = diff == 0 ? 0x202020u : 0xFF0000u | std::uint32_t(std::min(255, diff * 16)) << 8;
    }
    return d;
}

}  // namespace

// Cells the two paths draw by rules of their own, and what their pictures still share.
enum class Shared {
    // Turned, stretched, gauge and vertex-list draws: the software blits map each pixel from
    // its corner with texel (W / 2, H / 2) on the centre pixel, the device samples pixel
    // centres about the centre less half a pixel, so texels land up to a pixel apart.
    NearTexels,
    // Four free corners: the device spreads the image over a grid bilinear in the corners, the
    // software over two affine triangles, so inside the shape the texels part further.
    QuadShape,
    // Subtract: the software's packed channels keep the low bits ((D | 1) - (Q & 0xFE)).
    PackedSubtract,
    // The 16-bit alpha blend under a bright colour rounds its 5- and 6-bit fields its own way.
    RoundedFields,
};

struct SharedCell {
    const char* name;
    Shared shared;
};

const SharedCell kSharedCells[] = {
    {"mode 3", Shared::PackedSubtract},     {"bright mode 1", Shared::RoundedFields},
    {"stretched 37", Shared::NearTexels},   {"stretched float", Shared::NearTexels},
    {"rotated 0.5", Shared::NearTexels},    {"rotated quarter", Shared::NearTexels},
    {"rotated half", Shared::NearTexels},   {"rotated scaled", Shared::NearTexels},
    {"rotated mirror", Shared::NearTexels}, {"rotated keyed", Shared::NearTexels},
    {"about turned", Shared::NearTexels},   {"quad trapezoid", Shared::QuadShape},
    {"quad keyed", Shared::NearTexels},     {"gauge 25", Shared::NearTexels},
    {"gauge 37", Shared::NearTexels},       {"gauge 100", Shared::NearTexels},
    {"triangles", Shared::NearTexels},      {"odd rotated", Shared::NearTexels},
};

const SharedCell* FindSharedCell(const char* name) {
    for (const SharedCell& c : kSharedCells)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

struct CellBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
    }
};

// One pixel as 0x00RRGGBB.
std::uint32_t Widened1(const Frame& f, int x, int y) {
    if (f.bits != 16) return f.At(x, y);
    const std::uint32_t v = f.At(x, y), r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
}

// The texel of the scene's pattern images a 32-bit pixel shows: red 7x + 9 and green 5y + 40
// undone by the inverses of 7 and 5 modulo 256, blue confirming; false for other colours.
bool PatternTexel(std::uint32_t pixel, int* x, int* y) {
    const int red = int(pixel >> 16) & 255, green = int(pixel >> 8) & 255, blue = int(pixel) & 255;
    *x = ((red - 9) * 183) & 255;
    *y = ((green - 40) * 205) & 255;
    return *x < 64 && *y < 64 && blue == (((*x + *y + 1) & 255) | 1);
}

// Per channel (or RGB565 field), the lowest and highest software value less the device's.
std::pair<int, int> SignedFieldRange(const Frame& gl, const Frame& soft, int cx, int cy,
                                     bool is16) {
    const int shifts32[3] = {16, 8, 0}, shifts16[3] = {11, 5, 0}, masks16[3] = {31, 63, 31};
    int lowest = 0, highest = 0;
    for (int y = cy; y < cy + kCellH; ++y)
        for (int x = cx; x < cx + kCellW; ++x)
            for (int c = 0; c < 3; ++c) {
                const int mask = is16 ? masks16[c] : 255;
                const int shift = is16 ? shifts16[c] : shifts32[c];
                const int d =
                    int((soft.At(x, y) >> shift) & mask) - int((gl.At(x, y) >> shift) & mask);
                lowest = std::min(lowest, d), highest = std::max(highest, d);
            }
    return {lowest, highest};
}

// "" when the cell's two pictures share what its rule says, else what is wrong.
std::string CompareSharedCell(const Frame& gl, const Frame& soft, int cx, int cy, Shared shared,
                              bool is16) {
    char text[200];
    if (shared == Shared::PackedSubtract || shared == Shared::RoundedFields) {
        const auto [lowest, highest] = SignedFieldRange(gl, soft, cx, cy, is16);
        // Subtract: D | 1 and Q & 0xFE (1 each, the 16-bit form alike) and the scaled source's
        // truncation put the software 0 to 3 above the device, never below.
        // Rounded fields: a step either way in each path's rounding, plus the field's bound.
        const int wantLowest = shared == Shared::PackedSubtract ? 0 : -2;
        const int wantHighest = shared == Shared::PackedSubtract ? 3 : 2;
        if (lowest >= wantLowest && highest <= wantHighest) return "";
        std::snprintf(text, sizeof text, "software less device from %d to %d, wanted %d to %d",
                      lowest, highest, wantLowest, wantHighest);
        return text;
    }
    const int bound = is16 ? 1 : 2;  // the colour bound of the checked blend cells
    const std::uint32_t ground = soft.At(cx, cy + kCellH - 1);
    const auto at = [&](const Frame& f, int x, int y) {
        const bool inCell = x >= cx && y >= cy && x < cx + kCellW && y < cy + kCellH;
        return inCell ? f.At(x, y) : ground;
    };
    // Whether (x, y) of one frame finds its colour in the other within one pixel's distance,
    // and whether it lies on the border (ground within that distance on either path).
    const auto nearMatch = [&](const Frame& a, const Frame& b, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (FieldDifference(a.At(x, y), at(b, x + dx, y + dy), is16) <= bound) return true;
        return false;
    };
    const auto onBorder = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(gl, x + dx, y + dy) == ground || at(soft, x + dx, y + dy) == ground)
                    return true;
        return false;
    };
    CellBox glBox, softBox;
    int shape = 0, unmatchedInside = 0, oneSided = 0, texelsApart = 0;
    long long glSum = 0, softSum = 0;
    for (int y = cy; y < cy + kCellH; ++y)
        for (int x = cx; x < cx + kCellW; ++x) {
            const bool inGl = gl.At(x, y) != ground, inSoft = soft.At(x, y) != ground;
            if (inGl) glBox.Add(x, y);
            if (inSoft) softBox.Add(x, y);
            shape += inGl || inSoft;
            oneSided += inGl != inSoft;
            for (int shift = 0; shift < 24; shift += 8) {
                glSum += (Widened1(gl, x, y) >> shift) & 255;
                softSum += (Widened1(soft, x, y) >> shift) & 255;
            }
            int glX, glY, softX, softY;
            if (!is16 && PatternTexel(gl.At(x, y), &glX, &glY) &&
                PatternTexel(soft.At(x, y), &softX, &softY))
                texelsApart = std::max({texelsApart, std::abs(glX - softX), std::abs(glY - softY)});
            if (shared == Shared::QuadShape) continue;
            if (FieldDifference(gl.At(x, y), soft.At(x, y), is16) <= bound) continue;
            if (!nearMatch(gl, soft, x, y) || !nearMatch(soft, gl, x, y))
                unmatchedInside += !onBorder(x, y);
        }
    const int boxApart =
        std::max({std::abs(glBox.left - softBox.left), std::abs(glBox.top - softBox.top),
                  std::abs(glBox.right - softBox.right), std::abs(glBox.bottom - softBox.bottom)});
    // A turn of an even image at a right angle moves two of its edges by a pixel: up to a
    // quarter of a 16 x 16 shape lies on one path only. The grid and the triangles of a quad
    // agree on its edges, so there the share is the border's 5 percent.
    const int oneSidedShare = shared == Shared::QuadShape ? 20 : 4;
    // Off the right angles the two mappings part by up to a texel along each of the image's
    // own axes, a texel a screen neighbour of the pattern need not show: under a fifth.
    // Where a 32-bit pixel names its pattern texel on both paths, the half-pixel parting puts
    // the two texels at most one apart along each image axis (the quad's grid excepted).
    // The texels come from the same image: the cell's colour sum stays within 5 percent.
    const long long sumApart = std::abs(glSum - softSum);
    if ((texelsApart <= 1 || shared == Shared::QuadShape) && shape > 0 &&
        unmatchedInside * 5 < shape && boxApart <= 1 && oneSided * oneSidedShare < shape &&
        sumApart * 20 < std::max(glSum, 1LL))
        return "";
    std::snprintf(text, sizeof text,
                  "%d of %d shape pixels on one path only, %d inside without an equal pixel "
                  "within one pixel, boxes %d apart, colour sums %lld and %lld, texels %d apart",
                  oneSided, shape, unmatchedInside, boxApart, glSum, softSum, texelsApart);
    return text;
}

class DrawScene : public DrawCalls, public ::testing::WithParamInterface<int> {};

TEST_P(DrawScene, EveryCallInItsCellAgreesOnBothPaths) {
    const int depth = GetParam();
    const std::vector<SceneCell> cells = SceneCells();
    ASSERT_GE(cells.size(), 60u);
    ASSERT_TRUE(Start(Path::Software, depth));
    const Frame soft = DrawSceneFrame(cells);
    const Frame shifted = DrawSceneFrame(DrawnWrong(cells, Wrong::Shifted)),
                tinted = DrawSceneFrame(DrawnWrong(cells, Wrong::Tinted)),
                turned = DrawSceneFrame(DrawnWrong(cells, Wrong::TurnedFurther));
    EndLibrary();
    if (!Start(Path::OpenGL, depth)) QV_SKIP_LACKING("opengl", "no OpenGL device");
    const Frame gl = DrawSceneFrame(cells);
    const bool is16 = depth == 16;
    ASSERT_EQ(soft.bits, depth);
    ASSERT_EQ(gl.bits, depth);
    const std::string tag = std::to_string(depth);
    SavePng(Widened(soft), PicturePath(("scene-software-" + tag).c_str()));
    SavePng(Widened(gl), PicturePath(("scene-opengl-" + tag).c_str()));
    SavePng(DifferencePicture(Widened(gl), Widened(soft)),
            PicturePath(("scene-difference-" + tag).c_str()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].agree == Agree::DeviceOnly) continue;
        const int x = int(i % 10) * kCellW, y = int(i / 10) * kCellH;
        if (const SharedCell* rule = FindSharedCell(cells[i].name)) {
            EXPECT_EQ(CompareSharedCell(gl, soft, x, y, rule->shared, is16), "")
                << cells[i].name << " (cell " << i << ") at " << depth << " bits";
            EXPECT_NE(CompareSharedCell(gl, shifted, x, y, rule->shared, is16), "")
                << cells[i].name;
            if (TurnedFurther(cells[i].name)) {
                EXPECT_NE(CompareSharedCell(gl, turned, x, y, rule->shared, is16), "")
                    << cells[i].name;
            }
            // (The bright cell sets its own bright colour over the tint.)
            if (std::strcmp(cells[i].name, "bright mode 1") != 0) {
                EXPECT_NE(CompareSharedCell(gl, tinted, x, y, rule->shared, is16), "")
                    << cells[i].name;
            }
            continue;
        }
        const std::string result = CompareCell(gl, soft, x, y, cells[i].agree, is16);
        EXPECT_EQ(result, "") << cells[i].name << " (cell " << i << ") at " << depth << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawScene, ::testing::Values(32, 16));

}  // namespace draw_calls_test
