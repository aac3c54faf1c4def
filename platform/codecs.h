// Compressed sound to 16-bit PCM, in the shape of the audio compression manager calls the PCM
// conversion makes: metrics, suggest, open, size, convert, close. IMA ADPCM (0x11), Microsoft
// ADPCM (0x02), A-law (0x06) and mu-law (0x07) are decoded here; MPEG layer 3 (0x55) goes
// through mpg123. Every other format tag is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio_format.h"

namespace platform {

// The largest format block any codec here reads (the MS ADPCM block with 256 coefficients).
std::uint32_t CodecMaxFormatSize();

// The PCM format a source format converts to: 16-bit, the source's channels and rate.
// False when no codec here takes the source format.
bool CodecSuggestPcm(const std::uint8_t* sourceFormat, std::size_t formatSize, WaveFormat* pcm);

class CodecStream;

// A conversion from `sourceFormat` (a whole format block, extra bytes included) to `pcm`;
// null when the formats are refused.
CodecStream* CodecStreamOpen(const std::uint8_t* sourceFormat, std::size_t formatSize,
                             const WaveFormat& pcm);
// Output bytes that `sourceBytes` of input give: exact for the block codecs (whole blocks),
// an estimate from the bit rate for MPEG audio.
std::uint32_t CodecStreamSize(const CodecStream* stream, std::uint32_t sourceBytes);
// The bytes of one whole source block (1 for MPEG audio, whose frames the stream gathers).
std::uint32_t CodecStreamBlockAlign(const CodecStream* stream);
// Converts whole blocks of `input` while their output fits; reports the input bytes taken and
// the output bytes written. MPEG audio takes all the input and keeps what does not fit for the
// next call; a call with no input drains it. False on a decoder error (nothing is reported).
bool CodecStreamConvert(CodecStream* stream, const std::uint8_t* input, std::uint32_t inputBytes,
                        std::uint8_t* output, std::uint32_t outputCapacity, std::uint32_t* consumed,
                        std::uint32_t* produced);
void CodecStreamClose(CodecStream* stream);

}  // namespace platform
