// The clock-kept vertical blank.
#include <gtest/gtest.h>

#include "platform/gpu/vertical_blank.h"
#include "tests/support/test_clock.h"

namespace gpu_vertical_blank_test {

namespace gpu = platform::gpu;

namespace {

TEST(VerticalBlankTest, WaitingEndsInALaterFrame) {
    for (std::uint32_t rate : {60u, 0u, 1000u}) {
        std::uint64_t before = gpu::VerticalBlankFrame(rate);
        gpu::WaitForVerticalBlank(rate);
        EXPECT_GT(gpu::VerticalBlankFrame(rate), before) << rate;
    }
}

TEST(VerticalBlankTest, TheBlankIsTheFirstSixteenthOfEachFrame) {
    constexpr std::uint64_t kPeriod = 1000000 / 60;  // 16666 microseconds
    qvtest::TestClock clock;
    clock.AdvanceMicroseconds(kPeriod - clock.Microseconds() % kPeriod);  // a frame starts
    const std::uint64_t frame = gpu::VerticalBlankFrame(60);
    EXPECT_TRUE(gpu::IsInVerticalBlank(60));
    clock.AdvanceMicroseconds(kPeriod / 16 - 1);
    EXPECT_TRUE(gpu::IsInVerticalBlank(60));
    clock.AdvanceMicroseconds(1);
    EXPECT_FALSE(gpu::IsInVerticalBlank(60));
    clock.AdvanceMicroseconds(kPeriod - kPeriod / 16 - 1);
    EXPECT_FALSE(gpu::IsInVerticalBlank(60));
    EXPECT_EQ(gpu::VerticalBlankFrame(60), frame);
    clock.AdvanceMicroseconds(1);
    EXPECT_TRUE(gpu::IsInVerticalBlank(60));
    EXPECT_EQ(gpu::VerticalBlankFrame(60), frame + 1);
}

TEST(VerticalBlankTest, WaitingEndsAtTheFirstReadingOfTheNextFrame) {
    constexpr std::uint64_t kPeriod = 1000000 / 60;
    constexpr std::uint64_t kStep = 1000;  // each reading is a millisecond later
    qvtest::TestClock clock(kStep);
    const std::uint64_t next = (clock.Microseconds() / kPeriod + 1) * kPeriod;
    gpu::WaitForVerticalBlank(60);
    // The reading that ended the wait is one step behind the clock now.
    const std::uint64_t ended = clock.Microseconds() - kStep;
    EXPECT_GE(ended, next);
    EXPECT_LT(ended, next + kStep);
}

TEST(VerticalBlankTest, UnknownDisplayReadsAsSixtyHertz) {
    // Video is not started in this process: no display answers.
    EXPECT_EQ(gpu::DisplayRefreshRate(nullptr), 60u);
}

}  // namespace
}  // namespace gpu_vertical_blank_test
