// SSE2 fast paths of the plain blit: four 32-bit or eight 16-bit pixels a step. The columns
// left over at the right of each row, and every draw whose per-call values pick a special
// member without a fast form (p = 128 in mode 1 with a white bright colour; p = 255 in modes 2
// and 3 with a white bright colour on 32-bit targets without the MMX flag), go through the
// scalar member. SSE2 is part of every x86-64 processor, so no processor check is
// needed; on other processors the table is empty. The lane rules shared with the stretched
// and rotated blits are in simd_lanes.h; the 16-bit scale table's trunc((t - d) p / 255) is
// the product's closed form on |t - d| with the sign put back, and the 6-bit lerp cube is
// (t q + d (63 - q)) / 63.
#include "softrender/blit_fast.h"

#include <iterator>

#include "softrender/simd_lanes.h"
#include "system/fast_paths.h"

namespace softblit {
namespace {

#if defined(__SSE2__)

// The four-pixel loop: `op(s, d)` gives four destination pixels from four source and four
// destination pixels; on the keyed walk a source pixel equal to the transparent colour leaves
// its destination pixel. The columns past the last whole step go to the scalar member.
template <BlitConfig C, class Op>
void Wide32(const BlitCall& k, Op op) {
    const int wide = k.width & ~3;
    const __m128i key = Epi32(k.transparent);
    std::uint8_t* d = k.dst;
    const std::uint8_t* s = k.src;
    for (int y = 0; y < k.height; ++y) {
        for (int x = 0; x < wide; x += 4) {
            auto* dx = reinterpret_cast<__m128i*>(d + x * 4);
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x * 4));
            const __m128i dv = _mm_loadu_si128(dx);
            __m128i r = op(sv, dv);
            if constexpr (C.walk == Walk::kKeyed && C.source == Source::kDirect) {
                const __m128i skip = _mm_cmpeq_epi32(sv, key);
                r = Select(skip, dv, r);
            }
            _mm_storeu_si128(dx, r);
        }
        d += static_cast<std::ptrdiff_t>(k.width) * 4 + k.dstSkip;
        s += static_cast<std::ptrdiff_t>(k.width) * 4 + k.srcSkip;
    }
    if (wide == k.width) return;
    BlitCall rest = k;
    rest.dst += static_cast<std::ptrdiff_t>(wide) * 4;
    rest.src += static_cast<std::ptrdiff_t>(wide) * 4;
    rest.width = k.width - wide;
    rest.dstSkip += static_cast<std::ptrdiff_t>(wide) * 4;
    rest.srcSkip += static_cast<std::ptrdiff_t>(wide) * 4;
    RunBlit<C>(rest);
}

// Mode 0 from a source with alpha, keyed: alpha 0 leaves the pixel (the step gives d), alpha
// 255 copies the source pixel whole (through the bright colour, the fourth byte kept, when it
// is not white), any other alpha steps by it and keeps the fourth byte.
template <BlitConfig C>
void AlphaCopy32(const BlitCall& k) {
    const __m128i bright = BrightLanes32(k.bp);
    Wide32<C>(k, [=](__m128i s, __m128i d) {
        // Sprites come in runs of one kind: four opaque or four clear pixels need no step.
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i opaque = _mm_cmpeq_epi32(alpha, Epi32(255));
        if (!C.bright && _mm_movemask_epi8(opaque) == 0xFFFF) return s;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) return d;
        __m128i full = s;
        if constexpr (C.bright) {
            full = KeepFourthByte(
                PerChannel(s, d,
                           [=](__m128i, __m128i s16) { return SourceLanes32<C>(s16, bright); }),
                d);
        }
        const __m128i stepped = PerChannel(s, d, [=](__m128i d16, __m128i s16) {
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            return Step16(d16, SourceLanes32<C>(s16, bright), a);
        });
        return Select(opaque, full, KeepFourthByte(stepped, d));
    });
}

// Mode 0 from a source without alpha: the source pixel whole, or through the bright colour
// with the fourth byte kept.
template <BlitConfig C>
void Copy32(const BlitCall& k) {
    const __m128i bright = BrightLanes32(k.bp);
    Wide32<C>(k, [=](__m128i s, __m128i d) {
        if constexpr (!C.bright) return s;
        return KeepFourthByte(
            PerChannel(s, d, [=](__m128i, __m128i s16) { return SourceLanes32<C>(s16, bright); }),
            d);
    });
}

// Modes 1 (toward s), 10 (toward the inverted s) and 11 (toward floor(s d / 256)) at p.
template <BlitConfig C>
void StepAtP32(const BlitCall& k) {
    if (C.mode == 1 && !C.bright && k.bp.p == 128) {
        RunBlit<C>(k);  // the half blend
        return;
    }
    const __m128i p = _mm_set1_epi16(static_cast<short>(k.bp.p));
    const __m128i bright = BrightLanes32(k.bp);
    Wide32<C>(k, [=](__m128i s, __m128i d) {
        const __m128i stepped = PerChannel(s, d, [=](__m128i d16, __m128i s16) {
            __m128i t = SourceLanes32<C>(s16, bright);
            if constexpr (C.mode == 11) t = _mm_srli_epi16(_mm_mullo_epi16(t, d16), 8);
            return Step16(d16, t, p);
        });
        return KeepFourthByte(stepped, d);
    });
}

// Mode 4: floor(s d / 256) per channel, the fourth byte kept.
template <BlitConfig C>
void Multiply32(const BlitCall& k) {
    const __m128i bright = BrightLanes32(k.bp);
    Wide32<C>(k, [=](__m128i s, __m128i d) {
        const __m128i product = PerChannel(s, d, [=](__m128i d16, __m128i s16) {
            return _mm_srli_epi16(_mm_mullo_epi16(SourceLanes32<C>(s16, bright), d16), 8);
        });
        return KeepFourthByte(product, d);
    });
}

// Modes 2 and 3. At p = 255 with the MMX flag and a white bright colour every byte saturates
// on its own; otherwise the source is scaled to floor(s p / 255) and goes through the packed
// rule with the low-bit restore (for add); p = 255 without the flag takes the scalar member.
template <BlitConfig C>
void AddSub32(const BlitCall& k) {
    constexpr bool kAdd = C.mode == 2;
    if (!C.bright && k.bp.p == 255) {
        if (!k.mmx) {
            RunBlit<C>(k);
            return;
        }
        Wide32<C>(k, [](__m128i s, __m128i d) {
            return kAdd ? _mm_adds_epu8(d, s) : _mm_subs_epu8(d, s);
        });
        return;
    }
    const __m128i p = _mm_set1_epi16(static_cast<short>(k.bp.p));
    const __m128i bright = BrightLanes32(k.bp);
    Wide32<C>(k, [=](__m128i s, __m128i d) {
        const __m128i scaled = _mm_and_si128(
            PerChannel(s, d,
                       [=](__m128i, __m128i s16) {
                           return DivideBy255(_mm_mullo_epi16(SourceLanes32<C>(s16, bright), p));
                       }),
            Epi32(0x00FFFFFF));
        return kAdd ? AddPackedLanes32(d, scaled) : SubPackedLanes32(d, scaled);
    });
}

// ---- 16-bit targets: eight RGB565 pixels a step, each field in a 16-bit lane of its own ----

struct Fields {
    __m128i v[3];  // blue, green, red
};
constexpr int kFieldWidth[3] = {5, 6, 5};

inline Fields Split(__m128i v) {
    return {{_mm_and_si128(v, _mm_set1_epi16(0x1F)),
             _mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(0x3F)), _mm_srli_epi16(v, 11)}};
}

inline __m128i Join(const Fields& f) {
    return _mm_or_si128(_mm_or_si128(f.v[0], _mm_slli_epi16(f.v[1], 5)),
                        _mm_slli_epi16(f.v[2], 11));
}

// The source fields as the mode reads them: inverted for mode 10, then through the bright
// colour's product (floor(field b / 255), by the raw field value) when it is not white.
template <BlitConfig C>
inline Fields SourceFields16(__m128i s, const BlendParams& bp) {
    Fields f = Split(s);
    for (int c = 0; c < 3; ++c) {
        if constexpr (C.mode == 10) {
            f.v[c] = _mm_xor_si128(f.v[c], _mm_set1_epi16((1 << kFieldWidth[c]) - 1));
        }
        if constexpr (C.bright) {
            const __m128i b = _mm_set1_epi16(static_cast<short>(bp.bright[c][255]));
            f.v[c] = DivideBy255(_mm_mullo_epi16(f.v[c], b));
        }
    }
    return f;
}

// d + trunc((t - d) p / 255), the scale table's step (toward d from both sides).
inline __m128i ScaleStep16(__m128i d, __m128i t, __m128i p) {
    const __m128i diff = _mm_sub_epi16(t, d);
    const __m128i negative = _mm_cmpgt_epi16(_mm_setzero_si128(), diff);
    const __m128i magnitude = _mm_max_epi16(diff, _mm_sub_epi16(_mm_setzero_si128(), diff));
    const __m128i q = DivideBy255(_mm_mullo_epi16(magnitude, p));
    return _mm_add_epi16(d, Select(negative, _mm_sub_epi16(_mm_setzero_si128(), q), q));
}

// The packed add (with the low-bit restore) and subtract of one RGB565 pixel per 32-bit lane,
// as the scalar rule computes them; 16-bit lanes in and out.
template <bool Add, bool Restore = true>
inline __m128i AddSubPacked16(__m128i d, __m128i c) {
    const auto half = [](__m128i d32, __m128i c32) {
        if constexpr (Add) {
            const __m128i mask = Epi32(0xF7DEF7DF);
            const __m128i sum = _mm_add_epi32(_mm_and_si128(d32, mask), _mm_and_si128(c32, mask));
            const __m128i carry = _mm_and_si128(sum, Epi32(0x8210820));
            const __m128i r = _mm_or_si128(sum, _mm_sub_epi32(carry, _mm_srli_epi32(carry, 5)));
            if (!Restore) return r;
            return _mm_or_si128(r, _mm_and_si128(_mm_or_si128(d32, c32), Epi32(0x820)));
        } else {
            const __m128i t = _mm_sub_epi32(_mm_or_si128(d32, Epi32(0x8210820)),
                                            _mm_and_si128(c32, Epi32(0xF7DEF7DF)));
            const __m128i borrow = _mm_and_si128(t, Epi32(0x8210820));
            return _mm_and_si128(t, _mm_sub_epi32(borrow, _mm_srli_epi32(borrow, 5)));
        }
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = half(_mm_unpacklo_epi16(d, zero), _mm_unpacklo_epi16(c, zero));
    const __m128i high = half(_mm_unpackhi_epi16(d, zero), _mm_unpackhi_epi16(c, zero));
    // Low halves, sign-extended so that the signed pack keeps them as they are.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(high, 16), 16));
}

// The eight-pixel loop of 16-bit targets: `op(colour, alpha, d)` gives eight destination
// pixels (alpha 255 for sources without it); on the keyed walk a direct source pixel equal to
// the transparent colour leaves its destination pixel. Alpha sources are four bytes a pixel,
// the colour in the low half and the alpha in the third byte.
template <BlitConfig C, class Op>
void Wide16(const BlitCall& k, Op op) {
    constexpr int kSrc = kSourceBytes<Target::k16, C.source>;
    if (C.walk == Walk::kKeyed && C.source == Source::kDirect && k.transparent > 0xFFFF) {
        RunBlit<C>(k);  // no pixel can equal it; rare enough for the scalar member
        return;
    }
    const int wide = k.width & ~7;
    const __m128i key = _mm_set1_epi16(static_cast<short>(k.transparent));
    std::uint8_t* d = k.dst;
    const std::uint8_t* s = k.src;
    for (int y = 0; y < k.height; ++y) {
        for (int x = 0; x < wide; x += 8) {
            auto* dx = reinterpret_cast<__m128i*>(d + x * 2);
            const auto* sx = reinterpret_cast<const __m128i*>(s + x * kSrc);
            const __m128i dv = _mm_loadu_si128(dx);
            __m128i colour, alpha;
            if constexpr (C.source == Source::kAlpha) {
                const __m128i a = _mm_loadu_si128(sx), b = _mm_loadu_si128(sx + 1);
                colour = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                         _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
                const __m128i byte = Epi32(0xFF);
                alpha = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 16), byte),
                                        _mm_and_si128(_mm_srli_epi32(b, 16), byte));
            } else {
                colour = _mm_loadu_si128(sx);
                alpha = _mm_set1_epi16(255);
            }
            __m128i r = op(colour, alpha, dv);
            if constexpr (C.walk == Walk::kKeyed && C.source == Source::kDirect) {
                r = Select(_mm_cmpeq_epi16(colour, key), dv, r);
            }
            _mm_storeu_si128(dx, r);
        }
        d += static_cast<std::ptrdiff_t>(k.width) * 2 + k.dstSkip;
        s += static_cast<std::ptrdiff_t>(k.width) * kSrc + k.srcSkip;
    }
    if (wide == k.width) return;
    BlitCall rest = k;
    rest.dst += static_cast<std::ptrdiff_t>(wide) * 2;
    rest.src += static_cast<std::ptrdiff_t>(wide) * kSrc;
    rest.width = k.width - wide;
    rest.dstSkip += static_cast<std::ptrdiff_t>(wide) * 2;
    rest.srcSkip += static_cast<std::ptrdiff_t>(wide) * kSrc;
    RunBlit<C>(rest);
}

// Mode 0, 16-bit: from a direct source the pixel (or its fields through the bright colour);
// from an alpha source, keyed, alpha 0 leaves the pixel, alpha 255 copies and any other steps
// each field by it.
template <BlitConfig C>
void Copy16(const BlitCall& k) {
    const BlendParams bp = k.bp;
    Wide16<C>(k, [=](__m128i s, __m128i a, __m128i d) {
        const __m128i full = C.bright ? Join(SourceFields16<C>(s, bp)) : s;
        if constexpr (C.source != Source::kAlpha) {
            return full;
        } else {
            const __m128i opaque = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
            if (!C.bright && _mm_movemask_epi8(opaque) == 0xFFFF) return s;
            const Fields t = SourceFields16<C>(s, bp);
            const Fields df = Split(d);
            Fields r;
            for (int c = 0; c < 3; ++c) r.v[c] = Step16(df.v[c], t.v[c], a);
            return Select(opaque, full, Join(r));  // alpha 0 steps to d
        }
    });
}

// Modes 1, 10, 11 and 4, 16-bit, from a direct source. Mode 1 with a white bright colour is
// the lerp cube, (t q + d (63 - q)) / 63 with q = p >> 2 (v / 63 = ((v + 1) 1040) >> 16 for
// v <= 63 * 63); the others step by the scale table's rule; mode 4 is floor(t d / 2^width).
template <BlitConfig C>
void Fields16(const BlitCall& k) {
    if (C.mode == 1 && !C.bright && k.bp.p == 128) {
        RunBlit<C>(k);  // the half blend
        return;
    }
    const BlendParams bp = k.bp;
    const __m128i p = _mm_set1_epi16(static_cast<short>(bp.p));
    const __m128i q = _mm_set1_epi16(static_cast<short>(bp.p >> 2));
    Wide16<C>(k, [=](__m128i s, __m128i, __m128i d) {
        const Fields t = SourceFields16<C>(s, bp);
        const Fields df = Split(d);
        Fields r;
        for (int c = 0; c < 3; ++c) {
            const __m128i dv = df.v[c];
            const __m128i tv = t.v[c];
            if constexpr (C.mode == 4) {
                r.v[c] = _mm_srli_epi16(_mm_mullo_epi16(tv, dv), kFieldWidth[c]);
            } else if constexpr (C.mode == 1 && !C.bright) {
                const __m128i v =
                    _mm_add_epi16(_mm_mullo_epi16(tv, q),
                                  _mm_mullo_epi16(dv, _mm_sub_epi16(_mm_set1_epi16(63), q)));
                r.v[c] = _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_set1_epi16(1040));
            } else if constexpr (C.mode == 11) {
                const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(tv, dv), kFieldWidth[c]);
                r.v[c] = ScaleStep16(dv, m, p);
            } else {
                r.v[c] = ScaleStep16(dv, tv, p);
            }
        }
        return Join(r);
    });
}

// Modes 2 and 3, 16-bit, from a direct source: each field scaled to floor(t p / 255), then
// the packed rule. At p = 255 with a white bright colour the scalar pair loop runs instead.
// Modes 2 and 3 at p = 255 with a white bright colour, 16-bit: pixel pairs from the row's
// first drawn column in one 32-bit lane each, the second pixel's blue taking the first one's
// red carry (or no-borrow) and the carry (or borrow) out of bit 31 completing the second red;
// a pair with one transparent pixel draws the other alone, by the packed rule without the
// low-bit restore. The carry out of a lane is the top bit of (a >> 1) + (b >> 1) + (a & b & 1);
// the borrow is the unsigned a < b, a signed compare with the top bits flipped.
template <BlitConfig C>
void AddSubPairs16(const BlitCall& k) {
    constexpr bool kAdd = C.mode == 2;
    const __m128i key = _mm_set1_epi16(static_cast<short>(k.transparent));
    Wide16<C>(k, [=](__m128i s, __m128i, __m128i d) {
        const __m128i fields = Epi32(0xF7DEF7DF);
        const __m128i carries = Epi32(0x8210820);
        __m128i pair;
        if constexpr (kAdd) {
            const __m128i a = _mm_and_si128(d, fields), b = _mm_and_si128(s, fields);
            const __m128i sum = _mm_add_epi32(a, b);
            const __m128i half =
                _mm_add_epi32(_mm_add_epi32(_mm_srli_epi32(a, 1), _mm_srli_epi32(b, 1)),
                              _mm_and_si128(_mm_and_si128(a, b), Epi32(1)));
            const __m128i out = _mm_slli_epi32(_mm_srli_epi32(half, 31), 27);
            const __m128i c = _mm_and_si128(sum, carries);
            pair = _mm_or_si128(sum, _mm_sub_epi32(c, _mm_or_si128(_mm_srli_epi32(c, 5), out)));
        } else {
            const __m128i minuend = _mm_or_si128(d, carries);
            const __m128i subtrahend = _mm_and_si128(s, fields);
            const __m128i t = _mm_sub_epi32(minuend, subtrahend);
            const __m128i flip = Epi32(0x80000000);
            const __m128i borrow =
                _mm_cmpgt_epi32(_mm_xor_si128(subtrahend, flip), _mm_xor_si128(minuend, flip));
            const __m128i c = _mm_and_si128(t, carries);
            const __m128i keep = _mm_or_si128(_mm_sub_epi32(c, _mm_srli_epi32(c, 5)),
                                              _mm_andnot_si128(borrow, Epi32(0xF8000000)));
            pair = _mm_and_si128(t, keep);
        }
        if constexpr (C.walk != Walk::kKeyed) {
            return pair;
        } else {
            const __m128i skip = _mm_cmpeq_epi16(s, key);
            const __m128i whole = _mm_cmpeq_epi32(skip, _mm_setzero_si128());
            return Select(whole, pair, AddSubPacked16<kAdd, false>(d, s));
        }
    });
}

template <BlitConfig C>
void AddSub16(const BlitCall& k) {
    if (!C.bright && k.bp.p == 255) {
        AddSubPairs16<C>(k);
        return;
    }
    const BlendParams bp = k.bp;
    const __m128i p = _mm_set1_epi16(static_cast<short>(bp.p));
    Wide16<C>(k, [=](__m128i s, __m128i, __m128i d) {
        Fields t = SourceFields16<C>(s, bp);
        for (auto& v : t.v) v = DivideBy255(_mm_mullo_epi16(v, p));
        return AddSubPacked16<C.mode == 2>(d, Join(t));
    });
}

struct FastPath {
    BlitConfig config;
    BlitFn run;
};

constexpr BlitConfig Config(Target target, Source source, int mode, bool bright, Walk walk) {
    return {target, source, mode, false, bright, walk};
}

// The member of a configuration that has a row.
template <BlitConfig C>
void RunFast(const BlitCall& k) {
    constexpr bool k32 = C.target == Target::k32;
    if constexpr (C.source == Source::kAlpha) {
        k32 ? AlphaCopy32<C>(k) : Copy16<C>(k);
    } else if constexpr (C.mode == 0) {
        k32 ? Copy32<C>(k) : Copy16<C>(k);
    } else if constexpr (C.mode == 2 || C.mode == 3) {
        k32 ? AddSub32<C>(k) : AddSub16<C>(k);
    } else if constexpr (C.mode == 4) {
        k32 ? Multiply32<C>(k) : Fields16<C>(k);
    } else {
        k32 ? StepAtP32<C>(k) : Fields16<C>(k);
    }
}

template <BlitConfig C>
constexpr FastPath Row() {
    return {C, &RunFast<C>};
}

// The rows of one target, bright colour and walk: direct sources in modes 0 to 4, 10 and 11,
// and the alpha-weighted copy on the keyed walk (without the test the white copy ignores the
// alpha, and that is a row copy already).
template <Target T, bool Bright, Walk W>
constexpr FastPath kRows[] = {
    Row<Config(T, Source::kDirect, 0, Bright, W)>(),
    Row<Config(T, Source::kDirect, 1, Bright, W)>(),
    Row<Config(T, Source::kDirect, 2, Bright, W)>(),
    Row<Config(T, Source::kDirect, 3, Bright, W)>(),
    Row<Config(T, Source::kDirect, 4, Bright, W)>(),
    Row<Config(T, Source::kDirect, 10, Bright, W)>(),
    Row<Config(T, Source::kDirect, 11, Bright, W)>(),
    Row<Config(T, Source::kAlpha, 0, Bright, Walk::kKeyed)>(),
};

bool SameConfig(const BlitConfig& a, const BlitConfig& b) {
    return a.target == b.target && a.source == b.source && a.mode == b.mode && a.blend == b.blend &&
           a.bright == b.bright && a.walk == b.walk;
}

constexpr std::size_t kRowCount = std::size(kRows<Target::k32, false, Walk::kPlain>);

// Row groups by target, bright colour and walk (plain, keyed), in that index order.
constexpr const FastPath* kGroups[] = {
    kRows<Target::k16, false, Walk::kPlain>, kRows<Target::k16, false, Walk::kKeyed>,
    kRows<Target::k16, true, Walk::kPlain>,  kRows<Target::k16, true, Walk::kKeyed>,
    kRows<Target::k32, false, Walk::kPlain>, kRows<Target::k32, false, Walk::kKeyed>,
    kRows<Target::k32, true, Walk::kPlain>,  kRows<Target::k32, true, Walk::kKeyed>,
};

BlitFn LookupAll(const BlitConfig& config) {
    if (config.blend || config.walk == Walk::kRuns) return nullptr;
    // The white direct copy without the test is a row copy already.
    if (config.mode == 0 && config.source == Source::kDirect && !config.bright &&
        config.walk == Walk::kPlain)
        return nullptr;
    const std::size_t group = (config.target == Target::k32 ? 4 : 0) + (config.bright ? 2 : 0) +
                              (config.walk == Walk::kKeyed ? 1 : 0);
    const FastPath* rows = kGroups[group];
    for (std::size_t i = 0; i < kRowCount; ++i) {
        if (SameConfig(rows[i].config, config)) return rows[i].run;
    }
    return nullptr;
}

#else

BlitFn LookupAll(const BlitConfig&) {
    return nullptr;
}

#endif

}  // namespace

BlitFn FindFastBlit(const BlitConfig& config) {
    return FastPathsOn() ? LookupAll(config) : nullptr;
}

}  // namespace softblit
