// Clipping, clears, shading, depth and culling, formats through locks and copies, and Present
// on the OpenGL device.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/platform/gpu_gl_fixture.h"
#include "tests/support/process_per_test.h"

namespace gpu_gl_surfaces_test {
namespace {

using namespace gputest;
using gpu::Format;

// Opaque white in the A8R8G8B8 layout the tests read back; several tests treat a pixel equal to it
// as "drawn".
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Builds the expected w × h pixel list: every pixel is `outside` except the half-open rectangle
// [x0, x1) × [y0, y1), which is `inside`. An empty rectangle such as (0, 0, 0, 0) gives a uniform
// image, which the clear tests use.
std::vector<std::uint32_t> Expected(int w, int h, std::uint32_t outside, std::uint32_t inside,
                                    int x0, int y0, int x1, int y1) {
    // The size is taken in size_t before the multiply so large w·h does not overflow int.
    std::vector<std::uint32_t> v(std::size_t(w) * h, outside);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) v[y * w + x] = inside;
    return v;
}

// ---- Viewport, scissor, clear ------------------------------------------------------------------

TEST_F(GlDeviceTest, DrawingIsClippedToTheViewport) {
    // The viewport given as {2, 1, 4, 3, …} is read as origin (2, 1) and size 4 × 3, so the
    // visible rectangle is x 2..6 and y 1..4. That matches the Expected call below.
    gpu::SurfaceId rt = Target(8, 6);
    DiffuseOnly();
    gpu::Viewport vp = {2, 1, 4, 3, 0, 1};
    ASSERT_EQ(device_->SetViewport(vp), Result::Ok);
    // The box is far larger than the target, so only the viewport cut decides which pixels turn
    // white.
    Box(-10, -10, 20, 20, kWhite);  // positions are not moved by the viewport, only cut
    EXPECT_EQ(Picture(Read(rt), 8, 6), Picture(Expected(8, 6, kBlack, kWhite, 2, 1, 6, 4), 8, 6));
}

TEST_F(GlDeviceTest, ScissorRectangleCutsOnlyWhileEnabled) {
    gpu::SurfaceId rt = Target(8, 6);
    DiffuseOnly();
    device_->SetViewport({1, 1, 6, 4, 0, 1});
    // As the scissor rectangle is {left, top, right, bottom}, this covers x 3..8 and y 0..3. It
    // has no effect yet, because scissor testing is still off.
    device_->SetScissorRect({3, 0, 8, 3});
    Box(0, 0, 8, 6, 0xFF808080);
    // With the scissor off, only the viewport x 1..7 and y 1..5 limits the grey box.
    EXPECT_EQ(Picture(Read(rt), 8, 6), Picture(Expected(8, 6, kBlack, 1, 1, 1, 7, 5), 8, 6));
    // From here the scissor applies to draws. The white box lands in the intersection of viewport
    // and scissor: x max(1, 3)..min(7, 8) = 3..7 and y max(1, 0)..min(5, 3) = 1..3.
    device_->SetRenderState(gpu::RenderState::ScissorTestEnable, 1);
    // This clear turns the whole viewport black again, including the grey pixels outside the
    // scissor. The later expectation has black everywhere outside the scissored box, which is how
    // it shows the clear was not cut by the scissor.
    device_->Clear(0, nullptr, gpu::kClearTarget, kBlack, 1, 0);  // clears ignore the scissor
    Box(0, 0, 8, 6, kWhite);
    EXPECT_EQ(Picture(Read(rt), 8, 6), Picture(Expected(8, 6, kBlack, kWhite, 3, 1, 7, 3), 8, 6));
}

TEST_F(GlDeviceTest, ClearIsLimitedToTheViewport) {
    // The target starts filled with a dark blue so the untouched pixels can be told apart from
    // cleared ones.
    gpu::SurfaceId rt = Target(8, 6, Format::A8R8G8B8, 0xFF000010);
    device_->SetViewport({1, 2, 5, 3, 0, 1});
    // The viewport {1, 2, 5, 3} spans x 1..6 and y 2..5, so only that block takes the
    // half-transparent red. The alpha is written unchanged because clears do not blend.
    ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget, 0x80FF0000, 1, 0), Result::Ok);
    EXPECT_EQ(Read(rt), Expected(8, 6, 0xFF000010, 0x80FF0000, 1, 2, 6, 5));
    // Rectangles are cut to the viewport as well.
    gpu::Rect rects[2] = {{0, 0, 3, 3}, {5, 4, 8, 6}};
    // Each rectangle is intersected with the viewport. {0, 0, 3, 3} becomes x 1..3 on row 2 only,
    // and {5, 4, 8, 6} becomes the single pixel (5, 4). The next three lines build exactly that.
    ASSERT_EQ(device_->Clear(2, rects, gpu::kClearTarget, 0xFF00FF00, 1, 0), Result::Ok);
    std::vector<std::uint32_t> want = Expected(8, 6, 0xFF000010, 0x80FF0000, 1, 2, 6, 5);
    for (int x = 1; x < 3; ++x) want[2 * 8 + x] = 0xFF00FF00;
    want[4 * 8 + 5] = 0xFF00FF00;
    EXPECT_EQ(Read(rt), want);
}

// The first target ends up with a 2 × 2 viewport. Binding it again must restore a full-surface
// viewport, or the white clear would touch only four pixels.
TEST_F(GlDeviceTest, SettingATargetResetsTheViewport) {
    gpu::SurfaceId first = Target(8, 6);
    device_->SetViewport({1, 1, 2, 2, 0, 1});
    gpu::SurfaceId second = Target(8, 6);  // Target clears the whole new target
    // An empty rectangle makes the whole expected image black.
    EXPECT_EQ(Read(second), Expected(8, 6, kBlack, kBlack, 0, 0, 0, 0));
    // Rebinding `first` is what should reset the viewport to its full 8 × 6 size.
    device_->SetRenderTarget(0, first);
    device_->Clear(0, nullptr, gpu::kClearTarget, kWhite, 1, 0);
    EXPECT_EQ(Read(first), Expected(8, 6, kWhite, kWhite, 0, 0, 0, 0));
}

// Each case clears a 2 × 1 target with a 32-bit colour and checks the first packed 16-bit pixel.
// It then checks that PackColor, the packing the tests compare against elsewhere, agrees.
TEST_F(GlDeviceTest, ClearOfSixteenBitTargetsTruncatesChannels) {
    struct FormatCase {
        Format format;
        std::uint32_t color;
        std::uint16_t want;
    };
    // Channels keep only their top bits. For R5G6B5 with 0x0C in each channel, red and blue keep
    // 00001 = 1 and green keeps 000011 = 3, giving 1<<11 | 3<<5 | 1 = 0x0861. X1R5G5B5 0x00070F17
    // gives red 0, green 1 and blue 2, plus the X bit set despite a zero alpha, so 0x8022.
    // A1R5G5B5 takes the alpha's top bit, which is 0 for 0x7F. A4R4G4B4 0x8F1F2F3F gives 0x8123.
    const FormatCase cases[] = {
        {Format::R5G6B5, 0xFF0C0C0C, 0x0861},   {Format::R5G6B5, 0xFFFFFFFF, 0xFFFF},
        {Format::X1R5G5B5, 0x00070F17, 0x8022}, {Format::A1R5G5B5, 0x7FFF0000, 0x7C00},
        {Format::A4R4G4B4, 0x8F1F2F3F, 0x8123},
    };
    for (const FormatCase& c : cases) {
        gpu::SurfaceId rt = Target(2, 1, c.format, c.color);
        std::vector<std::uint8_t> bytes = ReadBytes(rt);
        std::uint16_t got;
        // memcpy reads the pixel in host byte order, the same order the expected values are
        // written in.
        std::memcpy(&got, bytes.data(), 2);
        EXPECT_EQ(got, c.want) << "format " << std::uint32_t(c.format);
        EXPECT_EQ(gpu::PackColor(c.format, c.color), c.want);
        // Each case releases its target so the next case creates a fresh one.
        device_->Release(rt);
    }
}

// ---- Shading, depth, culling -----------------------------------------------------------------

TEST_F(GlDeviceTest, FlatShadingTakesEachTrianglesFirstVertex) {
    // The target is 8 × 4: the strip fills the left 4 × 4 half and the fan fills the right half.
    gpu::SurfaceId rt = Target(8, 4);
    DiffuseOnly();
    device_->SetFVF(gpu::kFvfColorVertex);
    // With flat shading the whole triangle takes the colour of one chosen vertex rather than a
    // blend. The probes below sit well inside triangles so that edge rules do not matter.
    device_->SetRenderState(gpu::RenderState::ShadeMode, gpu::kShadeFlat);
    // A strip of two triangles: (0, 1, 2) takes vertex 0, (1, 2, 3) takes vertex 1.
    gpu::ColorVertex strip[4] = {{0, 0, 0, 1, 0xFFFF0000},
                                 {4, 0, 0, 1, 0xFF00FF00},
                                 {0, 4, 0, 1, 0xFF0000FF},
                                 {4, 4, 0, 1, 0xFFFFFFFF}};
    // The first strip triangle is (0, 0), (4, 0), (0, 4), the upper-left half, and it must be red.
    // The second is (4, 0), (0, 4), (4, 4), the lower-right half, and it must be green, from
    // vertex 1.
    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, strip, sizeof strip[0]);
    // A fan: triangle i (0, i + 1, i + 2) takes vertex i + 1.
    gpu::ColorVertex fan[4] = {{4, 0, 0, 1, 0xFFFFFFFF},
                               {8, 0, 0, 1, 0xFFFFFF00},
                               {8, 4, 0, 1, 0xFF00FFFF},
                               {4, 4, 0, 1, 0xFFFF00FF}};
    // Fan triangle 0 is (4, 0), (8, 0), (8, 4) and takes vertex 1, which is yellow. Fan triangle 1
    // is (4, 0), (8, 4), (4, 4) and takes vertex 2, which is cyan.
    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleFan, 2, fan, sizeof fan[0]);
    std::vector<std::uint32_t> px = Read(rt);
    // Pixel (1, 0) lies above the strip's diagonal from (4, 0) to (0, 4), and pixel (3, 3) lies
    // below it.
    EXPECT_EQ(px[0 * 8 + 1], 0xFFFF0000u);  // above the strip's diagonal
    EXPECT_EQ(px[3 * 8 + 3], 0xFF00FF00u);  // below it
    // Pixel (6, 0) lies above the fan's diagonal from (4, 0) to (8, 4), and pixel (5, 3) lies
    // below it.
    EXPECT_EQ(px[0 * 8 + 6], 0xFFFFFF00u);  // fan's first triangle
    EXPECT_EQ(px[3 * 8 + 5], 0xFF00FFFFu);  // fan's second triangle
}

TEST_F(GlDeviceTest, GouraudShadingInterpolates) {
    gpu::SurfaceId rt = Target(4, 1);
    DiffuseOnly();
    device_->SetFVF(gpu::kFvfColorVertex);
    device_->SetRenderState(gpu::RenderState::ShadeMode, gpu::kShadeGouraud);
    // The quad runs from x −0.5 to 3.5 with red going from 0 to 255. Pixel x is therefore sampled
    // at the fraction (x + 0.5) / 4 of the way across.
    gpu::ColorVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF000000},
                             {3.5f, -0.5f, 0, 1, 0xFFFF0000},
                             {-0.5f, 0.5f, 0, 1, 0xFF000000},
                             {3.5f, 0.5f, 0, 1, 0xFFFF0000}};
    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]);
    std::vector<std::uint32_t> px = Read(rt);
    for (int x = 0; x < 4; ++x) {
        // (x + 0.5) / 4 · 255 equals (2x + 1) · 255 / 8: pixel 0 expects 31 and pixel 3 expects
        // 223. The tolerance of one allows for rounding in the rasteriser.
        int red = int((px[x] >> 16) & 255), want = (2 * x + 1) * 255 / 8;
        EXPECT_NEAR(red, want, 1) << x;
    }
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerBox) {
    gpu::SurfaceId rt = Target(4, 1);
    gpu::SurfaceId depth;
    // The depth buffer is 8 × 8 while the target is only 4 × 1. A depth surface at least as large
    // as the target is enough here.
    ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, Format::D16, true, depth), Result::Ok);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), Result::Ok);
    // Depth is cleared to 1.0, the far end, so the first box always passes LessEqual.
    ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0), Result::Ok);
    DiffuseOnly();
    device_->SetRenderState(gpu::RenderState::ZEnable, 1);
    device_->SetRenderState(gpu::RenderState::ZFunc, gpu::kCmpLessEqual);
    device_->SetFVF(gpu::kFvfColorVertex);
    // Each box is one pixel tall, spans x0..x1 at a single depth z and has a single colour. The
    // vertices are packed in strip order.
    auto box = [&](float x0, float x1, float z, std::uint32_t c) {
        gpu::ColorVertex v[4] = {
            {x0, 0, z, 1, c}, {x1, 0, z, 1, c}, {x0, 1, z, 1, c}, {x1, 1, z, 1, c}};
        device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]);
    };
    // Red is drawn first at depth 0.25 and covers pixels 0–2.
    box(0, 3, 0.25f, 0xFFFF0000);
    // Green at 0.5 overlaps pixels 1–2, where 0.5 ≤ 0.25 fails, so red stays. Only pixel 3, where
    // depth is still 1.0, turns green.
    box(1, 4, 0.5f, 0xFF00FF00);
    EXPECT_EQ(Read(rt),
              (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00}));
    // Without the test the later box wins.
    device_->SetRenderState(gpu::RenderState::ZEnable, 0);
    // Blue at 0.75 would fail against the stored 0.25. It lands on pixel 1 only because the test
    // is now off.
    box(1, 4, 0.75f, 0xFF0000FF);
    EXPECT_EQ(Read(rt)[1], 0xFF0000FFu);
}

// For each depth format, depth is set to 0 everywhere and then to 1 inside the viewport alone. A
// full-target draw at z 0.5 with LessEqual passes only where depth is 1, so the white pixels
// outline the region the depth clear reached.
TEST_F(GlDeviceTest, DepthClearIsLimitedToTheViewportInEveryDepthFormat) {
    for (Format f : {Format::D16, Format::D24X8, Format::D32}) {
        // The format must first be accepted as a depth buffer for this display and target format
        // pairing. Otherwise the remaining steps for it are meaningless.
        ASSERT_EQ(device_->CheckDepthStencilMatch(Format::X8R8G8B8, Format::A8R8G8B8, f),
                  Result::Ok)
            << "depth format " << std::uint32_t(f);
        gpu::SurfaceId rt = Target(8, 6), depth;
        ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, f, true, depth), Result::Ok);
        ASSERT_EQ(device_->SetDepthStencilSurface(depth), Result::Ok);
        // This first clear uses the full viewport, which the new target gave it, so the whole
        // depth buffer reads 0.
        ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearZBuffer, 0, 0.0f, 0), Result::Ok);
        // The viewport {2, 1, 4, 3} covers x 2..6 and y 1..4, the same rectangle the expected
        // image marks white.
        device_->SetViewport({2, 1, 4, 3, 0, 1});
        ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0), Result::Ok);
        // The full viewport is restored so that only the depth values limit the draw.
        device_->SetViewport({0, 0, 8, 6, 0, 1});
        DiffuseOnly();
        device_->SetRenderState(gpu::RenderState::ZEnable, 1);
        device_->SetRenderState(gpu::RenderState::ZFunc, gpu::kCmpLessEqual);
        device_->SetRenderState(gpu::RenderState::ZWriteEnable, 1);
        device_->SetFVF(gpu::kFvfColorVertex);
        // The corners at −0.5 and 7.5 / 5.5 make the quad cover every pixel centre of the 8 × 6
        // target.
        gpu::ColorVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, kWhite},
                                 {7.5f, -0.5f, 0.5f, 1, kWhite},
                                 {-0.5f, 5.5f, 0.5f, 1, kWhite},
                                 {7.5f, 5.5f, 0.5f, 1, kWhite}};
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]),
                  Result::Ok);
        EXPECT_EQ(Picture(Read(rt), 8, 6),
                  Picture(Expected(8, 6, kBlack, kWhite, 2, 1, 6, 4), 8, 6))
            << "depth format " << std::uint32_t(f);
        // Depth testing is turned off and the depth buffer unbound so the next format starts with
        // neither.
        device_->SetRenderState(gpu::RenderState::ZEnable, 0);
        device_->SetDepthStencilSurface(gpu::SurfaceId::None);
        device_->Release(depth);
        device_->Release(rt);
    }
}

// The depth buffer is 8 × 8, but the target is 16 × 12.
TEST_F(GlDeviceTest, ADepthBufferSmallerThanTheTargetCutsNothing) {
    // A draw target larger than the depth buffer (made for the screen) is drawn whole while the
    // depth test is off.
    gpu::SurfaceId rt = Target(16, 12), depth;
    ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, Format::D16, true, depth), Result::Ok);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), Result::Ok);
    DiffuseOnly();
    // The depth test is off, so the box must cover all 16 × 12 pixels even though the bound depth
    // buffer is smaller.
    Box(0, 0, 16, 12, kWhite);
    EXPECT_EQ(Picture(Read(rt), 16, 12),
              Picture(Expected(16, 12, kBlack, kWhite, 0, 0, 16, 12), 16, 12));
    // A combined colour and depth clear must still clear the full target, not just the area the
    // depth buffer spans.
    ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, kBlack, 1, 0),
              Result::Ok);
    EXPECT_EQ(Read(rt), Expected(16, 12, kBlack, kBlack, 0, 0, 0, 0));
}

// Winding is judged from the vertex order as drawn on screen, with y pointing down.
TEST_F(GlDeviceTest, CullModesFollowScreenWinding) {
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    gpu::ColorVertex cw[3] = {{0, 0, 0, 1, kWhite}, {4, 0, 0, 1, kWhite}, {0, 4, 0, 1, kWhite}};
    // Swapping the last two vertices reverses the winding but keeps the same covered area, so
    // pixel 0 tells whether the triangle was drawn.
    gpu::ColorVertex ccw[3] = {cw[0], cw[2], cw[1]};
    struct CullCase {
        std::uint32_t mode;
        bool cwDrawn, ccwDrawn;
    };
    // Cull none keeps both windings. Each of the other two modes removes the winding it names.
    for (CullCase c : {CullCase{gpu::kCullNone, true, true}, CullCase{gpu::kCullCw, false, true},
                       CullCase{gpu::kCullCcw, true, false}}) {
        for (int winding = 0; winding < 2; ++winding) {
            // Each pass gets a fresh black target, so white at pixel 0 can only come from this
            // draw.
            gpu::SurfaceId rt = Target(4, 4);
            DiffuseOnly();
            device_->SetFVF(gpu::kFvfColorVertex);
            device_->SetRenderState(gpu::RenderState::CullMode, c.mode);
            device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, winding ? ccw : cw,
                                     sizeof cw[0]);
            // Pixel (0, 0) sits at the right-angle corner, inside the triangle for both windings.
            bool drawn = Read(rt)[0] == kWhite;
            EXPECT_EQ(drawn, winding ? c.ccwDrawn : c.cwDrawn)
                << "cull " << c.mode << (winding ? " ccw" : " cw");
            device_->Release(rt);
        }
    }
}

// ---- Textures: formats, sampling, transforms ------------------------------------------------

TEST_F(GlDeviceTest, TextureFormatsSampleWithTheirSwizzles) {
    // Each case writes two 16-bit texels into a 2 × 1 texture, draws it over a 2 × 1 target, and
    // compares each 8-bit channel of the result within ±1.
    struct SampleCase {
        Format format;
        std::array<std::uint16_t, 2> raw;  // two 16-bit texels
        std::array<std::uint32_t, 2> want;
    };
    // 5- and 4-bit channels widen by repeating their top bits; X formats read alpha 1.
    const SampleCase cases[] = {
        {Format::R5G6B5, {0xF800, 0x07FF}, {0xFFFF0000, 0xFF00FFFF}},
        {Format::X1R5G5B5, {0x7C00, 0x03E0}, {0xFFFF0000, 0xFF00FF00}},
        {Format::A1R5G5B5, {0xFC00, 0x001F}, {0xFFFF0000, 0x000000FF}},
        {Format::A4R4G4B4, {0x8F00, 0x30F0}, {0x88FF0000, 0x3300FF00}},
        {Format::R5G6B5, {0x8410, 0x0000}, {0xFF848284, 0xFF000000}},
    };
    for (const SampleCase& c : cases) {
        gpu::TextureId tex;
        ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, c.format, gpu::Pool::Managed, tex),
                  Result::Ok);
        gpu::LockedRect lr;
        ASSERT_EQ(device_->LockRect(tex, 0, lr, nullptr, 0), Result::Ok);
        // Both texels fit in the first four bytes of row 0, so the lock's pitch is not needed.
        std::memcpy(lr.bits, c.raw.data(), 4);
        ASSERT_EQ(device_->UnlockRect(tex, 0), Result::Ok);
        gpu::SurfaceId rt = Target(2, 1);
        ShowTexture(tex);
        TexQuad(0, 0, 2, 1, kWhite);
        std::vector<std::uint32_t> px = Read(rt);
        // Alpha is compared too, so the A1 and A4 cases check that the stored alpha reaches the
        // target. For that to hold, the drawing state set by ShowTexture and TexQuad must write
        // the sampled alpha unchanged.
        for (int i = 0; i < 2; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((px[i] >> shift) & 255), int((c.want[i] >> shift) & 255), 1)
                    << "format " << std::uint32_t(c.format) << " texel " << i << " shift " << shift;
        device_->Release(rt);
        device_->Release(tex);
    }
}

// The test runs only if this GL offers DXT1 textures, because the device reports the format as
// unavailable otherwise.
TEST_F(GlDeviceTest, Dxt1BlocksDecodeWhenOffered) {
    if (device_->CheckDeviceFormat(Format::X8R8G8B8, 0, gpu::ResourceType::Texture, Format::DXT1) !=
        Result::Ok)
        QV_SKIP_LACKING("s3tc", "no S3TC on this GL");
    // One block: colour 0 red, colour 1 blue (c0 > c1: four-colour mode); index 0 everywhere
    // but texel (1, 0), which takes colour 1.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x04, 0x00, 0x00, 0x00};
    gpu::TextureId tex;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::DXT1, gpu::Pool::Managed, tex),
              Result::Ok);
    gpu::LockedRect lr;
    ASSERT_EQ(device_->LockRect(tex, 0, lr, nullptr, 0), Result::Ok);
    // A 4 × 4 DXT1 level is one row of one 8-byte block, so the pitch is counted in block rows: 8
    // bytes, not 4 texels × 4 bytes.
    EXPECT_EQ(lr.pitch, 8);
    std::memcpy(lr.bits, block, 8);
    ASSERT_EQ(device_->UnlockRect(tex, 0), Result::Ok);
    gpu::SurfaceId rt = Target(4, 4);
    ShowTexture(tex);
    TexQuad(0, 0, 4, 4, kWhite);
    std::vector<std::uint32_t> px = Read(rt);
    // Pixel 0 uses index 0, which is colour 0, and pixel 15, the last texel of the block, does
    // too. Pixel 1 is the one texel given index 1.
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[15], 0xFFFF0000u);
}

TEST_F(GlDeviceTest, TextureTransformPadsCoordinatesWithOne) {
    // Row 2 of the matrix (the third row) adds to two-coordinate sets: a shift of half the
    // texture to the left.
    gpu::TextureId tex = Texture(2, 1, {0xFFFF0000, 0xFF0000FF});
    gpu::SurfaceId rt = Target(2, 1);
    ShowTexture(tex);
    gpu::Matrix m;
    // The third row is added because two-coordinate sets are padded with 1. The 0.5 added to u
    // sends pixel 0's centre from u 0.25 to 0.75, which is texel 1.
    m.m[8] = 0.5f;   // _31
    m.m[12] = 7.0f;  // _41 multiplies the padded 0 and changes nothing
    device_->SetTransform(gpu::TransformType::Texture0, m);
    // The count-3 flag makes the stage treat the coordinates as three-component, so the padded 1
    // takes part in the multiply.
    device_->SetTextureStageState(0, gpu::StageState::TextureTransformFlags,
                                  gpu::kTextureTransformCount3);
    TexQuad(0, 0, 2, 1, kWhite);
    std::vector<std::uint32_t> px = Read(rt);
    EXPECT_EQ(px[0], 0xFF0000FFu);
    // Pixel 1 moves from u 0.75 to 1.25. That would be outside the texture, so the addressing
    // state that ShowTexture sets clamps it to the last texel, blue.
    EXPECT_EQ(px[1], 0xFF0000FFu);  // clamped
}

TEST_F(GlDeviceTest, LinearFilteringAveragesNeighbours) {
    // The texels are black and white, so a linear blend of the two reads about half way in each
    // channel.
    gpu::TextureId tex = Texture(2, 1, {0xFF000000, 0xFFFFFFFF});
    gpu::SurfaceId rt = Target(1, 1);
    ShowTexture(tex);
    // Value 2 is set for both magnification and minification; the mip test below calls the mode
    // with magnification and minification both 2 bilinear.
    device_->SetSamplerState(0, gpu::SamplerState::MagFilter, 2);
    device_->SetSamplerState(0, gpu::SamplerState::MinFilter, 2);
    TexQuad(0, 0, 1, 1, kWhite);  // the pixel centre samples u = 0.5, between the texels
    // u 0.5 sits midway between the texel centres at 0.25 and 0.75, giving (0 + 255) / 2 ≈ 128.
    EXPECT_NEAR(int(Read(rt)[0] & 255), 128, 1);
}

TEST_F(GlDeviceTest, MipFilterNoneSamplesOnlyTheTopLevel) {
    // Three levels of one colour each, drawn at half size: the filters of the drawing path's
    // filter modes (point; bilinear; anisotropic with linear mip levels) and point mip levels.
    gpu::TextureId tex;
    // Three levels of a 4 × 4 texture are 4 × 4, 2 × 2 and 1 × 1.
    ASSERT_EQ(device_->CreateTexture(4, 4, 3, 0, Format::A8R8G8B8, gpu::Pool::Managed, tex),
              Result::Ok);
    const std::uint32_t colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (std::uint32_t level = 0; level < 3; ++level) {
        gpu::LockedRect lr;
        ASSERT_EQ(device_->LockRect(tex, level, lr, nullptr, 0), Result::Ok);
        // 4 >> level gives each level's edge, 4, 2 and 1. Rows are stepped by lr.pitch because a
        // lock may have more bytes per row than width × 4.
        for (std::uint32_t y = 0; y < (4u >> level); ++y)
            for (std::uint32_t x = 0; x < (4u >> level); ++x)
                std::memcpy(static_cast<char*>(lr.bits) + y * lr.pitch + x * 4, &colors[level], 4);
        ASSERT_EQ(device_->UnlockRect(tex, level), Result::Ok);
    }
    struct MipCase {
        std::uint32_t mag, min, mip;
        std::uint32_t want;
    };
    // A 4 × 4 texture drawn on a 2 × 2 target selects level 1 whenever mip filtering is on. With
    // mip value 0 every filter mix must still show the red top level, while values 1 and 2 must
    // give level 1's green.
    const MipCase cases[] = {{1, 1, 0, 0xFFFF0000},
                             {2, 2, 0, 0xFFFF0000},
                             {2, 3, 0, 0xFFFF0000},
                             {1, 1, 1, 0xFF00FF00},
                             {2, 3, 2, 0xFF00FF00}};
    for (const MipCase& c : cases) {
        gpu::SurfaceId rt = Target(2, 2);
        // ShowTexture is called on every case before the sampler states are set, so that each
        // case's filters are the ones in effect for its draw.
        ShowTexture(tex);
        device_->SetSamplerState(0, gpu::SamplerState::MagFilter, c.mag);
        device_->SetSamplerState(0, gpu::SamplerState::MinFilter, c.min);
        device_->SetSamplerState(0, gpu::SamplerState::MipFilter, c.mip);
        // Anisotropy is set for every case, but it only matters for the min value 3 rows.
        device_->SetSamplerState(0, gpu::SamplerState::MaxAnisotropy, 4);
        TexQuad(0, 0, 2, 2, kWhite);
        for (std::uint32_t px : Read(rt))
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((px >> shift) & 255), int((c.want >> shift) & 255), 1)
                    << "filters " << c.mag << " " << c.min << " " << c.mip;
        device_->Release(rt);
    }
}

// ---- Formats round-tripped ----------------------------------------------------------------

// Bytes of a pattern for a surface of the format, with the X bits of X formats set (they read
// back set from targets).
std::vector<std::uint8_t> Pattern(Format f, std::uint32_t w, std::uint32_t h, int seed) {
    // The buffer size is the format's tight row size times its row count. Block formats count rows
    // of blocks, not rows of pixels.
    std::vector<std::uint8_t> bytes(std::size_t(gpu::RowPitch(f, w)) * gpu::RowCount(f, h));
    // Seed + 1 keeps a seed of 0 from starting the generator at zero, and a seed always yields the
    // same bytes. Fill/Dump comparisons rely on this, and so does the sub-rectangle check that
    // rebuilds the level 0 pattern.
    std::uint32_t state = 0x9E3779B9u * std::uint32_t(seed + 1);
    for (auto& b : bytes) {
        // This is a linear congruential step. Only the top byte is kept, because the low bits of
        // such a generator repeat with short periods.
        state = state * 1664525u + 1013904223u;
        b = std::uint8_t(state >> 24);
    }
    std::uint32_t pitch = gpu::RowPitch(f, w),
                  used = gpu::BlockBytes(f) ? pitch : w * gpu::BytesPerPixel(f);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (i % pitch >= used) bytes[i] = 0;  // row padding is not kept
    // A nonzero result means the format has bits no channel uses, and those bits are forced on to
    // match what targets return. With four-byte pixels the whole fourth byte is set. With two-byte
    // pixels the high byte of the mask is ORed into byte 1: a mask of 0x8000 sets 0x80 there.
    if (std::uint32_t unused = gpu::UnusedBits(f)) {
        std::uint32_t bpp = gpu::BytesPerPixel(f);
        for (std::size_t i = 0; i + bpp <= bytes.size(); i += bpp) {
            // Padding bytes stay zero, so the earlier clearing is not undone.
            if (i % pitch >= used) continue;
            if (bpp == 4)
                bytes[i + 3] = 0xFF;
            else
                bytes[i + 1] |= std::uint8_t(unused >> 8);
        }
    }
    return bytes;
}

// This writes `bytes`, laid out with tight rows, into a locked surface row by row. The lock may
// use a larger pitch, so a single memcpy of the whole buffer could misplace every row after the
// first.
void Fill(gpu::Device& device, gpu::SurfaceId s, const std::vector<std::uint8_t>& bytes) {
    gpu::SurfaceDesc d;
    device.GetSurfaceDesc(s, d);
    gpu::LockedRect lr;
    ASSERT_EQ(device.LockRect(s, lr, nullptr, 0), Result::Ok);
    // `row` is the tight row size from RowPitch, which is the same stride Pattern used. Reading at
    // y × row therefore lines up with the generated data.
    std::uint32_t row = gpu::RowPitch(d.format, d.width);
    for (std::uint32_t y = 0; y < gpu::RowCount(d.format, d.height); ++y)
        std::memcpy(static_cast<char*>(lr.bits) + y * lr.pitch, &bytes[y * row], row);
    ASSERT_EQ(device.UnlockRect(s), Result::Ok);
}

// This mirrors Fill: it locks read-only and copies each locked row back into a tight buffer that
// can be compared with a Pattern result.
std::vector<std::uint8_t> Dump(gpu::Device& device, gpu::SurfaceId s) {
    gpu::SurfaceDesc d;
    device.GetSurfaceDesc(s, d);
    std::uint32_t row = gpu::RowPitch(d.format, d.width);
    std::vector<std::uint8_t> out(std::size_t(row) * gpu::RowCount(d.format, d.height));
    gpu::LockedRect lr;
    EXPECT_EQ(device.LockRect(s, lr, nullptr, gpu::kLockReadOnly), Result::Ok);
    // If the lock failed and gave no pointer, no rows are copied and the zero-filled buffer is
    // returned. The EXPECT above records the failure, and the caller's comparison fails too
    // instead of reading through a null pointer.
    for (std::uint32_t y = 0; y < gpu::RowCount(d.format, d.height) && lr.bits; ++y)
        std::memcpy(&out[y * row], static_cast<char*>(lr.bits) + y * lr.pitch, row);
    device.UnlockRect(s);
    return out;
}

// These are the six uncompressed colour formats that the round-trip and fill tests cover in full.
const Format kColorFormats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5,
                                Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4};

TEST_F(GlDeviceTest, LockRectKeepsEveryFormatByteExact) {
    std::vector<Format> formats(std::begin(kColorFormats), std::end(kColorFormats));
    // Compressed formats join the list only when the device reports them as texture formats.
    for (Format f : {Format::DXT1, Format::DXT2, Format::DXT3, Format::DXT4, Format::DXT5})
        if (device_->CheckDeviceFormat(Format::X8R8G8B8, 0, gpu::ResourceType::Texture, f) ==
            Result::Ok)
            formats.push_back(f);
    for (Format f : formats) {
        gpu::TextureId tex;
        // A 12 × 8 texture with two levels gives 12 × 8 and 6 × 4. Neither is square, and for
        // block formats the second level spans 2 × 1 blocks.
        ASSERT_EQ(device_->CreateTexture(12, 8, 2, 0, f, gpu::Pool::Managed, tex), Result::Ok);
        for (std::uint32_t level = 0; level < 2; ++level) {
            gpu::SurfaceId s;
            ASSERT_EQ(device_->GetSurfaceLevel(tex, level, s), Result::Ok);
            // Each level gets its own seed, so a lock that returned the wrong level's memory would
            // not match.
            std::vector<std::uint8_t> bytes = Pattern(f, 12 >> level, 8 >> level, int(level));
            Fill(*device_, s, bytes);
            EXPECT_EQ(Dump(*device_, s), bytes)
                << "format " << std::uint32_t(f) << " level " << level;
        }
        // A locked sub-rectangle addresses the right bytes.
        gpu::LockedRect lr;
        // The rectangle {4, 4, 8, 8} starts at pixel (4, 4). For block formats that is block
        // column 1 of block row 1.
        gpu::Rect r = {4, 4, 8, 8};
        ASSERT_EQ(device_->LockRect(tex, 0, lr, &r, 0), Result::Ok);
        // Level 0 still holds the seed-0 pattern from the loop above, so it is rebuilt here to
        // find the bytes expected at the lock's start.
        std::vector<std::uint8_t> whole = Pattern(f, 12, 8, 0);
        std::uint32_t pitch = gpu::RowPitch(f, 12);
        // For pixel formats the offset is 4 rows × pitch + 4 × bytes per pixel. For block formats
        // it is one block row (pitch) plus one block (BlockBytes), because pitch counts block rows
        // there.
        std::size_t offset =
            gpu::BlockBytes(f) ? pitch + gpu::BlockBytes(f) : 4 * pitch + 4 * gpu::BytesPerPixel(f);
        // Only the first four bytes, or one whole block, are compared. That is enough to show
        // lr.bits points at the rectangle's origin.
        EXPECT_EQ(std::memcmp(lr.bits, &whole[offset], gpu::BlockBytes(f) ? gpu::BlockBytes(f) : 4),
                  0);
        device_->UnlockRect(tex, 0);
        device_->Release(tex);
    }
}

// For each format, data goes from system memory into a render target and back, then through
// StretchRect, and then into part of a render-target texture. Each readback must match the source
// bytes exactly.
TEST_F(GlDeviceTest, UpdateSurfaceAndGetRenderTargetDataAreByteExact) {
    for (Format f : kColorFormats) {
        gpu::SurfaceId sys, back, rt;
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(9, 5, f, gpu::Pool::SystemMem, sys),
                  Result::Ok);
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(9, 5, f, gpu::Pool::SystemMem, back),
                  Result::Ok);
        ASSERT_EQ(device_->CreateRenderTarget(9, 5, f, false, rt), Result::Ok);
        std::vector<std::uint8_t> bytes = Pattern(f, 9, 5, 3);
        Fill(*device_, sys, bytes);
        // Null rectangles and a null point copy the whole source to the destination's origin. Both
        // surfaces are 9 × 5.
        ASSERT_EQ(device_->UpdateSurface(sys, nullptr, rt, nullptr), Result::Ok);
        // `back` is reused as the readback buffer for the StretchRect copy as well. This works
        // because both targets have the same size and format.
        ASSERT_EQ(device_->GetRenderTargetData(rt, back), Result::Ok);
        EXPECT_EQ(Dump(*device_, back), bytes) << "format " << std::uint32_t(f);
        // Through StretchRect into a second target of the format, unscaled.
        gpu::SurfaceId copy;
        ASSERT_EQ(device_->CreateRenderTarget(9, 5, f, false, copy), Result::Ok);
        // Equal sizes with no filter mean StretchRect must copy without any scaling or conversion,
        // so the bytes survive unchanged.
        ASSERT_EQ(device_->StretchRect(rt, nullptr, copy, nullptr, gpu::TextureFilter::None),
                  Result::Ok);
        ASSERT_EQ(device_->GetRenderTargetData(copy, back), Result::Ok);
        EXPECT_EQ(Dump(*device_, back), bytes) << "StretchRect, format " << std::uint32_t(f);
        device_->Release(copy);

        // A part into a render-target texture at an offset.
        gpu::TextureId tex;
        ASSERT_EQ(
            device_->CreateTexture(16, 8, 1, gpu::kUsageRenderTarget, f, gpu::Pool::Default, tex),
            Result::Ok);
        gpu::SurfaceId level, levelBack;
        device_->GetSurfaceLevel(tex, 0, level);
        // The level is cleared to zero first, so any bytes the copy writes outside its place would
        // also show up as wrong data.
        device_->ColorFill(level, nullptr, 0);
        // The part is x 2..6 and y 1..4, which is 4 × 3 pixels. It is placed with its top-left at
        // (10, 3), so it ends at x 14, inside the 16-wide level.
        gpu::Rect part = {2, 1, 6, 4};
        gpu::Point at = {10, 3};
        ASSERT_EQ(device_->UpdateSurface(sys, &part, level, &at), Result::Ok);
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 8, f, gpu::Pool::SystemMem, levelBack),
                  Result::Ok);
        ASSERT_EQ(device_->GetRenderTargetData(level, levelBack), Result::Ok);
        std::vector<std::uint8_t> got = Dump(*device_, levelBack);
        std::uint32_t bpp = gpu::BytesPerPixel(f);
        // Destination rows 3..5 from column 10 must equal source rows 1..3 from column 2, 4 pixels
        // wide each. Each side uses its own surface width for the row stride.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(&got[(3 + y) * gpu::RowPitch(f, 16) + 10 * bpp],
                                  &bytes[(1 + y) * gpu::RowPitch(f, 9) + 2 * bpp], 4 * bpp),
                      0)
                << "format " << std::uint32_t(f) << " row " << y;
        for (gpu::SurfaceId s : {sys, back, rt, levelBack}) device_->Release(s);
        device_->Release(tex);
    }
}

TEST_F(GlDeviceTest, StretchRectCopiesAndScalesWithPointFiltering) {
    gpu::SurfaceId src, dst, sys;
    // src is 4 × 2 and dst is 8 × 4, so the stretch doubles both axes.
    ASSERT_EQ(device_->CreateRenderTarget(4, 2, Format::A8R8G8B8, false, src), Result::Ok);
    ASSERT_EQ(device_->CreateRenderTarget(8, 4, Format::A8R8G8B8, false, dst), Result::Ok);
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(4, 2, Format::A8R8G8B8, gpu::Pool::SystemMem, sys),
        Result::Ok);
    std::vector<std::uint8_t> bytes = Pattern(Format::A8R8G8B8, 4, 2, 7);
    Fill(*device_, sys, bytes);
    // Render targets here are filled through a system-memory copy rather than being locked.
    device_->UpdateSurface(sys, nullptr, src, nullptr);
    ASSERT_EQ(device_->StretchRect(src, nullptr, dst, nullptr, gpu::TextureFilter::Point),
              Result::Ok);
    std::vector<std::uint32_t> in(8), out = Read(dst);
    // A8R8G8B8 at width 4 has a tight 16-byte row, so the pattern's first 32 bytes are the 8
    // source pixels in order.
    std::memcpy(in.data(), bytes.data(), 32);
    // Under point filtering at ×2, destination pixel (x, y) takes source pixel (x / 2, y / 2). For
    // example, (5, 3) reads in[1·4 + 2].
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[y * 8 + x], in[(y / 2) * 4 + x / 2]) << x << "," << y;
    // Same size: an exact copy of a rectangle.
    gpu::Rect from = {1, 0, 3, 2}, to = {5, 1, 7, 3};
    // Mapping {1, 0, 3, 2} onto {5, 1, 7, 3} is a 2 × 2 copy at the same scale. So dst (5, 1) gets
    // src (1, 0), which is in[1], and dst (6, 2) gets src (2, 1), which is in[6].
    ASSERT_EQ(device_->StretchRect(src, &from, dst, &to, gpu::TextureFilter::None), Result::Ok);
    out = Read(dst);
    EXPECT_EQ(out[1 * 8 + 5], in[1]);
    EXPECT_EQ(out[2 * 8 + 6], in[4 + 2]);
    // A 16-bit source into a 32-bit target converts.
    EXPECT_EQ(device_->StretchRect(src, &from, src, &to, gpu::TextureFilter::None),
              Result::InvalidCall);  // outside the source
}

// Each format's target is first zero-filled and then filled in the row-1 span x 1..2. Every pixel
// is checked against PackColor of whichever colour it should hold.
TEST_F(GlDeviceTest, ColorFillWritesThePackedColour) {
    for (Format f : kColorFormats) {
        gpu::SurfaceId rt;
        ASSERT_EQ(device_->CreateRenderTarget(4, 3, f, false, rt), Result::Ok);
        ASSERT_EQ(device_->ColorFill(rt, nullptr, 0), Result::Ok);
        gpu::Rect r = {1, 1, 3, 2};
        ASSERT_EQ(device_->ColorFill(rt, &r, 0x9A3C5E7F), Result::Ok);
        std::vector<std::uint8_t> bytes = ReadBytes(rt);
        std::uint32_t bpp = gpu::BytesPerPixel(f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint32_t got = 0;
                // `got` starts at zero, so copying only bpp bytes into it leaves a 16-bit pixel in
                // the low half, matching PackColor's result on a little-endian host.
                std::memcpy(&got, &bytes[(y * 4 + x) * bpp], bpp);
                bool inside = x >= 1 && x < 3 && y == 1;
                EXPECT_EQ(got, gpu::PackColor(f, inside ? 0x9A3C5E7F : 0))
                    << "format " << std::uint32_t(f) << " at " << x << "," << y;
            }
        device_->Release(rt);
    }
}

TEST_F(GlDeviceTest, LockableBackBufferReadsAndWrites) {
    gpu::SurfaceId bb;
    ASSERT_EQ(device_->GetBackBuffer(bb), Result::Ok);
    // Binding the back buffer gives the viewport the back buffer's full size, so the clear below
    // covers all of it.
    device_->SetRenderTarget(0, bb);
    device_->Clear(0, nullptr, gpu::kClearTarget, 0xFF102030, 1, 0);
    gpu::LockedRect lr;
    gpu::Rect r = {10, 5, 12, 7};
    // The locked rectangle {10, 5, 12, 7} makes lr.bits point at pixel (10, 5).
    ASSERT_EQ(device_->LockRect(bb, lr, &r, 0), Result::Ok);
    std::uint32_t px;
    std::memcpy(&px, lr.bits, 4);
    EXPECT_EQ(px, 0xFF102030u);
    std::uint32_t mark = 0x00ABCDEF;
    // A zero top byte is written on purpose, to see how the X byte reads back.
    std::memcpy(lr.bits, &mark, 4);
    ASSERT_EQ(device_->UnlockRect(bb), Result::Ok);
    // Relocking shows that the unlock wrote the mark through to the back buffer.
    ASSERT_EQ(device_->LockRect(bb, lr, &r, gpu::kLockReadOnly), Result::Ok);
    std::memcpy(&px, lr.bits, 4);
    EXPECT_EQ(px, 0xFFABCDEFu);  // the back buffer is X8R8G8B8: the unused byte reads set
    device_->UnlockRect(bb);
    // Non-lockable targets refuse.
    gpu::SurfaceId rt;
    // A render target created with `false` in this argument is the case expected to refuse
    // locking.
    device_->CreateRenderTarget(4, 4, Format::A8R8G8B8, false, rt);
    EXPECT_EQ(device_->LockRect(rt, lr, nullptr, gpu::kLockReadOnly), Result::InvalidCall);
}

// ---- Present ---------------------------------------------------------------------------------

TEST_F(GlDeviceTest, PresentKeepsTheBackBufferAndScales) {
    // The back buffer here is 64 × 48, matching the screenshot surface. The top-left quarter is
    // split into a red half and a green half, and the rest is blue.
    gpu::SurfaceId bb;
    ASSERT_EQ(device_->GetBackBuffer(bb), Result::Ok);
    device_->SetRenderTarget(0, bb);
    device_->Clear(0, nullptr, gpu::kClearTarget, 0xFF0000FF, 1, 0);
    // `quarter` is the back buffer's top-left 16 × 12 region, used by the scaled present below.
    gpu::Rect quarter = {0, 0, 16, 12};
    device_->SetViewport({0, 0, 16, 12, 0, 1});
    device_->Clear(0, nullptr, gpu::kClearTarget, 0xFFFF0000, 1, 0);
    // The viewport origin (8, 0) with size 8 × 12 covers x 8..16 of the quarter, so the green
    // clear replaces the right half of the red.
    device_->SetViewport({8, 0, 8, 12, 0, 1});
    device_->Clear(0, nullptr, gpu::kClearTarget, 0xFF00FF00, 1, 0);

    gpu::SurfaceId shot;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(64, 48, Format::X8R8G8B8, gpu::Pool::SystemMem, shot),
        Result::Ok);
    // Whole back buffer, unscaled.
    ASSERT_EQ(device_->Present(nullptr, nullptr), Result::Ok);
    ASSERT_EQ(device_->GetFrontBufferData(shot), Result::Ok);
    std::vector<std::uint8_t> bytes = Dump(*device_, shot);
    // The lambda reads from `bytes` by reference, so it sees each new Dump assigned below. It
    // forces the top byte on because X8R8G8B8 leaves that byte without meaning.
    auto at = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[(y * 64 + x) * 4], 4);
        return v | 0xFF000000u;
    };
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    // Pixel (8, 11) is the first green column and the last quarter row. Pixel (16, 0) is just
    // outside the quarter.
    EXPECT_EQ(at(8, 11), 0xFF00FF00u);
    EXPECT_EQ(at(16, 0), 0xFF0000FFu);
    EXPECT_EQ(at(63, 47), 0xFF0000FFu);

    // The top-left quarter scaled up four times: inner pixels of each block are exact.
    gpu::Rect window = {0, 0, 64, 48};
    // Presenting 16 × 12 into 64 × 48 scales by four. Red then covers x 0..32 and green x 32..64
    // across the full height.
    ASSERT_EQ(device_->Present(&quarter, &window), Result::Ok);
    ASSERT_EQ(device_->GetFrontBufferData(shot), Result::Ok);
    bytes = Dump(*device_, shot);
    EXPECT_EQ(at(2, 2), 0xFFFF0000u);
    // Pixel (29, 45) maps back to source (7.25, 11.25), still red. Pixel (34, 2) maps to (8.5,
    // 0.5), green. Probes stay away from block edges so filtering cannot blend colours.
    EXPECT_EQ(at(29, 45), 0xFFFF0000u);
    EXPECT_EQ(at(34, 2), 0xFF00FF00u);
    EXPECT_EQ(at(63, 47), 0xFF00FF00u);

    // The back buffer kept its contents across both presents (copy swap effect).
    gpu::SurfaceId sys;
    device_->CreateOffscreenPlainSurface(64, 48, Format::X8R8G8B8, gpu::Pool::SystemMem, sys);
    // The back buffer is read after both presents. If a present had discarded or swapped its
    // contents, (0, 0) and (40, 40) would not keep red and blue.
    ASSERT_EQ(device_->GetRenderTargetData(bb, sys), Result::Ok);
    bytes = Dump(*device_, sys);
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(40, 40), 0xFF0000FFu);
}

// ---- Device life ---------------------------------------------------------------------------

TEST_F(GlDeviceTest, ReportsNoShadersAndBlendOperations) {
    gpu::DeviceCaps caps;
    ASSERT_EQ(device_->GetDeviceCaps(caps), Result::Ok);
    // Only the low 16 bits hold the version number, so these checks allow any value in the high
    // bits.
    EXPECT_EQ(caps.vertexShaderVersion & 0xFFFF, 0u);
    EXPECT_EQ(caps.pixelShaderVersion & 0xFFFF, 0u);
    EXPECT_TRUE(caps.primitiveMiscCaps & gpu::kMiscCapsBlendOp);
    EXPECT_GE(caps.maxTextureWidth, 2048u);
    EXPECT_FALSE(caps.textureCaps & gpu::kTextureCapsSquareOnly);
    // The token words are only passed to show that creation is refused. Their content does not
    // matter, since the device reports no shader support at all.
    const std::uint32_t code[] = {0xFFFE0200, 0x0000FFFF};
    gpu::VertexShaderId vs;
    EXPECT_EQ(device_->CreateVertexShader(code, vs), Result::NotAvailable);
    EXPECT_EQ(device_->CheckDepthStencilMatch(Format::X8R8G8B8, Format::X8R8G8B8, Format::D16),
              Result::Ok);
    // DXT1 is refused as a render-target texture even on a GL that offers it for plain textures.
    EXPECT_EQ(device_->CheckDeviceFormat(Format::X8R8G8B8, gpu::kUsageRenderTarget,
                                         gpu::ResourceType::Texture, Format::DXT1),
              Result::NotAvailable);
    gpu::DisplayMode mode;
    ASSERT_EQ(device_->GetAdapterDisplayMode(mode), Result::Ok);
    EXPECT_GT(mode.width, 0u);
}

TEST_F(GlDeviceTest, RecreationStartsFromFreshState) {
    // The texture's id is kept so it can be queried after its device is gone.
    gpu::TextureId tex = Texture(2, 2, {1, 2, 3, 4});
    device_->ReleaseDevice();
    // A level count of zero marks an id that no longer names a live texture.
    EXPECT_EQ(device_->GetLevelCount(tex), 0u);  // objects went with the device
    gpu::PresentParams params;
    params.backBufferWidth = 32;
    params.backBufferHeight = 16;
    // The new back buffer format differs from the fixture's, so the checks below can show
    // CreateDevice took the parameters.
    params.backBufferFormat = Format::R5G6B5;
    ASSERT_EQ(device_->CreateDevice(params), Result::Ok);
    gpu::SurfaceId bb;
    device_->GetBackBuffer(bb);
    gpu::SurfaceDesc d;
    device_->GetSurfaceDesc(bb, d);
    EXPECT_EQ(d.width, 32u);
    EXPECT_EQ(d.format, Format::R5G6B5);
    EXPECT_EQ(device_->Present(nullptr, nullptr), Result::Ok);
    // Reset is refused while a default-pool object lives.
    gpu::SurfaceId rt;
    // The default-pool render target is alive at this point, so Reset must refuse.
    device_->CreateRenderTarget(4, 4, Format::A8R8G8B8, false, rt);
    EXPECT_EQ(device_->Reset(params), Result::InvalidCall);
    device_->Release(rt);
    params.backBufferWidth = 20;
    // Once the default-pool object is released, Reset succeeds with a new width.
    EXPECT_EQ(device_->Reset(params), Result::Ok);
}

}  // namespace

namespace {

TEST_F(GlDeviceTest, MakingObjectsBetweenDrawsKeepsTheBoundTexture) {
    // A single green texel is stretched over one pixel at a time, so each pixel of the target
    // shows whichever texture is bound when its quad is drawn.
    gpu::TextureId tex = Texture(1, 1, {0xFF00FF00});
    gpu::SurfaceId rt = Target(2, 1);
    ShowTexture(tex);
    TexQuad(0, 0, 1, 1, kWhite);
    // Creating other objects uses the GL binding points the draws use.
    gpu::TextureId other;
    // Creating a texture and a render target between the two draws must not change which texture
    // stage 0 samples.
    device_->CreateTexture(4, 4, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, other);
    gpu::SurfaceId target;
    device_->CreateRenderTarget(4, 4, gpu::Format::A8R8G8B8, false, target);
    TexQuad(1, 0, 2, 1, kWhite);
    // Both pixels must be green. Had the second draw sampled a texture created in between, pixel 1
    // would differ.
    EXPECT_EQ(Read(rt), (std::vector<std::uint32_t>{0xFF00FF00, 0xFF00FF00}));
    device_->Release(other);
}

TEST_F(GlDeviceTest, IndexedStripGridDrawsLikeTheSameTriangles) {
    // A 3 x 3 vertex grid as two strips joined by repeated indices, the layout of the drawing
    // path's warped image pieces, against the same cells drawn as a plain triangle list.
    std::vector<gpu::ColorVertex> grid;
    // Vertex (c, r) sits at (3c, 2r), so the grid spans the 6 × 4 target with two cells across and
    // two down. Green is 100·r and blue is 120·c, so only vertex (0, 0) is black.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.push_back({float(c * 3), float(r * 2), 0, 1,
                            0xFF000000u | std::uint32_t(r * 100) << 8 | std::uint32_t(c * 120)});
    // The 14 indices form 12 triangles. The repeats 2, 2, 6, 6 make four zero-area triangles, (5,
    // 2, 2), (2, 2, 6), (2, 6, 6) and (6, 6, 3), which link the top row of cells to the bottom
    // row.
    const std::uint16_t strip[] = {3, 0, 4, 1, 5, 2, 2, 6, 6, 3, 7, 4, 8, 5};
    gpu::SurfaceId a = Target(6, 4);
    DiffuseOnly();
    device_->SetFVF(gpu::kFvfColorVertex);
    device_->SetRenderState(gpu::RenderState::ShadeMode, gpu::kShadeGouraud);
    // The arguments give min index 0, 9 vertices, 12 primitives and 16-bit indices.
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 0, 9, 12, strip,
                                              Format::Index16, grid.data(), sizeof grid[0]),
              Result::Ok);
    std::vector<std::uint32_t> indexed = Read(a);
    std::vector<gpu::ColorVertex> list;
    // Each window of three indices is a strip triangle. Those with a repeated index are the
    // zero-area joints and are skipped, leaving 8 triangles, two per cell.
    for (int i = 0; i + 2 < 14; ++i) {
        std::uint16_t t[3] = {strip[i], strip[i + 1], strip[i + 2]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
        for (std::uint16_t k : t) list.push_back(grid[k]);
    }
    gpu::SurfaceId b = Target(6, 4);
    ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList,
                                       std::uint32_t(list.size() / 3), list.data(), sizeof list[0]),
              Result::Ok);
    // Both paths have to hit the same pixels with the same interpolated colours.
    EXPECT_EQ(indexed, Read(b));
    // Only the pixel at the black vertex interpolates to exact black. Any more would mean some
    // pixel got no triangle at all.
    EXPECT_EQ(std::count(indexed.begin(), indexed.end(), kBlack), 1);  // only the black corner
    // Indices outside the stated range are refused.
    const std::uint16_t bad[] = {0, 1, 9};
    // Index 9 falls outside the 9 vertices starting at min index 0, so the call must fail rather
    // than read past the array.
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, 9, 1, bad,
                                              Format::Index16, grid.data(), sizeof grid[0]),
              Result::InvalidCall);
}

TEST_F(GlDeviceTest, DrawLargerThanTheStreamBufferIsDrawnWhole) {
    gpu::SurfaceId rt = Target(4, 1);
    DiffuseOnly();
    device_->SetFVF(gpu::kFvfColorVertex);
    // Each ColorVertex is five 4-byte values, so 300 000 vertices take 6 000 000 bytes. Only the
    // last one is drawn away from pixel 0.
    std::vector<gpu::ColorVertex> points(300000, gpu::ColorVertex{0, 0, 0, 1, 0xFFFF0000});
    points.back() = {3, 0, 0, 1, 0xFF00FF00};  // 6 MB of vertices; the last one counts
    ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::PointList, std::uint32_t(points.size()),
                                       points.data(), sizeof points[0]),
              Result::Ok);
    std::vector<std::uint32_t> px = Read(rt);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    // Green at pixel 3 shows the final vertex was drawn, so the draw was not cut short at any
    // buffer limit.
    EXPECT_EQ(px[3], 0xFF00FF00u);
}

TEST_F(GlDeviceTest, BlockFormatsLockWholeBlocks) {
    if (device_->CheckDeviceFormat(Format::X8R8G8B8, 0, gpu::ResourceType::Texture, Format::DXT5) !=
        Result::Ok)
        QV_SKIP_LACKING("s3tc", "no S3TC on this GL");
    gpu::TextureId tex;
    // A 6 × 6 DXT5 level is 2 × 2 blocks of 16 bytes each, with the right and bottom blocks only
    // partly used.
    ASSERT_EQ(device_->CreateTexture(6, 6, 1, 0, Format::DXT5, gpu::Pool::Managed, tex),
              Result::Ok);
    gpu::LockedRect lr;
    // Each rectangle ends mid-block without reaching the level's edge: right 2, left 2 and bottom
    // 5.
    const gpu::Rect refused[] = {{0, 0, 2, 4}, {2, 0, 6, 4}, {0, 0, 4, 5}};
    for (const gpu::Rect& r : refused)
        EXPECT_EQ(device_->LockRect(tex, 0, lr, &r, 0), Result::InvalidCall)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    gpu::Rect edge = {4, 4, 6, 6};  // the level's own edge ends a partial block
    ASSERT_EQ(device_->LockRect(tex, 0, lr, &edge, 0), Result::Ok);
    // A block row is two 16-byte blocks wide, so the pitch is 32.
    EXPECT_EQ(lr.pitch, 32);
    EXPECT_EQ(device_->UnlockRect(tex, 0), Result::Ok);
    // Copies move whole blocks too: a part ending inside a block of the destination is refused,
    // one ending on the source's own edge only where that is the destination's edge as well.
    gpu::TextureId sys, dst;
    ASSERT_EQ(device_->CreateTexture(6, 6, 1, 0, Format::DXT5, gpu::Pool::SystemMem, sys),
              Result::Ok);
    // The destination is 10 × 8, which is 3 × 2 blocks, so its edge lies at x 10 and y 8.
    ASSERT_EQ(device_->CreateTexture(10, 8, 1, 0, Format::DXT5, gpu::Pool::Default, dst),
              Result::Ok);
    gpu::SurfaceId from, to;
    device_->GetSurfaceLevel(sys, 0, from);
    device_->GetSurfaceLevel(dst, 0, to);
    const gpu::Rect whole = {0, 0, 6, 6}, block = {4, 0, 6, 4};
    const gpu::Point origin = {0, 0}, right = {8, 4};
    // The whole source ends at x 6, y 6, which is inside the destination's second block column and
    // row, so the copy is refused.
    EXPECT_EQ(device_->UpdateSurface(from, &whole, to, &origin), Result::InvalidCall);
    // The block {4, 0, 6, 4} ends on the source edge at x 6. Placed at (8, 4), it ends at x 10, y
    // 8, the destination's own edge, so the copy is accepted.
    EXPECT_EQ(device_->UpdateSurface(from, &block, to, &right), Result::Ok);
    // The same block placed at the origin ends at x 2, inside a destination block, so the copy is
    // refused.
    EXPECT_EQ(device_->UpdateSurface(from, &block, to, &origin), Result::InvalidCall);
    device_->Release(sys);
    device_->Release(dst);
}

TEST_F(GlDeviceTest, ReleasedTargetStaysUsableUntilReplaced) {
    gpu::TextureId tex;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, gpu::kUsageRenderTarget, Format::A8R8G8B8,
                                     gpu::Pool::Default, tex),
              Result::Ok);
    gpu::SurfaceId level, rt, bb;
    device_->GetSurfaceLevel(tex, 0, level);
    ASSERT_EQ(device_->SetRenderTarget(0, level), Result::Ok);
    // The texture is released while its level is still bound as the render target.
    device_->Release(tex);
    // Clearing must still work, because the bound target keeps the level alive.
    EXPECT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget, 0xFF112233, 1, 0), Result::Ok);
    // Index 5 is pixel (1, 1) of the 4 × 4 level.
    EXPECT_EQ(Read(level)[5], 0xFF112233u);
    device_->GetBackBuffer(bb);
    // Once the back buffer replaces the level as render target, the level is expected to be gone.
    // GetSurfaceDesc on it then fails.
    ASSERT_EQ(device_->SetRenderTarget(0, bb), Result::Ok);
    gpu::SurfaceDesc d;
    EXPECT_EQ(device_->GetSurfaceDesc(level, d), Result::InvalidCall);
    // The same for a render-target surface.
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, Format::A8R8G8B8, false, rt), Result::Ok);
    device_->SetRenderTarget(0, rt);
    device_->Release(rt);
    // While still bound, the released render target can still be queried.
    EXPECT_EQ(device_->GetSurfaceDesc(rt, d), Result::Ok);
    device_->SetRenderTarget(0, bb);
    // After the back buffer takes its place, the surface id is no longer valid.
    EXPECT_EQ(device_->GetSurfaceDesc(rt, d), Result::InvalidCall);
}

}  // namespace

namespace {

// Sizes and rectangles from a caller's arithmetic are checked before anything is allocated or
// computed from them; a refused reset leaves the device as it was.
TEST_F(GlDeviceTest, BadSizesAndRectanglesAreRefused) {
    gpu::TextureId tex;
    gpu::SurfaceId s;
    // Each creation is refused for one size that is out of range: one past the maximum edge, a
    // height of 2^30, a zero width, and a height of 0xFFFFFFFF.
    EXPECT_EQ(device_->CreateTexture(gpu::kMaxSurfaceEdge + 1, 1, 1, 0, Format::A8R8G8B8,
                                     gpu::Pool::SystemMem, tex),
              Result::InvalidCall);
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(1, 1u << 30, Format::A8R8G8B8,
                                                   gpu::Pool::SystemMem, s),
              Result::InvalidCall);
    EXPECT_EQ(device_->CreateRenderTarget(0, 4, Format::A8R8G8B8, false, s), Result::InvalidCall);
    EXPECT_EQ(device_->CreateDepthStencilSurface(4, 0xFFFFFFFFu, Format::D16, true, s),
              Result::InvalidCall);

    gpu::SurfaceId sys, rt;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(4, 4, Format::A8R8G8B8, gpu::Pool::SystemMem, sys),
        Result::Ok);
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, Format::A8R8G8B8, false, rt), Result::Ok);
    const gpu::Rect whole = {0, 0, 4, 4};
    // `far` plus the rectangle's width of 4 overflows int32, and `before` starts left of the
    // destination. Both must be refused.
    const gpu::Point far = {INT32_MAX - 1, INT32_MAX - 1}, before = {-2, 0};
    EXPECT_EQ(device_->UpdateSurface(sys, &whole, rt, &far), Result::InvalidCall);
    EXPECT_EQ(device_->UpdateSurface(sys, &whole, rt, &before), Result::InvalidCall);
    // right − left here does not fit in int32, so the width computation itself would overflow.
    const gpu::Rect wide = {INT32_MIN, 0, INT32_MAX, 1};
    EXPECT_EQ(device_->UpdateSurface(sys, &wide, rt, nullptr), Result::InvalidCall);
    EXPECT_EQ(device_->StretchRect(rt, &wide, rt, nullptr, gpu::TextureFilter::None),
              Result::InvalidCall);
    device_->Release(sys);
    device_->Release(rt);

    gpu::PresentParams params;
    // A zero width must be refused.
    params.backBufferWidth = 0;
    params.backBufferHeight = 48;
    EXPECT_EQ(device_->Reset(params), Result::InvalidCall);
    // Double the maximum edge must be refused as well.
    params.backBufferWidth = gpu::kMaxSurfaceEdge * 2;
    EXPECT_EQ(device_->Reset(params), Result::InvalidCall);
    gpu::SurfaceId bb;
    ASSERT_EQ(device_->GetBackBuffer(bb), Result::Ok);
    ASSERT_EQ(device_->SetRenderTarget(0, bb), Result::Ok);
    ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget, 0xFF336699, 1, 0), Result::Ok);
    // Index 64·48 − 1 exists only if the back buffer is still 64 × 48, so a successful read there
    // shows the refused resets left the buffer as it was.
    EXPECT_EQ(Read(bb)[64 * 48 - 1], 0xFF336699u);
}

}  // namespace

namespace {

TEST_F(GlDeviceTest, FormatsWithoutAPixelLayoutAreRefused) {
    // These formats are not accepted as textures, and neither creation path accepts them.
    for (Format f : {Format::R8G8B8, Format::X4R4G4B4, Format::A8B8G8R8, Format::P8}) {
        EXPECT_EQ(device_->CheckDeviceFormat(Format::X8R8G8B8, 0, gpu::ResourceType::Texture, f),
                  Result::NotAvailable)
            << "format " << std::uint32_t(f);
        gpu::TextureId tex;
        gpu::SurfaceId s;
        EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, f, gpu::Pool::Managed, tex),
                  Result::InvalidCall);
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(4, 4, f, gpu::Pool::SystemMem, s),
                  Result::InvalidCall);
    }
}

}  // namespace
}  // namespace gpu_gl_surfaces_test
