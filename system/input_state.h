// The input system's state block, shared by the keyboard and pad files (and tests).
#pragma once

#include <cstdint>
#include <string>

#include "platform/input.h"

constexpr int kMaxPads = 16;
constexpr int kPadBindingBits = 32;
constexpr int kKeysPerBinding = 4;

struct PadState {
    int padId = -1;  // the platform's pad, -1 when the slot is empty
    platform::PadRawState state;
    std::uint32_t pollTime = 0;
    int vibrationOn = 0;
    int power = 10000;  // 0-10000; above 5000 adds the periodic effect
    int playTime = 0;   // ms the vibration lasts; negative = until stopped
    int elapsed = 0;
    std::uint32_t tickTime = 0;
    int constantPlaying = 0;
    int sinePlaying = 0;
    std::string instanceName;
    std::string productName;
};

// Settings kept across a start; nothing sets them, so they stay 0.
struct InputSettings {
    int noDeviceInput = 0;  // do not open the input devices (no pads; keys from the window)
    int keyboardDeviceOff = 0;
};

struct InputState {
    int started = 0;  // 0 not started, 1 with the input devices, -1 without them
    std::uint32_t keyboardPollTime = 0;
    std::uint32_t keyboardChangeSeen = 0;  // the key table's change count at the last poll
    std::uint8_t keyTable[256] = {};
    int bindings[kMaxPads][kPadBindingBits][kKeysPerBinding] = {};
    int padCount = 0;
    PadState pads[kMaxPads];
    int keyboardGuard = 0;
};

extern InputSettings g_inputSettings;
extern InputState g_input;
extern int g_inputStarting;  // outside the block: a start is running

// The pad index (0-15) of a pad number (1-16; the key-merge bit 0x1000 ignored). Numbers
// outside come back as -1 or kMaxPads, whatever their size, so no caller's arithmetic can
// overflow on them.
inline int PadIndexOf(int padNumber) {
    const std::int64_t index = static_cast<std::int64_t>(padNumber & ~0x1000) - 1;
    if (index < 0) return -1;
    return index > kMaxPads ? kMaxPads : static_cast<int>(index);
}

// Puts the default bindings into the table.
void FillDefaultPadBindings();
