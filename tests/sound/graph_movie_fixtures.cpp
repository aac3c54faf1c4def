// Graph movie fixtures: every picture has its own pattern, so a frame handed to the renderer
// names the picture it came from.
#include "tests/sound/graph_movie_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>

namespace movietest {

namespace {

// Sample rate of the audio stream and the denominator of its time base, so audio pts count
// samples.
constexpr int kAudioRate = 22050;

// Owns the codec context, freed on every return path; the stream belongs to the format context and
// goes with it.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Sends one frame, or a flush when frame is null, then writes every packet now ready, with
// timestamps moved from the codec's time base to the stream's.
bool Drain(AVFormatContext* format, Encoder& encoder, const AVFrame* frame) {
    if (avcodec_send_frame(encoder.context, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (avcodec_receive_packet(encoder.context, packet) == 0) {
        // Every picture lasts one frame time, so the container's duration counts the last one.
        if (packet->duration == 0 && encoder.context->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // Once a write fails, later packets are still received, which empties the encoder, but are
        // no longer written.
        ok = ok && av_interleaved_write_frame(format, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

// The global-header flag must be set before the codec opens, and the stream takes the time base
// and parameters only after, when the context holds their final values.
bool OpenEncoder(AVFormatContext* format, const AVCodec* codec, Encoder& encoder,
                 void (*configure)(AVCodecContext*, const GraphMovieOptions&),
                 const GraphMovieOptions& options) {
    if (!codec) return false;
    encoder.stream = avformat_new_stream(format, nullptr);
    encoder.context = avcodec_alloc_context3(codec);
    if (!encoder.stream || !encoder.context) return false;
    configure(encoder.context, options);
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.context, codec, nullptr) < 0) return false;
    encoder.stream->time_base = encoder.context->time_base;
    return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context) >= 0;
}

// Time base 1 / fps makes a frame's pts its index; a GOP of 1 makes every frame a key frame.
void ConfigureVideo(AVCodecContext* context, const GraphMovieOptions& options) {
    context->width = options.width;
    context->height = options.height;
    // FFV1 gets 4 bytes a pixel with a zero fourth byte, raw video the 3 bytes of the picture
    // itself.
    context->pix_fmt = options.rawVideo ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
    context->time_base = AVRational{1, options.framesPerSecond};
    context->framerate = AVRational{options.framesPerSecond, 1};
    context->gop_size = 1;
}

void ConfigureAudio(AVCodecContext* context, const GraphMovieOptions&) {
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    context->sample_rate = kAudioRate;
    av_channel_layout_default(&context->ch_layout, 2);
    context->time_base = AVRational{1, kAudioRate};
}

}  // namespace

// Each channel is a different linear function of x, y and k, cut to 8 bits: pixel (0, 0) of
// picture 1 is 13, 29, 50.
std::vector<std::uint8_t> GraphMoviePicture(int width, int height, int k) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rows[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<std::uint8_t>(x * 7 + k * 13);
            pixel[1] = static_cast<std::uint8_t>(y * 5 + k * 29);
            pixel[2] = static_cast<std::uint8_t>(x + y + k * 50);
        }
    }
    return rows;
}

// Order: output context from the container name, video and optional audio encoders, file, header,
// all pictures, all audio, flushes, trailer, close.
bool WriteGraphMovie(const std::string& hostPath, const GraphMovieOptions& options) {
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, options.container, hostPath.c_str()) < 0)
        return false;
    Encoder video, audio;
    const AVCodec* videoCodec =
        avcodec_find_encoder(options.rawVideo ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_FFV1);
    bool ok = OpenEncoder(format, videoCodec, video, ConfigureVideo, options);
    if (ok && options.withAudio)
        ok = OpenEncoder(format, avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE), audio, ConfigureAudio,
                         options);
    ok = ok && avio_open(&format->pb, hostPath.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    for (int k = 0; ok && k < options.frames; ++k) {
        // Unref drops the previous frame's buffers and settings before the new ones are allocated.
        av_frame_unref(frame);
        frame->format = video.context->pix_fmt;
        frame->width = options.width;
        frame->height = options.height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok) break;
        const std::vector<std::uint8_t> picture =
            GraphMoviePicture(options.width, options.height, k);
        const int bytesPerPixel = options.rawVideo ? 3 : 4;
        for (int y = 0; y < options.height; ++y) {
            for (int x = 0; x < options.width; ++x) {
                // Rows are addressed by linesize, which may exceed width times bytes per pixel.
                std::uint8_t* out = frame->data[0] + y * frame->linesize[0] + x * bytesPerPixel;
                const std::uint8_t* in =
                    &picture[(static_cast<std::size_t>(y) * options.width + x) * 3];
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (bytesPerPixel == 4) out[3] = 0;
            }
        }
        frame->pts = k;
        ok = Drain(format, video, frame);
    }
    // Audio is written after all video; the interleaving writer orders packets of the two streams
    // by time.
    if (ok && options.withAudio) {
        // A 441 Hz tone as long as the pictures.
        const int total = kAudioRate * options.frames / options.framesPerSecond;
        const int chunk = 1024;
        for (int start = 0; ok && start < total; start += chunk) {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = kAudioRate;
            av_channel_layout_default(&frame->ch_layout, 2);
            frame->nb_samples = std::min(chunk, total - start);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok) break;
            auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i) {
                const auto value = static_cast<std::int16_t>(
                    8000 * std::sin(2 * M_PI * 441.0 * (start + i) / kAudioRate));
                samples[2 * i] = samples[2 * i + 1] = value;
            }
            // In the 1 / 22050 time base a chunk's pts is its first sample's index.
            frame->pts = start;
            ok = Drain(format, audio, frame);
        }
    }
    av_frame_free(&frame);
    // Flushes run only if everything before succeeded, since a failed step leaves ok false.
    ok = ok && Drain(format, video, nullptr);
    if (ok && options.withAudio) ok = Drain(format, audio, nullptr);
    ok = ok && av_write_trailer(format) >= 0;
    // The file is closed only if it was opened.
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

}  // namespace movietest
