// The checks the stretched and rotated blits make before drawing (the plain blit makes the
// same in its frame): which images can be drawn one onto the other, and which blend mode a
// draw runs. Internal to softrender/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pixels/clip_rect.h"
#include "softrender/blend_pixel.h"
#include "softrender/mem_img.h"
#include "softrender/render_state.h"
#include "softrender/scaled_dispatch.h"

namespace softblit {

inline int ExpectedBytesPerPixel(const MemImgBase* base) {
    if (base->usePalette) return 1;
    if (base->kind == kMemImgXrgb || base->useAlpha) return 4;
    return 2;
}

// Both views usable and of the same format kind, 16- or 32-bit colour, a destination without
// palette or alpha, and bytes per pixel as the formats say.
inline bool CanBlit(const MEMIMG* destination, const MEMIMG* source) {
    if (!IsMemImgUsable(destination) || !IsMemImgUsable(source)) return false;
    const MemImgBase* db = destination->base;
    const MemImgBase* sb = source->base;
    if (sb->kind != db->kind || db->usePalette || db->useAlpha) return false;
    if (db->kind != kMemImgRgb565 && db->kind != kMemImgXrgb) return false;
    return db->colorFormat->bytesPerPixel == ExpectedBytesPerPixel(db) &&
           sb->colorFormat->bytesPerPixel == ExpectedBytesPerPixel(sb);
}

// A blend image is read at source coordinates, so it must cover the whole source.
inline bool BlendImageFits(const MEMIMG* blendImage, const MEMIMG* source) {
    return blendImage == nullptr ||
           (IsMemImgUsable(blendImage) && blendImage->width >= source->width &&
            blendImage->height >= source->height);
}

// The blend parameter as the loops use it: a table row, so kept within 0 to 255.
inline int BlitParam(int param) {
    return std::clamp(param, 0, 255);
}

// The mode whose loops a draw runs, or -1 when it draws nothing: modes without software code,
// mode 1 or 2 at p = 0, and mode 3 at p = 0 for a direct source (a palette source still runs
// it: the packed subtract of 0 changes bits). Mode 1 at p = 255 draws exactly as mode 0.
inline int DrawnMode(int mode, int p, bool paletteSource) {
    if (BlitModeIndex(mode) < 0) return -1;
    if (mode == 1 && p == 255) return 0;
    if ((mode == 1 || mode == 2) && p == 0) return -1;
    if (mode == 3 && p == 0 && !paletteSource) return -1;
    return mode;
}

// What the stretched and rotated loops read of the images and settings of one draw.
struct ScaledImages {
    std::uint8_t* dst = nullptr;  // first pixel of the clipped rectangle
    std::ptrdiff_t dstPitch = 0;
    const std::uint8_t* src = nullptr;  // the source view's top-left pixel
    std::ptrdiff_t srcPitch = 0;
    const std::uint8_t* blend = nullptr;  // the blend image's top-left pixel, or null
    std::ptrdiff_t blendPitch = 0;
    int count = 0;  // pixels per row
    int rows = 0;
    std::uint32_t transparent = 0;
    const std::uint8_t* palette = nullptr;  // the source's own working palette
    BlendParams bp;
};

inline ScaledImages PrepareImages(MEMIMG* destination, const MEMIMG* source,
                                  const MEMIMG* blendImage, const IntRect& clipped, int p) {
    const MemImgBase* db = destination->base;
    ScaledImages k;
    k.dst = destination->pixels + static_cast<std::ptrdiff_t>(clipped.top) * db->pitch +
            static_cast<std::ptrdiff_t>(clipped.left) * db->colorFormat->bytesPerPixel;
    k.dstPitch = db->pitch;
    k.src = source->pixels;
    k.srcPitch = source->base->pitch;
    if (blendImage) {
        k.blend = blendImage->pixels;
        k.blendPitch = blendImage->base->pitch;
    }
    k.count = clipped.right - clipped.left;
    k.rows = clipped.bottom - clipped.top;
    k.transparent = source->base->transparentColor;
    k.palette = source->base->palette;  // every loop reads the source's own palette
    k.bp = MakeBlendParams(p, SoftBrightColor());
    return k;
}

// The loop set of a source.
inline Source SourceKindOf(const MemImgBase* base) {
    return base->usePalette ? Source::kPalette : base->useAlpha ? Source::kAlpha : Source::kDirect;
}

}  // namespace softblit
