// Blend states and texture stages of the Direct3D path: the per-draw state preparation and
// the turning of the cache's blend inputs into device states.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphTexture;

// Notes the texture record, texture and draw flags of the next draw and sets the blend inputs.
int PrepareDrawState(const GraphTexture* record, platform::gpu::TextureId texture, int flags);
// Sends the blend states for the cache's inputs; textures-only 1 sends only the textures.
int ApplyBlendState(int texturesOnly);
// Sends every remembered blend state again (after a device reset or re-creation).
int ReapplyDeviceStates();
