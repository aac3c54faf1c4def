// Draw settings.
// FIXME: only the restore callback and the draw target value are kept so far; the rest of the
// draw settings arrive with the drawing calls.
#include "graphics/draw_settings.h"

namespace {

void RestoreAllGraphs() {}

struct DrawSettings {
    RestoreCallback restore = RestoreAllGraphs;
    int drawTarget = -4;
};

DrawSettings g_drawSettings;

}  // namespace

int SetRestoreCallback(RestoreCallback callback) {
    g_drawSettings.restore = callback ? callback : RestoreAllGraphs;
    return 0;
}

int ChangeDrawTarget(int target) {
    g_drawSettings.drawTarget = target;
    return 0;
}
