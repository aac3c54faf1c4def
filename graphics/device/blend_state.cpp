// Blend states and texture stages of the Direct3D path.
// FIXME: the blend-state application (the mode tables, texture stages and the stage count in
// use) comes with image drawing on the device; until then the preparation only opens the
// scene and the application only takes the dirty flags down, so the device keeps its initial
// stages (diffuse colour only).
#include "graphics/device/blend_state.h"

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"

int PrepareDrawState(const GraphTexture*, platform::gpu::TextureId, int) {
    if (!GraphicsDevice()) return -1;
    BeginSceneIfNeeded();
    return 0;
}

int ApplyBlendState(int) {
    if (!GraphicsDevice()) return -1;
    FlushVertexBatch();
    g_stateCache.blendDirty = 0;
    g_stateCache.textureDirty = 0;
    return 0;
}

int ReapplyDeviceStates() {
    return GraphicsDevice() ? 0 : -1;
}
