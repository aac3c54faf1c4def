// The 34 sound effects, synthesised into 16-bit mono PCM WAV files.
#pragma once

#include <vector>

#include "game/sound_effects.h"

namespace sampledata {

constexpr int kEffectRate = 22050;

// The file name (without ".wav") of effect id 0 to 33.
const char* SoundEffectName(int id);
// The WAV file of effect id.
std::vector<unsigned char> MakeSoundEffect(int id);
// A complete WAV file of 16-bit mono samples.
std::vector<unsigned char> WavFile(const std::vector<float>& samples, int rate);

}  // namespace sampledata
