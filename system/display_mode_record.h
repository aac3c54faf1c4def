// A display mode as graphics lists it and the start sequence reads it.
#pragma once

struct DisplayModeRecord {
    int width;
    int height;
    int bits;
    int refreshRate;
};
