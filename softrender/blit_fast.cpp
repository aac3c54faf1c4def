// SSE2 fast paths of the plain blit on 32-bit targets, four pixels a step; the columns left
// over at the right of each row, and every draw whose per-call values pick a special member
// (p = 128 in mode 1, p = 255 without the MMX flag in modes 2 and 3), go through the scalar
// member. SSE2 is part of every x86-64 processor, so no processor check is needed; on other
// processors the table is empty.
//
// The weighted step of modes 0, 1, 10 and 11 is d + floor((t - d) w / 256) with w <= 255.
// As d * 256 + (t - d) w = d (256 - w) + t w, which lies in [0, 255 * 256], the step is
// (d (256 - w) + t w) >> 8 in unsigned 16-bit lanes: no product or sum leaves 16 bits.
#include "softrender/blit_fast.h"

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2 intrinsics
#endif

namespace softblit {
namespace {

bool g_fastPaths = [] {
    const char* value = std::getenv("QV_NO_FAST_PATHS");
    return !(value && value[0] == '1');
}();

#if defined(__SSE2__)

// Byte lanes of four pixels widened to 16-bit lanes: pixels 0-1 and 2-3.
inline __m128i Low16(__m128i v) {
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline __m128i High16(__m128i v) {
    return _mm_unpackhi_epi8(v, _mm_setzero_si128());
}

// (d (256 - w) + t w) >> 8 in each 16-bit lane.
inline __m128i Step16(__m128i d, __m128i t, __m128i w) {
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(t, w)), 8);
}

// Blue, green and red from `colour`, the fourth byte from `d`.
inline __m128i KeepFourthByte(__m128i colour, __m128i d) {
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(fourth, colour), _mm_and_si128(fourth, d));
}

// Applies `lanes(d16, s16)` to the 16-bit lanes of both halves and packs the bytes back.
template <class Lanes>
inline __m128i PerChannel(__m128i s, __m128i d, Lanes lanes) {
    return _mm_packus_epi16(lanes(Low16(d), Low16(s)), lanes(High16(d), High16(s)));
}

// Each 16-bit lane v to floor(v / 255), for v <= 255 * 255: (v + 1 + (v >> 8)) >> 8.
inline __m128i DivideBy255(__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)),
                          8);
}

inline __m128i Epi32(std::uint32_t v) {
    return _mm_set1_epi32(static_cast<int>(v));
}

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
                r = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, r));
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
// 255 copies the source pixel whole, any other alpha steps by it and keeps the fourth byte.
template <BlitConfig C>
void AlphaCopy32(const BlitCall& k) {
    Wide32<C>(k, [](__m128i s, __m128i d) {
        // Sprites come in runs of one kind: four opaque or four clear pixels need no step.
        const __m128i alpha = _mm_srli_epi32(s, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, Epi32(255))) == 0xFFFF) return s;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) return d;
        const __m128i stepped = PerChannel(s, d, [](__m128i d16, __m128i s16) {
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            return Step16(d16, s16, alpha);
        });
        const __m128i opaque = _mm_cmpeq_epi32(alpha, Epi32(255));
        return _mm_or_si128(_mm_and_si128(opaque, s),
                            _mm_andnot_si128(opaque, KeepFourthByte(stepped, d)));
    });
}

// Mode 0 from a source without alpha, keyed: the source pixel whole.
template <BlitConfig C>
void KeyedCopy32(const BlitCall& k) {
    Wide32<C>(k, [](__m128i s, __m128i) { return s; });
}

// Modes 1 (toward s), 10 (toward the inverted s) and 11 (toward floor(s d / 256)) at p.
template <BlitConfig C>
void StepAtP32(const BlitCall& k) {
    if (C.mode == 1 && k.bp.p == 128) {
        RunBlit<C>(k);  // the half blend
        return;
    }
    const __m128i p = _mm_set1_epi16(static_cast<short>(k.bp.p));
    Wide32<C>(k, [p](__m128i s, __m128i d) {
        if constexpr (C.mode == 10) s = _mm_xor_si128(s, Epi32(0x00FFFFFF));
        const __m128i stepped = PerChannel(s, d, [p](__m128i d16, __m128i s16) {
            if constexpr (C.mode == 11) s16 = _mm_srli_epi16(_mm_mullo_epi16(s16, d16), 8);
            return Step16(d16, s16, p);
        });
        return KeepFourthByte(stepped, d);
    });
}

// Mode 4: floor(s d / 256) per channel, the fourth byte kept.
template <BlitConfig C>
void Multiply32(const BlitCall& k) {
    Wide32<C>(k, [](__m128i s, __m128i d) {
        const __m128i product = PerChannel(s, d, [](__m128i d16, __m128i s16) {
            return _mm_srli_epi16(_mm_mullo_epi16(s16, d16), 8);
        });
        return KeepFourthByte(product, d);
    });
}

// Modes 2 and 3. At p = 255 with the MMX flag every byte saturates on its own; at any other
// p the source is scaled to floor(s p / 255) and goes through the packed rule with the
// low-bit restore (for add); p = 255 without the flag takes the scalar member.
template <BlitConfig C>
void AddSub32(const BlitCall& k) {
    constexpr bool kAdd = C.mode == 2;
    if (k.bp.p == 255) {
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
    Wide32<C>(k, [p](__m128i s, __m128i d) {
        const __m128i scaled = _mm_and_si128(
            PerChannel(s, d,
                       [p](__m128i, __m128i s16) { return DivideBy255(_mm_mullo_epi16(s16, p)); }),
            Epi32(0x00FFFFFF));
        if constexpr (kAdd) {
            const __m128i mask = Epi32(0xFEFEFF);
            const __m128i sum = _mm_add_epi32(_mm_and_si128(d, mask), _mm_and_si128(scaled, mask));
            const __m128i carry = _mm_and_si128(sum, Epi32(0x1010100));
            const __m128i r = _mm_or_si128(sum, _mm_sub_epi32(carry, _mm_srli_epi32(carry, 8)));
            return _mm_or_si128(r, _mm_and_si128(_mm_or_si128(d, scaled), Epi32(0x10100)));
        } else {
            const __m128i t = _mm_sub_epi32(_mm_or_si128(d, Epi32(0x1010100)),
                                            _mm_and_si128(scaled, Epi32(0xFEFEFEFF)));
            const __m128i borrow = _mm_and_si128(t, Epi32(0x1010100));
            return _mm_and_si128(t, _mm_sub_epi32(borrow, _mm_srli_epi32(borrow, 8)));
        }
    });
}

struct FastPath {
    BlitConfig config;
    BlitFn run;
};

constexpr BlitConfig Config(Source source, int mode, Walk walk) {
    return {Target::k32, source, mode, false, false, walk};
}

template <Walk W>
constexpr FastPath kDirectRows[] = {
    {Config(Source::kDirect, 1, W), &StepAtP32<Config(Source::kDirect, 1, W)>},
    {Config(Source::kDirect, 2, W), &AddSub32<Config(Source::kDirect, 2, W)>},
    {Config(Source::kDirect, 3, W), &AddSub32<Config(Source::kDirect, 3, W)>},
    {Config(Source::kDirect, 4, W), &Multiply32<Config(Source::kDirect, 4, W)>},
    {Config(Source::kDirect, 10, W), &StepAtP32<Config(Source::kDirect, 10, W)>},
    {Config(Source::kDirect, 11, W), &StepAtP32<Config(Source::kDirect, 11, W)>},
};

constexpr FastPath kOtherRows[] = {
    {Config(Source::kAlpha, 0, Walk::kKeyed),
     &AlphaCopy32<Config(Source::kAlpha, 0, Walk::kKeyed)>},
    {Config(Source::kDirect, 0, Walk::kKeyed),
     &KeyedCopy32<Config(Source::kDirect, 0, Walk::kKeyed)>},
};

bool SameConfig(const BlitConfig& a, const BlitConfig& b) {
    return a.target == b.target && a.source == b.source && a.mode == b.mode && a.blend == b.blend &&
           a.bright == b.bright && a.walk == b.walk;
}

template <std::size_t N>
BlitFn Lookup(const FastPath (&rows)[N], const BlitConfig& config) {
    for (const FastPath& row : rows) {
        if (SameConfig(row.config, config)) return row.run;
    }
    return nullptr;
}

BlitFn LookupAll(const BlitConfig& config) {
    if (BlitFn run = Lookup(kDirectRows<Walk::kPlain>, config)) return run;
    if (BlitFn run = Lookup(kDirectRows<Walk::kKeyed>, config)) return run;
    return Lookup(kOtherRows, config);
}

#else

BlitFn LookupAll(const BlitConfig&) {
    return nullptr;
}

#endif

}  // namespace

BlitFn FindFastBlit(const BlitConfig& config) {
    return g_fastPaths ? LookupAll(config) : nullptr;
}

bool BlitFastPathsOn() {
    return g_fastPaths;
}

void SetBlitFastPaths(bool on) {
    g_fastPaths = on;
}

}  // namespace softblit
