// PutMemImgTriangle against the naive model over every mode, format, source kind and flag on
// random and hostile triangles and quads; the edge values as a table; clipping, the plain
// blit's agreement, refusals, and a contact sheet for a person to look at.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "shape_test_support.h"
#include "softrender/blend_tables.h"
#include "softrender/blit_put.h"
#include "softrender/mem_img_triangle.h"
#include "softrender/render_state.h"
#include "triangle_reference.h"

namespace triangle_test {
namespace {

// ParamName names each source by its value plus one, so kFlat at -1 maps to "Flat".
enum TriSource { kFlat = -1 };  // beside BlitSourceKind: no source

// Fills a triangle source of the given kind with edge-heavy values that hit the transparent key
// now and then.
void FillTriangleSource(const TestImage& img, int kind, bool is32, ShapeRandom& rnd) {
    const MemImgBase* b = img.view.base;
    if (kind == kPalette) {
        for (int i = 0; i < 256; ++i) img.SetPalette(i, rnd.Pixel(is32));
    }
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) {
            std::uint32_t v;
            if (kind == kPalette) {
                // A quarter of the indices are the key's low byte, so a palette key below 256
                // makes the flag skip some pixels.
                v = rnd.Below(4) == 0 ? b->transparentColor & 0xFF : rnd.Byte();
            } else if (kind == kDirect) {
                v = rnd.Pixel(is32);
                const int pick = rnd.Below(6);
                if (pick == 0) v = b->transparentColor;
                // The key with bit 24 flipped differs from it only in the fourth byte, and the
                // model's whole-word compare tells the two apart.
                if (pick == 1 && is32) v = b->transparentColor ^ 0x01000000;
            } else {
                static constexpr std::uint32_t kAlphas[] = {0, 1, 128, 254, 255};
                // Two draws in three take an edge alpha (0, 1, 128, 254 or 255), the rest an
                // edge-heavy byte.
                const std::uint32_t a = rnd.Below(3) ? kAlphas[rnd.Below(5)] : rnd.Byte();
                // Follows the model's cell layout: in 32 bits the colour is the low 24 bits with
                // alpha in byte 3; in 16 bits the RGB565 colour is the low half, alpha bits 16 to
                // 23, and a random byte sits above.
                v = is32 ? (rnd.Word() & 0xFFFFFF) | a << 24
                         : rnd.Rgb565() | a << 16 | rnd.Byte() << 24;
                if (rnd.Below(8) == 0) v = b->transparentColor;  // never a key with alpha
            }
            img.Set(x, y, v);
        }
    }
}

// One or two triangles; a quad holds (TL, TR, BL) then (TR, BL, BR), as its callers draw it.
struct Shape {
    MemImgVertex v[6];
    int triangles;
};

// Rotates the corner offsets (±hw, ±hh) by angle about (cx, cy) and rounds them to the nearest
// pixel, and the texture corners span the whole sw x sh source. For example, angle 0, centre
// (10,10), hw 3 and hh 2 give TL (7,8) and BR (13,12).
Shape Quad(double cx, double cy, double hw, double hh, double angle, int sw, int sh) {
    const double c = std::cos(angle), s = std::sin(angle);
    auto corner = [&](double dx, double dy, int u, int v) {
        return MemImgVertex{std::int32_t(std::lround(cx + dx * c - dy * s)),
                            std::int32_t(std::lround(cy + dx * s + dy * c)), u, v};
    };
    const MemImgVertex tl = corner(-hw, -hh, 0, 0), tr = corner(hw, -hh, sw, 0);
    const MemImgVertex bl = corner(-hw, hh, 0, sh), br = corner(hw, hh, sw, sh);
    return {{tl, tr, bl, tr, bl, br}, 2};
}

Shape RandomShape(ShapeRandom& rnd, int w, int h, int sw, int sh) {
    // One texture coordinate in eight is any 32-bit value; the rest lie within three texels of the
    // source on either side.
    auto texel = [&](int n) { return rnd.Below(8) == 0 ? rnd.Any() : rnd.Range(-3, n + 3); };
    auto vertex = [&](int x, int y) { return MemImgVertex{x, y, texel(sw), texel(sh)}; };
    Shape s{};
    s.triangles = 1;
    switch (rnd.Below(9)) {
        case 0:
        case 1:  // around and across the view
            for (auto& v : s.v) v = vertex(rnd.Range(-6, w + 6), rnd.Range(-6, h + 6));
            break;
        case 2:  // a rotated, scaled quad as the blits draw it
            // hw and hh may be 0 here, which gives a quad with no area.
            return Quad(rnd.Range(-4, w + 4), rnd.Range(-4, h + 4), rnd.Range(0, w),
                        rnd.Range(0, h), rnd.Range(0, 628) / 100.0, sw, sh);
        case 3: {  // an unrotated quad
            const int x = rnd.Range(-4, w), y = rnd.Range(-4, h);
            const int qw = rnd.Range(1, w), qh = rnd.Range(1, h);
            return {{{x, y, 0, 0},
                     {x + qw, y, sw, 0},
                     {x, y + qh, 0, sh},
                     {x + qw, y, sw, 0},
                     {x, y + qh, 0, sh},
                     {x + qw, y + qh, sw, sh}},
                    2};
        }
        case 4: {  // slivers
            const int x = rnd.Range(-3, w + 3), y = rnd.Range(-3, h + 3);
            s.v[0] = vertex(x, y);
            s.v[1] = vertex(x + rnd.Range(-1, 1), y + rnd.Range(-3 * h, 3 * h));
            s.v[2] = vertex(x + rnd.Range(-3 * w, 3 * w), y + rnd.Range(-1, 1));
            break;
        }
        case 5: {  // degenerate: equal vertices, collinear, one row, one column
            const int x = rnd.Range(-3, w + 3), y = rnd.Range(-3, h + 3);
            const int dx = rnd.Range(-5, 5), dy = rnd.Range(-5, 5);
            const int k = rnd.Range(-3, 3);
            const int pick = rnd.Below(4);
            s.v[0] = vertex(x, y);
            // Pick 0 repeats v0, pick 1 goes diagonally, pick 2 stays on v0's row, and pick 3 goes
            // to v0's column once x is reset below. The third vertex lies k times the same offset
            // from v0, so all three are collinear, and k of 0 repeats v0.
            s.v[1] = pick == 0 ? s.v[0]
                               : vertex(x + dx, pick == 2   ? y
                                                : pick == 3 ? y + dy
                                                            : y + dy);
            if (pick == 3) s.v[1].x = x;
            s.v[2] = vertex(x + k * (s.v[1].x - x), y + k * (s.v[1].y - y));
            break;
        }
        case 6: {  // huge: extents past 8192 pixels, corners out to a million
            // Reach 9000 goes past 8192 pixels; reach 1000000 tests the 128-bit set-up.
            const int reach = rnd.Below(2) ? 1000000 : 9000;
            for (auto& v : s.v) v = vertex(rnd.Range(-reach, reach), rnd.Range(-reach, reach));
            if (rnd.Below(2)) {
                return Quad(rnd.Range(-4, w + 4), rnd.Range(-4, h + 4), rnd.Range(4096, 1000000),
                            rnd.Range(4096, 1000000), rnd.Range(0, 628) / 100.0, sw, sh);
            }
            break;
        }
        case 7:  // any 32-bit coordinates
            for (auto& v : s.v) {
                // Any 32-bit values, with each coordinate pair often pulled back near the view or
                // the source so that some of these draws still land.
                v = {rnd.Any(), rnd.Any(), rnd.Any(), rnd.Any()};
                if (rnd.Below(2)) v.x = rnd.Range(-6, w + 6);
                if (rnd.Below(2)) v.y = rnd.Range(-6, h + 6);
                if (rnd.Below(2)) v.u = rnd.Range(-3, sw + 3), v.v = rnd.Range(-3, sh + 3);
            }
            break;
        default:  // wholly outside, negative
            for (auto& v : s.v) v = vertex(rnd.Range(-40, -1), rnd.Range(-40, h + 40));
            if (rnd.Below(2)) std::swap(s.v[0].x, s.v[0].y);
            break;
    }
    return s;
}

// p values at and around 0, the midpoint 128 and 255.
constexpr int kParams[] = {0, 1, 127, 128, 129, 254, 255};
// The seven valid modes come first, then 5, 12 and -1, which the draw refuses.
constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11, 5, 12, -1};

class TriangleMatchesReference : public testing::TestWithParam<std::tuple<int, int>> {
protected:
    // The tables are built once per parameter pair; BlendGraphRamp is rebuilt for each combination
    // below.
    void SetUp() override { BuildBlendTables(); }
};

TEST_P(TriangleMatchesReference, EveryCombinationOnRandomShapes) {
    const auto [kind, sourceKind] = GetParam();
    const bool is32 = kind == kMemImgXrgb;
    // A distinct seed for each format and source pair, so every instantiation runs its own values.
    ShapeRandom rnd(7000u + kind * 10 + sourceKind + 1);
    const int w = 21, h = 17;
    FramedTarget dst(w, h, kind);
    for (int mode : kModes) {
        for (int blend = 0; blend < 2; ++blend) {
            for (int bright = 0; bright < 3; ++bright) {
                for (int flag = 0; flag < 2; ++flag) {
                    if (sourceKind == kFlat && (blend || flag)) continue;  // read by neither
                    for (int p : kParams) {
                        const int sw = rnd.Range(1, 9), sh = rnd.Range(1, 7);
                        // A palette key of 0x100 equals no index byte, so the flag then skips
                        // nothing.
                        const std::uint32_t key = sourceKind == kPalette
                                                      ? (rnd.Below(8) ? rnd.Byte() : 0x100)
                                                      : rnd.Pixel(is32);
                        TestImage src(sw, sh, kind, sourceKind == kPalette, sourceKind == kAlpha,
                                      key, 0);
                        if (sourceKind != kFlat) FillTriangleSource(src, sourceKind, is32, rnd);
                        // Now and then one texel too small: refused.
                        const int grow = rnd.Below(10) == 0 ? -1 : rnd.Below(2);
                        // grow -1 gives a blend image sw wide and one row short; 0 or 1 gives the
                        // source's size or one larger.
                        TestImage blendImage(sw + grow + (grow < 0), sh + grow, kMemImgValue8, 0, 0,
                                             0, 0);
                        for (int y = 0; y < blendImage.view.height; ++y)
                            for (int x = 0; x < blendImage.view.width; ++x)
                                blendImage.Set(x, y, rnd.Byte());
                        // Half the time the identity ramp, otherwise one from two edge-heavy
                        // bytes.
                        if (rnd.Below(2))
                            BuildBlendGraphRamp(128, 255);
                        else
                            BuildBlendGraphRamp(rnd.Byte(), rnd.Byte());
                        RefSettings s;
                        s.mode = mode;
                        s.p = p;
                        // Bright 0 keeps the settings' default colour, 1 lowers blue to 254, and 2
                        // draws all three at random.
                        if (bright == 1) s.blue = 254;
                        if (bright == 2) {
                            s.red = rnd.Byte();
                            s.green = rnd.Byte();
                            s.blue = rnd.Byte();
                        }
                        s.area = RandomArea(rnd, w, h);
                        const MEMIMG* source = sourceKind == kFlat ? nullptr : &src.view;
                        const MEMIMG* b = blend ? &blendImage.view : nullptr;
                        // One colour in four is a whole 32-bit word, so a 16-bit flat fill sees
                        // upper bits it must ignore.
                        const std::uint32_t colour = rnd.Below(4) ? rnd.Pixel(is32) : rnd.Word();
                        // Two shapes for each setting, each drawn on a freshly filled frame, guard
                        // border included.
                        for (int round = 0; round < 2; ++round) {
                            dst.Fill(rnd);
                            const Shape shape = RandomShape(rnd, w, h, sw, sh);
                            std::vector<std::uint8_t> expected = dst.frame.All();
                            for (int t = 0; t < shape.triangles; ++t) {
                                // The model reads the frame as the draws leave it.
                                const MEMIMG& frame = dst.frame.view;
                                // The model runs before the draw because it reads the bytes the
                                // triangle lands on. For a quad's second triangle those include
                                // the first triangle's output.
                                expected = ReferenceTriangle(frame, dst.view, source,
                                                             shape.v + 3 * t, flag, b, colour, s);
                                // The draw reads global render state, so the settings are applied
                                // just before it; the model takes them from s instead.
                                ApplyShapeSettings(s);
                                PutMemImgTriangle(&dst.view, source, shape.v + 3 * t, flag, b,
                                                  colour);
                                // The whole frame is compared, so a write past the view into the
                                // guard fails too.
                                ASSERT_EQ(dst.frame.All(), expected)
                                    << DescribeSettings(s) << " flag " << flag << " blend " << blend
                                    << " triangle " << t << " of (" << shape.v[0].x << ","
                                    << shape.v[0].y << ") (" << shape.v[1].x << "," << shape.v[1].y
                                    << ") (" << shape.v[2].x << "," << shape.v[2].y << ")";
                            }
                        }
                    }
                }
            }
        }
    }
}

// Names such as Rgb565Flat or XrgbAlpha.
std::string ParamName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
    static const char* kSources[] = {"Flat", "Palette", "Direct", "Alpha"};
    return std::string(std::get<0>(info.param) == kMemImgXrgb ? "Xrgb" : "Rgb565") +
           kSources[std::get<1>(info.param) + 1];
}

// Two formats by four sources: eight instances.
INSTANTIATE_TEST_SUITE_P(AllSources, TriangleMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(int(kFlat), int(kPalette), int(kDirect),
                                                          int(kAlpha))),
                         ParamName);

// ---- the edge values, one pixel each ----

struct EdgeCase {
    const char* what;
    int kind;
    int source;  // BlitSourceKind; a palette source's index 0 names its entry `src`
    int mode;
    int p;
    std::uint32_t bright;  // 0xRRGGBB
    // The transparent flag passed to the draw.
    int flag;
    int factor;  // blend-image factor (the ramp is the identity), -1 for none
    std::uint32_t src;
    std::uint32_t dst;
    std::uint32_t expected;
};

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kRgb = kMemImgRgb565, kX = kMemImgXrgb;

// Each row is one pixel's value after one mode's rule on a single texel, and the description gives
// the arithmetic.
const EdgeCase kEdgeCases[] = {
    // 32-bit none and alpha modes
    {"alpha 128 under the flag: 255 over 0 gives 127", kX, kAlpha, 0, 255, kWhite, 1, -1,
     0x80FFFFFF, 0, 0x007F7F7F},
    {"alpha 255 without the flag is weighed: 254, not a copy", kX, kAlpha, 0, 255, kWhite, 0, -1,
     0xFFFFFFFF, 0, 0x00FEFEFE},
    {"alpha 0 without the flag leaves the pixel", kX, kAlpha, 0, 255, kWhite, 0, -1, 0x00FFFFFF,
     0x12345678, 0x12345678},
    {"alpha 255 under the flag copies the whole texel", kX, kAlpha, 0, 255, kWhite, 1, -1,
     0xFF102030, 0, 0xFF102030},
    {"mode 1 f, A, p: 255 toward 0 gives 3", kX, kAlpha, 1, 254, kWhite, 0, 255, 0xFF000000,
     0x00FFFFFF, 0x00030303},
    {"mode 1 f, A, p: 0 toward 255 gives 251 (sum above 2^31)", kX, kAlpha, 1, 254, kWhite, 0, 255,
     0xFFFFFFFF, 0, 0x00FBFBFB},
    {"bright blue 254 scales blue only, fourth byte kept", kX, kDirect, 0, 255, 0xFFFFFE, 0, -1,
     0x12FFFFFF, 0xAB000000, 0xABFFFFFE},
    {"ramp 255 in mode 0: 255 over 0 gives 254", kX, kDirect, 0, 255, kWhite, 0, 255, 0x00FFFFFF, 0,
     0x00FEFEFE},
    // 16-bit none and alpha modes
    {"16-bit ramp 255: 31 over 0 gives 30", kRgb, kDirect, 0, 255, kWhite, 0, 255, 0xF800, 0,
     0xF000},
    {"16-bit p 128: 31 over 0 gives 15", kRgb, kDirect, 1, 128, kWhite, 0, -1, 0xF800, 0, 0x7800},
    {"16-bit p 128: 0 over 31 gives 16 (truncation)", kRgb, kDirect, 1, 128, kWhite, 0, -1, 0,
     0xF800, 0x8000},
    {"16-bit p 128 with ramp 255: 0 over 31 gives 15 (floor)", kRgb, kDirect, 1, 128, kWhite, 0,
     255, 0, 0xF800, 0x7800},
    {"16-bit alpha 255 without the flag: 31 over 0 gives 30", kRgb, kAlpha, 0, 255, kWhite, 0, -1,
     0xFFF800, 0, 0xF000},
    {"16-bit bright blue 254: blue 31 gives 30", kRgb, kDirect, 0, 255, 0xFFFFFE, 0, -1, 0x001F, 0,
     0x001E},
    // 32-bit add and subtract
    {"palette subtract at p 0 sets green and red low bits", kX, kPalette, 3, 0, kWhite, 0, -1,
     0x00FFFFFF, 0x7F204060, 0x00214160},
    {"add of 0 clears the fourth byte", kX, kDirect, 2, 255, kWhite, 0, -1, 0, 0x7F204060,
     0x00204060},
    {"add 1 to blue 255 sets green's low bit", kX, kDirect, 2, 255, kWhite, 0, -1, 0x1, 0xFF,
     0x1FF},
    {"add 2 to red 255 carries into the fourth byte", kX, kDirect, 2, 255, kWhite, 0, -1, 0x20000,
     0xFF0000, 0x01FF0000},
    {"white plus white", kX, kDirect, 2, 255, kWhite, 0, -1, 0xFFFFFF, 0xFFFFFF, 0x01FFFFFF},
    {"subtract 2 from blue 1, green 1", kX, kDirect, 3, 255, kWhite, 0, -1, 0x2, 0x101, 0x10000},
    {"white minus white is not black", kX, kDirect, 3, 255, kWhite, 0, -1, 0xFFFFFF, 0xFFFFFF,
     0x010100},
    {"128s minus 1s", kX, kDirect, 3, 255, kWhite, 0, -1, 0x010101, 0x808080, 0x81817F},
    {"alpha 255 without the flag adds 253", kX, kAlpha, 2, 255, kWhite, 0, -1, 0xFFFFFFFF, 0,
     0x00FDFDFD},
    {"alpha 0 without the flag still adds 0", kX, kAlpha, 2, 255, kWhite, 0, -1, 0x00FFFFFF,
     0x7F204060, 0x00204060},
    // 16-bit add and subtract
    {"red 16 plus 16 saturates", kRgb, kDirect, 2, 255, kWhite, 0, -1, 0x8000, 0x8000, 0xF800},
    {"red 15 plus 1 joins low bits", kRgb, kDirect, 2, 255, kWhite, 0, -1, 0x0800, 0x7800, 0x7800},
    {"blue 31 plus 1 sets green's low bit", kRgb, kDirect, 2, 255, kWhite, 0, -1, 0x1, 0x1F, 0x3F},
    {"(2,17,20) minus 0 gives (3,16,20)", kRgb, kDirect, 3, 255, kWhite, 0, -1, 0, 0x1234, 0x1A14},
    {"red 1 minus 2 is black", kRgb, kDirect, 3, 255, kWhite, 0, -1, 0x1000, 0x0800, 0},
    {"alpha first, bright second: red 31 gives 6", kRgb, kAlpha, 2, 255, 0x80FFFF, 0, -1, 0x64F800,
     0, 0x3000},
    // 32-bit multiply, inverted and multiplied alpha
    {"multiply white: 255 gives 254, 200 gives 199", kX, kDirect, 4, 0, kWhite, 0, -1, 0xFFFFFF,
     0x55FFC8FF, 0x55FEC7FE},
    {"multiply alpha 0 under the flag blackens", kX, kAlpha, 4, 255, kWhite, 1, -1, 0x00FFFFFF,
     0x55FFFFFF, 0x55000000},
    {"multiply alpha 255 under the flag: 254", kX, kAlpha, 4, 255, kWhite, 1, -1, 0xFFFFFFFF,
     0xFFFFFF, 0xFEFEFE},
    {"multiply alpha 255 without the flag: 253", kX, kAlpha, 4, 255, kWhite, 0, -1, 0xFFFFFFFF,
     0xFFFFFF, 0xFDFDFD},
    {"inverted: black over 0 gives 254", kX, kDirect, 10, 255, kWhite, 0, -1, 0, 0, 0xFEFEFE},
    {"inverted with bright red 128: red 127", kX, kDirect, 10, 255, 0x80FFFF, 0, -1, 0, 0,
     0x7FFEFE},
    {"inverted f, A, p over 200 gives 254 (sum above 2^31)", kX, kAlpha, 10, 255, kWhite, 0, 255,
     0xFF000000, 0xC8C8C8, 0xFEFEFE},
    {"multiplied alpha p 128: 128 over 100 gives 75", kX, kDirect, 11, 128, kWhite, 0, -1, 0x808080,
     0x646464, 0x4B4B4B},
    // 16-bit multiply, inverted and multiplied alpha
    {"16-bit multiply white over white", kRgb, kDirect, 4, 255, kWhite, 0, -1, 0xFFFF, 0xFFFF,
     0xF7DE},
    {"16-bit multiply with ramp 255", kRgb, kDirect, 4, 255, kWhite, 0, 255, 0xFFFF, 0xFFFF,
     0xEFBD},
    {"16-bit inverted black over black p 255", kRgb, kDirect, 10, 255, kWhite, 0, -1, 0, 0, 0xFFFF},
    {"16-bit inverted black over black p 128", kRgb, kDirect, 10, 128, kWhite, 0, -1, 0, 0, 0x7BEF},
    {"16-bit inverted with ramp 255", kRgb, kDirect, 10, 255, kWhite, 0, 255, 0, 0, 0xF7DE},
    {"16-bit multiplied alpha p 255", kRgb, kDirect, 11, 255, kWhite, 0, -1, 0xFFFF, 0xFFFF,
     0xF7DE},
    {"16-bit multiplied alpha p 128 stays", kRgb, kDirect, 11, 128, kWhite, 0, -1, 0xFFFF, 0xFFFF,
     0xFFFF},
    {"16-bit multiplied alpha (16,32,16) over (20,40,20)", kRgb, kDirect, 11, 128, kWhite, 0, -1,
     0x8410, 0xA514, 0x7BCF},
    {"16-bit multiplied alpha green departure, white", kRgb, kAlpha, 11, 255, kWhite, 0, -1,
     0x800020, 0x6A0, 0x360},
    {"16-bit multiplied alpha green, bright not white", kRgb, kAlpha, 11, 255, 0xFFFFFE, 0, -1,
     0x800020, 0x6A0, 0x340},
};

TEST(TriangleEdgeValues, OnePixelEach) {
    BuildBlendTables();
    BuildBlendGraphRamp(128, 255);  // the identity
    // (0,0), (1,0), (0,1) covers (0,0) and (1,0); the second's texel lies outside a 1x1 source.
    const MemImgVertex pixel[3] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}};
    for (const EdgeCase& e : kEdgeCases) {
        TestImage dst(2, 1, e.kind, 0, 0, 0);
        // The key 0x1FF equals none of the table's source values, so the flag never skips a pixel
        // here.
        TestImage src(1, 1, e.kind, e.source == kPalette, e.source == kAlpha, 0x1FF);
        TestImage blend(1, 1, kMemImgValue8, 0, 0, 0, 0);
        if (e.source == kPalette) {
            src.SetPalette(0, e.src);
            src.Set(0, 0, 0);
        } else {
            src.Set(0, 0, e.src);
        }
        // With the identity ramp the byte is the factor itself. Cases without a blend image store
        // 0 but pass no image.
        blend.Set(0, 0, std::uint32_t(std::max(e.factor, 0)));
        dst.Set(0, 0, e.dst);
        // (1,0) is covered but its texel lies outside the 1x1 source, so it must keep this value,
        // which reads back from a 16-bit image as 0x5A5A.
        dst.Set(1, 0, 0x5A5A5A5A);
        ApplyShapeSettings(e.mode, e.p, e.bright, {0, 0, 2, 1});
        PutMemImgTriangle(&dst.view, &src.view, pixel, e.flag, e.factor < 0 ? nullptr : &blend.view,
                          0);
        EXPECT_EQ(dst.Get(0, 0), e.expected) << e.what;
        EXPECT_EQ(dst.Get(1, 0), e.kind == kX ? 0x5A5A5A5Au : 0x5A5Au) << e.what;
    }
}

// One covered pixel pair per row for the fill without a source: the colour scaled by the bright
// colour, then the mode's rule.
struct FlatCase {
    const char* what;
    int kind;
    int mode;
    int p;
    std::uint32_t bright;
    std::uint32_t colour;
    std::uint32_t dst;
    std::uint32_t expected;
};

const FlatCase kFlatCases[] = {
    {"mode 1 at 255 stores all 32 bits", kX, 1, 255, kWhite, 0xAB123456, 0, 0xAB123456},
    {"mode 1 at 0 changes nothing", kX, 1, 0, kWhite, 0xAB123456, 0x01020304, 0x01020304},
    {"add: 255 to blue 1 carries into green", kX, 2, 255, kWhite, 0xFF, 0x1, 0x1FF},
    {"add: 1s onto 1s", kX, 2, 255, kWhite, 0x010101, 0x010101, 0x010102},
    {"add: white saturates", kX, 2, 255, kWhite, 0xFFFFFF, 0x123456, 0x01FFFFFF},
    {"subtract: white from black", kX, 3, 255, kWhite, 0xFFFFFF, 0, 0},
    {"subtract: 64s from 128s", kX, 3, 255, kWhite, 0x404040, 0x808080, 0x414140},
    {"subtract: 0 from 0", kX, 3, 255, kWhite, 0, 0, 0x010100},
    {"16-bit multiply by white darkens a step", kRgb, 4, 0, kWhite, 0xFFFF, 0xFFFF, 0xF7DE},
    {"bright black keeps only byte 3", kX, 0, 255, 0, 0xAB123456, 0x55555555, 0xAB000000},
    {"bright 128 through the product rows", kX, 0, 255, 0x808080, 0x00FF8040, 0, 0x00804020},
    {"16-bit colour's upper bits are ignored", kRgb, 0, 255, kWhite, 0xFFFF1234, 0, 0x1234},
};

TEST(TriangleEdgeValues, FlatFill) {
    BuildBlendTables();
    // Texture coordinates are unused without a source.
    const MemImgVertex pixels[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};  // (0,0), (1,0)
    for (const FlatCase& e : kFlatCases) {
        TestImage dst(3, 1, e.kind, 0, 0, 0);
        dst.Set(0, 0, e.dst);
        dst.Set(1, 0, e.dst);
        // The third pixel lies outside the triangle and must keep its bytes.
        dst.Set(2, 0, 0x5A5A5A5A);
        ApplyShapeSettings(e.mode, e.p, e.bright, {0, 0, 3, 1});
        PutMemImgTriangle(&dst.view, nullptr, pixels, 0, nullptr, e.colour);
        EXPECT_EQ(dst.Get(0, 0), e.expected) << e.what;
        EXPECT_EQ(dst.Get(1, 0), e.expected) << e.what;
        EXPECT_EQ(dst.Get(2, 0), e.kind == kX ? 0x5A5A5A5Au : 0x5A5Au) << e.what;
    }
}

// Adds 1 to blue per covered pixel (mode 2, p 255) of a 32-bit black image and returns the
// counts, row by row.
std::vector<std::string> CoverageCounts(const std::vector<std::array<int, 2>>& corners, int w,
                                        int h, IntRect area) {
    // Corners are taken three at a time, and a trailing group of fewer than three is ignored.
    std::vector<MemImgVertex> triangles;
    for (const auto& c : corners) triangles.push_back({c[0], c[1], 0, 0});
    TestImage dst(w, h, kMemImgXrgb, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dst.Set(x, y, 0);
    RefSettings s;
    s.mode = 2;
    s.area = area;
    ApplyShapeSettings(s);
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        PutMemImgTriangle(&dst.view, nullptr, &triangles[i], 0, nullptr, 1);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        // Each pixel prints as the digit of its blue count, that is, how many triangles covered
        // it.
        for (int x = 0; x < w; ++x) row += char('0' + (dst.Get(x, y) & 0xFF));
        rows.push_back(row);
    }
    return rows;
}

using Rows = std::vector<std::string>;

TEST(TriangleCoverage, FillRuleAndDegenerateTriangles) {
    BuildBlendTables();
    // The area is the whole image. In the first triangle below, the right edge starts at x 4.5 and
    // steps -1 per row, so row y ends at floor(4.5 - y): column 4 on row 0 and column 1 on row 3.
    const IntRect area{0, 0, 7, 6};
    // Left edge at column 0, right edge from column 4 one column left per row; the bottom
    // vertex's row is not covered.
    EXPECT_EQ(CoverageCounts({{0, 0}, {4, 0}, {0, 4}}, 7, 6, area),
              (Rows{"1111100", "1111000", "1110000", "1100000", "0000000", "0000000"}));
    // The same triangle given in another vertex order covers the same pixels.
    EXPECT_EQ(CoverageCounts({{0, 4}, {0, 0}, {4, 0}}, 7, 6, area),
              CoverageCounts({{0, 0}, {4, 0}, {0, 4}}, 7, 6, area));
    // An unrotated 4x3 quad: every pixel once, the shared diagonal twice.
    EXPECT_EQ(CoverageCounts({{0, 0}, {4, 0}, {0, 3}, {4, 0}, {0, 3}, {4, 3}}, 7, 6, area),
              (Rows{"1111200", "1112100", "1211100", "0000000", "0000000", "0000000"}));
    // Collinear, one row, one column, equal vertices: nothing.
    const Rows empty(6, "0000000");
    // Collinear on the diagonal: det is 0.
    EXPECT_EQ(CoverageCounts({{0, 0}, {2, 2}, {4, 4}}, 7, 6, area), empty);
    EXPECT_EQ(CoverageCounts({{0, 1}, {3, 1}, {6, 1}}, 7, 6, area), empty);
    EXPECT_EQ(CoverageCounts({{2, 0}, {2, 5}, {2, 3}}, 7, 6, area), empty);
    EXPECT_EQ(CoverageCounts({{3, 3}, {3, 3}, {3, 3}}, 7, 6, area), empty);
    // Wholly left of and above the image: nothing at column or row 0.
    EXPECT_EQ(CoverageCounts({{-9, 0}, {-1, 0}, {-9, 5}}, 7, 6, area), empty);
    EXPECT_EQ(CoverageCounts({{0, -9}, {6, -9}, {0, -1}}, 7, 6, area), empty);
    // Crossing row 0: each row once, the bottom vertex's row left out.
    EXPECT_EQ(CoverageCounts({{0, -3}, {6, -3}, {0, 3}}, 7, 6, area),
              (Rows{"1111000", "1110000", "1100000", "0000000", "0000000", "0000000"}));
    // Corners at a million, and extents past 8192 pixels, cover the draw area.
    EXPECT_EQ(CoverageCounts({{-1000000, -1000000}, {1000000, -1000000}, {0, 1000000}}, 7, 6, area),
              Rows(6, "1111111"));
    // Extents past 8192 pixels around the image: all 42 pixels are covered once.
    EXPECT_EQ(CoverageCounts({{-5000, -9000}, {9000, 3}, {-4000, 9000}}, 7, 6, area),
              Rows(6, "1111111"));
}

// A draw clipped on any edge equals the crop of the same draw unclipped; outside it the image
// keeps its bytes.
TEST(TriangleClipping, ClippedDrawIsTheCropOfTheWholeDraw) {
    BuildBlendTables();
    BuildBlendGraphRamp(128, 255);
    ShapeRandom rnd(42);
    const int w = 23, h = 19;
    for (int round = 0; round < 300; ++round) {
        const int kind = rnd.Below(2) ? kMemImgXrgb : kMemImgRgb565;
        const bool is32 = kind == kMemImgXrgb;
        // The range -1 to 2 spans kFlat and, as ParamName numbers them, the three source kinds.
        const int sourceKind = rnd.Range(-1, 2);
        TestImage src(rnd.Range(1, 9), rnd.Range(1, 9), kind, sourceKind == kPalette,
                      sourceKind == kAlpha, rnd.Pixel(is32), 0);
        if (sourceKind != kFlat) FillTriangleSource(src, sourceKind, is32, rnd);
        const Shape shape = RandomShape(rnd, w, h, src.view.width, src.view.height);
        RefSettings s;
        // Only the first seven entries, the valid modes, are drawn.
        s.mode = kModes[rnd.Below(7)];
        // p stays between 1 and 254, so no mode meets its p 0 refusal or its p 255 special case.
        s.p = rnd.Range(1, 254);
        // The left and top edges lie within 0 to 7, and the right and bottom edges are at least w
        // - 8 and h - 8 (15 and 11), so the cut is never empty.
        const IntRect cut{rnd.Range(0, 8), rnd.Range(0, 8), rnd.Range(w - 8, w),
                          rnd.Range(h - 8, h)};
        TestImage whole(w, h, kind, 0, 0, 0), clipped(w, h, kind, 0, 0, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = rnd.Pixel(is32);
                whole.Set(x, y, v);
                clipped.Set(x, y, v);
            }
        }
        // A copy of the starting pixels, for checking that nothing outside the cut changes.
        const TestImage before(w, h, kind, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) before.Set(x, y, whole.Get(x, y));
        const MEMIMG* source = sourceKind == kFlat ? nullptr : &src.view;
        const int flag = rnd.Below(2);
        const std::uint32_t colour = rnd.Pixel(is32);
        // The draw area is global state and the two draws use different areas, so it is set before
        // each one.
        for (int t = 0; t < shape.triangles; ++t) {
            s.area = {0, 0, w, h};
            ApplyShapeSettings(s);
            PutMemImgTriangle(&whole.view, source, shape.v + 3 * t, flag, nullptr, colour);
            s.area = cut;
            ApplyShapeSettings(s);
            PutMemImgTriangle(&clipped.view, source, shape.v + 3 * t, flag, nullptr, colour);
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside =
                    x >= cut.left && x < cut.right && y >= cut.top && y < cut.bottom;
                // Inside the cut the clipped image must match the unclipped draw; outside it, it
                // must match the starting image.
                ASSERT_EQ(clipped.Get(x, y), inside ? whole.Get(x, y) : before.Get(x, y))
                    << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

// An unrotated, unscaled quad draws what the plain blit draws at the same place, its diagonal
// aside in the blending modes, except where the blit has loops of its own (below).
TEST(TriangleAgreesWithBlit, UnrotatedQuadEqualsPutMemImg) {
    BuildBlendTables();
    BuildBlendGraphRamp(128, 255);
    ShapeRandom rnd(77);
    int compared = 0;
    for (int kind : {kMemImgRgb565, kMemImgXrgb}) {
        const bool is32 = kind == kMemImgXrgb;
        for (int sourceKind : {int(kPalette), int(kDirect), int(kAlpha)}) {
            for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
                for (int p : kParams) {
                    for (int variant = 0; variant < 8; ++variant) {
                        const bool blend = variant & 1, white = variant & 2, flag = variant & 4;
                        const bool plainColour = !blend && white && sourceKind != kAlpha;
                        // The blit's own members: the half blend at 128, the 16-bit cube, the
                        // p = 255 add and subtract, the alpha-blind copy.
                        if (plainColour && mode == 1 && (p == 128 || !is32)) continue;
                        if (plainColour && (mode == 2 || mode == 3) && p == 255) continue;
                        if (sourceKind == kAlpha && !flag && !blend && white &&
                            (mode == 0 || (mode == 1 && p == 255)))
                            continue;
                        // With x and y at most 3, the quad ends by column 12 and row 10, inside
                        // the 14x12 images.
                        const int sw = rnd.Range(2, 9), sh = rnd.Range(2, 7);
                        const int x = rnd.Range(0, 3), y = rnd.Range(0, 3);
                        TestImage src(sw, sh, kind, sourceKind == kPalette, sourceKind == kAlpha,
                                      rnd.Pixel(is32), 0);
                        FillTriangleSource(src, sourceKind, is32, rnd);
                        TestImage blendImage(sw, sh, kMemImgValue8, 0, 0, 0, 0);
                        for (int yy = 0; yy < sh; ++yy)
                            for (int xx = 0; xx < sw; ++xx) blendImage.Set(xx, yy, rnd.Byte());
                        TestImage a(14, 12, kind, 0, 0, 0), b(14, 12, kind, 0, 0, 0);
                        for (int yy = 0; yy < 12; ++yy) {
                            for (int xx = 0; xx < 14; ++xx) {
                                const std::uint32_t v = rnd.Pixel(is32);
                                a.Set(xx, yy, v);
                                b.Set(xx, yy, v);
                            }
                        }
                        RefSettings s;
                        s.mode = mode;
                        s.p = p;
                        if (!white) s.red = 200, s.green = 255, s.blue = 77;
                        s.area = {0, 0, 14, 12};
                        ApplyShapeSettings(s);
                        const MEMIMG* bi = blend ? &blendImage.view : nullptr;
                        // The quad has the source's own size and texture corners, so each pixel
                        // maps to one texel, as in the blit.
                        const MemImgVertex quad[6] = {{x, y, 0, 0},       {x + sw, y, sw, 0},
                                                      {x, y + sh, 0, sh}, {x + sw, y, sw, 0},
                                                      {x, y + sh, 0, sh}, {x + sw, y + sh, sw, sh}};
                        PutMemImgTriangle(&a.view, &src.view, quad, flag, bi, 0);
                        PutMemImgTriangle(&a.view, &src.view, quad + 3, flag, bi, 0);
                        PutMemImg(&b.view, &src.view, x, y, flag, bi);
                        for (int yy = 0; yy < 12; ++yy) {
                            for (int xx = 0; xx < 14; ++xx) {
                                const bool twice = ReferenceCovers(quad, xx, yy) &&
                                                   ReferenceCovers(quad + 3, xx, yy);
                                // A store is the same twice; a blend is not.
                                const bool store = mode == 0 && !blend && sourceKind != kAlpha;
                                // Pixels on the shared diagonal are drawn twice, so they are
                                // compared only when a second store changes nothing.
                                if (twice && !store) continue;
                                ++compared;
                                ASSERT_EQ(a.Get(xx, yy), b.Get(xx, yy))
                                    << "mode " << mode << " p " << p << " variant " << variant
                                    << " source " << sourceKind << " kind " << kind << " at " << xx
                                    << "," << yy;
                            }
                        }
                    }
                }
            }
        }
    }
    // Guards against the skips removing every comparison.
    EXPECT_GT(compared, 0);
}

// Where the blit has loops of its own, two pixels show each difference.
struct BlitDifference {
    const char* what;
    int kind;
    int source;
    int mode;
    int p;
    // The value given to SetSoftMmx before both draws; only the p 255 subtract case sets it.
    int mmx;
    std::uint32_t src, dst;
    // The two pixels after the triangle and after the blit.
    std::uint32_t triangle[2], blit[2];
};

const BlitDifference kBlitDifferences[] = {
    {"no half blend at 128: 1 and 1 stay 1, fourth byte kept",
     kX,
     kDirect,
     1,
     128,
     0,
     0x01010101,
     0x05010101,
     {0x05010101, 0x05010101},
     {0, 0}},
    {"no 16-bit cube: red 31 over 0 at 254 gives 30",
     kRgb,
     kDirect,
     1,
     254,
     0,
     0xF800,
     0,
     {0xF000, 0xF000},
     {0xF800, 0xF800}},
    {"p 255 add restores the low bits",
     kX,
     kDirect,
     2,
     255,
     0,
     0x100,
     0x100,
     {0x100, 0x100},
     {0, 0}},
    {"p 255 subtract without saturating bytes",
     kX,
     kDirect,
     3,
     255,
     1,
     0,
     0x7F000000,
     {0x010100, 0x010100},
     {0x7F000000, 0x7F000000}},
    {"16-bit p 255 subtract per pixel, not in pairs",
     kRgb,
     kDirect,
     3,
     255,
     0,
     0,
     0x0002,
     {0x0802, 0x0802},
     {0x0802, 0x0803}},
    {"mode 0 weighs alpha without the flag",
     kX,
     kAlpha,
     0,
     255,
     0,
     0x80FFFFFF,
     0,
     {0x7F7F7F, 0x7F7F7F},
     {0x80FFFFFF, 0x80FFFFFF}},
};

TEST(TriangleAgreesWithBlit, TheBlitsOwnMembersDiffer) {
    BuildBlendTables();
    const MemImgVertex quad[6] = {{0, 0, 0, 0}, {2, 0, 2, 0}, {0, 1, 0, 1},
                                  {2, 0, 2, 0}, {0, 1, 0, 1}, {2, 1, 2, 1}};
    for (const BlitDifference& e : kBlitDifferences) {
        // Both draws pass flag 0, so the key 0x1FF is not consulted.
        TestImage src(2, 1, e.kind, 0, e.source == kAlpha, 0x1FF);
        TestImage a(2, 1, e.kind, 0, 0, 0), b(2, 1, e.kind, 0, 0, 0);
        for (int x = 0; x < 2; ++x) {
            src.Set(x, 0, e.src);
            a.Set(x, 0, e.dst);
            b.Set(x, 0, e.dst);
        }
        RefSettings s;
        s.mode = e.mode;
        s.p = e.p;
        s.area = {0, 0, 2, 1};
        ApplyShapeSettings(s);
        // Global state, set again for every case.
        SetSoftMmx(e.mmx);
        PutMemImgTriangle(&a.view, &src.view, quad, 0, nullptr, 0);  // covers the row once
        PutMemImg(&b.view, &src.view, 0, 0, 0, nullptr);
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(a.Get(x, 0), e.triangle[x]) << e.what;
            EXPECT_EQ(b.Get(x, 0), e.blit[x]) << e.what;
        }
    }
    // The run-length walk: the triangle never reads a run table, even a stale one.
    TestImage src(2, 1, kX, 0, 0, 0x00FF00FF);
    src.Set(0, 0, 0x00FF00FF);
    src.Set(1, 0, 0x00123456);
    std::memset(src.view.base->runTable, 0xC0, 2);  // "end of row" at once: the blit draws nothing
    src.view.base->runTableValid = 1;
    TestImage a(2, 1, kX, 0, 0, 0), b(2, 1, kX, 0, 0, 0);
    for (int x = 0; x < 2; ++x) a.Set(x, 0, 0), b.Set(x, 0, 0);
    RefSettings s;
    s.area = {0, 0, 2, 1};
    ApplyShapeSettings(s);
    // Under the flag, pixel 0 matches the key and is skipped by both halves of the quad.
    PutMemImgTriangle(&a.view, &src.view, quad, 1, nullptr, 0);
    PutMemImgTriangle(&a.view, &src.view, quad + 3, 1, nullptr, 0);
    PutMemImg(&b.view, &src.view, 0, 0, 1, nullptr);
    EXPECT_EQ(a.Get(0, 0), 0u);
    EXPECT_EQ(a.Get(1, 0), 0x00123456u);
    EXPECT_EQ(b.Get(1, 0), 0u);
}

// Every refusal leaves the destination byte for byte as it was.
TEST(TriangleRefusals, LeaveTheDestinationAlone) {
    BuildBlendTables();
    ShapeRandom rnd(3);
    // The triangle covers pixels of the 8x8 targets, so a draw that went ahead would change bytes.
    const MemImgVertex tri[3] = {{-2, -1, 0, 0}, {9, 1, 3, 0}, {1, 9, 0, 3}};
    TestImage src32(3, 3, kMemImgXrgb, 0, 0, 0), src16(3, 3, kMemImgRgb565, 0, 0, 0);
    // A palette source, since mode 2 at p 0 refuses even with a palette, unlike mode 3.
    TestImage pal32(3, 3, kMemImgXrgb, 1, 0, 0x1FF);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            src32.Set(x, y, rnd.Word());
            src16.Set(x, y, rnd.Rgb565());
        }
    }
    TestImage smallBlend(2, 3, kMemImgValue8, 0, 0, 0, 0);
    TestImage palDst(8, 8, kMemImgXrgb, 1, 0, 0), alphaDst(8, 8, kMemImgXrgb, 0, 1, 0);
    TestImage value8(8, 8, kMemImgValue8, 0, 0, 0), value16(8, 8, kMemImgValue16, 0, 0, 0);
    TestImage dst(8, 8, kMemImgXrgb, 0, 0, 0);
    // A zeroed image for the released-source case.
    MEMIMG released{};
    struct Case {
        const char* what;
        const TestImage* target;
        const MEMIMG* source;
        const MemImgVertex* vertices;
        int mode, p;
        const MEMIMG* blend;
    };
    const Case cases[] = {
        {"kinds differ", &dst, &src16.view, tri, 0, 255, nullptr},
        {"palette destination", &palDst, &src32.view, tri, 0, 255, nullptr},
        {"alpha destination", &alphaDst, nullptr, tri, 0, 255, nullptr},
        {"kind 2", &value8, nullptr, tri, 0, 255, nullptr},
        {"kind 3", &value16, nullptr, tri, 0, 255, nullptr},
        {"mode 5", &dst, &src32.view, tri, 5, 255, nullptr},
        {"mode 9", &dst, nullptr, tri, 9, 255, nullptr},
        {"mode 12", &dst, &src32.view, tri, 12, 255, nullptr},
        {"mode -1", &dst, nullptr, tri, -1, 255, nullptr},
        {"mode 1 at 0", &dst, &src32.view, tri, 1, 0, nullptr},
        {"mode 2 at 0", &dst, &pal32.view, tri, 2, 0, nullptr},
        {"mode 3 at 0, direct source", &dst, &src32.view, tri, 3, 0, nullptr},
        {"mode 3 at 0, flat", &dst, nullptr, tri, 3, 0, nullptr},
        {"blend image narrower than the source", &dst, &src32.view, tri, 0, 255, &smallBlend.view},
        {"released source", &dst, &released, tri, 0, 255, nullptr},
        {"null vertices", &dst, &src32.view, nullptr, 0, 255, nullptr},
    };
    // Each target is refilled with random words before its case, so the snapshot is not the
    // previous draw's output.
    for (const Case& c : cases) {
        for (int y = 0; y < c.target->view.height; ++y)
            for (int x = 0; x < c.target->view.width; ++x) c.target->Set(x, y, rnd.Word());
        const auto before = c.target->All();
        RefSettings s;
        s.mode = c.mode;
        s.p = c.p;
        s.area = {0, 0, 8, 8};
        ApplyShapeSettings(s);
        // The table holds const pointers, and the draw needs a non-const destination.
        PutMemImgTriangle(const_cast<MEMIMG*>(&c.target->view), c.source, c.vertices, 0, c.blend,
                          0x12345678);
        EXPECT_EQ(c.target->All(), before) << c.what;
    }
}

// A sheet of rotated textured quads per mode and format, and flat triangles, for a person to
// look at: test-pictures/triangles.png beside the test's working folder.
TEST(TriangleContactSheet, SavesAPicture) {
    BuildBlendTables();
    BuildBlendGraphRamp(128, 255);
    constexpr int kCell = 64, kColumns = 8;
    const int modes[] = {0, 1, 2, 3, 4, 10, 11};
    GraphImage sheet{};
    // Eight cells across and four rows down, each 64 pixels square.
    ASSERT_EQ(CreateXrgb8GraphImage(kCell * kColumns, kCell * 4, &sheet), 0);
    for (int row = 0; row < 4; ++row) {
        // Rows alternate XRGB and RGB565. The flag is on in rows 2 and 3, so each format is shown
        // with and without it.
        const int kind = row % 2 ? kMemImgRgb565 : kMemImgXrgb;
        const bool is32 = kind == kMemImgXrgb;
        // Only row 0 gets an alpha source, since row 1 is 16-bit.
        TestImage src(24, 24, kind, 0, is32 && row < 2, 0);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool check = ((x / 6) + (y / 6)) % 2;
                // Alpha falls by 10 per source row, from 255 at the top to 25 at row 23.
                const std::uint32_t alpha = std::uint32_t(255 - y * 10) << 24;
                src.Set(x, y,
                        is32 ? (check ? 0xFFE03020 : 0xFF2040E0) & (0xFFFFFF | alpha)
                             : (check ? 0xE0E4 : 0x211C));
            }
        }
        for (int column = 0; column < kColumns; ++column) {
            TestImage cell(kCell, kCell, kind, 0, 0, 0);
            PaintCellBackground(cell);
            RefSettings s;
            s.area = {0, 0, kCell, kCell};
            s.p = 160;
            // Columns 0 to 6 show the seven valid modes at p 160.
            if (column < 7) {
                s.mode = modes[column];
                ApplyShapeSettings(s);
                // A quad of half-size 20 by 14, centred in the cell, turned 0.5 radians plus 0.3
                // per row.
                const Shape quad = Quad(32, 32, 20, 14, 0.5 + row * 0.3, 24, 24);
                for (int t = 0; t < 2; ++t)
                    PutMemImgTriangle(&cell.view, &src.view, quad.v + 3 * t, row >= 2, nullptr, 0);
            } else {
                // Column 7 holds a flat triangle drawn in mode 0, 1, 2 or 3, one per row.
                s.mode = row;
                ApplyShapeSettings(s);
                const MemImgVertex flat[3] = {{4, 8, 0, 0}, {60, 20, 0, 0}, {20, 60, 0, 0}};
                PutMemImgTriangle(&cell.view, nullptr, flat, 0, nullptr, is32 ? 0x40C0F0 : 0x4E1E);
            }
            // RGB565 cells are widened to 8 bits per channel as they are copied.
            CopyCellToSheet(cell, &sheet, column * kCell, row * kCell);
        }
    }
    std::filesystem::create_directories("test-pictures");
    EXPECT_EQ(SavePngFile("test-pictures\\triangles.png", &sheet, 6), 0);
    FreeGraphImage(&sheet);
}

}  // namespace
}  // namespace triangle_test
