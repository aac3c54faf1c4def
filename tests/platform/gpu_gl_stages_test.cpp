// The texture-stage configurations, blend states and alpha tests the drawing path uses, drawn
// on the OpenGL device and compared with a reference of Direct3D 9's texture-stage arithmetic
// written here. Channels are compared as bytes: exact where the reference is a whole 8-bit
// value (factors 0 and 255, selections, point-sampled texels), within 1 elsewhere.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gl_device.h"
#include "tests/platform/gpu_gl_fixture.h"

namespace gpu_gl_stages_test {
namespace {

using namespace gputest;

// ---- Reference ----------------------------------------------------------------------------

struct Rgba {
    float c[4];  // r, g, b, a in 0..1
};

Rgba FromArgb(std::uint32_t v) {
    return {{float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f,
             float(v & 255) / 255.0f, float(v >> 24) / 255.0f}};
}

struct StageSetup {
    std::uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    int texture;  // 0 image, 1 blend image, -1 none
    std::uint32_t texCoordIndex;
};

struct Inputs {
    Rgba diffuse, specular, factor;
    Rgba texel[2];  // what stage textures 0 (image) and 1 (blend) give at this pixel
};

float Arg(std::uint32_t arg, int ch, const Inputs& in, const Rgba& current, const Rgba& tex) {
    const Rgba* src = &current;
    switch (arg & gpu::kArgSelectMask) {
        case gpu::kArgDiffuse:
            src = &in.diffuse;
            break;
        case gpu::kArgCurrent:
            src = &current;
            break;
        case gpu::kArgTexture:
            src = &tex;
            break;
        case gpu::kArgTFactor:
            src = &in.factor;
            break;
        case gpu::kArgSpecular:
            src = &in.specular;
            break;
    }
    float v = src->c[ch];
    return arg & gpu::kArgComplement ? 1.0f - v : v;
}

float Op(std::uint32_t op, float a1, float a2, const Inputs& in, const Rgba& current) {
    float r = 0;
    switch (op) {
        case gpu::kOpSelectArg1:
            r = a1;
            break;
        case gpu::kOpSelectArg2:
            r = a2;
            break;
        case gpu::kOpModulate:
            r = a1 * a2;
            break;
        case gpu::kOpModulate2x:
            r = a1 * a2 * 2;
            break;
        case gpu::kOpModulate4x:
            r = a1 * a2 * 4;
            break;
        case gpu::kOpAdd:
            r = a1 + a2;
            break;
        case gpu::kOpSubtract:
            r = a1 - a2;
            break;
        case gpu::kOpBlendDiffuseAlpha:
            r = a1 * in.diffuse.c[3] + a2 * (1 - in.diffuse.c[3]);
            break;
        case gpu::kOpBlendCurrentAlpha:
            r = a1 * current.c[3] + a2 * (1 - current.c[3]);
            break;
    }
    return std::clamp(r, 0.0f, 1.0f);
}

Rgba Evaluate(const std::vector<StageSetup>& stages, const Inputs& in) {
    Rgba current = in.diffuse;
    for (const StageSetup& s : stages) {
        if (s.colorOp == gpu::kOpDisable) break;
        Rgba tex = s.texture >= 0 ? in.texel[s.texture] : Rgba{{0, 0, 0, 1}};
        Rgba next;
        for (int ch = 0; ch < 3; ++ch)
            next.c[ch] = Op(s.colorOp, Arg(s.colorArg1, ch, in, current, tex),
                            Arg(s.colorArg2, ch, in, current, tex), in, current);
        next.c[3] = Op(s.alphaOp, Arg(s.alphaArg1, 3, in, current, tex),
                       Arg(s.alphaArg2, 3, in, current, tex), in, current);
        current = next;
    }
    return current;
}

// A pixel value of a colour format as channels in 0..1; a format without alpha reads alpha 1.
Rgba Decode(gpu::Format f, std::uint32_t value) {
    gpu::ChannelWidths w = gpu::ChannelWidthsOf(f);
    const int widths[4] = {w.r, w.g, w.b, w.a}, shifts[4] = {w.g + w.b, w.b, 0, w.r + w.g + w.b};
    Rgba out;
    for (int ch = 0; ch < 4; ++ch) {
        std::uint32_t max = (1u << widths[ch]) - 1;
        out.c[ch] = widths[ch] ? float((value >> shifts[ch]) & max) / float(max) : 1.0f;
    }
    return out;
}

// Every channel of a drawn pixel of the format against the reference, in steps of the
// channel's width: exact where the reference lands on a step, within one step elsewhere.
::testing::AssertionResult MatchesIn(gpu::Format f, std::uint32_t got, const Rgba& want,
                                     bool alpha = true) {
    gpu::ChannelWidths w = gpu::ChannelWidthsOf(f);
    const int widths[4] = {w.r, w.g, w.b, w.a};
    Rgba have = Decode(f, got);
    for (int ch = 0; ch < (alpha ? 4 : 3); ++ch) {
        if (widths[ch] == 0) continue;
        float steps = float((1u << widths[ch]) - 1);
        float g = have.c[ch] * steps, v = want.c[ch] * steps;
        bool whole = std::fabs(v - std::round(v)) < 1e-3f;
        float allowed = whole ? 0.01f : 1.0f;
        if (std::fabs(g - v) > allowed)
            return ::testing::AssertionFailure()
                   << "channel "
                   << "rgba"[ch] << ": got " << g << ", want " << v << " of " << steps
                   << " (pixel 0x" << std::hex << got << ")";
    }
    return ::testing::AssertionSuccess();
}

// Every channel of a drawn 0xAARRGGBB pixel against the reference.
::testing::AssertionResult Matches(std::uint32_t got, const Rgba& want, bool alpha = true) {
    return MatchesIn(gpu::Format::A8R8G8B8, got, want, alpha);
}

// ---- Stage configurations ------------------------------------------------------------------

using gpu::kArgComplement;
using gpu::kArgCurrent;
using gpu::kArgDiffuse;
using gpu::kArgSpecular;
using gpu::kArgTexture;
using gpu::kArgTFactor;
using gpu::kOpAdd;
using gpu::kOpBlendCurrentAlpha;
using gpu::kOpBlendDiffuseAlpha;
using gpu::kOpDisable;
using gpu::kOpModulate;
using gpu::kOpModulate2x;
using gpu::kOpModulate4x;
using gpu::kOpSelectArg1;
using gpu::kOpSelectArg2;
using gpu::kOpSubtract;

constexpr StageSetup kEnd = {kOpDisable,  kArgTexture, kArgCurrent, kOpDisable,
                             kArgTexture, kArgCurrent, -1,          0};

struct StageCase {
    std::string name;
    int vertexType;  // 0 colour only, 1 one coordinate set, 2 two sets and a specular colour
    std::uint32_t factor;
    std::vector<StageSetup> stages;
};

// The configurations of the blend-state code: without texture (colour kinds 0-2), with an image
// texture (bright and parameter flags, transparency cases, inverted colour, weighted multiply),
// and with a blend image (soft and hard borders, image alpha, the specular stage).
std::vector<StageCase> StageCases() {
    const std::uint32_t T = kArgTexture, D = kArgDiffuse, C = kArgCurrent, F = kArgTFactor;
    return {
        {"plain colour", 1, 0xFFFFFFFF, {{kOpSelectArg1, D, C, kOpSelectArg1, D, C, -1, 0}, kEnd}},
        {"weighted multiply colour",
         1,
         0xFFFFFFFF,
         {{kOpBlendDiffuseAlpha, D, F, kOpSelectArg1, D, C, -1, 0}, kEnd}},
        {"inverted colour",
         1,
         0xFFFFFFFF,
         {{kOpSelectArg1, D | kArgComplement, C, kOpSelectArg1, D, C, -1, 0}, kEnd}},
        {"texture, diffuse alpha",
         1,
         0xFFFFFFFF,
         {{kOpSelectArg1, T, D, kOpSelectArg2, T, D, 0, 0}, kEnd}},
        {"texture with its alpha",
         1,
         0xFFFFFFFF,
         {{kOpSelectArg1, T, D, kOpSelectArg1, T, D, 0, 0}, kEnd}},
        {"bright texture, parameter alpha",
         1,
         0xFFFFFFFF,
         {{kOpModulate, T, D, kOpModulate, T, D, 0, 0}, kEnd}},
        {"inverted texture",
         1,
         0xFFFFFFFF,
         {{kOpModulate, T | kArgComplement, D, kOpSelectArg1, T, D, 0, 0}, kEnd}},
        {"weighted multiply texture",
         1,
         0xFFFFFFFF,
         {{kOpModulate, T, D, kOpModulate, T, D, 0, 0},
          {kOpBlendCurrentAlpha, C, F, kOpSelectArg1, C, C, -1, 1},
          kEnd}},
        {"blend image soft border",
         2,
         0x40FFFFFF,
         {{kOpSelectArg2, T, D, kOpAdd, T, F, 1, 0},
          {kOpSelectArg1, T, D, kOpModulate, C, D, 0, 1},
          kEnd}},
        {"blend image subtract, bright",
         2,
         0xA0FFFFFF,
         {{kOpSelectArg2, T, D, kOpSubtract, T, F, 1, 0},
          {kOpModulate, T, D, kOpModulate4x, D, C, 0, 1},
          kEnd}},
        {"blend image, image alpha",
         2,
         0x20FFFFFF,
         {{kOpSelectArg2, T, D, kOpAdd, T, F, 1, 0},
          {kOpSelectArg1, C, C, kOpModulate, kArgSpecular, C, -1, 1},
          {kOpSelectArg1, T, D, kOpModulate, T, C, 0, 1},
          {kOpSelectArg1, C, C, kOpModulate, D, C, -1, 0},
          kEnd}},
        {"blend image, one-bit alpha, 2x",
         2,
         0x00FFFFFF,
         {{kOpSelectArg2, T, D, kOpAdd, T, F, 1, 0},
          {kOpModulate, T, D, kOpModulate2x, T, C, 0, 1},
          {kOpSelectArg1, C, C, kOpModulate, D, C, -1, 1},
          kEnd}},
    };
}

// Draws each case into a 2 x 2 target, every pixel on its own texel of the image (stage
// texture 0) and the blend image (1), and compares with the reference.
class GlDeviceStagesTest : public GlDeviceTest {
protected:
    void Check(const std::vector<StageCase>& cases) {
        // Four texels per texture; each target pixel samples one of them (point sampling).
        const std::vector<std::uint32_t> image = {0xFF204080, 0x80FFFFFF, 0x00C01020, 0xC0000000};
        const std::vector<std::uint32_t> blend = {0x10000000, 0x80000000, 0xF0000000, 0xFF000000};
        const std::uint32_t diffuse = 0xB0C08040, specular = 0x60FFFFFF;
        gpu::TextureId imageTexture = Texture(2, 2, image);
        gpu::TextureId blendTexture = Texture(2, 2, blend);
        device_->SetRenderState(gpu::RenderState::SpecularEnable, 0);

        for (const StageCase& c : cases) {
            SCOPED_TRACE(c.name);
            gpu::SurfaceId rt = Target(2, 2);
            for (int s = 0; s < gpu::kStageCount; ++s) {
                const StageSetup& st = s < int(c.stages.size()) ? c.stages[s] : kEnd;
                SetStage(s, st.colorOp, st.colorArg1, st.colorArg2, st.alphaOp, st.alphaArg1,
                         st.alphaArg2);
                device_->SetTextureStageState(s, gpu::StageState::TexCoordIndex, st.texCoordIndex);
                device_->SetTexture(s, st.texture == 0   ? imageTexture
                                       : st.texture == 1 ? blendTexture
                                                         : gpu::TextureId::None);
                PointClamp(s);
            }
            device_->SetRenderState(gpu::RenderState::TextureFactor, c.factor);
            if (c.vertexType == 2) {
                // Coordinate set 0 addresses the blend image, set 1 the image, as the drawing
                // path lays them out.
                device_->SetFVF(gpu::kFvfBlendVertex);
                gpu::BlendVertex v[4] = {{-0.5f, -0.5f, 0, 1, diffuse, specular, 0, 0, 0, 0},
                                         {1.5f, -0.5f, 0, 1, diffuse, specular, 1, 0, 1, 0},
                                         {-0.5f, 1.5f, 0, 1, diffuse, specular, 0, 1, 0, 1},
                                         {1.5f, 1.5f, 0, 1, diffuse, specular, 1, 1, 1, 1}};
                ASSERT_EQ(
                    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]),
                    Result::Ok);
            } else if (c.vertexType == 1) {
                TexQuad(0, 0, 2, 2, diffuse);
            } else {
                device_->SetFVF(gpu::kFvfColorVertex);
                gpu::ColorVertex v[4] = {{-0.5f, -0.5f, 0, 1, diffuse},
                                         {1.5f, -0.5f, 0, 1, diffuse},
                                         {-0.5f, 1.5f, 0, 1, diffuse},
                                         {1.5f, 1.5f, 0, 1, diffuse}};
                ASSERT_EQ(
                    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]),
                    Result::Ok);
            }
            std::vector<std::uint32_t> px = Read(rt);
            for (int p = 0; p < 4; ++p) {
                Inputs in = {FromArgb(diffuse),
                             c.vertexType == 2 ? FromArgb(specular) : Rgba{{0, 0, 0, 0}},
                             FromArgb(c.factor),
                             {FromArgb(image[p]), FromArgb(blend[p])}};
                EXPECT_TRUE(Matches(px[p], Evaluate(c.stages, in))) << "pixel " << p;
            }
            device_->Release(rt);
        }
        device_->Release(imageTexture);
        device_->Release(blendTexture);
    }
};

TEST_F(GlDeviceStagesTest, TextureStageConfigurationsMatchTheReference) {
    Check(StageCases());
}

// The drawing path's blend-state code builds its stages from a few inputs; every combination it
// can produce is built here the same way and drawn.
//
// Without a texture: colour kind 0 (plain), 1 (multiply weighted by alpha), 2 (inverted).
// With an image texture: colour kind, bright flag (colour times diffuse), parameter flag (alpha
// times diffuse), transparency case t (0 none, 1 image alpha, 2 one-bit alpha or depth test).
// With a blend image: t, parameter flag, bright flag, and the border: a hard edge (factor alpha
// 0) or a soft edge of range r at parameter p, which picks stage 1's alpha scale M (4, 2, 1) and
// whether stage 0 adds or subtracts the factor alpha.
std::vector<StageCase> BlendStateCodeCases() {
    const std::uint32_t T = kArgTexture, D = kArgDiffuse, C = kArgCurrent, F = kArgTFactor,
                        S = kArgSpecular;
    std::vector<StageCase> cases;
    for (int kind = 0; kind < 3; ++kind) {
        StageSetup s0 = {kOpSelectArg1, D, C, kOpSelectArg1, D, C, -1, 0};
        if (kind == 1) s0.colorOp = kOpBlendDiffuseAlpha, s0.colorArg2 = F;
        if (kind == 2) s0.colorArg1 = D | kArgComplement;
        cases.push_back({"no texture, kind " + std::to_string(kind), 0, 0xFFFFFFFF, {s0, kEnd}});
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int bright = 0; bright < 2; ++bright)
            for (int param = 0; param < 2; ++param)
                for (int t = 0; t < 3; ++t) {
                    std::uint32_t image = kind == 2 ? T | kArgComplement : T;
                    StageSetup s0 = {bright ? kOpModulate : kOpSelectArg1, image, D, 0, T, D, 0, 0};
                    s0.alphaOp = t == 0 ? kOpSelectArg2 : param ? kOpModulate : kOpSelectArg1;
                    std::vector<StageSetup> stages = {s0};
                    if (kind == 1)
                        stages.push_back({kOpBlendCurrentAlpha, C, F, kOpSelectArg1, C, C, -1, 1});
                    stages.push_back(kEnd);
                    cases.push_back({"texture, kind " + std::to_string(kind) + " bright " +
                                         std::to_string(bright) + " param " +
                                         std::to_string(param) + " t " + std::to_string(t),
                                     1, 0xFFFFFFFF, stages});
                }
    struct Border {
        int p, r;  // parameter and range; r below 2 is the hard edge
    };
    for (Border border :
         {Border{0, 0}, Border{200, 40}, Border{20, 100}, Border{100, 200}, Border{240, 255}})
        for (int t = 0; t < 3; ++t)
            for (int param = 0; param < 2; ++param)
                for (int bright = 0; bright < 2; ++bright) {
                    std::uint32_t stage0Alpha = kOpAdd, scaled = kOpModulate, factorAlpha = 0;
                    if (border.r >= 2) {
                        int m = border.r <= 64 ? 4 : border.r <= 128 ? 2 : 1;
                        int s = m == 4   ? 1280
                                : m == 2 ? 768
                                         : 512,
                            h = m == 4   ? 1024
                                : m == 2 ? 512
                                         : 256;
                        int d = s - border.p * s / 255;
                        scaled = m == 4 ? kOpModulate4x : m == 2 ? kOpModulate2x : kOpModulate;
                        if (d < h) {
                            stage0Alpha = kOpSubtract;
                            factorAlpha = std::uint32_t(255 - d * 255 / h);
                        } else {
                            factorAlpha = std::uint32_t((d - h) *
                                                        (m == 4   ? 64
                                                         : m == 2 ? 128
                                                                  : 255) /
                                                        256);
                        }
                    }
                    StageSetup image = {
                        bright ? kOpModulate : kOpSelectArg1, T, D, kOpModulate, T, C, 0, 1};
                    std::vector<StageSetup> stages = {
                        {kOpSelectArg2, T, D, stage0Alpha, T, F, 1, 0}};
                    if (t == 0) {
                        image.alphaArg1 = param ? D : C;
                        image.alphaArg2 = param ? C : D;
                        stages.push_back(image);
                    } else if (t == 1) {
                        stages.push_back({kOpSelectArg1, C, C, kOpModulate, S, C, -1, 1});
                        stages.push_back(image);
                        if (param)
                            stages.push_back({kOpSelectArg1, C, C, kOpModulate, D, C, -1, 0});
                    } else {
                        stages.push_back(image);
                        if (param)
                            stages.push_back({kOpSelectArg1, C, C, kOpModulate, D, C, -1, 1});
                    }
                    stages[1].alphaOp =
                        stages[1].alphaOp == kOpModulate ? scaled : stages[1].alphaOp;
                    stages.push_back(kEnd);
                    cases.push_back({"blend image, p " + std::to_string(border.p) + " r " +
                                         std::to_string(border.r) + " t " + std::to_string(t) +
                                         " param " + std::to_string(param) + " bright " +
                                         std::to_string(bright),
                                     2, factorAlpha << 24 | 0xFFFFFFu, stages});
                }
    return cases;
}

TEST_F(GlDeviceStagesTest, EveryConfigurationOfTheBlendStateCodeMatchesTheReference) {
    std::vector<StageCase> cases = BlendStateCodeCases();
    EXPECT_EQ(cases.size(), 3u + 36u + 60u);
    Check(cases);
}

// ---- Blend states -----------------------------------------------------------------------------

float Factor(std::uint32_t f, const Rgba& src, const Rgba& dst, int ch) {
    switch (f) {
        case gpu::kBlendZero:
            return 0;
        case gpu::kBlendOne:
            return 1;
        case gpu::kBlendSrcColor:
            return src.c[ch];
        case gpu::kBlendInvSrcColor:
            return 1 - src.c[ch];
        case gpu::kBlendSrcAlpha:
            return src.c[3];
        case gpu::kBlendInvSrcAlpha:
            return 1 - src.c[3];
        case gpu::kBlendDestAlpha:
            return dst.c[3];
        case gpu::kBlendInvDestAlpha:
            return 1 - dst.c[3];
        case gpu::kBlendDestColor:
            return dst.c[ch];
        case gpu::kBlendInvDestColor:
            return 1 - dst.c[ch];
    }
    return 1;
}

struct BlendCase {
    std::uint32_t src, dst, op;
};

TEST_F(GlDeviceTest, BlendStatesMatchTheReference) {
    using namespace gpu;
    // The factor and operation rows of the blend modes (alpha, add, subtract by inversion and by
    // reverse subtraction, multiply, destination kept, weighted forms).
    const BlendCase cases[] = {
        {kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd},
        {kBlendSrcAlpha, kBlendOne, kBlendOpAdd},
        {kBlendInvDestColor, kBlendZero, kBlendOpAdd},
        {kBlendZero, kBlendSrcColor, kBlendOpAdd},
        {kBlendZero, kBlendOne, kBlendOpAdd},
        {kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract},
        {kBlendOne, kBlendZero, kBlendOpAdd},
        {kBlendDestAlpha, kBlendInvDestAlpha, kBlendOpAdd},
        {kBlendOne, kBlendOne, kBlendOpSubtract},
    };
    const std::uint32_t sources[] = {0x80FF8020, 0xFFFFFFFF, 0x00402010, 0x40C0C0C0};
    const std::uint32_t destination = 0x6040A0FF;
    // The 32-bit targets, the 16-bit back buffers and draw targets, the 16-bit target with alpha.
    for (Format target :
         {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5, Format::A4R4G4B4}) {
        for (const BlendCase& c : cases) {
            gpu::SurfaceId rt = Target(4, 1, target, destination);
            DiffuseOnly();
            device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
            device_->SetRenderState(RenderState::SrcBlend, c.src);
            device_->SetRenderState(RenderState::DestBlend, c.dst);
            device_->SetRenderState(RenderState::BlendOp, c.op);
            for (int i = 0; i < 4; ++i) Box(float(i), 0, float(i + 1), 1, sources[i]);
            std::vector<std::uint8_t> bytes = ReadBytes(rt);
            std::uint32_t bpp = BytesPerPixel(target);
            // The destination as the target holds it (cut to its channels, unused alpha set).
            Rgba dst = Decode(target, PackColor(target, destination));
            for (int i = 0; i < 4; ++i) {
                Rgba src = FromArgb(sources[i]), want;
                for (int ch = 0; ch < 4; ++ch) {
                    float s = src.c[ch] * Factor(c.src, src, dst, ch);
                    float d = dst.c[ch] * Factor(c.dst, src, dst, ch);
                    float r = c.op == kBlendOpRevSubtract ? d - s
                              : c.op == kBlendOpSubtract  ? s - d
                                                          : s + d;
                    want.c[ch] = std::clamp(r, 0.0f, 1.0f);
                }
                if (UnusedBits(target)) want.c[3] = 1;  // the unused bits stay set
                std::uint32_t got = 0;
                std::memcpy(&got, &bytes[i * bpp], bpp);
                EXPECT_TRUE(MatchesIn(target, got, want))
                    << "src " << c.src << " dst " << c.dst << " op " << c.op << " pixel " << i
                    << " format " << std::uint32_t(target);
            }
            device_->Release(rt);
        }
    }
}

TEST_F(GlDeviceTest, BlendingOffWritesTheSourceUnchanged) {
    gpu::SurfaceId rt = Target(2, 1, gpu::Format::A8R8G8B8, 0xFF123456);
    DiffuseOnly();
    device_->SetRenderState(gpu::RenderState::SrcBlend, gpu::kBlendSrcAlpha);
    device_->SetRenderState(gpu::RenderState::DestBlend, gpu::kBlendInvSrcAlpha);
    Box(0, 0, 1, 1, 0x40FF8000);
    EXPECT_EQ(Read(rt)[0], 0x40FF8000u);
    EXPECT_EQ(Read(rt)[1], 0xFF123456u);
}

// ---- Alpha test ------------------------------------------------------------------------------

TEST_F(GlDeviceTest, AlphaTestComparesWholeAlphaValues) {
    using namespace gpu;
    struct AlphaCase {
        std::uint32_t func, ref;
        std::uint8_t alpha;
        bool drawn;
    };
    const AlphaCase cases[] = {
        {kCmpGreater, 16, 16, false},        {kCmpGreater, 16, 17, true},
        {kCmpGreater, 0, 0, false},          {kCmpGreater, 0, 1, true},
        {kCmpGreaterEqual, 128, 127, false}, {kCmpGreaterEqual, 128, 128, true},
        {kCmpGreaterEqual, 1, 0, false},     {kCmpGreaterEqual, 255, 255, true},
        {kCmpLess, 100, 99, true},           {kCmpLess, 100, 100, false},
        {kCmpEqual, 77, 77, true},           {kCmpNotEqual, 77, 77, false},
        {kCmpNever, 0, 255, false},          {kCmpAlways, 255, 0, true},
    };
    for (const AlphaCase& c : cases) {
        gpu::SurfaceId rt = Target(1, 1);
        DiffuseOnly();
        device_->SetRenderState(RenderState::AlphaTestEnable, 1);
        device_->SetRenderState(RenderState::AlphaFunc, c.func);
        device_->SetRenderState(RenderState::AlphaRef, c.ref);
        Box(0, 0, 1, 1, std::uint32_t(c.alpha) << 24 | 0xFFFFFF);
        std::uint32_t want = c.drawn ? std::uint32_t(c.alpha) << 24 | 0xFFFFFF : kBlack;
        EXPECT_EQ(Read(rt)[0], want)
            << "func " << c.func << " ref " << c.ref << " alpha " << int(c.alpha);
        device_->Release(rt);
    }
}

TEST_F(GlDeviceTest, AlphaTestAppliesToTexelAlpha) {
    // A one-bit-alpha image: transparent texels are skipped, the rest drawn without blending.
    gpu::TextureId t = Texture(2, 1, {0x00FF0000, 0xFF00FF00});
    gpu::SurfaceId rt = Target(2, 1, gpu::Format::A8R8G8B8, 0xFF0000FF);
    ShowTexture(t);
    device_->SetRenderState(gpu::RenderState::AlphaTestEnable, 1);
    device_->SetRenderState(gpu::RenderState::AlphaFunc, gpu::kCmpGreater);
    device_->SetRenderState(gpu::RenderState::AlphaRef, 16);
    TexQuad(0, 0, 2, 1, 0xFFFFFFFF);
    std::vector<std::uint32_t> px = Read(rt);
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[1], 0xFF00FF00u);
}

// ---- Specular -----------------------------------------------------------------------------

TEST_F(GlDeviceTest, SpecularIsAddedOnlyWhenEnabled) {
    for (std::uint32_t enable : {0u, 1u}) {
        gpu::SurfaceId rt = Target(1, 1);
        DiffuseOnly();
        device_->SetRenderState(gpu::RenderState::SpecularEnable, enable);
        device_->SetFVF(gpu::kFvfBlendVertex);
        std::uint32_t d = 0xFF404040, s = 0x00302010;
        gpu::BlendVertex v[4] = {{-0.5f, -0.5f, 0, 1, d, s, 0, 0, 0, 0},
                                 {0.5f, -0.5f, 0, 1, d, s, 0, 0, 0, 0},
                                 {-0.5f, 0.5f, 0, 1, d, s, 0, 0, 0, 0},
                                 {0.5f, 0.5f, 0, 1, d, s, 0, 0, 0, 0}};
        device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof v[0]);
        EXPECT_EQ(Read(rt)[0], enable ? 0xFF706050u : 0xFF404040u);
        device_->Release(rt);
    }
}

}  // namespace

namespace {

// The generated programs are kept by state key: equal states reuse a program, and stages after
// the first disabled one do not count.
TEST_F(GlDeviceTest, ProgramsAreCachedByStateKey) {
    auto& gl = static_cast<platform::gpu::gl::GlDevice&>(*device_);
    gpu::SurfaceId rt = Target(2, 1);
    DiffuseOnly();
    Box(0, 0, 1, 1, 0xFFFFFFFF);
    std::uint64_t builds = gl.ProgramBuilds();
    Box(1, 0, 2, 1, 0xFF00FF00);
    SetStage(2, gpu::kOpModulate, gpu::kArgTexture, gpu::kArgCurrent, gpu::kOpAdd, gpu::kArgDiffuse,
             gpu::kArgCurrent);  // beyond the disabled stage 1
    Box(1, 0, 2, 1, 0xFF00FF00);
    EXPECT_EQ(gl.ProgramBuilds(), builds);
    device_->SetRenderState(gpu::RenderState::AlphaTestEnable, 1);
    device_->SetRenderState(gpu::RenderState::AlphaFunc, gpu::kCmpGreater);
    Box(1, 0, 2, 1, 0xFF00FF00);
    EXPECT_EQ(gl.ProgramBuilds(), builds + 1);
    device_->SetRenderState(gpu::RenderState::AlphaRef, 99);  // a uniform, not a new program
    Box(1, 0, 2, 1, 0xFF00FF00);
    device_->SetRenderState(gpu::RenderState::AlphaTestEnable, 0);
    Box(1, 0, 2, 1, 0xFF00FF00);
    EXPECT_EQ(gl.ProgramBuilds(), builds + 1);
    EXPECT_EQ(Read(rt)[1], 0xFF00FF00u);
}

}  // namespace

namespace {

// Draws go to GL as runs: consecutive list draws whose states resolve alike make one GL draw,
// whatever setters ran between them; a change that alters the draw, or a strip, starts another.
TEST_F(GlDeviceTest, DrawsThatResolveAlikeShareOneGlDraw) {
    auto& gl = static_cast<platform::gpu::gl::GlDevice&>(*device_);
    gpu::SurfaceId rt = Target(6, 1);
    gpu::TextureId unused = Texture(1, 1, {0xFFFFFFFF});
    DiffuseOnly();
    const std::uint64_t before = gl.GlDrawCalls();
    Box(0, 0, 1, 1, 0xFFFF0000);
    Box(1, 0, 2, 1, 0xFF00FF00);
    device_->SetTexture(1, unused);  // stage 1 is disabled: nothing samples it
    device_->SetRenderState(gpu::RenderState::AlphaRef, 77);               // the alpha test is off
    device_->SetRenderState(gpu::RenderState::SrcBlend, gpu::kBlendZero);  // blending is off
    device_->SetRenderState(gpu::RenderState::ShadeMode, gpu::kShadeGouraud);
    Box(2, 0, 3, 1, 0xFF0000FF);  // Box sets flat shading back: the same state as before
    device_->SetRenderState(gpu::RenderState::AlphaBlendEnable, 1);
    device_->SetRenderState(gpu::RenderState::SrcBlend, gpu::kBlendOne);
    device_->SetRenderState(gpu::RenderState::DestBlend, gpu::kBlendOne);
    Box(3, 0, 4, 1, 0xFF404040);  // blending on: a run of its own
    const gpu::ColorVertex strip[4] = {{4, 0, 0, 1, 0xFF808080},
                                       {5, 0, 0, 1, 0xFF808080},
                                       {4, 1, 0, 1, 0xFF808080},
                                       {5, 1, 0, 1, 0xFF808080}};
    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, strip, sizeof strip[0]);
    const gpu::ColorVertex strip2[4] = {{5, 0, 0, 1, 0xFF202020},
                                        {6, 0, 0, 1, 0xFF202020},
                                        {5, 1, 0, 1, 0xFF202020},
                                        {6, 1, 0, 1, 0xFF202020}};
    device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, strip2, sizeof strip2[0]);
    const std::vector<std::uint32_t> px = Read(rt);
    EXPECT_EQ(gl.GlDrawCalls() - before, 4u);  // three boxes, one blended box, two strips
    const std::vector<std::uint32_t> expected = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                 0xFF404040, 0xFF808080, 0xFF202020};
    EXPECT_EQ(px, expected);
    device_->Release(unused);
    device_->Release(rt);
}

// A draw samples a texture as it was when the draw was made, even when the texture is
// rewritten or released before anything is read back.
TEST_F(GlDeviceTest, DrawsSampleTexturesAsTheyWereWhenDrawn) {
    gpu::SurfaceId rt = Target(3, 1);
    gpu::TextureId texture = Texture(1, 1, {0xFFFF0000});
    ShowTexture(texture);
    TexQuad(0, 0, 1, 1, 0xFFFFFFFF);
    gpu::LockedRect lr;
    ASSERT_EQ(device_->LockRect(texture, 0, lr, nullptr, 0), Result::Ok);
    const std::uint32_t green = 0xFF00FF00;
    std::memcpy(lr.bits, &green, 4);
    ASSERT_EQ(device_->UnlockRect(texture, 0), Result::Ok);
    TexQuad(1, 0, 2, 1, 0xFFFFFFFF);
    gpu::TextureId other = Texture(1, 1, {0xFF0000FF});
    device_->SetTexture(0, other);
    TexQuad(2, 0, 3, 1, 0xFFFFFFFF);
    device_->Release(other);
    device_->Release(texture);
    const std::vector<std::uint32_t> expected = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    EXPECT_EQ(Read(rt), expected);
    device_->Release(rt);
}

// Draws made before a change of render target land in the old target.
TEST_F(GlDeviceTest, DrawsLandInTheTargetTheyWereMadeFor) {
    gpu::SurfaceId second = Target(2, 1);
    gpu::SurfaceId first = Target(2, 1);
    DiffuseOnly();
    Box(0, 0, 1, 1, 0xFFFF0000);
    ASSERT_EQ(device_->SetRenderTarget(0, second), Result::Ok);
    Box(1, 0, 2, 1, 0xFF00FF00);
    EXPECT_EQ(Read(first), (std::vector<std::uint32_t>{0xFFFF0000, kBlack}));
    EXPECT_EQ(Read(second), (std::vector<std::uint32_t>{kBlack, 0xFF00FF00}));
    device_->Release(first);
    device_->Release(second);
}

}  // namespace
}  // namespace gpu_gl_stages_test
