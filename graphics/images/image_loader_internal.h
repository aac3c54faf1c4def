// Shared by the image decoders: the size caps every decoder applies, and small checked
// helpers over a stream. Internal to graphics/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixels/graph_image.h"
#include "system/files/stream.h"

// Caps on what a file may ask for. Tests and fuzz targets may lower them.
struct ImageLoaderLimits {
    int maxSide = 16384;                                   // widest and tallest picture
    std::int64_t maxPixelBytes = std::int64_t{256} << 20;  // pixel memory of one picture
};
extern ImageLoaderLimits g_imageLoaderLimits;

// A stream with its operation set.
struct ImageStream {
    const StreamOps* ops;
    StreamHandle handle;
};

// Reads exactly `size` bytes; false on a short read.
bool ReadExact(const ImageStream& stream, void* buffer, std::size_t size);
bool SeekTo(const ImageStream& stream, std::int64_t offset);
// Bytes from the current position to the end (the position is kept); -1 when the stream
// cannot tell.
std::int64_t RemainingBytes(const ImageStream& stream);

// True when width x height is a picture the caps allow: both sides 1 to maxSide and
// `bytes` (the pixel memory it needs) within maxPixelBytes. Test the sides alone (bytes 0)
// before computing a size from them.
bool ImageSizeAllowed(std::int64_t width, std::int64_t height, std::int64_t bytes);

// Tracked memory for pixels; null on failure (the size is checked by the caller).
void* AllocImageBytes(std::int64_t size);

// Little-endian fields.
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    WriteLe16(p, v);
    WriteLe16(p + 2, v >> 16);
}

// Rounds a row size up to a multiple of 4.
inline std::int64_t RoundUp4(std::int64_t value) {
    return (value + 3) & ~std::int64_t{3};
}
