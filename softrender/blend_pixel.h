// The per-pixel rules of the software blits, one small inline function per blend mode, written
// once over the two target formats (32-bit XRGB and 16-bit RGB565). The plain blit's loops
// instantiate them; the stretched and rotated blits fetch their source pixel their own way and
// hand it to the same functions.
//
// Arithmetic families (kept apart on purpose, they round differently):
//   lerp     L(W, K) = d + floor((t - d) * W / 2^K), t the target value; evaluated in 64 bits
//            because (t - d) * f * a * p needs 33 signed bits; an arithmetic right shift is
//            the floor.
//   scale    d + BlendScaleTable[p][256 + (t - d)]: the difference times p / 255 truncated
//            toward zero, so it rounds toward d from both sides.
//   product  BlendProductTable[r][k] = floor(k * r / 255), for the bright colour and p.
// 16-bit fields are always taken apart and put back: a field never carries into its neighbour,
// and tables are indexed by the raw 5- or 6-bit field value.
#pragma once

#include <cstdint>
#include <cstring>

#include "softrender/blend_tables.h"

namespace softblit {

enum class Target { k16, k32 };                   // destination (and source) format kind 0 / 1
enum class Source { kPalette, kDirect, kAlpha };  // index, pixel, pixel with an alpha byte
enum class Weight { kOpaque, kAlpha };            // formula without or with the source alpha

// Values fetched once per draw (table rows and planes).
struct BlendParams {
    int p = 0;
    const std::uint32_t* bright[3] = {};      // product rows of the bright blue, green and red
    const std::uint32_t* paramRow = nullptr;  // product row p
    const std::int32_t* scale = nullptr;      // centre (entry 256) of scale row p
    const std::uint8_t* cube = nullptr;       // lerp cube plane p >> 2
};

inline BlendParams MakeBlendParams(int p, std::uint32_t brightRgb) {
    BlendParams bp;
    bp.p = p;
    bp.bright[0] = BlendProductTable[brightRgb & 0xFF];
    bp.bright[1] = BlendProductTable[(brightRgb >> 8) & 0xFF];
    bp.bright[2] = BlendProductTable[(brightRgb >> 16) & 0xFF];
    bp.paramRow = BlendProductTable[p];
    bp.scale = &BlendScaleTable[p][256];
    bp.cube = &BlendLerpCube[p >> 2][0][0];
    return bp;
}

// Channel positions: index 0 blue, 1 green, 2 red.
template <Target T>
struct Layout;
template <>
struct Layout<Target::k32> {
    static constexpr int kBytes = 4;
    static constexpr int kShift[3] = {0, 8, 16};
    static constexpr int kWidth[3] = {8, 8, 8};
};
template <>
struct Layout<Target::k16> {
    static constexpr int kBytes = 2;
    static constexpr int kShift[3] = {0, 5, 11};
    static constexpr int kWidth[3] = {5, 6, 5};
};

template <Target T>
inline std::uint32_t LoadPixel(const std::uint8_t* at) {
    if constexpr (T == Target::k32) {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    } else {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
}

template <Target T>
inline void StorePixel(std::uint8_t* at, std::uint32_t v) {
    if constexpr (T == Target::k32) {
        std::memcpy(at, &v, 4);
    } else {
        const auto v16 = static_cast<std::uint16_t>(v);
        std::memcpy(at, &v16, 2);
    }
}

template <Target T>
inline unsigned Channel(std::uint32_t v, int c) {
    return (v >> Layout<T>::kShift[c]) & ((1u << Layout<T>::kWidth[c]) - 1);
}

// ---- packed saturating add and subtract (modes 2 and 3) ----
// Low bits of green and red (and of the top byte) are masked off before the add so that each
// channel's carry lands in the bit below its neighbour; K picks the carries and K - (K >> 8)
// widens each into an all-ones channel. Green and red so keep 7 bits of precision; the low-bit
// restore ORs the inputs' low bits back in.

inline std::uint32_t AddPacked32(std::uint32_t d, std::uint32_t c, bool restore) {
    const std::uint32_t s = (d & 0xFEFEFF) + (c & 0xFEFEFF);
    const std::uint32_t k = s & 0x1010100;
    std::uint32_t r = s | (k - (k >> 8));
    if (restore) r |= (d | c) & 0x10100;
    return r;
}

inline std::uint32_t SubPacked32(std::uint32_t d, std::uint32_t c) {
    const std::uint32_t t = (d | 0x1010100) - (c & 0xFEFEFEFF);
    const std::uint32_t k = t & 0x1010100;
    return t & (k - (k >> 8));
}

inline std::uint32_t AddPacked16(std::uint32_t d, std::uint32_t c, bool restore) {
    const std::uint32_t s = (d & 0xF7DEF7DF) + (c & 0xF7DEF7DF);
    const std::uint32_t k = s & 0x8210820;
    std::uint32_t r = (s | (k - (k >> 5))) & 0xFFFF;
    if (restore) r |= (d | c) & 0x820;
    return r;
}

inline std::uint32_t SubPacked16(std::uint32_t d, std::uint32_t c) {
    const std::uint32_t t = (d | 0x8210820) - (c & 0xF7DEF7DF);
    const std::uint32_t k = t & 0x8210820;
    return (t & (k - (k >> 5))) & 0xFFFF;
}

// Two RGB565 pixels in one word (the first of the row in the low half). The second pixel's
// blue has its low bit masked like green and red, and takes the first pixel's red carry (or
// no-borrow) in its place; the carry or borrow out of bit 31 completes the second red.
inline std::uint32_t AddPacked16Pair(std::uint32_t d, std::uint32_t c) {
    const std::uint64_t wide =
        static_cast<std::uint64_t>(d & 0xF7DEF7DF) + static_cast<std::uint64_t>(c & 0xF7DEF7DF);
    const auto s = static_cast<std::uint32_t>(wide);
    const auto carry = static_cast<std::uint32_t>(wide >> 32);
    const std::uint32_t k = s & 0x8210820;
    return s | (k - ((k >> 5) | (carry << 27)));
}

inline std::uint32_t SubPacked16Pair(std::uint32_t d, std::uint32_t c) {
    const std::uint32_t minuend = d | 0x8210820;
    const std::uint32_t subtrahend = c & 0xF7DEF7DF;
    const std::uint32_t t = minuend - subtrahend;
    const bool borrow = minuend < subtrahend;
    const std::uint32_t k = t & 0x8210820;
    return t & ((k - (k >> 5)) | (borrow ? 0u : 0xF8000000u));
}

// The MMX family at p = 255: every byte, the fourth included, saturates on its own. The low
// seven bits of each byte are added (or subtracted from 0x80 | d) apart, so nothing crosses
// into the next byte; bit 7 and the byte's carry (or borrow) are then worked out from the
// inputs' top bits, and the carry widens into the byte's saturation mask.
inline std::uint32_t AddSaturatedBytes(std::uint32_t d, std::uint32_t c) {
    const std::uint32_t low = (d & 0x7F7F7F7F) + (c & 0x7F7F7F7F);
    const std::uint32_t top = (d ^ c) & 0x80808080;
    const std::uint32_t carry = ((d & c) | (top & low)) & 0x80808080;
    return (low ^ top) | ((carry >> 7) * 0xFF);
}
inline std::uint32_t SubSaturatedBytes(std::uint32_t d, std::uint32_t c) {
    const std::uint32_t low = (d | 0x80808080) - (c & 0x7F7F7F7F);
    const std::uint32_t same = ~(d ^ c) & 0x80808080;
    const std::uint32_t borrow = ((~d & c) | (same & ~low)) & 0x80808080;
    return (low ^ same) & ~((borrow >> 7) * 0xFF);
}

// ---- mode 1 special members ----

// Half blend at p = 128: floor(s / 2) + floor(d / 2) per channel; the 32-bit fourth byte
// becomes 0. Not equal to L(128, 8) (s = d = 1 gives 0).
inline std::uint32_t HalfBlend32(std::uint32_t s, std::uint32_t d) {
    return ((s >> 1) & 0x7F7F7F) + ((d >> 1) & 0x7F7F7F);
}
// The same on two pixels in a 64-bit word (the MMX loop's form; the mask clears the bit the
// shift moves across the middle, so both halves equal HalfBlend32).
inline std::uint64_t HalfBlend32Pair(std::uint64_t s, std::uint64_t d) {
    return ((s >> 1) & 0x007F7F7F007F7F7FULL) + ((d >> 1) & 0x007F7F7F007F7F7FULL);
}
inline std::uint32_t HalfBlend16(std::uint32_t s, std::uint32_t d) {
    return ((s >> 1) & 0x7BEF) + ((d >> 1) & 0x7BEF);
}

// 16-bit mode 1 with a white bright colour on the plain path: each field through the lerp
// cube plane p >> 2 (6-bit weight), which rounds differently from the scale table.
inline std::uint32_t CubeBlend16(std::uint32_t s, std::uint32_t d, const std::uint8_t* plane) {
    std::uint32_t r = 0;
    for (int c = 0; c < 3; ++c) {
        const unsigned sv = Channel<Target::k16>(s, c), dv = Channel<Target::k16>(d, c);
        r |= static_cast<std::uint32_t>(plane[sv * 64 + dv]) << Layout<Target::k16>::kShift[c];
    }
    return r;
}

// ---- per-channel helpers ----

// Weights of up to 16 bits keep the product within 32 bits (255 x 65535 < 2^24); the 24-bit
// weight f x a x p needs 64.
inline int Lerp(int d, int t, std::int64_t weight, int shift) {
    if (shift <= 16) return d + (((t - d) * static_cast<int>(weight)) >> shift);
    return d + static_cast<int>((static_cast<std::int64_t>(t - d) * weight) >> shift);
}

// The weighted step toward t shared by modes 1, 10 and 11: p alone (the 16-bit target through
// the scale table), or p with the source alpha and/or the blend image factor.
template <Target T, bool Blend, Weight W>
inline int StepToward(int d, int t, unsigned a, unsigned f, const BlendParams& bp) {
    const std::int64_t p = bp.p;
    if constexpr (!Blend && W == Weight::kOpaque) {
        if constexpr (T == Target::k32) {
            return Lerp(d, t, p, 8);
        } else {
            return d + bp.scale[t - d];
        }
    } else if constexpr (!Blend) {
        return Lerp(d, t, a * p, 16);
    } else if constexpr (W == Weight::kOpaque) {
        return Lerp(d, t, f * p, 16);
    } else {
        return Lerp(d, t, static_cast<std::int64_t>(f) * a * p, 24);
    }
}

// One channel (or field) c of modes 0, 1, 4, 10 and 11.
template <Target T, int Mode, bool Blend, bool Bright, Weight W>
inline unsigned BlendChannel(int c, unsigned s, unsigned d, unsigned a, unsigned f,
                             const BlendParams& bp) {
    constexpr bool kAlpha = W == Weight::kAlpha;
    const int width = Layout<T>::kWidth[c];
    if constexpr (Mode == 10) s = ((1u << width) - 1) - s;  // inverted before the bright step
    if constexpr (Bright) s = bp.bright[c][s];
    const int sd = static_cast<int>(s), dd = static_cast<int>(d);
    if constexpr (Mode == 0) {
        if constexpr (!Blend && !kAlpha) return s;
        if constexpr (!Blend) return Lerp(dd, sd, a, 8);
        if constexpr (!kAlpha) return Lerp(dd, sd, f, 8);
        return Lerp(dd, sd, static_cast<std::int64_t>(f) * a, 16);
    } else if constexpr (Mode == 1 || Mode == 10) {
        return StepToward<T, Blend, W>(dd, sd, a, f, bp);
    } else if constexpr (Mode == 4) {
        // Multiply: the product scaled by f and/or a, shifted out by the field width.
        const int shift = T == Target::k32 ? 8 : width;
        std::uint64_t product = static_cast<std::uint64_t>(s) * d;
        int extra = 0;
        if constexpr (Blend) product *= f, extra += 8;
        if constexpr (kAlpha) product *= a, extra += 8;
        return static_cast<unsigned>(product >> (shift + extra));
    } else {
        static_assert(Mode == 11);
        const int shift = T == Target::k32 ? 8 : width;
        if constexpr (T == Target::k16 && !Blend && !Bright && kAlpha) {
            // Green-field exception: these loops keep the green product untruncated,
            // G = d + floor((floor(s * d / 2) - 32 d) * a * p / 2^21).
            if (c == 1) {
                const std::int64_t diff = static_cast<std::int64_t>(s * d / 2) - 32 * dd;
                return static_cast<unsigned>(dd + ((diff * a * bp.p) >> 21));
            }
        }
        const int m = static_cast<int>((s * d) >> shift);
        return static_cast<unsigned>(StepToward<T, Blend, W>(dd, m, a, f, bp));
    }
}

// The scaled source c of modes 2 and 3, one channel. 32-bit: p, f and a multiplied in and
// shifted out together; 16-bit: the field weighted first and p applied last through its row.
template <Target T, bool Blend, bool Bright, Weight W>
inline unsigned ScaledSource(int c, unsigned s, unsigned a, unsigned f, const BlendParams& bp) {
    constexpr bool kAlpha = W == Weight::kAlpha;
    const std::uint64_t p = bp.p;
    if constexpr (T == Target::k32) {
        if constexpr (Bright) s = bp.bright[c][s];
        if constexpr (!Blend && !kAlpha) return bp.paramRow[s];
        if constexpr (!Blend) return static_cast<unsigned>((s * a * p) >> 16);
        if constexpr (!kAlpha) return static_cast<unsigned>((s * f * p) >> 16);
        return static_cast<unsigned>((static_cast<std::uint64_t>(s) * f * a * p) >> 24);
    } else {
        unsigned v;
        if constexpr (!Blend && !kAlpha) {
            v = Bright ? bp.bright[c][s] : s;
        } else if constexpr (!Blend) {
            // Alpha before the bright colour here.
            v = (s * a) >> 8;
            if constexpr (Bright) v = bp.bright[c][v];
        } else {
            // With a blend image the bright colour comes first.
            if constexpr (Bright) s = bp.bright[c][s];
            v = kAlpha ? (s * a * f) >> 16 : (s * f) >> 8;
        }
        return bp.paramRow[v];
    }
}

// One source colour onto the destination pixel at `dst` in mode Mode (0, 1, 2, 3, 4, 10, 11),
// with formula weight W. `colour` is the whole source pixel or palette entry (32-bit: B, G, R
// and the fourth byte; 16-bit: RGB565 in the low half), `a` the source alpha, `f` the blend
// image factor. The general rule of each mode; the special members above are separate.
template <Target T, int Mode, bool Blend, bool Bright, Weight W>
inline void BlendPixel(std::uint8_t* dst, std::uint32_t colour, unsigned a, unsigned f,
                       const BlendParams& bp) {
    if constexpr (Mode == 0 && !Blend && !Bright && W == Weight::kOpaque) {
        // Whole-pixel copy: the 32-bit fourth byte travels with it.
        StorePixel<T>(dst, colour);
        return;
    }
    const std::uint32_t d = LoadPixel<T>(dst);
    std::uint32_t out = 0;
    if constexpr (Mode == 2 || Mode == 3) {
        std::uint32_t c = 0;
        for (int ch = 0; ch < 3; ++ch) {
            c |= ScaledSource<T, Blend, Bright, W>(ch, Channel<T>(colour, ch), a, f, bp)
                 << Layout<T>::kShift[ch];
        }
        if constexpr (T == Target::k32) {
            out = Mode == 2 ? AddPacked32(d, c, true) : SubPacked32(d, c);
        } else {
            out = Mode == 2 ? AddPacked16(d, c, true) : SubPacked16(d, c);
        }
    } else {
        for (int ch = 0; ch < 3; ++ch) {
            out |= BlendChannel<T, Mode, Blend, Bright, W>(ch, Channel<T>(colour, ch),
                                                           Channel<T>(d, ch), a, f, bp)
                   << Layout<T>::kShift[ch];
        }
        if constexpr (T == Target::k32) out |= d & 0xFF000000;  // the fourth byte stays
    }
    StorePixel<T>(dst, out);
}

}  // namespace softblit
