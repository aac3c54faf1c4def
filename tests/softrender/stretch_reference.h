// A naive model of PutMemImgStretched, written from the stretched blit's set-up and stepping
// rules, with the per-pixel results of the plain blit's model.
#pragma once

#include <cstdint>
#include <vector>

#include "blit_reference.h"

// The source index (before mirroring) of each of `count` destination pixels from a clipped
// start: q, the counter's start value err0, and the general (advance while 0 or below) or fast
// (while below 0) rule, stepped literally in 64 bits.
std::vector<int> ReferenceStretchSteps(int q, std::int64_t err0, std::int64_t ratio, int count,
                                       bool fast);

// The destination's bytes (pitch x height) after the draw.
std::vector<std::uint8_t> ReferencePutMemImgStretched(const MEMIMG& destination,
                                                      const MEMIMG& source, IntRect rect,
                                                      int transparent, const MEMIMG* blendImage,
                                                      const RefSettings& s);
