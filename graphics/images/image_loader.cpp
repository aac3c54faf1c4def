// The image loader chain and the stream helpers the decoders share.
#include "graphics/images/image_loader.h"

#include <cstring>

#include "graphics/images/image_loader_internal.h"
#include "system/alloc.h"

ImageLoaderLimits g_imageLoaderLimits;

namespace {

// Tried in this order; the BMP test ("BM") is first, DDS last.
constexpr ImageLoader kImageLoaderTable[] = {
    LoadBmpGraphImage,  LoadJpegGraphImage, LoadPngGraphImage,
    LoadBgraGraphImage, LoadTgaGraphImage,  LoadDdsGraphImage,
};

}  // namespace

bool ReadExact(const ImageStream& stream, void* buffer, std::size_t size) {
    if (size == 0) return true;
    if (size > 0xFFFFFFFFu) return false;
    // Counted in bytes: a stream may hand out a partial last element as a whole one.
    return stream.ops->read(buffer, 1, static_cast<std::uint32_t>(size), stream.handle) == size;
}

bool SeekTo(const ImageStream& stream, std::int64_t offset) {
    if (offset < 0 || offset > 0x7FFFFFFF) return false;
    return stream.ops->seek(stream.handle, static_cast<int>(offset), 0) == 0;
}

std::int64_t RemainingBytes(const ImageStream& stream) {
    const int position = stream.ops->tell(stream.handle);
    if (position < 0 || stream.ops->seek(stream.handle, 0, 2) != 0) return -1;
    const int end = stream.ops->tell(stream.handle);
    if (stream.ops->seek(stream.handle, position, 0) != 0 || end < position) return -1;
    return end - position;
}

bool ImageSizeAllowed(std::int64_t width, std::int64_t height, std::int64_t bytes) {
    const int side = g_imageLoaderLimits.maxSide;
    return width >= 1 && height >= 1 && width <= side && height <= side && bytes >= 0 &&
           bytes <= g_imageLoaderLimits.maxPixelBytes && bytes <= 0x7FFFFFFF;
}

void* AllocImageBytes(std::int64_t size) {
    if (size < 0 || size > 0x7FFFFFFF) return nullptr;
    return AllocTracked(static_cast<std::size_t>(size > 0 ? size : 1), "", 0);
}

int ReadGraphImageStream(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    for (ImageLoader loader : kImageLoaderTable) {
        ops->seek(stream, 0, 0);
        std::memset(image, 0, sizeof(*image));
        if (loader(ops, stream, image) == 0) return 0;
    }
    std::memset(image, 0, sizeof(*image));
    return -1;
}
