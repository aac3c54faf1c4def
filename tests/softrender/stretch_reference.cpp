// The naive model of the stretched blit: corners, ratios and clip offsets as the set-up orders
// them, the error counters stepped one destination pixel at a time (and the general rule
// cross-checked against its closed form), and each pixel from the plain blit's per-channel
// model with the stretched blit's own cases.
#include "stretch_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// Pixel 0 takes index q. Each later pixel first spends 65536, which is one destination pixel, from
// the counter. Once the counter reaches 0 or below, the index advances and the counter is refilled
// by ratio until the rule stops. Take ratio 32768 (half size), q 0 and err0 32768. The general
// rule gives indices 0, 2, 4. The fast rule stops on a counter of exactly 0, so it gives 0, 1, 3.
std::vector<int> ReferenceStretchSteps(int q, std::int64_t err0, std::int64_t ratio, int count,
                                       bool fast) {
    std::vector<int> out;
    int index = q;
    std::int64_t e = err0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            e -= 65536;
            if (e <= 0) {
                do {
                    e += ratio;
                    ++index;
                } while (fast ? e < 0 : e <= 0);
            }
        }
        out.push_back(index);
    }
    return out;
}

namespace {

// One axis of the rectangle with its two corners put in order. `mirrored` records that they were
// given high before low, and the pixel loop then reads the source from its far edge.
struct AxisRef {
    std::int64_t low, high;
    bool mirrored;
};

AxisRef Order(int a, int b) {
    return a > b ? AxisRef{b, a, true} : AxisRef{a, b, false};
}

// The source index of each visible pixel along one axis, from the unclipped start `low` to the
// clipped range [from, to).
std::vector<int> AxisIndices(std::int64_t low, std::int64_t size, int sourceSize, std::int64_t from,
                             std::int64_t to, bool fast) {
    // Destination pixels per source pixel, in 16.16 fixed point: 8 pixels over a 4-pixel source
    // give 131072.
    const std::int64_t ratio = (size << 16) / sourceSize;
    const std::int64_t offset = from - low;
    // Splits the clipped pixels' distance from the unclipped start into whole source pixels q and
    // a remainder r. Take offset 3 with ratio 131072: q is 1 and r is 65536, so the counter starts
    // at 65536. Pixel 0 reads source 1. Pixel 1 spends the counter to 0 and steps to 2, which
    // matches the closed form (4 << 16) / 131072 = 2.
    const int q = int((offset << 16) / ratio);
    const std::int64_t r = (offset << 16) % ratio;
    std::vector<int> steps = ReferenceStretchSteps(q, ratio - r, ratio, int(to - from), fast);
    // Only the general rule is held to floor((offset + i) * 65536 / ratio). The fast rule stops on
    // a counter of exactly 0, so it can give other indices.
    if (!fast) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const std::int64_t closed = ((offset + std::int64_t(i)) << 16) / ratio;
            if (steps[i] != closed) {
                ADD_FAILURE() << "general stepping leaves its closed form at pixel " << i;
                break;
            }
        }
    }
    return steps;
}

}  // namespace

std::vector<std::uint8_t> ReferencePutMemImgStretched(const MEMIMG& dst, const MEMIMG& src,
                                                      IntRect rect, int transparent,
                                                      const MEMIMG* blend, const RefSettings& s) {
    const MemImgBase* db = dst.base;
    const MemImgBase* sb = src.base;
    // The result starts as the whole destination, pitch bytes per row and padding included, so
    // every refusal below returns it unchanged.
    std::vector<std::uint8_t> out(dst.pixels, dst.pixels + std::size_t(db->pitch) * dst.height);
    if (sb->kind != db->kind || db->usePalette || db->useAlpha) return out;
    if (db->kind != kMemImgXrgb && db->kind != kMemImgRgb565) return out;
    if (src.width < 1 || src.height < 1) return out;
    const AxisRef ax = Order(rect.left, rect.right), ay = Order(rect.top, rect.bottom);
    const std::int64_t w = ax.high - ax.low, h = ay.high - ay.low;
    if (w == 0 || h == 0 || w >= 32768 || h >= 32768) return out;
    // A rectangle of the source's own size with no mirroring is the plain blit's case, so the
    // plain model gives the answer, refusals included.
    if (w == src.width && h == src.height && !ax.mirrored && !ay.mirrored) {
        return ReferencePutMemImg(dst, src, int(ax.low), int(ay.low), transparent, blend, s);
    }
    if (blend && (blend->width < src.width || blend->height < src.height)) return out;
    RefSettings k = s;
    // Only modes 0 to 4, 10 and 11 draw. Mode 1 at 255 then becomes mode 0. Modes 1 and 2 at p 0
    // refuse, and so does mode 3 at p 0 unless the source has a palette.
    if (k.mode < 0 || (k.mode > 4 && k.mode < 10) || k.mode > 11) return out;
    const bool palette = sb->usePalette;
    if (k.mode == 1 && k.p == 255) k.mode = 0;
    if ((k.mode == 1 || k.mode == 2) && k.p == 0) return out;
    if (k.mode == 3 && k.p == 0 && !palette) return out;
    const std::int64_t ratioX = (w << 16) / src.width, ratioY = (h << 16) / src.height;
    // The ratio is 0 when the source is more than 65536 times the rectangle's size on an axis.
    if (ratioX == 0 || ratioY == 0) return out;
    // A truncated ratio that would map the rectangle's last pixel past the source's edge
    // refuses the draw.
    if (((w - 1) << 16) / ratioX >= src.width || ((h - 1) << 16) / ratioY >= src.height) {
        return out;
    }

    // The visible part is the rectangle cut by the draw area and by the destination. All three are
    // exclusive at right and bottom, and an empty or inverted cut refuses below.
    const std::int64_t left = std::max<std::int64_t>({ax.low, s.area.left, 0});
    const std::int64_t top = std::max<std::int64_t>({ay.low, s.area.top, 0});
    const std::int64_t right = std::min<std::int64_t>({ax.high, s.area.right, dst.width});
    const std::int64_t bottom = std::min<std::int64_t>({ay.high, s.area.bottom, dst.height});
    if (right <= left || bottom <= top) return out;

    const bool is32 = db->kind == kMemImgXrgb;
    const bool white = s.red == 255 && s.green == 255 && s.blue == 255;
    const bool alphaSource = sb->useAlpha && !palette;
    // The fast stepping rule applies only to a plain copy and to the p 255 subtract. Both need no
    // blend image, a white bright colour and a source without alpha, and both also get their own
    // pixel cases in the loop.
    const bool plainColour = !blend && white && !alphaSource;
    const bool fastCopy = plainColour && k.mode == 0;
    const bool fastSubtract = plainColour && k.mode == 3 && k.p == 255;
    const bool fast = fastCopy || fastSubtract;
    // Each axis's indices are computed once from the offset to the unclipped corner, so clipping
    // changes which pixels are drawn but not which source pixel any of them reads.
    const std::vector<int> columns = AxisIndices(ax.low, w, src.width, left, right, fast);
    const std::vector<int> rows = AxisIndices(ay.low, h, src.height, top, bottom, fast);
    const int n = is32 ? 4 : 2;

    for (std::int64_t y = top; y < bottom; ++y) {
        int sy = rows[std::size_t(y - top)];
        // Mirroring counts from the far edge: with 5 source rows, step index 0 reads row 4.
        if (ay.mirrored) sy = src.height - 1 - sy;
        for (std::int64_t x = left; x < right; ++x) {
            int sx = columns[std::size_t(x - left)];
            if (ax.mirrored) sx = src.width - 1 - sx;
            // The pixel's bytes in the copy: row y times pitch plus x times the pixel size.
            std::uint8_t* at = out.data() + std::size_t(y) * db->pitch + std::size_t(x) * n;
            std::uint32_t value = 0;
            std::memcpy(&value, at, n);
            if (fastSubtract && is32 && s.mmx) {
                // Every byte, the fourth included, saturates on its own.
                const std::uint8_t* pixel = src.pixels + std::size_t(sy) * sb->pitch;
                std::uint32_t colour = 0, key = 0;
                // For a palette source the key is the index byte and the colour comes from the
                // palette. Otherwise the key is the whole 32-bit pixel.
                if (palette) {
                    key = pixel[sx];
                    std::memcpy(&colour, sb->palette + 4 * key, 4);
                } else {
                    std::memcpy(&colour, pixel + 4 * sx, 4);
                    key = colour;
                }
                if (transparent && key == sb->transparentColor) continue;
                std::uint32_t r = 0;
                for (int i = 0; i < 32; i += 8) {
                    const int d = (value >> i) & 0xFF, c = (colour >> i) & 0xFF;
                    r |= std::uint32_t(std::max(0, d - c)) << i;
                }
                std::memcpy(at, &r, 4);
                continue;
            }
            if (fastCopy && !is32 && !palette && transparent) {
                // Only the low 16 bits of the transparent colour are compared here.
                std::uint16_t pixel = 0;
                std::memcpy(&pixel, src.pixels + std::size_t(sy) * sb->pitch + 2 * sx, 2);
                if (pixel == (sb->transparentColor & 0xFFFF)) continue;
                std::memcpy(at, &pixel, 2);
                continue;
            }
            // Every other pixel follows the plain blit's per-pixel model with the stretched blit's
            // cases. A false return leaves the pixel's bytes as they were.
            if (ReferenceTexelPixel(dst, src, sx, sy, transparent, blend, k,
                                    RefGeometry::kStretched, &value)) {
                std::memcpy(at, &value, n);
            }
        }
    }
    return out;
}
