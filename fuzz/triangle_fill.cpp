// Triangle fills with arbitrary vertices, image sizes, source kinds, modes, flags and draw
// areas: nothing outside the draw area inside the destination may change, and nothing may be
// read outside the source or the blend image.
#include <cstddef>
#include <cstdint>

#include "shape_guard.h"
#include "softrender/mem_img_triangle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzshape::Reader in{data, size};
    fuzzshape::Target target(in);
    const int sourceKind = in.Next8() % 4;  // none, palette, direct, alpha
    const int sw = 1 + in.Next8() % 16, sh = 1 + in.Next8() % 16;
    MEMIMG source{}, blend{};
    CreateMemImg(&source, sw, sh, -1, in.Next8(), target.kind, sourceKind == 1, sourceKind == 3, 0,
                 nullptr);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < source.base->pitch; ++x)
            source.pixels[y * source.base->pitch + x] = in.Next8();
    }
    if (source.base->palette) {
        for (int i = 0; i < 1024; ++i) source.base->palette[i] = in.Next8();
    }
    const int blendGrow = in.Next8() % 3;  // 0: none; 1: the source's size; 2: one larger
    if (blendGrow) {
        CreateMemImg(&blend, sw + blendGrow - 1, sh + blendGrow - 1, -1, 0, kMemImgValue8, 0, 0, 0,
                     nullptr);
        for (int i = 0; i < blend.base->pitch * blend.height; ++i) blend.pixels[i] = in.Next8();
    }
    const int transparent = in.Next8() & 1;
    const std::uint32_t colour = in.Next32();
    while (in.size > 0) {
        MemImgVertex v[3];
        for (auto& vertex : v) {
            vertex = {in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
        }
        PutMemImgTriangle(&target.view, sourceKind ? &source : nullptr, v, transparent,
                          blendGrow ? &blend : nullptr, colour);
    }
    target.Check();
    ReleaseMemImg(&source);
    ReleaseMemImg(&blend);
    return 0;
}
