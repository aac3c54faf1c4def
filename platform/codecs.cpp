// Format checks common to every codec and the dispatch by format tag.
#include "platform/codecs.h"

#include "platform/codecs_internal.h"

namespace platform {

namespace {

// 18 bytes, then samples per block, the coefficient count and 256 coefficient pairs.
constexpr std::uint32_t kMaxFormatSize = kWaveFormatBytes + 4 + 256 * 4;

bool IsCodecTag(std::uint16_t tag) {
    return tag == kWaveFormatImaAdpcm || tag == kWaveFormatMsAdpcm || tag == kWaveFormatALaw ||
           tag == kWaveFormatMuLaw || tag == kWaveFormatMpegLayer3;
}

// Channels are limited to one or two because the ADPCM decoders keep per-channel state for at most
// two. A block align of at least 1 keeps the block streams from dividing by zero.
bool TakesSource(const WaveFormat& format) {
    return IsCodecTag(format.formatTag) && format.channels >= 1 && format.channels <= 2 &&
           format.samplesPerSecond >= 1 && format.samplesPerSecond <= 200000 &&
           format.blockAlign >= 1;
}

}  // namespace

std::uint32_t CodecMaxFormatSize() {
    return kMaxFormatSize;
}

// Blocks shorter than 16 bytes are refused before any field is read.
bool CodecSuggestPcm(const std::uint8_t* sourceFormat, std::size_t formatSize, WaveFormat* pcm) {
    if (formatSize < 16) return false;
    const WaveFormat source = ReadWaveFormat(sourceFormat, formatSize);
    if (!TakesSource(source)) return false;
    pcm->formatTag = kWaveFormatPcm;
    pcm->channels = source.channels;
    pcm->samplesPerSecond = source.samplesPerSecond;
    pcm->bitsPerSample = 16;
    // For example, stereo at 44100 Hz gives a block align of 4 and 176400 bytes a second.
    pcm->blockAlign = static_cast<std::uint16_t>(source.channels * 2);
    pcm->averageBytesPerSecond = source.samplesPerSecond * pcm->blockAlign;
    pcm->extraSize = 0;
    return true;
}

CodecStream* CodecStreamOpen(const std::uint8_t* sourceFormat, std::size_t formatSize,
                             const WaveFormat& pcm) {
    WaveFormat suggested;
    if (!CodecSuggestPcm(sourceFormat, formatSize, &suggested)) return nullptr;
    // The caller's PCM format must match the suggestion in tag, channels, rate, bit depth and
    // block align. The average byte rate and extra size are not compared.
    if (pcm.formatTag != kWaveFormatPcm || pcm.channels != suggested.channels ||
        pcm.samplesPerSecond != suggested.samplesPerSecond || pcm.bitsPerSample != 16 ||
        pcm.blockAlign != suggested.blockAlign)
        return nullptr;
    // The format is read again because the suggestion keeps only the PCM fields, and the source
    // tag picks the codec.
    const WaveFormat source = ReadWaveFormat(sourceFormat, formatSize);
    switch (source.formatTag) {
        case kWaveFormatImaAdpcm:
            return OpenImaAdpcmStream(source);
        case kWaveFormatMsAdpcm:
            // MS ADPCM also gets the raw bytes, because its coefficient pairs lie past the fixed
            // fields.
            return OpenMsAdpcmStream(source, sourceFormat, formatSize);
        case kWaveFormatALaw:
        case kWaveFormatMuLaw:
            return OpenG711Stream(source);
        default:
            // Only MPEG layer 3 reaches this case, since TakesSource passes just the five codec
            // tags.
            return OpenMpegAudioStream(source);
    }
}

std::uint32_t CodecStreamSize(const CodecStream* stream, std::uint32_t sourceBytes) {
    return stream->OutputBytesFor(sourceBytes);
}

std::uint32_t CodecStreamBlockAlign(const CodecStream* stream) {
    return stream->BlockAlign();
}

bool CodecStreamConvert(CodecStream* stream, const std::uint8_t* input, std::uint32_t inputBytes,
                        std::uint8_t* output, std::uint32_t outputCapacity, std::uint32_t* consumed,
                        std::uint32_t* produced) {
    *consumed = 0;
    *produced = 0;
    // The counts are zeroed first, so a stream that fails still reports nothing taken and nothing
    // written.
    return stream->Convert(input, inputBytes, output, outputCapacity, consumed, produced);
}

void CodecStreamClose(CodecStream* stream) {
    // The delete goes through the virtual destructor, so the MPEG stream releases its decoder
    // handle.
    delete stream;
}

}  // namespace platform
