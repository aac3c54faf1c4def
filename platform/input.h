// Keyboard, mouse and pads on SDL2: the stand-in for the DirectInput devices. The keyboard is
// one table of 256 bytes by the library's key codes (bit 7 while held), filled from the key
// events the window's message translation sees (SDL does not update its own key state for
// events pushed by tests). Pads are SDL joysticks, read in the DirectInput joystick layout.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

// Copies the 256-byte key table.
void ReadKeyTable(std::uint8_t out[256]);
// Changes whenever a key goes down or up (what the keyboard's change event signals).
std::uint32_t KeyTableChangeCount();
// Called by the message translation for every key event (SDL scancode).
void NoteKeyEvent(int sdlScancode, bool down);
// Forgets every held key (the window lost the keyboard).
void ClearKeyTable();
// Queues a key event as the keyboard would send it, by the library's key code. The event
// reaches the table, and the window as a key message, when messages are next taken.
void InjectKey(int keyCode, bool down);

// Mouse buttons held: bit 0 left, bit 1 right, bit 2 middle, bits 3-7 further buttons.
int MouseButtonBits();
void NoteMouseButton(int sdlButton, bool down);

// ---------------------------------------------------------------------------------------------
// Pads

// The device state in the DirectInput joystick layout: axes in -1000..1000 with a dead zone
// of a quarter of the range around the centre; point-of-view values in hundredths of a degree
// (0xFFFFFFFF centred); buttons 0x80 while held.
struct PadRawState {
    std::int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    std::int32_t sliders[2] = {0, 0};
    std::uint32_t pov[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint8_t buttons[32] = {};
};

bool StartPadDevices();
void EndPadDevices();
int CountPadDevices();
// Opens device `index` (0-based); returns a pad id (0 or more) or -1.
int OpenPad(int index, std::string* instanceName, std::string* productName);
void ClosePad(int padId);
// Reads the current state; false when the pad is gone.
bool ReadPad(int padId, PadRawState* out);
// Vibration: strengths 0..1 for the low-frequency (constant) and high-frequency (periodic)
// motors; both 0 stops. False when the pad cannot vibrate.
bool SetPadRumble(int padId, float lowStrength, float highStrength);

// Test and developer helper: a virtual pad made through SDL; returns its device index or -1.
int AttachVirtualPad(int axes, int buttons, int hats);
void SetVirtualPadAxis(int deviceIndex, int axis, int value);  // value -32768..32767
void SetVirtualPadButton(int deviceIndex, int button, bool down);
void DetachVirtualPad(int deviceIndex);

}  // namespace platform
