// Image drawing on the OpenGL device (llvmpipe): every blend mode, image kind, bright colour,
// blend parameter and filter drawn onto a known background, read back and compared with a
// reference worked out here from the blend-mode rows (result = source x SRC op destination x
// DST), the stage arithmetic of the colour kinds and the alpha test, over the texels as the
// textures hold them. Also tiles meeting without gaps, and blend images' edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/blend_state.h"
#include "graphics/device/image_draw.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "softrender/blit_put.h"
#include "softrender/render_state.h"
#include "tests/graphics/image_draw_support.h"
#include "tests/graphics/screen_support.h"
#include "tests/support/process_per_test.h"

namespace image_draw_gl_test {
namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// A pixel of a packed A/X R G B format (channels from the top bits down), widened to 0..1.
Rgba Decode(gpu::Format format, std::uint32_t v) {
    // The shift starts at the sum of the red, green and blue widths, so alpha sits above them and
    // each later field is found by subtracting a width. For widths a=0, r=5, g=6, b=5, the shift
    // is 16: alpha is absent and becomes 1, red is at 11, green at 5 and blue at 0.
    const gpu::ChannelWidths w = gpu::ChannelWidthsOf(format);
    int shift = w.b + w.g + w.r;
    const auto take = [&](int bits, int at) {
        // max is a field of all ones, so a full field gives exactly 1.0 and 0 gives 0.0. For
        // example, 31 in a 5-bit field widens to 1.0.
        const std::uint32_t max = (1u << bits) - 1;
        return double((v >> at) & max) / double(max);
    };
    Rgba out;
    out.a = w.a ? take(w.a, shift) : 1.0;
    shift -= w.r;
    out.r = take(w.r, shift);
    shift -= w.g;
    out.g = take(w.g, shift);
    out.b = take(w.b, 0);
    return out;
}

// Blend factors and operations with the device's numbers.
double Factor(std::uint32_t f, double channel, double srcAlpha, const Rgba& src, const Rgba& dst,
              int ch) {
    // Index 0 takes red, index 1 takes green, and any other index takes blue. The alpha factors
    // use srcAlpha, not s.a, and any factor not listed gives 0.
    const double s = ch == 0 ? src.r : ch == 1 ? src.g : src.b;
    const double d = ch == 0 ? dst.r : ch == 1 ? dst.g : dst.b;
    (void)channel;
    switch (f) {
        case gpu::kBlendZero:
            return 0;
        case gpu::kBlendOne:
            return 1;
        case gpu::kBlendSrcColor:
            return s;
        case gpu::kBlendInvSrcColor:
            return 1 - s;
        case gpu::kBlendSrcAlpha:
            return srcAlpha;
        case gpu::kBlendInvSrcAlpha:
            return 1 - srcAlpha;
        case gpu::kBlendDestColor:
            return d;
        case gpu::kBlendInvDestColor:
            return 1 - d;
        default:
            return 0;
    }
}

// One row of the blend-mode table, as its meaning: factors (0 = the device keeps what it
// holds), colour kind, operation, blending.
struct ModeMeaning {
    // A factor of 0 here means the row sets no factor, and Expected then keeps the one in
    // Remembered.
    std::uint32_t dest, src;
    // 0 uses the texel colour as is, 1 lightens it towards white where alpha is low, and 2 inverts
    // its colour (see Expected).
    int kind;
    std::uint32_t op;
    // False means the row draws without blending, unless the image's own alpha switches alpha
    // blending on in Expected.
    bool blending;
};
// Indexed by blend mode 0 to 12. Rows 0 and 6 neither set factors nor blend. Row 7 blends with
// whatever factors earlier draws left held. Row 12 subtracts the source from the destination. Row
// 3 is what mode 3 falls back to when reverse subtraction is unavailable.
constexpr ModeMeaning kModes[13] = {
    {0, 0, 0, gpu::kBlendOpAdd, false},
    {gpu::kBlendInvSrcAlpha, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendZero, gpu::kBlendInvDestColor, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendSrcColor, gpu::kBlendZero, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpAdd, true},
    {0, 0, 0, gpu::kBlendOpAdd, false},
    {0, 0, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendZero, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendZero, gpu::kBlendInvDestColor, 0, gpu::kBlendOpAdd, true},
    {gpu::kBlendInvSrcAlpha, gpu::kBlendSrcAlpha, 2, gpu::kBlendOpAdd, true},
    {gpu::kBlendSrcColor, gpu::kBlendZero, 1, gpu::kBlendOpAdd, true},
    {gpu::kBlendOne, gpu::kBlendSrcAlpha, 0, gpu::kBlendOpRevSubtract, true},
};

// What one draw asks for.
struct Case {
    int mode;
    bool noBlendOp;  // mode 3 on a device without reverse subtraction
    int kind;        // 0 opaque, 1 keyed, 2 alpha
    // Nonzero asks for the image's transparency and is passed as the transparency flag of
    // DrawGraphD3D.
    int transparent;
    bool bright;
    // 0 to 255. In every mode but 0 this becomes the diffuse alpha parameter / 255.
    int parameter;
    // 0 is point sampling, and only then is the whole-pixel flag passed to the draw.
    int filter;
};

// Each 8-pixel image gets a 10-pixel cell, leaving a 2-pixel gap, and 64 cells fill one 640-pixel
// screen row.
constexpr int kImage = 8, kCell = 10, kColumns = 64;

// Screen rows that hold a number of cells.
int Rows(std::size_t cells) {
    // Rounds up to whole rows of cells. For example, 130 cells make 3 rows of cells, which is 30
    // screen rows.
    return int((cells + kColumns - 1) / kColumns) * kCell;
}

// The image kinds' pixels (before the texture): keyed black is the transparent colour.
std::uint32_t SourcePixel(int kind, int x, int y) {
    // Every channel stays within a byte: red runs from 3 to 7*36+3 = 255, green up to 7*33+7 =
    // 238, and blue up to 14*17+1 = 239. A keyed image blanks the pixels where (x+y)%3 == 0, such
    // as (0,0) and (1,2). An alpha image runs alpha from 3 at (0,0) to 63*4+3 = 255 at (7,7).
    std::uint32_t rgb = std::uint32_t(x * 36 + 3) << 16 | std::uint32_t(y * 33 + 7) << 8 |
                        std::uint32_t((x + y) * 17 + 1);
    if (kind == 1 && (x + y) % 3 == 0) rgb = 0;
    const std::uint32_t alpha = kind == 2 ? std::uint32_t((x * 8 + y) * 4 + 3) : 255;
    return alpha << 24 | rgb;
}
std::uint32_t BackgroundPixel(int x, int y) {
    // The background is always opaque. Red falls from 250 to 40 across x, green rises from 20 to
    // 223 down y, and blue stays within 65 to 163.
    return 0xFF000000u | std::uint32_t(250 - x * 30) << 16 | std::uint32_t(20 + y * 29) << 8 |
           std::uint32_t(128 + x * 5 - y * 9);
}

class ImageDrawGl : public qvtest::ScreenTest {
protected:
    // Turns hardware use on before setting the mode, then requires the device path to be the one
    // in use. EndLibrary must close each run before Start is called again.
    void Start(int depth) {
        ResetGraphicsDeviceFactory();
        qvtest::g_recording = nullptr;
        ASSERT_EQ(ChangeHardwareUse(1), 0);
        ChangeScreenMode(640, 480, depth, 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), 1);
    }

    // The texels of a one-tile handle as its texture holds them.
    static std::vector<Rgba> Texels(int handle) {
        const GraphEntry& e = *LookupGraphEntry(handle);
        const GraphTile& tile = e.texture->tiles[0];
        const gpu::Format f = g_deviceFacts.textureFormats[e.texture->formatIndex];
        gpu::LockedRect locked;
        gpu::Device* device = GraphicsDevice();
        EXPECT_TRUE(
            gpu::Succeeded(device->LockRect(tile.texture, 0, locked, nullptr, gpu::kLockReadOnly)));
        std::vector<Rgba> out;
        const int bpp = int(gpu::BytesPerPixel(f));
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                std::uint32_t v = 0;
                // Copies only bpp bytes, and the rest of v stays 0.
                std::memcpy(&v,
                            static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * bpp,
                            std::size_t(bpp));
                out.push_back(Decode(f, v));
            }
        device->UnlockRect(tile.texture, 0);
        return out;
    }

    // The screen as its raw pixel values.
    static std::vector<std::uint32_t> Screen(gpu::Format& format) {
        // Queued vertices are flushed first so that every draw so far is on the target. The target
        // is then copied into a system-memory surface, which is locked, read and released on each
        // call.
        FlushVertexBatch();
        gpu::Device* device = GraphicsDevice();
        gpu::SurfaceDesc d;
        device->GetSurfaceDesc(ScreenSurface(), d);
        format = d.format;
        gpu::SurfaceId sys;
        EXPECT_TRUE(gpu::Succeeded(device->CreateOffscreenPlainSurface(d.width, d.height, d.format,
                                                                       gpu::Pool::SystemMem, sys)));
        EXPECT_TRUE(gpu::Succeeded(device->GetRenderTargetData(ScreenSurface(), sys)));
        gpu::LockedRect locked;
        EXPECT_TRUE(gpu::Succeeded(device->LockRect(sys, locked, nullptr, gpu::kLockReadOnly)));
        const int bpp = int(gpu::BytesPerPixel(d.format));
        std::vector<std::uint32_t> out(std::size_t(d.width) * d.height);
        for (std::uint32_t y = 0; y < d.height; ++y)
            for (std::uint32_t x = 0; x < d.width; ++x)
                std::memcpy(&out[y * d.width + x],
                            static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * bpp,
                            std::size_t(bpp));
        device->UnlockRect(sys);
        device->Release(sys);
        return out;
    }

    // Does nothing unless QV_PICTURES is set. argb must hold at least w*h values, and each row
    // copies w*4 bytes into an XRGB8 image.
    static void SavePng(const std::vector<std::uint32_t>& argb, int w, int h, const char* name) {
        const char* dir = std::getenv("QV_PICTURES");
        if (!dir) return;
        GraphImage image{};
        ASSERT_EQ(CreateXrgb8GraphImage(w, h, &image), 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch,
                        &argb[std::size_t(y) * w], std::size_t(w) * 4);
        const std::string path = std::string(dir) + "/" + name;
        SavePngFile(path.c_str(), &image, 6);
        FreeGraphImage(&image);
    }
};

// The source colour and alpha of one texel after the stages, and whether it passes the test.
struct Fragment {
    Rgba c;
    bool drawn;
};

// The device's remembered blend factors, as the model follows them from draw to draw.
struct Remembered {
    // Until a row sets factors, the held pair makes the source replace the destination.
    std::uint32_t src = gpu::kBlendOne, dest = gpu::kBlendZero;
};

// Models one texel in four steps. It picks the transparency kind, applies the stage arithmetic
// (inversion for kind 2, the bright colour, then alpha), applies the alpha test for keyed images,
// and blends each channel with the chosen factors and operation. held is updated as it goes, so
// calls must follow the draw order.
Rgba Expected(const Case& k, const Rgba& texel, const Rgba& dst, int imageHasAlpha, int imageKeyed,
              Remembered& held) {
    const ModeMeaning& m = kModes[k.mode];
    // Transparency kind: an image's own in modes 0 and 8 at whole-pixel placement or point
    // sampling (whole-pixel is passed only with point sampling here), else blended alpha.
    int imageAlpha = 0, oneBit = 0;
    // An opaque image, or a draw with transparency off, leaves both flags at 0.
    if (k.transparent && (imageHasAlpha || imageKeyed)) {
        if ((k.mode == 0 || k.mode == 8) && k.filter == 0) {
            imageAlpha = imageHasAlpha;
            oneBit = imageKeyed;
        } else {
            imageAlpha = 1;
        }
    }
    // 1 means alpha blending, 2 means the one-bit alpha test, and 0 means no transparency.
    const int t = imageAlpha ? 1 : oneBit ? 2 : 0;
    const Rgba bright =
        k.bright ? Rgba{200 / 255.0, 150 / 255.0, 100 / 255.0, 1} : Rgba{1, 1, 1, 1};
    // Mode 0 ignores the parameter. For example, parameter 128 gives 128/255, about 0.502.
    const double diffuseAlpha = k.mode == 0 ? 1.0 : k.parameter / 255.0;
    const bool parameterFlag = k.mode != 0;
    Rgba s = texel;
    if (m.kind == 2) s = {1 - texel.r, 1 - texel.g, 1 - texel.b, texel.a};
    if (k.bright) s = {s.r * bright.r, s.g * bright.g, s.b * bright.b, s.a};
    // With transparency in a mode other than 0, the texel alpha is scaled by the parameter. For
    // example, texel alpha 0.5 with parameter 128 gives about 0.251.
    s.a = t == 0 ? diffuseAlpha : parameterFlag ? texel.a * diffuseAlpha : texel.a;
    if (m.kind == 1) {
        // Lighter towards white where alpha is low.
        s.r = s.r * s.a + (1 - s.a);
        s.g = s.g * s.a + (1 - s.a);
        s.b = s.b * s.a + (1 - s.a);
    }
    // A texel passes the test only with alpha above 16/255, otherwise the destination stays. With
    // parameter 0 or 1 outside mode 0, s.a*255 is at most 1, so the whole keyed image is hidden.
    if (oneBit && !(s.a * 255 > 16)) return dst;
    std::uint32_t src = m.src, dest = m.dest, op = m.op;
    // With reverse subtraction available, mode 3 becomes destination minus source times alpha.
    // Without it, mode 3 keeps row 3's factors.
    if (k.mode == 3 && !k.noBlendOp) {
        src = gpu::kBlendSrcAlpha;
        dest = gpu::kBlendOne;
        op = gpu::kBlendOpRevSubtract;
    }
    // The image's own alpha turns a row that does not blend into ordinary alpha blending.
    if (imageAlpha && !m.blending) {
        src = gpu::kBlendSrcAlpha;
        dest = gpu::kBlendInvSrcAlpha;
    }
    // Only nonzero factors replace the held ones, which is how row 7 inherits them.
    if (src) held.src = src;
    if (dest) held.dest = dest;
    // Without blending, the stage colour is written as is.
    if (!(imageAlpha || m.blending)) return {s.r, s.g, s.b, 1};
    Rgba out;
    double* o[3] = {&out.r, &out.g, &out.b};
    const double sc[3] = {s.r, s.g, s.b}, dc[3] = {dst.r, dst.g, dst.b};
    for (int ch = 0; ch < 3; ++ch) {
        // The factors come from held, not from src and dest, so rows that set none still blend
        // with the earlier ones.
        const double a = sc[ch] * Factor(held.src, 0, s.a, s, dst, ch);
        const double b = dc[ch] * Factor(held.dest, 0, s.a, s, dst, ch);
        *o[ch] = std::clamp(op == gpu::kBlendOpRevSubtract ? b - a : a + b, 0.0, 1.0);
    }
    return out;
}

QV_TEST_NEEDS_SECONDS("ImageDrawGl.EveryModeKindBrightParameterAndFilterMatchesTheRows", 180);
TEST_F(ImageDrawGl, EveryModeKindBrightParameterAndFilterMatchesTheRows) {
    // The whole check runs once per depth, each run between Start and EndLibrary.
    for (int depth : {32, 16}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        Start(depth);
        const int background = qvtest::MakeKindGraph(kImage, kImage, 0, BackgroundPixel);
        int images[3];
        for (int kind = 0; kind < 3; ++kind)
            images[kind] = qvtest::MakeKindGraph(
                kImage, kImage, kind, [kind](int x, int y) { return SourcePixel(kind, x, y); });

        std::vector<Case> cases;
        // 2*14*3*2*2*5 = 1680 cases, where mode 13 stands for mode 3 without reverse subtraction.
        // That makes 27 rows of cells, within the 48 that fit on 480 lines.
        for (int filter : {0, 1})
            for (int mode = 0; mode < 14; ++mode)
                for (int kind = 0; kind < 3; ++kind)
                    for (int transparent : {0, 1})
                        for (bool bright : {false, true})
                            for (int parameter : {0, 1, 128, 254, 255})
                                cases.push_back({mode == 13 ? 3 : mode, mode == 13, kind,
                                                 transparent, bright, parameter, filter});
        ASSERT_LE(int(cases.size()), kColumns * 48);

        // The backgrounds, exactly, then read back as the target holds them.
        ChangeBlendMode(0, 0);
        // The backgrounds go down with mode 0, point sampling and whole pixels, and are read back
        // so the model blends onto the destination as stored.
        ChangeFilterMode(0);
        for (std::size_t i = 0; i < cases.size(); ++i)
            DrawGraphD3D(*LookupGraphEntry(background), int(i % kColumns) * kCell,
                         int(i / kColumns) * kCell, float(i % kColumns * kCell),
                         float(i / kColumns * kCell), 0, 1);
        gpu::Format format;
        const std::vector<std::uint32_t> before = Screen(format);

        // Texels and texture records are taken once. Their alpha and transAlpha tell Expected the
        // image's transparency kind.
        std::vector<Rgba> texels[3];
        for (int kind = 0; kind < 3; ++kind) texels[kind] = Texels(images[kind]);
        const GraphTexture* records[3];
        for (int kind = 0; kind < 3; ++kind)
            records[kind] = LookupGraphEntry(images[kind])->texture;

        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& k = cases[i];
            ChangeFilterMode(k.filter);
            if (k.bright)
                ChangeBrightColor(200, 150, 100);
            else
                ChangeBrightColor(255, 255, 255);
            // Toggling the fact imitates a device without reverse subtraction. The cache is marked
            // dirty so ChangeBlendMode sets the state again, and the fact is set back to 1 after
            // the loop.
            g_deviceFacts.blendOpSupported = k.noBlendOp ? 0 : 1;
            g_stateCache.blendDirty = 1;  // the kept fact changed under the cache
            ChangeBlendMode(k.mode, k.parameter);
            const int x = int(i % kColumns) * kCell, y = int(i / kColumns) * kCell;
            DrawGraphD3D(*LookupGraphEntry(images[k.kind]), x, y, float(x), float(y), k.transparent,
                         k.filter == 0 ? 1 : 0);
        }
        g_deviceFacts.blendOpSupported = 1;
        const std::vector<std::uint32_t> after = Screen(format);
        const gpu::ChannelWidths widths = gpu::ChannelWidthsOf(format);

        // held follows the draws in case order, since rows 0, 6 and 7 depend on the factors
        // earlier draws left.
        Remembered held;
        int failures = 0;
        // want starts opaque black, so the reference picture is black outside the cells. got
        // rescales each channel to 8 bits for the pictures.
        std::vector<std::uint32_t> want(after.size(), 0xFF000000u), got(after.size());
        for (std::size_t p = 0; p < after.size(); ++p) {
            const Rgba c = Decode(format, after[p]);
            got[p] = 0xFF000000u | std::uint32_t(std::lround(c.r * 255)) << 16 |
                     std::uint32_t(std::lround(c.g * 255)) << 8 |
                     std::uint32_t(std::lround(c.b * 255));
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& k = cases[i];
            // Exact where nothing is blended: mode 0, white, point sampled, no alpha blending.
            const bool exact = depth == 32 && k.mode == 0 && !k.bright && k.filter == 0 &&
                               !(k.kind == 2 && k.transparent);
            const int x0 = int(i % kColumns) * kCell, y0 = int(i / kColumns) * kCell;
            Remembered caseHeld;
            for (int y = 0; y < kImage; ++y)
                for (int x = 0; x < kImage; ++x) {
                    const std::size_t p = std::size_t(y0 + y) * 640 + std::size_t(x0 + x);
                    // Each pixel starts from the state before this case, so all 64 pixels see the
                    // same held factors.
                    caseHeld = held;
                    const Rgba e =
                        Expected(k, texels[k.kind][y * kImage + x], Decode(format, before[p]),
                                 records[k.kind]->alpha, records[k.kind]->transAlpha, caseHeld);
                    want[p] = 0xFF000000u | std::uint32_t(std::lround(e.r * 255)) << 16 |
                              std::uint32_t(std::lround(e.g * 255)) << 8 |
                              std::uint32_t(std::lround(e.b * 255));
                    const Rgba g = Decode(format, after[p]);
                    const int bits[3] = {widths.r, widths.g, widths.b};
                    const double gc[3] = {g.r, g.g, g.b}, ec[3] = {e.r, e.g, e.b};
                    for (int ch = 0; ch < 3; ++ch) {
                        // Steps are counted in the channel's own width. For example, a 5-bit
                        // channel has max 31.
                        const double max = double((1 << bits[ch]) - 1);
                        const double tolerance = exact ? 0 : bits[ch] >= 8 ? 2 : 1;
                        const double diff =
                            std::fabs(std::round(gc[ch] * max) - std::round(ec[ch] * max));
                        // Every mismatch is counted, but only the first 12 are reported.
                        if (diff > tolerance && failures++ < 12)
                            ADD_FAILURE()
                                << "mode " << k.mode << (k.noBlendOp ? " (no op)" : "") << " kind "
                                << k.kind << " transparent " << k.transparent << " bright "
                                << k.bright << " parameter " << k.parameter << " filter "
                                << k.filter << " at " << x << "," << y << " channel " << ch << ": "
                                << gc[ch] * 255 << " for " << ec[ch] * 255;
                    }
                }
            held = caseHeld;
        }
        EXPECT_EQ(failures, 0);
        std::vector<std::uint32_t> diff(after.size());
        for (std::size_t p = 0; p < after.size(); ++p) {
            std::uint32_t d = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const int a = int((got[p] >> shift) & 255), b = int((want[p] >> shift) & 255);
                // Each step of difference shows as 32, so a difference of 8 or more saturates.
                d |= std::uint32_t(std::min(255, std::abs(a - b) * 32)) << shift;
            }
            diff[p] = d;
        }
        const std::string tag = std::to_string(depth);
        // Only the screen rows that hold cells are saved.
        SavePng(got, 640, Rows(cases.size()), ("image-modes-gl-" + tag + ".png").c_str());
        SavePng(want, 640, Rows(cases.size()), ("image-modes-reference-" + tag + ".png").c_str());
        SavePng(diff, 640, Rows(cases.size()), ("image-modes-difference-" + tag + ".png").c_str());
        EndLibrary();
    }
}

// The soft edge's texture-factor alpha and stage operations for border parameter p and range
// r >= 2: M = 4, 2, 1 for r up to 64, 128, above; d = S - p S / 255; below H the factor is
// subtracted.
struct SoftEdge {
    int m;
    bool subtract;
    int factorAlpha;
};
// For example, p=100 and r=40 give m=4 and d = 1280-501 = 779. Since 779 < 1024 the factor is
// subtracted: 255-779*255/1024 = 62. For p=30 and r=128, m=2 and d = 768-90 = 678, which is added
// as (678-512)*128/256 = 83.
SoftEdge SoftEdgeOf(int p, int r) {
    const int m = r <= 64 ? 4 : r <= 128 ? 2 : 1;
    const int S = m == 4 ? 1280 : m == 2 ? 768 : 512, H = m == 4 ? 1024 : m == 2 ? 512 : 256;
    const int scale = m == 4 ? 64 : m == 2 ? 128 : 255;
    const int d = S - p * S / 255;
    if (d < H) return {m, true, 255 - d * 255 / H};
    return {m, false, (d - H) * scale / 256};
}

TEST_F(ImageDrawGl, BlendImageEdgesFollowTheStageArithmetic) {
    Start(32);
    const int image =
        qvtest::MakeKindGraph(kImage, kImage, 0, [](int x, int y) { return SourcePixel(0, x, y); });
    const int background = qvtest::MakeKindGraph(kImage, kImage, 0, BackgroundPixel);
    // Blend values (taken from red) 0 to 252 over the 64 pixels.
    const int blend = qvtest::MakeKindGraph(kImage, kImage, 3, [](int x, int y) {
        return 0xFF000000u | std::uint32_t((y * kImage + x) * 4) << 16;
    });
    const std::vector<Rgba> texels = Texels(image), blends = Texels(blend);
    struct Border {
        int p, r;
    };
    // The borders cover hard edges (r below 2), a hidden image (p 255), and ranges on both sides
    // of 64 and 128.
    const Border borders[] = {{0, 0},     {1, 1},    {100, 1},   {128, 0},   {252, 1},
                              {255, 1},   {100, 40}, {200, 64},  {100, 100}, {30, 128},
                              {200, 200}, {60, 255}, {128, 160}, {250, 30},  {255, 100}};
    ChangeFilterMode(0);
    ChangeBlendMode(0, 0);
    for (int i = 0; i < int(std::size(borders)); ++i)
        DrawGraphD3D(*LookupGraphEntry(background), i * kCell, 0, float(i * kCell), 0.0f, 0, 1);
    gpu::Format format;
    const std::vector<std::uint32_t> before = Screen(format);
    for (int i = 0; i < int(std::size(borders)); ++i) {
        ASSERT_EQ(ChangeBlendGraph(blend, borders[i].p, borders[i].r), 0);
        DrawGraphD3D(*LookupGraphEntry(image), i * kCell, 0, float(i * kCell), 0.0f, 1, 1);
    }
    const std::vector<std::uint32_t> after = Screen(format);
    // Clears the blend graph after the read-back, so later draws in this process use none.
    ChangeBlendGraph(-1, 0, 0);
    int failures = 0;
    for (int i = 0; i < int(std::size(borders)); ++i) {
        const int p = borders[i].p, r = borders[i].r;
        for (int y = 0; y < kImage; ++y)
            for (int x = 0; x < kImage; ++x) {
                const std::size_t at = std::size_t(y) * 640 + std::size_t(i * kCell + x);
                const Rgba dst = Decode(format, before[at]), got = Decode(format, after[at]);
                const Rgba& t = texels[y * kImage + x];
                const double b = blends[y * kImage + x].a;
                Rgba want = dst;
                double tolerance = 2;
                // Border 255 hides the image, so the background must stay exactly.
                if (p == 255) {
                    tolerance = 0;  // hidden
                } else if (r < 2) {
                    // Hard: the alpha test alone, blending off.
                    tolerance = 0;
                    // For example, with p=100 a pixel is drawn where its blend value (y*8+x)*4 is
                    // at least 100, which is pixel index 25 on.
                    if (std::lround(b * 255) >= p) want = t;
                } else {
                    const SoftEdge e = SoftEdgeOf(p, r);
                    const double f = e.factorAlpha / 255.0;
                    const double a0 = std::clamp(e.subtract ? b - f : b + f, 0.0, 1.0);
                    // For example, with p=100 and r=40, a blend value of 128 gives (128-62)/255,
                    // times 4, which is about 1.04 and is held to 1.
                    const double a = std::min(1.0, a0 * e.m);
                    want = {t.r * a + dst.r * (1 - a), t.g * a + dst.g * (1 - a),
                            t.b * a + dst.b * (1 - a), 1};
                }
                const double gc[3] = {got.r, got.g, got.b}, wc[3] = {want.r, want.g, want.b};
                for (int ch = 0; ch < 3; ++ch)
                    if (std::fabs(std::round(gc[ch] * 255) - std::round(wc[ch] * 255)) >
                            tolerance &&
                        failures++ < 10)
                        ADD_FAILURE() << "p " << p << " r " << r << " at " << x << "," << y
                                      << " blend " << b * 255 << " channel " << ch << ": "
                                      << gc[ch] * 255 << " for " << wc[ch] * 255;
            }
    }
    EXPECT_EQ(failures, 0);
}

// The cases both paths draw alike: modes 0 to 4, 10 and 11; keyed and alpha images only with
// transparency on, and mode 4 only with opaque images (the paths hide texels differently).
std::vector<Case> SharedCases() {
    std::vector<Case> cases;
    for (int mode : {0, 1, 2, 3, 4, 10, 11})
        for (int kind = 0; kind < 3; ++kind) {
            if (mode == 4 && kind != 0) continue;
            for (bool bright : {false, true})
                for (int parameter : {0, 1, 128, 254, 255})
                    cases.push_back({mode, false, kind, kind != 0, bright, parameter, 0});
        }
    return cases;
}

// Draws the cases onto backgrounds with `draw` (handle, x, y, transparent) and returns the
// screen as 0xAARRGGBB.
template <class Draw, class Read>
std::vector<std::uint32_t> DrawShared(const std::vector<Case>& cases, Draw draw, Read read) {
    // The library must be started. All backgrounds are drawn before any image, and read runs after
    // the last draw.
    const int background = qvtest::MakeKindGraph(kImage, kImage, 0, BackgroundPixel);
    int images[3];
    for (int kind = 0; kind < 3; ++kind)
        images[kind] = qvtest::MakeKindGraph(
            kImage, kImage, kind, [kind](int x, int y) { return SourcePixel(kind, x, y); });
    ChangeFilterMode(0);
    ChangeBlendMode(0, 0);
    ChangeBrightColor(255, 255, 255);
    for (std::size_t i = 0; i < cases.size(); ++i)
        draw(background, int(i % kColumns) * kCell, int(i / kColumns) * kCell, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        if (k.bright)
            ChangeBrightColor(200, 150, 100);
        else
            ChangeBrightColor(255, 255, 255);
        ChangeBlendMode(k.mode, k.parameter);
        draw(images[k.kind], int(i % kColumns) * kCell, int(i / kColumns) * kCell, k.transparent);
    }
    return read();
}

// The software blits round their weights their own way: up to 4 apart in subtraction, 3 in
// some alpha-weighted additions (the device path itself is held to 2 against the rows above).
constexpr int kSoftwareBound = 4;

TEST_F(ImageDrawGl, AgreesWithTheSoftwareBlitWhereThePathsAgree) {
    const std::vector<Case> cases = SharedCases();
    // The same cases are drawn at the same cells on the device path, then the library is restarted
    // with hardware off for the software path.
    Start(32);
    const std::vector<std::uint32_t> gl = DrawShared(
        cases,
        [](int handle, int x, int y, int transparent) {
            DrawGraphD3D(*LookupGraphEntry(handle), x, y, float(x), float(y), transparent, 1);
        },
        [] {
            gpu::Format format;
            std::vector<std::uint32_t> px = Screen(format);
            // Alpha is forced to FF on both paths, so only colour is compared.
            for (std::uint32_t& v : px) v |= 0xFF000000u;
            return px;
        });
    EndLibrary();

    ASSERT_EQ(ChangeHardwareUse(0), 0);
    ChangeScreenMode(640, 480, 32, 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 0);
    const std::vector<std::uint32_t> soft = DrawShared(
        cases,
        [](int handle, int x, int y, int transparent) {
            PutMemImg(g_softRender.drawTarget, &LookupGraphEntry(handle)->softImage, x, y,
                      transparent, nullptr);
        },
        [] {
            const MEMIMG& target = *g_softRender.drawTarget;
            std::vector<std::uint32_t> px(std::size_t(target.width) * target.height);
            for (int y = 0; y < target.height; ++y)
                for (int x = 0; x < target.width; ++x) {
                    std::uint32_t v;
                    // Each software pixel takes 4 bytes, stepping rows by the base image's pitch.
                    std::memcpy(&v, target.pixels + y * target.base->pitch + x * 4, 4);
                    px[std::size_t(y) * target.width + x] = v | 0xFF000000u;
                }
            return px;
        });
    ASSERT_EQ(gl.size(), soft.size());

    int failures = 0;
    std::vector<std::uint32_t> diff(gl.size(), 0xFF000000u);
    // Only pixels inside image cells are compared, and the rest of the difference picture stays
    // black.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        const int x0 = int(i % kColumns) * kCell, y0 = int(i / kColumns) * kCell;
        for (int y = 0; y < kImage; ++y)
            for (int x = 0; x < kImage; ++x) {
                const std::size_t p = std::size_t(y0 + y) * 640 + std::size_t(x0 + x);
                for (int shift : {0, 8, 16}) {
                    const int a = int((gl[p] >> shift) & 255), b = int((soft[p] >> shift) & 255);
                    diff[p] |= std::uint32_t(std::min(255, std::abs(a - b) * 32)) << shift;
                    if (std::abs(a - b) > kSoftwareBound && failures++ < 10)
                        ADD_FAILURE()
                            << "mode " << k.mode << " kind " << k.kind << " bright " << k.bright
                            << " parameter " << k.parameter << " at " << x << "," << y << " shift "
                            << shift << ": GL " << a << ", software " << b;
                }
            }
    }
    EXPECT_EQ(failures, 0);
    SavePng(gl, 640, Rows(cases.size()), "shared-modes-gl.png");
    SavePng(soft, 640, Rows(cases.size()), "shared-modes-software.png");
    SavePng(diff, 640, Rows(cases.size()), "shared-modes-difference.png");
}

TEST_F(ImageDrawGl, TilesOfAWideHandleMeetWithoutGaps) {
    Start(32);
    // 700 pixels wide: more than one texture tile across.
    const int wide = qvtest::MakeKindGraph(700, 4, 0, [](int x, int y) {
        return 0xFF000000u | std::uint32_t(x & 255) << 16 | std::uint32_t(x >> 8) << 8 |
               std::uint32_t(y * 60);
    });
    ASSERT_GT(LookupGraphEntry(wide)->drawPieceCount, 1);
    ChangeFilterMode(0);
    ChangeBlendMode(0, 0);
    // Placed 30 pixels left, so screen columns 0 to 639 show image columns 30 to 669 across the
    // tile join.
    DrawGraphD3D(*LookupGraphEntry(wide), -30, 100, -30.0f, 100.0f, 0, 1);
    gpu::Format format;
    const std::vector<std::uint32_t> px = Screen(format);
    int wrong = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 640; ++x) {
            const int ix = x + 30;
            const std::uint32_t want =
                std::uint32_t(ix & 255) << 16 | std::uint32_t(ix >> 8) << 8 | std::uint32_t(y * 60);
            // Only the low 24 bits are compared, so the format's top byte is ignored.
            if ((px[std::size_t(100 + y) * 640 + x] & 0xFFFFFF) != want && wrong++ < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex
                              << px[std::size_t(100 + y) * 640 + x];
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace image_draw_gl_test
