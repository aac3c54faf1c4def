// YUV off-screen surfaces: their layouts, the recording device that makes and locks them for
// the movie tests, and the OpenGL device that does not offer them yet.
#include <gtest/gtest.h>

#include <string>

#include "platform/gpu/recording_device.h"
#include "tests/platform/gpu_gl_fixture.h"

namespace gpu_yuv_surfaces_test {
namespace {

using gpu::Format;
using gpu::Result;

// YV12: Y rows at a pitch whose half is still a multiple of 4, then (height + 1) / 2 rows of V
// and of U at half the pitch, which make (height + 1) / 2 more rows of the full pitch.
// YUY2 and UYVY: 2 bytes a pixel, rows on 4-byte boundaries.
TEST(YuvSurfaces, LayoutsOfTheThreeFormats) {
    const struct {
        Format format;
        std::uint32_t width, height, pitch, rows;
    } cases[] = {
        {Format::YV12, 64, 48, 64, 72},  {Format::YV12, 10, 5, 16, 8},
        {Format::YUY2, 64, 48, 128, 48}, {Format::YUY2, 5, 3, 12, 3},
        {Format::UYVY, 64, 48, 128, 48},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(gpu::IsYuvFormat(c.format));
        EXPECT_FALSE(gpu::IsColorFormat(c.format));
        EXPECT_EQ(gpu::RowPitch(c.format, c.width), c.pitch) << c.width;
        EXPECT_EQ(gpu::RowCount(c.format, c.height), c.rows) << c.height;
    }
    EXPECT_FALSE(gpu::IsYuvFormat(Format::X8R8G8B8));
}

TEST(YuvSurfaces, TheRecordingDeviceMakesThemAndLocksThemWhole) {
    gpu::RecordingOptions options;
    options.unsupportedFormats = {Format::YUY2};
    gpu::RecordingDevice device(options);
    gpu::PresentParams params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 48;
    params.backBufferFormat = Format::X8R8G8B8;
    ASSERT_EQ(device.CreateDevice(params), Result::Ok);
    gpu::SurfaceId yv12, yuy2, uyvy;
    EXPECT_EQ(device.CreateOffscreenPlainSurface(16, 8, Format::YV12, gpu::Pool::Default, yv12),
              Result::Ok);
    EXPECT_EQ(device.CreateOffscreenPlainSurface(16, 8, Format::YUY2, gpu::Pool::Default, yuy2),
              Result::NotAvailable);
    EXPECT_EQ(device.Log().back(),
              "CreateOffscreenPlainSurface(16, 8, YUY2, Default) -> NotAvailable");
    EXPECT_EQ(device.CreateOffscreenPlainSurface(16, 8, Format::UYVY, gpu::Pool::Default, uyvy),
              Result::Ok);
    // What is written stays: 16 x 12 bytes of YV12.
    gpu::LockedRect locked;
    ASSERT_EQ(device.LockRect(yv12, locked, nullptr, 0), Result::Ok);
    EXPECT_EQ(locked.pitch, 16);
    static_cast<std::uint8_t*>(locked.bits)[16 * 12 - 1] = 0x7F;
    ASSERT_EQ(device.UnlockRect(yv12), Result::Ok);
    ASSERT_EQ(device.LockRect(yv12, locked, nullptr, gpu::kLockReadOnly), Result::Ok);
    EXPECT_EQ(static_cast<std::uint8_t*>(locked.bits)[16 * 12 - 1], 0x7F);
    ASSERT_EQ(device.UnlockRect(yv12), Result::Ok);
    // Part of a YUV surface cannot be locked.
    const gpu::Rect part{0, 0, 8, 8};
    EXPECT_EQ(device.LockRect(uyvy, locked, &part, 0), Result::InvalidCall);
}

class GlYuvSurfaces : public gputest::GlDeviceTest {};

TEST_F(GlYuvSurfaces, AreNotOfferedYet) {
    for (const Format format : {Format::YV12, Format::YUY2, Format::UYVY}) {
        gpu::SurfaceId surface;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(16, 8, format, gpu::Pool::Default, surface),
                  Result::NotAvailable);
        EXPECT_EQ(surface, gpu::SurfaceId::None);
        EXPECT_EQ(
            device_->CheckDeviceFormat(Format::X8R8G8B8, 0, gpu::ResourceType::Surface, format),
            Result::NotAvailable);
    }
}

}  // namespace
}  // namespace gpu_yuv_surfaces_test
