// What the shape fills (triangle, box, line, circle) share before their loops: the blend modes
// that have loops, in table order, and the parameter tests at a mode's entry. Internal to
// softrender/.
#pragma once

#include <algorithm>

#include "softrender/mem_img.h"
#include "softrender/render_state.h"

namespace softshape {

constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11};
constexpr int kModeCount = 7;

// Index into kModes, or -1 for a mode without loops (5 to 9, negative, above 11).
constexpr int ModeIndex(int mode) {
    for (int i = 0; i < kModeCount; ++i) {
        if (kModes[i] == mode) return i;
    }
    return -1;
}

// The mode a draw runs after the entry tests, or -1 when it draws nothing: mode 1 at p = 255
// draws as mode 0; modes 1 and 2 at p = 0 draw nothing, and so does mode 3 unless
// `subtractsAtZero` (a paletted source's subtract runs at p = 0).
constexpr int EnteredMode(int mode, int p, bool subtractsAtZero = false) {
    if (ModeIndex(mode) < 0) return -1;
    if (mode == 1 && p == 255) return 0;
    if ((mode == 1 || mode == 2) && p == 0) return -1;
    if (mode == 3 && p == 0 && !subtractsAtZero) return -1;
    return mode;
}

// The blend parameter of the render state, kept inside the tables' rows.
inline int SoftBlendParam() {
    return std::clamp(g_softRender.blendParam, 0, 255);
}

// Bytes per pixel that an image's kind and flags call for.
inline int ExpectedBytesPerPixel(const MemImgBase* base) {
    if (base->usePalette) return 1;
    if (base->kind == kMemImgXrgb || base->useAlpha) return 4;
    return 2;
}

// A drawable destination for the shape fills: a usable 32- or 16-bit view without palette or
// alpha whose format agrees with its kind.
inline bool IsPlainTarget(const MEMIMG* view) {
    if (view == nullptr || !IsMemImgUsable(view)) return false;
    const MemImgBase* base = view->base;
    if (base->usePalette || base->useAlpha) return false;
    if (base->kind != kMemImgXrgb && base->kind != kMemImgRgb565) return false;
    return base->colorFormat != nullptr &&
           base->colorFormat->bytesPerPixel == ExpectedBytesPerPixel(base);
}

// The draw area clipped to the view, so that no draw area leads a loop outside its pixels;
// empty (right <= left or bottom <= top) when nothing can be drawn.
inline IntRect DrawAreaInside(const MEMIMG* view) {
    const IntRect area = g_softRender.drawArea;
    return {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, view->width),
            std::min(area.bottom, view->height)};
}

}  // namespace softshape
