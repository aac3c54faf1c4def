// The 3-D model system's hooks. No operation of the system loads or creates a model or its
// built-in images, so the tables stay empty and the built-in handles 0; the hooks keep the
// started flag and walk what there is.
#include "graphics/model_system.h"

#include "graphics/screen.h"

namespace {

struct ModelSystem {
    bool started = false;
    int baseCount = 0;
    void* bases = nullptr;
    int instanceCount = 0, instanceCapacity = 0;
    void* instances = nullptr;
    int builtInGraphs[3] = {};  // stay 0
};

ModelSystem g_models;

}  // namespace

int StartModelSystem() {
    if (!IsDirect3DInUse() || g_models.started) return 0;
    g_models = ModelSystem{};
    g_models.started = true;
    return 0;
}

int EndModelSystem() {
    if (!g_models.started) return 0;
    // No instance or base can exist: there is nothing to delete or free.
    g_models = ModelSystem{};
    return 0;
}

int IsModelSystemStarted() {
    return g_models.started ? 1 : 0;
}

int ReleaseModelDeviceParts() {
    return 0;
}

int RecreateModelBuffers() {
    return 0;
}

int RestoreModelTextures() {
    // The built-in images are not held in the program and nothing creates their handles, so
    // none exists to refill (a refill of a missing handle fails and changes nothing); no model
    // base has textures to rebuild.
    return 0;
}
