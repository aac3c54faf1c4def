// PNG reading and writing through libpng. libpng reports errors by longjmp: each codec run is
// one plain function (DecodePngCore, EncodePngCore) that sets the jump point, holds no object
// with a destructor, and keeps everything it allocates in its job record, so the caller frees
// it whichever way the run ended. Library messages go to the log, never to stderr.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "graphics/images/image_save.h"
#include "graphics/images/image_save_file.h"
#include "system/alloc.h"
#include "system/log.h"

namespace {

// Ancillary chunks larger than this are refused (text, profiles); the picture is capped by
// the loader limits instead.
constexpr png_alloc_size_t kChunkMemoryLimit = 8u << 20;

// The stream and the bytes from the position at set-up to its end.
struct PngReadContext {
    // The stream every read callback reads from.
    ImageStream stream;
    // Bytes from the position at set-up to the end, measured once by RemainingBytes; PngStreamRead
    // refuses any read that would pass it.
    std::int64_t size;
    // Bytes handed to libpng so far, counted from the set-up position.
    std::int64_t position;
};

// Allocated zeroed by LoadPngGraphImage, so null pointers and false mean "not made yet".
// Everything DecodePngCore allocates is stored here before any libpng call that can jump, which is
// what lets the loader free it after a failed run.
struct PngDecodeJob {
    PngReadContext context;
    png_structp png;
    png_infop info;
    // Results, owned by the job until the caller takes them.
    std::uint8_t* pixels;
    // Row pointers into `pixels` for png_read_image; the loader frees them whether or not the run
    // succeeded, because the image keeps only `pixels` and the pitch.
    png_bytep* rows;
    std::uint32_t width, height;
    std::size_t rowBytes;
    int colorType, channels;
    // Set when png_set_expand was requested; a palette is kept as indices only while this is
    // false.
    bool expanded;
    // Clamped to 256 before the copy so it never exceeds `palette`.
    int paletteCount;
    png_color palette[256];
};

// Built value-initialised on the saver's stack; `rows` and `file` are borrowed from SavePngFile,
// which frees and finishes them.
struct PngEncodeJob {
    png_structp png;
    png_infop info;
    ImageSaveFile* file;
    png_bytep* rows;
    std::uint32_t width, height;
    // `level` goes unchanged to png_set_compression_level; -1 is zlib's default level.
    int colorType, level;
};

// Must not return to libpng: png_longjmp lands in the setjmp of the running Core function, which
// then returns -1.
void PngError(png_structp png, png_const_charp message) {
    WriteLogFormat("libpng: %s", message);
    png_longjmp(png, 1);
}

// Only logs; the codec run carries on.
void PngWarning(png_structp, png_const_charp message) {
    WriteLogFormat("libpng: %s", message);
}

// Fails through png_error (which does not return) when the read would pass the measured size or
// the stream comes up short, so `position` advances only after a full read.
void PngStreamRead(png_structp png, png_bytep buffer, size_t length) {
    auto* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
    if (context->size - context->position < static_cast<std::int64_t>(length) ||
        !ReadExact(context->stream, buffer, length)) {
        png_error(png, "Read Error");
    }
    context->position += static_cast<std::int64_t>(length);
}

// The I/O pointer is the encode job (set by png_set_write_fn in EncodePngCore). A short write
// marks the save file failed and aborts the run by longjmp.
void PngStreamWrite(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<PngEncodeJob*>(png_get_io_ptr(png));
    if (!WriteImageSaveFile(job->file, data, length)) png_error(png, "Write Error");
}

// Nothing to flush: bytes reach the temporary file as they are written, and the rename happens in
// FinishImageSaveFile.
void PngFlush(png_structp) {}

// Installs the stream read callback over the rest of the stream.
void PngReadFromStream(png_structp png, PngReadContext* context, const ImageStream& stream) {
    context->stream = stream;
    context->size = RemainingBytes(stream);
    context->position = 0;
    png_set_read_fn(png, context, PngStreamRead);
}

int DecodePngCore(PngDecodeJob* job) {
    png_structp png = job->png;
    png_infop info = job->info;
    // Must come before the first libpng call that can fail. It returns non-zero when PngError
    // jumps back here, and that run then ends with -1.
    if (setjmp(png_jmpbuf(png))) return -1;
    const auto side = static_cast<png_uint_32>(g_imageLoaderLimits.maxSide);
    // libpng refuses an IHDR with a larger side itself, before any pixel memory is asked for.
    png_set_user_limits(png, side, side);
    png_set_chunk_malloc_max(png, kChunkMemoryLimit);
    // No signature bytes were consumed, because the stream was rewound, so libpng reads and checks
    // all 8.
    png_set_sig_bytes(png, 0);
    png_read_info(png, info);
    int bitDepth = 0, interlace = 0;
    png_get_IHDR(png, info, &job->width, &job->height, &bitDepth, &job->colorType, &interlace,
                 nullptr, nullptr);

    // After these transforms every sample is one byte: 16-bit samples drop to 8 and 1, 2 or 4-bit
    // pixels get a byte each.
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_packswap(png);
    // Grey of up to 8 bits is widened to 8 bits, and a tRNS chunk becomes an alpha channel. For a
    // palette file this turns indices into colour, which sends SetPngFormat away from the palette
    // case.
    if ((job->colorType == PNG_COLOR_TYPE_GRAY && bitDepth <= 8) ||
        png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_expand(png);
        job->expanded = true;
    }
    // Colour samples are stored blue, green, red, with any alpha last.
    png_set_bgr(png);
    // Makes png_read_image run every interlace pass, so one call fills whole rows.
    png_set_interlace_handling(png);
    // Row bytes and channel count reflect the transforms only after this update.
    png_read_update_info(png, info);
    job->rowBytes = png_get_rowbytes(png, info);
    job->channels = png_get_channels(png, info);
    // 64-bit so the product cannot wrap. For example, 16384 x 16384 RGBA gives rowBytes 65536 and
    // 1 GiB, which the 256 MiB default cap refuses.
    const std::int64_t bytes = static_cast<std::int64_t>(job->rowBytes) * job->height;
    if (!ImageSizeAllowed(job->width, job->height, bytes)) return -1;

    job->pixels = static_cast<std::uint8_t*>(AllocImageBytes(bytes));
    job->rows = static_cast<png_bytep*>(AllocTracked(sizeof(png_bytep) * job->height, "", 0));
    // Whichever of the two allocations succeeded is already in the job, so the loader frees it.
    if (job->pixels == nullptr || job->rows == nullptr) return -1;
    for (std::uint32_t y = 0; y < job->height; ++y) job->rows[y] = job->pixels + y * job->rowBytes;
    png_read_image(png, job->rows);
    // Reads the chunks after the image data without keeping them.
    png_read_end(png, nullptr);

    png_colorp palette = nullptr;
    // png_get_PLTE returns PNG_INFO_PLTE only when the file has a palette.
    if (job->colorType == PNG_COLOR_TYPE_PALETTE && !job->expanded &&
        png_get_PLTE(png, info, &palette, &job->paletteCount) == PNG_INFO_PLTE) {
        if (job->paletteCount > 256) job->paletteCount = 256;
        std::memcpy(job->palette, palette, sizeof(png_color) * job->paletteCount);
    }
    return 0;
}

// Expects `rows` to hold 8-bit samples, 3 or 4 per pixel to match `colorType`; returns 0, or -1
// when libpng or a write jumped out.
int EncodePngCore(PngEncodeJob* job) {
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png))) return -1;
    png_set_write_fn(png, job, PngStreamWrite, PngFlush);
    // Lets libpng pick the filter for each row.
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_set_compression_level(png, job->level);
    png_set_IHDR(png, info, job->width, job->height, 8, job->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    return 0;
}

// The colour format of a decoded picture.
void SetPngFormat(const PngDecodeJob& job, ColorFormat* format) {
    // Entries are stored blue, green, red, 0. Entries past paletteCount keep whatever
    // MakePal8ColorFormat set.
    if (job.colorType == PNG_COLOR_TYPE_PALETTE && !job.expanded) {
        MakePal8ColorFormat(format);
        for (int i = 0; i < job.paletteCount; ++i) {
            format->palette[i] =
                PaletteEntry{job.palette[i].blue, job.palette[i].green, job.palette[i].red, 0};
        }
    } else if (job.colorType == PNG_COLOR_TYPE_GRAY || job.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // Plain grey has one byte per pixel and grey-alpha has two. With width 10, grey gives
        // rowBytes 10 and 5 < 10 (Gray8); grey-alpha gives 20 and 10 is not < 10 (mask format).
        // Grey with tRNS was expanded into grey-alpha and takes the second branch.
        if (job.rowBytes / 2 < job.width) {
            MakeGray8ColorFormat(format);
        } else {  // grey and alpha bytes: the grey byte as red, green and blue; alpha not kept
            MakeMaskColorFormat(format, 16, 0xFF, 0xFF, 0xFF, 0);
        }
    } else if (job.channels == 4) {
        MakeArgb8ColorFormat(format);
    } else {
        MakeRgb24ColorFormat(format);
    }
}

}  // namespace

// Returns 0 and hands ownership of `pixels` to the image; -1 on any failure.
int LoadPngGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    std::memset(image, 0, sizeof(*image));  // a refusal leaves it zeroed
    const ImageStream in{ops, stream};
    std::uint8_t signature[8];
    // The signature is checked here before any libpng structure is made. SeekTo then rewinds, so
    // the run reads the file from its start.
    if (!ReadExact(in, signature, sizeof signature) || png_sig_cmp(signature, 0, 8) != 0 ||
        !SeekTo(in, 0)) {
        return -1;
    }
    // Zeroed so that the clean-up tests below hold even when a step was never reached.
    auto* job = static_cast<PngDecodeJob*>(AllocTrackedZero(sizeof(PngDecodeJob), "", 0));
    if (job == nullptr) return -1;
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    job->info = job->png ? png_create_info_struct(job->png) : nullptr;
    int result = -1;
    if (job->info) {
        PngReadFromStream(job->png, &job->context, in);
        result = DecodePngCore(job);
    }
    // Destroys the libpng structures first. The pixel buffer is separate tracked memory, so it
    // survives for the image.
    if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    if (job->rows) FreeTracked(job->rows);
    if (result == 0) {
        SetPngFormat(*job, &image->format);
        image->width = static_cast<int>(job->width);
        image->height = static_cast<int>(job->height);
        image->pitch = static_cast<int>(job->rowBytes);
        image->pixels = job->pixels;
    } else if (job->pixels) {
        FreeTracked(job->pixels);
    }
    FreeTracked(job);
    return result;
}

// Converts the image to the standard format first, then writes 8-bit RGB or RGBA. Returns 0 only
// when the temporary file was written and renamed over `fileName`.
int SavePngFile(const char* fileName, GraphImage* image, int compressionLevel) {
    if (ConvertGraphImageStandard(image) != 0 || image->width < 1 || image->height < 1 ||
        image->pixels == nullptr) {
        return -1;
    }
    const bool alpha = image->format.alphaWidth != 0;
    // Must match the packing of MakeRgbRows, since the row pointers step by this amount.
    const std::size_t rowBytes = static_cast<std::size_t>(image->width) * (alpha ? 4 : 3);
    const auto height = static_cast<std::size_t>(image->height);
    std::uint8_t* pixels = MakeRgbRows(image, alpha);
    auto* rows = static_cast<png_bytep*>(AllocTracked(sizeof(png_bytep) * height, "", 0));
    int result = -1;
    if (pixels && rows) {
        for (std::size_t y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
        ImageSaveFile file;
        if (OpenImageSaveFile(fileName, &file)) {
            PngEncodeJob job{};
            job.file = &file;
            job.rows = rows;
            job.width = static_cast<std::uint32_t>(image->width);
            job.height = static_cast<std::uint32_t>(image->height);
            job.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
            job.level = compressionLevel;
            job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
            job.info = job.png ? png_create_info_struct(job.png) : nullptr;
            // A failed structure creation counts as a failed encode, so FinishImageSaveFile
            // removes the temporary file.
            const int encoded = job.info ? EncodePngCore(&job) : -1;
            if (job.png) png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
            result = FinishImageSaveFile(&file, encoded == 0, fileName);
        }
    }
    // Freed on every path, after the file has been finished.
    if (rows) FreeTracked(rows);
    if (pixels) FreeTracked(pixels);
    return result;
}
