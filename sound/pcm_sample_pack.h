// Decoded float samples, one array per channel, to interleaved 16-bit signed PCM, the way the
// Vorbis library's own 16-bit read does it: each sample times 32768, rounded to nearest with
// ties to even, then held within 16 bits. A product that a 32-bit integer cannot hold (and
// NaN) comes out as -32768, since the 32-bit conversion answers such values with its
// smallest integer before the clamp.
#pragma once

#include <cstdint>

namespace pcm {

// Writes frames * channelCount samples to `out`, frame by frame. With `bypassCache` the
// stores go past the cache, for a large block that nothing reads soon: its lines are then
// written without first being read in.
void PackFloatSamples(const float* const* channels, int channelCount, int frames, std::int16_t* out,
                      bool bypassCache);

}  // namespace pcm
