// Keyboard, mouse and pad input, read by polling. Keys are named by the library's key codes
// (the DirectInput numbering); a pad query gives one word of directions, buttons and the
// keyboard keys bound to that pad.
#pragma once

int StartInputSystem();
int EndInputSystem();
// 1 while the key (0-255) is held.
int IsKeyDown(int keyCode);
// Pad number 1-16, or-ed with 0x1000 to merge the bound keys.
int QueryPadInput(int pad);
// Bit 0 left, bit 1 right, bit 2 middle, bits 3-7 further buttons.
int QueryMouseButtons();
// 1 when the key table was refreshed, else 0.
int UpdateKeyboardState();
// Pad index 0-15: 0, or -1 for a bad index.
int UpdatePadStates(int index);
int StartPads();
int ReleasePads();
// Stops the vibration of pad number 1-16 (0x1000 ignored).
int StopPadVibration(int pad);
// Ends vibrations whose time is up, then applies every pad's vibration state.
void TickPadVibration();
void ApplyPadVibration();
void ReacquireInputDevices();
