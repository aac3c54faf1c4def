// Light handles (kind 12) and their transfer to the device's lights.
#pragma once

#include "platform/gpu/gpu.h"

constexpr int kLightHandleLimit = 4096;

// A light with the default values, enabled; -1 (logged) when all slots are taken.
int CreateLightHandle();
// A directional light along (x, y, z) made unit length; -1 for a zero vector.
int CreateDirectionalLight(float x, float y, float z);
int ReleaseLightHandle(int handle);
// Every light but the default light.
int ReleaseAllLightHandles();
int CountLightHandles();
// The light's record, or null for an invalid handle.
const platform::gpu::Light* QueryLight(int handle);
// The device light number the light was last sent as; -1 before its first transfer.
int QueryLightDeviceIndex(int handle);
// Switches lighting on and sends the changed lights, numbering the enabled ones from 0.
int PushLightsToDevice();
// After a device re-creation the next transfer sends every enabled light again.
void ForceLightPush();
