/*
 * Builds test inputs and reference outputs for the sound tests. It makes synthetic tones,
 * little-endian RIFF/WAVE files assembled from chunks, and encoded streams from libavcodec, LAME
 * and libvorbis. It also decodes reference PCM with libavcodec, mpg123, libavformat and
 * vorbisfile, and runs the program's own converter over memory streams (ConvertAll, ReadAll).
 * Encoded ties an encoder to its decoder: EncodeAvcodec stores the block align and an 18-byte-plus
 * fmt body, and DecodeAvcodec reads the bits and extradata back out of that body. Every library
 * failure that is checked throws std::runtime_error through Check, so a broken fixture stops the
 * test instead of yielding empty data.
 */
#include "tests/sound/sound_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "system/alloc.h"
#include "system/files/memory_stream.h"

namespace soundtest {

// Interleaved frames x channels samples. Channel c carries a sine at 330 + 110c Hz with amplitude
// 9000, a 1870 Hz sine with amplitude 5000 and phase c, and noise in -400..400. The same seed
// always gives the same samples.
std::vector<std::int16_t> MakeTone(int frames, int channels, int rate, unsigned seed) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * channels);
    // Unsigned arithmetic wraps, so any seed is mixed into a starting state; seed 0 starts at 1.
    unsigned noise = seed * 2654435761u + 1;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Each sample advances the generator, and (noise >> 16) % 801 - 400 keeps the noise
            // within -400..400.
            noise = noise * 1103515245u + 12345u;
            const double t = static_cast<double>(i) / rate;
            // The peak is at most 9000 + 5000 + 400 = 14400, so the cast to int16 never wraps.
            const double value = 9000 * std::sin(2 * M_PI * (330 + 110 * c) * t) +
                                 5000 * std::sin(2 * M_PI * 1870 * t + c) +
                                 static_cast<int>((noise >> 16) % 801) - 400;
            out[static_cast<std::size_t>(i) * channels + c] = static_cast<std::int16_t>(value);
        }
    }
    return out;
}

// Each sample becomes two little-endian bytes; -2 becomes 0xFE 0xFF.
Bytes ToBytes(const std::vector<std::int16_t>& samples) {
    Bytes out;
    for (std::int16_t s : samples) PutLe16(out, static_cast<std::uint16_t>(s));
    return out;
}

void Append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}
// Only the low 16 bits are kept, low byte first; PutLe32 writes the two halves in the same order.
void PutLe16(Bytes& to, std::uint32_t value) {
    to.push_back(static_cast<std::uint8_t>(value));
    to.push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutLe32(Bytes& to, std::uint32_t value) {
    PutLe16(to, value);
    PutLe16(to, value >> 16);
}

// The first 16 bytes are the plain PCM layout. withExtraSize adds the extra-size field and the
// extra bytes, giving 18 or more bytes; DecodeAvcodec relies on bits sitting at offset 14 and
// extra starting at 18.
Bytes FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
              std::uint32_t averageBytes, std::uint16_t blockAlign, std::uint16_t bits,
              bool withExtraSize, const Bytes& extra) {
    Bytes body;
    PutLe16(body, tag);
    PutLe16(body, channels);
    PutLe32(body, rate);
    PutLe32(body, averageBytes);
    PutLe16(body, blockAlign);
    PutLe16(body, bits);
    if (withExtraSize) {
        PutLe16(body, static_cast<std::uint32_t>(extra.size()));
        Append(body, extra);
    }
    return body;
}

// A negative sizeOverride writes the real body size. Any other value is written as given while the
// body stays unchanged, which lets tests build chunks whose header lies about their length.
Bytes MakeRiff(const std::vector<Chunk>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Chunk& chunk : chunks) {
        body.insert(body.end(), chunk.id.begin(), chunk.id.end());
        PutLe32(body, chunk.sizeOverride >= 0 ? static_cast<std::uint32_t>(chunk.sizeOverride)
                                              : static_cast<std::uint32_t>(chunk.body.size()));
        Append(body, chunk.body);
        // The pad follows the real body length, not the override, and it is not counted in the
        // chunk's size.
        if (chunk.body.size() & 1) body.push_back(0);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after its 8-byte header. With an 18-byte fmt and 4000 bytes
    // of data it is 4 + 8 + 18 + 8 + 4000 = 4038.
    PutLe32(out, static_cast<std::uint32_t>(body.size()));
    Append(out, body);
    return out;
}

Bytes PcmWav(const Bytes& pcm, int channels, int rate, int bits) {
    // Block align is channels x bits / 8, for example 2 x 16 / 8 = 4, and the average rate becomes
    // 44100 x 4 = 176400.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return MakeRiff(
        {{"fmt ", FmtBody(1, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate),
                          static_cast<std::uint32_t>(rate) * align, align,
                          static_cast<std::uint16_t>(bits))},
         {"data", pcm}});
}

namespace {

void Check(bool ok, const char* what) {
    // The message names the failing step, so a fixture failure shows where it stopped.
    if (!ok) throw std::runtime_error(what);
}

// Interleaved 16-bit bytes from a decoded frame, planar or packed, 16-bit or float.
void AppendFrame(Bytes& out, const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Planar formats keep one plane per channel, indexed by frame; packed formats keep one
            // interleaved plane, indexed i x channels + c.
            const int plane = planar ? c : 0;
            const int index = planar ? i : i * channels + c;
            int value;
            if (packed == AV_SAMPLE_FMT_S16) {
                value = reinterpret_cast<const std::int16_t*>(frame->extended_data[plane])[index];
            } else {
                // Only 16-bit and float samples (packed or planar) are converted; any other format
                // throws.
                Check(packed == AV_SAMPLE_FMT_FLT, "unexpected sample format");
                const float f = reinterpret_cast<const float*>(frame->extended_data[plane])[index];
                value = static_cast<int>(lrintf(f * 32768.0f));
                // Floats scale by 32768 and are clamped, so 1.0 becomes 32767 and -1.0 becomes
                // -32768.
                value = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
            }
            PutLe16(out, static_cast<std::uint16_t>(value));
        }
    }
}

void ReceiveAll(AVCodecContext* context, Bytes& out) {
    AVFrame* frame = av_frame_alloc();
    // Any nonzero return (need more input, end, or error) stops the drain, so a call collects only
    // the frames ready now.
    while (avcodec_receive_frame(context, frame) == 0) {
        AppendFrame(out, frame);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

}  // namespace

Encoded EncodeAvcodec(const char* encoder, std::uint16_t tag, const std::vector<std::int16_t>& pcm,
                      int channels, int rate, int blockSize) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    Check(codec, "encoder");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The first sample format the encoder lists is used, and the frame buffers are filled as
    // int16.
    context->sample_fmt = codec->sample_fmts[0];
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    // The private block_size option is set only when the caller asks for a size.
    if (blockSize > 0) av_opt_set_int(context->priv_data, "block_size", blockSize, 0);
    Check(avcodec_open2(context, codec, nullptr) == 0, "open encoder");
    // A frame_size of 0 means the encoder takes any frame length, so 1024 is used.
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    const int frames = static_cast<int>(pcm.size()) / channels;
    Encoded encoded;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const bool planar = av_sample_fmt_is_planar(context->sample_fmt);
    // Whole frames are sent, so the last one is zero-padded: 2500 frames at 1024 gives 3 frames,
    // the last holding 452 frames of silence.
    for (int start = 0; start < frames; start += frameSize) {
        frame->nb_samples = frameSize;
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        Check(av_frame_get_buffer(frame, 0) == 0, "frame");
        for (int i = 0; i < frameSize; ++i) {
            for (int c = 0; c < channels; ++c) {
                const int at = start + i;
                const std::int16_t s =
                    at < frames ? pcm[static_cast<std::size_t>(at) * channels + c] : 0;
                if (planar)
                    reinterpret_cast<std::int16_t*>(frame->extended_data[c])[i] = s;
                else
                    reinterpret_cast<std::int16_t*>(frame->data[0])[i * channels + c] = s;
            }
        }
        Check(avcodec_send_frame(context, frame) == 0, "send frame");
        av_frame_unref(frame);
        while (avcodec_receive_packet(context, packet) == 0) {
            encoded.data.insert(encoded.data.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    }
    // A null frame starts draining; the loop below collects the packets still held by the encoder.
    avcodec_send_frame(context, nullptr);
    while (avcodec_receive_packet(context, packet) == 0) {
        encoded.data.insert(encoded.data.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    // With no block align from the encoder, channels is stored instead; DecodeAvcodec treats that
    // equality as a cue to send 1024 blocks per packet.
    encoded.blockAlign = context->block_align > 0 ? context->block_align : channels;
    const Bytes extra(context->extradata, context->extradata + context->extradata_size);
    // Without a coded sample size the fmt says 8 bits; DecodeAvcodec hands this value back to the
    // decoder.
    const int bits = context->bits_per_coded_sample > 0 ? context->bits_per_coded_sample : 8;
    encoded.fmt =
        FmtBody(tag, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate),
                static_cast<std::uint32_t>(rate * encoded.blockAlign / frameSize),
                static_cast<std::uint16_t>(encoded.blockAlign), static_cast<std::uint16_t>(bits),
                true, extra);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return encoded;
}

// Rebuilds the decoder setup from Encoded alone: the bits come from the fmt body at offset 14, and
// extradata is everything past its first 18 bytes.
Bytes DecodeAvcodec(const char* decoder, const Encoded& encoded, int channels, int rate) {
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder);
    Check(codec, "decoder");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->block_align = encoded.blockAlign;
    context->bits_per_coded_sample = platform::ReadLe16(encoded.fmt.data() + 14);
    // An 18-byte fmt carries no extra; a 50-byte one gives 32 bytes of extradata.
    const std::size_t extra = encoded.fmt.size() > 18 ? encoded.fmt.size() - 18 : 0;
    if (extra > 0) {
        // libavcodec expects extradata to be zeroed and padded by AV_INPUT_BUFFER_PADDING_SIZE,
        // and it frees the buffer in avcodec_free_context.
        context->extradata =
            static_cast<std::uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, encoded.fmt.data() + 18, extra);
        context->extradata_size = static_cast<int>(extra);
    }
    Check(avcodec_open2(context, codec, nullptr) == 0, "open decoder");
    Bytes out;
    AVPacket* packet = av_packet_alloc();
    // Packets are one block each, or 1024 blocks when the block align only equals the channel
    // count.
    const std::size_t step =
        static_cast<std::size_t>(encoded.blockAlign) * (encoded.blockAlign == channels ? 1024 : 1);
    // The loop runs only while a whole block remains, so a tail shorter than one block is never
    // sent; the last packet may be shorter than step.
    for (std::size_t at = 0; at + encoded.blockAlign <= encoded.data.size(); at += step) {
        const std::size_t size = std::min(step, encoded.data.size() - at);
        Check(av_new_packet(packet, static_cast<int>(size)) == 0, "packet");
        std::memcpy(packet->data, encoded.data.data() + at, size);
        Check(avcodec_send_packet(context, packet) == 0, "send packet");
        av_packet_unref(packet);
        ReceiveAll(context, out);
    }
    // A null packet puts the decoder into draining, and the next ReceiveAll gathers what it still
    // held.
    avcodec_send_packet(context, nullptr);
    ReceiveAll(context, out);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

// Constant bitrate at kbps, or VBR at quality 4. With infoFrame set, LAME reserves a first frame
// that is overwritten after the flush; frameCount receives LAME's count of frames.
Bytes EncodeLame(const std::vector<std::int16_t>& pcm, const LameOptions& options,
                 int* frameCount) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, options.rate);
    lame_set_out_samplerate(lame, options.rate);
    lame_set_num_channels(lame, options.channels);
    lame_set_mode(lame, options.channels == 1 ? MONO : JOINT_STEREO);
    if (options.vbr) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, 4);
    } else {
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, options.kbps);
    }
    lame_set_bWriteVbrTag(lame, options.infoFrame ? 1 : 0);
    lame_set_quality(lame, 7);
    Check(lame_init_params(lame) >= 0, "lame parameters");
    const int frames = static_cast<int>(pcm.size()) / options.channels;
    // The buffer holds 1.25 bytes per frame plus 7200 bytes plus room for the flush; 44100 frames
    // gives 55125 + 7200 + 16384 = 78709 bytes.
    Bytes out(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 2 * 8192);
    int written;
    if (options.channels == 2) {
        written = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data()), frames,
                                                 out.data(), static_cast<int>(out.size()));
    } else {
        // Mono passes only a left channel; the right channel is null.
        written = lame_encode_buffer(lame, pcm.data(), nullptr, frames, out.data(),
                                     static_cast<int>(out.size()));
    }
    Check(written >= 0, "lame encode");
    // The flush writes after the bytes already encoded, into the space that remains.
    const int flushed =
        lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    Check(flushed >= 0, "lame flush");
    out.resize(static_cast<std::size_t>(written + flushed));
    if (options.infoFrame) {
        // The first frame was a placeholder for the info frame.
        std::uint8_t tag[2880];
        const std::size_t size = lame_get_lametag_frame(lame, tag, sizeof tag);
        // The tag is copied over the start of the stream only when it fits inside what was
        // written.
        if (size > 0 && size <= out.size()) std::memcpy(out.data(), tag, size);
    }
    if (frameCount) *frameCount = lame_get_frameNum(lame);
    lame_close(lame);
    return out;
}

Bytes DecodeMpg123(const Bytes& mp3, int channels, int rate) {
    mpg123_init();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    Check(handle, "mpg123");
    // Mono output mixes the channels down, and stereo output is forced even for a mono file.
    mpg123_param(handle, MPG123_FLAGS,
                 MPG123_IGNORE_INFOFRAME | MPG123_QUIET |
                     (channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO),
                 0);
    // All output formats are cleared and then one is allowed: the given rate, channel layout and
    // signed 16-bit samples.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    // The whole file is fed up front, so reads end once mpg123 asks for more input or stops with
    // an error.
    mpg123_feed(handle, mp3.data(), mp3.size());
    Bytes out;
    std::uint8_t buffer[16384];
    for (;;) {
        std::size_t done = 0;
        const int result = mpg123_read(handle, buffer, sizeof buffer, &done);
        // Bytes from each call are kept before the result is checked, so the last partial buffer
        // is not lost.
        out.insert(out.end(), buffer, buffer + done);
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(handle);
    return out;
}

namespace {

// A read cursor over a Bytes buffer, handed to the AVIO callbacks as their opaque pointer.
struct MemoryInput {
    const Bytes* data;
    std::size_t position;
};

int ReadMemory(void* opaque, std::uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const std::size_t left = input->data->size() - input->position;
    const std::size_t take = std::min(left, static_cast<std::size_t>(size));
    // At the end it returns AVERROR_EOF, not 0, to signal end of input to libavformat.
    if (take == 0) return AVERROR_EOF;
    std::memcpy(buffer, input->data->data() + input->position, take);
    input->position += take;
    return static_cast<int>(take);
}

// AVSEEK_SIZE reports the total length. A target outside 0..size returns -1 and leaves the
// position unchanged; SEEK_END with -10 on 100 bytes moves to 90.
std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(input->data->size());
    if (whence == SEEK_CUR) offset += static_cast<std::int64_t>(input->position);
    if (whence == SEEK_END) offset += static_cast<std::int64_t>(input->data->size());
    if (offset < 0 || offset > static_cast<std::int64_t>(input->data->size())) return -1;
    input->position = static_cast<std::size_t>(offset);
    return offset;
}

}  // namespace

// Demuxes the bytes as MP3 through custom I/O, decodes only the best audio stream, and reports the
// channel count and rate the decoder settled on.
Bytes DecodeAvformatMp3(const Bytes& mp3, int* channels, int* rate) {
    MemoryInput input{&mp3, 0};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(4096));
    // Read-only context (write flag 0) with a read and a seek callback and no write callback.
    AVIOContext* io = avio_alloc_context(buffer, 4096, 0, &input, ReadMemory, nullptr, SeekMemory);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // The input format is forced to mp3 and the name is empty, because all bytes come through pb.
    Check(avformat_open_input(&format, "", av_find_input_format("mp3"), nullptr) == 0, "demux");
    Check(avformat_find_stream_info(format, nullptr) >= 0, "stream info");
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    Check(index >= 0, "audio stream");
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    Check(avcodec_open2(context, codec, nullptr) == 0, "open decoder");
    Bytes out;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        // Packets from other streams are dropped, but decoded frames are still drained after each
        // one.
        if (packet->stream_index == index) avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        ReceiveAll(context, out);
    }
    avcodec_send_packet(context, nullptr);
    ReceiveAll(context, out);
    *channels = context->ch_layout.nb_channels;
    *rate = context->sample_rate;
    av_packet_free(&packet);
    avcodec_free_context(&context);
    // With custom I/O, avformat_close_input leaves pb open, so the AVIO context and its buffer are
    // freed separately afterwards.
    avformat_close_input(&format);
    // The buffer is freed through io->buffer, because AVIO may have replaced the one allocated
    // above.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

// VBR quality 0.3 with stream serial 12345. The three header packets are flushed first, then audio
// goes in 1024-frame blocks, each followed by a drain of finished packets into pages.
Bytes EncodeVorbis(const std::vector<std::int16_t>& pcm, int channels, int rate) {
    vorbis_info info;
    vorbis_info_init(&info);
    Check(vorbis_encode_init_vbr(&info, channels, rate, 0.3f) == 0, "vorbis init");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 12345);
    Bytes out;
    ogg_page page;
    auto appendPage = [&out, &page] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page)) appendPage();
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) appendPage();
            }
        }
    };
    const int frames = static_cast<int>(pcm.size()) / channels;
    for (int start = 0; start < frames; start += 1024) {
        const int count = std::min(1024, frames - start);
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = pcm[static_cast<std::size_t>(start + i) * channels + c] / 32768.0f;
        vorbis_analysis_wrote(&dsp, count);
        drain();
    }
    // Writing 0 frames marks the end of input, so the drain below also emits the last blocks and
    // the end-of-stream packet.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) appendPage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Passes each ov_read fill to take as it arrives: little-endian (0), 16-bit (2), signed (1). Holes
// are skipped, and 0 or an error ends the loop.
void ForEachOvReadFill(const Bytes& ogg, const std::function<void(const char*, long)>& take) {
    FILE* file = fmemopen(const_cast<std::uint8_t*>(ogg.data()), ogg.size(), "rb");
    Check(file, "fmemopen");
    OggVorbis_File vorbis;
    // OV_CALLBACKS_NOCLOSE leaves the FILE open, so it is closed after ov_clear.
    Check(ov_open_callbacks(file, &vorbis, nullptr, 0, OV_CALLBACKS_NOCLOSE) == 0, "ov_open");
    char buffer[4096];
    for (;;) {
        int stream = 0;
        const long got = ov_read(&vorbis, buffer, sizeof buffer, 0, 2, 1, &stream);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        take(buffer, got);
    }
    ov_clear(&vorbis);
    std::fclose(file);
}

Bytes DecodeOvRead(const Bytes& ogg) {
    Bytes out;
    ForEachOvReadFill(
        ogg, [&out](const char* fill, long size) { out.insert(out.end(), fill, fill + size); });
    return out;
}

Converted ConvertAll(const Bytes& data) {
    Converted converted;
    const StreamHandle stream =
        OpenMemoryStream(data.data(), static_cast<std::uint32_t>(data.size()));
    PcmConvertState state;
    // decoderKind is recorded only when open succeeds; otherwise the open result is returned with
    // empty pcm.
    converted.result = OpenSoundDecoder(QueryMemoryStreamOps(), stream, &state);
    if (converted.result == 0) {
        converted.decoderKind = state.decoderKind;
        void* block = nullptr;
        int size = 0;
        converted.result = ConvertAllToPcm(&state, &converted.format, &block, &size);
        if (converted.result == 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(block);
            converted.pcm.assign(bytes, bytes + size);
            // The converted block is freed with FreeTracked once it has been copied.
            FreeTracked(block);
        }
        // The state is closed whenever open succeeded, even if the conversion failed.
        ClosePcmConvert(&state);
    }
    CloseMemoryStream(stream);
    return converted;
}

Bytes ReadAll(PcmConvertState* state, int piece) {
    Bytes out;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece));
    for (;;) {
        const int got = ReadPcmConvert(state, buffer.data(), piece);
        // An error ends the loop just like end of data, so a failed read yields a short result
        // instead of a failure.
        if (got <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

}  // namespace soundtest
