// Showing the software screen in the window: the stand-in for the bitmap blit of a window's
// device context. A frame is an RGB565 or XRGB8888 image in ordinary memory; it goes through an
// SDL streaming texture of SDL's software renderer (no OpenGL involved), scaled by nearest
// neighbour from a source rectangle to a destination rectangle of the window.
//
// The present and the OpenGL device never hold the window at the same time: the graphics code
// closes the one before it opens the other.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace platform {

enum class PresentFormat { Rgb565, Xrgb8888 };

struct PresentRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Opens the software present on the window; true when it is (already) open.
bool OpenSoftwarePresent(SDL_Window* window);
void CloseSoftwarePresent();
bool IsSoftwarePresentOpen();

// Shows the source rectangle of the image (rows `pitch` bytes apart) in the destination
// rectangle of the window, which is black elsewhere. False when the present is not open, a
// rectangle is empty or lies outside the image, or SDL refuses.
bool PresentSoftwareFrame(const void* pixels, int width, int height, int pitch,
                          PresentFormat format, const PresentRect& source,
                          const PresentRect& destination);

// What the window shows now, as 0xAARRGGBB (alpha 0xFF), width x height of the window; false
// when the present is not open.
bool ReadPresentedFrame(std::vector<std::uint32_t>* pixels, int* width, int* height);

// Full screen of the software path: the window's display mode becomes the display's mode of
// this width and height (and refresh rate, when not 0). False when the display has none.
bool ChangeFullScreenDisplayMode(SDL_Window* window, int width, int height, int refreshRate);
// Back to the desktop's own mode.
void RestoreDesktopDisplayMode(SDL_Window* window);

}  // namespace platform
