// The input system's start and end, the keyboard table and the mouse buttons. The input
// devices are the window layer's keyboard table and the SDL pads; they stand in for
// DirectInput 7, and the start reports itself in its terms.
#include "system/input.h"

#include "platform/input.h"
#include "platform/window.h"
#include "system/input_state.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/system_state.h"

InputSettings g_inputSettings;
InputState g_input;
int g_inputStarting = 0;

namespace {

struct DefaultBinding {
    int bit;
    int first;
    int second;
};

// Pad 1: directions on the keypad and the arrows, buttons on letters, Escape and Space.
constexpr DefaultBinding kDefaultBindings[] = {
    {0, 0x50, 0xD0}, {1, 0x4B, 0xCB}, {2, 0x4D, 0xCD}, {3, 0x48, 0xC8}, {4, 0x2C, -1},
    {5, 0x2D, -1},   {6, 0x2E, -1},   {7, 0x1E, -1},   {8, 0x1F, -1},   {9, 0x20, -1},
    {10, 0x10, -1},  {11, 0x11, -1},  {12, 0x01, -1},  {13, 0x39, -1},
};

std::uint32_t Now() {
    return static_cast<std::uint32_t>(QueryMilliseconds());
}

// A query made before input started starts it instead (unless the window is closing).
bool StartInsteadOfQuery(int* result) {
    if (g_input.started || g_system.window.closePosted) return false;
    *result = StartInputSystem();
    return true;
}

}  // namespace

void FillDefaultPadBindings() {
    for (auto& pad : g_input.bindings) {
        for (auto& entry : pad) {
            entry[0] = -1;
            entry[1] = -1;
            entry[2] = 0;
            entry[3] = 0;
        }
    }
    for (const DefaultBinding& binding : kDefaultBindings) {
        g_input.bindings[0][binding.bit][0] = binding.first;
        g_input.bindings[0][binding.bit][1] = binding.second;
    }
}

int StartInputSystem() {
    if (g_input.started || g_inputStarting) return 0;
    g_inputStarting = 1;
    g_input = InputState{};

    bool devices = false;
    if (!g_inputSettings.noDeviceInput) {
        WriteLog("DirectInput関係初期化処理\n");
        IndentLog();
        WriteLog("DirectInput7 の取得中... ");
        if (platform::StartPadDevices()) {
            WriteLog("成功\n");
            IndentLog();
            WriteLog("引き続き初期化処理... ");
            WriteLog("初期化成功\n");
            OutdentLog();
            devices = true;
        } else {
            WriteLog("取得に失敗。\n");
            WriteLogFormat("エラーコード 0x%x", 0x80004005u);
        }
        OutdentLog();
    }

    if (!devices) {
        WriteLog("DirectInput を使用しません。\n");
        g_inputSettings.noDeviceInput = 1;
        // Without the pad devices no joystick can be asked for either.
        WriteLogFormat("パッドの数は %d 個です", 0);
        g_input.started = -1;
        WriteLog("入力関連の初期化をしました\n");
        g_input.padCount = 0;
    } else {
        platform::RaiseNativeWindow();
        PumpMessages();
        g_input.started = 1;
        StartPads();
        WriteLog("マウスデバイスの初期化... ");
        WriteLog("初期化成功\n");
        if (!g_inputSettings.keyboardDeviceOff) {
            WriteLog("キーボードデバイスの初期化... ");
            WriteLog("初期化成功\n");
            g_input.keyboardPollTime = Now();
        }
        WriteLog("DirectInput 関連の初期化は正常に終了しました\n");
    }

    FillDefaultPadBindings();
    g_inputStarting = 0;
    return 0;
}

int EndInputSystem() {
    if (!g_input.started) return 0;
    if (g_input.started == -1) {
        WriteLog("入力関連の終了処理... 完了\n");
    } else {
        WriteLog("DirectInput 関連の終了処理... 完了\n");
        ReleasePads();
        platform::EndPadDevices();
    }
    g_input.started = 0;
    return 0;
}

int UpdateKeyboardState() {
    if (g_input.keyboardGuard) return 0;
    const std::uint32_t now = Now();
    const std::uint32_t changes = platform::KeyTableChangeCount();
    // At most one poll a millisecond, unless the keyboard changed.
    if (now == g_input.keyboardPollTime && changes == g_input.keyboardChangeSeen) return 0;
    g_input.keyboardGuard = 1;
    // Key events arrive as window messages: take them first, unless a pump is already under
    // way (the pump calls this as its per-frame step, after taking its messages).
    if (g_system.window.pumpDepth == 0 && PumpMessages() != 0) {
        g_input.keyboardGuard = 0;
        return 0;
    }
    platform::ReadKeyTable(g_input.keyTable);
    g_input.keyboardPollTime = now;
    g_input.keyboardChangeSeen = platform::KeyTableChangeCount();
    g_input.keyboardGuard = 0;
    return 1;
}

int IsKeyDown(int keyCode) {
    WaitWhileInactive();
    int result = 0;
    if (StartInsteadOfQuery(&result)) return result;
    UpdateKeyboardState();
    return (g_input.keyTable[keyCode & 0xFF] & 0x80) ? 1 : 0;
}

int QueryMouseButtons() {
    UpdateKeyboardState();
    return platform::MouseButtonBits();
}

int QueryPadInput(int pad) {
    WaitWhileInactive();
    int result = 0;
    if (StartInsteadOfQuery(&result)) return result;

    const bool withKeys = (pad & 0x1000) != 0;
    const int index = PadIndexOf(pad);
    if (index >= kMaxPads) return 0;
    const bool outside = index < 0 || index >= g_input.padCount;
    if (outside && g_input.padCount > 0 && !withKeys) return 0;

    int word = 0;
    if (!outside && g_input.pads[index].padId >= 0) {
        UpdatePadStates(index);
        const platform::PadRawState& state = g_input.pads[index].state;
        if (state.x < 0) word |= 0x2;
        if (state.x > 0) word |= 0x4;
        if (state.y < 0) word |= 0x8;
        if (state.y > 0) word |= 0x1;
        for (int button = 0; button < 24; ++button) {
            if (state.buttons[button] & 0x80) word |= 1 << (button + 4);
        }
    }
    if (withKeys) {
        UpdateKeyboardState();
        const int row = index < 0 ? 0 : index;
        for (int bit = 0; bit < kPadBindingBits; ++bit) {
            for (int code : g_input.bindings[row][bit]) {
                if (code >= 0 && (g_input.keyTable[code & 0xFF] & 0x80)) {
                    word |= static_cast<int>(1u << bit);
                    break;
                }
            }
        }
    }
    return word;
}

void ReacquireInputDevices() {
    // SDL's devices are not acquired and lost as DirectInput's are; nothing to do.
}
