// The RIFF WAVE chunk walk: "RIFF", "WAVE", an optional "bext", "fmt ", then any chunks up to
// "data".
#pragma once

#include <cstdint>

#include "sound/pcm_convert.h"

namespace pcm {

// The fmt chunk is kept whole up to this size: enough for every format the codecs read.
constexpr std::uint32_t kMaxRiffFormat = 18 + 4 + 256 * 4;

struct RiffWave {
    std::uint8_t format[kMaxRiffFormat];
    std::uint32_t formatSize;       // bytes kept
    std::uint32_t formatChunkSize;  // bytes in the file
    std::uint32_t dataStart;
    std::uint32_t dataSize;
};

// 0 when the source is a WAV file whose fmt fields are usable (channels, rate and block align
// not zero), else -1.
int WalkRiffWave(PcmConvertState* state, RiffWave* wave);

}  // namespace pcm
