// The loop skeleton of the plain blit, instantiated once per combination of target format,
// source kind, blend mode, blend image, bright colour and walk (plain, plain with the
// transparency test, run-length). Every condition fixed for a draw is a template argument, so a
// row holds only the per-pixel test and the mode's arithmetic. Internal to softrender/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "softrender/blend_pixel.h"

namespace softblit {

enum class Walk { kPlain, kKeyed, kRuns };  // plain path without / with the test; run table

// Whose texel rules a loop follows: the plain blit's, the stretched blit's or the rotated
// blit's (they differ only in Decide below).
enum class Geometry { kPlain, kStretched, kRotated };

struct BlitConfig {
    Target target;
    Source source;
    int mode;  // 0, 1, 2, 3, 4, 10 or 11
    bool blend;
    bool bright;  // the bright colour is not white
    Walk walk;
    Geometry geometry = Geometry::kPlain;
};

// Prepared by the frame for one draw.
struct BlitCall {
    std::uint8_t* dst = nullptr;
    const std::uint8_t* src = nullptr;
    const std::uint8_t* blend = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t dstSkip = 0;  // bytes from the end of a row to the start of the next
    std::ptrdiff_t srcSkip = 0;
    std::ptrdiff_t blendSkip = 0;
    std::uint32_t transparent = 0;
    const std::uint8_t* palette = nullptr;  // the source's own working palette
    const std::uint8_t* runs = nullptr;     // run table, and its end
    const std::uint8_t* runsEnd = nullptr;
    bool mmx = false;
    BlendParams bp;
};

using BlitFn = void (*)(const BlitCall&);

template <Target T, Source S>
constexpr int kSourceBytes = S == Source::kPalette                       ? 1
                             : (S == Source::kAlpha || T == Target::k32) ? 4
                                                                         : 2;

// A source pixel: its colour (palette entry or pixel), the value the transparent colour is
// compared with (index or whole pixel) and its alpha (255 without an alpha byte).
struct Texel {
    std::uint32_t colour;
    std::uint32_t key;
    unsigned alpha;
};

template <Target T, Source S>
inline Texel ReadTexel(const std::uint8_t* at, const std::uint8_t* palette) {
    if constexpr (S == Source::kPalette) {
        const unsigned index = *at;
        return {LoadPixel<T>(palette + index * Layout<T>::kBytes), index, 255};
    } else if constexpr (S == Source::kDirect) {
        const std::uint32_t v = LoadPixel<T>(at);
        return {v, v, 255};
    } else {
        const std::uint32_t cell = LoadPixel<Target::k32>(at);
        if constexpr (T == Target::k32) return {cell, cell, cell >> 24};
        return {cell & 0xFFFF, cell, (cell >> 16) & 0xFF};
    }
}

enum class Act { kSkip, kOpaque, kAlpha };

// Modes whose transparency loops skip alpha-0 pixels; the others weigh them by 0 (mode 4 so
// writes 0 there).
template <Target T, int Mode>
constexpr bool kSkipsAlphaZero = Mode <= 3 || (Mode == 10 && T == Target::k16);

// The skip / opaque / alpha choice for one texel, shared by the blit and the triangle.
// `Keyed`: the transparency test is on. `CopyIgnoresAlpha`: a mode-0 copy without the test
// ignores an alpha source's alpha and copies the pixel whole (the blit; the triangle weighs).
template <Target T, Source S, int Mode, bool Keyed, bool CopyIgnoresAlpha>
inline Act DecideTexel(const Texel& t, std::uint32_t transparent) {
    if constexpr (S != Source::kAlpha) {
        if constexpr (Keyed) {
            if (t.key == transparent) return Act::kSkip;
        }
        return Act::kOpaque;
    } else if constexpr (Keyed) {
        if (kSkipsAlphaZero<T, Mode> && t.alpha == 0) return Act::kSkip;
        // Alpha 255 takes the formula without alpha only here, with the test; without it the
        // pixel is weighted by its alpha like any other (mode 4: 255 on 255 gives 253, not 254).
        return t.alpha == 255 ? Act::kOpaque : Act::kAlpha;
    } else if constexpr (CopyIgnoresAlpha) {
        return Act::kOpaque;
    } else {
        return Act::kAlpha;
    }
}

// Draws one texel by its decision (a skip draws nothing).
template <Target T, Source S, int Mode, bool Blend, bool Bright>
inline void DrawTexel(Act act, std::uint8_t* d, const Texel& t, unsigned f, const BlendParams& bp) {
    if (act == Act::kOpaque) {
        BlendPixel<T, Mode, Blend, Bright, Weight::kOpaque>(d, t.colour, t.alpha, f, bp);
    } else if constexpr (S == Source::kAlpha) {
        if (act == Act::kAlpha) {
            BlendPixel<T, Mode, Blend, Bright, Weight::kAlpha>(d, t.colour, t.alpha, f, bp);
        }
    }
}

template <BlitConfig C>
inline Act Decide(const Texel& t, std::uint32_t transparent) {
    if constexpr (C.geometry == Geometry::kStretched && C.source == Source::kAlpha &&
                  C.walk == Walk::kKeyed) {
        // The stretched blit skips alpha 0 in every mode (mode 4 keeps the pixel there); the
        // rotated blit follows the plain blit's rule.
        if (t.alpha == 0) return Act::kSkip;
    }
    // Mode 0 copy without the test: the plain blit ignores the alpha and copies the pixel
    // whole; the stretched and rotated blits mix by the alpha.
    constexpr bool kKeyed = C.walk == Walk::kKeyed;
    constexpr bool kCopyIgnoresAlpha =
        C.mode == 0 && !C.blend && !C.bright && C.geometry == Geometry::kPlain;
    return DecideTexel<C.target, C.source, C.mode, kKeyed, kCopyIgnoresAlpha>(t, transparent);
}

template <BlitConfig C>
inline void Draw(Act act, std::uint8_t* d, const Texel& t, unsigned f, const BlendParams& bp) {
    DrawTexel<C.target, C.source, C.mode, C.blend, C.bright>(act, d, t, f, bp);
}

// The cursors of one draw, stepped pixel by pixel and row by row, with copies of the per-call
// values the rows read: held here rather than read through the call, because byte stores could
// alias the call's fields and the compiler would reload them (and not vectorise) otherwise.
template <BlitConfig C>
struct Cursors {
    static constexpr int kDst = Layout<C.target>::kBytes;
    static constexpr int kSrc = kSourceBytes<C.target, C.source>;
    std::uint8_t* d;
    const std::uint8_t* s;
    const std::uint8_t* b;
    const int width;
    const std::uint8_t* const palette;
    const std::uint32_t transparent;
    const BlendParams bp;
    explicit Cursors(const BlitCall& k)
        : d(k.dst),
          s(k.src),
          b(k.blend),
          width(k.width),
          palette(k.palette),
          transparent(k.transparent),
          bp(k.bp) {}
    void Advance(int n) {
        d += static_cast<std::ptrdiff_t>(n) * kDst;
        s += static_cast<std::ptrdiff_t>(n) * kSrc;
        if constexpr (C.blend) b += n;
    }
    void NextRow(const BlitCall& k) {
        d += k.dstSkip;
        s += k.srcSkip;
        if constexpr (C.blend) b += k.blendSkip;
    }
    unsigned Factor() const {
        if constexpr (C.blend) return BlendGraphRamp[*b];
        return 0;
    }
};

// The general plain-path loop.
template <BlitConfig C>
void PlainWalk(const BlitCall& k) {
    Cursors<C> at(k);
    for (int y = 0; y < k.height; ++y, at.NextRow(k)) {
        for (int x = 0; x < at.width; ++x, at.Advance(1)) {
            const Texel t = ReadTexel<C.target, C.source>(at.s, at.palette);
            Draw<C>(Decide<C>(t, at.transparent), at.d, t, at.Factor(), at.bp);
        }
    }
}

// The run-length walk: transparent runs are stepped over, opaque and translucent runs drawn
// (translucent with the alpha formula for a source with alpha). The row counter only guards
// against a table that does not describe the image; a matching table never trips it.
template <BlitConfig C>
void RunWalk(const BlitCall& k) {
    Cursors<C> at(k);
    const std::uint8_t* run = k.runs;
    for (int y = 0; y < k.height; ++y) {
        int left = at.width;
        while (run < k.runsEnd) {
            const unsigned code = *run++;
            const unsigned type = code >> 6;
            if (type == 3) break;
            int n = static_cast<int>(code & 0x3F) + 1;
            if (n > left) n = left;
            left -= n;
            if (type == 0) {
                at.Advance(n);
                continue;
            }
            // Alpha-0 pixels sit in transparent runs, so mode 4 leaves them here while its
            // plain path (taken when clipped) writes 0 there.
            const Act act = type == 2 && C.source == Source::kAlpha ? Act::kAlpha : Act::kOpaque;
            for (int i = 0; i < n; ++i, at.Advance(1)) {
                const Texel t = ReadTexel<C.target, C.source>(at.s, at.palette);
                Draw<C>(act, at.d, t, at.Factor(), at.bp);
            }
        }
        at.Advance(left);
        at.NextRow(k);
    }
}

// A plain-path loop whose whole-pixel operation `op(colour, d)` needs no table of the general
// rule: the half blend, the cube, the p = 255 add and subtract of 32-bit targets.
template <BlitConfig C, class Op>
void ColourWalk(const BlitCall& k, Op op) {
    Cursors<C> at(k);
    for (int y = 0; y < k.height; ++y, at.Advance(at.width), at.NextRow(k)) {
        std::uint8_t* d = at.d;
        const std::uint8_t* s = at.s;
        for (int x = 0; x < at.width; ++x) {
            std::uint8_t* dx = d + x * Cursors<C>::kDst;
            const Texel t = ReadTexel<C.target, C.source>(s + x * Cursors<C>::kSrc, at.palette);
            if constexpr (C.walk == Walk::kKeyed) {
                if (t.key == at.transparent) continue;
            }
            StorePixel<C.target>(dx, op(t.colour, LoadPixel<C.target>(dx)));
        }
    }
}

// Two source pixels and their two destination pixels taken together; `pair` combines both,
// `single` one of them when the other is transparent or the row ends.
template <BlitConfig C, class Pair, class Single>
void PairWalk(const BlitCall& k, Pair pair, Single single) {
    constexpr int kDst = Layout<C.target>::kBytes;
    constexpr int kShift = kDst * 8;
    Cursors<C> at(k);
    for (int y = 0; y < k.height; ++y, at.NextRow(k)) {
        int x = 0;
        for (; x + 1 < at.width; x += 2, at.Advance(2)) {
            const Texel t0 = ReadTexel<C.target, C.source>(at.s, at.palette);
            const Texel t1 = ReadTexel<C.target, C.source>(at.s + Cursors<C>::kSrc, at.palette);
            const bool skip0 = C.walk == Walk::kKeyed && t0.key == at.transparent;
            const bool skip1 = C.walk == Walk::kKeyed && t1.key == at.transparent;
            std::uint8_t* d1 = at.d + kDst;
            if (!skip0 && !skip1) {
                const std::uint64_t s =
                    t0.colour | (static_cast<std::uint64_t>(t1.colour) << kShift);
                const std::uint64_t d =
                    LoadPixel<C.target>(at.d) |
                    (static_cast<std::uint64_t>(LoadPixel<C.target>(d1)) << kShift);
                const std::uint64_t r = pair(s, d);
                StorePixel<C.target>(at.d, static_cast<std::uint32_t>(r));
                StorePixel<C.target>(d1, static_cast<std::uint32_t>(r >> kShift));
            } else if (!skip0) {
                StorePixel<C.target>(at.d, single(t0.colour, LoadPixel<C.target>(at.d)));
            } else if (!skip1) {
                StorePixel<C.target>(d1, single(t1.colour, LoadPixel<C.target>(d1)));
            }
        }
        if (x < at.width) {
            const Texel t = ReadTexel<C.target, C.source>(at.s, at.palette);
            if (!(C.walk == Walk::kKeyed && t.key == at.transparent)) {
                StorePixel<C.target>(at.d, single(t.colour, LoadPixel<C.target>(at.d)));
            }
            at.Advance(1);
        }
    }
}

// Mode 0 copy of a direct source without alpha and without the test: whole rows.
template <BlitConfig C>
void CopyRows(const BlitCall& k) {
    const std::size_t bytes = static_cast<std::size_t>(k.width) * Layout<C.target>::kBytes;
    std::uint8_t* d = k.dst;
    const std::uint8_t* s = k.src;
    for (int y = 0; y < k.height; ++y) {
        std::memmove(d, s, bytes);
        d += bytes + k.dstSkip;
        s += bytes + k.srcSkip;
    }
}

// One draw. The special members of the plain path are chosen here, once per call, by p and
// the MMX flag; everything else takes the general loop of its walk.
template <BlitConfig C>
void RunBlit(const BlitCall& k) {
    constexpr Target T = C.target;
    if constexpr (C.walk == Walk::kRuns) {
        // The run-length path has none of the special members: at p = 128 (mode 1) and
        // p = 255 (modes 2, 3) it keeps the general rule, so its low bits can differ.
        RunWalk<C>(k);
    } else {
        constexpr bool kPlainColour = !C.blend && !C.bright && C.source != Source::kAlpha;
        if constexpr (kPlainColour && C.mode == 1) {
            if (k.bp.p == 128) {
                // Half blend at p = 128 (fourth byte 0); the MMX pair form gives the same bits.
                if constexpr (T == Target::k32) {
                    if (C.source == Source::kDirect && k.mmx) {
                        PairWalk<C>(k, HalfBlend32Pair, HalfBlend32);
                        return;
                    }
                    ColourWalk<C>(k, HalfBlend32);
                } else {
                    ColourWalk<C>(k, HalfBlend16);
                }
                return;
            }
            if constexpr (T == Target::k16) {
                // 16-bit plain path with a white bright colour: the 6-bit lerp cube.
                const std::uint8_t* plane = k.bp.cube;
                ColourWalk<C>(k, [plane](std::uint32_t s, std::uint32_t d) {
                    return CubeBlend16(s, d, plane);
                });
                return;
            }
        }
        if constexpr (kPlainColour && (C.mode == 2 || C.mode == 3)) {
            if (k.bp.p == 255) {
                constexpr bool kAdd = C.mode == 2;
                if constexpr (T == Target::k32) {
                    // The MMX loops saturate all four bytes exactly; the plain twins keep
                    // the packed rule without the low-bit restore.
                    if (k.mmx) {
                        ColourWalk<C>(k, [](std::uint32_t s, std::uint32_t d) {
                            return kAdd ? AddSaturatedBytes(d, s) : SubSaturatedBytes(d, s);
                        });
                    } else {
                        ColourWalk<C>(k, [](std::uint32_t s, std::uint32_t d) {
                            return kAdd ? AddPacked32(d, s, false) : SubPacked32(d, s);
                        });
                    }
                } else {
                    // 16-bit pixel pairs: pairs count from the row's first drawn column, and
                    // the second pixel's blue low bit comes from the first pixel's red.
                    PairWalk<C>(
                        k,
                        [](std::uint64_t s, std::uint64_t d) -> std::uint64_t {
                            const auto s32 = static_cast<std::uint32_t>(s);
                            const auto d32 = static_cast<std::uint32_t>(d);
                            return kAdd ? AddPacked16Pair(d32, s32) : SubPacked16Pair(d32, s32);
                        },
                        [](std::uint32_t s, std::uint32_t d) {
                            return kAdd ? AddPacked16(d, s, false) : SubPacked16(d, s);
                        });
                }
                return;
            }
        }
        if constexpr (C.mode == 0 && C.walk == Walk::kPlain && C.source == Source::kDirect &&
                      !C.blend && !C.bright) {
            CopyRows<C>(k);
            return;
        }
        PlainWalk<C>(k);
    }
}

}  // namespace softblit
