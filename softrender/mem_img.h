// Software images: pictures in ordinary memory that the software renderer draws from and
// into. A view (MEMIMG) names a rectangle of pixels; the reference-counted base record
// (MemImgBase) behind it holds the pixel memory, the format and the work buffers, and is
// shared by every sub-image view cut from it.
#pragma once

#include <cstdint>

#include "pixels/color_format.h"

constexpr std::uint32_t kMemImgMagic = 0x12345678;

// Format kinds.
enum MemImgKind : int {
    kMemImgRgb565 = 0,   // 16-bit colour; with alpha 4 bytes: RGB565, alpha, one unused byte
    kMemImgXrgb = 1,     // 32-bit colour, bytes B, G, R and a fourth (alpha when flagged)
    kMemImgValue8 = 2,   // one 8-bit value (blend images)
    kMemImgValue16 = 3,  // one 16-bit value
};

struct MemImgBase {
    int referenceCount;
    int width;
    int height;
    int pitch;      // bytes per row, in the pixel buffer and the premultiplied copy alike
    int pitchLog2;  // log2 of the pitch when it is the power of two of its row, else -1
    const ColorFormat* colorFormat;  // shared descriptor, not owned
    std::uint32_t transparentColor;  // raw pixel value (an index for palette images)
    int kind;
    int usePalette;  // each pixel is a one-byte palette index
    int colorsUsed;  // palette entries in use, set by the transfer
    int useAlpha;    // each pixel carries an alpha byte
    int premultipliedValid;
    int runTableValid;
    int callerPixels;  // the pixel memory belongs to the creator
    // 2048 bytes: the working palette (RGB565 entries for kind 0, 0x00RRGGBB for kind 1) in
    // the first 1024 bytes and its copy in the second; null without a palette.
    std::uint8_t* palette;
    std::uint8_t* paletteCopy;
    std::uint8_t* pixels;
    std::uint8_t* premultiplied;  // null, or pitch x height bytes
    std::uint8_t* runTable;       // null, or (width + 5) x height bytes
};

struct MEMIMG {
    std::uint32_t magic;  // kMemImgMagic while the view is valid
    int width;
    int height;
    std::uint8_t* pixels;               // top-left pixel of the view
    std::uint8_t* premultipliedPixels;  // top-left in the premultiplied copy, or null
    MemImgBase* base;
};

// Pitch -1 is automatic (rows rounded up to 16 bytes). -1 when the view is already valid, the
// size or kind is out of range, or memory runs out.
int CreateMemImg(MEMIMG* view, int width, int height, int pitch, std::uint32_t transparentColor,
                 int kind, int usePalette, int useAlpha, int workBuffers, void* callerPixels);
// An image in the screen's format (kind -1 picks it from the colour depth), with no palette,
// alpha or work buffers. A view that is still valid is released first.
int CreateMemImgForScreen(MEMIMG* view, int width, int height, int kind);
// Makes `view` a sub-image of `source` at (x, y); does nothing when the rectangle leaves the
// source view or the source is not usable. A view that is still valid is released first.
void MakeSubMemImg(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height);
int IsMemImgUsable(const MEMIMG* view);
void ReleaseMemImg(MEMIMG* view);

// Bytes per pixel of the view's format.
inline int MemImgBytesPerPixel(const MEMIMG* view) {
    return view->base->colorFormat->bytesPerPixel;
}
// Every write into an image (fill, copy, blit, transfer) makes its premultiplied copy and run
// table stale until a whole-image transfer rebuilds them.
inline void MarkMemImgWritten(MEMIMG* view) {
    view->base->premultipliedValid = 0;
    view->base->runTableValid = 0;
}
