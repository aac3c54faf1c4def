// The ten shared software image colour formats.
#include "softrender/mem_img_format.h"

#include <cstdint>

namespace {

// built is 0 in static storage until the first request fills the format.
struct FormatSlot {
    ColorFormat format;
    int built;
};

// Kinds 0 and 1: [kind][alpha][palette]; then kinds 2 and 3.
FormatSlot g_colourSlots[2][2][2];
// Index kind - 2: value8, then value16.
FormatSlot g_valueSlots[2];

struct MaskRow {
    int depth;
    std::uint32_t red, green, blue, alpha;
};

// Kind 0 uses RGB565 masks, with alpha in the third byte at depth 32, depth 16 without alpha and
// depth 8 with a palette; kind 1 uses XRGB masks with alpha in the top byte.
MaskRow ColourRow(int kind, int alpha, int palette) {
    if (kind == 0) {
        return MaskRow{palette ? 8 : (alpha ? 32 : 16), 0xF800, 0x07E0, 0x001F,
                       alpha ? 0x00FF0000u : 0u};
    }
    return MaskRow{palette ? 8 : 32, 0x00FF0000, 0x0000FF00, 0x000000FF, alpha ? 0xFF000000u : 0u};
}

void FillValueFormat(ColorFormat* f, int depth) {
    // Every channel spans the whole value with shift 0, so reading any channel yields the single
    // value.
    const std::uint32_t mask = depth == 8 ? 0xFFu : 0xFFFFu;
    const auto width = static_cast<std::uint8_t>(depth);
    f->bitDepth = static_cast<std::uint16_t>(depth);
    f->bytesPerPixel = static_cast<std::uint16_t>(depth / 8);
    f->redWidth = f->greenWidth = f->blueWidth = f->alphaWidth = width;
    f->redShift = f->greenShift = f->blueShift = f->alphaShift = 0;
    f->redMask = f->greenMask = f->blueMask = f->alphaMask = mask;
    f->noChannelMask = 0;
}

}  // namespace

const ColorFormat* GetMemImgColorFormat(int kind, int useAlpha, int usePalette) {
    // The unsigned cast also refuses negative kinds.
    if (static_cast<unsigned>(kind) > 3) return nullptr;
    if (kind >= 2) {
        FormatSlot& slot = g_valueSlots[kind - 2];
        if (!slot.built) {
            slot.built = 1;
            FillValueFormat(&slot.format, kind == 2 ? 8 : 16);
        }
        return &slot.format;
    }
    // Flags are forced to 0 or 1 because they index the slot table.
    const int alpha = useAlpha ? 1 : 0;
    const int palette = usePalette ? 1 : 0;
    FormatSlot& slot = g_colourSlots[kind][alpha][palette];
    if (!slot.built) {
        // Built once; later calls return the same shared descriptor.
        slot.built = 1;
        const MaskRow row = ColourRow(kind, alpha, palette);
        MakeMaskColorFormat(&slot.format, row.depth, row.red, row.green, row.blue, row.alpha);
    }
    return &slot.format;
}
