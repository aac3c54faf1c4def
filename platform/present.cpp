// The software present: SDL's software renderer with one streaming texture.
#include "platform/present.h"

#include <SDL.h>

#include <cstring>

namespace platform {
namespace {

// One renderer on one window and one streaming texture, made again only when the frame's size or
// format changes.
struct PresentState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    PresentFormat textureFormat = PresentFormat::Xrgb8888;
    std::vector<std::uint32_t> expanded;  // a 16-bit frame widened to 32 bits
};

PresentState g_present;

// 16-bit frames are widened here rather than by SDL, whose 6-bit green stops at 0xFE: each
// channel repeats its top bits, so a full channel gives 0xFF as on the device path.
void ExpandRgb565(const std::uint8_t* pixels, int width, int height, int pitch) {
    // The output is packed, width x height, whatever the input pitch; each pixel is read as two
    // bytes, low byte first.
    g_present.expanded.resize(std::size_t(width) * std::size_t(height));
    std::uint32_t* out = g_present.expanded.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(y) * std::size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = std::uint32_t(row[2 * x]) | std::uint32_t(row[2 * x + 1]) << 8;
            // Each channel repeats its top bits in its low bits: green 63 gives (63 << 2) | (63 >>
            // 4) = 255, red 31 gives 248 | 7 = 255, and 0 stays 0. Alpha is always opaque.
            const std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            *out++ = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
                     (b << 3 | b >> 2);
        }
    }
}

// Zeroing the size makes EnsureTexture's match fail until a new texture exists.
void DropTexture() {
    if (g_present.texture) SDL_DestroyTexture(g_present.texture);
    g_present.texture = nullptr;
    g_present.textureWidth = g_present.textureHeight = 0;
}

// The old texture is dropped before a new one is made, so a failed creation leaves no texture and
// the next frame tries again.
bool EnsureTexture(int width, int height, PresentFormat format) {
    if (g_present.texture && g_present.textureWidth == width && g_present.textureHeight == height &&
        g_present.textureFormat == format)
        return true;
    DropTexture();
    const Uint32 sdlFormat =
        format == PresentFormat::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    g_present.texture = SDL_CreateTexture(g_present.renderer, sdlFormat,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!g_present.texture) return false;
    // Nearest scaling keeps pixels sharp when the destination is a different size; no blending, so
    // the unused top byte cannot make the image translucent.
    SDL_SetTextureScaleMode(g_present.texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(g_present.texture, SDL_BLENDMODE_NONE);
    g_present.textureWidth = width;
    g_present.textureHeight = height;
    g_present.textureFormat = format;
    return true;
}

// Zero or negative width or height.
bool Empty(const PresentRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// The same window keeps its renderer; another window closes the old renderer first, and a null
// window leaves none open.
bool OpenSoftwarePresent(SDL_Window* window) {
    if (g_present.renderer && g_present.window == window) return true;
    CloseSoftwarePresent();
    if (!window) return false;
    // The window's own framebuffer, never a GL one: the drawing device may make its context
    // on this window later.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    g_present.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!g_present.renderer) return false;
    g_present.window = window;
    return true;
}

void CloseSoftwarePresent() {
    // The texture belongs to the renderer, so it goes first.
    DropTexture();
    if (g_present.renderer) SDL_DestroyRenderer(g_present.renderer);
    g_present.renderer = nullptr;
    g_present.window = nullptr;
}

bool IsSoftwarePresentOpen() {
    return g_present.renderer != nullptr;
}

bool PresentSoftwareFrame(const void* pixels, int width, int height, int pitch,
                          PresentFormat format, const PresentRect& source,
                          const PresentRect& destination) {
    if (!g_present.renderer || !pixels || width <= 0 || height <= 0) return false;
    if (Empty(source) || Empty(destination)) return false;
    // The source must lie inside the image; the destination is not checked and SDL clips it to the
    // output.
    if (source.left < 0 || source.top < 0 || source.right > width || source.bottom > height)
        return false;
    // The texture is always 32-bit: 16-bit frames are widened below before upload.
    if (!EnsureTexture(width, height, PresentFormat::Xrgb8888)) return false;
    // The image's own pitch: rows of the software screen need not be packed.
    if (format == PresentFormat::Rgb565) {
        ExpandRgb565(static_cast<const std::uint8_t*>(pixels), width, height, pitch);
        pixels = g_present.expanded.data();
        pitch = width * 4;
    }
    // A null rectangle updates the whole texture, so the full image is uploaded even when only
    // part of it is shown.
    if (SDL_UpdateTexture(g_present.texture, nullptr, pixels, pitch) != 0) return false;
    SDL_SetRenderDrawColor(g_present.renderer, 0, 0, 0, 255);
    // Clearing to black first leaves everything outside the destination black, such as bars around
    // a scaled image.
    SDL_RenderClear(g_present.renderer);
    const SDL_Rect from = {source.left, source.top, source.right - source.left,
                           source.bottom - source.top};
    const SDL_Rect to = {destination.left, destination.top, destination.right - destination.left,
                         destination.bottom - destination.top};
    if (SDL_RenderCopy(g_present.renderer, g_present.texture, &from, &to) != 0) return false;
    SDL_RenderPresent(g_present.renderer);
    return true;
}

// Reads back the renderer's whole output at its current size, not the source image, as 32-bit
// pixels with rows of w x 4 bytes.
bool ReadPresentedFrame(std::vector<std::uint32_t>* pixels, int* width, int* height) {
    if (!g_present.renderer) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(g_present.renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    pixels->assign(std::size_t(w) * std::size_t(h), 0);
    if (SDL_RenderReadPixels(g_present.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(),
                             w * 4) != 0)
        return false;
    // The software target's top byte is not alpha, so it is forced opaque for callers that compare
    // pixels.
    for (std::uint32_t& p : *pixels) p |= 0xFF000000u;
    *width = w;
    *height = h;
    return true;
}

bool ChangeFullScreenDisplayMode(SDL_Window* window, int width, int height, int refreshRate) {
    if (!window) return false;
    // A window SDL cannot place on a display falls back to display 0.
    const int display =
        SDL_GetWindowDisplayIndex(window) < 0 ? 0 : SDL_GetWindowDisplayIndex(window);
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        if (mode.w != width || mode.h != height) continue;
        // A refresh rate of 0 takes any rate; the first mode in SDL's list that fits is used, and
        // false when none fits or SDL rejects it.
        if (refreshRate != 0 && mode.refresh_rate != refreshRate) continue;
        return SDL_SetWindowDisplayMode(window, &mode) == 0;
    }
    return false;
}

void RestoreDesktopDisplayMode(SDL_Window* window) {
    // A null mode makes SDL use the window's own size with the desktop's format and refresh rate
    // for full screen.
    if (window) SDL_SetWindowDisplayMode(window, nullptr);
}

}  // namespace platform
