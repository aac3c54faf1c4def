// Triangle fills on software images: one triangle of a source image mapped affinely from its
// three vertices (nearest texel), or of one colour, in the current blend mode, clipped to the
// draw area. Free-form and rotated quads are drawn as two of these.
#pragma once

#include <cstdint>

#include "softrender/mem_img.h"

// One vertex: destination pixel (x, y) and the source texel (u, v) mapped to it.
struct MemImgVertex {
    std::int32_t x;
    std::int32_t y;
    std::int32_t u;
    std::int32_t v;
};

// Draws the triangle of `vertices` (three) onto `destination`, reading the draw area, blend
// mode and parameter and bright colour from the software render state. With a `source` the
// fill is textured: `transparent` non-zero skips the source's transparent colour (for a source
// with alpha: alpha 0 in modes 0 to 3, and 16-bit mode 10), `blendImage` (one byte per texel,
// at least the source's size, or null) weights each pixel. Without a source every covered
// pixel takes `colour` (XRGB8888, or RGB565 in the low 16 bits). A quad's corners TL, TR, BL,
// BR are drawn as (TL, TR, BL) then (TR, BL, BR); pixels of their shared diagonal are drawn by
// both. Any coordinates are safe; the work is bounded by the draw area.
// Refusals draw nothing: unusable views, null vertices, kinds differ, a destination with
// palette or alpha, kinds 2 and 3, collinear vertices, blend modes 5 to 9 or outside 0 to 11,
// a parameter the mode refuses (mode 1 or 2 at 0; mode 3 at 0 unless the source has a
// palette), a blend image smaller than the source.
void PutMemImgTriangle(MEMIMG* destination, const MEMIMG* source, const MemImgVertex* vertices,
                       int transparent, const MEMIMG* blendImage, std::uint32_t colour);
