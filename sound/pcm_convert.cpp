// The PCM conversion's public calls: decoder choice, block reads, seeks and whole conversion.
#include "sound/pcm_convert.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "sound/movie/mp3_graph.h"
#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"

// Copied into vorbisChoice when a state opens, so a later change does not reach states already
// open.
int g_movieSoundSwitch = 0;

namespace pcm {

namespace {

// Seeks within this many bytes of the current position are ignored.
constexpr std::int64_t kSeekTolerance = 15;

// Indexed by decoderKind; the table order matches the kind constants 0 to 3. The kind is only
// meaningful once a decoder has accepted the data.
const DecoderOps* OpsOf(const PcmConvertState* state) {
    static constexpr const DecoderOps* kTable[] = {&kWavPcmOps, &kAcmOps, &kVorbisOps,
                                                   &kMemoryPcmOps};
    return kTable[state->decoderKind];
}

// 8-bit PCM uses 0x80 for silence; every other sample width uses zero bytes.
void FillSilence(const PcmConvertState* state, std::uint8_t* to, std::int64_t bytes) {
    // 8-bit PCM is unsigned, with silence at its middle.
    std::memset(to, state->outputFormat.bitsPerSample == 8 ? 0x80 : 0,
                static_cast<std::size_t>(bytes));
}

}  // namespace

// Seeks to the end (whence 2), takes the position as the length, then rewinds to 0. Gives -1 only
// when the seek to the end fails.
std::int64_t SourceLength(PcmConvertState* state) {
    if (state->source.seek(state->sourceHandle, 0, 2) != 0) return -1;
    const int length = state->source.tell(state->sourceHandle);
    state->source.seek(state->sourceHandle, 0, 0);
    return length;
}

// A zero size succeeds without touching the source.
bool ReadSource(PcmConvertState* state, void* buffer, std::uint32_t size) {
    return size == 0 || state->source.read(buffer, 1, size, state->sourceHandle) == size;
}

// Example: 44100 Hz with a block align of 4 gives 176400 bytes. Any value above kMaxReadBuffer (1
// MiB) is cut to it.
std::uint32_t OneSecondBuffer(const platform::WaveFormat& format) {
    const std::uint64_t second =
        static_cast<std::uint64_t>(format.samplesPerSecond) * format.blockAlign;
    return second > kMaxReadBuffer ? kMaxReadBuffer : static_cast<std::uint32_t>(second);
}

int DecodeInto(PcmConvertState* state, std::uint8_t* block, int bytes) {
    // What a seek left in the read buffer goes first, through the ordinary read.
    int got = 0;
    if (state->available > 0) {
        got =
            ReadPcmConvert(state, block, std::min<int>(bytes, static_cast<int>(state->available)));
    }
    std::uint8_t* const readBuffer = state->readBuffer;
    // Set only while the decoder fills the caller's block directly, and only for blocks of
    // kPrefaultBytes or more.
    state->fillingBlock = bytes >= kPrefaultBytes;
    // Each pass points readBuffer into the block, so refill writes straight there. The loop runs
    // while at least a full read buffer of room remains. Example: readBufferSize 176400 and bytes
    // 1000000 allow direct fills until fewer than 176400 bytes are left; the tail then goes
    // through ReadPcmConvert.
    while (!state->end && state->available == 0 &&
           bytes - got >= static_cast<std::int64_t>(state->readBufferSize)) {
        state->readBuffer = block + got;
        state->readOffset = 0;
        const std::uint32_t filled = OpsOf(state)->refill(state);
        // A zero fill sets end, which stops the loop and makes the final ReadPcmConvert return 0.
        if (filled == 0) state->end = 1;
        got += static_cast<int>(filled);
        state->pcmPosition += filled;
    }
    // The read buffer holds none of those fills: a later seek must not look for them there.
    state->readBuffer = readBuffer;
    state->readOffset = 0;
    state->fillingBlock = 0;
    if (got < bytes) got += ReadPcmConvert(state, block + got, bytes - got);
    return got;
}

}  // namespace pcm

// Zeroes the whole state, then tries each decoder with the source rewound to 0; the first to
// return 0 wins. The read buffer is allocated only afterwards, because the chosen decoder sets its
// size. If that allocation fails, the decoder is closed again.
int pcm::OpenWithDecoders(const StreamOps* source, StreamHandle handle, PcmConvertState* state,
                          const DecoderOpen* decoders, int count) {
    std::memset(state, 0, sizeof *state);
    state->vorbisChoice = g_movieSoundSwitch;
    state->source = *source;
    state->sourceHandle = handle;
    bool taken = false;
    for (int i = 0; i < count && !taken; ++i) {
        state->source.seek(handle, 0, 0);
        taken = decoders[i](state) == 0;
    }
    if (!taken) return -1;
    state->readBuffer = static_cast<std::uint8_t*>(QV_ALLOC(state->readBufferSize));
    if (!state->readBuffer) {
        pcm::OpsOf(state)->close(state);
        return -1;
    }
    state->end = 0;
    state->available = 0;
    state->readOffset = 0;
    state->pcmPosition = 0;
    state->open = 1;
    return 0;
}

int OpenSoundDecoder(const StreamOps* source, StreamHandle handle, PcmConvertState* state) {
    // The order decides which decoder gets ambiguous data; the media-graph converter is tried only
    // after the other four refuse. The count 5 passed below is the length of this list.
    static constexpr pcm::DecoderOpen kDecoders[] = {pcm::OpenWavPcm, pcm::OpenAcmWav,
                                                     pcm::OpenVorbis, pcm::OpenMp3Acm,
                                                     ConvertMp3WithDirectShow};
    return pcm::OpenWithDecoders(source, handle, state, kDecoders, 5);
}

// Copies from the read buffer, refilling it from offset 0 when empty. The first zero refill sets
// end and returns what was delivered so far. Later calls return 0 until a seek clears end.
int ReadPcmConvert(PcmConvertState* state, void* buffer, int bytes) {
    if (!state->open) return -1;
    if (state->end || bytes <= 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int delivered = 0;
    while (delivered < bytes) {
        if (state->available == 0) {
            state->readOffset = 0;
            state->available = pcm::OpsOf(state)->refill(state);
            if (state->available == 0) {
                state->end = 1;
                break;
            }
        }
        std::uint32_t take = static_cast<std::uint32_t>(bytes - delivered);
        if (take > state->available) take = state->available;
        std::memcpy(out + delivered, state->readBuffer + state->readOffset, take);
        state->readOffset += take;
        state->available -= take;
        state->pcmPosition += take;
        delivered += static_cast<int>(take);
    }
    return delivered;
}

int SeekPcmConvert(PcmConvertState* state, int frame) {
    if (!state->open) return -1;
    if (frame < 0) frame = 0;
    // A frame becomes a byte target through blockAlign: a block align of 4 and frame 1000 give
    // byte 4000.
    const std::int64_t target = static_cast<std::int64_t>(state->outputFormat.blockAlign) * frame;
    const std::int64_t distance = target - state->pcmPosition;
    // A target within 15 bytes of the current position, either way, leaves everything as it is.
    if (distance >= -pcm::kSeekTolerance && distance <= pcm::kSeekTolerance) return 0;
    // Because a refill always starts at offset 0, readOffset plus available is the size of the
    // last fill. After DecodeInto both are 0, so the decoder looks for nothing in the buffer.
    const std::uint32_t filled = state->readOffset + state->available;
    state->readOffset = 0;
    state->available = 0;
    pcm::OpsOf(state)->seek(state, target, frame, filled);
    // The position becomes the target whatever the decoder's seek reached, and end is cleared.
    state->pcmPosition = target;
    state->end = 0;
    return 0;
}

int GetPcmConvertSize(PcmConvertState* state) {
    if (!state->open) return -1;
    const std::int64_t size = pcm::OpsOf(state)->size(state);
    // Sizes above kMaxPcmBytes are cut to it so the result fits an int.
    return static_cast<int>(size > pcm::kMaxPcmBytes ? pcm::kMaxPcmBytes : size);
}

int GetPcmConvertFormat(PcmConvertState* state, platform::WaveFormat* format) {
    if (!state->open) return -1;
    *format = state->outputFormat;
    return 0;
}

int ConvertAllToPcm(PcmConvertState* state, platform::WaveFormat* format, void** data, int* size) {
    if (!state->open) return -1;
    const int total = GetPcmConvertSize(state);
    // A zero-size sound still gets a one-byte block, so the caller always receives a block to
    // free.
    auto* block = static_cast<std::uint8_t*>(QV_ALLOC(total > 0 ? total : 1));
    if (!block) return -1;
    // A long sound's block is fresh memory: its pages come in at once rather than one fault
    // per page as the decoder reaches them.
    if (total >= pcm::kPrefaultBytes) platform::PrefaultForWriting(block, total);
    SeekPcmConvert(state, 0);
    std::int64_t got = 0;
    // WAV PCM needs no decoding: its bytes are read straight from dataStart into the block.
    if (state->decoderKind == kPcmDecoderWav) {
        state->source.seek(state->sourceHandle, static_cast<int>(state->dataStart), 0);
        got = state->source.read(block, 1, static_cast<std::uint32_t>(total), state->sourceHandle);
    } else {
        got = pcm::DecodeInto(state, block, total);
    }
    // A negative read result counts as nothing delivered, so the whole block becomes silence.
    if (got < 0) got = 0;
    // The announced size stands: a decoder that gave less leaves silence behind its output.
    if (got < total) pcm::FillSilence(state, block + got, total - got);
    *format = state->outputFormat;
    *data = block;
    *size = total;
    return 0;
}

int ClosePcmConvert(PcmConvertState* state) {
    if (!state->open) return -1;
    // The read buffer is freed before the decoder's close. Clearing open makes every later call on
    // this state return -1.
    FreeTracked(state->readBuffer);
    state->readBuffer = nullptr;
    pcm::OpsOf(state)->close(state);
    state->open = 0;
    return 0;
}
