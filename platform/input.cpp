// Keyboard table, mouse buttons and pads on SDL2 joysticks and haptics.
#include "platform/input.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

// SDL scancode -> the library's key code (the DirectInput numbering of a 106/101-key board).
struct KeyPair {
    SDL_Scancode scancode;
    std::uint8_t code;
};

// Searched linearly in both directions. Code 0x2B appears twice (backslash and the non-US hash
// key), so both scancodes set the same table byte and ScancodeOfKeyCode answers with backslash,
// the first match. Every code fits in a byte and so indexes the 256-entry key table.
constexpr KeyPair kKeyPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro ("\_")
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Returns -1 for any scancode not in the table, which NoteKeyEvent takes as a key to ignore.
int KeyCodeOfScancode(int scancode) {
    for (const KeyPair& pair : kKeyPairs) {
        if (pair.scancode == scancode) return pair.code;
    }
    return -1;
}

// The first entry with the code wins; a code with no entry gives SDL_SCANCODE_UNKNOWN, which
// InjectKey refuses.
int ScancodeOfKeyCode(int code) {
    for (const KeyPair& pair : kKeyPairs) {
        if (pair.code == code) return pair.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Pad ids are indices into this fixed array of slots; OpenPad fails once every slot is taken.
constexpr int kMaxPads = 16;

struct PadSlot {
    // Null marks a free slot; OpenPad takes the lowest free one.
    SDL_Joystick* joystick = nullptr;
    SDL_Haptic* haptic = nullptr;  // only when it can rumble
};

// All input state lives in the single g_devices below; keyChanges is the only atomic field, the
// rest carry no locking of their own.
struct InputDeviceState {
    // One byte per key code: 0x80 while held, 0 otherwise.
    std::array<std::uint8_t, 256> keys{};
    // Raised on each real change of a key byte, on every clear and on every injected key; it is
    // unsigned and wraps around.
    std::atomic<std::uint32_t> keyChanges = 0;
    int mouseButtons = 0;
    std::array<PadSlot, kMaxPads> pads{};
    // Guards StartPadDevices and EndPadDevices so they pair; hapticStarted records whether the
    // optional haptic subsystem came up.
    bool padsStarted = false;
    bool hapticStarted = false;
};

InputDeviceState g_devices;

// Axis -32768..32767 -> -1000..1000 with a quarter of each half dead around the centre; the
// rest of the travel is spread over the whole output range, as the DirectInput dead zone does.
std::int32_t ScaleAxis(Sint16 raw) {
    // Widened to int so negating -32768 cannot overflow.
    const int value = raw;
    const int full = value >= 0 ? 32767 : 32768;
    const int magnitude = value >= 0 ? value : -value;
    const int dead = full / 4;
    if (magnitude <= dead) return 0;
    // The negative half uses 32768 and 8192, the positive 32767 and 8191. For 20000: (20000 -
    // 8191) * 1000 / 24576 = 480. Both 32767 and -32768 reach exactly 1000 and -1000.
    const int scaled = (magnitude - dead) * 1000 / (full - dead);
    return value >= 0 ? scaled : -scaled;
}

// Hundredths of a degree clockwise from up, in 45-degree steps.
std::uint32_t PovOfHat(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            // Centred, or any other value, reports 0xFFFFFFFF, the same value PadRawState starts
            // with.
            return 0xFFFFFFFFu;
    }
}

// Left, right and middle become bits 0 to 2, and SDL buttons 4 to 8 become bits 3 to 7; any other
// button gives -1 and is dropped.
int MouseBitOf(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return sdlButton >= 4 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

// Range-checked so every pad call can take any id; null for an out-of-range or closed id.
SDL_Joystick* PadJoystick(int padId) {
    if (padId < 0 || padId >= kMaxPads) return nullptr;
    return g_devices.pads[padId].joystick;
}

}  // namespace

// out must have room for 256 bytes.
void ReadKeyTable(std::uint8_t out[256]) {
    std::memcpy(out, g_devices.keys.data(), 256);
}

std::uint32_t KeyTableChangeCount() {
    return g_devices.keyChanges.load();
}

// The count rises only when the byte actually changes, so a repeated down for a key already held
// leaves it alone.
void NoteKeyEvent(int sdlScancode, bool down) {
    const int code = KeyCodeOfScancode(sdlScancode);
    if (code < 0) return;
    const std::uint8_t value = down ? 0x80 : 0;
    if (g_devices.keys[code] != value) {
        g_devices.keys[code] = value;
        g_devices.keyChanges.fetch_add(1);
    }
}

// Counted even when the table was already empty.
void ClearKeyTable() {
    g_devices.keys.fill(0);
    g_devices.keyChanges.fetch_add(1);
}

// The event travels through SDL's queue, not straight into the table: the table changes only when
// the window's message translation later passes it to NoteKeyEvent. A code with no scancode, or a
// call before SDL's event subsystem is up, does nothing.
void InjectKey(int keyCode, bool down) {
    const SDL_Scancode scancode = static_cast<SDL_Scancode>(ScancodeOfKeyCode(keyCode));
    if (scancode == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    // The key symbol comes from SDL's mapping of the scancode on the current layout, as a physical
    // press would give.
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_PushEvent(&event);
    // A keyboard's state changes the moment the key moves: count the change now, so the next
    // read takes the queued event even within the same millisecond as the last one.
    g_devices.keyChanges.fetch_add(1);
}

int MouseButtonBits() {
    return g_devices.mouseButtons;
}

// Buttons MouseBitOf does not know leave the bits unchanged.
void NoteMouseButton(int sdlButton, bool down) {
    const int bit = MouseBitOf(sdlButton);
    if (bit < 0) return;
    if (down) {
        g_devices.mouseButtons |= 1 << bit;
    } else {
        g_devices.mouseButtons &= ~(1 << bit);
    }
}

// A second call returns true without starting anything again. The joystick subsystem must start;
// if the haptic one fails, rumble goes only through the joystick's own motors.
bool StartPadDevices() {
    if (g_devices.padsStarted) return true;
    // Pads are read whether or not the window has the focus, as the game always did.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    g_devices.hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    g_devices.padsStarted = true;
    return true;
}

// Every slot is closed first, so no joystick or haptic handle outlives its subsystem; haptic is
// shut down before joystick, the reverse of starting.
void EndPadDevices() {
    if (!g_devices.padsStarted) return;
    for (int id = 0; id < kMaxPads; ++id) ClosePad(id);
    if (g_devices.hapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    g_devices.hapticStarted = false;
    g_devices.padsStarted = false;
}

// Zero before StartPadDevices; a negative SDL result is also read as zero.
int CountPadDevices() {
    if (!g_devices.padsStarted) return 0;
    const int count = SDL_NumJoysticks();
    return count < 0 ? 0 : count;
}

// index is SDL's device index, while the returned id is a slot and need not equal it. The free
// slot is found before opening, so a full table fails without opening the device.
int OpenPad(int index, std::string* instanceName, std::string* productName) {
    if (!g_devices.padsStarted) return -1;
    int id = 0;
    while (id < kMaxPads && g_devices.pads[id].joystick) ++id;
    if (id == kMaxPads) return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) return -1;
    PadSlot& slot = g_devices.pads[id];
    slot.joystick = joystick;
    // The haptic handle is kept only when rumble can start on it; otherwise it stays null and
    // SetPadRumble uses the joystick's own rumble.
    if (g_devices.hapticStarted && SDL_JoystickIsHaptic(joystick) == 1) {
        slot.haptic = SDL_HapticOpenFromJoystick(joystick);
        if (slot.haptic && SDL_HapticRumbleInit(slot.haptic) != 0) {
            SDL_HapticClose(slot.haptic);
            slot.haptic = nullptr;
        }
    }
    const char* name = SDL_JoystickName(joystick);
    if (instanceName) *instanceName = name ? name : "";
    // The product name is the device name followed by SDL's GUID string in parentheses.
    if (productName) {
        char guid[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
        *productName = std::string(name ? name : "") + " (" + guid + ")";
    }
    return id;
}

// Stops any rumble before closing and resets the slot to empty, so OpenPad can hand out the id
// again.
void ClosePad(int padId) {
    SDL_Joystick* joystick = PadJoystick(padId);
    if (!joystick) return;
    PadSlot& slot = g_devices.pads[padId];
    if (slot.haptic) {
        SDL_HapticRumbleStop(slot.haptic);
        SDL_HapticClose(slot.haptic);
    }
    SDL_JoystickClose(joystick);
    slot = PadSlot{};
}

// An unplugged pad reports false but keeps its slot until ClosePad. Axes past 8, hats past 4 and
// buttons past 32 are ignored, and ones the device lacks keep PadRawState's defaults (0, centred,
// released).
bool ReadPad(int padId, PadRawState* out) {
    SDL_Joystick* joystick = PadJoystick(padId);
    if (!joystick || !SDL_JoystickGetAttached(joystick)) return false;
    // Refreshes joystick state now, so the reads below are current even when no events have been
    // pumped.
    SDL_JoystickUpdate();
    PadRawState state;
    // SDL axes 0 to 7 fill x, y, z, rx, ry, rz and the two sliders, in that order.
    std::int32_t* axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                             &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
    const int axisCount = SDL_JoystickNumAxes(joystick);
    for (int i = 0; i < axisCount && i < 8; ++i)
        *axes[i] = ScaleAxis(SDL_JoystickGetAxis(joystick, i));
    const int hatCount = SDL_JoystickNumHats(joystick);
    for (int i = 0; i < hatCount && i < 4; ++i)
        state.pov[i] = PovOfHat(SDL_JoystickGetHat(joystick, i));
    const int buttonCount = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < buttonCount && i < 32; ++i)
        state.buttons[i] = SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
    *out = state;
    return true;
}

// A haptic rumble has a single strength, so the stronger of the two is used, e.g. low 0.3 and high
// 0.7 plays 0.7 until stopped; without a haptic device each motor is set separately.
bool SetPadRumble(int padId, float lowStrength, float highStrength) {
    SDL_Joystick* joystick = PadJoystick(padId);
    if (!joystick) return false;
    const PadSlot& slot = g_devices.pads[padId];
    if (slot.haptic) {
        const float strength = lowStrength > highStrength ? lowStrength : highStrength;
        if (strength <= 0.0f) return SDL_HapticRumbleStop(slot.haptic) == 0;
        return SDL_HapticRumblePlay(slot.haptic, strength, SDL_HAPTIC_INFINITY) == 0;
    }
    // Without a haptic device, the pad's own motors; SDL caps one request at about a minute,
    // which the library's own timing ends or renews long before.
    auto motor = [](float strength) {
        if (strength <= 0.0f) return Uint16{0};
        if (strength >= 1.0f) return Uint16{0xFFFF};
        // Clamped to 0..1 above; 0.5 gives 32767.
        return static_cast<Uint16>(strength * 65535.0f);
    };
    // The last argument is the request's length in milliseconds, 65535.
    return SDL_JoystickRumble(joystick, motor(lowStrength), motor(highStrength), 0xFFFF) == 0;
}

// Starts the joystick subsystem itself, independent of padsStarted. SDL counts subsystem starts,
// so a success here pairs with the quit in DetachVirtualPad, and a failed attach quits at once.
int AttachVirtualPad(int axes, int buttons, int hats) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (index < 0) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return index;
}

// Opens and closes the device on each call, so no handle is held between calls; nothing happens
// when the index does not open.
void SetVirtualPadAxis(int deviceIndex, int axis, int value) {
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick) return;
    // The int is narrowed to Sint16 without clamping, so callers keep to -32768..32767.
    SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value));
    SDL_JoystickClose(joystick);
}

void SetVirtualPadButton(int deviceIndex, int button, bool down) {
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick) return;
    SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickClose(joystick);
}

// The subsystem start is given back only when the detach succeeds.
void DetachVirtualPad(int deviceIndex) {
    if (SDL_JoystickDetachVirtual(deviceIndex) == 0) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace platform
