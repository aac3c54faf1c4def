// The TGA decoder: colour-mapped (types 1 and 9), true-colour (2 and 10) and 8-bit grey (3 and
// 11), uncompressed or run-length encoded, in any of the four row and column orders. The
// result is top-down and left-to-right with pitch = width x bytes per pixel.
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "system/alloc.h"

namespace {

constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr int kMaxSide = 8192;
constexpr std::uint8_t kDescriptorTopDown = 0x20;
constexpr std::uint8_t kDescriptorRightToLeft = 0x10;

struct TgaHeader {
    int idLength, mapType, type;
    int mapFirst, mapLength, mapEntryBits;
    int xOrigin, yOrigin, width, height, pixelBits, descriptor;
};

TgaHeader ParseHeader(const std::uint8_t* h) {
    return TgaHeader{h[0],
                     h[1],
                     h[2],
                     ReadLe16(h + 3),
                     ReadLe16(h + 5),
                     h[7],
                     ReadLe16(h + 8),
                     ReadLe16(h + 10),
                     ReadLe16(h + 12),
                     ReadLe16(h + 14),
                     h[16],
                     h[17]};
}

// The footer of a TGA 2.0 file without an extension area.
bool HasFooter(const ImageStream& in, std::int64_t fileSize) {
    std::uint8_t footer[kFooterSize];
    if (fileSize < kHeaderSize + kFooterSize || !SeekTo(in, fileSize - kFooterSize) ||
        !ReadExact(in, footer, sizeof footer)) {
        return false;
    }
    return std::memcmp(footer + 8, "TRUEVISION-XFILE", 16) == 0 && ReadLe32(footer) == 0;
}

// Run-length packets into `count` values of `valueBytes` each; false when the data ends first.
bool DecodeRunLength(const std::uint8_t* data, std::int64_t size, int valueBytes, std::uint8_t* out,
                     std::int64_t count) {
    std::int64_t pos = 0;
    std::int64_t produced = 0;
    while (produced < count) {
        if (pos >= size) return false;
        const int header = data[pos++];
        std::int64_t n = (header & 0x7F) + 1;
        if (n > count - produced) n = count - produced;
        if (header & 0x80) {
            if (pos + valueBytes > size) return false;
            for (std::int64_t i = 0; i < n; ++i, ++produced) {
                std::memcpy(out + produced * valueBytes, data + pos, valueBytes);
            }
            pos += valueBytes;
        } else {
            if (pos + n * valueBytes > size) return false;
            std::memcpy(out + produced * valueBytes, data + pos,
                        static_cast<std::size_t>(n * valueBytes));
            produced += n;
            pos += n * valueBytes;
        }
    }
    return true;
}

// Reads the pixel values (indices for colour-mapped files) in file order; null on failure.
std::uint8_t* ReadValues(const ImageStream& in, const TgaHeader& h, bool footer, int valueBytes) {
    const std::int64_t count = std::int64_t{h.width} * h.height;
    // Memory only for pictures the data can hold: uncompressed, every value is there; run
    // length, each packet of at least two bytes gives at most 128 values.
    const std::int64_t available = RemainingBytes(in);
    if (h.type < 9 ? available < count * valueBytes : available * 64 < count) return nullptr;
    auto* values = static_cast<std::uint8_t*>(AllocImageBytes(count * valueBytes));
    if (values == nullptr) return nullptr;
    bool ok;
    if (h.type < 9) {
        ok = ReadExact(in, values, static_cast<std::size_t>(count * valueBytes));
    } else {
        const std::int64_t size = RemainingBytes(in) - (footer ? kFooterSize : 0);
        auto* data = size > 0 ? static_cast<std::uint8_t*>(AllocImageBytes(size)) : nullptr;
        ok = data && ReadExact(in, data, static_cast<std::size_t>(size)) &&
             DecodeRunLength(data, size, valueBytes, values, count);
        if (data) FreeTracked(data);
    }
    if (!ok) {
        FreeTracked(values);
        return nullptr;
    }
    return values;
}

}  // namespace

int LoadTgaGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    std::memset(image, 0, sizeof(*image));  // a refusal leaves it zeroed
    const ImageStream in{ops, stream};
    const std::int64_t fileSize = RemainingBytes(in);
    const bool footer = HasFooter(in, fileSize);
    std::uint8_t raw[kHeaderSize];
    if (!SeekTo(in, 0) || !ReadExact(in, raw, sizeof raw)) return -1;
    const TgaHeader h = ParseHeader(raw);

    const bool mapped = h.type == 1 || h.type == 9;
    const bool grey = h.type == 3 || h.type == 11;
    if (!mapped && !grey && h.type != 2 && h.type != 10) return -1;
    if (h.xOrigin != 0 || h.yOrigin != 0) return -1;
    if (h.width < 1 || h.height < 1 || h.width > kMaxSide || h.height > kMaxSide) return -1;
    const int depth = mapped ? h.mapEntryBits : h.pixelBits;
    if (grey ? depth != 8 : depth != 16 && depth != 24 && depth != 32) return -1;
    // Colour-mapped pixels are one-byte indices into a map that fits the 256 entries.
    if (mapped && (h.pixelBits != 8 || h.mapType != 1 || h.mapFirst + h.mapLength > 256)) {
        return -1;
    }
    const int bytesPerPixel = depth / 8;
    const std::int64_t pitch = std::int64_t{h.width} * bytesPerPixel;
    if (!ImageSizeAllowed(h.width, h.height, pitch * h.height)) return -1;

    // Past the image ID, and past a colour map that a non-mapped file declares.
    std::int64_t position = kHeaderSize + h.idLength;
    if (!mapped && h.mapType == 1)
        position += std::int64_t{h.mapLength} * ((h.mapEntryBits + 7) / 8);
    if (!SeekTo(in, position)) return -1;
    std::uint8_t map[256 * 4] = {};
    if (mapped && !ReadExact(in, map + h.mapFirst * bytesPerPixel,
                             static_cast<std::size_t>(h.mapLength) * bytesPerPixel)) {
        return -1;
    }
    const int valueBytes = mapped ? 1 : bytesPerPixel;
    std::uint8_t* values = ReadValues(in, h, footer, valueBytes);
    if (values == nullptr) return -1;

    // Map entries out, and the rows and columns into top-down, left-to-right order.
    const bool topDown = h.descriptor & kDescriptorTopDown;
    const bool rightToLeft = h.descriptor & kDescriptorRightToLeft;
    std::uint8_t* pixels = values;
    if (mapped || !topDown || rightToLeft) {
        pixels = static_cast<std::uint8_t*>(AllocImageBytes(pitch * h.height));
        if (pixels == nullptr) {
            FreeTracked(values);
            return -1;
        }
        for (std::int64_t y = 0; y < h.height; ++y) {
            const std::uint8_t* source = values + y * h.width * valueBytes;
            std::uint8_t* row = pixels + (topDown ? y : h.height - 1 - y) * pitch;
            for (std::int64_t x = 0; x < h.width; ++x) {
                const std::uint8_t* value = source + x * valueBytes;
                if (mapped) value = map + *value * bytesPerPixel;
                std::memcpy(row + (rightToLeft ? h.width - 1 - x : x) * bytesPerPixel, value,
                            bytesPerPixel);
            }
        }
        FreeTracked(values);
    }

    if (grey) {
        MakeGray8ColorFormat(&image->format);
    } else if (depth == 16) {
        MakeMaskColorFormat(&image->format, 16, 0x7C00, 0x3E0, 0x1F, 0);
    } else if (depth == 24) {
        MakeRgb24ColorFormat(&image->format);
    } else {
        MakeArgb8ColorFormat(&image->format);
    }
    image->width = h.width;
    image->height = h.height;
    image->pitch = static_cast<int>(pitch);
    image->pixels = pixels;
    return 0;
}
