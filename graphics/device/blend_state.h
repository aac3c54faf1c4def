// Blend states and texture stages of the Direct3D path: the per-draw state preparation and
// the turning of the cache's blend inputs into device states.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphTexture;

// Flag bits of the per-draw state preparation.
enum DrawStateFlag : int {
    kDrawTransparent = 0x0001,      // the image's own transparency takes part
    kDrawWholePixel = 0x0002,       // its transparency kind applies even under bilinear filtering
    kDrawGouraud = 0x0008,          // Gouraud shading; clear: flat
    kDrawAlwaysBright = 0x0020,     // colour times diffuse even under a white bright colour
    kDrawAlwaysParameter = 0x0040,  // alpha times diffuse alpha even in blend mode 0
    kDrawFog = 0x0080,              // fog follows the settings' fog switch; clear: fog off
    kDrawKeepBlend = 0x0100,        // leave blend and texture states alone
    kDrawLighting = 0x0200,         // 3-D lighting
    kDrawSpecular = 0x0400,         // specular on unless the settings switch it off
    kDraw3DDepth = 0x0800,          // depth states from the 3-D depth settings
    kDrawSettingsAddress = 0x1000,  // texture addressing from the draw settings
    kDrawKeepShaders = 0x2000,      // keep the bound shaders
};

// One set of depth states the preparation sends.
struct DepthSettings {
    int enable, write, func;
    std::uint32_t bias;
};

// The switches of the draw settings the preparation reads beside the blend settings. No public
// call changes them: 2-D drawing runs with these values.
struct DrawStateSwitches {
    DepthSettings depth2D = {0, 0, platform::gpu::kCmpLessEqual, 0};
    DepthSettings depth3D = {1, 1, platform::gpu::kCmpLessEqual, 0};
    int fog = 0;
    int specularOff = 0;
    int lightingOff = 0;
    int cullCode = 0;
    int parameterInMode0 = 0;  // the blend parameter applies in blend mode 0 too
    // Lit draws take their diffuse (specular) material from the vertex colours.
    int vertexColourDiffuse = 0;
    int vertexColourSpecular = 0;
};

extern DrawStateSwitches g_drawStateSwitches;

// Blend modes 0 to 12 have a row; others draw nothing.
constexpr int kBlendModeCount = 13;

// Sets every state a draw needs: the handle's texture record (or none), the texture of its
// first piece (or none) and the flag bits above. -1 without a device (nothing sent).
int PrepareDrawState(const GraphTexture* record, platform::gpu::TextureId texture, int flags);
// Sends the blend states for the cache's inputs; textures-only 1 sends only the stage textures
// and coordinate indices. -1 without a device or when nothing was dirty.
int ApplyBlendState(int texturesOnly);
// Flushes and puts back the sampler addressing, coordinate indices, shade mode, lighting,
// culling and dithering this code relies on. -1 without a device.
int ResetTextureStageDefaults();
// Sends every remembered state again (after a device reset or re-creation).
int ReapplyDeviceStates();
