// The mask screen's switches over the three flags of the draw settings.
#include "graphics/mask_screen.h"

#include "graphics/draw/draw_settings_state.h"

int IsMaskScreenOn() {
    return g_drawSettings.maskUse;
}

int ChangeMaskScreenUse(int) {
    if (!g_drawSettings.maskCreated) return -1;
    return -1;
}

int MaskBeforeDraw(int, int, int, int) {
    return 0;
}

int MaskAfterDraw(int, int, int, int) {
    return 0;
}

int ReleaseMaskScreen() {
    return 0;
}

int RecreateMaskScreen() {
    // Applies the use switch again when the use flag is set.
    if (g_drawSettings.maskUse) ChangeMaskScreenUse(1);
    return 0;
}

// Switches use off first if it is on. Clearing maskCreated afterwards makes ChangeMaskScreenUse
// fail at its created check from then on.
int EndMaskScreen() {
    if (g_drawSettings.maskUse) ChangeMaskScreenUse(0);
    ReleaseMaskScreen();
    g_drawSettings.maskCreated = 0;
    g_drawSettings.maskInUse = 0;
    return 0;
}
