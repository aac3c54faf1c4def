// Lights, material and ambient colour on the device, and the render-target pieces the screen
// needs: making a surface the render target and making sure the sub back buffer exists.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

int SetLightD3D(const platform::gpu::Light& light, int index);
int EnableLightD3D(int index, int enable);
int SetMaterialD3D(const platform::gpu::Material& material);
// 0xAARRGGBB; sent only when it differs from the colour last set (or under a forced refresh).
int SetAmbientColourD3D(std::uint32_t colour);
// Each enabled light's ambient times the material's ambient into its shader registers, and
// the ambient colour times the material's ambient plus its emissive into register 1.
void PushLightColoursToShaders();

int SetRenderTargetSurface(platform::gpu::SurfaceId surface);
// Creates the sub back buffer on first use, copies the back buffer into it and makes it the
// render target; -1 when it cannot be created.
int EnsureSubBackBuffer();
