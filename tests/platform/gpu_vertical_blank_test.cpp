// The clock-kept vertical blank.
#include <gtest/gtest.h>

#include "platform/gpu/vertical_blank.h"

namespace gpu = platform::gpu;

namespace {

TEST(VerticalBlankTest, WaitingEndsInALaterFrame) {
    for (std::uint32_t rate : {60u, 0u, 1000u}) {
        std::uint64_t before = gpu::VerticalBlankFrame(rate);
        gpu::WaitForVerticalBlank(rate);
        EXPECT_GT(gpu::VerticalBlankFrame(rate), before) << rate;
    }
}

TEST(VerticalBlankTest, UnknownDisplayReadsAsSixtyHertz) {
    // Video is not started in this process: no display answers.
    EXPECT_EQ(gpu::DisplayRefreshRate(nullptr), 60u);
}

}  // namespace
