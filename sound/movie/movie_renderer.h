// MovieRenderer: the library's video renderer at the end of a movie graph. It takes only
// uncompressed 24-bit RGB, keeps the latest frame top-down in a buffer of its own and raises a
// new-frame flag for UpdateMovieFrame. The buffer belongs to the renderer, which frees it when
// the graph deletes it; a movie record only borrows it while it hands a frame to graphics.
#pragma once

#include <cstdint>

#include "platform/media/movie_graph.h"
#include "platform/threads.h"
#include "sound/movie/media_results.h"

class MovieRenderer final : public platform::MediaRendererFilter {
public:
    ~MovieRenderer() override;
    std::int32_t CheckMediaType(const platform::MediaType* type) override;
    std::int32_t SetMediaType(const platform::MediaType* type) override;
    std::int32_t DoRenderSample(const platform::MediaSample* sample) override;

    // Guards the buffer and the flag: the graph's thread copies under it, and UpdateMovieFrame
    // holds it while graphics reads the frame.
    platform::RecursiveLock frameLock;
    std::uint8_t* frameBuffer = nullptr;
    int newFrame = 0;
    int bottomUp = 0;
    int width = 0;
    int height = 0;  // always positive
    int stride = 0;  // 3 x width rounded up to a multiple of 4
};

// A new renderer, or null when memory fails. `outer` is not used; `result` receives 0.
MovieRenderer* CreateMovieRenderer(void* outer, std::int32_t* result);
