// SDL2's renderer as the peer the drawing benchmarks run beside: its opengl renderer on a
// hidden window, or its software renderer on a 640 x 480 surface.
#pragma once

#include <SDL.h>

struct SdlPeer {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    // Opens the video subsystem and the renderer; `renderer` stays null when it cannot be made.
    explicit SdlPeer(bool gl) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        if (gl) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
            window =
                SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        } else {
            surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
            renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        }
    }
    ~SdlPeer() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlPeer(const SdlPeer&) = delete;
    SdlPeer& operator=(const SdlPeer&) = delete;
};
