// The media graph on FFmpeg: the source filter behind an AVIOContext, the MPEG-audio demuxer
// (only when its probe is the one that accepts the data), libavcodec, and libswresample to
// interleaved signed 16-bit at the stream's first channel count and rate.
#include "platform/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Size of the buffer handed to avio_alloc_context; FFmpeg owns it from then on and may replace it,
// which is why the destructor frees io->buffer rather than the first pointer.
constexpr int kIoBufferBytes = 32768;
// At most the first 1 << 20 bytes of the source are read for the probe.
constexpr std::int64_t kProbeBytes = 1 << 20;
// A decoder with more channels than this makes RenderMediaSource fail.
constexpr int kMaxChannels = 8;

}  // namespace

// Built by CreateMediaGraph, given one source and one transform, set up by RenderMediaSource, run
// on its own thread by RunMediaGraph, waited on with WaitMediaGraph and destroyed by
// ReleaseMediaGraph. The source and transform are not freed here.
class MediaGraph {
public:
    // Joins the thread before freeing anything it uses; the null-tolerant frees also cover a setup
    // that failed part-way.
    ~MediaGraph() {
        Stop();
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        if (format) avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // Only a request: Stream checks the flag between packets and between frames, so the join waits
    // for the current step.
    void Stop() {
        stopRequested = true;
        if (thread.joinable()) thread.join();
    }

    // Records the final event under the lock and wakes WaitMediaGraph.
    void Finish(int event) {
        std::lock_guard<std::mutex> hold(lock);
        completion = event;
        completed.notify_all();
    }

    void Stream();
    bool Deliver(const AVFrame* frame);
    bool Resampler(const AVFrame* frame);

    MediaSourceFilter* source = nullptr;
    MediaTransformFilter* transform = nullptr;
    // Advanced by ReadPacket and moved by SeekSource.
    std::int64_t position = 0;  // the demuxer's read position in the source
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    // The input layout, sample format and rate the current resampler was built for; Resampler
    // compares each frame with them.
    AVChannelLayout resamplerInput{};
    int resamplerFormat = -1;
    int resamplerRate = 0;
    int streamIndex = -1;
    // Set by RenderMediaSource: 16-bit PCM at the decoder's channel count and rate.
    MediaType output{};
    // Reused output buffer, resized for each frame.
    std::vector<std::uint8_t> pcm;

    std::thread thread;
    std::atomic<bool> stopRequested{false};
    std::mutex lock;
    std::condition_variable completed;
    // kMediaEventNone until Stream ends; written only under the lock.
    int completion = kMediaEventNone;
};

namespace {

// AVIO read callback: it reads at the graph's own position, so a seek only has to move that. A
// negative source result becomes EIO, zero becomes end of file.
int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* graph = static_cast<MediaGraph*>(opaque);
    const std::int64_t got = graph->source->ReadAt(graph->position, buffer, size);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    graph->position += got;
    return static_cast<int>(got);
}

// AVIO seek callback; AVSEEK_SIZE answers the length, and a target outside 0..length fails without
// moving.
std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
    auto* graph = static_cast<MediaGraph*>(opaque);
    const std::int64_t length = graph->source->Length();
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return length;
        case SEEK_SET:
            break;
        // Position 1000 with offset -200 gives 800.
        case SEEK_CUR:
            offset += graph->position;
            break;
        case SEEK_END:
            offset += length;
            break;
        default:
            return -1;
    }
    if (offset < 0 || offset > length) return -1;
    graph->position = offset;
    return offset;
}

// Whether FFmpeg's probe picks the MPEG-audio demuxer. As FFmpeg's own opening does, the probe
// starts small and doubles while no demuxer is sure (up to 1 MB).
bool ProbesAsMpegAudio(MediaSourceFilter* source, const AVInputFormat* mpegAudio) {
    // Reads up to kProbeBytes from offset 0, stopping early on a short read or an error; got
    // counts the bytes that arrived.
    std::int64_t size = source->Length();
    if (size <= 0) return false;
    if (size > kProbeBytes) size = kProbeBytes;
    std::vector<std::uint8_t> start(static_cast<std::size_t>(size));
    std::int64_t got = 0;
    while (got < size) {
        const std::int64_t n = source->ReadAt(got, start.data() + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    const AVInputFormat* best = nullptr;
    // Windows of 2048, 4096 and so on, each capped at got, until a format scores above
    // AVPROBE_SCORE_RETRY or all of got has been offered; got = 5000 tries 2048, 4096, then 5000
    // and stops.
    for (std::int64_t probed = 2048;; probed *= 2) {
        // Each pass gets the zeroed padding the probe may read past its bytes.
        const auto bytes = static_cast<std::size_t>(std::min(probed, got));
        std::vector<std::uint8_t> window(bytes + AVPROBE_PADDING_SIZE, 0);
        std::memcpy(window.data(), start.data(), bytes);
        AVProbeData probe{};
        probe.filename = "";
        probe.buf = window.data();
        probe.buf_size = static_cast<int>(bytes);
        int score = 0;
        best = av_probe_input_format3(&probe, 1, &score);
        if ((best && score > AVPROBE_SCORE_RETRY) || probed >= got) break;
    }
    // Any other winner, or none, rejects the data even if the MPEG-audio demuxer might parse it.
    return best == mpegAudio;
}

}  // namespace

// The decoder's output format for the resampler: set up again whenever a frame differs.
bool MediaGraph::Resampler(const AVFrame* frame) {
    // A frame that matches the current resampler's input reuses it.
    if (resampler && frame->format == resamplerFormat && frame->sample_rate == resamplerRate &&
        av_channel_layout_compare(&frame->ch_layout, &resamplerInput) == 0)
        return true;
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerInput);
    AVChannelLayout out;
    // The output layout is the default for the fixed channel count, so every frame converts to the
    // format the transform accepted, whatever its own layout.
    av_channel_layout_default(&out, output.wave.channels);
    AVChannelLayout inLayout{};
    av_channel_layout_copy(&inLayout, &frame->ch_layout);
    // Each step runs only if the one before succeeded; resamplerInput is copied last, so it
    // describes a frame only once the context is ready.
    const bool ready = frame->ch_layout.nb_channels >= 1 &&
                       swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16,
                                           static_cast<int>(output.wave.samplesPerSecond),
                                           &inLayout, static_cast<AVSampleFormat>(frame->format),
                                           frame->sample_rate, 0, nullptr) == 0 &&
                       swr_init(resampler) == 0 &&
                       av_channel_layout_copy(&resamplerInput, &frame->ch_layout) == 0;
    av_channel_layout_uninit(&out);
    av_channel_layout_uninit(&inLayout);
    // The resampler is left null, so the next frame builds a new one.
    if (!ready) {
        swr_free(&resampler);
        return false;
    }
    resamplerFormat = frame->format;
    resamplerRate = frame->sample_rate;
    return true;
}

// Converts one decoded frame (null: the resampler's tail) and hands it to the transform.
bool MediaGraph::Deliver(const AVFrame* frame) {
    // A null frame flushes; with no resampler nothing is buffered and it succeeds.
    if (frame && !Resampler(frame)) return false;
    if (!resampler) return true;
    const int inSamples = frame ? frame->nb_samples : 0;
    // The most output samples this input can give, counting what the resampler already holds.
    const int capacity = swr_get_out_samples(resampler, inSamples);
    if (capacity <= 0) return true;
    // Bytes per sample frame across all channels, e.g. 4 for stereo 16-bit.
    const std::size_t frameBytes = output.wave.blockAlign;
    pcm.resize(static_cast<std::size_t>(capacity) * frameBytes);
    std::uint8_t* out[1] = {pcm.data()};
    const int produced = swr_convert(
        resampler, out, capacity,
        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inSamples);
    if (produced < 0) return false;
    if (produced == 0) return true;
    const AVRational timeBase = format->streams[streamIndex]->time_base;
    // A frame without a timestamp, and the flush, start at 0.
    const std::int64_t pts = frame && frame->pts != AV_NOPTS_VALUE ? frame->pts : 0;
    MediaSample sample{};
    sample.data = pcm.data();
    sample.length = static_cast<std::int64_t>(produced) * static_cast<std::int64_t>(frameBytes);
    // Times in 100-nanosecond units; 1152 samples at 44100 Hz last 1152 * 10000000 / 44100 =
    // 261224 units.
    sample.start = av_rescale_q(pts, timeBase, AVRational{1, 10000000});
    sample.stop = sample.start + static_cast<std::int64_t>(produced) * 10000000 /
                                     static_cast<std::int64_t>(output.wave.samplesPerSecond);
    // Any nonzero result from the transform aborts the stream.
    return transform->Receive(sample) == 0;
}

// Runs on the graph's thread: reads packets, feeds the decoder and takes every ready frame after
// each one; at end of file it drains the decoder and flushes the resampler. It always ends in
// Finish, with ErrorAbort on a failure and Complete otherwise, including after a stop request.
void MediaGraph::Stream() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int event = kMediaEventComplete;
    bool draining = false;
    if (!packet || !frame) event = kMediaEventErrorAbort;
    while (event == kMediaEventComplete && !stopRequested) {
        if (!draining) {
            const int read = av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                draining = true;
                // The null packet puts the decoder in drain mode; later receives return the
                // remaining frames, then AVERROR_EOF.
                avcodec_send_packet(decoder, nullptr);
            } else if (read < 0) {
                event = kMediaEventErrorAbort;
                break;
            } else {
                // A packet the decoder cannot take is skipped, as a damaged frame is.
                if (packet->stream_index == streamIndex) avcodec_send_packet(decoder, packet);
                // Packets of other streams never reach the decoder; each packet's data is released
                // before the next read.
                av_packet_unref(packet);
            }
        }
        int received;
        // Stops at EAGAIN when the decoder wants more input, or at AVERROR_EOF after draining.
        while ((received = avcodec_receive_frame(decoder, frame)) == 0) {
            const bool delivered = Deliver(frame);
            av_frame_unref(frame);
            if (!delivered) {
                event = kMediaEventErrorAbort;
                break;
            }
            if (stopRequested) break;
        }
        // Draining ends with the decoder's end, or with anything else it says.
        if (draining) {
            // The resampler's tail is flushed only when the decoder ended cleanly and nothing has
            // failed.
            if (received == AVERROR_EOF && event == kMediaEventComplete && !Deliver(nullptr))
                event = kMediaEventErrorAbort;
            break;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    Finish(event);
}

// Null when allocation fails; the caller holds it until ReleaseMediaGraph.
MediaGraph* CreateMediaGraph() {
    return new (std::nothrow) MediaGraph;
}

// One source only: a second call fails and keeps the first.
bool AddMediaSource(MediaGraph* graph, MediaSourceFilter* source) {
    if (graph->source) return false;
    graph->source = source;
    return true;
}

bool AddMediaTransform(MediaGraph* graph, MediaTransformFilter* transform) {
    if (graph->transform) return false;
    graph->transform = transform;
    return true;
}

// Builds the chain once, failing if a filter is missing or it already ran; a failure leaves the
// partly built state for the destructor. It ends by offering 16-bit PCM to the transform and
// connecting it.
bool RenderMediaSource(MediaGraph* graph) {
    if (!graph->source || !graph->transform || graph->format) return false;
    // Silences FFmpeg's logging for the whole process.
    av_log_set_level(AV_LOG_QUIET);
    const AVInputFormat* mpegAudio = av_find_input_format("mp3");
    if (!mpegAudio || !ProbesAsMpegAudio(graph->source, mpegAudio)) return false;

    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (!ioBuffer) return false;
    graph->io =
        avio_alloc_context(ioBuffer, kIoBufferBytes, 0, graph, ReadPacket, nullptr, SeekSource);
    if (!graph->io) {
        av_free(ioBuffer);
        return false;
    }
    graph->format = avformat_alloc_context();
    if (!graph->format) return false;
    graph->format->pb = graph->io;
    graph->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Back to offset 0 so the demuxer's first read starts at the beginning.
    graph->position = 0;
    if (avformat_open_input(&graph->format, "", mpegAudio, nullptr) < 0) {
        graph->format = nullptr;  // freed by the failed open
        return false;
    }
    if (avformat_find_stream_info(graph->format, nullptr) < 0) return false;
    graph->streamIndex = av_find_best_stream(graph->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (graph->streamIndex < 0) return false;
    const AVCodecParameters* parameters = graph->format->streams[graph->streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return false;
    graph->decoder = avcodec_alloc_context3(codec);
    if (!graph->decoder || avcodec_parameters_to_context(graph->decoder, parameters) < 0)
        return false;
    // One decoding thread: the graph's own.
    graph->decoder->thread_count = 1;
    if (avcodec_open2(graph->decoder, codec, nullptr) < 0) return false;
    const int channels = graph->decoder->ch_layout.nb_channels;
    const int rate = graph->decoder->sample_rate;
    // Rates above 384000, or channel counts outside 1..8, fail before any type is offered.
    if (channels < 1 || channels > kMaxChannels || rate < 1 || rate > 384000) return false;

    MediaType& type = graph->output;
    type.majorType = kMediaTypeAudio;
    type.subtype = kMediaSubtypePcm;
    type.formatType = kFormatWaveFormatEx;
    type.wave = Pcm16WaveFormat(channels, rate);
    // The transform may refuse the type; Connect is called only after it accepts.
    if (graph->transform->CheckInputType(&type) != 0) return false;
    graph->transform->Connect(type);
    return true;
}

// Refused until RenderMediaSource has made a decoder, and while a thread is still joinable.
bool RunMediaGraph(MediaGraph* graph) {
    if (!graph->decoder || graph->thread.joinable()) return false;
    graph->stopRequested = false;
    graph->thread = std::thread([graph] { graph->Stream(); });
    return true;
}

// Waits at most the given time; returns kMediaEventNone while the stream still runs, or its final
// event.
int WaitMediaGraph(MediaGraph* graph, std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(graph->lock);
    graph->completed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                              [graph] { return graph->completion != kMediaEventNone; });
    return graph->completion;
}

// Deleting stops and joins the thread first, through the destructor.
void ReleaseMediaGraph(MediaGraph* graph) {
    delete graph;
}

}  // namespace platform
