// Screen settings, display modes and the start and end of the graphics system, with the
// choice between the two drawing paths: the Direct3D-shaped device, or the software screen.
#pragma once

#include <cstdint>

#include "system/display_mode_record.h"

struct ColorFormat;
namespace platform::gpu {
class Device;
}

int StartGraphicsSystem();
int EndGraphicsSystem();
// 0, -2 when it fell back to 640 x 480 x 16, -1 when the mode did not change as asked.
int ChangeScreenMode(int width, int height, int depth, int refreshRate);
// -1 for width, height, depth or refresh keeps the current value.
int ApplyScreenMode(int width, int height, int depth, int windowModeChange, int refreshRate);
// Re-creates the device for the current mode (the window procedure calls it).
int RecreateGraphicsDeviceDefaults();
// On activation in window mode: with a device, ends an open scene and shows the back buffer
// again; -1 when that fails (the caller re-creates the device), else 0.
int ShowDeviceFrameAgain();
// 1 allows the Direct3D path, 0 refuses it; -1 once the library is started.
int ChangeHardwareUse(int use);
int IsHardwareUseAllowed();
// 1 while the Direct3D path is in use.
int IsDirect3DInUse();
// The device while the Direct3D path is in use with its device made, else null: what movies
// make their YUV surfaces on.
platform::gpu::Device* QueryDirect3DDevice();

// 320 x 240 while the small-screen switch or the emulation flag is set; each may be null.
int QueryScreenSize(int* width, int* height, int* depth);
// Width and height asked for (640 by 480 when unset).
int QueryGraphModeSize(int* width, int* height);
// Colour depth asked for (16 when unset).
int QueryColorDepth();
int IsFullScreen();
// The vertical-blank service (an opaque token), or null.
void* QueryDirectDraw();
int QueryGraphicsStubZero();
// Zero-fills a 380-byte capability record and returns it.
void* ZeroCapsRecord(void* record);

int CountDisplayModes();
// All four fields are -1 for an index outside the list.
DisplayModeRecord QueryDisplayMode(int index);
int IsDisplayModeListed(int width, int height, int bits);
// Rebuilds the display-mode list (modes of 16 bits or more).
int ListDisplayModes(int* count, DisplayModeRecord** list);

int SetDeviceDialogMode(int flag);
int ApplyDeviceDialogMode(int flag);

// The colour format of a Direct3D format number; null for others.
const ColorFormat* GetD3DFormatColorFormat(std::uint32_t format);

// Presents the frame: -1 before start-up, while a quit is pending, or when a copy fails.
int PresentFrame();
// In full screen on the device, makes sure the sub back buffer exists first.
int PresentFrameAfterScene();
void WaitVerticalBlank();

// Locks a rectangle of the draw target (x2, y2 exclusive) as a base image.
struct GraphImage;
struct LockRectangle {
    int x1, y1, x2, y2;
};
int LockDrawTarget(const LockRectangle* rect, GraphImage* image);
int UnlockDrawTarget();
// Copies a rectangle of the draw target into a graphics handle of the rectangle's size.
int CaptureDrawTarget(int x1, int y1, int x2, int y2, int handle);

// Writes a rectangle of the draw target (x2, y2 exclusive) to a file: type 0 BMP, 1 JPEG,
// 2 PNG. The option flag is carried for the JPEG slot; the JPEG saver takes none. -1 for a bad
// rectangle or type, a failed read-back, or a saver that failed.
int SaveDrawTargetRect(int x1, int y1, int x2, int y2, const char* fileName, int type, int quality,
                       int jpegOption, int pngLevel);
// PNG at the default compression level; the sixth argument reaches only the JPEG slot.
int SaveDrawTargetPng(int x1, int y1, int x2, int y2, const char* fileName, int option);
