// The raw "BGRA" decoder: a 16-byte header ("BGRA", channel-depth code, width, height) and
// blue, green, red, alpha per pixel, top row first, at 8 or 16 bits per channel. The result is
// always 32-bit ARGB.
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "system/alloc.h"

namespace {

constexpr std::uint32_t kDepth8 = 0x08080808;
constexpr std::uint32_t kDepth16 = 0x10101010;

// Rows of 16-bit channels: only the high byte of each is kept.
bool ReadWideRows(const ImageStream& in, std::uint8_t* out, std::int64_t width,
                  std::int64_t height) {
    const std::int64_t rowBytes = width * 8;
    auto* row = static_cast<std::uint8_t*>(AllocImageBytes(rowBytes));
    if (row == nullptr) return false;
    bool ok = true;
    for (std::int64_t y = 0; y < height && ok; ++y) {
        ok = ReadExact(in, row, static_cast<std::size_t>(rowBytes));
        for (std::int64_t i = 0; i < width * 4 && ok; ++i) out[y * width * 4 + i] = row[2 * i + 1];
    }
    FreeTracked(row);
    return ok;
}

}  // namespace

int LoadBgraGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    std::memset(image, 0, sizeof(*image));  // a refusal leaves it zeroed
    const ImageStream in{ops, stream};
    std::uint8_t header[16];
    if (!ReadExact(in, header, sizeof header) || std::memcmp(header, "BGRA", 4) != 0) return -1;
    const std::uint32_t depth = ReadLe32(header + 4);
    const std::int64_t width = ReadLe32(header + 8);
    const std::int64_t height = ReadLe32(header + 12);
    if (depth != kDepth8 && depth != kDepth16) return -1;
    if (!ImageSizeAllowed(width, height, 0)) return -1;  // sides first: no overflow below
    const std::int64_t bytes = width * 4 * height;
    if (!ImageSizeAllowed(width, height, bytes)) return -1;
    // The data must be there before memory is taken for it.
    if (RemainingBytes(in) < bytes * (depth == kDepth16 ? 2 : 1)) return -1;

    auto* pixels = static_cast<std::uint8_t*>(AllocImageBytes(bytes));
    if (pixels == nullptr) return -1;
    const bool ok = depth == kDepth8 ? ReadExact(in, pixels, static_cast<std::size_t>(bytes))
                                     : ReadWideRows(in, pixels, width, height);
    if (!ok) {
        FreeTracked(pixels);
        return -1;
    }
    MakeRgb24ColorFormat(&image->format);
    image->format.bitDepth = 32;
    image->format.bytesPerPixel = 4;
    image->format.alphaWidth = 8;
    image->format.alphaShift = 24;
    image->format.alphaMask = 0xFF000000;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pitch = static_cast<int>(width * 4);
    image->pixels = pixels;
    return 0;
}
