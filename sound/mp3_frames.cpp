// The MP3 frame walk: counts every frame's samples so the decoder's output length is known
// exactly, and finds the span of frame data between the tags. Tables are those of ISO/IEC
// 11172-3 and 13818-3.
#include "sound/mp3_frames.h"

#include <cstring>

#include "platform/audio_format.h"
#include "platform/codecs.h"
#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"

namespace pcm {

namespace {

// kbit/s by [MPEG-2][layer - 1][bitrate index]; index 0 (free format) and 15 are refused.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr int kSampleRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

constexpr std::size_t kId3HeaderBytes = 10;
constexpr std::size_t kId3v1Bytes = 128;

bool IsSync(const std::uint8_t* p) {
    return p[0] == 0xFF && (p[1] & 0xF0) == 0xF0;
}

// Bytes of an ID3v2 tag at the start (0 when there is none): header, body and footer.
std::size_t Id3v2Length(const std::uint8_t* data, std::size_t size) {
    if (size < kId3HeaderBytes || std::memcmp(data, "ID3", 3) != 0) return 0;
    // The body size is coded in four bytes of seven bits, most significant first.
    std::size_t length = kId3HeaderBytes + ((data[6] & 0x7Fu) << 21 | (data[7] & 0x7Fu) << 14 |
                                            (data[8] & 0x7Fu) << 7 | (data[9] & 0x7Fu));
    if (data[3] == 4 && (data[5] & 0x10)) length += kId3HeaderBytes;
    return length;
}

}  // namespace

bool ParseMp3Header(const std::uint8_t* header, Mp3Frame* frame) {
    const int mpeg1 = (header[1] >> 3) & 1;
    const int layerBits = (header[1] >> 1) & 3;
    const int bitrateIndex = header[2] >> 4;
    const int rateIndex = (header[2] >> 2) & 3;
    if (layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    frame->mpeg1 = mpeg1;
    frame->layer = 4 - layerBits;
    frame->kbps = kBitrates[1 - mpeg1][frame->layer - 1][bitrateIndex];
    frame->sampleRate = kSampleRates[1 - mpeg1][rateIndex];
    frame->padding = (header[2] >> 1) & 1;
    frame->channels = (header[3] >> 6) == 3 ? 1 : 2;
    if (frame->layer == 1) {
        frame->length = (12000 * frame->kbps / frame->sampleRate + frame->padding) * 4;
        frame->samplesPerFrame = 384;
    } else if (frame->layer == 2 || mpeg1) {
        frame->length = 144000 * frame->kbps / frame->sampleRate + frame->padding;
        frame->samplesPerFrame = 1152;
    } else {
        frame->length = 72000 * frame->kbps / frame->sampleRate + frame->padding;
        frame->samplesPerFrame = 576;
    }
    return frame->length > 0;
}

bool WalkMp3Frames(const std::uint8_t* data, std::size_t size, Mp3Walk* walk) {
    std::size_t start = Id3v2Length(data, size);
    std::size_t end = size;
    if (size > kId3v1Bytes && std::memcmp(data + size - kId3v1Bytes, "TAG", 3) == 0)
        end = size - kId3v1Bytes;
    if (start >= end) return false;
    bool found = false;
    walk->totalFrames = 0;
    // The data handed on always runs to the end: past the last frame there is nothing to find.
    walk->end = end;
    std::size_t i = start;
    while (i + 4 <= end) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        if (!IsSync(data + i)) {
            i += 2;
            continue;
        }
        Mp3Frame frame;
        if (!ParseMp3Header(data + i, &frame)) return false;
        if (!found) {
            found = true;
            walk->firstFrame = i;
            walk->first = frame;
        }
        walk->totalFrames += frame.samplesPerFrame;
        // The frame that reaches the end closes the data, cut to the end.
        if (i + static_cast<std::size_t>(frame.length) >= end) break;
        i += static_cast<std::size_t>(frame.length);
    }
    return found;
}

int OpenMp3Acm(PcmConvertState* state) {
    const std::int64_t length = SourceLength(state);
    if (length <= 0) return -1;
    const auto size = static_cast<std::uint32_t>(length);
    auto* data = static_cast<std::uint8_t*>(QV_ALLOC(size));
    if (!data) return -1;
    Mp3Walk walk;
    if (!ReadSource(state, data, size) || !WalkMp3Frames(data, size, &walk) ||
        walk.totalFrames * 4 > kMaxPcmBytes) {
        FreeTracked(data);
        return -1;
    }
    // The decoder gets the frames alone, moved to the front of the block.
    const auto frameBytes = static_cast<std::uint32_t>(walk.end - walk.firstFrame);
    std::memmove(data, data + walk.firstFrame, frameBytes);

    // An MPEG layer-3 format block: the 18 bytes, then id, flags, block size, frames per block
    // and codec delay.
    const std::uint32_t formatSize =
        platform::CodecMaxFormatSize() > 30 ? platform::CodecMaxFormatSize() : 30;
    auto* format = static_cast<std::uint8_t*>(QV_ALLOC_ZERO(formatSize));
    if (!format) {
        FreeTracked(data);
        return -1;
    }
    const Mp3Frame& first = walk.first;
    platform::WriteWaveFormat(
        platform::WaveFormat{platform::kWaveFormatMpegLayer3,
                             static_cast<std::uint16_t>(first.channels),
                             static_cast<std::uint32_t>(first.sampleRate),
                             static_cast<std::uint32_t>(first.kbps * 1000 / 8), 1, 0, 12},
        format);
    platform::WriteLe16(format + 18, 1);
    platform::WriteLe32(format + 20, static_cast<std::uint32_t>(first.padding));
    platform::WriteLe16(format + 24, static_cast<std::uint32_t>(first.length));
    platform::WriteLe16(format + 26, 1);
    platform::WriteLe16(format + 28, 700);
    state->dataStart = static_cast<std::uint32_t>(walk.firstFrame);
    state->dataSize = frameBytes;
    return StartAcm(state, format, 30, data, frameBytes, walk.totalFrames);
}

}  // namespace pcm
