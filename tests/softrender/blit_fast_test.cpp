// Every fast path of the plain blit against its scalar member on the same inputs: random
// images of odd widths at every alignment of source and destination rows, transparent-colour
// pixels, alpha 0, 255 and between, extreme fields, p across its edges and at random, with and
// without the MMX flag, white and other bright colours; the destinations, guard border
// included, must be byte-identical.
#include "softrender/blit_fast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "blit_test_image.h"
#include "softrender/blend_tables.h"
#include "softrender/blit_put.h"
#include "softrender/render_state.h"
#include "system/fast_paths.h"

namespace blit_fast_test {
namespace {

using softblit::BlitConfig;
using softblit::Source;
using softblit::Target;
using softblit::Walk;

std::uint32_t Edgy(std::mt19937& rnd, bool is32) {
    static constexpr std::uint32_t kEdges32[] = {0x00000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFF000000,
                                                 0x80808080, 0x7F7F7F7F, 0x01010101, 0xFEFEFEFE};
    static constexpr std::uint32_t kEdges16[] = {0x0000, 0xFFFF, 0xF800, 0x07E0,
                                                 0x001F, 0x0821, 0x8410, 0x7BEF};
    if (rnd() % 3 == 0) return is32 ? kEdges32[rnd() % 8] : kEdges16[rnd() % 8];
    return is32 ? static_cast<std::uint32_t>(rnd()) : static_cast<std::uint32_t>(rnd() & 0xFFFF);
}

struct Case {
    BlitConfig config;
    std::string Name() const {
        char text[96];
        std::snprintf(text, sizeof text, "%s source %d mode %d blend %d bright %d walk %d",
                      config.target == Target::k32 ? "xrgb" : "rgb565",
                      static_cast<int>(config.source), config.mode, config.blend, config.bright,
                      static_cast<int>(config.walk));
        return text;
    }
};

// Every configuration the fast-path table has a row for.
std::vector<Case> TableRows() {
    std::vector<Case> rows;
    for (Target target : {Target::k32, Target::k16})
        for (Source source : {Source::kPalette, Source::kDirect, Source::kAlpha})
            for (int mode : {0, 1, 2, 3, 4, 10, 11})
                for (bool blend : {false, true})
                    for (bool bright : {false, true})
                        for (Walk walk : {Walk::kPlain, Walk::kKeyed, Walk::kRuns}) {
                            const BlitConfig c{target, source, mode, blend, bright, walk};
                            if (softblit::FindFastBlit(c)) rows.push_back({c});
                        }
    return rows;
}

class BlitFastPaths : public testing::Test {
protected:
    void SetUp() override {
        BuildBlendTables();
        BuildBlendGraphRamp(128, 255);
        SetFastPaths(true);
    }
    void TearDown() override { SetFastPaths(true); }
};

TEST_F(BlitFastPaths, EveryRowWritesTheBytesOfItsScalarMember) {
    const std::vector<Case> rows = TableRows();
    ASSERT_FALSE(rows.empty());
    std::mt19937 rnd(38);
    static constexpr int kParams[] = {0, 1, 127, 128, 129, 254, 255, -1};
    for (const Case& row : rows) {
        const BlitConfig& c = row.config;
        const bool is32 = c.target == Target::k32;
        const int kind = is32 ? kMemImgXrgb : kMemImgRgb565;
        for (int param : kParams) {
            for (int mmx = 0; mmx < 2; ++mmx) {
                for (int shift = 0; shift < 8; ++shift) {
                    // Source rows start `shift` pixels into a wider image (a sub-image view);
                    // destination rows at a position with another alignment: eight of each
                    // cover every 16-byte alignment of 16-bit rows.
                    const int w = 1 + 2 * static_cast<int>(rnd() % 14), h = 1 + rnd() % 5;
                    std::uint32_t key = Edgy(rnd, is32);
                    if (!is32 && rnd() % 8 == 0) key |= 0x10000;  // no 16-bit pixel equals it
                    TestImage wide(w + shift, h, kind, c.source == Source::kPalette,
                                   c.source == Source::kAlpha, key);
                    for (int y = 0; y < h; ++y) {
                        for (int x = 0; x < w + shift; ++x) {
                            std::uint32_t v = Edgy(rnd, is32);
                            if (c.source == Source::kAlpha) {
                                static constexpr std::uint32_t kAlphas[] = {0, 255, 1, 254, 128};
                                const std::uint32_t a =
                                    rnd() % 2 ? kAlphas[rnd() % 5] : rnd() & 0xFF;
                                v = is32 ? (v & 0xFFFFFF) | a << 24
                                         : (v & 0xFFFF) | a << 16 | (rnd() & 0xFF) << 24;
                            } else if (rnd() % 4 == 0) {
                                v = key;
                            }
                            wide.Set(x, y, v);
                        }
                    }
                    MEMIMG source{};
                    MakeSubMemImg(&source, &wide.view, shift, 0, w, h);
                    const int dstW = w + 10, dstH = h + 2;
                    TestImage scalar(dstW, dstH, kind, 0, 0, 0), fast(dstW, dstH, kind, 0, 0, 0);
                    for (int y = 0; y < dstH; ++y) {
                        for (int x = 0; x < dstW; ++x) {
                            const std::uint32_t v = Edgy(rnd, is32);
                            scalar.Set(x, y, v);
                            fast.Set(x, y, v);
                        }
                    }
                    const int p = param < 0 ? static_cast<int>(rnd() % 256) : param;
                    SetSoftBlendMode(c.mode, p);
                    // A bright colour that is not white: edges or random.
                    static constexpr int kBrights[][3] = {
                        {254, 255, 255}, {0, 0, 0}, {255, 0, 128}, {-1, -1, -1}};
                    const auto& bright = kBrights[rnd() % 4];
                    const auto channel = [&](int v) {
                        return v < 0 ? static_cast<int>(rnd() % 255) : v;
                    };
                    if (c.bright) {
                        SetSoftBrightColor(channel(bright[0]), channel(bright[1]),
                                           channel(bright[2]));
                    } else {
                        SetSoftBrightColor(255, 255, 255);
                    }
                    SetSoftDrawArea(1, 1, dstW - 1, dstH - 1);  // a guard border
                    SetSoftMmx(mmx);
                    const int x = 1 + (shift + static_cast<int>(rnd() % 3)) % 8;
                    const int flag = c.walk == Walk::kKeyed ? 2 : 0;
                    SetFastPaths(false);
                    PutMemImg(&scalar.view, &source, x, 1, flag, nullptr);
                    SetFastPaths(true);
                    PutMemImg(&fast.view, &source, x, 1, flag, nullptr);
                    ReleaseMemImg(&source);
                    ASSERT_EQ(fast.All(), scalar.All())
                        << row.Name() << " p " << p << " mmx " << mmx << " width " << w << " shift "
                        << shift << " at " << x;
                }
            }
        }
    }
}

// Each test runs in a process of its own, so this sees the switch as the start left it; the
// blit suites run a second time with QV_NO_FAST_PATHS=1.
TEST(BlitFastPathSwitch, TheEnvironmentTurnsTheFastPathsOffAtStart) {
    const char* value = std::getenv("QV_NO_FAST_PATHS");
    EXPECT_EQ(FastPathsOn(), !(value && value[0] == '1'));
}

TEST_F(BlitFastPaths, TheSwitchTurnsEveryRowOff) {
    ASSERT_FALSE(TableRows().empty());
    SetFastPaths(false);
    EXPECT_FALSE(FastPathsOn());
    EXPECT_TRUE(TableRows().empty());
}

}  // namespace
}  // namespace blit_fast_test
