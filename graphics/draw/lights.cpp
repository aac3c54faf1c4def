// Light handles.
// FIXME: the light table (4096 kind-12 slots, their defaults and the numbering of device
// lights) comes with the camera and lights; until then no light exists: creation refuses with
// -1, releases refuse, and the transfer only switches lighting on, as its first step does.
#include "graphics/lights.h"

#include "graphics/device/state_cache.h"

int CreateDirectionalLight(float, float, float) {
    return -1;
}

int ReleaseLightHandle(int) {
    return -1;
}

int ReleaseAllLightHandles() {
    return 0;
}

int PushLightsToDevice() {
    SetLightingState(1);
    return 0;
}

void ForceLightPush() {}
