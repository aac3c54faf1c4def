// FIXME: font handles are not built yet; no handle exists, so every release is refused and the
// start, end and device-restore hooks have nothing to do.
#include "graphics/font_handles.h"

int ReleaseFontHandle(int) {
    return -1;
}
int ResetFontSystem() {
    return 0;
}
int EndFontSystem() {
    return 0;
}
int RecreateAllFonts() {
    return 0;
}
