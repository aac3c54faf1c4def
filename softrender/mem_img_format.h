// The shared colour formats of software images: one descriptor per combination of format
// kind, alpha flag and palette flag, built the first time it is asked for.
#pragma once

#include "pixels/color_format.h"

// Null for a kind outside 0 to 3; kinds 2 and 3 ignore both flags.
const ColorFormat* GetMemImgColorFormat(int kind, int useAlpha, int usePalette);
