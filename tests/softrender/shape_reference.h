// A naive model of the box, line and circle fills: the box by its definition, the line by its
// clipping steps with pixel k in closed form, the circle by its midpoint recurrence and the
// widest span of each row; each pixel by the blend modes' general rule of the blit reference.
#pragma once

#include <cstdint>
#include <vector>

#include "blit_reference.h"
#include "softrender/mem_img_shapes.h"

// Each returns the bytes of `frame` (`destination` is a view inside it) after the call.
std::vector<std::uint8_t> ReferenceBox(const MEMIMG& frame, const MEMIMG& destination,
                                       const IntRect* rectangle, std::uint32_t colour,
                                       const RefSettings& s);
std::vector<std::uint8_t> ReferenceLine(const MEMIMG& frame, const MEMIMG& destination, int x1,
                                        int y1, int x2, int y2, std::uint32_t colour,
                                        const RefSettings& s);
std::vector<std::uint8_t> ReferenceCircle(const MEMIMG& frame, const MEMIMG& destination, int cx,
                                          int cy, int radius, std::uint32_t colour, int fill,
                                          const RefSettings& s);
