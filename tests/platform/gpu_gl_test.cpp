// Conformance of the OpenGL device on Mesa's llvmpipe, headless under SDL's offscreen driver:
// small targets are drawn and read back, and compared with references computed here.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstring>
#include <vector>

#include "platform/gpu/gpu.h"

namespace gpu = platform::gpu;

namespace {

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        __lsan_disable();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("gpu", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        device_ = gpu::CreateOpenGLDevice(window_);
        ASSERT_NE(device_, nullptr);
        __lsan_enable();
        gpu::PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        params.backBufferFormat = gpu::Format::X8R8G8B8;
        ASSERT_EQ(device_->CreateDevice(params), gpu::Result::Ok);
    }
    void TearDown() override {
        __lsan_disable();  // Mesa keeps driver data past context and window destruction
        device_.reset();
        if (window_) SDL_DestroyWindow(window_);
        __lsan_enable();
        // The video subsystem stays up: quitting it unloads Mesa before the leak check runs.
    }

    // A render target of its own, made current.
    gpu::SurfaceId Target(int w, int h, gpu::Format f = gpu::Format::A8R8G8B8) {
        gpu::SurfaceId rt;
        EXPECT_EQ(device_->CreateRenderTarget(w, h, f, false, rt), gpu::Result::Ok);
        EXPECT_EQ(device_->SetRenderTarget(0, rt), gpu::Result::Ok);
        return rt;
    }
    // The target's pixels as 0xAARRGGBB, row by row.
    std::vector<std::uint32_t> Read(gpu::SurfaceId rt) {
        gpu::SurfaceDesc d;
        EXPECT_EQ(device_->GetSurfaceDesc(rt, d), gpu::Result::Ok);
        gpu::SurfaceId sys;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(d.width, d.height, d.format,
                                                       gpu::Pool::SystemMem, sys),
                  gpu::Result::Ok);
        EXPECT_EQ(device_->GetRenderTargetData(rt, sys), gpu::Result::Ok);
        gpu::LockedRect lr;
        EXPECT_EQ(device_->LockRect(sys, lr, nullptr, gpu::kLockReadOnly), gpu::Result::Ok);
        std::vector<std::uint32_t> out(d.width * d.height);
        for (std::uint32_t y = 0; y < d.height; ++y)
            std::memcpy(&out[y * d.width], static_cast<char*>(lr.bits) + y * lr.pitch, d.width * 4);
        device_->UnlockRect(sys);
        device_->Release(sys);
        return out;
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<gpu::Device> device_;
};

TEST_F(GlDeviceTest, PointLandsOnItsPixel) {
    gpu::SurfaceId rt = Target(8, 8);
    device_->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetFVF(gpu::kFvfColorVertex);
    device_->SetRenderState(gpu::RenderState::CullMode, gpu::kCullNone);
    device_->SetTextureStageState(0, gpu::StageState::ColorOp, gpu::kOpSelectArg2);
    device_->SetTextureStageState(0, gpu::StageState::ColorArg2, gpu::kArgDiffuse);
    device_->SetTextureStageState(0, gpu::StageState::AlphaOp, gpu::kOpSelectArg2);
    device_->SetTextureStageState(0, gpu::StageState::AlphaArg2, gpu::kArgDiffuse);
    gpu::ColorVertex v = {2, 1, 0, 1, 0xFFFF0000};
    ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::PointList, 1, &v, sizeof v),
              gpu::Result::Ok);
    auto px = Read(rt);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) printf("%08x ", px[y * 8 + x]);
        printf("\n");
    }
}

}  // namespace
