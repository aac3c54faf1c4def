// FIXME: font handles are not built yet; no handle exists, so every release is refused.
#include "graphics/font_handles.h"

int ReleaseFontHandle(int) {
    return -1;
}
