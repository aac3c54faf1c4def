// Software image views and their shared base records.
#include "softrender/mem_img.h"

#include <cstring>

#include "softrender/mem_img_format.h"
#include "softrender/render_state.h"
#include "system/alloc.h"

namespace {

// Two halves of 1024 bytes: the working palette, then its copy.
constexpr int kPaletteBlockBytes = 2048;

// Frees every block the base owns, except pixel memory supplied by the creator, and then the
// record itself; paletteCopy points into the palette block, so it is only cleared.
void FreeBase(MemImgBase* base) {
    if (base->pixels && !base->callerPixels) FreeTracked(base->pixels);
    base->pixels = nullptr;
    if (base->premultiplied) FreeTracked(base->premultiplied);
    base->premultiplied = nullptr;
    if (base->runTable) FreeTracked(base->runTable);
    base->runTable = nullptr;
    if (base->palette) FreeTracked(base->palette);
    base->palette = nullptr;
    base->paletteCopy = nullptr;
    FreeTracked(base);
}

int BytesPerPixelOf(int kind, int usePalette, int useAlpha) {
    if (usePalette) return 1;
    // Bytes by kind: RGB565 2, XRGB 4, value8 1, value16 2; the caller has already checked that
    // kind is 0 to 3.
    static constexpr int kKindBytes[4] = {2, 4, 1, 2};
    if (kind == kMemImgRgb565 && useAlpha) return 4;
    return kKindBytes[kind];
}

// log2 of the pitch when the pitch is the smallest power of two not below its row, else -1.
int PitchLog2(int requested, int stored) {
    // Doubles q until it reaches the row; for example, a 20-byte row gives q 32 and k 5, so a
    // stored pitch of 32 gives 5 and one of 64 gives -1.
    int k = 0;
    long long q = 1;
    while (q < requested) {
        q <<= 1;
        ++k;
    }
    return stored == q ? k : -1;
}

void* AllocBlock(std::size_t size) {
    // Asks for at least one byte, so an empty buffer still gets a block of its own.
    return AllocTracked(size ? size : 1, "", 0);
}

}  // namespace

int CreateMemImg(MEMIMG* view, int width, int height, int pitch, std::uint32_t transparentColor,
                 int kind, int usePalette, int useAlpha, int workBuffers, void* callerPixels) {
    // A view still marked valid is refused, so its base is not lost by overwriting it.
    if (view->magic == kMemImgMagic) return -1;
    if (width < 1 || height < 1 || static_cast<unsigned>(kind) > 3) return -1;
    // The automatic pitch of four bytes a pixel, rounded up, must still fit an int.
    if (pitch == -1 && width > (0x7FFFFFFF - 15) / 4) return -1;
    auto* base = static_cast<MemImgBase*>(AllocTrackedZero(sizeof(MemImgBase), "", 0));
    // Cleared before any failure return, so a failed creation never leaves a base in the view.
    view->base = nullptr;
    if (base == nullptr) return -1;

    // Palette images carry no alpha, and value kinds carry neither; the flags are then forced to 0
    // or 1 because they index the format slots.
    if (usePalette) useAlpha = 0;
    if (kind >= kMemImgValue8) usePalette = useAlpha = 0;
    usePalette = usePalette ? 1 : 0;
    useAlpha = useAlpha ? 1 : 0;
    base->referenceCount = 1;
    base->width = width;
    base->height = height;
    base->transparentColor = transparentColor;
    base->kind = kind;
    base->usePalette = usePalette;
    base->useAlpha = useAlpha;

    bool failed = false;
    if (usePalette) {
        base->palette = static_cast<std::uint8_t*>(AllocTrackedZero(kPaletteBlockBytes, "", 0));
        base->paletteCopy = base->palette ? base->palette + kPaletteBlockBytes / 2 : nullptr;
        failed = base->palette == nullptr;
    }
    const int bytesPerPixel = BytesPerPixelOf(kind, usePalette, useAlpha);
    const long long row = static_cast<long long>(bytesPerPixel) * width;
    if (pitch == -1) {
        // Rounds the row up to 16 bytes; for example, RGB565 at width 10 gives a 20-byte row and
        // pitch 32, and XRGB at width 3 gives 12 and 16, with log2 4.
        base->pitch = static_cast<int>((row + 15) & ~15LL);
        base->pitchLog2 = PitchLog2(static_cast<int>(row), base->pitch);
    } else {
        base->pitch = pitch;
        // An explicit pitch gets a log2 only when it is itself a power of two: 1024 gives 10 and
        // 1000 gives -1.
        base->pitchLog2 = PitchLog2(pitch, pitch);
    }
    base->colorFormat = GetMemImgColorFormat(kind, useAlpha, usePalette);
    const std::size_t bufferBytes =
        static_cast<std::size_t>(base->pitch < 0 ? 0 : base->pitch) * height;
    // Caller memory is used as it is and flagged, so FreeBase leaves it alone.
    if (!failed && callerPixels) {
        base->pixels = static_cast<std::uint8_t*>(callerPixels);
        base->callerPixels = 1;
    } else if (!failed) {
        base->pixels = static_cast<std::uint8_t*>(AllocBlock(bufferBytes));
        failed = base->pixels == nullptr;
    }
    // Work buffers only on request: a premultiplied copy for alpha images, and a run table of
    // width + 5 bytes a row for every kind except value8.
    if (!failed && workBuffers) {
        if (useAlpha) {
            base->premultiplied = static_cast<std::uint8_t*>(AllocBlock(bufferBytes));
            failed = base->premultiplied == nullptr;
        }
        if (!failed && kind != kMemImgValue8) {
            base->runTable = static_cast<std::uint8_t*>(
                AllocBlock(static_cast<std::size_t>(width + 5) * height));
            failed = base->runTable == nullptr;
        }
    }
    // Any failure frees what was allocated so far; the view keeps a null base and no magic.
    if (failed) {
        FreeBase(base);
        return -1;
    }
    // The view is marked valid only after every allocation has succeeded.
    view->base = base;
    view->magic = kMemImgMagic;
    view->width = width;
    view->height = height;
    view->pixels = base->pixels;
    view->premultipliedPixels = base->premultiplied;
    return 0;
}

int CreateMemImgForScreen(MEMIMG* view, int width, int height, int kind) {
    ReleaseMemImg(view);
    // Zeroing after the release clears any leftover magic that would make CreateMemImg refuse.
    std::memset(view, 0, sizeof(*view));
    // A colour depth of 16 picks RGB565; any other depth picks XRGB.
    if (kind == -1) kind = g_softRender.screenColorDepth == 16 ? kMemImgRgb565 : kMemImgXrgb;
    return CreateMemImg(view, width, height, -1, 0, kind, 0, 0, 0, nullptr);
}

void MakeSubMemImg(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height) {
    // A released source has no base to share: nothing to cut from.
    if (!IsMemImgUsable(source)) return;
    // Summed in long long so that x + width cannot overflow int.
    if (x < 0 || y < 0 || static_cast<long long>(x) + width > source->width ||
        static_cast<long long>(y) + height > source->height) {
        return;
    }
    MemImgBase* base = source->base;
    // For example, (3, 2) in an XRGB base with pitch 64 gives 2 * 64 + 3 * 4 = 140 bytes.
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * base->pitch +
                                  static_cast<std::ptrdiff_t>(x) * base->colorFormat->bytesPerPixel;
    std::uint8_t* pixels = source->pixels + offset;
    // Offset from the source view's own premultiplied pointer, so nested sub-images stay aligned
    // with their pixels.
    std::uint8_t* premultiplied =
        base->premultiplied ? source->premultipliedPixels + offset : nullptr;
    // Counted before the release below, so cutting a view into itself keeps its image.
    ++base->referenceCount;
    ReleaseMemImg(view);
    view->magic = kMemImgMagic;
    view->width = width;
    view->height = height;
    view->pixels = pixels;
    view->premultipliedPixels = premultiplied;
    view->base = base;
}

int IsMemImgUsable(const MEMIMG* view) {
    // Both are needed: the magic marks a created view, and a released view has a null base.
    return view->magic == kMemImgMagic && view->base != nullptr ? 1 : 0;
}

void ReleaseMemImg(MEMIMG* view) {
    // Views that were never created or were already released are ignored, so a second release does
    // nothing.
    if (view->magic != kMemImgMagic) return;
    MemImgBase* base = view->base;
    // The shared base is freed only when its last view is released.
    if (base && --base->referenceCount == 0) FreeBase(base);
    view->base = nullptr;
    view->magic = 0;
}
