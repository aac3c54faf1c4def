// Base images: life cycle, pixel access, mirror, mipmap halving and DXT decompression.
#include "pixels/graph_image.h"

#include <algorithm>
#include <cstring>

#include "system/alloc.h"

namespace {

// No bounds check: callers keep x and y inside the image; the pointer-sized products keep y *
// pitch from overflowing int.
std::uint8_t* PixelAt(const GraphImage* image, int x, int y) {
    return static_cast<std::uint8_t*>(image->pixels) +
           static_cast<std::ptrdiff_t>(y) * image->pitch +
           static_cast<std::ptrdiff_t>(x) * image->format.bytesPerPixel;
}

// Pixel memory is capped at 2^31 - 1 bytes; negative sizes are refused.
bool SizeFits(std::int64_t pitch, int height) {
    // The product is taken in 64 bits: a pitch of 40000 with 60000 rows is 2.4e9 bytes and is
    // refused.
    return pitch >= 0 && height >= 0 && pitch * height <= 0x7FFFFFFF;
}

// --- DXT decoding -------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

// Example: 0xFFFF widens to 255, 255, 255; a green field of 32 gives 32 * 255 / 63 = 129.
Rgb WidenRgb565(unsigned value) {
    return Rgb{static_cast<int>((value >> 11) & 0x1F) * 255 / 31,
               static_cast<int>((value >> 5) & 0x3F) * 255 / 63,
               static_cast<int>(value & 0x1F) * 255 / 31};
}

std::uint32_t Argb(int a, Rgb c) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
           (static_cast<std::uint32_t>(c.g) << 8) | static_cast<std::uint32_t>(c.b);
}

// The four colours of an 8-byte colour block; `threeColourForm` allows the DXT1 form with a
// transparent fourth colour when c0 <= c1.
void DecodeColourBlock(const std::uint8_t* block, bool threeColourForm, std::uint32_t out[16]) {
    // The two endpoint colours are little-endian 16-bit 5-6-5 values in bytes 0 to 3.
    const unsigned c0 = block[0] | (block[1] << 8);
    const unsigned c1 = block[2] | (block[3] << 8);
    const Rgb a = WidenRgb565(c0);
    const Rgb b = WidenRgb565(c1);
    std::uint32_t colours[4];
    colours[0] = Argb(255, a);
    colours[1] = Argb(255, b);
    // The four-colour form places two colours at thirds between the endpoints; the DXT1 form with
    // c0 <= c1 has the midpoint and a fourth entry of alpha 0 carrying the midpoint's colour.
    if (!threeColourForm || c0 > c1) {
        colours[2] = Argb(255, Rgb{(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3});
        colours[3] = Argb(255, Rgb{(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3});
    } else {
        const Rgb mid{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
        colours[2] = Argb(255, mid);
        colours[3] = Argb(0, mid);
    }
    const std::uint32_t indices =
        block[4] | (block[5] << 8) | (block[6] << 16) | (std::uint32_t{block[7]} << 24);
    // Two index bits per texel, texel 0 in the lowest bits; texel k is row k / 4, column k % 4 of
    // the block.
    for (int k = 0; k < 16; ++k) out[k] = colours[(indices >> (2 * k)) & 3];
}

// Up to 8 bytes read little-endian into one 64-bit value.
std::uint64_t ReadLe(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

void SetAlpha(std::uint32_t& pixel, int alpha) {
    pixel = (pixel & 0x00FFFFFF) | (static_cast<std::uint32_t>(alpha) << 24);
}

void DecodeExplicitAlpha(const std::uint8_t* block, std::uint32_t out[16]) {
    // Four bits of alpha per texel, widened: 15 gives 255, 8 gives 8 * 255 / 15 = 136.
    const std::uint64_t bits = ReadLe(block, 8);
    for (int k = 0; k < 16; ++k)
        SetAlpha(out[k], static_cast<int>((bits >> (4 * k)) & 0xF) * 255 / 15);
}

void DecodeInterpolatedAlpha(const std::uint8_t* block, std::uint32_t out[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int alphas[8] = {a0, a1};
    // With a0 > a1 six values lie between the endpoints: a0 200 and a1 60 give alphas[2] = (6 *
    // 200 + 60) / 7 = 180.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) alphas[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Otherwise four values lie between the endpoints and the last two entries are fixed at 0
        // and 255.
        for (int i = 1; i <= 4; ++i) alphas[1 + i] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // After the two endpoint bytes come 48 bits holding sixteen 3-bit indices, texel 0 lowest.
    const std::uint64_t bits = ReadLe(block + 2, 6);
    for (int k = 0; k < 16; ++k) SetAlpha(out[k], alphas[(bits >> (3 * k)) & 7]);
}

// Colour back from premultiplied form: channel * 255 / alpha, kept in 8 bits; alpha 0 leaves
// the colour as decoded.
void Unpremultiply(std::uint32_t& pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return;
    std::uint32_t result = pixel & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Each colour byte is divided back by alpha: colour 64 with alpha 128 gives 64 * 255 / 128
        // = 127; the alpha byte is kept as it was.
        const std::uint32_t c = ((pixel >> shift) & 0xFF) * 255 / alpha;
        result |= (c & 0xFF) << shift;
    }
    pixel = result;
}

// Kind 1 blocks are 8 bytes of colour only; the other kinds are 16 bytes with the alpha half first
// and the colour half at byte 8, always in four-colour form.
void DecodeDxtBlock(int kind, const std::uint8_t* block, std::uint32_t out[16]) {
    if (kind == 1) {
        DecodeColourBlock(block, true, out);
        return;
    }
    DecodeColourBlock(block + 8, false, out);
    // Kinds 2 and 3 store explicit 4-bit alpha; kinds 4 and 5 store interpolated alpha.
    if (kind == 2 || kind == 3) {
        DecodeExplicitAlpha(block, out);
    } else {
        DecodeInterpolatedAlpha(block, out);
    }
    // The alpha must be decoded first, since unpremultiplying divides by it.
    if (kind == 2 || kind == 4) {  // premultiplied colour
        for (int k = 0; k < 16; ++k) Unpremultiply(out[k]);
    }
}

// The channel average of 2 or 4 pixels (shift 1 or 2), no-channel bits 0.
std::uint32_t AveragePixels(const ColorFormat* format, const std::uint32_t* values, int count,
                            int shift) {
    const std::uint32_t masks[4] = {format->redMask, format->greenMask, format->blueMask,
                                    format->alphaMask};
    const int shifts[4] = {format->redShift, format->greenShift, format->blueShift,
                           format->alphaShift};
    std::uint32_t result = 0;
    // Each channel field is summed over the pixels, then divided by 2 or 4 with the low bits
    // dropped: red fields 31, 30, 30 and 30 sum to 121, and 121 >> 2 = 30; the final mask keeps
    // the result inside its field.
    for (int c = 0; c < 4; ++c) {
        std::uint64_t sum = 0;
        for (int i = 0; i < count; ++i) sum += (values[i] & masks[c]) >> shifts[c];
        result |= static_cast<std::uint32_t>((sum >> shift) << shifts[c]) & masks[c];
    }
    return result;
}

}  // namespace

int CreateGraphImage(int width, int height, const ColorFormat* format, GraphImage* image) {
    image->format = *format;
    image->width = width;
    image->height = height;
    image->mipmapCount = 0;
    image->pixels = nullptr;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes need 15 bytes, giving a pitch
    // of 16.
    const std::int64_t pitch = (std::int64_t{format->bytesPerPixel} * width + 3) & ~std::int64_t{3};
    image->pitch = static_cast<int>(pitch);
    // On refusal the size fields are already set but pixels stays null.
    if (!SizeFits(pitch, height)) return -1;
    image->pixels = AllocTracked(static_cast<std::size_t>(pitch * height), "", 0);
    return image->pixels ? 0 : -1;
}

int CreateXrgb8GraphImage(int width, int height, GraphImage* image) {
    ColorFormat format{};
    MakeXrgb8ColorFormat(&format);
    return CreateGraphImage(width, height, &format, image);
}

int CreateArgb8GraphImage(int width, int height, GraphImage* image) {
    // Only the ARGB8 fields are written; palette and no-channel run keep what they held.
    MakeArgb8ColorFormat(&image->format);
    image->width = width;
    image->height = height;
    image->mipmapCount = 0;
    image->pixels = nullptr;
    // Four bytes per pixel already keeps rows on a multiple of 4 bytes, so no padding is added.
    const std::int64_t pitch = std::int64_t{4} * width;
    image->pitch = static_cast<int>(pitch);
    if (!SizeFits(pitch, height)) return -1;
    image->pixels = AllocTracked(static_cast<std::size_t>(pitch * height), "", 0);
    return image->pixels ? 0 : -1;
}

int FreeGraphImage(GraphImage* image) {
    // The whole record is zeroed afterwards, so a second free finds null pixels and frees nothing.
    if (image->pixels) FreeTracked(image->pixels);
    std::memset(image, 0, sizeof(*image));
    return 0;
}

int ClearGraphImageRect(GraphImage* image, int x, int y, int width, int height) {
    if (width < 1) return 0;  // a negative width would clear as a huge unsigned size
    // A height below 1 clears nothing; the rectangle is not checked against the image and must lie
    // inside it.
    for (int row = 0; row < height; ++row) {
        std::memset(PixelAt(image, x, y + row), 0,
                    static_cast<std::size_t>(width) * image->format.bytesPerPixel);
    }
    return 0;
}

int MirrorGraphImage(GraphImage* image) {
    // An image with no pixels is refused with -1; pixel sizes outside 1 to 4 bytes leave the image
    // unchanged and still give 0.
    if (image->width == 0 || image->height == 0) return -1;
    const int n = image->format.bytesPerPixel;
    if (n < 1 || n > 4) return 0;
    for (int y = 0; y < image->height; ++y) {
        std::uint8_t* left = PixelAt(image, 0, y);
        std::uint8_t* right = PixelAt(image, image->width - 1, y);
        // Pixels are swapped in pairs from both ends until the pointers meet; in an odd width the
        // middle pixel stays put.
        for (; left < right; left += n, right -= n) {
            std::uint8_t held[4];
            std::memcpy(held, left, n);
            std::memcpy(left, right, n);
            std::memcpy(right, held, n);
        }
    }
    return 0;
}

int GetGraphImagePixelRgba(GraphImage* image, int x, int y, int* r, int* g, int* b, int* a) {
    // A block-compressed image is decoded to ARGB8 in place first, so after this call the image
    // stays decoded.
    if (ConvertGraphImageStandard(image) != 0) return -1;
    // The unsigned comparison also refuses negative coordinates, which become huge values.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(image->width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(image->height)) {
        return -1;
    }
    const int n = image->format.bytesPerPixel;
    const std::uint8_t* pixel = PixelAt(image, x, y);
    // One-byte pixels are palette indices: the entry's channels are returned directly, with the
    // fourth byte as alpha.
    if (n == 1) {
        const PaletteEntry& e = image->format.palette[*pixel];
        if (r) *r = e.red;
        if (g) *g = e.green;
        if (b) *b = e.blue;
        if (a) *a = e.fourth;
        return 0;
    }
    if (n < 2 || n > 4) return -1;
    return SplitColorValue(&image->format, ReadPixelValue(pixel, n), r, g, b, a);
}

int SetGraphImagePixel(GraphImage* image, int x, int y, int r, int g, int b, int a) {
    if (ConvertGraphImageStandard(image) != 0) return -1;
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(image->width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(image->height)) {
        return -1;
    }
    // The colour is packed through MatchColorValue, so a one-byte image gets the nearest palette
    // index.
    WritePixelValue(PixelAt(image, x, y), image->format.bytesPerPixel,
                    MatchColorValue(&image->format, r, g, b, a));
    return 0;
}

std::uint32_t GetGraphImagePixelArgb(const GraphImage* image, int x, int y) {
    // Neither decodes compressed data nor checks bounds; one-byte and missing pixels give 0.
    if (image->pixels == nullptr) return 0;
    const ColorFormat& f = image->format;
    const int n = f.bytesPerPixel;
    if (n < 2 || n > 4) return 0;
    const std::uint32_t v = ReadPixelValue(PixelAt(image, x, y), n);
    // Each channel moved to the top of its byte; a channel wider than 8 bits keeps its top 8
    // there instead of spilling into the next channel's byte.
    auto place = [v](std::uint32_t mask, int shift, int width, int top) -> std::uint32_t {
        const std::uint32_t c = (v & mask) >> shift;
        // Example: a 5-bit red of 31 with top 24 becomes 31 << 19 = 0xF80000; a 10-bit red of 1023
        // keeps 1023 >> 2 = 255 and becomes 0xFF0000.
        const std::uint32_t placed =
            width <= 8 ? c << (top - width) : (c >> (width - 8)) << (top - 8);
        return placed & (0xFFu << (top - 8));
    };
    std::uint32_t result = place(f.redMask, f.redShift, f.redWidth, 24) |
                           place(f.greenMask, f.greenShift, f.greenWidth, 16) |
                           place(f.blueMask, f.blueShift, f.blueWidth, 8);
    // Without alpha the top byte stays 0.
    if (f.alphaWidth != 0) result |= place(f.alphaMask, f.alphaShift, f.alphaWidth, 32);
    return result;
}

GraphImageLevel GraphImageLevelAt(int width, int height, int pitch0, int compressedKind,
                                  int bytesPerPixel, int level) {
    GraphImageLevel out{};
    // Each level adds the previous level's bytes to the offset; example for 16 x 16 DXT1: level 0
    // has pitch 32 and 128 bytes, so level 1 starts at 128 with 8 x 8, pitch 16 and 32 bytes.
    for (int i = 0; i <= level; ++i) {
        out.offset += out.bytes;
        // Halving never goes below 1 pixel in either direction.
        const std::int64_t w = std::max(1, width >> i), h = std::max(1, height >> i);
        out.width = int(w);
        out.height = int(h);
        if (compressedKind != 0) {
            const std::int64_t blockBytes = compressedKind == 1 ? 8 : 16;
            out.pitch = int(((w + 3) / 4) * blockBytes);
            out.bytes = std::int64_t(out.pitch) * ((h + 3) / 4);
        } else {
            // Only level 0 uses the given pitch; smaller levels are packed tightly at width times
            // bytes per pixel.
            out.pitch = i == 0 ? pitch0 : int(w * bytesPerPixel);
            out.bytes = std::int64_t(out.pitch) * h;
        }
    }
    return out;
}

int ShrinkGraphImageHalf(const ColorFormat* format, void* destination, int destinationPitch,
                         const void* source, int sourcePitch, int sourceWidth, int sourceHeight) {
    // Each side must be 1 or a positive even number, so every output pixel has a full 2 x 2, 2 x 1
    // or 1 x 2 source group.
    const bool widthOk = sourceWidth == 1 || (sourceWidth > 0 && sourceWidth % 2 == 0);
    const bool heightOk = sourceHeight == 1 || (sourceHeight > 0 && sourceHeight % 2 == 0);
    if (!widthOk || !heightOk) return -1;
    const int n = format->bytesPerPixel;
    // Only 16- and 32-bit layouts are averaged; other depths return 0 without writing anything.
    if (format->bitDepth != 16 && format->bitDepth != 32) return 0;
    const auto* src = static_cast<const std::uint8_t*>(source);
    auto* dst = static_cast<std::uint8_t*>(destination);
    auto read = [&](int x, int y) {
        return ReadPixelValue(src + static_cast<std::ptrdiff_t>(y) * sourcePitch + x * n, n);
    };
    // A side of 1 is not halved: a 1 x 4 source gives 1 x 2 output, each pixel the average of a
    // vertical pair.
    const int stepX = sourceWidth > 1 ? 2 : 1;
    const int stepY = sourceHeight > 1 ? 2 : 1;
    for (int j = 0; j < (sourceHeight + 1) / 2; ++j) {
        for (int i = 0; i < (sourceWidth + 1) / 2; ++i) {
            std::uint32_t values[4];
            int count = 0;
            for (int dy = 0; dy < stepY; ++dy) {
                for (int dx = 0; dx < stepX; ++dx)
                    values[count++] = read(i * stepX + dx, j * stepY + dy);
            }
            const std::uint32_t out =
                count == 1 ? values[0] : AveragePixels(format, values, count, count == 4 ? 2 : 1);
            WritePixelValue(dst + static_cast<std::ptrdiff_t>(j) * destinationPitch + i * n, n,
                            out);
        }
    }
    return 0;
}

int ConvertGraphImageStandard(GraphImage* image) {
    const int kind = static_cast<int>(image->format.compressedKind);
    if (kind == 0) return 0;
    // The decoded ARGB8 image must also fit the size cap; a kind outside 1 to 5 is refused with
    // -1.
    if (kind < 1 || kind > 5 || !SizeFits(std::int64_t{4} * image->width, image->height)) {
        return -1;
    }
    const std::size_t size = static_cast<std::size_t>(image->width) * 4 * image->height;
    // Zero-filled, so pixels of partial edge blocks that are not decoded stay 0; a zero size still
    // asks for 1 byte.
    auto* out = static_cast<std::uint32_t*>(AllocTrackedZero(size ? size : 1, "", 0));
    if (out == nullptr) return -1;
    const int blockBytes = kind == 1 ? 8 : 16;
    const auto* block = static_cast<const std::uint8_t*>(image->pixels);
    // Whole blocks only: a width of 10 decodes 2 blocks across while 3 are stored per block row.
    const int blocksX = image->width / 4;
    const int blocksY = image->height / 4;
    // Block rows are stored for the partial edge blocks too; only whole blocks are decoded.
    const int storedBlocksX = (image->width + 3) / 4;
    // With no pixel data no block is decoded and the result stays all zero.
    for (int by = 0; by < blocksY && block; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            std::uint32_t texels[16];
            DecodeDxtBlock(
                kind, block + (static_cast<std::ptrdiff_t>(by) * storedBlocksX + bx) * blockBytes,
                texels);
            for (int k = 0; k < 16; ++k) {
                out[static_cast<std::size_t>(by * 4 + k / 4) * image->width + bx * 4 + k % 4] =
                    texels[k];
            }
        }
    }
    // The compressed data is freed and replaced, so the image is ARGB8 from here on.
    if (image->pixels) FreeTracked(image->pixels);
    image->pixels = out;
    MakeArgb8ColorFormat(&image->format);
    image->pitch = image->width * 4;
    // Only one level is kept after decoding, whatever mipmap count the compressed image had.
    image->mipmapCount = 1;
    return 0;
}
