// Test fixture for the OpenGL device: a hidden window under SDL's offscreen driver, a device
// with a 64 x 48 back buffer, and helpers to draw small scenes and read them back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/driver_scope.h"
#include "platform/gpu/gpu.h"

namespace gpu = platform::gpu;

namespace gputest {

using platform::gpu::Result;

constexpr std::uint32_t kBlack = 0xFF000000;

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // Mesa and SDL's EGL set-up keep process-wide data that outlives the window.
            gpu::DriverScope driver;
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            window_ = SDL_CreateWindow("gpu", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            ASSERT_NE(window_, nullptr) << SDL_GetError();
            device_ = gpu::CreateOpenGLDevice(window_);
            ASSERT_NE(device_, nullptr);
        }
        gpu::PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        params.backBufferFormat = gpu::Format::X8R8G8B8;
        ASSERT_EQ(device_->CreateDevice(params), Result::Ok);
        device_->SetRenderState(gpu::RenderState::CullMode, gpu::kCullNone);
    }
    void TearDown() override {
        gpu::DriverScope driver;
        device_.reset();
        if (window_) SDL_DestroyWindow(window_);
        // The video subsystem stays up: quitting it unloads Mesa before the leak check runs.
    }

    // A render target of its own, cleared and made current.
    gpu::SurfaceId Target(int w, int h, gpu::Format f = gpu::Format::A8R8G8B8,
                          std::uint32_t clear = kBlack) {
        gpu::SurfaceId rt;
        EXPECT_EQ(device_->CreateRenderTarget(w, h, f, false, rt), Result::Ok);
        EXPECT_EQ(device_->SetRenderTarget(0, rt), Result::Ok);
        EXPECT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget, clear, 1.0f, 0), Result::Ok);
        return rt;
    }

    // Raw bytes of a surface read back through a system-memory copy, rows packed.
    std::vector<std::uint8_t> ReadBytes(gpu::SurfaceId rt) {
        gpu::SurfaceDesc d;
        EXPECT_EQ(device_->GetSurfaceDesc(rt, d), Result::Ok);
        gpu::SurfaceId sys;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(d.width, d.height, d.format,
                                                       gpu::Pool::SystemMem, sys),
                  Result::Ok);
        EXPECT_EQ(device_->GetRenderTargetData(rt, sys), Result::Ok);
        std::vector<std::uint8_t> out = LockedBytes(sys);
        device_->Release(sys);
        return out;
    }
    std::vector<std::uint8_t> LockedBytes(gpu::SurfaceId s) {
        gpu::SurfaceDesc d;
        device_->GetSurfaceDesc(s, d);
        std::uint32_t row = d.width * gpu::BytesPerPixel(d.format);
        gpu::LockedRect lr;
        EXPECT_EQ(device_->LockRect(s, lr, nullptr, gpu::kLockReadOnly), Result::Ok);
        std::vector<std::uint8_t> out(std::size_t(row) * d.height);
        for (std::uint32_t y = 0; y < d.height && lr.bits; ++y)
            std::memcpy(&out[y * row], static_cast<char*>(lr.bits) + y * lr.pitch, row);
        device_->UnlockRect(s);
        return out;
    }
    // A 32-bit target's pixels as 0xAARRGGBB.
    std::vector<std::uint32_t> Read(gpu::SurfaceId rt) {
        std::vector<std::uint8_t> bytes = ReadBytes(rt);
        std::vector<std::uint32_t> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }

    // Stage 0 passes the diffuse colour; no further stage.
    void DiffuseOnly() {
        SetStage(0, gpu::kOpSelectArg2, gpu::kArgTexture, gpu::kArgDiffuse, gpu::kOpSelectArg2,
                 gpu::kArgTexture, gpu::kArgDiffuse);
        SetStage(1, gpu::kOpDisable, 0, 0, gpu::kOpDisable, 0, 0);
    }
    // Stage 0 shows the texture's colour and alpha, point sampled and clamped; no further stage.
    void ShowTexture(gpu::TextureId texture) {
        SetStage(0, gpu::kOpSelectArg1, gpu::kArgTexture, gpu::kArgDiffuse, gpu::kOpSelectArg1,
                 gpu::kArgTexture, gpu::kArgDiffuse);
        SetStage(1, gpu::kOpDisable, 0, 0, gpu::kOpDisable, 0, 0);
        device_->SetTexture(0, texture);
        PointClamp(0);
    }
    void SetStage(int s, std::uint32_t cop, std::uint32_t c1, std::uint32_t c2, std::uint32_t aop,
                  std::uint32_t a1, std::uint32_t a2) {
        device_->SetTextureStageState(s, gpu::StageState::ColorOp, cop);
        device_->SetTextureStageState(s, gpu::StageState::ColorArg1, c1);
        device_->SetTextureStageState(s, gpu::StageState::ColorArg2, c2);
        device_->SetTextureStageState(s, gpu::StageState::AlphaOp, aop);
        device_->SetTextureStageState(s, gpu::StageState::AlphaArg1, a1);
        device_->SetTextureStageState(s, gpu::StageState::AlphaArg2, a2);
    }

    // A box as the drawing path writes it: six vertices, colour in vertices 0 and 3.
    void Box(float x0, float y0, float x1, float y1, std::uint32_t color, float rhw = 1.0f) {
        device_->SetFVF(gpu::kFvfColorVertex);
        gpu::ColorVertex v[6] = {{x0, y0, 0, rhw, color}, {x1, y0, 0, rhw, 0}, {x0, y1, 0, rhw, 0},
                                 {x1, y1, 0, rhw, color}, {x0, y1, 0, rhw, 0}, {x1, y0, 0, rhw, 0}};
        ASSERT_EQ(device_->SetRenderState(gpu::RenderState::ShadeMode, gpu::kShadeFlat),
                  Result::Ok);
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 2, v, sizeof v[0]),
                  Result::Ok);
    }

    // A textured quad covering the pixels [x0, x1) x [y0, y1) with the whole texture, placed as
    // images are (half a pixel up and left).
    void TexQuad(int x0, int y0, int x1, int y1, std::uint32_t diffuse) {
        device_->SetFVF(gpu::kFvfTexVertex);
        float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
        gpu::TexVertex v[6] = {{l, t, 0, 1, diffuse, 0, 0}, {r, t, 0, 1, diffuse, 1, 0},
                               {l, b, 0, 1, diffuse, 0, 1}, {r, b, 0, 1, diffuse, 1, 1},
                               {l, b, 0, 1, diffuse, 0, 1}, {r, t, 0, 1, diffuse, 1, 0}};
        ASSERT_EQ(device_->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 2, v, sizeof v[0]),
                  Result::Ok);
    }

    // A managed texture filled from 0xAARRGGBB pixels (A8R8G8B8), point sampled and clamped.
    gpu::TextureId Texture(int w, int h, const std::vector<std::uint32_t>& pixels) {
        gpu::TextureId t;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, t),
                  Result::Ok);
        gpu::LockedRect lr;
        EXPECT_EQ(device_->LockRect(t, 0, lr, nullptr, 0), Result::Ok);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<char*>(lr.bits) + y * lr.pitch, &pixels[y * w], w * 4);
        EXPECT_EQ(device_->UnlockRect(t, 0), Result::Ok);
        return t;
    }
    void PointClamp(int sampler) {
        device_->SetSamplerState(sampler, gpu::SamplerState::MagFilter, 1);
        device_->SetSamplerState(sampler, gpu::SamplerState::MinFilter, 1);
        device_->SetSamplerState(sampler, gpu::SamplerState::MipFilter, 0);
        device_->SetSamplerState(sampler, gpu::SamplerState::AddressU, gpu::kAddressClamp);
        device_->SetSamplerState(sampler, gpu::SamplerState::AddressV, gpu::kAddressClamp);
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<gpu::Device> device_;
};

inline std::string Picture(const std::vector<std::uint32_t>& px, int w, int h) {
    std::string s = "\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) s += px[y * w + x] == kBlack ? '.' : '#';
        s += '\n';
    }
    return s;
}

}  // namespace gputest
