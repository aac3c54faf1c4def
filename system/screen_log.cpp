// The on-screen log: up to 80 lines of text drawn over each frame while its switch is on, in a
// font of its own that is made again whenever the font code deletes it.
#include "system/screen_log.h"

#include <cstring>

#include "system/screen_log_state.h"
#include "system/upper_layer_calls.h"
#include "system/window.h"

ScreenLogState g_screenLog;

namespace {

constexpr int kLogFontThickness = 4;
constexpr int kLogFontType = 1;  // an edged font: each letter outlined in the second colour

}  // namespace

int StartScreenLog() {
    // "No DirectDraw object": graphics has not started.
    if (!g_upperLayerCalls.queryDirectDraw() || !HasMainWindow()) return -1;
    if (g_screenLog.active) return 0;
    g_screenLog.active = 1;
    g_screenLog.fontSize = 16;
    g_screenLog.fontHandle = -1;
    g_screenLog.fontDeleted = 1;
    PrepareScreenLogFont();
    g_screenLog.on = 0;
    std::memset(g_screenLog.lines, 0, sizeof g_screenLog.lines);
    return 0;
}

int PrepareScreenLogFont() {
    if (!g_screenLog.active && StartScreenLog() != 0) return 0;
    if (!g_screenLog.fontDeleted) return 0;
    g_screenLog.fontHandle = g_upperLayerCalls.createFontToHandle(
        nullptr, g_screenLog.fontSize, kLogFontThickness, kLogFontType, -1, -1, 0, -1, -1);
    // A failed creation leaves the flag set, so the next use tries again instead of drawing
    // every line with an invalid handle.
    if (g_screenLog.fontHandle == -1) return 0;
    g_upperLayerCalls.setFontLostFlagPointer(g_screenLog.fontHandle, &g_screenLog.fontDeleted);
    return 0;
}

int DrawScreenLog() {
    PrepareScreenLogFont();
    // Without its font (creation failed) the log waits for the next frame's try.
    if (!g_screenLog.active || g_screenLog.fontDeleted) return 0;
    int width = 0, height = 0;
    g_upperLayerCalls.queryGraphModeSize(&width, &height);
    int lines = height / g_screenLog.fontSize;
    if (lines > kScreenLogLines) lines = kScreenLogLines;
    const std::uint32_t white = g_upperLayerCalls.makeScreenColor(255, 255, 255);
    const std::uint32_t black = g_upperLayerCalls.makeScreenColor(0, 0, 0);
    for (int i = 0; i < lines; ++i) {
        g_upperLayerCalls.printTextWithFont(0, 16 * i, g_screenLog.lines[i], white,
                                            g_screenLog.fontHandle, black, 0);
    }
    return 0;
}

int IsScreenLogOn() {
    return g_screenLog.on;
}

int ReleaseScreenLogFont() {
    if (!g_screenLog.active) return 0;
    if (!g_screenLog.fontDeleted) g_upperLayerCalls.releaseFontHandle(g_screenLog.fontHandle);
    g_screenLog.fontDeleted = 1;
    g_screenLog.fontHandle = -1;
    g_screenLog.active = 0;
    return 0;
}
