// A naive model of PutMemImgRotated (without the mirror flag), written from the rotated blit's
// set-up evaluated for every destination pixel on its own, with the per-pixel results of the
// plain blit's model.
#pragma once

#include <cstdint>
#include <vector>

#include "blit_reference.h"

// The destination's bytes (pitch x height) after the draw.
std::vector<std::uint8_t> ReferencePutMemImgRotated(const MEMIMG& destination, const MEMIMG& source,
                                                    int cx, int cy, float angle, float scale,
                                                    int transparent, const MEMIMG* blendImage,
                                                    const RefSettings& s);
