// Light handles (kind 12) and their transfer to the device's numbered lights.
#include "graphics/lights.h"

#include <cmath>

#include "graphics/device/lights_d3d.h"
#include "graphics/device/state_cache.h"
#include "graphics/draw/draw_settings_state.h"
#include "system/alloc.h"
#include "system/library.h"
#include "system/library_handle.h"
#include "system/log.h"

namespace {

// One light handle's record: deviceIndex is the device light number it was last sent to (-1 until
// a push sends it), and changed marks that its light values still have to be sent.
struct LightRecord {
    std::uint32_t check;
    int handle;
    gpu::Light light;
    int deviceIndex;
    int enabled;
    int changed;
};

// slots backs the handle table; changed means the next PushLightsToDevice has work to do, and
// force makes that push resend every enabled light whether or not it moved or changed.
struct LightTable {
    void* slots[kLightHandleLimit] = {};
    HandleTable table{kHandleKindLight, kLightHandleLimit, slots};
    int lastUsed = 0;  // device lights used by the last transfer
    int changed = 0;
    int force = 0;
};

LightTable g_lights;

}  // namespace

// On a full table this logs and returns WriteLog's result; a failed allocation ends the program. A
// new light starts enabled, with white diffuse and specular, range 2000 and theta and phi at 2.0.
int CreateLightHandle() {
    HandleTable& t = g_lights.table;
    const int slot = ChooseHandleSlot(t);
    if (slot < 0) return WriteLog("ライトの数が許容量を越えました\n");
    auto* record = static_cast<LightRecord*>(AllocTrackedZero(sizeof(LightRecord), "", 0));
    if (!record) FatalExit("ライト用のメモリの確保に失敗しました");
    gpu::Light& l = record->light;
    l.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    l.ambient = {0.33f, 0.33f, 0.33f, 0.33f};
    l.range = 2000.0f;
    l.falloff = 1.0f;
    l.attenuation0 = 0.1f;
    l.theta = 2.0f;
    l.phi = 2.0f;
    // -1 never matches a device number, so the next push always sends this light.
    record->deviceIndex = -1;
    record->handle = InstallHandleRecord(t, slot, record);
    record->enabled = 1;
    record->changed = 1;
    // Without the table flag the next push would return early and never send the new light.
    g_lights.changed = 1;
    return record->handle;
}

int CreateDirectionalLight(float x, float y, float z) {
    // The length also rejects NaN or infinite input before any handle is made; for (0, 0, 2) the
    // length is 2 and the stored direction is (0, 0, 1).
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero vector has no direction.
    if (!(length > 0.0f) || !std::isfinite(length)) return -1;
    const int handle = CreateLightHandle();
    if (handle == -1) return -1;
    auto* record = LookupHandle<LightRecord>(g_lights.table, handle);
    record->light.type = 3;
    record->light.direction = {x / length, y / length, z / length};
    return handle;
}

// An unknown handle gives -1. Marking the table changed lets the next push renumber the remaining
// lights and switch off the device light that is no longer used.
int ReleaseLightHandle(int handle) {
    HandleTable& t = g_lights.table;
    const int slot = FindHandleSlot(t, handle);
    if (slot < 0) return -1;
    FreeTracked(RemoveHandleRecord(t, slot));
    g_lights.changed = 1;
    return 0;
}

// Every handle except the default light's is released; the scan stops at the table's high-water
// slot.
int ReleaseAllLightHandles() {
    HandleTable& t = g_lights.table;
    const int keep = g_drawSettings.defaultLight;
    for (int slot = 0; slot < t.highWater; ++slot) {
        if (!t.slots[slot]) continue;
        const int handle = HandleOfSlot(t, slot);
        if (handle != keep) ReleaseLightHandle(handle);
    }
    return 0;
}

int CountLightHandles() {
    return g_lights.table.count;
}

const gpu::Light* QueryLight(int handle) {
    auto* record = LookupHandle<LightRecord>(g_lights.table, handle);
    return record ? &record->light : nullptr;
}

// -1 both for an unknown handle and for a light that no push has sent yet.
int QueryLightDeviceIndex(int handle) {
    auto* record = LookupHandle<LightRecord>(g_lights.table, handle);
    return record ? record->deviceIndex : -1;
}

// Lighting is switched on at every call, even when nothing has changed.
int PushLightsToDevice() {
    SetLightingState(1);
    LightTable& l = g_lights;
    if (!l.changed && !l.force) return 0;
    const HandleTable& t = l.table;
    int number = 0;
    // Enabled lights are numbered from 0 in slot order. The loop stops once it has seen as many
    // records as the table holds.
    for (int slot = 0, seen = 0; slot < t.limit && seen < t.count; ++slot) {
        auto* record = static_cast<LightRecord*>(t.slots[slot]);
        if (!record) continue;
        ++seen;
        // A disabled light takes no number, so the lights after it shift down.
        if (!record->enabled) continue;
        // A light is resent only when its number shifted, it changed, or a push is forced. For
        // example, with lights in slots 0, 1 and 2, releasing slot 1 turns slot 2's index 2 into
        // number 1, so it is resent.
        if (record->deviceIndex != number || record->changed || l.force) {
            record->deviceIndex = number;
            record->changed = 0;
            SetLightD3D(record->light, number);
            EnableLightD3D(number, 1);
        }
        ++number;
    }
    // In the example above, lastUsed was 3, so device light 2 is switched off here.
    for (int i = number; i < l.lastUsed; ++i) EnableLightD3D(i, 0);
    l.lastUsed = number;
    l.changed = 0;
    l.force = 0;
    return 0;
}

// Takes effect at the next PushLightsToDevice, even when no light is marked changed.
void ForceLightPush() {
    g_lights.force = 1;
}
