// Rectangle fill and copy on software images.
#include "softrender/mem_img_fill.h"

#include <cstring>

#include "pixels/image_convert.h"

namespace {

// Each pixel is written through memcpy, so the addresses need no alignment for Pixel; rows step by
// the pitch, not by the width.
template <typename Pixel>
void FillRows(std::uint8_t* start, int pitch, int width, int height, Pixel value) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = start + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x) std::memcpy(row + x * sizeof(Pixel), &value, sizeof(Pixel));
    }
}

}  // namespace

void FillMemImgRect(MEMIMG* view, const IntRect* rect, std::uint32_t value) {
    // A null rectangle means the whole view; any other rectangle is clipped to the view.
    IntRect area{0, 0, view->width, view->height};
    if (rect) {
        area = *rect;
        const IntRect whole{0, 0, view->width, view->height};
        ClipRect(&area, &whole);
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // An empty or inverted rectangle after clipping draws nothing and leaves the work tables
    // marked valid.
    if (width <= 0 || height <= 0) return;
    const int n = MemImgBytesPerPixel(view);
    const int pitch = view->base->pitch;
    std::uint8_t* start = view->pixels + static_cast<std::ptrdiff_t>(area.top) * pitch +
                          static_cast<std::ptrdiff_t>(area.left) * n;
    // The value is truncated to the pixel size; any other size writes nothing and marks nothing.
    switch (n) {
        case 1:
            FillRows(start, pitch, width, height, static_cast<std::uint8_t>(value));
            break;
        case 2:
            FillRows(start, pitch, width, height, static_cast<std::uint16_t>(value));
            break;
        case 4:
            FillRows(start, pitch, width, height, value);
            break;
        default:
            return;
    }
    MarkMemImgWritten(view);
}

int CopyMemImgRect(MEMIMG* destination, const MEMIMG* source, const IntRect* rect, int x, int y) {
    const IntRect whole{0, 0, source->width, source->height};
    // A null rectangle copies the whole source view.
    const IntRect* area = rect ? rect : &whole;
    const int result = ConvertGraphImageRect(
        destination->pixels, destination->base->pitch, destination->base->colorFormat,
        source->pixels, source->base->pitch, source->base->colorFormat, nullptr, 0, nullptr, x, y,
        area, 0, 0, 0, 0, 0, 0, 0, 0);
    // Only a non-negative conversion result marks the destination written.
    if (result >= 0) MarkMemImgWritten(destination);
    return result;
}
