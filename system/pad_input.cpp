// Pads: opening up to 16, polling their state and their vibration.
#include "platform/codepage.h"
#include "platform/input.h"
#include "system/input.h"
#include "system/input_state.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/system_state.h"

namespace {

// The millisecond clock cut to 32 bits. Poll and tick times are compared against it, so it wraps
// about every 49.7 days.
std::uint32_t Now() {
    return static_cast<std::uint32_t>(QueryMilliseconds());
}

// Opens device `index` into the next pad slot; false when it was skipped.
bool SetupPadDevice(int index) {
    WriteLog("入力装置を見つけました\n");
    std::string instanceName;
    std::string productName;
    // A negative id means the device could not be opened. The slot at padCount is left untouched
    // and the device is skipped.
    const int padId = platform::OpenPad(index, &instanceName, &productName);
    if (padId < 0) {
        WriteLog("入力装置の取得に失敗しました\n");
        return false;
    }
    // Writes into the next free slot; StartPads keeps padCount below kMaxPads. The reset clears
    // whatever an earlier pad left in the slot.
    PadState& pad = g_input.pads[g_input.padCount];
    pad = PadState{};
    pad.padId = padId;
    pad.instanceName = platform::Utf8ToCp932(instanceName);
    pad.productName = platform::Utf8ToCp932(productName);
    IndentLog();
    WriteLogFormat("デバイスの登録名:%s", pad.instanceName.c_str());
    WriteLogFormat("デバイスの製品登録名:%s", pad.productName.c_str());
    OutdentLog();
    // The count grows only on success, so opened pads stay contiguous from slot 0.
    g_input.padCount += 1;
    WriteLog("ジョイパッドの追加は正常に終了しました\n");
    return true;
}

void StopVibration(PadState& pad) {
    if (pad.padId < 0 || !pad.vibrationOn) return;
    pad.vibrationOn = 0;
    // With vibrationOn cleared, ApplyPadVibration turns both effects off, and the power goes back
    // to 10000.
    pad.power = 10000;
    ApplyPadVibration();
}

}  // namespace

int StartPads() {
    if (g_input.started != 1) return -1;
    // Closes the pads of any earlier start first, so starting twice does not leave devices open.
    ReleasePads();
    WriteLog("ジョイパッドの初期化... \n");
    g_input.padCount = 0;
    const int devices = platform::CountPadDevices();
    for (int index = 0; index < devices && g_input.padCount < kMaxPads; ++index) {
        SetupPadDevice(index);
    }
    WriteLog("ジョイパッドの初期化は正常に終了しました\n");
    return 0;
}

int ReleasePads() {
    if (g_input.started != 1) return -1;
    // Every slot is visited, not just the first padCount. Each open pad has its rumble set to zero
    // before it is closed.
    for (PadState& pad : g_input.pads) {
        if (pad.padId >= 0) {
            platform::SetPadRumble(pad.padId, 0.0f, 0.0f);
            platform::ClosePad(pad.padId);
        }
        pad = PadState{};
    }
    g_input.padCount = 0;
    return 0;
}

int UpdatePadStates(int index) {
    if (index < 0 || index >= kMaxPads) return -1;
    PadState& pad = g_input.pads[index];
    if (pad.padId < 0) return 0;
    const std::uint32_t now = Now();
    // A pad is read at most once per clock value. A second call in the same millisecond keeps the
    // earlier state.
    if (now == pad.pollTime) return 0;
    pad.pollTime = now;
    platform::PadRawState state;
    // A pad that cannot be read keeps its last state.
    if (platform::ReadPad(pad.padId, &state)) pad.state = state;
    return 0;
}

void ApplyPadVibration() {
    if (g_input.started != 1) return;
    for (PadState& pad : g_input.pads) {
        if (pad.padId < 0) continue;
        bool constant = false;
        bool sine = false;
        // An inactive window wants both effects off, and they return when it is active again.
        // Example: power 8000 plays both at 0.8, while power 5000 plays only the constant effect
        // at 0.5.
        if (g_system.window.active) {
            constant = pad.vibrationOn != 0;
            sine = pad.vibrationOn && pad.power > 5000;
        }
        // The platform is called only when the wanted effects differ from those playing.
        if (constant == (pad.constantPlaying != 0) && sine == (pad.sinePlaying != 0)) continue;
        const float strength = static_cast<float>(pad.power) / 10000.0f;
        platform::SetPadRumble(pad.padId, constant ? strength : 0.0f, sine ? strength : 0.0f);
        pad.constantPlaying = constant ? 1 : 0;
        pad.sinePlaying = sine ? 1 : 0;
    }
}

void TickPadVibration() {
    if (g_input.started != 1) return;
    const std::uint32_t now = Now();
    for (PadState& pad : g_input.pads) {
        // A negative playTime plays until it is stopped.
        if (pad.padId < 0 || !pad.vibrationOn || pad.playTime < 0) continue;
        if (now != pad.tickTime) {
            // A clock that went back restarts the count from now.
            if (now > pad.tickTime) pad.elapsed += static_cast<int>(now - pad.tickTime);
            pad.tickTime = now;
        }
        if (pad.elapsed >= pad.playTime) StopVibration(pad);
    }
    // Also applies window-activity changes to pads that are not counting down.
    ApplyPadVibration();
}

int StopPadVibration(int padNumber) {
    WaitWhileInactive();
    // Before input start-up, and unless a close was posted, this starts input and returns that
    // result without stopping anything.
    if (!g_input.started && !g_system.window.closePosted) return StartInputSystem();
    const int index = PadIndexOf(padNumber);
    // A pad number that maps to no opened pad is ignored and returns 0.
    if (index < 0 || index >= g_input.padCount) return 0;
    StopVibration(g_input.pads[index]);
    return 0;
}
