// Sound fixtures made in the tests: test signals, WAV files built chunk by chunk, and files
// encoded (and decoded again, as references) by libavcodec, libmp3lame, libvorbisenc and
// mpg123 called directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio_format.h"
#include "sound/pcm_convert.h"

namespace soundtest {

using Bytes = std::vector<std::uint8_t>;

// A deterministic signal: two sines a channel and a little noise, interleaved 16-bit.
std::vector<std::int16_t> MakeTone(int frames, int channels, int rate, unsigned seed = 1);
Bytes ToBytes(const std::vector<std::int16_t>& samples);
void Append(Bytes& to, const Bytes& from);
void PutLe16(Bytes& to, std::uint32_t value);
void PutLe32(Bytes& to, std::uint32_t value);

// The body of a fmt chunk: 16 bytes, or 18 with the extra size and `extra`.
Bytes FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
              std::uint32_t averageBytes, std::uint16_t blockAlign, std::uint16_t bits,
              bool withExtraSize = true, const Bytes& extra = {});
struct Chunk {
    std::string id;
    Bytes body;
    std::int64_t sizeOverride = -1;  // written instead of the body's size
};
// "RIFF" size "WAVE" and the chunks, each padded to an even length.
Bytes MakeRiff(const std::vector<Chunk>& chunks);
Bytes PcmWav(const Bytes& pcm, int channels, int rate, int bits);

// Compressed WAV data from a libavcodec encoder, and that codec's decoder as the reference.
struct Encoded {
    Bytes fmt;   // the whole fmt chunk body, extra bytes included
    Bytes data;  // the packets, one block each
    int blockAlign = 0;
};
Encoded EncodeAvcodec(const char* encoder, std::uint16_t tag, const std::vector<std::int16_t>& pcm,
                      int channels, int rate, int blockSize);
Bytes DecodeAvcodec(const char* decoder, const Encoded& encoded, int channels, int rate);

struct LameOptions {
    int rate = 44100;
    int channels = 2;
    bool vbr = false;
    int kbps = 128;
    bool infoFrame = true;
};
// `frames` gets the count of audio frames lame wrote (the info frame not included).
Bytes EncodeLame(const std::vector<std::int16_t>& pcm, const LameOptions& options,
                 int* frames = nullptr);
// mpg123 in feed mode with the flags the library uses: gapless off, the info frame decoded as
// an ordinary frame, 16-bit output in `channels`.
Bytes DecodeMpg123(const Bytes& mp3, int channels, int rate);
// libavformat's MP3 demuxer and libavcodec's decoder, floats turned into 16-bit with
// rounding to nearest and saturation.
Bytes DecodeAvformatMp3(const Bytes& mp3, int* channels, int* rate);

Bytes EncodeVorbis(const std::vector<std::int16_t>& pcm, int channels, int rate);
// ov_read to the end, 16-bit signed little-endian, one small buffer reused (the command-line
// decoders' way): each fill is handed to `take`.
void ForEachOvReadFill(const Bytes& ogg, const std::function<void(const char*, long)>& take);
// The same fills joined.
Bytes DecodeOvRead(const Bytes& ogg);

// OpenSoundDecoder on a memory stream over the data, then ConvertAllToPcm.
struct Converted {
    int result = -1;
    int decoderKind = -1;
    platform::WaveFormat format{};
    Bytes pcm;
};
Converted ConvertAll(const Bytes& data);

// Reads the whole stream of an open conversion in pieces of `piece` bytes.
Bytes ReadAll(PcmConvertState* state, int piece);

}  // namespace soundtest
