// What the decoders of the PCM conversion share: their open calls, tried in turn by
// OpenSoundDecoder, and the per-kind table of refill, seek, size and close.
#pragma once

#include <cstdint>

#include "sound/pcm_convert.h"

namespace pcm {

// Caps on sizes that come from the data: one second of PCM never needs more than this for a
// read buffer, and no sound converts to more than kMaxPcmBytes.
constexpr std::uint32_t kMaxReadBuffer = 1u << 20;
constexpr std::int64_t kMaxPcmBytes = 0x7FFFFFFF;

// Each returns 0 when it took the data and -1 when it refused it, having freed whatever it
// allocated. A decoder that takes the data sets the output format, the decoder kind and the
// read buffer size.
int OpenWavPcm(PcmConvertState* state);
int OpenAcmWav(PcmConvertState* state);
int OpenVorbis(PcmConvertState* state);
int OpenMp3Acm(PcmConvertState* state);

using DecoderOpen = int (*)(PcmConvertState* state);
// OpenSoundDecoder with a chosen list of decoders, tried in order.
int OpenWithDecoders(const StreamOps* source, StreamHandle handle, PcmConvertState* state,
                     const DecoderOpen* decoders, int count);

// Starts the ACM-shaped decoder (kind 1) over a format block and compressed data, both
// tracked blocks that the state then owns (also when this refuses: it frees them).
int StartAcm(PcmConvertState* state, std::uint8_t* format, std::uint32_t formatSize,
             std::uint8_t* data, std::uint32_t dataSize, std::int64_t totalFrames);

struct DecoderOps {
    // Fills the read buffer from the start; returns the bytes put there, 0 at the end.
    std::uint32_t (*refill)(PcmConvertState* state);
    // Moves to `target` output bytes; the read buffer was emptied, its last fill having held
    // `filled` bytes ending at the decoder's output position. May leave bytes in the buffer.
    void (*seek)(PcmConvertState* state, std::int64_t target, std::int64_t frame,
                 std::uint32_t filled);
    std::int64_t (*size)(PcmConvertState* state);
    void (*close)(PcmConvertState* state);
};

extern const DecoderOps kWavPcmOps;
extern const DecoderOps kAcmOps;
extern const DecoderOps kVorbisOps;
extern const DecoderOps kMemoryPcmOps;

// Blocks of whole sounds from this size up are made present before the decoder fills them.
constexpr int kPrefaultBytes = 1 << 20;
// Reads `bytes` of PCM into `block` as ReadPcmConvert does (the same bytes, position and end
// flag), but lets the decoder write whole read-buffer fills straight into the block instead
// of through the read buffer. Returns the bytes delivered.
int DecodeInto(PcmConvertState* state, std::uint8_t* block, int bytes);

// The source's length in bytes (it is left at 0), or -1.
std::int64_t SourceLength(PcmConvertState* state);
// Reads exactly `size` bytes from the source's current position; false when fewer came.
bool ReadSource(PcmConvertState* state, void* buffer, std::uint32_t size);
// One second of `format`'s output, within the read-buffer cap.
std::uint32_t OneSecondBuffer(const platform::WaveFormat& format);

}  // namespace pcm
