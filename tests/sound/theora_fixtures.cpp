/*
 * Builds Ogg Theora test movies, optionally with a mono Vorbis stream interleaved, then decodes
 * them back with libtheora to serve as the reference. It also recomputes page checksums after a
 * test edits bytes, and predicts the BGRA pixels for a decoded picture. MakeTheoraMovie writes the
 * Theora identification page alone, then the Vorbis headers, then the remaining Theora headers.
 * For each picture it encodes the video packets and pages them out, then appends one slice of
 * audio. DecodeInOrder follows only the first stream that begins in the file, and DecodeReference
 * copies each picture's planes before the decoder reuses them.
 */
#include "tests/sound/theora_fixtures.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace movietest {
namespace {

// Header bytes first, then body: the order a page has inside an Ogg file.
void AppendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Unlike a page-out, a flush also emits partly filled pages, so after the loop nothing is left
// queued in the stream.
void FlushAll(Bytes& out, ogg_stream_state* stream) {
    ogg_page page;
    while (ogg_stream_flush(stream, &page) > 0) AppendPage(out, page);
}

// A picture that moves from frame to frame, so every frame differs.
void FillPlane(th_img_plane& plane, Bytes& storage, int width, int height, int picture, int seed) {
    // The plane only points into `storage`, so `storage` must not be reassigned or resized while
    // the plane is still in use.
    storage.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Every coefficient is non-negative for seeds 0 to 2, so value % 220 stays in 0..219
            // and each sample lies in 16..235. For example, x=1, y=2, picture 0, seed 0 gives 3 +
            // 10 + 0 + ((1^2)&8)*4 = 13, so the byte is 29.
            const int value = (x * (3 + seed) + y * (5 - seed) + picture * 11 + ((x ^ y) & 8) * 4);
            storage[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(16 + value % 220);
        }
    }
    plane.width = width;
    plane.height = height;
    plane.stride = width;
    plane.data = storage.data();
}

// Mono 22050 Hz VBR Vorbis at quality 0.1. The constructor writes the header pages into `out`, and
// each Write appends the audio pages that are ready. The destructor clears the libvorbis and
// libogg states in the reverse order of their setup.
struct VorbisEncoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // A running sample index, so the sine carries on across Write calls without a jump.
    int sample = 0;

    explicit VorbisEncoder(Bytes& out) {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, 1, 22050, 0.1f) != 0) throw std::runtime_error("vorbis");
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, 0x5A5A);
        ogg_packet header, commentPacket, codebooks;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
        // The identification header is flushed alone so that it forms this stream's
        // beginning-of-stream page.
        ogg_stream_packetin(&stream, &header);
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) > 0) AppendPage(out, page);
        ogg_stream_packetin(&stream, &commentPacket);
        ogg_stream_packetin(&stream, &codebooks);
        // The audio starts on a page of its own, after the last header.
        while (ogg_stream_flush(&stream, &page) > 0) AppendPage(out, page);
    }
    // With `last` set, the zero-length wrote marks end of stream. The final loop then flushes,
    // forcing out the partial last page. Otherwise only full pages leave, and a call with no
    // samples just moves out what is already complete.
    void Write(Bytes& out, int samples, bool last) {
        if (samples > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, samples);
            for (int i = 0; i < samples; ++i, ++sample) {
                // Only channel 0 exists; an amplitude of 0.3 keeps the sine well inside -1..1.
                buffer[0][i] = 0.3f * std::sin(sample * 0.05f);
            }
            vorbis_analysis_wrote(&dsp, samples);
        }
        if (last) vorbis_analysis_wrote(&dsp, 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
        }
        ogg_page page;
        while ((last ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) > 0) {
            AppendPage(out, page);
        }
    }
    ~VorbisEncoder() {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

}  // namespace

Bytes MakeTheoraMovie(const TheoraFixtureOptions& options) {
    th_info info;
    th_info_init(&info);
    // Theora needs a frame size that is a multiple of 16, so a width of 100 becomes 112. The
    // visible picture is the requested size at offset 0,0.
    info.frame_width = static_cast<ogg_uint32_t>((options.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((options.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(options.width);
    info.pic_height = static_cast<ogg_uint32_t>(options.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = options.chroma444 ? TH_PF_444 : TH_PF_420;
    info.quality = 40;
    info.fps_numerator = static_cast<ogg_uint32_t>(options.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(options.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (encoder == nullptr) throw std::runtime_error("th_encode_alloc");
    int keyEvery = options.keyFrameEvery;
    // Forces a key frame at least every `keyFrameEvery` frames.
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyEvery, sizeof(keyEvery));

    Bytes out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x1234);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    VorbisEncoder* vorbis = nullptr;
    // The first header packet goes out on its own page before the Vorbis encoder exists. The
    // Vorbis headers therefore follow the Theora beginning-of-stream page and precede the other
    // Theora headers.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            FlushAll(out, &stream);  // the beginning-of-stream page stands alone
            if (options.withVorbis) vorbis = new VorbisEncoder(out);
            first = false;
        }
    }
    // The remaining Theora header pages must be flushed before any picture data is queued.
    FlushAll(out, &stream);
    if (vorbis != nullptr) vorbis->Write(out, 0, false);

    // In 4:2:0, chroma planes are half the luma size in both directions; in 4:4:4 they are the
    // same size.
    const int chromaShiftX = options.chroma444 ? 0 : 1;
    const int chromaShiftY = options.chroma444 ? 0 : 1;
    Bytes storage[3];
    for (int picture = 0; picture < options.pictures; ++picture) {
        th_ycbcr_buffer buffer;
        const int w = static_cast<int>(info.frame_width);
        const int h = static_cast<int>(info.frame_height);
        FillPlane(buffer[0], storage[0], w, h, picture, 0);
        FillPlane(buffer[1], storage[1], w >> chromaShiftX, h >> chromaShiftY, picture, 1);
        FillPlane(buffer[2], storage[2], w >> chromaShiftX, h >> chromaShiftY, picture, 2);
        // Pictures past the end of `duplicates` get no repeats, and the control call is made only
        // for a positive count.
        int duplicates =
            picture < static_cast<int>(options.duplicates.size()) ? options.duplicates[picture] : 0;
        if (duplicates > 0) {
            th_encode_ctl(encoder, TH_ENCCTL_SET_DUP_COUNT, &duplicates, sizeof(duplicates));
        }
        th_encode_ycbcr_in(encoder, buffer);
        // On the final picture, the encoder is told to finish the stream, so it also emits its
        // last packets.
        const int last = picture == options.pictures - 1 ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            // `pageFill` sets the page size at which pages are cut, instead of libogg's default.
            while (ogg_stream_pageout_fill(&stream, &page, options.pageFill) > 0) {
                AppendPage(out, page);
            }
        }
        // Each picture is followed by 22050 / 30 = 735 audio samples, whatever the frame rate.
        if (vorbis != nullptr) vorbis->Write(out, 22050 / 30, last != 0);
    }
    FlushAll(out, &stream);
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    delete vorbis;
    th_info_clear(&info);
    return out;
}

void DecodeInOrder(const Bytes& file,
                   const std::function<void(th_ycbcr_buffer picture, bool key)>& picture) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync state at once, so one pass of page-outs sees every page.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    ogg_stream_state stream;
    bool haveStream = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!haveStream) {
            // Pages before the first beginning-of-stream page are skipped. After it, pages of
            // every other serial number are ignored.
            if (!ogg_page_bos(&page)) continue;
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            haveStream = true;
        }
        if (ogg_page_serialno(&page) != stream.serialno) continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (decoder == nullptr) {
                // A positive return means a header was consumed. The first packet that is not a
                // header allocates the decoder and is then decoded like any other.
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) continue;
                decoder = th_decode_alloc(&info, setup);
            }
            th_decode_packetin(decoder, &packet, nullptr);
            th_ycbcr_buffer out;
            // The planes point into the decoder's own memory, so the callback must copy anything
            // it keeps past its return.
            th_decode_ycbcr_out(decoder, out);
            picture(out, th_packet_iskeyframe(&packet) == 1);
        }
    }
    if (haveStream) ogg_stream_clear(&stream);
    if (decoder != nullptr) th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_sync_clear(&sync);
}

std::vector<Picture> DecodeReference(const Bytes& file) {
    std::vector<Picture> pictures;
    DecodeInOrder(file, [&pictures](th_ycbcr_buffer out, bool key) {
        Picture picture;
        picture.key = key;
        // The widths are those of the full coded frame, not the picture region. Rows are copied
        // one by one to drop the stride padding.
        picture.yWidth = out[0].width;
        picture.yHeight = out[0].height;
        picture.uvWidth = out[1].width;
        picture.uvHeight = out[1].height;
        Bytes* planes[3] = {&picture.y, &picture.u, &picture.v};
        for (int p = 0; p < 3; ++p) {
            for (int row = 0; row < out[p].height; ++row) {
                const unsigned char* line =
                    out[p].data + static_cast<std::ptrdiff_t>(row) * out[p].stride;
                planes[p]->insert(planes[p]->end(), line, line + out[p].width);
            }
        }
        pictures.push_back(std::move(picture));
    });
    return pictures;
}

void FixPageChecksum(Bytes& file, std::size_t offset) {
    ogg_page page;
    // An Ogg page header has its segment count at byte 26 and one lacing byte per segment from
    // byte 27, and the body follows. Two segments of 255 and 10 give a 29-byte header and a
    // 265-byte body.
    const int segments = file[offset + 26];
    long body = 0;
    for (int i = 0; i < segments; ++i) body += file[offset + 27 + i];
    page.header = &file[offset];
    page.header_len = 27 + segments;
    page.body = &file[offset + 27 + segments];
    page.body_len = body;
    // The CRC is recomputed over the header and body and written into the file's own bytes.
    ogg_page_checksum_set(&page);
}

Bytes ExpectedBgra(const Picture& picture) {
    Bytes out(static_cast<std::size_t>(picture.yWidth) * picture.yHeight * 4);
    // 4:2:0 is recognised only by exactly doubled dimensions. Any other layout maps each pixel to
    // the chroma sample found by scaling down.
    const bool is420 =
        picture.yWidth == 2 * picture.uvWidth && picture.yHeight == 2 * picture.uvHeight;
    const auto clampInt = [](int value) {
        return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    };
    for (int y = 0; y < picture.yHeight; ++y) {
        for (int x = 0; x < picture.yWidth; ++x) {
            const int cx = is420 ? x / 2 : x * picture.uvWidth / picture.yWidth;
            const int cy = is420 ? y / 2 : y * picture.uvHeight / picture.yHeight;
            const int Y = picture.y[static_cast<std::size_t>(y) * picture.yWidth + x];
            const int U = picture.u[static_cast<std::size_t>(cy) * picture.uvWidth + cx];
            const int V = picture.v[static_cast<std::size_t>(cy) * picture.uvWidth + cx];
            std::uint8_t* pixel = &out[(static_cast<std::size_t>(y) * picture.yWidth + x) * 4];
            if (is420) {
                // 14 fraction bits: 1.164 -> 19070, 1.596 -> 26148, 0.391 -> 6406,
                // 0.813 -> 13320, 2.018 -> 33062; the division truncates toward zero.
                const int luma = 19070 * (Y - 16);
                // Byte 0 is blue and uses U; byte 2 is red and uses V: BGRA order.
                pixel[0] = clampInt((luma + 33062 * (U - 128)) / 16384);
                pixel[1] = clampInt((luma - 6406 * (U - 128) - 13320 * (V - 128)) / 16384);
                pixel[2] = clampInt((luma + 26148 * (V - 128)) / 16384);
            } else {
                // This path uses floating point, and static_cast truncates toward zero before
                // clamping.
                const double luma = 1.164 * (Y - 16);
                pixel[0] = clampInt(static_cast<int>(luma + 2.018 * (U - 128)));
                pixel[1] = clampInt(static_cast<int>(luma - 0.391 * (U - 128) - 0.813 * (V - 128)));
                pixel[2] = clampInt(static_cast<int>(luma + 1.596 * (V - 128)));
            }
            pixel[3] = 255;
        }
    }
    return out;
}

}  // namespace movietest
