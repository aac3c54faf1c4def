// Light handles (kind 12) and their transfer to the device's lights.
#pragma once

int CreateDirectionalLight(float x, float y, float z);
int ReleaseLightHandle(int handle);
// Every light but the default one.
int ReleaseAllLightHandles();
int PushLightsToDevice();
// After a device re-creation the next transfer sends every enabled light again.
void ForceLightPush();
