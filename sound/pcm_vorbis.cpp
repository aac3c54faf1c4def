// Ogg Vorbis through vorbisfile, reading the state's source through callbacks. Output is
// always 16-bit signed little-endian PCM.
#include <vorbis/vorbisfile.h>

#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"

struct PcmVorbisFile {
    OggVorbis_File file;
};

namespace pcm {

namespace {

constexpr int kVorbisSampleWidth = 2;
constexpr std::uint32_t kVorbisReadBuffer = 4096;

PcmConvertState* StateOf(void* source) {
    return static_cast<PcmConvertState*>(source);
}

std::size_t OggVorbisReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
    PcmConvertState* state = StateOf(source);
    if (!state) return static_cast<std::size_t>(-1);
    return state->source.read(buffer, static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(count), state->sourceHandle);
}

int OggVorbisSeekCallback(void* source, ogg_int64_t offset, int origin) {
    PcmConvertState* state = StateOf(source);
    if (!state) return -1;
    // Sources address 32 bits of offset.
    return state->source.seek(state->sourceHandle, static_cast<int>(offset), origin);
}

int OggVorbisCloseCallback(void*) {
    return 0;
}

long OggVorbisTellCallback(void* source) {
    PcmConvertState* state = StateOf(source);
    if (!state) return -1;
    return state->source.tell(state->sourceHandle);
}

constexpr ov_callbacks kCallbacks = {OggVorbisReadCallback, OggVorbisSeekCallback,
                                     OggVorbisCloseCallback, OggVorbisTellCallback};

std::uint32_t RefillVorbis(PcmConvertState* state) {
    OggVorbis_File* file = &state->vorbis.file->file;
    for (;;) {
        int stream = 0;
        const long got =
            ov_read(file, reinterpret_cast<char*>(state->readBuffer),
                    static_cast<int>(state->readBufferSize), 0, state->vorbis.bytesPerSample,
                    state->vorbis.bytesPerSample != 1, &stream);
        if (got == OV_HOLE) continue;  // a gap in the data: the samples after it follow
        if (got <= 0) return 0;
        // A chained stream that changes its channel count cannot continue this format.
        const vorbis_info* info = ov_info(file, stream);
        if (!info || info->channels != state->outputFormat.channels) return 0;
        return static_cast<std::uint32_t>(got);
    }
}

void SeekVorbis(PcmConvertState* state, std::int64_t, std::int64_t frame, std::uint32_t) {
    OggVorbis_File* file = &state->vorbis.file->file;
    const ogg_int64_t total = ov_pcm_total(file, -1);
    ov_pcm_seek(file, frame < total ? frame : total);
}

std::int64_t SizeVorbis(PcmConvertState* state) {
    const ogg_int64_t total = ov_pcm_total(&state->vorbis.file->file, -1);
    return total < 0 ? 0 : total * state->outputFormat.blockAlign;
}

void CloseVorbis(PcmConvertState* state) {
    if (state->vorbis.opened) ov_clear(&state->vorbis.file->file);
    FreeTracked(state->vorbis.file);
    state->vorbis = {};
}

}  // namespace

const DecoderOps kVorbisOps = {RefillVorbis, SeekVorbis, SizeVorbis, CloseVorbis};

int OpenVorbis(PcmConvertState* state) {
    // The movie-sound switch chose between two vorbisfile builds where there were two; here
    // both choices use the one installed libvorbisfile.
    (void)state->vorbisChoice;
    state->vorbis.file = static_cast<PcmVorbisFile*>(QV_ALLOC_ZERO(sizeof(PcmVorbisFile)));
    if (!state->vorbis.file) return -1;
    OggVorbis_File* file = &state->vorbis.file->file;
    if (ov_open_callbacks(state, file, nullptr, 0, kCallbacks) != 0) {
        // vorbisfile has already cleared its state.
        CloseVorbis(state);
        return -1;
    }
    state->vorbis.opened = 1;
    const vorbis_info* info = ov_info(file, -1);
    const std::int64_t blockAlign =
        info ? static_cast<std::int64_t>(info->channels) * kVorbisSampleWidth : 0;
    const std::int64_t perSecond = info ? blockAlign * info->rate : 0;
    if (!info || info->channels < 1 || info->rate < 1 || perSecond > 0x7FFFFFFF ||
        ov_pcm_total(file, -1) < 0) {
        CloseVorbis(state);
        return -1;
    }
    state->vorbis.bytesPerSample = kVorbisSampleWidth;
    state->outputFormat = platform::WaveFormat{platform::kWaveFormatPcm,
                                               static_cast<std::uint16_t>(info->channels),
                                               static_cast<std::uint32_t>(info->rate),
                                               static_cast<std::uint32_t>(perSecond),
                                               static_cast<std::uint16_t>(blockAlign),
                                               8 * kVorbisSampleWidth,
                                               0};
    state->readBufferSize = kVorbisReadBuffer;
    state->decoderKind = kPcmDecoderVorbis;
    return 0;
}

}  // namespace pcm
