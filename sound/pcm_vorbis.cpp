// Ogg Vorbis through vorbisfile, reading the state's source through callbacks. Output is
// always 16-bit signed little-endian PCM.
//
// A movie's sound (the movie-sound switch) shares its Ogg file with a Theora stream. vorbisfile
// cannot seek in such a file (every seek fails and the first read finds nothing), so the movie
// sound reads a view of the file that holds the Vorbis stream's pages alone, found by one scan
// at open: to vorbisfile it is a plain Vorbis file.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "sound/pcm_convert_internal.h"
#include "sound/pcm_sample_pack.h"
#include "system/alloc.h"
#include "system/fast_paths.h"

namespace {

// One page of the Vorbis stream: where it lies in the view and in the source.
struct VorbisPageSpan {
    std::int64_t viewStart;
    std::uint32_t sourceOffset;
    std::uint32_t length;
};

}  // namespace

struct PcmVorbisFile {
    OggVorbis_File file;
    // The Vorbis pages of a shared file; none for a plain Vorbis file, read as it stands.
    VorbisPageSpan* pages;
    int pageCount;
    int pageCapacity;
    std::int64_t viewSize;
    std::int64_t viewPosition;
};

namespace pcm {

namespace {

constexpr int kVorbisSampleWidth = 2;
constexpr std::uint32_t kVorbisReadBuffer = 4096;

PcmConvertState* StateOf(void* source) {
    return static_cast<PcmConvertState*>(source);
}

// Bytes of the page view from its position on; fewer at its end or when the source fails.
std::size_t ReadPageView(PcmConvertState* state, std::uint8_t* out, std::size_t wanted) {
    PcmVorbisFile* view = state->vorbis.file;
    // The page holding the position: the last whose view start is not beyond it.
    const VorbisPageSpan* begin = view->pages;
    const VorbisPageSpan* end = begin + view->pageCount;
    const VorbisPageSpan* page =
        std::upper_bound(begin, end, view->viewPosition,
                         [](std::int64_t at, const VorbisPageSpan& p) { return at < p.viewStart; });
    std::size_t done = 0;
    if (page == begin) return 0;
    for (--page; page < end && done < wanted; ++page) {
        const std::int64_t into = view->viewPosition - page->viewStart;
        if (into < 0 || into >= page->length) break;
        const auto part = static_cast<std::uint32_t>(
            std::min<std::int64_t>(page->length - into, static_cast<std::int64_t>(wanted - done)));
        if (state->source.seek(state->sourceHandle, static_cast<int>(page->sourceOffset + into),
                               0) != 0) {
            break;
        }
        const std::uint32_t got = state->source.read(out + done, 1, part, state->sourceHandle);
        done += got;
        view->viewPosition += got;
        if (got < part) break;
    }
    return done;
}

std::size_t OggVorbisReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
    PcmConvertState* state = StateOf(source);
    if (!state) return static_cast<std::size_t>(-1);
    if (state->vorbis.file->pages != nullptr) {
        if (size == 0) return 0;
        return ReadPageView(state, static_cast<std::uint8_t*>(buffer), size * count) / size;
    }
    return state->source.read(buffer, static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(count), state->sourceHandle);
}

int OggVorbisSeekCallback(void* source, ogg_int64_t offset, int origin) {
    PcmConvertState* state = StateOf(source);
    if (!state) return -1;
    PcmVorbisFile* view = state->vorbis.file;
    if (view->pages != nullptr) {
        const std::int64_t base = origin == 0   ? 0
                                  : origin == 1 ? view->viewPosition
                                                : view->viewSize;
        if (origin < 0 || origin > 2 || base + offset < 0 || base + offset > view->viewSize)
            return -1;
        view->viewPosition = base + offset;
        return 0;
    }
    // Sources address 32 bits of offset.
    return state->source.seek(state->sourceHandle, static_cast<int>(offset), origin);
}

int OggVorbisCloseCallback(void*) {
    return 0;
}

long OggVorbisTellCallback(void* source) {
    PcmConvertState* state = StateOf(source);
    if (!state) return -1;
    if (state->vorbis.file->pages != nullptr)
        return static_cast<long>(state->vorbis.file->viewPosition);
    return state->source.tell(state->sourceHandle);
}

bool AddPageSpan(PcmVorbisFile* view, std::uint32_t sourceOffset, std::uint32_t length) {
    if (view->pageCount == view->pageCapacity) {
        const int grown = view->pageCapacity + 256;
        void* block =
            ReallocTracked(view->pages, sizeof(VorbisPageSpan) * grown, __FILE__, __LINE__);
        if (block == nullptr) return false;
        view->pages = static_cast<VorbisPageSpan*>(block);
        view->pageCapacity = grown;
    }
    view->pages[view->pageCount++] = {view->viewSize, sourceOffset, length};
    view->viewSize += length;
    return true;
}

// Scans the source from its position for the pages of its first Vorbis stream and makes them
// the view vorbisfile reads. False when memory fails or no Vorbis stream begins in the file.
bool BuildPageView(PcmConvertState* state) {
    PcmVorbisFile* view = state->vorbis.file;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    const int start = state->source.tell(state->sourceHandle);
    std::int64_t offset = start < 0 ? 0 : start;  // of the next byte pageseek looks at
    bool found = false;
    int serial = 0;
    bool ok = true;
    for (;;) {
        const long step = ogg_sync_pageseek(&sync, &page);
        if (step < 0) {
            offset += -step;  // bytes that were no page
            continue;
        }
        if (step == 0) {
            char* buffer = ogg_sync_buffer(&sync, 4096);
            const std::uint32_t got =
                buffer ? state->source.read(buffer, 1, 4096, state->sourceHandle) : 0;
            if (got == 0) break;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            continue;
        }
        if (!found && ogg_page_bos(&page) && page.body_len >= 7 &&
            std::memcmp(page.body, "\x01vorbis", 7) == 0) {
            found = true;
            serial = ogg_page_serialno(&page);
        }
        if (found && ogg_page_serialno(&page) == serial && offset <= 0xFFFFFFFFLL) {
            ok = AddPageSpan(view, static_cast<std::uint32_t>(offset),
                             static_cast<std::uint32_t>(step));
            if (!ok) break;
        }
        offset += step;
    }
    ogg_sync_clear(&sync);
    return ok && found;
}

constexpr ov_callbacks kCallbacks = {OggVorbisReadCallback, OggVorbisSeekCallback,
                                     OggVorbisCloseCallback, OggVorbisTellCallback};

// Reads until a read gives samples: `read(file, &stream)` reads once and returns what
// vorbisfile's reads return (a count of samples, OV_HOLE, 0 at the end or below 0 on an
// error), `bytes(got)` the bytes it left in the read buffer. A gap in the data is stepped over
// (the samples after it follow); a chained stream that changes its channel count cannot
// continue this format and ends the sound.
template <class Read, class Bytes>
std::uint32_t RefillVorbisBy(PcmConvertState* state, Read read, Bytes bytes) {
    OggVorbis_File* file = &state->vorbis.file->file;
    for (;;) {
        int stream = 0;
        const long got = read(file, &stream);
        if (got == OV_HOLE) continue;
        if (got <= 0) return 0;
        const vorbis_info* info = ov_info(file, stream);
        if (!info || info->channels != state->outputFormat.channels) return 0;
        return bytes(got);
    }
}

std::uint32_t RefillVorbis(PcmConvertState* state) {
    // The packed samples are in the processor's byte order, which must be the output's.
    if (std::endian::native == std::endian::little &&
        state->vorbis.bytesPerSample == kVorbisSampleWidth && FastPathsOn()) {
        // The decoder's float samples packed here, in wide loops, to the bytes its own 16-bit
        // read gives.
        const int channels = state->outputFormat.channels;
        const int frameBytes = channels * kVorbisSampleWidth;
        float** samples = nullptr;
        return RefillVorbisBy(
            state,
            [&](OggVorbis_File* file, int* stream) {
                return ov_read_float(file, &samples,
                                     static_cast<int>(state->readBufferSize) / frameBytes, stream);
            },
            [&](long frames) {
                PackFloatSamples(samples, channels, static_cast<int>(frames),
                                 reinterpret_cast<std::int16_t*>(state->readBuffer),
                                 state->fillingBlock != 0);
                return static_cast<std::uint32_t>(frames * frameBytes);
            });
    }
    return RefillVorbisBy(
        state,
        [&](OggVorbis_File* file, int* stream) {
            return ov_read(file, reinterpret_cast<char*>(state->readBuffer),
                           static_cast<int>(state->readBufferSize), 0, state->vorbis.bytesPerSample,
                           state->vorbis.bytesPerSample != 1, stream);
        },
        [](long bytes) { return static_cast<std::uint32_t>(bytes); });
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
    if (state->vorbis.file) FreeTracked(state->vorbis.file->pages);
    FreeTracked(state->vorbis.file);
    state->vorbis = {};
}

}  // namespace

const DecoderOps kVorbisOps = {RefillVorbis, SeekVorbis, SizeVorbis, CloseVorbis};

int OpenVorbis(PcmConvertState* state) {
    // The movie-sound switch chose between two vorbisfile builds where there were two; here
    // it chooses the view of the Vorbis pages alone, which a shared movie file needs.
    state->vorbis.file = static_cast<PcmVorbisFile*>(QV_ALLOC_ZERO(sizeof(PcmVorbisFile)));
    if (!state->vorbis.file) return -1;
    if (state->vorbisChoice != 0 && !BuildPageView(state)) {
        CloseVorbis(state);
        return -1;
    }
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
