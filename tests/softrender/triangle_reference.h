// A naive model of PutMemImgTriangle: coverage in the closed form of the edge walk (row k of a
// segment at start + k * step, floors, both span ends, the top row in and the bottom vertex's
// row out), (u, v) per pixel from the gradients, and each covered pixel by the blend modes'
// general rules of the blit reference.
#pragma once

#include <cstdint>
#include <vector>

#include "blit_reference.h"
#include "softrender/mem_img_triangle.h"

// The bytes of `frame` (pitch x height from its first pixel; `destination` is a view inside
// it) after drawing the triangle onto `destination`.
std::vector<std::uint8_t> ReferenceTriangle(const MEMIMG& frame, const MEMIMG& destination,
                                            const MEMIMG* source, const MemImgVertex* vertices,
                                            int transparent, const MEMIMG* blendImage,
                                            std::uint32_t colour, const RefSettings& s);

// Whether pixel (x, y) is covered by the triangle (without clipping).
bool ReferenceCovers(const MemImgVertex* vertices, std::int64_t x, std::int64_t y);
