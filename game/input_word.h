// The input word of each pass, the hold counters and the sound-effect cool-downs.
#pragma once

#include <cstdint>

#include "game/sound_effects.h"

constexpr int kPlayerCount = 4;
// Pad 1 with the keyboard keys bound to it.
constexpr int kPadOneWithKeys = 0x1001;

// The bits of the pass: 1 down, 2 left, 4 right, 8 up, pad buttons from 16 upward. In
// playback it is the recorded word.
extern std::uint32_t InputWord;
// Consecutive passes each direction or button has been held, per player; 1 is a fresh press.
extern int HoldDown[kPlayerCount];
extern int HoldLeft[kPlayerCount];
extern int HoldRight[kPlayerCount];
extern int HoldUp[kPlayerCount];
extern int HoldButton[5][kPlayerCount];
extern std::int8_t SoundEffectCooldowns[kSoundEffectCount];

// Builds InputWord and the counters of player `player` (0 to 3).
void SampleInput(int player);
void TickSoundCooldowns();
// 1 when the effect was started, 0 while its cool-down runs or for an id outside 0 to 33.
int PlaySoundEffect(int effectId, int playType);
