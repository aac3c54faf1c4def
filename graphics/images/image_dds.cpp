// The DDS decoder: uncompressed surfaces described by channel masks (in the header or by a
// Direct3D format number), and DXT1 to DXT5 kept compressed, each with an optional mipmap
// chain stored level after level.
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "system/alloc.h"

namespace {

// The header that follows the four magic bytes; every offset read from `h` below falls inside it.
constexpr int kHeaderSize = 124;
// Bits tested in the header flags (pitch, mipmap count), the pixel-format flags (alpha, FourCC,
// RGB) and the first caps word.
constexpr std::uint32_t kFlagPitch = 0x8;
constexpr std::uint32_t kFlagMipmapCount = 0x20000;
constexpr std::uint32_t kPixelAlpha = 0x1;
constexpr std::uint32_t kPixelFourCc = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
// Both bits must be set for a mipmap count to be honoured.
constexpr std::uint32_t kCapsMipmap = 0x400000 | 0x8;  // mipmap and complex

// Packs four characters little-endian, so the result equals ReadLe32 of the same four bytes in the
// header; the fourth byte is widened to 32 bits before its shift of 24 so it cannot land in int's
// sign bit.
constexpr std::uint32_t FourCc(const char (&text)[5]) {
    return static_cast<std::uint8_t>(text[0]) | static_cast<std::uint8_t>(text[1]) << 8 |
           static_cast<std::uint8_t>(text[2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

// The DXT kind (1 to 5) of a FourCC value, 0 for others.
int DxtKind(std::uint32_t fourCc) {
    // The index plus one is the kind, so "DXT1" gives 1 and "DXT5" gives 5.
    const std::uint32_t kinds[5] = {FourCc("DXT1"), FourCc("DXT2"), FourCc("DXT3"), FourCc("DXT4"),
                                    FourCc("DXT5")};
    for (int i = 0; i < 5; ++i) {
        if (fourCc == kinds[i]) return i + 1;
    }
    return 0;
}

// Refuses any depth other than 8, 16, 24 or 32, and any mask with a bit outside DepthMask of that
// depth; only then is the format built.
bool MakeMasked(ColorFormat* format, std::uint32_t bits, std::uint32_t red, std::uint32_t green,
                std::uint32_t blue, std::uint32_t alpha) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const std::uint32_t all = DepthMask(static_cast<int>(bits));
    if ((red | green | blue | alpha) & ~all) return false;
    MakeMaskColorFormat(format, static_cast<int>(bits), red, green, blue, alpha);
    return true;
}

// One-byte pixels are palette indices everywhere in the library, so an 8-bit masked format
// (R3G3B2) gets the palette its masks describe.
void BuildMaskPalette(ColorFormat* format) {
    // Each of the 256 indices is treated as a pixel: every channel takes its masked bits, shifts
    // them down, keeps `width` bits and scales them to 8 bits. With mask 0xE0, shift 5 and width
    // 3, index 0xFF gives v = 7, then ScaleChannel(7, 3, 8).
    for (std::uint32_t i = 0; i < 256; ++i) {
        auto channel = [i](std::uint32_t mask, int shift, int width) {
            // An absent channel reads 0 without calling ScaleChannel.
            if (width == 0) return std::uint8_t{0};
            const std::uint32_t v = ((i & mask) >> shift) & ((1u << width) - 1);
            return static_cast<std::uint8_t>(ScaleChannel(v, width, 8));
        };
        PaletteEntry& entry = format->palette[i];
        entry.red = channel(format->redMask, format->redShift, format->redWidth);
        entry.green = channel(format->greenMask, format->greenShift, format->greenWidth);
        entry.blue = channel(format->blueMask, format->blueShift, format->blueWidth);
        entry.fourth = 0;
    }
}

// floor(log2(side)) + 1: the levels down to 1 x 1.
int MaxLevels(std::uint32_t side) {
    // For side 256 the loop shifts eight times, giving 9 levels (256 down to 1); side 0 or 1 gives
    // 1.
    int levels = 1;
    while (side > 1) side >>= 1, ++levels;
    return levels;
}

}  // namespace

int LoadDdsGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image) {
    std::memset(image, 0, sizeof(*image));  // a refusal leaves it zeroed
    const ImageStream in{ops, stream};
    std::uint8_t magic[4];
    std::uint8_t h[kHeaderSize];
    if (!ReadExact(in, magic, 4) || std::memcmp(magic, "DDS", 3) != 0) return -1;
    if (!ReadExact(in, h, sizeof h)) return -1;
    // Offsets count from the start of the header, whose first word is its own size, so the flags
    // sit at 4.
    const std::uint32_t flags = ReadLe32(h + 4);
    const std::uint32_t height = ReadLe32(h + 8);
    const std::uint32_t width = ReadLe32(h + 12);
    const std::uint32_t headerPitch = ReadLe32(h + 16);
    const std::uint32_t headerLevels = ReadLe32(h + 24);
    const std::uint32_t pixelFlags = ReadLe32(h + 76);
    const std::uint32_t fourCc = ReadLe32(h + 80);
    const std::uint32_t rgbBits = ReadLe32(h + 84);
    const std::uint32_t masks[4] = {ReadLe32(h + 88), ReadLe32(h + 92), ReadLe32(h + 96),
                                    ReadLe32(h + 100)};
    const std::uint32_t caps1 = ReadLe32(h + 104);
    // This first check passes 0 bytes, so it only rejects zero or oversized sides before any
    // format work; it also keeps width and height within int for the casts below.
    if (!ImageSizeAllowed(width, height, 0)) return -1;

    ColorFormat format{};
    bool found = false;
    // Only a pixel-format flags value of exactly FourCC is looked up as a Direct3D format number.
    // The loop does not stop, so the last matching row decides, and a row MakeMasked refuses
    // leaves `found` false.
    if (pixelFlags == kPixelFourCc) {
        for (const D3DFormatMasks& row : kD3DFormatMasks) {
            if (row.format == fourCc) {
                found = MakeMasked(&format, row.bits, row.red, row.green, row.blue, row.alpha);
            }
        }
    }
    int kind = 0;
    // Any other FourCC value must name a DXT kind or the file is refused.
    if (!found && (pixelFlags & kPixelFourCc)) {
        kind = DxtKind(fourCc);
        if (kind == 0) return -1;
        MakeArgb8ColorFormat(&format);
        // The 32-bit ARGB masks describe the decoded colours; bitDepth is replaced below by the
        // compressed size per pixel.
        MakeMaskColorFormat(&format, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    } else if (!found) {
        // An uncompressed surface needs the RGB flag; the alpha mask counts only with the alpha
        // flag, so a stray fourth mask is ignored.
        if (!(pixelFlags & kPixelRgb)) return -1;
        const std::uint32_t alpha = pixelFlags & kPixelAlpha ? masks[3] : 0;
        if (!MakeMasked(&format, rgbBits, masks[0], masks[1], masks[2], alpha)) return -1;
    }
    // Compressed data never gets a palette, even though its bitDepth ends up as 8 for DXT2 to
    // DXT5.
    if (kind == 0 && format.bitDepth == 8) BuildMaskPalette(&format);

    int levels = 0;
    // Without the count flag and both caps bits, `levels` stays 0 and only level 0 is read. The
    // count is clamped to the chain length: 256 x 64 with a header count of 20 gives
    // MaxLevels(256) = 9 levels.
    if ((flags & kFlagMipmapCount) && (caps1 & kCapsMipmap) == kCapsMipmap) {
        const int most = MaxLevels(width > height ? width : height);
        levels =
            headerLevels > static_cast<std::uint32_t>(most) ? most : static_cast<int>(headerLevels);
    }

    // Level sizes: whole 4 x 4 blocks for DXT, rows of pixels otherwise (the header pitch for
    // level 0 when it gives one).
    const std::int64_t bytesPerPixel = format.bytesPerPixel;
    std::int64_t pitch = std::int64_t{width} * bytesPerPixel;
    if (kind == 0 && (flags & kFlagPitch)) {
        // A header pitch shorter than a packed row is refused; a longer one is kept as row
        // padding.
        if (headerPitch < pitch) return -1;
        pitch = headerPitch;
    }
    // Level 0's bytes are checked before the chain is sized, which also keeps `pitch` within int
    // for the cast below.
    if (!ImageSizeAllowed(width, height, pitch * height)) return -1;
    // The index of the last level is passed: 0 and 1 levels both mean index 0. Levels lie one
    // after another, so the last level's offset plus its bytes is the size of the whole chain.
    const GraphImageLevel last = GraphImageLevelAt(
        static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch), kind,
        static_cast<int>(bytesPerPixel), (levels > 1 ? levels : 1) - 1);
    const std::int64_t total = last.offset + last.bytes;
    // A -1 from RemainingBytes also refuses, since `total` has already been checked as not
    // negative.
    if (!ImageSizeAllowed(width, height, total) || RemainingBytes(in) < total) return -1;

    void* pixels = AllocImageBytes(total);
    if (pixels == nullptr) return -1;
    // On a short read the buffer is freed and the image stays zeroed from the memset at the top.
    if (!ReadExact(in, pixels, static_cast<std::size_t>(total))) {
        FreeTracked(pixels);
        return -1;
    }
    image->format = format;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels = pixels;
    image->mipmapCount = levels;
    // Compressed levels are rows of 4 x 4 blocks, so no pixel pitch is given.
    image->pitch = kind != 0 ? 0 : static_cast<int>(pitch);
    if (kind != 0) {
        image->format.compressedKind = static_cast<std::uint32_t>(kind);
        // The compressed bits per pixel: DXT1 keeps a 4 x 4 block in 8 bytes (4 bits per pixel),
        // the others in 16 bytes (8 bits per pixel).
        image->format.bitDepth = kind == 1 ? 4 : 8;
    }
    return 0;
}
