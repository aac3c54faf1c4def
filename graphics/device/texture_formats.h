// The texture format table: one Direct3D format per kind of texture and draw target, chosen
// and logged at device creation.
#pragma once

#include "platform/gpu/gpu.h"

// Fills the table row by row with its log lines; -1 when a row that start-up needs has no
// usable format (its message logged).
int ChooseTextureFormats(platform::gpu::Device& device);
