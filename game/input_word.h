// The input word of each pass, the hold counters and the sound-effect cool-downs.
#pragma once

#include <cstdint>

#include "game/sound_effects.h"

constexpr int kPlayerCount = 4;
// Pad 1 with the keyboard keys bound to it.
constexpr int kPadOneWithKeys = 0x1001;

// The input of the pass and the sound cool-downs. They live for the whole run (a button held
// into the next scene keeps counting), so the list marks every field Kept.
struct InputBlock {
    // The bits of the pass: 1 down, 2 left, 4 right, 8 up, pad buttons from 16 upward. In
    // playback it is the recorded word.
    std::uint32_t InputWord = 0;
    // Consecutive passes each direction or button has been held, per player; 1 is a fresh
    // press.
    int HoldDown[kPlayerCount] = {};
    int HoldLeft[kPlayerCount] = {};
    int HoldRight[kPlayerCount] = {};
    int HoldUp[kPlayerCount] = {};
    int HoldButton[5][kPlayerCount] = {};
    std::int8_t SoundEffectCooldowns[kSoundEffectCount] = {};  // passes before it sounds again
};

extern InputBlock Input;

template <class V>
void VisitFields(V& v, InputBlock& b) {
    v.Kept("InputWord", b.InputWord);
    v.Kept("HoldDown", b.HoldDown);
    v.Kept("HoldLeft", b.HoldLeft);
    v.Kept("HoldRight", b.HoldRight);
    v.Kept("HoldUp", b.HoldUp);
    v.Kept("HoldButton", b.HoldButton);
    v.Kept("SoundEffectCooldowns", b.SoundEffectCooldowns);
}

// Builds InputWord and the counters of player `player` (0 to 3).
void SampleInput(int player);
void TickSoundCooldowns();
// 1 when the effect was started, 0 while its cool-down runs or for an id outside 0 to 33.
int PlaySoundEffect(int effectId, int playType);
