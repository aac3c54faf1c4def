// JPEG reading and writing through libjpeg (version 62 interface). libjpeg reports errors by
// longjmp from its error-exit callback: each codec run is one plain function
// (DecodeJpegCore, EncodeJpegCore) that sets the jump point, holds no object with a
// destructor, and keeps what it allocates in its job record for the caller to free. Library
// messages go to the log, never to stderr; an error never ends the process.
// clang-format off
#include <cstddef>
#include <cstdio>    // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>  // message codes and the ERREXIT and WARNMS macros
// clang-format on

#include <csetjmp>
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "graphics/images/image_save.h"
#include "graphics/images/image_save_file.h"
#include "system/alloc.h"
#include "system/log.h"

namespace {

// Reads from the stream come in chunks of this size; encoded output is flushed to the file in
// chunks of the other.
constexpr std::size_t kSourceBufferSize = 4096;
constexpr std::size_t kDestinationBufferSize = 4096;

// libjpeg's standard error manager followed by the jump buffer of the running job.
struct JpegErrorManager {
    // Must stay first: libjpeg holds a pointer to `standard`, and JpegErrorExit casts it back to
    // the whole record to reach `jump`.
    jpeg_error_mgr standard;
    std::jmp_buf jump;
};

// The source manager: libjpeg's public fields, then our buffer and stream.
struct JpegSource {
    // Must stay first: `cinfo->src` points at `pub`, and every callback casts it back to
    // JpegSource.
    jpeg_source_mgr pub;
    // Allocated from libjpeg's permanent pool, so jpeg_destroy_decompress releases it with the
    // source record.
    JOCTET* buffer;
    bool startOfFile;
    ImageStream stream;
    // `size` is the byte count left in the stream when the source was installed; `position` counts
    // bytes handed to libjpeg, and reads never go past `size`.
    std::int64_t size;
    std::int64_t position;
};

struct JpegDestination {
    jpeg_destination_mgr pub;
    // The buffer lives inside the record; `file` is borrowed for the length of one encode.
    JOCTET buffer[kDestinationBufferSize];
    ImageSaveFile* file;
};

struct JpegDecodeJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    ImageStream stream;
    std::uint8_t* pixels;  // owned by the job until the caller takes it
    // One pointer per output row into `pixels`, allocated separately and freed by the caller
    // whatever the result.
    JSAMPROW* rows;
    int width, height, components;
    // Bytes per row, components times width, with no padding.
    std::size_t stride;
};

struct JpegEncodeJob {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    JpegDestination destination;
    JSAMPROW* rows;
    int width, height, quality;
};

// Formats libjpeg's current message and sends it to the log, so warnings and errors never reach
// stderr.
void JpegOutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    WriteLogFormat("libjpeg: %s", text);
}

// libjpeg requires error_exit not to return: after logging, this jumps back to the setjmp in the
// running core function, which then returns -1.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    cinfo->err->output_message(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// The standard handlers are filled in first, then two are replaced; this must run before the core
// function points `cinfo->err` at it.
void JpegSetupErrors(JpegErrorManager* error) {
    jpeg_std_error(&error->standard);
    error->standard.error_exit = JpegErrorExit;
    error->standard.output_message = JpegOutputMessage;
}

// Reset at the start of each decode, so a stream that yields nothing is told apart from one that
// ends early.
void JpegInitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true;
}

// Hands libjpeg at most one buffer, never past `size`: with 10000 bytes left, the fills give 4096,
// 4096 and then 1808.
boolean JpegFillInput(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    std::int64_t n = source->size - source->position;
    if (n > static_cast<std::int64_t>(kSourceBufferSize)) n = kSourceBufferSize;
    if (n > 0 && ReadExact(source->stream, source->buffer, static_cast<std::size_t>(n))) {
        source->position += n;
        source->pub.next_input_byte = source->buffer;
        source->pub.bytes_in_buffer = static_cast<std::size_t>(n);
        source->startOfFile = false;
        return TRUE;
    }
    // Not one byte was ever read: ERREXIT jumps out and does not return.
    if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // The data ended early: finish the picture as the decoder can, with an end marker.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // Pinned at the end, so every later fill comes back here and again supplies only the two
    // end-marker bytes.
    source->position = source->size;
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = 2;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0) return;
    // Skips across refills. `exhausted` is taken before the refill because, at the end, the refill
    // inserts the end marker, which must stay unskipped. With 1000 bytes buffered, skipping 5000
    // uses those 1000, refills 4096, then moves 4000 into the new buffer.
    while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        const bool exhausted = source->position >= source->size;
        JpegFillInput(cinfo);
        if (exhausted) return;  // only the end marker is left; keep it
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Nothing to release: the buffers belong to libjpeg's pool.
void JpegTermSource(j_decompress_ptr) {}

// Installs our source manager reading the rest of `stream`.
void JpegStreamSource(j_decompress_ptr cinfo, const ImageStream& stream) {
    // Allocated only once per decompress object; a reused object keeps its record and only the
    // fields below are reset.
    if (cinfo->src == nullptr) {
        auto* source = static_cast<JpegSource*>(cinfo->mem->alloc_small(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
        source->buffer = static_cast<JOCTET*>(cinfo->mem->alloc_small(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
        cinfo->src = &source->pub;
    }
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    source->pub.init_source = JpegInitSource;
    source->pub.fill_input_buffer = JpegFillInput;
    source->pub.skip_input_data = JpegSkipInput;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = JpegTermSource;
    source->stream = stream;
    // Counted from the current position, which the caller has rewound to 0, so the start-of-image
    // marker is included. A -1 here makes the first fill find nothing and stop with
    // JERR_INPUT_EMPTY.
    source->size = RemainingBytes(stream);
    source->position = 0;
    // An empty buffer makes libjpeg call fill_input_buffer for its first byte.
    source->pub.next_input_byte = nullptr;
    source->pub.bytes_in_buffer = 0;
}

void JpegInitDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<JpegDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kDestinationBufferSize;
}

// libjpeg calls this only when the buffer is full, so all of it is written whatever
// `free_in_buffer` says; a failed write jumps out through ERREXIT.
boolean JpegEmptyOutput(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<JpegDestination*>(cinfo->dest);
    if (!WriteImageSaveFile(destination->file, destination->buffer, kDestinationBufferSize)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    JpegInitDestination(cinfo);
    return TRUE;
}

// Called from jpeg_finish_compress; only the filled part of the last buffer is written.
void JpegTermDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<JpegDestination*>(cinfo->dest);
    const std::size_t used = kDestinationBufferSize - destination->pub.free_in_buffer;
    if (used > 0 && !WriteImageSaveFile(destination->file, destination->buffer, used)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

int DecodeJpegCore(JpegDecodeJob* job) {
    j_decompress_ptr cinfo = &job->cinfo;
    cinfo->err = &job->error.standard;
    // The jump point is set before any libjpeg call, and nothing with a destructor lives here,
    // since longjmp skips destructors. A jump lands here with 1 and the job keeps whatever was
    // allocated.
    if (setjmp(job->error.jump)) return -1;
    jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    // Whole-picture buffers (progressive files) past this are an error, not a huge allocation.
    cinfo->mem->max_memory_to_use = 2 * g_imageLoaderLimits.maxPixelBytes + (16 << 20);
    JpegStreamSource(cinfo, job->stream);
    jpeg_read_header(cinfo, TRUE);
    // Checked from the header before jpeg_start_decompress allocates anything; this return skips
    // the longjmp, and the caller still destroys the object.
    if (!ImageSizeAllowed(
            cinfo->image_width, cinfo->image_height,
            std::int64_t{cinfo->image_width} * cinfo->image_height * cinfo->num_components)) {
        WriteLogFormat("libjpeg: %ux%u is too large", cinfo->image_width, cinfo->image_height);
        return -1;
    }
    // Colour straight out in the image's blue, green, red order (a libjpeg-turbo colour space).
    if (cinfo->out_color_space == JCS_RGB) cinfo->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(cinfo);
    // One byte (grey) or three (colour) per pixel; four-channel files are refused.
    job->components = cinfo->output_components;
    // Four-channel output, such as CMYK, is refused here.
    if (job->components != 1 && job->components != 3) {
        WriteLogFormat("libjpeg: %d components are not supported", job->components);
        return -1;
    }
    job->width = static_cast<int>(cinfo->output_width);
    job->height = static_cast<int>(cinfo->output_height);
    job->stride = static_cast<std::size_t>(job->components) * cinfo->output_width;
    job->pixels = static_cast<std::uint8_t*>(
        AllocImageBytes(static_cast<std::int64_t>(job->stride) * job->height));
    job->rows = static_cast<JSAMPROW*>(AllocTracked(sizeof(JSAMPROW) * job->height, "", 0));
    // On failure, whatever was allocated stays in the job for the caller to free.
    if (job->pixels == nullptr || job->rows == nullptr) return -1;
    for (int y = 0; y < job->height; ++y) job->rows[y] = job->pixels + y * job->stride;
    // jpeg_read_scanlines may return fewer rows than asked for, so it is called until every row is
    // filled; `rows + output_scanline` is the next empty row.
    while (cinfo->output_scanline < cinfo->output_height) {
        jpeg_read_scanlines(cinfo, job->rows + cinfo->output_scanline,
                            cinfo->output_height - cinfo->output_scanline);
    }
    // Reads up to the end marker; an error here still frees the pixels.
    jpeg_finish_decompress(cinfo);
    return 0;
}

int EncodeJpegCore(JpegEncodeJob* job) {
    j_compress_ptr cinfo = &job->cinfo;
    cinfo->err = &job->error.standard;
    if (setjmp(job->error.jump)) return -1;
    jpeg_CreateCompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    // The destination lives inside the job; its callbacks cast `cinfo->dest` back to
    // JpegDestination, which works because `pub` comes first.
    job->destination.pub.init_destination = JpegInitDestination;
    job->destination.pub.empty_output_buffer = JpegEmptyOutput;
    job->destination.pub.term_destination = JpegTermDestination;
    cinfo->dest = &job->destination.pub;
    cinfo->image_width = static_cast<JDIMENSION>(job->width);
    cinfo->image_height = static_cast<JDIMENSION>(job->height);
    // Rows are always handed over as three bytes per pixel.
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // jpeg_set_defaults depends on in_color_space, so that must be set first; the quality then
    // overrides the default tables, and TRUE keeps them within baseline limits.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    // Every row is written in one call, since JpegEmptyOutput never suspends.
    jpeg_write_scanlines(cinfo, job->rows, static_cast<JDIMENSION>(job->height));
    jpeg_finish_compress(cinfo);
    return 0;
}

}  // namespace

int LoadJpegGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    std::memset(image, 0, sizeof(*image));  // a refusal leaves it zeroed
    const ImageStream in{ops, stream};
    std::uint8_t marker[2];
    // The file's first two bytes must be the start-of-image marker; the stream is rewound so
    // libjpeg reads that marker itself.
    if (!ReadExact(in, marker, 2) || marker[0] != 0xFF || marker[1] != 0xD8 || !SeekTo(in, 0)) {
        return -1;  // not a JPEG start-of-image: no need to wake the library
    }
    // Zeroed, so the null tests on `rows` and `pixels` hold wherever the decode stopped.
    auto* job = static_cast<JpegDecodeJob*>(AllocTrackedZero(sizeof(JpegDecodeJob), "", 0));
    if (job == nullptr) return -1;
    JpegSetupErrors(&job->error);
    job->stream = in;
    const int result = DecodeJpegCore(job);
    // Called on both outcomes; it releases libjpeg's pools, the source record among them.
    jpeg_destroy_decompress(&job->cinfo);
    if (job->rows) FreeTracked(job->rows);
    if (result == 0) {
        // The image takes over `pixels`; the job record is freed below without them.
        if (job->components == 3) {
            MakeRgb24ColorFormat(&image->format);
        } else {
            MakeGray8ColorFormat(&image->format);
        }
        image->width = job->width;
        image->height = job->height;
        // The stride has no padding, so the pitch equals width times components.
        image->pitch = static_cast<int>(job->stride);
        image->pixels = job->pixels;
    } else if (job->pixels) {
        FreeTracked(job->pixels);
    }
    FreeTracked(job);
    return result;
}

int SaveJpegFile(const char* fileName, GraphImage* image, int quality) {
    // The caller's image is converted to the standard layout in place; an empty image is refused.
    if (ConvertGraphImageStandard(image) != 0 || image->width < 1 || image->height < 1 ||
        image->pixels == nullptr) {
        return -1;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image->width) * 3;
    const auto height = static_cast<std::size_t>(image->height);
    // Tracked memory holding rows of width times 3 bytes, freed at the end whatever the result.
    std::uint8_t* pixels = MakeRgbRows(image, false);
    auto* rows = static_cast<JSAMPROW*>(AllocTracked(sizeof(JSAMPROW) * height, "", 0));
    // All three allocations are tried; if any is null the result stays -1 and the others are
    // freed.
    auto* job = static_cast<JpegEncodeJob*>(AllocTrackedZero(sizeof(JpegEncodeJob), "", 0));
    int result = -1;
    if (pixels && rows && job) {
        for (std::size_t y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
        ImageSaveFile file;
        if (OpenImageSaveFile(fileName, &file)) {
            JpegSetupErrors(&job->error);
            // `file` lives on this stack frame; the job keeps its address only for the encode
            // below.
            job->destination.file = &file;
            job->rows = rows;
            job->width = image->width;
            job->height = image->height;
            job->quality = quality;
            const int encoded = EncodeJpegCore(job);
            // The compressor is destroyed before the file is finished; FinishImageSaveFile is told
            // whether encoding succeeded and its result is returned.
            jpeg_destroy_compress(&job->cinfo);
            result = FinishImageSaveFile(&file, encoded == 0, fileName);
        }
    }
    if (job) FreeTracked(job);
    if (rows) FreeTracked(rows);
    if (pixels) FreeTracked(pixels);
    return result;
}
