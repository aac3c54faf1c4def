// Shared by the image-drawing tests: small graphics handles of each image kind made from a
// pixel function.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_textures.h"
#include "pixels/graph_image.h"

namespace qvtest {

// A w x h handle whose pixel (x, y) is pixel(x, y) as 0xAARRGGBB. Kind 0 opaque, 1 keyed (the
// transparent colour held as one-bit alpha), 2 with an alpha channel, 3 a blend image.
template <class Pixel>
int MakeKindGraph(int w, int h, int kind, Pixel pixel) {
    GraphImage image{};
    if (kind >= 2)
        EXPECT_EQ(CreateArgb8GraphImage(w, h, &image), 0);
    else
        EXPECT_EQ(CreateXrgb8GraphImage(w, h, &image), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = pixel(x, y);
            std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch + x * 4, &v, 4);
        }
    ChangeGraphTransAlpha(kind == 1 ? 1 : 0);
    g_drawSettings.blendGraphLoad = kind == 3;
    const int handle = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    g_drawSettings.blendGraphLoad = 0;
    FreeGraphImage(&image);
    EXPECT_NE(handle, -1);
    return handle;
}

}  // namespace qvtest
