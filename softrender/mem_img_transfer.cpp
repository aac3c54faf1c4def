// Image transfer into a software image, premultiplied copy and run table.
#include "softrender/mem_img_transfer.h"

#include <cstring>

#include "pixels/image_convert.h"

namespace {

// The transparent colour as the 0xRRGGBB key of the conversion: kind 0 keeps an RGB565 value
// in its low 16 bits, widened here to 8 bits a channel.
std::uint32_t KeyColourOf(const MemImgBase* base) {
    const std::uint32_t t = base->transparentColor;
    // XRGB keys and palette indices are taken as their low 24 bits unchanged.
    if (base->kind != kMemImgRgb565 || base->usePalette) return t & 0xFFFFFF;
    // Each field is scaled to 0 to 255; for example, 0xF800 gives red 31 * 255 / 31 = 255 and key
    // 0xFF0000, and 0x07E0 gives 0x00FF00.
    const std::uint32_t r = ((t >> 11) & 0x1F) * 255 / 31;
    const std::uint32_t g = ((t >> 5) & 0x3F) * 255 / 63;
    const std::uint32_t b = (t & 0x1F) * 255 / 31;
    return (r << 16) | (g << 8) | b;
}

// Reads all 256 source entries whatever colorsUsed is, writes the working palette, and copies it
// into the second half of the block.
void ConvertPalette(const GraphImage* source, MemImgBase* base) {
    const PaletteEntry* entries = source->format.palette;
    if (base->kind == kMemImgRgb565) {
        for (int i = 0; i < 256; ++i) {
            // For example, red 255, green 128 and blue 64 give 31 * 2048 + 32 * 32 + 8 = 64520
            // (0xFC08).
            const std::uint16_t v =
                static_cast<std::uint16_t>((entries[i].red >> 3) * 2048 +
                                           (entries[i].green >> 2) * 32 + (entries[i].blue >> 3));
            std::memcpy(base->palette + 2 * i, &v, 2);
        }
        std::memcpy(base->paletteCopy, base->palette, 512);
    } else {
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t v =
                entries[i].red * 65536u + entries[i].green * 256u + entries[i].blue;
            std::memcpy(base->palette + 4 * i, &v, 4);
        }
        std::memcpy(base->paletteCopy, base->palette, 1024);
    }
}

// Premultiplied copy: colour fields times alpha over 256, alpha kept.
void WritePremultiplied(const MEMIMG* view) {
    // Reached only for alpha images, whose pixels are 4 bytes in both kinds; both buffers share
    // the base's pitch.
    const MemImgBase* base = view->base;
    for (int y = 0; y < view->height; ++y) {
        const std::uint8_t* s = view->pixels + static_cast<std::ptrdiff_t>(y) * base->pitch;
        std::uint8_t* d = view->premultipliedPixels + static_cast<std::ptrdiff_t>(y) * base->pitch;
        for (int x = 0; x < view->width; ++x, s += 4, d += 4) {
            if (base->kind == kMemImgRgb565) {
                // RGB565 with alpha: bytes 0 and 1 hold the colour (low byte first), byte 2 holds
                // alpha, and byte 3 is written as zero.
                const unsigned a = s[2];
                const unsigned v = s[0] | (s[1] << 8);
                // For example, alpha 128 on a red field of 31 gives 31 * 128 >> 8 = 15.
                const unsigned r = ((v >> 11) & 0x1F) * a >> 8;
                const unsigned g = ((v >> 5) & 0x3F) * a >> 8;
                const unsigned b = (v & 0x1F) * a >> 8;
                const unsigned p = (r << 11) | (g << 5) | b;
                d[0] = static_cast<std::uint8_t>(p);
                d[1] = static_cast<std::uint8_t>(p >> 8);
                d[2] = static_cast<std::uint8_t>(a);
                d[3] = 0;
            } else {
                const unsigned a = s[3];
                // The B, G and R bytes are each multiplied by alpha and shifted right by 8, and
                // the alpha byte is copied.
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(s[c] * a >> 8);
                d[3] = static_cast<std::uint8_t>(a);
            }
        }
    }
}

std::uint8_t PixelClass(const MemImgBase* base, const std::uint8_t* pixel) {
    // Alpha images are classed by alpha (0 transparent, 255 opaque, else translucent); other
    // images compare the raw pixel with the transparent colour.
    if (base->useAlpha) {
        const unsigned a = base->kind == kMemImgRgb565 ? pixel[2] : pixel[3];
        if (a == 0) return kRunTransparent;
        return a == 255 ? kRunOpaque : kRunTranslucent;
    }
    const std::uint32_t value = ReadPixelValue(pixel, base->colorFormat->bytesPerPixel);
    return value == base->transparentColor ? kRunTransparent : kRunOpaque;
}

// Each run is one byte holding its class ORed with length - 1, and each row ends with kRunRowEnd;
// at most width + 1 bytes a row fits the width + 5 allocated.
void WriteRunTable(const MEMIMG* view) {
    const MemImgBase* base = view->base;
    const int n = base->colorFormat->bytesPerPixel;
    std::uint8_t* out = base->runTable;
    for (int y = 0; y < view->height; ++y) {
        const std::uint8_t* row = view->pixels + static_cast<std::ptrdiff_t>(y) * base->pitch;
        int x = 0;
        while (x < view->width) {
            const std::uint8_t runClass = PixelClass(base, row + x * n);
            int length = 1;
            // A run ends at the row's end, at kRunMaxLength, or where the class changes; for
            // example, three opaque then two transparent pixels give kRunOpaque | 2,
            // kRunTransparent | 1.
            while (x + length < view->width && length < kRunMaxLength &&
                   PixelClass(base, row + (x + length) * n) == runClass) {
                ++length;
            }
            *out++ = static_cast<std::uint8_t>(runClass | (length - 1));
            x += length;
        }
        *out++ = kRunRowEnd;
    }
}

}  // namespace

int TransferGraphImageToMemImg(const GraphImage* source, const GraphImage* alpha, MEMIMG* view,
                               int sourceX, int sourceY, int width, int height, int x, int y,
                               int colorKey) {
    MemImgBase* base = view->base;
    // The source rectangle starts at (sourceX, sourceY) with the given size; it lands at (x, y) of
    // the view.
    const IntRect rect{sourceX, sourceY, sourceX + width, sourceY + height};
    // Value images take no alpha picture, key or palette, and never get their work tables rebuilt
    // here.
    if (base->kind == kMemImgValue8 || base->kind == kMemImgValue16) {
        // The single value is the source's red channel (the grey level of a grey picture).
        const int result = ConvertGraphImageRect(
            view->pixels, base->pitch, base->colorFormat, source->pixels, source->pitch,
            &source->format, nullptr, 0, nullptr, x, y, &rect, 0, 0, 0, 0, 1, 1, 0, 0);
        if (result < 0) return -1;
        MarkMemImgWritten(view);
        return 0;
    }
    // Colour kinds pass the alpha picture when there is one, the key flag, and the transparent
    // colour as 0xRRGGBB.
    const int result =
        ConvertGraphImageRect(view->pixels, base->pitch, base->colorFormat, source->pixels,
                              source->pitch, &source->format, alpha ? alpha->pixels : nullptr,
                              alpha ? alpha->pitch : 0, alpha ? &alpha->format : nullptr, x, y,
                              &rect, 0, colorKey, KeyColourOf(base), 0, 0, 0, 0, 0);
    if (result < 0) return -1;
    if (base->usePalette) {
        // For a palette destination the entry count is the conversion's result plus one.
        base->colorsUsed = result + 1;
        ConvertPalette(source, base);
    }
    MarkMemImgWritten(view);
    // The tables are rebuilt only when the transfer spans the view's full size and a run table
    // exists; otherwise they stay stale from MarkMemImgWritten.
    if (width != view->width || height != view->height || base->runTable == nullptr) return 0;
    // The table and the copy describe the whole image: a sub-image view cannot rebuild them
    // from its own rows, so they stay marked stale.
    if (view->pixels != base->pixels || view->width != base->width ||
        view->height != base->height) {
        return 0;
    }
    base->runTableValid = 1;
    // The premultiplied copy is rebuilt only for alpha images that have one.
    if (base->useAlpha && base->premultiplied) {
        base->premultipliedValid = 1;
        WritePremultiplied(view);
    }
    // The run table is rebuilt from the freshly converted pixels.
    WriteRunTable(view);
    return 0;
}
