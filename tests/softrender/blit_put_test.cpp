// PutMemImg against the naive per-pixel model over every mode, format, source kind and flag,
// with the edge values of the blend rules as a table, and the frame's refusals and paths.
#include "softrender/blit_put.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "blit_reference.h"
#include "blit_test_image.h"
#include "softrender/blend_tables.h"
#include "softrender/render_state.h"

namespace blit_put_test {
namespace {

// Builds random and table-driven draws and checks that PutMemImg leaves the destination exactly as
// ReferencePutMemImg predicts. Random gives seeded values that favour extreme bytes and fixed
// 16-bit values. FillSource and TransparentFor use it to fill palette, direct and alpha sources.
// The parameterised test sets up each draw, runs the model on the untouched destination, and only
// then applies the same settings and draws. The edge table fixes one-row images with their
// expected pixels and checks them against both the renderer and the model, so a wrong model cannot
// pass. Each fixture rebuilds the blend tables in SetUp before its first draw.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    // Returns a uniform value in 0..n-1, so n must be at least 1. Range is inclusive at both ends:
    // Range(2, 6) is 2 + Below(5), which gives 2 to 6.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // A byte with the extremes and their neighbours over-represented.
    std::uint32_t Byte() {
        static constexpr std::uint32_t kEdges[] = {0, 1, 127, 128, 254, 255};
        // One draw in three takes an edge value, so the saturation and rounding limits come up far
        // more often than a uniform byte would give.
        return Below(3) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(256));
    }
    // Each of the four bytes is drawn on its own with the same edge bias, so the top byte of a
    // 32-bit pixel also takes 0, 255 and their neighbours.
    std::uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24; }
    std::uint32_t Rgb565() {
        static constexpr std::uint32_t kEdges[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821};
        // One draw in four takes a value from the fixed list; the rest are any 16-bit value.
        return Below(4) == 0 ? kEdges[Below(6)] : std::uint32_t(Below(65536));
    }

private:
    std::mt19937 engine_;
};

// Fills each source kind in the layout ReadTexel in the model expects: palette sources get all 256
// entries and byte indices, direct sources get colours that sometimes equal the key, and alpha
// sources get colour and alpha cells.
void FillSource(const TestImage& img, BlitSourceKind kind, bool is32, Random& rnd) {
    const MemImgBase* b = img.view.base;
    if (kind == kPalette) {
        for (int i = 0; i < 256; ++i) img.SetPalette(i, is32 ? rnd.Word() : rnd.Rgb565());
    }
    for (int y = 0; y < img.view.height; ++y) {
        for (int x = 0; x < img.view.width; ++x) {
            std::uint32_t v;
            if (kind == kPalette) {
                // Indices are single bytes, so only the key's low byte can match. When the key is
                // 0x1FF, the index 0xFF is drawn but never equals the key.
                v = rnd.Below(4) == 0 ? b->transparentColor & 0xFF : rnd.Byte();
            } else if (kind == kDirect) {
                v = is32 ? rnd.Word() : rnd.Rgb565();
                const int pick = rnd.Below(6);
                // One pixel in six is exactly the transparent key, so flags 1 and 2 have pixels to
                // skip.
                if (pick == 0) v = b->transparentColor;
                // The transparent colour but for the byte that carries no colour.
                if (pick == 1 && is32) v = b->transparentColor ^ 0x01000000;
            } else {
                static constexpr std::uint32_t kAlphas[] = {0, 255, 1, 254, 128};
                // Half the alphas come from the list of 0, 255 and their neighbours, which pick
                // the skip, copy and translucent branches.
                const std::uint32_t a = rnd.Below(2) ? kAlphas[rnd.Below(5)] : rnd.Byte();
                // A 32-bit cell keeps alpha in the top byte. A 16-bit cell holds RGB565 in the low
                // half, alpha in bits 16 to 23 and a random top byte that only the key comparison
                // can see.
                v = is32 ? (rnd.Word() & 0xFFFFFF) | a << 24
                         : rnd.Rgb565() | a << 16 | rnd.Byte() << 24;
            }
            img.Set(x, y, v);
        }
    }
}

std::uint32_t TransparentFor(BlitSourceKind kind, bool is32, Random& rnd) {
    // One palette key in eight is 0x1FF, which no byte index equals, so those draws have no
    // transparent pixels.
    if (kind == kPalette) return rnd.Below(8) == 0 ? 0x1FF : rnd.Byte();
    return is32 ? rnd.Word() : rnd.Rgb565();
}

// Sets on the renderer the same settings that were passed to the model. It must run after
// ReferencePutMemImg has copied the destination and before PutMemImg.
void Apply(const RefSettings& s) {
    SetSoftBlendMode(s.mode, s.p);
    SetSoftBrightColor(s.red, s.green, s.blue);
    SetSoftDrawArea(s.area.left, s.area.top, s.area.right, s.area.bottom);
    SetSoftMmx(s.mmx);
}

// Builds the failure message. Anything past 200 characters is cut off by snprintf.
std::string Describe(const RefSettings& s, int x, int y, int flag, bool blend, bool runs) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "mode %d p %d bright %d,%d,%d mmx %d at %d,%d flag %d blend %d runs %d", s.mode,
                  s.p, s.red, s.green, s.blue, s.mmx, x, y, flag, blend, runs);
    return text;
}

// The parameters are the destination kind, the source kind as an int, and the blend mode.
class BlitMatchesReference : public testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void SetUp() override { BuildBlendTables(); }
};

TEST_P(BlitMatchesReference, EveryFlagCombinationOnRandomImages) {
    const auto [kind, sourceKindInt, mode] = GetParam();
    const auto sourceKind = static_cast<BlitSourceKind>(sourceKindInt);
    const bool is32 = kind == kMemImgXrgb;
    // Each parameter triple gets its own fixed seed, so a failure repeats exactly on the next run.
    Random rnd(1000u + kind * 100 + sourceKindInt * 20 + mode);
    const int dstW = 19, dstH = 11;
    // The area leaves a one-pixel border on every side, and any write there shows up as a mismatch
    // with the model.
    const IntRect area{1, 1, dstW - 1, dstH - 1};  // a guard border the draw must not touch
    // The value -1 stands for a fresh random byte on each draw.
    static constexpr int kParams[] = {0, 1, 127, 128, 129, 254, 255, -1};
    // White skips the brightness scaling, 254 red takes the scaled branch by the smallest step,
    // and -1 draws each channel at random.
    const int brights[][3] = {{255, 255, 255}, {254, 255, 255}, {-1, -1, -1}};
    int draws = 0;
    for (int round = 0; round < 2; ++round) {
        for (int blend = 0; blend < 2; ++blend) {
            for (const auto& bright : brights) {
                for (int flag = 0; flag < 3; ++flag) {
                    for (int param : kParams) {
                        for (int mmx = 0; mmx < 2; ++mmx) {
                            for (int clipped = 0; clipped < 2; ++clipped) {
                                // The width is odd, from 5 to 13, so an unclipped row of 16-bit
                                // pixel pairs ends on a lone pixel.
                                const int w = 2 * rnd.Range(2, 6) + 1, h = rnd.Range(3, 7);
                                TestImage dst(dstW, dstH, kind, 0, 0, 0);
                                for (int y = 0; y < dstH; ++y)
                                    for (int x = 0; x < dstW; ++x)
                                        dst.Set(x, y, is32 ? rnd.Word() : rnd.Rgb565());
                                TestImage src(w, h, kind, sourceKind == kPalette,
                                              sourceKind == kAlpha,
                                              TransparentFor(sourceKind, is32, rnd));
                                FillSource(src, sourceKind, is32, rnd);
                                // Every unclipped draw of the first round has a run table,
                                // so each combination walks it at least once with flag 1.
                                const bool table =
                                    clipped ? rnd.Below(4) != 0 : round == 0 || rnd.Below(2) != 0;
                                if (table) WriteRunTableForTest(&src.view);
                                // The blend image may be one pixel wider or taller than the
                                // source. The model refuses a smaller one, and a larger one checks
                                // that its own pitch is used.
                                TestImage blendImage(w + rnd.Below(2), h + rnd.Below(2),
                                                     kMemImgValue8, 0, 0, 0, 0);
                                for (int y = 0; y < blendImage.view.height; ++y)
                                    for (int x = 0; x < blendImage.view.width; ++x)
                                        blendImage.Set(x, y, rnd.Byte());
                                // Half the draws use the identity ramp, where the factor equals
                                // the blend byte, and the rest use random ramp ends.
                                if (rnd.Below(2))
                                    BuildBlendGraphRamp(128, 255);
                                else
                                    BuildBlendGraphRamp(rnd.Byte(), rnd.Byte());

                                RefSettings s;
                                s.mode = mode;
                                s.p = param < 0 ? rnd.Byte() : param;
                                s.red = bright[0] < 0 ? int(rnd.Byte()) : bright[0];
                                s.green = bright[1] < 0 ? int(rnd.Byte()) : bright[1];
                                s.blue = bright[2] < 0 ? int(rnd.Byte()) : bright[2];
                                s.area = area;
                                s.mmx = mmx;
                                int x, y;
                                if (clipped) {
                                    // Clipped positions run from just overlapping the left or top
                                    // edge to the last column or row. The draw may therefore fall
                                    // wholly outside the area and draw nothing.
                                    x = rnd.Range(-w + 1, dstW - 1);
                                    y = rnd.Range(-h + 1, dstH - 1);
                                } else {
                                    // Unclipped positions keep x + w at most dstW - 1, the right
                                    // side of the area, and likewise for y.
                                    x = rnd.Range(1, dstW - 1 - w);
                                    y = rnd.Range(1, dstH - 1 - h);
                                }
                                const MEMIMG* b = blend ? &blendImage.view : nullptr;
                                // The model copies the destination's current bytes, so it has to
                                // run before PutMemImg changes them.
                                const auto expected =
                                    ReferencePutMemImg(dst.view, src.view, x, y, flag, b, s);
                                Apply(s);
                                PutMemImg(&dst.view, &src.view, x, y, flag, b);
                                ++draws;
                                // ASSERT stops at the first mismatch. The message records the
                                // settings and whether the table was valid.
                                ASSERT_EQ(dst.All(), expected)
                                    << Describe(s, x, y, flag, blend, src.view.base->runTableValid);
                            }
                        }
                    }
                }
            }
        }
    }
    // 2 * 2 * 3 * 3 * 8 * 2 * 2 = 2304 draws. This catches a loop bound edited by mistake, since a
    // failed ASSERT returns before this line.
    EXPECT_EQ(draws, 2 * 2 * 3 * 3 * 8 * 2 * 2);
}

std::string ParamName(const testing::TestParamInfo<std::tuple<int, int, int>>& info) {
    static const char* kSources[] = {"Palette", "Direct", "Alpha"};
    return std::string(std::get<0>(info.param) == kMemImgXrgb ? "Xrgb" : "Rgb565") +
           kSources[std::get<1>(info.param)] + "Mode" + std::to_string(std::get<2>(info.param));
}

// 2 kinds * 3 sources * 7 modes gives 42 suites. The modes are the ones the model accepts: 0 to 4,
// 10 and 11.
INSTANTIATE_TEST_SUITE_P(AllModes, BlitMatchesReference,
                         testing::Combine(testing::Values(kMemImgRgb565, kMemImgXrgb),
                                          testing::Values(kPalette, kDirect, kAlpha),
                                          testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         ParamName);

// ---- the edge values of the blend rules ----

struct EdgeCase {
    // The alphanumeric characters of this text, plus the table index, make the test name.
    const char* what;
    int kind;
    BlitSourceKind source;
    int mode;
    int p;
    std::uint32_t bright;  // 0xRRGGBB
    int flag;
    bool table;  // the source has a valid run table
    int factor;  // blend image factor (ramp is the identity), -1 for no blend image
    int mmx;
    std::vector<std::uint32_t> src;  // pixels (palette sources: palette entries of 0, 1, ...)
    std::vector<std::uint32_t> dst;
    std::vector<std::uint32_t> expected;
};

constexpr std::uint32_t kWhite = 0xFFFFFF;
// In "255 over 0 at p 127", L(0, 255, 127, 8) = floor(255 * 127 / 256) = 126, or 0x7E, and the top
// byte 0xAA is kept. At p 128 the half blend gives 255/2 + 0/2 = 127 and clears the top byte.
constexpr int kRgb = kMemImgRgb565, kX = kMemImgXrgb;

// clang-format off
const EdgeCase kEdgeCases[] = {
    // Mode 1, 32-bit, white, no blend image, no alpha: L(p, 8), the half blend at 128.
    {"255 over 0 at p 127", kX, kDirect, 1, 127, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAA000000}, {0xAA7E7E7E}},
    {"255 over 0 at p 128", kX, kDirect, 1, 128, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAA000000}, {0x007F7F7F}},
    {"255 over 0 at p 129", kX, kDirect, 1, 129, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAA000000}, {0xAA808080}},
    {"1 over 1 at p 128 half blend", kX, kDirect, 1, 128, kWhite, 0, false, -1, 1, {0x00010101}, {0xAA010101}, {0x00000000}},
    {"1 over 1 at p 128 palette", kX, kPalette, 1, 128, kWhite, 2, false, -1, 0, {0x00010101}, {0xAA010101}, {0x00000000}},
    {"1 over 1 at p 127", kX, kDirect, 1, 127, kWhite, 0, false, -1, 0, {0x00010101}, {0xAA010101}, {0xAA010101}},
    {"1 over 1 at p 128 run table", kX, kDirect, 1, 128, kWhite, 1, true, -1, 0, {0x00010101}, {0xAA010101}, {0xAA010101}},
    {"flag 2 ignores a valid run table", kX, kDirect, 1, 128, kWhite, 2, true, -1, 0, {0x00010101}, {0xAA010101}, {0x00000000}},
    // Mode 1, 16-bit: the cube on the plain path, the scale table on the run-length path.
    {"G 63 over 0 at p 100, cube", kRgb, kDirect, 1, 100, kWhite, 0, false, -1, 0, {0x07E0}, {0x0000}, {25 << 5}},
    {"G 63 over 0 at p 100, runs", kRgb, kDirect, 1, 100, kWhite, 1, true, -1, 0, {0x07E0}, {0x0000}, {24 << 5}},
    {"16-bit half blend", kRgb, kDirect, 1, 128, kWhite, 0, false, -1, 0, {0xFFFF, 0x0841}, {0x0000, 0x0841}, {0x7BEF, 0x0040}},
    {"mode 1 p 255 copies", kX, kDirect, 1, 255, kWhite, 0, false, -1, 0, {0x12345678}, {0}, {0x12345678}},
    {"mode 1 p 0 draws nothing", kX, kDirect, 1, 0, kWhite, 0, false, 255, 0, {0x12345678}, {0x9ABCDEF0}, {0x9ABCDEF0}},
    // Mode 0 weights.
    {"blend factor 255: 255 over 0", kX, kDirect, 0, 0, kWhite, 0, false, 255, 0, {0x00FFFFFF}, {0}, {0x00FEFEFE}},
    {"alpha 255 factor 255 flag set", kX, kAlpha, 0, 0, kWhite, 2, false, 255, 0, {0xFFFFFFFF}, {0}, {0x00FEFEFE}},
    {"alpha 255 factor 255 flag clear", kX, kAlpha, 0, 0, kWhite, 0, false, 255, 0, {0xFFFFFFFF}, {0}, {0x00FDFDFD}},
    {"mode 0 alpha, flag clear copies", kX, kAlpha, 0, 0, kWhite, 0, false, -1, 0, {0x00123456, 0x80654321}, {0xFFFFFFFF, 0}, {0x00123456, 0x80654321}},
    {"16-bit alpha copy writes RGB565", kRgb, kAlpha, 0, 0, kWhite, 0, false, -1, 0, {0x0000F81F}, {0x1234}, {0xF81F}},
    {"mode 0 alpha, bright, flag clear", kX, kAlpha, 0, 0, 0xFEFFFF, 0, false, -1, 0, {0x00123456}, {0xAAFFFFFF}, {0xAAFFFFFF}},
    {"fourth byte differs: drawn", kX, kDirect, 0, 0, kWhite, 2, false, -1, 0, {0x13345678}, {0}, {0x13345678}},
    {"bright R 128 on R 31", kRgb, kDirect, 0, 0, 0x80FFFF, 0, false, -1, 0, {0xF800}, {0}, {0x7800}},
    {"bright R 254 runs the bright step", kX, kDirect, 0, 0, 0xFEFFFF, 0, false, -1, 0, {0x77FFFFFF}, {0xAA000000}, {0xAAFEFFFF}},
    // Modes 2 and 3.
    {"sub at p 0, 32-bit palette", kX, kPalette, 3, 0, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAA123456}, {0x00133556}},
    {"sub at p 0, 16-bit palette", kRgb, kPalette, 3, 0, kWhite, 0, false, -1, 0, {0xFFFF}, {0x1234}, {(0x1234 & 0xFFDF) | 0x800}},
    {"sub at p 0, direct: nothing", kX, kDirect, 3, 0, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAA123456}, {0xAA123456}},
    {"add 0 with restore, 32-bit", kX, kDirect, 2, 1, kWhite, 0, false, -1, 0, {0x00000000}, {0xAB123457}, {0x00123457}},
    {"add 0 with restore, 16-bit", kRgb, kDirect, 2, 1, kWhite, 0, false, -1, 0, {0x0000}, {0xFFFF}, {0xFFFF}},
    {"p 255 add, packed", kX, kDirect, 2, 255, kWhite, 0, false, -1, 0, {0x00010101}, {0x00010101}, {0x00000002}},
    {"p 255 add, MMX", kX, kDirect, 2, 255, kWhite, 0, false, -1, 1, {0x00010101}, {0x00010101}, {0x00020202}},
    {"p 255 add, run table", kX, kDirect, 2, 255, kWhite, 1, true, -1, 1, {0x00010101}, {0x00010101}, {0x00010102}},
    {"p 255 add, palette MMX", kX, kPalette, 2, 255, kWhite, 2, false, -1, 1, {0x00010101}, {0x00010101}, {0x00020202}},
    {"red overflow writes the top byte", kX, kDirect, 2, 255, kWhite, 0, false, -1, 0, {0x00808080}, {0x00808080}, {0x01FFFFFF}},
    {"MMX saturates the top byte", kX, kDirect, 2, 255, kWhite, 0, false, -1, 1, {0x80808080}, {0x90808080}, {0xFFFFFFFF}},
    {"MMX subtract", kX, kDirect, 3, 255, kWhite, 0, false, -1, 1, {0x10203040}, {0x05304050}, {0x00101010}},
    {"packed subtract clears the top", kX, kDirect, 3, 255, kWhite, 0, false, -1, 0, {0x10203040}, {0x05304050}, {0x00111110}},
    {"16-bit single add: green 62", kRgb, kDirect, 2, 255, kWhite, 0, false, -1, 0, {0x07E0}, {0x07E0}, {1 << 11 | 62 << 5}},
    {"16-bit add with restore: green 63", kRgb, kDirect, 2, 255, kWhite, 1, true, -1, 0, {0x07E0}, {0x07E0}, {1 << 11 | 63 << 5}},
    {"16-bit subtract: green low bit 0", kRgb, kDirect, 3, 200, kWhite, 0, false, -1, 0, {0x0000}, {0x07E0}, {1 << 11 | 62 << 5}},
    {"pair: red carry into blue", kRgb, kDirect, 2, 255, kWhite, 0, false, -1, 0, {0xF800, 0x0000}, {0xF800, 0x0000}, {0xF800, 0x0001}},
    {"pair: red no-borrow into blue", kRgb, kDirect, 3, 255, kWhite, 0, false, -1, 0, {0x0000, 0x0000}, {0x0000, 0x0000}, {0x0800, 0x0801}},
    {"alpha 0 flag clear, add", kX, kAlpha, 2, 255, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAB102030}, {0x00102030}},
    {"alpha 0 flag clear, subtract", kX, kAlpha, 3, 255, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAB102030}, {0x00112130}},
    {"alpha 255 flag clear: 253", kX, kAlpha, 2, 255, kWhite, 0, false, -1, 0, {0xFFFFFFFF}, {0}, {0x00FDFDFD}},
    {"blend 255 at p 255: 253", kX, kDirect, 2, 255, kWhite, 0, false, 255, 0, {0x00FFFFFF}, {0}, {0x00FDFDFD}},
    // Modes 4 and 11.
    {"multiply 255 over 255", kX, kDirect, 4, 0, kWhite, 0, false, -1, 0, {0x0000FFFF, 0x000080FF}, {0xAA00C8FF, 0xBB00C8FF}, {0xAA00C7FE, 0xBB0064FE}},
    {"multiply 16-bit white", kRgb, kDirect, 4, 0, kWhite, 0, false, -1, 0, {0xFFFF}, {0xFFFF}, {30 << 11 | 62 << 5 | 30}},
    {"multiply alpha 255 flag clear", kX, kAlpha, 4, 0, kWhite, 0, false, -1, 0, {0xFFFFFFFF}, {0x00FFFFFF}, {0x00FDFDFD}},
    {"multiply alpha 255 flag set", kX, kAlpha, 4, 0, kWhite, 2, false, -1, 0, {0xFFFFFFFF}, {0x00FFFFFF}, {0x00FEFEFE}},
    {"multiply alpha 0, plain", kX, kAlpha, 4, 0, kWhite, 2, false, -1, 0, {0x00FFFFFF}, {0x11FFFFFF}, {0x11000000}},
    {"multiply alpha 0, run table", kX, kAlpha, 4, 0, kWhite, 1, true, -1, 0, {0x00FFFFFF}, {0x11FFFFFF}, {0x11FFFFFF}},
    {"multiply factor 0", kX, kDirect, 4, 0, kWhite, 0, false, 0, 0, {0x00FFFFFF}, {0x00FFFFFF}, {0}},
    {"multiply factor 255", kX, kDirect, 4, 0, kWhite, 0, false, 255, 0, {0x00FFFFFF}, {0x00FFFFFF}, {0x00FDFDFD}},
    {"multiply black bright", kX, kDirect, 4, 0, 0x000000, 0, false, -1, 0, {0x00FFFFFF}, {0x00FFFFFF}, {0}},
    {"mix at p 0 keeps", kX, kDirect, 11, 0, kWhite, 0, false, -1, 0, {0x00000000}, {0x00FFFFFF}, {0x00FFFFFF}},
    {"mix black over 255, a 255, flag clear", kX, kAlpha, 11, 255, kWhite, 0, false, -1, 0, {0xFF000000}, {0x00FFFFFF}, {0x00010101}},
    {"mix 16-bit green exception", kRgb, kAlpha, 11, 255, kWhite, 0, false, -1, 0, {200u << 16 | 1 << 5}, {9 << 5}, {2 << 5}},
    {"mix 16-bit green, bright", kRgb, kAlpha, 11, 255, 0xFEFFFF, 0, false, -1, 0, {200u << 16 | 1 << 5}, {9 << 5}, {1 << 5}},
    // Mode 10.
    {"inverted white over white", kX, kDirect, 10, 255, kWhite, 0, false, -1, 0, {0x00FFFFFF}, {0xAAFFFFFF}, {0xAA000000}},
    {"inverted black over black", kX, kDirect, 10, 255, kWhite, 0, false, -1, 0, {0x00000000}, {0xAA000000}, {0xAAFEFEFE}},
    {"inverted 16-bit", kRgb, kDirect, 10, 255, kWhite, 0, false, -1, 0, {0x0000, 0xFFFF}, {0x1234, 0x1234}, {0xFFFF, 0x0000}},
    {"inverted alpha 255 flag clear", kX, kAlpha, 10, 255, kWhite, 0, false, -1, 0, {0xFF000000}, {0}, {0x00FDFDFD}},
    {"inverted alpha 255 flag set", kX, kAlpha, 10, 255, kWhite, 2, false, -1, 0, {0xFF000000}, {0}, {0x00FEFEFE}},
    {"inverted alpha 0", kX, kAlpha, 10, 255, kWhite, 0, false, -1, 0, {0x00000000}, {0x11223344}, {0x11223344}},
    {"inverted black bright", kX, kDirect, 10, 255, 0x000000, 0, false, -1, 0, {0x00000000}, {0x00FFFFFF}, {0x00000000}},
    {"inverted factor 255", kX, kDirect, 10, 255, kWhite, 0, false, 255, 0, {0x00000000}, {0x00000000}, {0x00FDFDFD}},
};
// clang-format on

class BlitEdgeCase : public testing::TestWithParam<EdgeCase> {
protected:
    // The blend tables are rebuilt before each case. The ramp makes the blend factor equal to the
    // stored blend byte, so the table's factor column is the factor itself.
    void SetUp() override {
        BuildBlendTables();
        BuildBlendGraphRamp(128, 255);  // factor = blend byte
    }
};

TEST_P(BlitEdgeCase, GivesTheStatedPixels) {
    const EdgeCase& c = GetParam();
    const int n = static_cast<int>(c.src.size());
    const bool is32 = c.kind == kX;
    // Cases with flag 0 never compare keys. "fourth byte differs: drawn" uses 0x13345678, which
    // differs from this key only in bit 24, so it shows that the key comparison covers all 32
    // bits.
    const std::uint32_t transparent = c.source == kPalette ? 0xFF : is32 ? 0x12345678 : 0x1234;
    TestImage src(n, 1, c.kind, c.source == kPalette, c.source == kAlpha, transparent);
    TestImage dst(n, 1, c.kind, 0, 0, 0);
    TestImage blend(n, 1, kMemImgValue8, 0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        if (c.source == kPalette) {
            src.SetPalette(i, c.src[i]);
            // A palette source draws index i, which points at palette entry i set from the table.
            src.Set(i, 0, i);
        } else {
            src.Set(i, 0, c.src[i]);
        }
        dst.Set(i, 0, c.dst[i]);
        // When there is no blend image, the bytes are still written but the image is not passed.
        blend.Set(i, 0, c.factor < 0 ? 0 : c.factor);
    }
    if (c.table) WriteRunTableForTest(&src.view);
    SetSoftBlendMode(c.mode, c.p);
    SetSoftBrightColor(c.bright >> 16, (c.bright >> 8) & 0xFF, c.bright & 0xFF);
    // The area covers the whole one-row destination, so no clipping takes place.
    SetSoftDrawArea(0, 0, n, 1);
    SetSoftMmx(c.mmx);
    PutMemImg(&dst.view, &src.view, 0, 0, c.flag, c.factor < 0 ? nullptr : &blend.view);
    for (int i = 0; i < n; ++i) EXPECT_EQ(dst.Get(i, 0), c.expected[i]) << c.what << " pixel " << i;
    // The model agrees with every stated value.
    RefSettings s;
    s.mode = c.mode;
    s.p = c.p;
    s.red = c.bright >> 16, s.green = (c.bright >> 8) & 0xFF, s.blue = c.bright & 0xFF;
    s.area = {0, 0, n, 1};
    s.mmx = c.mmx;
    // PutMemImg has already changed the destination, so it is reset to the table's values before
    // the model reads it.
    for (int i = 0; i < n; ++i) dst.Set(i, 0, c.dst[i]);
    const auto model = ReferencePutMemImg(dst.view, src.view, 0, 0, c.flag,
                                          c.factor < 0 ? nullptr : &blend.view, s);
    for (int i = 0; i < n; ++i) {
        std::uint32_t v = 0;
        // Copies each pixel's Bytes() bytes into a zeroed word, the same way ReadValue reads them
        // in the model.
        std::memcpy(&v, model.data() + i * dst.Bytes(), dst.Bytes());
        EXPECT_EQ(v, c.expected[i]) << "model: " << c.what << " pixel " << i;
    }
}

// Non-alphanumeric characters are dropped because gtest names allow only those characters. The
// index keeps the names unique.
INSTANTIATE_TEST_SUITE_P(Table, BlitEdgeCase, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name + std::to_string(info.index);
                         });

}  // namespace
}  // namespace blit_put_test
