// The main window: creation, the window procedure, window-mode and full-screen switching,
// title, icon and the queries on the window state.
#pragma once

#include "platform/window.h"

int CreateMainWindow();
int DestroyMainWindow();
// The window procedure: handles one message; returns the message's result.
int MainWindowProc(const platform::WindowMessage& message);
// 1 window, 0 full screen. 0 when nothing changes or before the window exists.
int ChangeWindowMode(int windowMode);
int ChangeWindowModeFlag(int windowMode);
// Re-styles and re-places the existing window for the current mode.
void ApplyWindowStyle();
// In window mode, fits the window around the scaled screen.
void UpdateWindowPlacement();
// The client area follows the window to (x, y) on the desktop.
void TrackWindowMove(int x, int y);
// Brings the main window to the front; topmost 1 also keeps it above others.
int ForceForeground(int topmost);
// Title text (Shift-JIS): stored, and shown when the window exists.
int ApplyWindowTitle(const char* text);
int ChangeWindowTitle(const char* text);
int ChangeWindowIcon(int iconId);
// Bits per pixel of the desktop.
int QueryDesktopColorDepth();
// 1 while the main window exists.
int HasMainWindow();
SDL_Window* QueryMainWindow();
int IsWindowMode();
int IsAppActive();
int IsQuitPending();
int IsCloseRequested();
// Desktop size and depth: captured at creation after start-up, read live before it.
int QueryDesktopMetrics(int* width, int* height, int* bits);
// The client area on the desktop: left, top, right, bottom.
int QueryWindowClientArea(int rect[4]);
// The window-mode scale; 1.0 in full screen, and for a stored factor not above 0.
double QueryWindowScale(double* x, double* y);
