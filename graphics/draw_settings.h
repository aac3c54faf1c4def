// Draw settings and colour values: the one block of drawing state every drawing call reads
// (draw target and region, blend mode and parameter, blend image, bright colour, filter,
// transparent colour, creation switches), its setters and getters, and the packing of red,
// green and blue into a pixel value of the screen's format.
#pragma once

#include <cstdint>

using RestoreCallback = void (*)();

// Stores the function that restores graphics after device loss; null puts back the built-in one.
int SetRestoreCallback(RestoreCallback callback);
// Calls the stored restore function, then lets models and fonts restore theirs.
int CallRestoreCallback();
// 1 when a restore function is registered.
int HasRestoreCallback();

// -4 front screen, -2 back screen, -3, -5, or a graphics handle; -1 before graphics start-up
// or for a target it refuses.
int ChangeDrawTarget(int target);
int QueryDrawTarget();
// x2, y2 exclusive; clamped into the target. An empty region makes later draws draw nothing.
int ChangeDrawRegion(int x1, int y1, int x2, int y2);
// The region as last asked for, before clamping: x1, y1, x2, y2.
int QueryAskedDrawRegion(int region[4]);

// Mode 0 none, 1 alpha, 2 add, 3 subtract, 4 multiply, further modes; parameter 0 to 255.
int ChangeBlendMode(int mode, int parameter);
int ChangeBrightColor(int red, int green, int blue);
int ChangeBrightColorPacked(std::uint32_t rgb);
int ChangeFilterMode(int mode);
int QueryFilterMode();
int ChangeBlendGraph(int handle, int borderParameter, int borderRange);
int ChangeTransColor(int red, int green, int blue);
int ChangeVSyncWait(int on);
int QueryVSyncWait();
int ChangeSmallScreenFlag(int flag);
int ChangeInertGraphicsFlag(int flag);
int ChangeGraphLoadFlag(int flag);
int QueryGraphLoadFlag();
int ChangeGraphTextureDepth(int depth);
int QueryGraphTextureDepth();
int ChangeGraphDrawableOnCreate(int flag);
int QueryGraphDrawableOnCreate();
int ChangeGraphTransAlpha(int flag);
int QueryGraphTransAlpha();
int ChangeGraphAlphaOnCreate(int flag);
int QueryGraphAlphaOnCreate();
int ChangeGraphUnmanagedTextures(int flag);
int QueryGraphUnmanagedTextures();

// A colour value in the screen's format, and back into 0-255 channels.
std::uint32_t MakeScreenColor(int red, int green, int blue);
int SplitScreenColor(std::uint32_t value, int* red, int* green, int* blue);

int ResetDrawSettings();

// Camera: near and far planes (the projection kind kept), the field of view in radians
// (back to perspective), or the caller's own projection. Each rebuilds the projection.
struct Matrix4;
int ChangeCameraNearFar(float nearZ, float farZ);
int ChangeCameraFieldOfView(float angle);
int ChangeProjectionMatrix(const Matrix4* matrix);
