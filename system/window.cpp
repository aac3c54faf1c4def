// The main window.
// FIXME: no window is created yet; creation succeeds without one and the pump reports only
// the quit flag.
#include "system/window.h"

#include "system/system_state.h"

int CreateMainWindow() {
    return 0;
}

int DestroyMainWindow() {
    return 0;
}

int ChangeWindowMode(int windowMode) {
    g_system.windowMode = windowMode ? 1 : 0;
    return 0;
}

int ForceForeground(int) {
    return 0;
}

int QueryDesktopColorDepth() {
    return 32;
}

int HasMainWindow() {
    return 0;
}
