// The RIFF WAVE chunk walk shared by both WAV decoders, and the decoder for WAV files that
// hold PCM. Chunk sizes are checked against the bytes left, so a size past the end refuses
// the data (the "data" chunk is cut to the whole blocks present instead).
#include "sound/wav_riff.h"

#include <cstring>

#include "platform/codecs.h"
#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"

namespace pcm {

namespace {

bool IsId(const std::uint8_t* bytes, const char* id) {
    return std::memcmp(bytes, id, 4) == 0;
}

// The walk's view of the source: its position and the bytes left after it.
struct Cursor {
    PcmConvertState* state;
    std::uint32_t position;
    std::uint32_t length;

    std::uint32_t Left() const { return length - position; }
    bool Read(void* buffer, std::uint32_t size) {
        if (size > Left() || !ReadSource(state, buffer, size)) return false;
        position += size;
        return true;
    }
    bool Skip(std::uint32_t size) {
        if (size > Left()) return false;
        position += size;
        return size == 0 ||
               state->source.seek(state->sourceHandle, static_cast<int>(position), 0) == 0;
    }
    // A chunk's id and size; false at the end of the source.
    bool Header(std::uint8_t id[4], std::uint32_t* size) {
        std::uint8_t bytes[8];
        if (!Read(bytes, 8)) return false;
        std::memcpy(id, bytes, 4);
        *size = platform::ReadLe32(bytes + 4);
        return true;
    }
    // Skips a chunk's body and its pad byte, both of which must be there.
    bool SkipChunk(std::uint32_t size) { return size <= Left() && Skip(size) && Skip(size & 1); }
};

}  // namespace

int WalkRiffWave(PcmConvertState* state, RiffWave* wave) {
    std::memset(wave, 0, sizeof *wave);
    const std::int64_t length = SourceLength(state);
    if (length < 12 || length > 0x7FFFFFFF) return -1;
    Cursor cursor{state, 0, static_cast<std::uint32_t>(length)};
    std::uint8_t id[4];
    std::uint32_t size;
    if (!cursor.Header(id, &size) || !IsId(id, "RIFF")) return -1;
    if (!cursor.Read(id, 4) || !IsId(id, "WAVE")) return -1;
    if (!cursor.Header(id, &size)) return -1;
    if (IsId(id, "bext")) {
        if (!cursor.SkipChunk(size) || !cursor.Header(id, &size)) return -1;
    }
    if (!IsId(id, "fmt ") || size < 16 || size > cursor.Left()) return -1;
    wave->formatChunkSize = size;
    wave->formatSize = size < kMaxRiffFormat ? size : kMaxRiffFormat;
    if (!cursor.Read(wave->format, wave->formatSize)) return -1;
    if (!cursor.Skip(size - wave->formatSize)) return -1;
    if ((size & 1) && cursor.Left() > 0 && !cursor.Skip(1)) return -1;

    const platform::WaveFormat format = platform::ReadWaveFormat(wave->format, wave->formatSize);
    if (format.channels == 0) return -1;
    if (format.samplesPerSecond == 0) return -1;
    if (format.blockAlign == 0) return -1;

    for (;;) {
        if (!cursor.Header(id, &size)) return -1;
        if (IsId(id, "data")) break;
        if (!cursor.SkipChunk(size)) return -1;
    }
    // Whole blocks only: a data size past the end is cut to what is there, and a partial
    // last block would hand a partial sample frame to whoever plays the PCM.
    wave->dataStart = cursor.position;
    const std::uint32_t present = size < cursor.Left() ? size : cursor.Left();
    wave->dataSize = present - present % format.blockAlign;
    return 0;
}

namespace {

// A 16-byte fmt chunk has no bits field worth trusting: they follow from the block align.
platform::WaveFormat PcmFieldsOf(const RiffWave& wave) {
    platform::WaveFormat format = platform::ReadWaveFormat(wave.format, wave.formatSize);
    if (wave.formatChunkSize == 16) {
        format.bitsPerSample = static_cast<std::uint16_t>(format.blockAlign / format.channels * 8);
        format.extraSize = 0;
    }
    return format;
}

std::uint32_t RefillWavPcm(PcmConvertState* state) {
    const int position = state->source.tell(state->sourceHandle);
    const std::int64_t end = static_cast<std::int64_t>(state->dataStart) + state->dataSize;
    if (position < 0 || position >= end) return 0;
    std::int64_t take = end - position;
    if (take > state->readBufferSize) take = state->readBufferSize;
    return state->source.read(state->readBuffer, 1, static_cast<std::uint32_t>(take),
                              state->sourceHandle);
}

void SeekWavPcm(PcmConvertState* state, std::int64_t target, std::int64_t, std::uint32_t) {
    const std::int64_t end = static_cast<std::int64_t>(state->dataStart) + state->dataSize;
    std::int64_t position = state->dataStart + target;
    if (position > end) position = end;
    state->source.seek(state->sourceHandle, static_cast<int>(position), 0);
}

std::int64_t SizeWavPcm(PcmConvertState* state) {
    return state->dataSize;
}

void CloseWavPcm(PcmConvertState*) {}

}  // namespace

const DecoderOps kWavPcmOps = {RefillWavPcm, SeekWavPcm, SizeWavPcm, CloseWavPcm};

int OpenWavPcm(PcmConvertState* state) {
    RiffWave wave;
    if (WalkRiffWave(state, &wave) != 0) return -1;
    platform::WaveFormat format = PcmFieldsOf(wave);
    if (format.formatTag != platform::kWaveFormatPcm) return -1;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return -1;
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) return -1;
    const std::uint64_t perSecond =
        static_cast<std::uint64_t>(format.samplesPerSecond) * format.blockAlign;
    if (perSecond > 0x7FFFFFFF) return -1;
    format.averageBytesPerSecond = static_cast<std::uint32_t>(perSecond);
    format.extraSize = 0;
    state->outputFormat = format;
    state->dataStart = wave.dataStart;
    state->dataSize = wave.dataSize;
    state->decoderKind = kPcmDecoderWav;
    state->readBufferSize = OneSecondBuffer(format);
    state->source.seek(state->sourceHandle, static_cast<int>(wave.dataStart), 0);
    return 0;
}

int OpenAcmWav(PcmConvertState* state) {
    RiffWave wave;
    if (WalkRiffWave(state, &wave) != 0) return -1;
    const platform::WaveFormat fields = PcmFieldsOf(wave);
    // The extra bytes the format announces must all be there.
    if (wave.formatSize >= platform::kWaveFormatBytes &&
        fields.extraSize > wave.formatSize - platform::kWaveFormatBytes)
        return -1;
    auto* format = static_cast<std::uint8_t*>(QV_ALLOC_ZERO(kMaxRiffFormat));
    if (!format) return -1;
    std::memcpy(format, wave.format, wave.formatSize);
    if (wave.formatChunkSize == 16) platform::WriteWaveFormat(fields, format);
    auto* data = static_cast<std::uint8_t*>(QV_ALLOC(wave.dataSize > 0 ? wave.dataSize : 1));
    if (!data) {
        FreeTracked(format);
        return -1;
    }
    state->source.seek(state->sourceHandle, static_cast<int>(wave.dataStart), 0);
    if (!ReadSource(state, data, wave.dataSize)) {
        FreeTracked(format);
        FreeTracked(data);
        return -1;
    }
    state->source.seek(state->sourceHandle, static_cast<int>(wave.dataStart), 0);
    state->dataStart = wave.dataStart;
    state->dataSize = wave.dataSize;
    return StartAcm(state, format, wave.formatSize < 18 ? 18 : wave.formatSize, data, wave.dataSize,
                    -1);
}

}  // namespace pcm
