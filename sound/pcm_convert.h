// Sound data to linear PCM: a PcmConvertState reads a source through a StreamOps set, takes
// the first decoder that accepts the data (WAV PCM, compressed WAV, Ogg Vorbis, MP3, then the
// MP3 media graph) and delivers PCM block by block or whole.
#pragma once

#include <cstdint>

#include "platform/audio_format.h"
#include "system/files/stream.h"

namespace platform {
class CodecStream;
}

// Decoder kinds.
constexpr int kPcmDecoderWav = 0;
constexpr int kPcmDecoderAcm = 1;
constexpr int kPcmDecoderVorbis = 2;
constexpr int kPcmDecoderMemory = 3;

struct PcmVorbisFile;  // vorbisfile's state, kept out of this header

struct PcmConvertState {
    int open;
    int end;  // a read found no more data; cleared by a seek that moves
    int decoderKind;
    StreamOps source;
    StreamHandle sourceHandle;
    std::uint32_t dataStart;  // kinds 0 and 1: first byte of sound data in the source
    std::uint32_t dataSize;
    platform::WaveFormat outputFormat;

    struct Acm {
        std::uint8_t* sourceFormat;
        std::uint32_t sourceFormatSize;
        platform::CodecStream* stream;
        platform::CodecStream* spare;  // idle at the start of the data, for backward seeks
        std::uint8_t* data;            // the whole compressed data
        std::uint32_t dataSize;
        std::uint32_t inputPosition;
        std::int64_t totalFrames;  // -1 unknown
        std::uint32_t spareInputPosition;
        std::uint32_t spareOutputPosition;
        std::int64_t outputPosition;  // bytes the stream has produced
    } acm;

    struct Vorbis {
        int opened;
        PcmVorbisFile* file;
        int bytesPerSample;
    } vorbis;

    struct Memory {
        std::uint8_t* data;
        std::int64_t capacity;
        std::int64_t used;
        std::int64_t readPosition;
    } memory;

    std::uint8_t* readBuffer;
    std::uint32_t readBufferSize;
    std::uint32_t available;
    std::uint32_t readOffset;
    std::int64_t pcmPosition;  // bytes delivered since the start of the sound
    int vorbisChoice;          // the movie-sound switch, taken at open
    int fillingBlock;  // the read buffer is a block of a megabyte or more that nothing reads soon
};

// 1 while the movie code loads a Theora movie's sound, else 0.
extern int g_movieSoundSwitch;

int OpenSoundDecoder(const StreamOps* source, StreamHandle handle, PcmConvertState* state);
// Bytes delivered; 0 once the end is reached, -1 when the state is not open.
int ReadPcmConvert(PcmConvertState* state, void* buffer, int bytes);
int SeekPcmConvert(PcmConvertState* state, int frame);
int GetPcmConvertSize(PcmConvertState* state);
int GetPcmConvertFormat(PcmConvertState* state, platform::WaveFormat* format);
// One block from the tracked allocator with the whole sound, which the caller frees.
int ConvertAllToPcm(PcmConvertState* state, platform::WaveFormat* format, void** data, int* size);
int ClosePcmConvert(PcmConvertState* state);
