// The BMP decoder (Windows and OS/2 bitmaps): 1, 4, 8, 16, 24 and 32 bits, bit fields, RLE8
// and RLE4, top-down and bottom-up, all decoded here.
//
// Results: 4- and 8-bit pictures and both run-length kinds give 8-bit palette images; 24-bit
// pictures stay 24-bit; 1-, 16- and 32-bit pictures and bit fields are converted to 24-bit RGB
// (alpha is not kept). Rows always come out top-down.
#include <cstdlib>
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "system/alloc.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 header: 16-bit sizes, 3-byte palette
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kLargestHeaderSize = 124;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

struct BmpInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;  // absolute
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t masks[3] = {};
    PaletteEntry palette[256] = {};  // entries past the file's count stay 0
};

// Where file row r (0 = first in the file) goes in the top-down result.
std::int64_t OutputRow(const BmpInfo& info, std::int64_t r) {
    return info.topDown ? r : info.height - 1 - r;
}

// Reads the information header, the masks and the palette; false for anything refused.
bool ReadBmpInfo(const ImageStream& stream, std::int64_t fileSize, BmpInfo* info) {
    std::uint8_t header[kLargestHeaderSize] = {};
    if (!ReadExact(stream, header, 4)) return false;
    const std::uint32_t headerSize = ReadLe32(header);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && (headerSize < kInfoHeaderSize || headerSize > fileSize - kFileHeaderSize)) {
        return false;
    }
    const std::uint32_t kept = headerSize < kLargestHeaderSize ? headerSize : kLargestHeaderSize;
    if (!ReadExact(stream, header + 4, kept - 4)) return false;

    std::uint32_t colorsUsed = 0;
    if (core) {
        info->width = ReadLe16(header + 4);
        info->height = ReadLe16(header + 6);
        info->bits = ReadLe16(header + 10);
    } else {
        info->width = static_cast<std::int32_t>(ReadLe32(header + 4));
        const std::int64_t height = static_cast<std::int32_t>(ReadLe32(header + 8));
        info->topDown = height < 0;
        info->height = std::llabs(height);
        info->bits = ReadLe16(header + 14);
        info->compression = ReadLe32(header + 16);
        colorsUsed = ReadLe32(header + 32);
    }
    const int bits = info->bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (core && (bits == 16 || bits == 32)) return false;
    switch (info->compression) {
        case kRgb:
            break;
        case kRle8:
            if (bits != 8) return false;
            break;
        case kRle4:
            if (bits != 4) return false;
            break;
        case kBitFields:
            if (bits != 16 && bits != 32) return false;
            break;
        default:
            return false;  // JPEG or PNG inside, alpha bit fields, unknown kinds
    }

    // Masks: inside the longer headers, after the 40-byte one.
    std::int64_t paletteStart = kFileHeaderSize + std::int64_t{headerSize};
    if (info->compression == kBitFields) {
        std::uint8_t maskBytes[12];
        if (headerSize >= kInfoHeaderSize + 12) {
            std::memcpy(maskBytes, header + kInfoHeaderSize, 12);
        } else {
            if (!SeekTo(stream, paletteStart) || !ReadExact(stream, maskBytes, 12)) return false;
            paletteStart += 12;
        }
        for (int c = 0; c < 3; ++c) info->masks[c] = ReadLe32(maskBytes + 4 * c);
    } else if (bits == 16) {
        info->masks[0] = 0x7C00, info->masks[1] = 0x3E0, info->masks[2] = 0x1F;
    } else if (bits == 32) {
        info->masks[0] = 0xFF0000, info->masks[1] = 0xFF00, info->masks[2] = 0xFF;
    }
    for (std::uint32_t mask : info->masks) {
        if (mask & ~DepthMask(bits)) return false;
    }

    // Palette: `colorsUsed` entries (0 = all 2^bits), the rest stay 0.
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        const std::uint32_t count = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
        const int entrySize = core ? 3 : 4;
        std::uint8_t entries[256 * 4];
        if (!SeekTo(stream, paletteStart) || !ReadExact(stream, entries, count * entrySize)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            PaletteEntry& entry = info->palette[i];
            entry.blue = entries[i * entrySize];
            entry.green = entries[i * entrySize + 1];
            entry.red = entries[i * entrySize + 2];
            entry.fourth = 0;
        }
    }
    return info->width >= 1 && info->height >= 1;
}

// Runs of RLE8 or RLE4 data into 8-bit indices. Runs, absolute runs and deltas that go past
// the picture are dropped at its edge. False when the data ends before the picture does (no
// end-of-picture code and rows still missing).
bool DecodeRle(const BmpInfo& info, const std::uint8_t* data, std::int64_t size, bool rle4,
               std::uint8_t* out, std::int64_t pitch) {
    std::int64_t x = 0;
    std::int64_t r = 0;
    std::int64_t pos = 0;
    auto put = [&](std::uint8_t value) {
        if (x < info.width && r < info.height) out[OutputRow(info, r) * pitch + x] = value;
        ++x;
    };
    auto nibble = [](std::uint8_t byte, int i) {
        return static_cast<std::uint8_t>(i & 1 ? byte & 0x0F : byte >> 4);
    };
    while (r < info.height) {
        if (pos + 2 > size) return false;
        const int count = data[pos];
        const int code = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(rle4 ? nibble(code, i) : code);
        } else if (code == 0) {  // end of line
            x = 0;
            ++r;
        } else if (code == 1) {  // end of picture
            return true;
        } else if (code == 2) {  // delta: right and rows on
            if (pos + 2 > size) return false;
            x += data[pos];
            r += data[pos + 1];
            pos += 2;
        } else {  // absolute run of `code` pixels, padded to an even byte count
            const std::int64_t bytes = rle4 ? (code + 1) / 2 : code;
            if (pos + bytes > size) return false;
            for (int i = 0; i < code; ++i) put(rle4 ? nibble(data[pos + i / 2], i) : data[pos + i]);
            pos += (bytes + 1) & ~std::int64_t{1};
        }
    }
    return true;
}

// One 16- or 32-bit pixel's channel, widened or narrowed to 8 bits.
std::uint8_t Channel8(std::uint32_t value, const ColorFormat& f, int c) {
    const std::uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    const int shifts[3] = {f.redShift, f.greenShift, f.blueShift};
    const int widths[3] = {f.redWidth, f.greenWidth, f.blueWidth};
    if (widths[c] == 0) return 0;
    const std::uint32_t v = ((value & masks[c]) >> shifts[c]) & ((1ull << widths[c]) - 1);
    const std::uint32_t scaled = ScaleChannel(v, widths[c], 8);
    return static_cast<std::uint8_t>(scaled > 255 ? 255 : scaled);
}

// Uncompressed rows (source rows of `sourceRow` bytes, file order) into the top-down output:
// `convert(sourceRow, outputRow)` turns one row.
template <typename Convert>
void ConvertRows(const BmpInfo& info, const std::uint8_t* data, std::int64_t sourceRow,
                 std::uint8_t* out, std::int64_t pitch, Convert convert) {
    for (std::int64_t r = 0; r < info.height; ++r) {
        convert(data + r * sourceRow, out + OutputRow(info, r) * pitch);
    }
}

// Decodes the pixel data into the image; false when refused.
bool DecodePixels(const BmpInfo& info, const std::uint8_t* data, std::int64_t size,
                  GraphImage* image) {
    const std::int64_t w = info.width;
    if (!ImageSizeAllowed(w, info.height, 0)) return false;  // sides first: no overflow below
    const std::int64_t sourceRow = RoundUp4((info.bits * w + 7) / 8);
    const bool palette8 = info.bits == 4 || info.bits == 8;
    const std::int64_t pitch = palette8 ? RoundUp4(w) : RoundUp4(3 * w);
    if (!ImageSizeAllowed(w, info.height, pitch * info.height)) return false;
    const bool runLength = info.compression == kRle8 || info.compression == kRle4;
    if (!runLength && size < sourceRow * info.height) return false;  // rows missing

    auto* out = static_cast<std::uint8_t*>(AllocImageBytes(pitch * info.height));
    if (out == nullptr) return false;
    bool ok = true;
    if (runLength) {
        std::memset(out, 0, static_cast<std::size_t>(pitch * info.height));
        ok = DecodeRle(info, data, size, info.compression == kRle4, out, pitch);
    } else if (info.bits == 8) {
        ConvertRows(info, data, sourceRow, out, pitch, [&](const std::uint8_t* s, std::uint8_t* d) {
            std::memcpy(d, s, static_cast<std::size_t>(pitch));
        });
    } else if (info.bits == 4) {
        ConvertRows(info, data, sourceRow, out, pitch, [&](const std::uint8_t* s, std::uint8_t* d) {
            for (std::int64_t x = 0; x < w; ++x) d[x] = x & 1 ? s[x / 2] & 0x0F : s[x / 2] >> 4;
        });
    } else if (info.bits == 24) {
        ConvertRows(info, data, sourceRow, out, pitch, [&](const std::uint8_t* s, std::uint8_t* d) {
            std::memcpy(d, s, static_cast<std::size_t>(pitch));
        });
    } else if (info.bits == 1) {
        ConvertRows(info, data, sourceRow, out, pitch, [&](const std::uint8_t* s, std::uint8_t* d) {
            for (std::int64_t x = 0; x < w; ++x) {
                const PaletteEntry& e = info.palette[(s[x / 8] >> (7 - x % 8)) & 1];
                d[3 * x] = e.blue, d[3 * x + 1] = e.green, d[3 * x + 2] = e.red;
            }
        });
    } else {  // 16 or 32 bits, fixed or bit-field masks
        ColorFormat f{};
        MakeMaskColorFormat(&f, info.bits, info.masks[0], info.masks[1], info.masks[2], 0);
        const int n = info.bits / 8;
        ConvertRows(info, data, sourceRow, out, pitch, [&](const std::uint8_t* s, std::uint8_t* d) {
            for (std::int64_t x = 0; x < w; ++x) {
                const std::uint32_t v = ReadPixelValue(s + n * x, n);
                d[3 * x] = Channel8(v, f, 2), d[3 * x + 1] = Channel8(v, f, 1);
                d[3 * x + 2] = Channel8(v, f, 0);
            }
        });
    }
    if (!ok) {
        FreeTracked(out);
        return false;
    }
    if (palette8) {
        MakePal8ColorFormat(&image->format);
        std::memcpy(image->format.palette, info.palette, sizeof image->format.palette);
    } else {
        MakeRgb24ColorFormat(&image->format);
    }
    image->width = static_cast<int>(w);
    image->height = static_cast<int>(info.height);
    image->pitch = static_cast<int>(pitch);
    image->pixels = out;
    return true;
}

}  // namespace

int LoadBmpGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    std::memset(image, 0, sizeof(*image));  // a refusal leaves it zeroed
    const ImageStream in{ops, stream};
    const std::int64_t fileSize = RemainingBytes(in);
    std::uint8_t fileHeader[kFileHeaderSize];
    if (fileSize < kFileHeaderSize || !ReadExact(in, fileHeader, sizeof fileHeader)) return -1;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return -1;
    const std::int64_t dataOffset = ReadLe32(fileHeader + 10);

    BmpInfo info;
    int result = -1;
    std::uint8_t* data = nullptr;
    const std::int64_t dataSize = fileSize - dataOffset;
    if (ReadBmpInfo(in, fileSize, &info) && dataSize > 0 && SeekTo(in, dataOffset)) {
        data = static_cast<std::uint8_t*>(AllocImageBytes(dataSize));
        if (data && ReadExact(in, data, static_cast<std::size_t>(dataSize)) &&
            DecodePixels(info, data, dataSize, image)) {
            result = 0;
        }
    }
    if (data) FreeTracked(data);
    return result;
}
