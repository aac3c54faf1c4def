// Conformance of the OpenGL device on Mesa's llvmpipe, headless under SDL's offscreen driver:
// small targets are drawn and read back, and compared with references computed here.
//
// Pixel-centre rule verified here (Direct3D 9's): pixel (i, j) has its centre at
// (i, j) in vertex coordinates.
// - A box (two triangles) from (x0, y0) to (x1, y1) covers the pixels with x0 <= i < x1 and
//   y0 <= j < y1: a centre on the left or top edge is inside, one on the right or bottom edge is
//   outside, at whole and at half positions alike (top-left fill rule).
// - A point at (x, y) lights the one pixel (ceil(x - 0.5), ceil(y - 0.5)): at x = 2.5 that is
//   pixel 2, the left of the two centres it touches.
// - A horizontal line from xa to xb (whole y) lights the pixels whose right corner it passes,
//   xa < i + 0.5 <= xb, drawn left to right (the last pixel is left out: diamond exit); drawn
//   right to left it lights xb <= i - 0.5 < xa.
// - A vertical line at a whole x from whole ya to whole yb lights the rows from ya up to but not
//   including yb, either way it is drawn (diamond exit again).
// - A horizontal line midway between two rows (y = j + 0.5) lights the upper row j, like a box
//   edge on a centre.
#include <cmath>
#include <vector>

#include "tests/platform/gpu_gl_fixture.h"

namespace gpu_gl_test {
namespace {

using namespace gputest;

// ---- Pixel centres -------------------------------------------------------------------------

struct BoxCase {
    float x0, y0, x1, y1, rhw;
};

TEST_F(GlDeviceTest, BoxesCoverPixelCentresByTheTopLeftRule) {
    const BoxCase cases[] = {
        {1, 1, 4, 3, 1},
        {0.5f, 0.5f, 3.5f, 2.5f, 1},
        {1.25f, 1.75f, 3.75f, 3.25f, 1},
        {-0.5f, -0.5f, 2.5f, 1.5f, 1},
        {2, 1, 2, 4, 1},
        {1, 1, 4, 3, 0.5f},
        {0.5f, 0.5f, 3.5f, 2.5f, 0.25f},
        {6.5f, 2.5f, 9.5f, 4.5f, 1},
    };
    for (const BoxCase& c : cases) {
        gpu::SurfaceId rt = Target(8, 6);
        DiffuseOnly();
        Box(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF, c.rhw);
        std::vector<std::uint32_t> px = Read(rt);
        std::vector<std::uint32_t> want(px.size(), kBlack);
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 8; ++i)
                if (c.x0 <= i && i < c.x1 && c.y0 <= j && j < c.y1) want[j * 8 + i] = 0xFFFFFFFF;
        EXPECT_EQ(Picture(px, 8, 6), Picture(want, 8, 6))
            << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " rhw " << c.rhw;
        device_->Release(rt);
    }
}

TEST_F(GlDeviceTest, PointsLightOnePixelLeftAndUpOnTies) {
    const float positions[][2] = {{2, 1},         {2.5f, 1},      {2, 1.5f}, {2.5f, 1.5f},
                                  {2.25f, 2.75f}, {2.75f, 2.25f}, {0, 0},    {-0.5f, -0.5f}};
    for (const auto& p : positions) {
        gpu::SurfaceId rt = Target(6, 5);
        DiffuseOnly();
        device_->SetFVF(gpu::kFvfColorVertex);
        gpu::ColorVertex v = {p[0], p[1], 0, 1, 0xFFFFFFFF};
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::PointList, 1, &v, sizeof v),
                  Result::Ok);
        std::vector<std::uint32_t> px = Read(rt);
        std::vector<std::uint32_t> want(px.size(), kBlack);
        int i = int(std::ceil(p[0] - 0.5f)), j = int(std::ceil(p[1] - 0.5f));
        if (i >= 0 && j >= 0) want[j * 6 + i] = 0xFFFFFFFF;
        EXPECT_EQ(Picture(px, 6, 5), Picture(want, 6, 5)) << p[0] << "," << p[1];
        device_->Release(rt);
    }
}

TEST_F(GlDeviceTest, LinesLeaveOutTheirLastPixel) {
    struct LineCase {
        float xa, xb;
    };
    const LineCase cases[] = {{0, 4}, {0.5f, 4.5f}, {1, 6}, {4, 0}, {4.5f, 0.5f}, {2, 7}};
    for (const LineCase& c : cases) {
        gpu::SurfaceId rt = Target(8, 3);
        DiffuseOnly();
        device_->SetFVF(gpu::kFvfColorVertex);
        gpu::ColorVertex v[2] = {{c.xa, 1, 0, 1, 0xFFFFFFFF}, {c.xb, 1, 0, 1, 0xFFFFFFFF}};
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::LineList, 1, v, sizeof v[0]),
                  Result::Ok);
        std::vector<std::uint32_t> px = Read(rt);
        std::vector<std::uint32_t> want(px.size(), kBlack);
        for (int i = 0; i < 8; ++i) {
            bool lit = c.xa < c.xb ? (c.xa < i + 0.5f && i + 0.5f <= c.xb)
                                   : (c.xb <= i - 0.5f && i - 0.5f < c.xa);
            if (lit) want[8 + i] = 0xFFFFFFFF;
        }
        EXPECT_EQ(Picture(px, 8, 3), Picture(want, 8, 3)) << c.xa << " -> " << c.xb;
        device_->Release(rt);
    }
}

TEST_F(GlDeviceTest, VerticalLinesAndLinesBetweenRowsFollowTheSameRules) {
    struct LineCase {
        float xa, ya, xb, yb;
        int x0, y0, x1, y1;  // the lit pixels: [x0, x1) x [y0, y1)
    };
    const LineCase cases[] = {
        {2, 0, 2, 4, 2, 0, 3, 4},
        {2, 4, 2, 0, 2, 1, 3, 5},
        {0, 1.5f, 6, 1.5f, 0, 1, 6, 2},
        {6, 1.5f, 0, 1.5f, 1, 1, 7, 2},
        {0.5f, 2.5f, 5.5f, 2.5f, 1, 2, 6, 3},
    };
    for (const LineCase& c : cases) {
        gpu::SurfaceId rt = Target(8, 6);
        DiffuseOnly();
        device_->SetFVF(gpu::kFvfColorVertex);
        gpu::ColorVertex v[2] = {{c.xa, c.ya, 0, 1, 0xFFFFFFFF}, {c.xb, c.yb, 0, 1, 0xFFFFFFFF}};
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::LineList, 1, v, sizeof v[0]),
                  Result::Ok);
        std::vector<std::uint32_t> want(8 * 6, kBlack);
        for (int j = c.y0; j < c.y1; ++j)
            for (int i = c.x0; i < c.x1; ++i) want[j * 8 + i] = 0xFFFFFFFF;
        EXPECT_EQ(Picture(Read(rt), 8, 6), Picture(want, 8, 6))
            << c.xa << "," << c.ya << " -> " << c.xb << "," << c.yb;
        device_->Release(rt);
    }
}

TEST_F(GlDeviceTest, VerticalLineFromTheCircleFillCoversItsRows) {
    gpu::SurfaceId rt = Target(4, 6);
    DiffuseOnly();
    device_->SetFVF(gpu::kFvfColorVertex);
    gpu::ColorVertex v[2] = {{1, 1, 0, 1, 0xFFFFFFFF}, {1, 5, 0, 1, 0xFFFFFFFF}};
    ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::LineStrip, 1, v, sizeof v[0]),
              Result::Ok);
    std::vector<std::uint32_t> px = Read(rt);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(px[j * 4 + 1], j >= 1 && j < 5 ? 0xFFFFFFFFu : kBlack) << "row " << j;
}

}  // namespace
}  // namespace gpu_gl_test
