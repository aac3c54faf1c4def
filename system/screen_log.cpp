// The on-screen log.
// FIXME: the on-screen log needs font handles and string drawing, which do not exist yet;
// it never becomes active. The cursor and mouse parts live in system/mouse.cpp.
#include "system/screen_log.h"

#include "graphics/fonts/font_handles.h"

namespace {

struct ScreenLogState {
    int active = 0;
    int fontHandle = -1;
    int fontDeleted = 0;
};

ScreenLogState g_screenLog;

}  // namespace

int StartScreenLog() {
    return 0;
}

int ReleaseScreenLogFont() {
    if (!g_screenLog.active) return 0;
    if (!g_screenLog.fontDeleted) ReleaseFontHandle(g_screenLog.fontHandle);
    g_screenLog.fontDeleted = 1;
    g_screenLog.fontHandle = -1;
    g_screenLog.active = 0;
    return 0;
}
