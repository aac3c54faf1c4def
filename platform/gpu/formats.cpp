// Sizes and layouts of the device's formats, shared by both implementations.
#include <cstdint>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

// Gives 4 for the 32-bit colour and depth formats and 2 for the 16-bit ones; every other format
// (block-compressed, YUV, unknown) gives 0, which IsColorFormat reads as "not a colour format".
std::uint32_t BytesPerPixel(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::D24X8:
        case Format::D32:
            return 4;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::D16:
        case Format::Index16:
            return 2;
        default:
            return 0;
    }
}

// Bytes per 4x4 block; 0 marks a format that is not block-compressed, the test RowPitch, RowCount
// and BlockAligned use.
std::uint32_t BlockBytes(Format format) {
    switch (format) {
        case Format::DXT1:
            return 8;
        case Format::DXT2:
        case Format::DXT3:
        case Format::DXT4:
        case Format::DXT5:
            return 16;
        default:
            return 0;
    }
}

bool IsDepthFormat(Format format) {
    return format == Format::D16 || format == Format::D24X8 || format == Format::D32;
}

bool IsColorFormat(Format format) {
    return BytesPerPixel(format) && !IsDepthFormat(format) && format != Format::Index16;
}

bool IsYuvFormat(Format format) {
    return format == Format::YV12 || format == Format::YUY2 || format == Format::UYVY;
}

std::uint32_t RowPitch(Format format, std::uint32_t width) {
    // A row here is a row of blocks: DXT1 at width 10 takes (13 / 4) = 3 blocks of 8, so 24 bytes.
    if (std::uint32_t block = BlockBytes(format)) return ((width + 3) / 4) * block;
    // Half of a YV12 pitch must stay whole rows of 4 bytes for the chroma planes.
    if (format == Format::YV12) return (width + 7) & ~7u;
    // Two bytes per pixel, rounded up to 4: width 3 gives 6, then 8.
    if (format == Format::YUY2 || format == Format::UYVY) return (width * 2 + 3) & ~3u;
    // Rows start on 4-byte boundaries, as Direct3D 9's locks hand them out.
    return (width * BytesPerPixel(format) + 3) & ~3u;
}

std::uint32_t RowCount(Format format, std::uint32_t height) {
    // The V and U planes of YV12 each hold (height + 1) / 2 rows of half the pitch.
    if (format == Format::YV12) return height + (height + 1) / 2;
    // Block formats count rows of blocks: height 10 gives 3.
    return BlockBytes(format) ? (height + 3) / 4 : height;
}

// The set bits of an X format's unused channel.
std::uint32_t UnusedBits(Format f) {
    if (f == Format::X8R8G8B8) return 0xFF000000u;
    if (f == Format::X1R5G5B5) return 0x8000u;
    return 0;
}

// Widths are in the order alpha, red, green, blue; any format not listed, colour or not, is
// treated as 8 bits per channel.
ChannelWidths ChannelWidthsOf(Format f) {
    switch (f) {
        case Format::R5G6B5:
            return {0, 5, 6, 5};
        case Format::X1R5G5B5:
            return {0, 5, 5, 5};
        case Format::A1R5G5B5:
            return {1, 5, 5, 5};
        case Format::A4R4G4B4:
            return {4, 4, 4, 4};
        case Format::X8R8G8B8:
            return {0, 8, 8, 8};
        default:
            return {8, 8, 8, 8};
    }
}

// 0xAARRGGBB as the format's pixel value, each channel cut to its width (top bits).
std::uint32_t PackColor(Format f, std::uint32_t argb) {
    ChannelWidths c = ChannelWidthsOf(f);
    // Keeps a channel's top `bits` bits; a width of 0 drops the channel entirely.
    auto cut = [](std::uint32_t v8, int bits) { return bits ? v8 >> (8 - bits) : 0u; };
    std::uint32_t a = cut(argb >> 24, c.a), r = cut((argb >> 16) & 255, c.r);
    std::uint32_t g = cut((argb >> 8) & 255, c.g), b = cut(argb & 255, c.b);
    // Blue sits lowest, then green, red and alpha. For R5G6B5, 0xFFFF8040 gives r 31, g 32 and b
    // 8, so 0xF800 | 0x400 | 8 = 0xFC08.
    std::uint32_t value = b | g << c.b | r << (c.b + c.g) | a << (c.b + c.g + c.r);
    return value | UnusedBits(f);
}

bool RectInside(const Rect& r, std::uint32_t width, std::uint32_t height) {
    // The rectangle must be non-empty and lie within width by height; the 64-bit casts keep the
    // signed edges from being converted to unsigned.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           std::int64_t(r.right) <= std::int64_t(width) &&
           std::int64_t(r.bottom) <= std::int64_t(height);
}

bool RectAt(const Rect& r, const Point& at, Rect& out) {
    // Moves `r` so its top-left lands on `at`, keeping its size; 64-bit sums let an overflow past
    // INT32_MAX be caught instead of wrapping.
    std::int64_t w = std::int64_t(r.right) - r.left, h = std::int64_t(r.bottom) - r.top;
    std::int64_t right = at.x + w, bottom = at.y + h;
    if (w < 0 || h < 0 || right > INT32_MAX || bottom > INT32_MAX) return false;
    out = {at.x, at.y, std::int32_t(right), std::int32_t(bottom)};
    return true;
}

bool BlockAligned(Format format, const Rect& r, std::uint32_t width, std::uint32_t height) {
    if (!BlockBytes(format)) return true;
    // Left and top must be multiples of 4; right and bottom may also stop at the surface's own
    // edge. On a 10x10 surface, {4, 4, 10, 10} passes.
    return !((r.left | r.top) & 3) &&
           (!(r.right & 3) || std::int64_t(r.right) == std::int64_t(width)) &&
           (!(r.bottom & 3) || std::int64_t(r.bottom) == std::int64_t(height));
}

std::uint32_t VertexCountOf(PrimitiveType type, std::uint32_t primitiveCount) {
    switch (type) {
        case PrimitiveType::PointList:
            return primitiveCount;
        case PrimitiveType::LineList:
            return primitiveCount * 2;
        case PrimitiveType::LineStrip:
            return primitiveCount + 1;
        case PrimitiveType::TriangleList:
            return primitiveCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            return primitiveCount + 2;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

std::uint32_t VertexSizeOf(std::uint32_t fvf) {
    // The position bits must say exactly pre-transformed x, y, z, rhw.
    if ((fvf & 0xE) != kFvfXyzRhw) return 0;
    if (fvf & ~std::uint32_t(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | 0xF00)) return 0;
    // Bits 8 to 11 count texture-coordinate sets; more than 2 is refused.
    std::uint32_t sets = (fvf >> 8) & 0xF;
    if (sets > 2) return 0;
    // 16 bytes of position floats, 4 for each colour, 8 for each coordinate pair: position,
    // diffuse and one set give 28.
    return 16 + (fvf & kFvfDiffuse ? 4 : 0) + (fvf & kFvfSpecular ? 4 : 0) + 8 * sets;
}

}  // namespace platform::gpu
