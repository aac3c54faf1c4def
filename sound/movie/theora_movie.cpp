// The Theora back end. The main thread owns the current frame; the decode thread owns the
// decode position, the end-of-data flag and the stock contents. They talk through atomics:
// release to publish, acquire to read, and every wait polls and also ends once the thread has
// ended, so a failing file can never leave the main thread waiting.
#include "sound/movie/theora_movie.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/yuv_tables.h"
#include "system/alloc.h"
#include "system/log.h"

namespace gpu = platform::gpu;

namespace {

constexpr int kFeedBytes = 4096;
constexpr int kTableGrowth = 1000;

int FeedTheoraSync(TheoraDecoder* decoder, int bytes) {
    char* buffer = ogg_sync_buffer(&decoder->sync, bytes);
    if (buffer == nullptr) return 0;
    const std::uint32_t got =
        decoder->files.read(buffer, 1, static_cast<std::uint32_t>(bytes), decoder->file);
    const int arrived = static_cast<int>(std::min<std::uint32_t>(got, bytes));
    ogg_sync_wrote(&decoder->sync, arrived);
    return arrived;
}

void RestartStream(TheoraDecoder* decoder, int offset) {
    ogg_sync_reset(&decoder->sync);
    ogg_stream_reset(&decoder->stream);
    decoder->files.seek(decoder->file, offset, 0);
}

// 1 when the header packets were read, -1 when the file holds no Theora stream we can read.
int ReadTheoraHeaders(TheoraDecoder* decoder) {
    bool found = false;
    for (;;) {
        if (ogg_sync_pageout(&decoder->sync, &decoder->page) != 1) {
            if (FeedTheoraSync(decoder, kFeedBytes) == 0) return -1;
            continue;
        }
        if (!ogg_page_bos(&decoder->page)) {
            if (!found) return -1;
            ogg_stream_pagein(&decoder->stream, &decoder->page);
            break;
        }
        if (found) continue;
        ogg_stream_state test;
        ogg_stream_init(&test, ogg_page_serialno(&decoder->page));
        ogg_stream_pagein(&test, &decoder->page);
        if (ogg_stream_packetout(&test, &decoder->packet) == 1 &&
            theora_decode_header(&decoder->info, &decoder->comment, &decoder->packet) >= 0) {
            found = true;
            decoder->serialNumber = ogg_page_serialno(&decoder->page);
            decoder->headerPackets = 1;
            decoder->stream = test;
            decoder->streamReady = true;
        } else {
            ogg_stream_clear(&test);
        }
    }
    while (decoder->headerPackets < 3) {
        const int got = ogg_stream_packetout(&decoder->stream, &decoder->packet);
        if (got < 0) return -1;
        if (got == 1) {
            if (theora_decode_header(&decoder->info, &decoder->comment, &decoder->packet) < 0) {
                return -1;
            }
            ++decoder->headerPackets;
            continue;
        }
        if (ogg_sync_pageout(&decoder->sync, &decoder->page) == 1) {
            ogg_stream_pagein(&decoder->stream, &decoder->page);
        } else if (FeedTheoraSync(decoder, kFeedBytes) == 0) {
            WriteLog("End of file while searching for codec headers.\n");
            return -1;
        }
    }
    return 1;
}

// The next packet of the Theora stream, feeding pages as needed. 1 with a packet, 0 at the
// end of the data. Holes (lost pages) are skipped: they are no frames.
int NextTheoraPacket(TheoraDecoder* decoder) {
    for (;;) {
        const int got = ogg_stream_packetout(&decoder->stream, &decoder->packet);
        if (got == 1) return 1;
        if (got < 0) continue;
        if (ogg_sync_pageout(&decoder->sync, &decoder->page) == 1) {
            ogg_stream_pagein(&decoder->stream, &decoder->page);
            continue;
        }
        if (decoder->files.isEnd(decoder->file) != 0) return 0;
        if (FeedTheoraSync(decoder, kFeedBytes) == 0) return 0;
    }
}

// Decodes the next n picture frames; packets before the last key frame among them are only
// counted. 1 when the last packet was a key frame, 0 when not, -1 at the end of the data.
int DecodeTheoraFrames(TheoraDecoder* decoder, int count) {
    const int first = decoder->decodePosition + 1;
    int lastKey = -1;
    for (int frame = first; frame < first + count && frame < decoder->frameCount; ++frame) {
        if (frame >= 0 && decoder->keyFrames[frame] != 0) lastKey = frame;
    }
    int taken = 0;
    int lastWasKey = 0;
    while (taken < count) {
        if (NextTheoraPacket(decoder) == 0) return -1;
        const int key = theora_packet_iskeyframe(&decoder->packet);
        if (key < 0) continue;
        const int frame = decoder->decodePosition + 1;
        if (lastKey < 0 || frame >= lastKey) {
            theora_decode_packetin(&decoder->state, &decoder->packet);
        }
        decoder->decodePosition = frame;
        lastWasKey = key;
        ++taken;
    }
    return lastWasKey;
}

// Decodes frames 0 through last from the start of the file.
int DecodeFromStart(TheoraDecoder* decoder, int last) {
    RestartStream(decoder, decoder->pages[0].offset);
    decoder->decodePosition = -1;
    return DecodeTheoraFrames(decoder, last + 1);
}

// Copies one plane row by row into packed rows of its width. False for a plane whose rows do
// not fit in its stride.
bool CopyPlane(std::uint8_t** target, int* targetBytes, const unsigned char* source, int width,
               int height, int stride) {
    if (width <= 0 || height <= 0 || stride <= 0 || stride < width) return false;
    const int bytes = width * height;
    if (*target == nullptr || *targetBytes != bytes) {
        FreeTracked(*target);
        *target = static_cast<std::uint8_t*>(AllocTracked(bytes, __FILE__, __LINE__));
        *targetBytes = *target == nullptr ? 0 : bytes;
        if (*target == nullptr) return false;
    }
    for (int row = 0; row < height; ++row) {
        std::memcpy(*target + static_cast<std::ptrdiff_t>(row) * width,
                    source + static_cast<std::ptrdiff_t>(row) * stride, width);
    }
    return true;
}

int PlaneBytes(const TheoraStockEntry& entry, int plane) {
    return plane == 0 ? entry.yWidth * entry.yHeight : entry.uvWidth * entry.uvHeight;
}

// Stores the decoder's picture under the decode position in a free stock entry.
// False when there is no picture to take or no memory for it.
bool StorePicture(TheoraDecoder* decoder, TheoraStockEntry* entry) {
    yuv_buffer yuv{};
    if (theora_decode_YUVout(&decoder->state, &yuv) != 0) return false;
    int bytes[3] = {PlaneBytes(*entry, 0), PlaneBytes(*entry, 1), PlaneBytes(*entry, 2)};
    const bool copied =
        CopyPlane(&entry->planes[0], &bytes[0], yuv.y, yuv.y_width, yuv.y_height, yuv.y_stride) &&
        CopyPlane(&entry->planes[1], &bytes[1], yuv.u, yuv.uv_width, yuv.uv_height,
                  yuv.uv_stride) &&
        CopyPlane(&entry->planes[2], &bytes[2], yuv.v, yuv.uv_width, yuv.uv_height, yuv.uv_stride);
    if (!copied) {
        for (auto*& plane : entry->planes) {
            FreeTracked(plane);
            plane = nullptr;
        }
        entry->yWidth = entry->yHeight = entry->uvWidth = entry->uvHeight = 0;
        return false;
    }
    entry->yWidth = yuv.y_width;
    entry->yHeight = yuv.y_height;
    entry->yStride = yuv.y_width;
    entry->uvWidth = yuv.uv_width;
    entry->uvHeight = yuv.uv_height;
    entry->uvStride = yuv.uv_width;
    entry->frame.store(decoder->decodePosition, std::memory_order_release);
    entry->used.store(1, std::memory_order_release);
    return true;
}

TheoraStockEntry* FindStockFrame(TheoraDecoder* decoder, int frame) {
    for (int i = 0; i < decoder->stockSize; ++i) {
        TheoraStockEntry& entry = decoder->stock[i];
        if (entry.used.load(std::memory_order_acquire) != 0 &&
            entry.frame.load(std::memory_order_acquire) == frame) {
            return &entry;
        }
    }
    return nullptr;
}

// The entry to start decoding from for a seek to the target, or -1 when no entry covers it.
int ChooseSeekEntry(const TheoraDecoder* decoder, int target) {
    int entry = -1;
    for (int i = 0; i < decoder->pageCount; ++i) {
        if (decoder->pages[i].firstFrame + decoder->pages[i].frames > target) {
            entry = i;
            break;
        }
    }
    if (entry < 0) return -1;
    entry = std::max(entry - 1, 0);
    while (entry > 0 && decoder->pages[entry].keyFrame == 0) --entry;
    // The key frame's packet may begin on the page before.
    if (entry > 0) --entry;
    return entry;
}

// False when the thread must end.
bool SeekInThread(TheoraDecoder* decoder) {
    decoder->threadState.store(kTheoraThreadSeeking, std::memory_order_release);
    const int target = decoder->seekTarget.load(std::memory_order_acquire);
    const int entry = ChooseSeekEntry(decoder, target);
    if (entry < 0) return false;
    RestartStream(decoder, decoder->pages[entry].offset);
    int first = decoder->pages[entry].firstFrame;
    if (entry != 0) {
        while (ogg_sync_pageout(&decoder->sync, &decoder->page) != 1) {
            if (FeedTheoraSync(decoder, kFeedBytes) == 0) break;
        }
        // The first packet's tail on a continued page is lost with the page before.
        if (ogg_page_continued(&decoder->page)) ++first;
        ogg_stream_pagein(&decoder->stream, &decoder->page);
    }
    decoder->decodePosition = first - 1;
    bool reached = true;
    for (int frame = first; frame <= target && reached; ++frame) {
        reached = DecodeTheoraFrames(decoder, 1) >= 0;
    }
    for (int i = 0; i < decoder->stockSize; ++i) {
        decoder->stock[i].used.store(0, std::memory_order_release);
    }
    // Short of the target the decoder's picture is some earlier frame's: never store it as
    // the target's.
    if (reached) decoder->decodePosition = target;
    decoder->endOfData.store(reached ? 0 : 1, std::memory_order_release);
    decoder->seekRequest.store(0, std::memory_order_release);
    return true;
}

// How far the frame lies ahead of the current one, forward through the end.
std::int64_t DistanceAhead(const TheoraDecoder* decoder, int current, int frame) {
    const std::int64_t count = std::max<std::int64_t>(decoder->frameCount, 1);
    return ((frame - static_cast<std::int64_t>(current)) % count + count) % count;
}

// Frees the entries outside the look-ahead: the current frame and the frames after it, as
// many as the stock holds, forward through the end for a movie that loops round. The current
// frame's entry is never freed, so the main thread can convert from it meanwhile. A full
// stock without the current frame (the main thread jumped while the thread decoded) gives up
// the entry farthest ahead, so the thread can always go on to the current frame.
void FreeStaleStock(TheoraDecoder* decoder, int current) {
    TheoraStockEntry* farthest = nullptr;
    std::int64_t farthestDistance = -1;
    bool full = true;
    bool holdsCurrent = false;
    for (int i = 0; i < decoder->stockSize; ++i) {
        TheoraStockEntry& entry = decoder->stock[i];
        if (entry.used.load(std::memory_order_relaxed) == 0) {
            full = false;
            continue;
        }
        const std::int64_t distance =
            DistanceAhead(decoder, current, entry.frame.load(std::memory_order_relaxed));
        if (distance >= decoder->stockSize) {
            entry.used.store(0, std::memory_order_release);
            full = false;
            continue;
        }
        holdsCurrent = holdsCurrent || entry.frame.load(std::memory_order_relaxed) == current;
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = &entry;
        }
    }
    if (full && !holdsCurrent && farthest != nullptr) {
        farthest->used.store(0, std::memory_order_release);
    }
}

bool DecodeAhead(TheoraDecoder* decoder, std::int64_t count) {
    const std::int64_t reach = decoder->decodePosition + count;
    if (reach >= decoder->frameCount) {
        // Round the end: the decode position restarts so that it ends on the frame reached.
        return DecodeFromStart(decoder, static_cast<int>(reach % decoder->frameCount)) >= 0;
    }
    return DecodeTheoraFrames(decoder, static_cast<int>(count)) >= 0;
}

// One pass of filling the stock.
void FillStock(TheoraDecoder* decoder) {
    const int current = decoder->currentFrame.load(std::memory_order_acquire);
    if (decoder->endOfData.load(std::memory_order_relaxed) == 0) {
        FreeStaleStock(decoder, current);
    }
    TheoraStockEntry* free = nullptr;
    for (int i = 0; i < decoder->stockSize && free == nullptr; ++i) {
        if (decoder->stock[i].used.load(std::memory_order_relaxed) == 0) free = &decoder->stock[i];
    }
    if (free == nullptr) {
        decoder->threadState.store(kTheoraThreadIdle, std::memory_order_release);
        platform::SleepMilliseconds(0);
        return;
    }
    decoder->threadState.store(kTheoraThreadDecoding, std::memory_order_release);
    const int position = decoder->decodePosition;
    std::int64_t count = 0;  // 0: the decoder's picture is stored as it is
    if (FindStockFrame(decoder, current) == nullptr) {
        // The current frame is missing: go straight to it, forward through the end.
        count = DistanceAhead(decoder, position, current);
    } else if (FindStockFrame(decoder, position) != nullptr ||
               DistanceAhead(decoder, current, position) >= decoder->stockSize) {
        count = 1;
    }
    if (count > 0 && !DecodeAhead(decoder, count)) {
        decoder->endOfData.store(1, std::memory_order_release);
        platform::SleepMilliseconds(1);
        return;
    }
    // Without a picture the frame can never come: the same as running out of data.
    if (!StorePicture(decoder, free)) decoder->endOfData.store(1, std::memory_order_release);
    platform::SleepMilliseconds(0);
}

void TheoraDecodeThread(TheoraDecoder* decoder) {
    while (decoder->stopRequest.load(std::memory_order_acquire) == 0) {
        if (decoder->holdRequest.load(std::memory_order_acquire) != 0) {
            decoder->threadState.store(kTheoraThreadHeld, std::memory_order_release);
            platform::SleepMilliseconds(1);
            continue;
        }
        if (decoder->seekRequest.load(std::memory_order_acquire) != 0) {
            if (!SeekInThread(decoder)) break;
            platform::SleepMilliseconds(0);
            continue;
        }
        FillStock(decoder);
    }
    decoder->threadState.store(kTheoraThreadEnded, std::memory_order_release);
}

// Appends to a table grown 1000 entries at a time. False when memory fails.
template <typename Entry>
bool GrowTable(Entry** table, int* capacity, int needed) {
    if (needed <= *capacity) return true;
    const int grown = *capacity + kTableGrowth;
    void* block = ReallocTracked(*table, sizeof(Entry) * grown, __FILE__, __LINE__);
    if (block == nullptr) return false;
    *table = static_cast<Entry*>(block);
    *capacity = grown;
    return true;
}

// Builds the page index and the key-frame table from the whole file. False when memory fails.
bool IndexTheoraFile(TheoraDecoder* decoder) {
    int bytes = 0;
    int lastPageOffset = 0;
    bool newPage = false;
    for (;;) {
        const int got = ogg_stream_packetout(&decoder->stream, &decoder->packet);
        if (got == 0) {
            if (ogg_sync_pageout(&decoder->sync, &decoder->page) == 1) {
                lastPageOffset = bytes;
                bytes += static_cast<int>(decoder->page.header_len + decoder->page.body_len);
                newPage = true;
                ogg_stream_pagein(&decoder->stream, &decoder->page);
            } else if (FeedTheoraSync(decoder, kFeedBytes) == 0) {
                return true;
            }
            continue;
        }
        if (got < 0) continue;
        const int key = theora_packet_iskeyframe(&decoder->packet);
        if (key < 0) continue;
        if (decoder->frameCount >= 0x7FFFFFFF) return true;
        if (newPage || decoder->pageCount == 0) {
            if (!GrowTable(&decoder->pages, &decoder->pageCapacity, decoder->pageCount + 1)) {
                WriteLog("Theora ページ情報格納用メモリの確保に失敗しました\n");
                return false;
            }
            const int frame = static_cast<int>(decoder->frameCount);
            decoder->pages[decoder->pageCount++] = {lastPageOffset, frame, 0, 0};
            newPage = false;
        }
        if (!GrowTable(&decoder->keyFrames, &decoder->keyFrameCapacity,
                       static_cast<int>(decoder->frameCount) + 1)) {
            WriteLog("Theora キーフレーム情報格納用メモリの確保に失敗しました\n");
            return false;
        }
        TheoraPageEntry& entry = decoder->pages[decoder->pageCount - 1];
        if (key > 0) entry.keyFrame = 1;
        decoder->keyFrames[decoder->frameCount] = key > 0 ? 1 : 0;
        ++entry.frames;
        ++decoder->frameCount;
    }
}

MovieDeviceQuery g_movieDeviceQuery = nullptr;

gpu::Device* MovieDevice() {
    return g_movieDeviceQuery ? g_movieDeviceQuery() : nullptr;
}

// The surface goes with the device it was made on; a device made anew since has none of it.
void ReleaseTheoraYuvSurface(TheoraDecoder* decoder) {
    if (decoder->yuvSurface != gpu::SurfaceId::None && decoder->surfaceDevice == MovieDevice()) {
        decoder->surfaceDevice->Release(decoder->yuvSurface);
    }
    decoder->yuvSurface = gpu::SurfaceId::None;
    decoder->surfaceDevice = nullptr;
    std::memset(decoder->surfaceFormat, 0, sizeof(decoder->surfaceFormat));
}

void CreateTheoraYuvSurface(TheoraDecoder* decoder) {
    ReleaseTheoraYuvSurface(decoder);
    gpu::Device* device = MovieDevice();
    if (device == nullptr) return;
    static constexpr struct {
        gpu::Format format;
        char name[4];
    } kYuvFormats[] = {
        {gpu::Format::YV12, {'Y', 'V', '1', '2'}},
        {gpu::Format::YUY2, {'Y', 'U', 'Y', '2'}},
        {gpu::Format::UYVY, {'U', 'Y', 'V', 'Y'}},
    };
    for (const auto& candidate : kYuvFormats) {
        gpu::SurfaceId surface = gpu::SurfaceId::None;
        if (gpu::Succeeded(device->CreateOffscreenPlainSurface(
                decoder->info.width, decoder->info.height, candidate.format, gpu::Pool::Default,
                surface))) {
            decoder->yuvSurface = surface;
            decoder->surfaceDevice = device;
            std::memcpy(decoder->surfaceFormat, candidate.name, sizeof(decoder->surfaceFormat));
            return;
        }
    }
}

gpu::Format SurfaceFormatOf(const TheoraDecoder* decoder) {
    return static_cast<gpu::Format>(
        gpu::MakeFourCc(decoder->surfaceFormat[0], decoder->surfaceFormat[1],
                        decoder->surfaceFormat[2], decoder->surfaceFormat[3]));
}

// Locks the surface (made anew after a failed lock, three locks at most) and copies the frame.
// True when the surface now holds the frame, or the frame is not 4:2:0 and it is left as it was.
bool CopyFrameToSurface(TheoraDecoder* decoder, const TheoraStockEntry& entry) {
    // A device made anew since the surface was: the surface went with the old one.
    if (decoder->surfaceDevice != MovieDevice()) CreateTheoraYuvSurface(decoder);
    for (int lock = 0; lock < 3 && decoder->yuvSurface != gpu::SurfaceId::None; ++lock) {
        gpu::LockedRect locked;
        if (!gpu::Succeeded(
                decoder->surfaceDevice->LockRect(decoder->yuvSurface, locked, nullptr, 0))) {
            if (lock < 2) CreateTheoraYuvSurface(decoder);
            continue;
        }
        CopyTheoraFrameToYuv(entry, SurfaceFormatOf(decoder),
                             static_cast<std::uint8_t*>(locked.bits), locked.pitch,
                             static_cast<int>(decoder->info.height));
        decoder->surfaceDevice->UnlockRect(decoder->yuvSurface);
        return true;
    }
    return false;
}

void DestroyDecoder(TheoraDecoder* decoder) {
    decoder->~TheoraDecoder();
    FreeTracked(decoder);
}

}  // namespace

MovieDeviceQuery SetMovieDeviceQuery(MovieDeviceQuery query) {
    const MovieDeviceQuery previous = g_movieDeviceQuery;
    g_movieDeviceQuery = query;
    return previous;
}

TheoraDecoder* OpenTheoraMovie(const FileFunctionTable* files, DataFileHandle file, int stockSize) {
    char magic[4] = {};
    if (files->read(magic, 1, 4, file) != 4 || std::memcmp(magic, "OggS", 4) != 0) return nullptr;
    files->seek(file, 0, 0);

    void* block = AllocTrackedZero(sizeof(TheoraDecoder), __FILE__, __LINE__);
    if (block == nullptr) {
        WriteLog("Theora ムービーデコード処理用のメモリ確保に失敗しました\n");
        return nullptr;
    }
    auto* decoder = new (block) TheoraDecoder{};
    decoder->currentFrame.store(-1);
    ogg_sync_init(&decoder->sync);
    theora_info_init(&decoder->info);
    theora_comment_init(&decoder->comment);
    decoder->files = *files;
    decoder->file = file;

    if (ReadTheoraHeaders(decoder) < 0 || decoder->info.width == 0 || decoder->info.height == 0 ||
        decoder->info.width > 16384 || decoder->info.height > 16384 ||
        decoder->info.fps_numerator == 0 || decoder->info.fps_denominator == 0) {
        if (decoder->streamReady) ogg_stream_clear(&decoder->stream);
        theora_comment_clear(&decoder->comment);
        theora_info_clear(&decoder->info);
        ogg_sync_clear(&decoder->sync);
        DestroyDecoder(decoder);
        return nullptr;
    }

    decoder->holdRequest.store(1, std::memory_order_release);
    decoder->threadState.store(kTheoraThreadIdle, std::memory_order_release);
    if (theora_decode_init(&decoder->state, &decoder->info) != 0) {
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    decoder->stateReady = true;
    RestartStream(decoder, 0);

    if (!GrowTable(&decoder->pages, &decoder->pageCapacity, 1)) {
        WriteLog("Theora ページ情報格納用メモリの確保に失敗しました\n");
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    if (!GrowTable(&decoder->keyFrames, &decoder->keyFrameCapacity, 1)) {
        WriteLog("Theora キーフレーム情報格納用メモリの確保に失敗しました\n");
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    if (!IndexTheoraFile(decoder)) {
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    if (decoder->pageCount > 0) decoder->pages[0].offset = 0;
    CreateTheoraYuvSurface(decoder);

    if (CreateXrgb8GraphImage(static_cast<int>(decoder->info.width),
                              static_cast<int>(decoder->info.height), &decoder->frameImage) != 0) {
        WriteLog("Theora ムービーデコードフレームストック用画像バッファの確保に失敗しました\n");
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    void* stock =
        AllocTrackedZero(sizeof(TheoraStockEntry) * std::max(stockSize, 1), __FILE__, __LINE__);
    if (stock == nullptr) {
        WriteLog("Theora ムービーデコードフレームストック用のメモリ確保に失敗しました\n");
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    decoder->stock = static_cast<TheoraStockEntry*>(stock);
    decoder->stockSize = std::max(stockSize, 1);

    // The thread starts once everything it reads exists; it holds until the first seek.
    decoder->thread.Start([decoder] { TheoraDecodeThread(decoder); });
    if (!decoder->thread.IsRunning()) {
        WriteLog("Theora ムービーデコード用スレッドの作成に失敗しました\n");
        CloseTheoraMovie(decoder);
        return nullptr;
    }
    SeekTheoraFrame(decoder, 0);
    UpdateTheoraFrameImage(decoder, 1, 1);
    return decoder;
}

int CloseTheoraMovie(TheoraDecoder* decoder) {
    if (decoder == nullptr) return 0;
    if (decoder->thread.IsRunning()) {
        decoder->stopRequest.store(1, std::memory_order_release);
        while (decoder->threadState.load(std::memory_order_acquire) != kTheoraThreadEnded) {
            platform::SleepMilliseconds(0);
        }
        decoder->thread.Join();
    }
    if (decoder->stock != nullptr) {
        for (int i = 0; i < decoder->stockSize; ++i) {
            for (auto* plane : decoder->stock[i].planes) FreeTracked(plane);
        }
        FreeTracked(decoder->stock);
    }
    ReleaseTheoraYuvSurface(decoder);
    FreeTracked(decoder->pages);
    FreeTracked(decoder->keyFrames);
    FreeGraphImage(&decoder->frameImage);
    if (decoder->streamReady) ogg_stream_clear(&decoder->stream);
    if (decoder->stateReady) theora_clear(&decoder->state);
    theora_comment_clear(&decoder->comment);
    theora_info_clear(&decoder->info);
    ogg_sync_clear(&decoder->sync);
    DestroyDecoder(decoder);
    return 0;
}

int GetTheoraMovieInfo(const TheoraDecoder* decoder, TheoraMovieInfo* info) {
    const auto& theora = decoder->info;
    info->framesPerSecond =
        theora.fps_denominator == 0
            ? 0.0
            : static_cast<double>(theora.fps_numerator) / theora.fps_denominator;
    info->frameCount = static_cast<int>(decoder->frameCount);
    info->width = static_cast<int>(theora.width);
    info->height = static_cast<int>(theora.height);
    return 0;
}

int GetTheoraCurrentFrame(const TheoraDecoder* decoder) {
    return decoder->currentFrame.load(std::memory_order_relaxed);
}

GraphImage* GetTheoraFrameImage(TheoraDecoder* decoder) {
    return &decoder->frameImage;
}

gpu::SurfaceId GetTheoraYuvSurface(TheoraDecoder* decoder) {
    return decoder->yuvSurface;
}

int AdvanceTheoraFrames(TheoraDecoder* decoder, int count) {
    if (count < 1 || decoder->frameCount <= 0) return 0;
    const std::int64_t next =
        (decoder->currentFrame.load(std::memory_order_relaxed) + static_cast<std::int64_t>(count)) %
        decoder->frameCount;
    decoder->currentFrame.store(static_cast<int>(next), std::memory_order_release);
    decoder->imageUpToDate = 0;
    decoder->surfaceUpToDate = 0;
    return 0;
}

int SeekTheoraFrame(TheoraDecoder* decoder, int frame) {
    if (frame == decoder->currentFrame.load(std::memory_order_relaxed)) return 0;
    decoder->imageUpToDate = 0;
    decoder->surfaceUpToDate = 0;
    decoder->holdRequest.store(1, std::memory_order_release);
    for (;;) {
        const int state = decoder->threadState.load(std::memory_order_acquire);
        if (state == kTheoraThreadHeld || state == kTheoraThreadEnded) break;
        platform::SleepMilliseconds(0);
    }
    const std::int64_t last = std::max<std::int64_t>(decoder->frameCount - 1, 0);
    frame = static_cast<int>(std::clamp<std::int64_t>(frame, 0, last));
    decoder->currentFrame.store(frame, std::memory_order_release);
    decoder->seekTarget.store(frame, std::memory_order_release);
    decoder->seekRequest.store(1, std::memory_order_release);
    decoder->holdRequest.store(0, std::memory_order_release);
    return 0;
}

int UpdateTheoraFrameImage(TheoraDecoder* decoder, int toImage, int toSurface) {
    const bool surfaceDue = toSurface != 0 && decoder->yuvSurface != gpu::SurfaceId::None &&
                            decoder->surfaceUpToDate == 0;
    const bool imageDue = toImage != 0 && decoder->imageUpToDate == 0;
    if (!surfaceDue && !imageDue) return 0;
    const int current = decoder->currentFrame.load(std::memory_order_relaxed);
    const TheoraStockEntry* entry = nullptr;
    for (;;) {
        const int state = decoder->threadState.load(std::memory_order_acquire);
        if (state == kTheoraThreadEnded) return 0;
        // A seek asked for and not yet done still counts as seeking.
        if (state == kTheoraThreadSeeking ||
            decoder->seekRequest.load(std::memory_order_acquire) != 0) {
            platform::SleepMilliseconds(0);
            continue;
        }
        entry = FindStockFrame(decoder, current);
        if (entry != nullptr) break;
        if (decoder->endOfData.load(std::memory_order_acquire) != 0) return 0;
        platform::SleepMilliseconds(0);
    }
    if (surfaceDue && CopyFrameToSurface(decoder, *entry)) decoder->surfaceUpToDate = 1;
    if (imageDue) {
        ConvertTheoraFrameToRgb(*entry, &decoder->frameImage);
        decoder->imageUpToDate = 1;
    }
    return 1;
}

bool CopyTheoraFrameToYuv(const TheoraStockEntry& entry, gpu::Format format, std::uint8_t* bits,
                          int pitch, int height) {
    const bool is420 = entry.yWidth == 2 * entry.uvWidth && entry.yHeight == 2 * entry.uvHeight;
    if (!is420 || bits == nullptr || pitch <= 0) return false;
    const int rows = std::min(entry.yHeight, height);
    const std::uint8_t* y = entry.planes[0];
    const std::uint8_t* u = entry.planes[1];
    const std::uint8_t* v = entry.planes[2];
    if (format == gpu::Format::YV12) {
        // Y rows at the pitch, then V and then U at half the pitch, (height + 1) / 2 rows each.
        const int width = std::min(entry.yWidth, pitch);
        for (int row = 0; row < rows; ++row)
            std::memcpy(bits + static_cast<std::ptrdiff_t>(row) * pitch,
                        y + static_cast<std::ptrdiff_t>(row) * entry.yStride, width);
        const int halfPitch = pitch / 2;
        const int chromaWidth = std::min(entry.uvWidth, halfPitch);
        const int chromaRows = std::min(entry.uvHeight, (height + 1) / 2);
        std::uint8_t* vPlane = bits + static_cast<std::ptrdiff_t>(pitch) * height;
        std::uint8_t* uPlane = vPlane + static_cast<std::ptrdiff_t>(halfPitch) * ((height + 1) / 2);
        for (int row = 0; row < chromaRows; ++row) {
            const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(row) * entry.uvStride;
            std::memcpy(vPlane + static_cast<std::ptrdiff_t>(row) * halfPitch, v + from,
                        chromaWidth);
            std::memcpy(uPlane + static_cast<std::ptrdiff_t>(row) * halfPitch, u + from,
                        chromaWidth);
        }
        return true;
    }
    // YUY2 (Y0 U Y1 V) or UYVY (U Y0 V Y1): each 2 x 2 block shares its chroma sample.
    const bool yuy2 = format == gpu::Format::YUY2;
    const int pairs = std::min(entry.yWidth, pitch / 2) / 2;
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* luma = y + static_cast<std::ptrdiff_t>(row) * entry.yStride;
        const std::ptrdiff_t chromaRow = static_cast<std::ptrdiff_t>(row / 2) * entry.uvStride;
        std::uint8_t* out = bits + static_cast<std::ptrdiff_t>(row) * pitch;
        for (int pair = 0; pair < pairs; ++pair, out += 4) {
            const std::uint8_t cu = u[chromaRow + pair];
            const std::uint8_t cv = v[chromaRow + pair];
            const std::uint8_t y0 = luma[2 * pair];
            const std::uint8_t y1 = luma[2 * pair + 1];
            if (yuy2) {
                out[0] = y0, out[1] = cu, out[2] = y1, out[3] = cv;
            } else {
                out[0] = cu, out[1] = y0, out[2] = cv, out[3] = y1;
            }
        }
    }
    return true;
}

void ConvertTheoraFrameToRgb(const TheoraStockEntry& entry, GraphImage* image) {
    const int width = std::min(entry.yWidth, image->width);
    const int height = std::min(entry.yHeight, image->height);
    auto* pixels = static_cast<std::uint8_t*>(image->pixels);
    if (pixels == nullptr || entry.planes[0] == nullptr) return;
    const std::uint8_t* y = entry.planes[0];
    const std::uint8_t* u = entry.planes[1];
    const std::uint8_t* v = entry.planes[2];
    const bool is420 = entry.yWidth == 2 * entry.uvWidth && entry.yHeight == 2 * entry.uvHeight;
    if (is420) {
        // One pixel: each channel is clamp[(luma[Y] + part) / 16384], bytes B, G, R, 255.
        const auto put = [](std::uint8_t* pixel, int luma, int red, int green, int blue) {
            pixel[0] = ClampYuv((luma + blue) / 16384);
            pixel[1] = ClampYuv((luma + green) / 16384);
            pixel[2] = ClampYuv((luma + red) / 16384);
            pixel[3] = 255;
        };
        for (int row = 0; row < height; row += 2) {
            const std::uint8_t* chromaU = u + static_cast<std::ptrdiff_t>(row / 2) * entry.uvStride;
            const std::uint8_t* chromaV = v + static_cast<std::ptrdiff_t>(row / 2) * entry.uvStride;
            const std::uint8_t* luma0 = y + static_cast<std::ptrdiff_t>(row) * entry.yStride;
            std::uint8_t* out0 = pixels + static_cast<std::ptrdiff_t>(row) * image->pitch;
            const bool twoRows = row + 1 < height;
            const std::uint8_t* luma1 = twoRows ? luma0 + entry.yStride : luma0;
            std::uint8_t* out1 = twoRows ? out0 + image->pitch : out0;
            for (int column = 0; column < width; column += 2) {
                // One table look-up per chroma pair serves the whole 2 x 2 block.
                const int red = g_yuvTables.redFromV[chromaV[column / 2]];
                const int green = g_yuvTables.greenFromU[chromaU[column / 2]] +
                                  g_yuvTables.greenFromV[chromaV[column / 2]];
                const int blue = g_yuvTables.blueFromU[chromaU[column / 2]];
                const bool twoColumns = column + 1 < width;
                put(out0 + column * 4, g_yuvTables.luma[luma0[column]], red, green, blue);
                if (twoColumns)
                    put(out0 + column * 4 + 4, g_yuvTables.luma[luma0[column + 1]], red, green,
                        blue);
                if (!twoRows) continue;
                put(out1 + column * 4, g_yuvTables.luma[luma1[column]], red, green, blue);
                if (twoColumns)
                    put(out1 + column * 4 + 4, g_yuvTables.luma[luma1[column + 1]], red, green,
                        blue);
            }
        }
        return;
    }
    // Other layouts: the chroma sample covering the pixel, in floating point.
    const auto clampByte = [](double value) {
        const int truncated = static_cast<int>(value);
        return static_cast<std::uint8_t>(std::clamp(truncated, 0, 255));
    };
    for (int row = 0; row < height; ++row) {
        const int chromaRow =
            static_cast<int>(static_cast<std::int64_t>(row) * entry.uvHeight / entry.yHeight);
        for (int column = 0; column < width; ++column) {
            const int chromaColumn =
                static_cast<int>(static_cast<std::int64_t>(column) * entry.uvWidth / entry.yWidth);
            const int chroma = chromaRow * entry.uvStride + chromaColumn;
            const double luma = 1.164 * (y[row * entry.yStride + column] - 16);
            const double cu = u[chroma] - 128;
            const double cv = v[chroma] - 128;
            std::uint8_t* pixel =
                pixels + static_cast<std::ptrdiff_t>(row) * image->pitch + column * 4;
            pixel[0] = clampByte(luma + 2.018 * cu);
            pixel[1] = clampByte(luma - 0.391 * cu - 0.813 * cv);
            pixel[2] = clampByte(luma + 1.596 * cv);
            pixel[3] = 255;
        }
    }
}
