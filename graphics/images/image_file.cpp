// Image files: decoding a file or a memory block through the loader chain, the mirror for
// reversed images, the "_a" alpha file, and device-independent bitmaps.
#include "graphics/images/image_file.h"

#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "pixels/image_convert.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/files/file_functions.h"
#include "system/files/memory_stream.h"

namespace {

// Decodes the file or memory block into `image`; 0 / -1 (image zeroed).
int DecodeSource(const char* fileName, const void* memory, int memorySize, int fromMemory,
                 GraphImage* image) {
    // Zeroed first, so every early return below leaves the image empty.
    std::memset(image, 0, sizeof(*image));
    // Only 0 selects the file; any other value reads from memory.
    if (fromMemory == 0) {
        if (fileName == nullptr) return -1;
        const DataFileHandle file = OpenDataFile(fileName, 0, 1, 0);
        if (file == 0) return -1;
        const int result = ReadGraphImageStream(QueryFileStreamOps(), file, image);
        // The file is closed whether or not a loader accepted it.
        CloseDataFile(file);
        return result;
    }
    // A negative size is refused before the cast, where -1 would become a length near 4 GiB.
    if (memory == nullptr || memorySize < 0) return -1;
    const StreamHandle stream = OpenMemoryStream(memory, static_cast<std::uint32_t>(memorySize));
    if (stream == 0) return -1;
    const int result = ReadGraphImageStream(QueryMemoryStreamOps(), stream, image);
    CloseMemoryStream(stream);
    return result;
}

// Copies `rows` rows of `rowBytes` bytes between buffers of different pitches.
void CopyRows(std::uint8_t* destination, std::int64_t destinationPitch, const std::uint8_t* source,
              std::int64_t sourcePitch, std::int64_t rowBytes, int rows) {
    // Only `rowBytes` of each row are written, so padding between the destination's rows keeps
    // whatever it held.
    for (int y = 0; y < rows; ++y) {
        std::memcpy(destination + y * destinationPitch, source + y * sourcePitch,
                    static_cast<std::size_t>(rowBytes));
    }
}

}  // namespace

int LoadGraphImageFile(const char* fileName, const void* memory, int memorySize, int fromMemory,
                       int asDib, int reversed, GraphImage* image, DibInfo** dibInfo,
                       void** dibBits) {
    GraphImage local;
    if (DecodeSource(fileName, memory, memorySize, fromMemory, &local) != 0) return -1;
    // Only exactly 1 mirrors. The image is first brought to the standard layout; if that fails,
    // the decoded pixels are freed and nothing is returned.
    if (reversed == 1) {
        // In place and for every pixel size, palette images included.
        if (ConvertGraphImageStandard(&local) != 0) {
            FreeGraphImage(&local);
            return -1;
        }
        MirrorGraphImage(&local);
    }
    // The struct is copied out, so the caller now owns the pixels; `dibInfo` and `dibBits` are not
    // touched, which lets LoadGraphImageSource pass null for them.
    if (asDib == 0) {
        *image = local;
        return 0;
    }
    // Zeroed tracked memory; a failed allocation takes the same path as a failed conversion.
    auto* info = static_cast<DibInfo*>(AllocTrackedZero(sizeof(DibInfo), "", 0));
    const int made = info ? MakeDibFromGraphImage(&local, info, dibBits, 0, 0) : -1;
    if (made < 0) {
        if (info) FreeTracked(info);
        FreeGraphImage(&local);
        return -1;
    }
    // With result 0, `*dibBits` points at `local`'s pixels, so they must not be freed here; the
    // caller releases them through `dibBits`. In this mode `image` is never written.
    if (made == 1) FreeGraphImage(&local);  // the DIB has its own copy; else it owns the pixels
    *dibInfo = info;
    return 0;
}

int LoadGraphImageSource(const char* fileName, const void* memory, int memorySize, int fromMemory,
                         GraphImage* image, int reversed) {
    return LoadGraphImageFile(fileName, memory, memorySize, fromMemory, 0, reversed, image, nullptr,
                              nullptr);
}

int LoadGraphImageFromFile(const char* fileName, GraphImage* image, int reversed) {
    return LoadGraphImageSource(fileName, nullptr, 0, 0, image, reversed);
}

bool MakeAlphaFileName(const char* fileName, char* out) {
    const std::size_t length = std::strlen(fileName);
    // "_a" adds two bytes and the terminator one more: a 257-character name needs exactly 260
    // bytes and fits, a 258-character one is refused.
    if (length + 3 > static_cast<std::size_t>(kAlphaFileNameSize)) return false;
    // The last '.' after the last separator, stepping over two-byte characters.
    std::size_t dot = length;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(fileName[i]);
        // A lead byte that has a following byte skips that byte, so a trail byte equal to '\\',
        // '/' or '.' is not taken as one.
        if (IsSjisLead(byte) && fileName[i + 1] != 0) {
            ++i;
        } else if (byte == '\\' || byte == '/') {
            // A separator forgets any earlier '.', so "dir.x/img" becomes "dir.x/img_a" while
            // "a/b.png" becomes "a/b_a.png".
            dot = length;
        } else if (byte == '.') {
            dot = i;
        }
    }
    std::memcpy(out, fileName, dot);
    std::memcpy(out + dot, "_a", 2);
    // Copies the extension together with the terminator; with no '.', only the terminator is
    // copied.
    std::memcpy(out + dot + 2, fileName + dot, length - dot + 1);
    return true;
}

int LoadGraphImageWithAlpha(const char* fileName, const void* memory, int memorySize,
                            int fromMemory, const void* alphaMemory, int alphaSize,
                            int alphaFromMemory, GraphImage* image, GraphImage* alphaImage,
                            int reversed) {
    // Zeroed first, so the alpha image is empty whenever the result is not 0.
    std::memset(alphaImage, 0, sizeof(*alphaImage));
    if (LoadGraphImageSource(fileName, memory, memorySize, fromMemory, image, reversed) != 0) {
        return -1;
    }
    // A null alpha block in memory mode, or a mode other than 0 or 1, keeps the main image and
    // skips the alpha image.
    if ((alphaFromMemory == 1 && alphaMemory == nullptr) ||
        (alphaFromMemory != 0 && alphaFromMemory != 1)) {
        return 1;
    }
    char alphaName[kAlphaFileNameSize];
    const char* alphaFile = nullptr;
    // The name is derived in memory mode too, where DecodeSource ignores it.
    if (fileName && MakeAlphaFileName(fileName, alphaName)) alphaFile = alphaName;
    // Reading the alpha file needs a name: a main image from memory, or a name too long for "_a",
    // gives 1.
    if (alphaFromMemory == 0 && alphaFile == nullptr) return 1;
    // Any failure of the alpha image still returns 1 with the main image loaded.
    return LoadGraphImageSource(alphaFile, alphaMemory, alphaSize, alphaFromMemory, alphaImage,
                                reversed) == 0
               ? 0
               : 1;
}

int MakeDibFromGraphImage(GraphImage* image, DibInfo* dibInfo, void** bits, int forceCopy,
                          int force24) {
    // The caller's image is converted in place and stays converted, whether or not the DIB is
    // made.
    if (ConvertGraphImageStandard(image) != 0 || image->pixels == nullptr) return -1;
    const ColorFormat& f = image->format;
    // One byte per pixel stays a palette image unless force24 is exactly 1.
    const bool palette = f.bytesPerPixel == 1 && force24 != 1;
    DibHeader& header = dibInfo->header;
    header = DibHeader{};
    header.size = sizeof(DibHeader);
    header.width = image->width;
    header.height = -image->height;
    header.planes = 1;
    header.bitCount = palette ? 8 : 24;
    // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits needs 15 bytes, rounded to 16.
    const std::int64_t rowSize = RoundUp4(std::int64_t{image->width} * (palette ? 1 : 3));
    if (palette) std::memcpy(dibInfo->colors, f.palette, sizeof dibInfo->colors);

    // Pixels already in the DIB layout are shared unless a copy is asked for.
    const bool plainRgb24 =
        f.bitDepth == 24 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF;
    const bool sameLayout = palette || plainRgb24;
    // Sharing needs the image pitch to equal the padded row size: a 24-bit image of width 5 with
    // pitch 15 is copied into 16-byte rows.
    if (sameLayout && forceCopy != 1 && image->pitch == rowSize) {
        *bits = image->pixels;
        return 0;
    }
    auto* copy = static_cast<std::uint8_t*>(
        AllocTrackedZero(static_cast<std::size_t>(rowSize * image->height), "", 0));
    if (copy == nullptr) return -1;
    const auto* source = static_cast<const std::uint8_t*>(image->pixels);
    if (sameLayout) {
        // Same layout: each row is copied byte for byte, width times 1 or 3 bytes.
        CopyRows(copy, rowSize, source, image->pitch, std::int64_t{image->width} * f.bytesPerPixel,
                 image->height);
    } else {
        ColorFormat rgb24{};
        MakeRgb24ColorFormat(&rgb24);
        const IntRect whole{0, 0, image->width, image->height};
        // Other layouts are converted over the whole image into the format MakeRgb24ColorFormat
        // builds, using the current QueryImageConvertMode.
        ConvertGraphImageRect(copy, static_cast<int>(rowSize), &rgb24, source, image->pitch, &f,
                              nullptr, 0, nullptr, 0, 0, &whole, 0, 0, 0, QueryImageConvertMode(),
                              0, 0, 0, 0);
    }
    *bits = copy;
    return 1;
}
