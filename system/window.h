// The main window.
#pragma once

int CreateMainWindow();
int DestroyMainWindow();
// 1 window, 0 full screen.
int ChangeWindowMode(int windowMode);
// Brings the main window to the front; topmost 1 also keeps it above others.
int ForceForeground(int topmost);
// Bits per pixel of the desktop.
int QueryDesktopColorDepth();
// 1 while the main window exists.
int HasMainWindow();
