// The display's vertical blank, as the software path waits for it before showing a frame. No
// portable call reports the display's scan position, so the blank is kept by the clock: frames
// of 1/refresh seconds counted from process start, each beginning with its blank (the first
// sixteenth of the frame).
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform::gpu {

// The refresh rate of the display that shows the window; 60 when it is not known.
std::uint32_t DisplayRefreshRate(SDL_Window* window);
// The number of the current frame at this refresh rate (0 is read as 60).
std::uint64_t VerticalBlankFrame(std::uint32_t refreshRate);
// True while the current frame is in its blank.
bool IsInVerticalBlank(std::uint32_t refreshRate);
// Waits until the next blank begins.
void WaitForVerticalBlank(std::uint32_t refreshRate);

}  // namespace platform::gpu
