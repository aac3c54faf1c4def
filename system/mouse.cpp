// Cursor and mouse. The state lives in the window state, which window creation resets.
#include "system/mouse.h"

#include "platform/window.h"
#include "system/system_state.h"
#include "system/upper_layer_calls.h"
#include "system/window.h"

// A flag of -1 keeps the stored setting and always reapplies it to the platform cursor. Any other
// flag is stored, and the platform call is skipped when the cursor is already in the resulting
// state. Only a setting of exactly 1 shows the cursor.
int ChangeCursorVisible(int flag) {
    WindowState& window = g_system.window;
    if (flag != -1) window.cursorSetting = flag;
    const int shown = window.cursorSetting == 1 ? 1 : 0;
    if (flag != -1 && shown == window.cursorShown) return 0;
    platform::ShowSystemCursor(shown != 0);
    window.cursorShown = shown;
    return 0;
}

// Only in full screen does this reapply the stored cursor setting, through the -1 flag.
void AutoShowMenuBar() {
    if (g_system.windowMode) return;
    int x = 0;
    int y = 0;
    QueryMousePosition(&x, &y);
    // On the device path the top 60 pixels are left to the menu bar.
    if (g_upperLayerCalls.isDirect3DInUse() && y <= 60) return;
    ChangeCursorVisible(-1);
}

int QueryMousePosition(int* x, int* y) {
    int mouseX = 0;
    int mouseY = 0;
    platform::QueryCursorPosition(&mouseX, &mouseY);
    if (g_system.windowMode) {
        double scaleX = 1.0;
        double scaleY = 1.0;
        QueryWindowScale(&scaleX, &scaleY);
        // Example: a cursor at 300 with client left 100 and scale 2.0 gives 100.
        mouseX = static_cast<int>((mouseX - g_system.window.clientLeft) / scaleX);
        mouseY = static_cast<int>((mouseY - g_system.window.clientTop) / scaleY);
    }
    if (x) *x = mouseX;
    if (y) *y = mouseY;
    return 0;
}

int ChangeMousePosition(int x, int y) {
    int width = 0;
    int height = 0;
    g_upperLayerCalls.queryGraphModeSize(&width, &height);
    // Clamps from 0 up to the graph size inclusive, so x = -5 becomes 0. In window mode the client
    // origin is then added, without the window scale.
    x = x < 0 ? 0 : (x > width ? width : x);
    y = y < 0 ? 0 : (y > height ? height : y);
    if (g_system.windowMode) {
        x += g_system.window.clientLeft;
        y += g_system.window.clientTop;
    }
    platform::MoveCursorTo(x, y);
    return 0;
}

int QueryMouseWheel(int clear) {
    const int count = g_system.window.wheelCount;
    if (clear) g_system.window.wheelCount = 0;
    return count;
}

void RecordMouseClick(int button) {
    WindowState& window = g_system.window;
    // Clicks beyond kMaxMouseClicks are dropped. Each stored click takes its position in the
    // coordinates that QueryMousePosition gives.
    if (window.clickCount >= kMaxMouseClicks) return;
    MouseClickRecord& click = window.clicks[window.clickCount];
    click.button = button;
    QueryMousePosition(&click.x, &click.y);
    window.clickCount += 1;
}
