// The MMX flag and the conversions that have an MMX-sized loop: the same values either way.
#include <gtest/gtest.h>

#include <cstring>

#include "pixels/image_convert.h"
#include "system/sysinfo.h"

namespace mmx_split_test {
namespace {

TEST(CpuFeatures, SixteenBitRepacksGiveTheSameValuesWithAndWithoutMmx) {
    ColorFormat rgb565{}, x1555{};
    MakeMaskColorFormat(&rgb565, 16, 0xF800, 0x7E0, 0x1F, 0);
    MakeMaskColorFormat(&x1555, 16, 0x7C00, 0x3E0, 0x1F, 0);
    // Odd widths leave a remainder after every group of two or four.
    std::uint16_t source[7];
    for (int i = 0; i < 7; ++i) source[i] = static_cast<std::uint16_t>(0x9E37 * (i + 1));
    for (const auto& pair : {std::pair{&rgb565, &x1555}, std::pair{&x1555, &rgb565}}) {
        std::uint16_t out[2][7];
        for (int mmx : {0, 1}) {
            g_systemInfo.mmxUsable = mmx;
            ASSERT_EQ(IsMmxAvailable(), mmx);
            const IntRect rect{0, 0, 7, 1};
            ConvertGraphImageRect(out[mmx], 14, pair.second, source, 14, pair.first, nullptr, 0,
                                  nullptr, 0, 0, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
        }
        EXPECT_EQ(std::memcmp(out[0], out[1], sizeof out[0]), 0);
    }
}

}  // namespace
}  // namespace mmx_split_test
