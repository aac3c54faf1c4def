// How the generator's canvas leaves as pixels: keyed pictures use pure green only for what is
// not covered, glows key out only pure black, and shrinking averages areas.
#include <gtest/gtest.h>

#include "tools/sampledata/canvas.h"

namespace sampledata_canvas_test {
namespace {

using sampledata::Canvas;
using sampledata::Color;

TEST(SampleCanvas, KeyedPixelsUseTheKeyOnlyForUncoveredPixels) {
    Canvas canvas(4, 1);
    canvas.At(0, 0) = {0, 0, 0, 0};            // empty
    canvas.At(1, 0) = {0, 0.4f, 0, 0.4f};      // less than half covered
    canvas.At(2, 0) = {0, 1, 0, 1};            // covered, pure green
    canvas.At(3, 0) = {0.5f, 0.25f, 0, 0.5f};  // half covered: its own colour, unpremultiplied
    const std::vector<std::uint32_t> out = sampledata::KeyedPixels(canvas);
    EXPECT_EQ(out[0], 0x00FF00u);
    EXPECT_EQ(out[1], 0x00FF00u);
    EXPECT_EQ(out[2], 0x00FE00u);  // moved off the key so it stays visible
    EXPECT_EQ(out[3], 0xFF8000u);
}

TEST(SampleCanvas, GlowPixelsKeyOutOnlyBlack) {
    Canvas canvas(3, 1);
    canvas.At(0, 0) = {0, 0, 0, 1};
    canvas.At(1, 0) = {0.02f, 0.02f, 0.02f, 1};
    canvas.At(2, 0) = {0, 1, 0, 1};
    const std::vector<std::uint32_t> out = sampledata::GlowPixels(canvas);
    EXPECT_EQ(out[0], 0x00FF00u);
    EXPECT_EQ(out[1], 0x050505u);
    EXPECT_EQ(out[2], 0x00FE00u);
}

TEST(SampleCanvas, ShrinkAveragesTheAreaEachPixelCovers) {
    Canvas canvas(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) canvas.At(x, y) = x < 2 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    // 4 -> 3 columns: the middle target pixel covers two thirds of white source column 1 and
    // two thirds of black column 2, so it is half grey; the outer ones stay pure.
    const Canvas small = sampledata::Shrink(canvas, 3, 1);
    EXPECT_NEAR(small.At(0, 0).r, 1.0f, 1e-5);
    EXPECT_NEAR(small.At(1, 0).r, 0.5f, 1e-5);
    EXPECT_NEAR(small.At(2, 0).r, 0.0f, 1e-5);
}

}  // namespace
}  // namespace sampledata_canvas_test
