// The movie graph on FFmpeg. One thread per graph reads packets, decodes audio into a queue
// that feeds a looping mixer voice used as a ring, and holds one decoded picture until the
// graph clock reaches its time, then hands it to the renderer. Everything the main thread
// touches (run state, clock, seek request) sits under the graph's lock; the renderer is called
// without it, so the renderer's own lock never nests inside the graph's.
#include "platform/media/movie_graph.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"

namespace platform {

namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;  // 100 ns units
constexpr std::int64_t kEdgeLimit = 16384;
constexpr int kVoiceChannelsMax = 2;
constexpr int kRingMilliseconds = 1000;
// Decoded audio is kept at most this far ahead of the voice's ring, so a stream whose video
// lags cannot grow the queue without bound.
constexpr std::size_t kQueueFramesLimitSeconds = 4;

std::atomic<std::int64_t (*)()> g_graphClock{nullptr};

std::int64_t NowMicroseconds() {
    auto* clock = g_graphClock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : static_cast<std::int64_t>(MicrosecondsSinceStart());
}

constexpr std::uint32_t MakeFourCcCode(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

std::int32_t RgbStride(std::int32_t width) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(width) * 3 + 3) & ~3LL);
}

// The decoder's own picture layout as a media subtype; null for layouts with no name.
MediaGuid NativeSubtype(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_BGR24:
            return kMediaSubtypeRgb24;
        case AV_PIX_FMT_BGR0:
        case AV_PIX_FMT_BGRA:
            return kMediaSubtypeRgb32;
        case AV_PIX_FMT_YUV420P:
            return FourCcSubtype(MakeFourCcCode('I', '4', '2', '0'));
        case AV_PIX_FMT_YUYV422:
            return FourCcSubtype(MakeFourCcCode('Y', 'U', 'Y', '2'));
        case AV_PIX_FMT_UYVY422:
            return FourCcSubtype(MakeFourCcCode('U', 'Y', 'V', 'Y'));
        case AV_PIX_FMT_NV12:
            return FourCcSubtype(MakeFourCcCode('N', 'V', '1', '2'));
        default:
            return kGuidNull;
    }
}

}  // namespace

class MovieGraph {
public:
    ~MovieGraph() {
        Stop();
        DropVideoPackets();
        if (voice >= 0) ReleaseAudioBuffer(voice);
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&picture);
        avcodec_free_context(&videoDecoder);
        avcodec_free_context(&audioDecoder);
        if (format) avformat_close_input(&format);
        delete renderer;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopRequested = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    bool OpenVideo(int index);
    bool OpenAudio(int index);
    void Stream();
    bool ReadPacket();
    bool TakePicture();
    void DropVideoPackets();
    void Render();
    void DecodeAudio(const AVPacket* packet);
    void FeedVoice();
    void Seek(std::int64_t target);
    std::int64_t ClockLocked() const;

    MediaRendererFilter* renderer = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* videoDecoder = nullptr;
    AVCodecContext* audioDecoder = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* picture = nullptr;  // the decoded picture waiting for its time
    bool pictureReady = false;
    bool videoEnded = false;
    bool demuxEnded = false;
    bool flushSent = false;              // the picture decoder was told the data ended
    std::deque<AVPacket*> videoPackets;  // read ahead with the audio, not yet decoded
    int videoIndex = -1;
    int audioIndex = -1;
    std::int64_t firstTime = AV_NOPTS_VALUE;  // stream time of the movie's start
    std::int64_t pictureTime = 0;             // 100 ns from the start
    std::int64_t frameTime = 0;               // 100 ns a picture
    std::int64_t duration = 0;

    // What the renderer was connected with.
    MediaType connected{};
    bool convert = false;  // RGB24 through the scaler; else the native picture copied
    std::vector<std::uint8_t> sample;

    // Audio: decoded frames waiting for room in the ring, and the ring's counters.
    AudioBuffer voice = -1;
    int voiceChannels = 0;
    int voiceRate = 0;
    std::uint32_t ringFrames = 0;
    std::deque<std::int16_t> queue;
    std::uint64_t writtenFrames = 0;
    std::uint64_t playedFrames = 0;
    std::uint32_t lastCursor = 0;
    bool audioEnded = false;

    // Under the lock: the run state and the graph clock.
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stopRequested = false;
    bool running = false;
    bool seekPending = false;
    std::int64_t seekTarget = 0;
    std::uint64_t idleWaits = 0;        // waits with nothing due, for MovieGraphIdleWaits
    bool voiceClock = false;            // the clock is the voice's played samples
    std::int64_t clockBase = 0;         // stream time when the clock last started or stopped
    std::int64_t runStartMicros = 0;    // microsecond clock at that start
    std::uint64_t voiceBaseFrames = 0;  // played frames at clockBase
};

namespace {

bool OpenDecoder(AVFormatContext* format, int index, AVCodecContext** decoder) {
    const AVCodecParameters* parameters = format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return false;
    *decoder = avcodec_alloc_context3(codec);
    if (!*decoder || avcodec_parameters_to_context(*decoder, parameters) < 0) return false;
    // One decoding thread: the graph's own.
    (*decoder)->thread_count = 1;
    return avcodec_open2(*decoder, codec, nullptr) >= 0;
}

std::int64_t ToUnits(std::int64_t value, AVRational timeBase) {
    return av_rescale_q(value, timeBase, AVRational{1, static_cast<int>(kUnitsPerSecond)});
}

}  // namespace

bool MovieGraph::OpenVideo(int index) {
    if (!OpenDecoder(format, index, &videoDecoder)) return false;
    const int width = videoDecoder->width;
    const int height = videoDecoder->height;
    if (width < 1 || height < 1 || width > kEdgeLimit || height > kEdgeLimit) return false;
    const AVStream* stream = format->streams[index];
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    frameTime = rate.num > 0 && rate.den > 0 ? av_rescale(kUnitsPerSecond, rate.den, rate.num) : 0;

    MediaType type{};
    type.majorType = kMediaTypeVideo;
    type.formatType = kFormatVideoInfo;
    type.video.width = width;
    type.video.averageFrameTime = frameTime;
    // The decoder's own picture first; FFmpeg's pictures are top-down.
    const auto native = static_cast<AVPixelFormat>(videoDecoder->pix_fmt);
    type.subtype = NativeSubtype(native);
    type.video.height = -height;
    type.video.bitCount =
        static_cast<std::uint16_t>(av_get_bits_per_pixel(av_pix_fmt_desc_get(native)));
    if (native == AV_PIX_FMT_BGR24 && renderer->CheckMediaType(&type) == 0) {
        convert = false;
    } else {
        // RGB24 as a colour converter gives it: rows bottom-up.
        type.subtype = kMediaSubtypeRgb24;
        type.video.height = height;
        type.video.bitCount = 24;
        if (renderer->CheckMediaType(&type) != 0) return false;
        convert = true;
    }
    if (renderer->SetMediaType(&type) != 0) return false;
    connected = type;
    sample.assign(static_cast<std::size_t>(RgbStride(width)) * static_cast<std::size_t>(height), 0);
    picture = av_frame_alloc();
    videoIndex = index;
    return picture != nullptr;
}

bool MovieGraph::OpenAudio(int index) {
    if (!OpenDecoder(format, index, &audioDecoder)) return false;
    const int channels = std::min(audioDecoder->ch_layout.nb_channels, kVoiceChannelsMax);
    const int rate = audioDecoder->sample_rate;
    if (channels < 1 || rate < static_cast<int>(kAudioMinRate) ||
        rate > static_cast<int>(kAudioMaxRate)) {
        return false;
    }
    const WaveFormat wave = Pcm16WaveFormat(channels, rate);
    const std::uint16_t blockAlign = wave.blockAlign;
    ringFrames = static_cast<std::uint32_t>(rate) * kRingMilliseconds / 1000;
    voice = CreateAudioBuffer(wave, ringFrames * blockAlign);
    if (voice < 0) return false;
    voiceChannels = channels;
    voiceRate = rate;
    audioIndex = index;
    return true;
}

// The stream time now: the voice's played samples, or the microsecond clock.
std::int64_t MovieGraph::ClockLocked() const {
    if (voiceClock) {
        const std::uint64_t frames = playedFrames - voiceBaseFrames;
        return clockBase + static_cast<std::int64_t>(frames) * kUnitsPerSecond / voiceRate;
    }
    if (!running) return clockBase;
    return clockBase + (NowMicroseconds() - runStartMicros) * 10;
}

void MovieGraph::DecodeAudio(const AVPacket* packet) {
    if (avcodec_send_packet(audioDecoder, packet) < 0 && packet) return;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return;
    while (avcodec_receive_frame(audioDecoder, frame) == 0) {
        if (!resampler) {
            AVChannelLayout out;
            av_channel_layout_default(&out, voiceChannels);
            if (swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, voiceRate,
                                    &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                    frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler) < 0) {
                swr_free(&resampler);
            }
            av_channel_layout_uninit(&out);
        }
        if (resampler) {
            const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            if (capacity > 0) {
                std::vector<std::int16_t> pcm(static_cast<std::size_t>(capacity) * voiceChannels);
                std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(pcm.data())};
                const int made = swr_convert(resampler, out, capacity,
                                             const_cast<const std::uint8_t**>(frame->extended_data),
                                             frame->nb_samples);
                if (made > 0) {
                    queue.insert(queue.end(), pcm.begin(),
                                 pcm.begin() + static_cast<std::ptrdiff_t>(made) * voiceChannels);
                }
            }
        }
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

// Counts what the voice played since the last look and writes queued audio into the room
// ahead of it. Called on the graph's thread with the lock held.
void MovieGraph::FeedVoice() {
    if (voice < 0 || !voiceClock) return;
    std::uint32_t cursor = 0;
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(voiceChannels) * 2;
    if (GetAudioBufferPosition(voice, &cursor)) {
        const std::uint32_t frame = cursor / blockAlign;
        playedFrames += (frame + ringFrames - lastCursor) % ringFrames;
        lastCursor = frame;
    }
    if (playedFrames >= writtenFrames) {
        // The voice ran dry: past the end of the audio the clock goes on by microseconds;
        // before it, the clock waits for the data.
        playedFrames = writtenFrames;
        if (audioEnded && queue.empty()) {
            clockBase = ClockLocked();
            runStartMicros = NowMicroseconds();
            voiceClock = false;
            StopAudioBuffer(voice);
            return;
        }
    }
    std::uint64_t room = ringFrames - (writtenFrames - playedFrames);
    room = std::min<std::uint64_t>(room, queue.size() / voiceChannels);
    if (room == 0) return;
    const std::uint32_t offset =
        static_cast<std::uint32_t>(writtenFrames % ringFrames) * blockAlign;
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstBytes = 0, secondBytes = 0;
    const auto bytes = static_cast<std::uint32_t>(room) * blockAlign;
    if (!LockAudioBuffer(voice, offset, bytes, &first, &firstBytes, &second, &secondBytes)) return;
    auto put = [this](void* target, std::uint32_t count) {
        auto* out = static_cast<std::int16_t*>(target);
        const std::size_t samples = count / 2;
        std::copy_n(queue.begin(), samples, out);
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(samples));
    };
    put(first, firstBytes);
    if (second) put(second, secondBytes);
    UnlockAudioBuffer(voice);
    writtenFrames += room;
}

// Reads one packet: audio goes to its decoder at once, video waits in its queue for the
// picture decoder. False at the end of the data.
bool MovieGraph::ReadPacket() {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    if (av_read_frame(format, packet) < 0) {
        av_packet_free(&packet);
        if (audioDecoder) {
            std::lock_guard<std::mutex> hold(lock);
            DecodeAudio(nullptr);
            audioEnded = true;
        }
        demuxEnded = true;
        return false;
    }
    if (packet->stream_index == videoIndex) {
        videoPackets.push_back(packet);
        return true;
    }
    if (packet->stream_index == audioIndex && audioDecoder) {
        std::lock_guard<std::mutex> hold(lock);
        DecodeAudio(packet);
    }
    av_packet_free(&packet);
    return true;
}

void MovieGraph::DropVideoPackets() {
    for (AVPacket* packet : videoPackets) av_packet_free(&packet);
    videoPackets.clear();
    flushSent = false;
}

// Decodes until a picture is ready or the video ends. The lock is not held.
bool MovieGraph::TakePicture() {
    for (;;) {
        const int received = avcodec_receive_frame(videoDecoder, picture);
        if (received == 0) {
            const std::int64_t stamp = picture->best_effort_timestamp;
            const AVRational timeBase = format->streams[videoIndex]->time_base;
            if (stamp != AV_NOPTS_VALUE) {
                if (firstTime == AV_NOPTS_VALUE) firstTime = stamp;
                pictureTime = ToUnits(stamp - firstTime, timeBase);
            } else {
                pictureTime += frameTime;
            }
            return true;
        }
        if (received == AVERROR_EOF) {
            videoEnded = true;
            return false;
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            if (stopRequested || seekPending) return false;
        }
        if (!videoPackets.empty()) {
            // A packet the decoder cannot take is skipped, as a damaged frame is.
            avcodec_send_packet(videoDecoder, videoPackets.front());
            av_packet_free(&videoPackets.front());
            videoPackets.pop_front();
        } else if (demuxEnded) {
            if (flushSent) {
                videoEnded = true;
                return false;
            }
            avcodec_send_packet(videoDecoder, nullptr);
            flushSent = true;
        } else {
            ReadPacket();
        }
    }
}

// The picture as the connected type, handed to the renderer.
void MovieGraph::Render() {
    const int width = connected.video.width;
    const int height =
        connected.video.height < 0 ? -connected.video.height : connected.video.height;
    const std::int32_t stride = RgbStride(width);
    if (picture->width != width || picture->height != height) return;  // a size change: dropped
    if (convert) {
        const auto source = static_cast<AVPixelFormat>(picture->format);
        scaler =
            sws_getCachedContext(scaler, width, height, source, width, height, AV_PIX_FMT_BGR24,
                                 SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!scaler) return;
        // Bottom-up rows: the last row of the buffer first, walking upwards.
        std::uint8_t* rows[4] = {sample.data() + static_cast<std::size_t>(height - 1) * stride};
        int strides[4] = {-stride};
        sws_scale(scaler, picture->data, picture->linesize, 0, height, rows, strides);
    } else {
        for (int row = 0; row < height; ++row) {
            std::memcpy(sample.data() + static_cast<std::size_t>(row) * stride,
                        picture->data[0] + static_cast<std::ptrdiff_t>(row) * picture->linesize[0],
                        static_cast<std::size_t>(width) * 3);
        }
    }
    MediaSample media{};
    media.data = sample.data();
    media.length = static_cast<std::int64_t>(sample.size());
    media.start = pictureTime;
    media.stop = pictureTime + frameTime;
    renderer->DoRenderSample(&media);
}

// On the graph's thread with the lock held.
void MovieGraph::Seek(std::int64_t target) {
    const std::int64_t stamp =
        av_rescale_q(target, AVRational{1, static_cast<int>(kUnitsPerSecond)},
                     format->streams[videoIndex]->time_base) +
        (firstTime == AV_NOPTS_VALUE ? 0 : firstTime);
    av_seek_frame(format, videoIndex, stamp, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(videoDecoder);
    DropVideoPackets();
    if (audioDecoder) avcodec_flush_buffers(audioDecoder);
    if (resampler) swr_init(resampler);
    pictureReady = false;
    videoEnded = false;
    demuxEnded = false;
    audioEnded = false;
    queue.clear();
    clockBase = target;
    runStartMicros = NowMicroseconds();
    if (voice >= 0) {
        StopAudioBuffer(voice);
        SetAudioBufferPosition(voice, 0);
        void* first = nullptr;
        void* second = nullptr;
        std::uint32_t firstBytes = 0, secondBytes = 0;
        const std::uint32_t bytes = ringFrames * static_cast<std::uint32_t>(voiceChannels) * 2;
        if (LockAudioBuffer(voice, 0, bytes, &first, &firstBytes, &second, &secondBytes)) {
            std::memset(first, 0, firstBytes);
            UnlockAudioBuffer(voice);
        }
        writtenFrames = playedFrames = voiceBaseFrames = 0;
        lastCursor = 0;
        voiceClock = true;
        if (running) PlayAudioBuffer(voice, true);
    }
    // Pictures before the target are decoded but not shown.
    seekPending = false;
}

void MovieGraph::Stream() {
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            if (stopRequested) return;
            if (seekPending) Seek(seekTarget);
            FeedVoice();
            if (!running) {
                ++idleWaits;
                wake.wait_for(hold, std::chrono::milliseconds(20));
                continue;
            }
        }
        if (!pictureReady && !videoEnded) {
            pictureReady = TakePicture();
            continue;
        }
        // Keep the audio queue filled while the picture waits.
        bool audioWanted = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            audioWanted = audioDecoder && !demuxEnded &&
                          queue.size() / voiceChannels <
                              kQueueFramesLimitSeconds * static_cast<std::size_t>(voiceRate);
        }
        std::int64_t now = 0;
        {
            std::lock_guard<std::mutex> hold(lock);
            now = ClockLocked();
        }
        if (pictureReady && now >= pictureTime) {
            Render();
            pictureReady = false;
            continue;
        }
        if (audioWanted) {
            ReadPacket();
            continue;
        }
        std::unique_lock<std::mutex> hold(lock);
        ++idleWaits;
        wake.wait_for(hold, std::chrono::milliseconds(1));
    }
}

MovieGraph* CreateMovieGraph() {
    return new (std::nothrow) MovieGraph;
}

bool AddMovieRenderer(MovieGraph* graph, MediaRendererFilter* renderer) {
    if (graph->renderer || !renderer) return false;
    graph->renderer = renderer;
    return true;
}

bool RenderMovieFile(MovieGraph* graph, const char* hostPath, bool withAudio) {
    if (!graph->renderer || graph->format || graph->thread.joinable()) return false;
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_open_input(&graph->format, hostPath, nullptr, nullptr) < 0) {
        graph->format = nullptr;  // freed by the failed open
        return false;
    }
    if (avformat_find_stream_info(graph->format, nullptr) < 0) return false;
    const int video = av_find_best_stream(graph->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0 || !graph->OpenVideo(video)) return false;
    // The first audio stream, not the best: that is the one a graph renders.
    for (unsigned i = 0; withAudio && i < graph->format->nb_streams; ++i) {
        if (graph->format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (!graph->OpenAudio(static_cast<int>(i))) avcodec_free_context(&graph->audioDecoder);
        break;
    }
    const AVFormatContext* format = graph->format;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        graph->duration = format->duration * (kUnitsPerSecond / AV_TIME_BASE);
    } else {
        const AVStream* stream = format->streams[video];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            graph->duration = ToUnits(stream->duration, stream->time_base);
    }
    graph->voiceClock = graph->voice >= 0;
    graph->thread = std::thread([graph] { graph->Stream(); });
    return true;
}

bool RunMovieGraph(MovieGraph* graph) {
    if (!graph->format) return false;
    {
        std::lock_guard<std::mutex> hold(graph->lock);
        if (!graph->running) {
            graph->running = true;
            graph->runStartMicros = NowMicroseconds();
            if (graph->voiceClock) PlayAudioBuffer(graph->voice, true);
        }
    }
    graph->wake.notify_all();
    return true;
}

bool PauseMovieGraph(MovieGraph* graph) {
    if (!graph->format) return false;
    std::lock_guard<std::mutex> hold(graph->lock);
    if (graph->running) {
        if (graph->voiceClock) {
            StopAudioBuffer(graph->voice);
        } else {
            graph->clockBase = graph->ClockLocked();
        }
        graph->running = false;
    }
    return true;
}

std::int64_t MovieGraphDuration(MovieGraph* graph) {
    return graph->duration;
}

std::int64_t MovieGraphStopPosition(MovieGraph* graph) {
    return graph->duration;
}

std::int64_t MovieGraphPosition(MovieGraph* graph) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const std::int64_t now = graph->seekPending ? graph->seekTarget : graph->ClockLocked();
    return std::clamp<std::int64_t>(now, 0, graph->duration);
}

bool SetMovieGraphPosition(MovieGraph* graph, std::int64_t position) {
    if (!graph->format) return false;
    {
        std::lock_guard<std::mutex> hold(graph->lock);
        graph->seekTarget = std::clamp<std::int64_t>(position, 0, graph->duration);
        graph->seekPending = true;
    }
    graph->wake.notify_all();
    return true;
}

void ReleaseMovieGraph(MovieGraph* graph) {
    delete graph;
}

std::uint64_t MovieGraphIdleWaits(MovieGraph* graph) {
    std::lock_guard<std::mutex> hold(graph->lock);
    return graph->idleWaits;
}

void SetMovieGraphClock(std::int64_t (*clock)()) {
    g_graphClock.store(clock, std::memory_order_release);
}

}  // namespace platform
