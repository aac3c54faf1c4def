// SSE2 loops of the stretched and rotated blits. Both blits pick one texel per destination
// pixel; these loops fetch four texels (32-bit targets) or eight (16-bit) with plain loads and
// combine them with the destination pixels in one register, by the lane rules the plain blit's
// fast paths use. Stretched: the source columns of a row depend only on the column counter, so
// they are worked out once per draw by the loop's own stepping rule and every row reads the
// same table; a plain copy repeats a destination row that shows the same source row. Rotated:
// the texel position is linear along a row, so the pixels whose texel lies inside the source
// form one span, found exactly from the row's start and step; only that span is walked, with
// no per-pixel bounds test. Leftover pixels at a span's end take the scalar rule.
#include "softrender/scaled_fast.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "softrender/simd_lanes.h"
#include "system/fast_paths.h"

namespace softblit {
namespace {

#if defined(__SSE2__)

// ---- 32-bit targets ----

// Four texels: their colours (palette entries or pixels) and what the transparent colour is
// compared with (indices, or the pixels themselves).
struct Texels4 {
    __m128i colour;
    __m128i key;
};

template <Source S>
inline Texels4 Gather4(const std::uint8_t* const at[4], const std::uint8_t* palette) {
    if constexpr (S == Source::kPalette) {
        const unsigned i0 = *at[0], i1 = *at[1], i2 = *at[2], i3 = *at[3];
        const __m128i colour =
            _mm_setr_epi32(static_cast<int>(LoadPixel<Target::k32>(palette + i0 * 4)),
                           static_cast<int>(LoadPixel<Target::k32>(palette + i1 * 4)),
                           static_cast<int>(LoadPixel<Target::k32>(palette + i2 * 4)),
                           static_cast<int>(LoadPixel<Target::k32>(palette + i3 * 4)));
        return {colour, _mm_setr_epi32(static_cast<int>(i0), static_cast<int>(i1),
                                       static_cast<int>(i2), static_cast<int>(i3))};
    } else {
        const __m128i colour = _mm_setr_epi32(static_cast<int>(LoadPixel<Target::k32>(at[0])),
                                              static_cast<int>(LoadPixel<Target::k32>(at[1])),
                                              static_cast<int>(LoadPixel<Target::k32>(at[2])),
                                              static_cast<int>(LoadPixel<Target::k32>(at[3])));
        return {colour, colour};
    }
}

// Each pixel's alpha byte in all four 16-bit lanes of that pixel (from widened pixels).
inline __m128i AlphaLanes(__m128i s16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
}

// d + floor((t - d) w / 65536) in 16-bit lanes, for w < 65536: the high halves of t w and d w,
// less one where the low half of t w is below that of d w.
inline __m128i Lerp16Lanes(__m128i d, __m128i t, __m128i w) {
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i lowT = _mm_xor_si128(_mm_mullo_epi16(t, w), flip);
    const __m128i lowD = _mm_xor_si128(_mm_mullo_epi16(d, w), flip);
    const __m128i high = _mm_sub_epi16(_mm_mulhi_epu16(t, w), _mm_mulhi_epu16(d, w));
    return _mm_add_epi16(_mm_add_epi16(d, high), _mm_cmpgt_epi16(lowD, lowT));
}

// The per-pixel rule of a configuration on four pixels: which are skipped, and what the
// others become, by the formula without alpha (opaque) or with it.
template <BlitConfig C, Leaf L>
class Pixels32 {
public:
    explicit Pixels32(const ScaledImages& k)
        : bright_(BrightLanes32(k.bp)),
          p_(_mm_set1_epi16(static_cast<short>(k.bp.p))),
          transparent_(_mm_set1_epi32(static_cast<int>(k.transparent))),
          fullP_(k.bp.p == 255) {}

    __m128i operator()(const Texels4& t, __m128i d) const {
        const __m128i s = t.colour;
        if constexpr (L == Leaf::kSubtractBytes) {
            __m128i r = _mm_subs_epu8(d, s);
            if constexpr (C.walk == Walk::kKeyed)
                r = Select(_mm_cmpeq_epi32(t.key, transparent_), d, r);
            return r;
        } else if constexpr (C.source != Source::kAlpha) {
            __m128i r = Opaque(s, d);
            if constexpr (C.walk == Walk::kKeyed)
                r = Select(_mm_cmpeq_epi32(t.key, transparent_), d, r);
            return r;
        } else if constexpr (C.walk != Walk::kKeyed) {
            return Weighted(s, d);  // every alpha, 0 and 255 included, by the formula with it
        } else {
            const __m128i alpha = _mm_srli_epi32(s, 24);
            const __m128i opaque = _mm_cmpeq_epi32(alpha, Epi32(255));
            const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
            // Runs of one kind are the rule in sprites: four opaque or four clear pixels need
            // only their own formula.
            const int opaqueBits = _mm_movemask_epi8(opaque);
            if (opaqueBits == 0xFFFF) return Opaque(s, d);
            constexpr bool kSkipsClear = C.geometry == Geometry::kStretched || C.mode <= 3;
            const int clearBits = _mm_movemask_epi8(clear);
            if (kSkipsClear && clearBits == 0xFFFF) return d;
            __m128i r = Weighted(s, d);
            if (opaqueBits != 0) r = Select(opaque, Opaque(s, d), r);
            if (kSkipsClear && clearBits != 0) r = Select(clear, d, r);
            return r;
        }
    }

private:
    // The source channels as the mode reads them (the bright colour's product when not white).
    __m128i Source16(__m128i s16) const { return SourceLanes32<C>(s16, bright_); }

    // Q of modes 2 and 3, the fourth byte cleared (the packed rules never let it through, but
    // the subtract's mask keeps that byte of Q).
    static __m128i Scaled(__m128i q) { return _mm_and_si128(q, Epi32(0x00FFFFFF)); }

    __m128i Opaque(__m128i s, __m128i d) const {
        if constexpr (C.mode == 0) {
            if constexpr (!C.bright) return s;  // the whole word, fourth byte included
            return KeepFourthByte(
                PerChannel(s, d, [this](__m128i, __m128i s16) { return Source16(s16); }), d);
        } else if constexpr (C.mode == 1) {
            return KeepFourthByte(PerChannel(s, d,
                                             [this](__m128i d16, __m128i s16) {
                                                 return Step16(d16, Source16(s16), p_);
                                             }),
                                  d);
        } else if constexpr (C.mode == 2 || C.mode == 3) {
            // At p = 255 the product row is the identity: Q is the source itself.
            const __m128i q = !C.bright && fullP_
                                  ? Scaled(s)
                                  : Scaled(PerChannel(s, d, [this](__m128i, __m128i s16) {
                                        return DivideBy255(_mm_mullo_epi16(Source16(s16), p_));
                                    }));
            return C.mode == 2 ? AddPackedLanes32(d, q) : SubPackedLanes32(d, q);
        } else {
            static_assert(C.mode == 4);
            return KeepFourthByte(PerChannel(s, d,
                                             [this](__m128i d16, __m128i s16) {
                                                 return _mm_srli_epi16(
                                                     _mm_mullo_epi16(Source16(s16), d16), 8);
                                             }),
                                  d);
        }
    }

    __m128i Weighted(__m128i s, __m128i d) const {
        if constexpr (C.mode == 0) {
            return KeepFourthByte(PerChannel(s, d,
                                             [this](__m128i d16, __m128i s16) {
                                                 return Step16(d16, Source16(s16), AlphaLanes(s16));
                                             }),
                                  d);
        } else if constexpr (C.mode == 1) {
            // a p stays below 65536 (p is at most 254 here).
            return KeepFourthByte(PerChannel(s, d,
                                             [this](__m128i d16, __m128i s16) {
                                                 const __m128i w =
                                                     _mm_mullo_epi16(AlphaLanes(s16), p_);
                                                 return Lerp16Lanes(d16, Source16(s16), w);
                                             }),
                                  d);
        } else if constexpr (C.mode == 2 || C.mode == 3) {
            // (s a p) >> 16, with s a below 65536.
            const __m128i q = Scaled(PerChannel(s, d, [this](__m128i, __m128i s16) {
                return _mm_mulhi_epu16(_mm_mullo_epi16(Source16(s16), AlphaLanes(s16)), p_);
            }));
            return C.mode == 2 ? AddPackedLanes32(d, q) : SubPackedLanes32(d, q);
        } else {
            static_assert(C.mode == 4);
            // (s d a) >> 16, with s d below 65536.
            return KeepFourthByte(PerChannel(s, d,
                                             [this](__m128i d16, __m128i s16) {
                                                 return _mm_mulhi_epu16(
                                                     _mm_mullo_epi16(Source16(s16), d16),
                                                     AlphaLanes(s16));
                                             }),
                                  d);
        }
    }

    __m128i bright_;
    __m128i p_;
    __m128i transparent_;
    bool fullP_;
};

// The scalar rule on one pixel, for the pixels left over at a row's end.
template <BlitConfig C, Leaf L>
inline void ScalarPixel(const std::uint8_t* at, std::uint8_t* d, const ScaledImages& k) {
    const Texel t = ReadTexel<C.target, C.source>(at, k.palette);
    const Act act = Decide<C>(t, k.transparent);
    if constexpr (L == Leaf::kSubtractBytes) {
        if (act != Act::kSkip)
            StorePixel<C.target>(d, SubSaturatedBytes(LoadPixel<C.target>(d), t.colour));
    } else {
        Draw<C>(act, d, t, 0, k.bp);
    }
}

// One row of n pixels, the texel of pixel i at texel(i).
template <BlitConfig C, Leaf L, class TexelAt>
inline void Row32(const Pixels32<C, L>& op, std::uint8_t* d, int n, TexelAt texel,
                  const ScaledImages& k) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t* const at[4] = {texel(i), texel(i + 1), texel(i + 2), texel(i + 3)};
        auto* dx = reinterpret_cast<__m128i*>(d + i * 4);
        _mm_storeu_si128(dx, op(Gather4<C.source>(at, k.palette), _mm_loadu_si128(dx)));
    }
    for (; i < n; ++i) ScalarPixel<C, L>(texel(i), d + i * 4, k);
}

// ---- 16-bit targets: the plain copy of a direct source, eight pixels a step ----

inline __m128i Gather8(const std::uint8_t* const at[8]) {
    __m128i v = _mm_cvtsi32_si128(LoadPixel<Target::k16>(at[0]));
    v = _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[1])), 1);
    v = _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[2])), 2);
    v = _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[3])), 3);
    v = _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[4])), 4);
    v = _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[5])), 5);
    v = _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[6])), 6);
    return _mm_insert_epi16(v, static_cast<int>(LoadPixel<Target::k16>(at[7])), 7);
}

// A transparent colour above 0xFFFF matches no 16-bit pixel: the draw is then a plain copy.
template <BlitConfig C, class TexelAt>
inline void CopyRow16(std::uint8_t* d, int n, TexelAt texel, const ScaledImages& k) {
    const bool keyed = C.walk == Walk::kKeyed && k.transparent <= 0xFFFF;
    const __m128i key = _mm_set1_epi16(static_cast<short>(k.transparent));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint8_t* const at[8] = {texel(i),     texel(i + 1), texel(i + 2), texel(i + 3),
                                           texel(i + 4), texel(i + 5), texel(i + 6), texel(i + 7)};
        auto* dx = reinterpret_cast<__m128i*>(d + i * 2);
        const __m128i s = Gather8(at);
        _mm_storeu_si128(dx, keyed ? Select(_mm_cmpeq_epi16(s, key), _mm_loadu_si128(dx), s) : s);
    }
    for (; i < n; ++i) ScalarPixel<C, Leaf::kRule>(texel(i), d + i * 2, k);
}

// ---- the stretched walk ----

// The byte offsets of the source columns of a row, one per destination pixel, by the loop's
// column stepping (every row starts with the same column and counter). One table per thread,
// reused: drawing runs on one thread at a time.
template <Stepping St>
const std::int32_t* ColumnOffsets(const StretchCall& call, int texelBytes) {
    static thread_local std::vector<std::int32_t> offsets;
    const int n = call.images.count;
    if (offsets.size() < static_cast<std::size_t>(n)) offsets.resize(static_cast<std::size_t>(n));
    int column = call.column;
    std::int32_t e = call.errX0;
    for (int i = 0;; ++i) {
        offsets[static_cast<std::size_t>(i)] = column * texelBytes;
        if (i + 1 == n) break;
        e -= 65536;
        if (e > 0) continue;
        do {
            e += call.ratioX;
            column += call.dirX;
        } while (KeepAdvancing<St>(e));
    }
    return offsets.data();
}

template <BlitConfig C, Stepping St, Leaf L>
void StretchWide(const StretchCall& call) {
    const ScaledImages& k = call.images;
    constexpr bool k32 = C.target == Target::k32;
    constexpr int kDst = Layout<C.target>::kBytes;
    constexpr int kSrc = kSourceBytes<C.target, C.source>;
    // Rows that show the same source row come out the same when nothing of the destination
    // shows through.
    constexpr bool kRepeatRows = C.mode == 0 && !C.bright && C.source != Source::kAlpha &&
                                 C.walk == Walk::kPlain && L == Leaf::kRule;
    const std::int32_t* const offsets = ColumnOffsets<St>(call, kSrc);
    [[maybe_unused]] const Pixels32<C, L> op(k);
    std::uint8_t* dstRow = k.dst;
    const std::uint8_t* drawnRow = nullptr;
    int drawnSourceRow = -1;
    int row = call.row;
    std::int32_t errY = call.errY0;
    for (int r = 0; r < k.rows; ++r, dstRow += k.dstPitch) {
        if (kRepeatRows && row == drawnSourceRow) {
            std::memcpy(dstRow, drawnRow, static_cast<std::size_t>(k.count) * kDst);
        } else {
            const std::uint8_t* const srcRow =
                k.src + static_cast<std::ptrdiff_t>(row) * k.srcPitch;
            const auto texel = [srcRow, offsets](int i) { return srcRow + offsets[i]; };
            if constexpr (k32) {
                Row32(op, dstRow, k.count, texel, k);
            } else {
                CopyRow16<C>(dstRow, k.count, texel, k);
            }
            drawnRow = dstRow;
            drawnSourceRow = row;
        }
        NextSourceRow<St>(&errY, &row, call);
    }
}

// ---- the rotated walk ----

long long FloorDivide(long long x, long long m) {  // m > 0
    return x >= 0 ? x / m : -((-x + m - 1) / m);
}

// Narrows [*lo, *hi) to the pixels i with 0 <= a + b i < limit, all exact.
void KeepInside(long long a, long long b, long long limit, long long* lo, long long* hi) {
    if (b > 0) {
        *lo = std::max(*lo, -FloorDivide(a, b));          // ceil(-a / b)
        *hi = std::min(*hi, -FloorDivide(a - limit, b));  // ceil((limit - a) / b)
    } else if (b < 0) {
        *lo = std::max(*lo, FloorDivide(a - limit, -b) + 1);
        *hi = std::min(*hi, FloorDivide(a, -b) + 1);
    } else if (a < 0 || a >= limit) {
        *hi = *lo;
    }
}

// The span [first, end) of a row's pixels whose texel lies inside the source. The set-up keeps
// every position of the box within 32 bits, so the running sums never wrap and the positions
// are linear in the pixel: the set is one span. The ends are checked with the loops' own test;
// false sends the row to the per-pixel loop.
bool InsideSpan(const RotateCall& call, std::uint32_t u, std::uint32_t v, int* first, int* end) {
    const int n = call.images.count;
    long long lo = 0, hi = n;
    KeepInside(static_cast<std::int32_t>(u), static_cast<std::int32_t>(call.dux), call.uLimit, &lo,
               &hi);
    KeepInside(static_cast<std::int32_t>(v), static_cast<std::int32_t>(call.dvx), call.vLimit, &lo,
               &hi);
    if (hi < lo) hi = lo;
    const auto inside = [&](long long i) {
        const auto step = static_cast<std::uint32_t>(i);
        return u + step * call.dux < call.uLimit && v + step * call.dvx < call.vLimit;
    };
    if (lo < hi && (!inside(lo) || !inside(hi - 1))) return false;
    if (lo > 0 && inside(lo - 1)) return false;
    if (hi < n && inside(hi)) return false;
    *first = static_cast<int>(lo);
    *end = static_cast<int>(hi);
    return true;
}

// A rotated row of n pixels of 32-bit texels from (u, v) on: the texels' byte offsets for four
// pixels at a time come from one multiply-add of (row, column) pairs of 16-bit lanes by
// (pitch, texel bytes); rows and columns lie inside the source (below 8192) and the caller
// keeps the pitch below 32768.
template <BlitConfig C>
inline void RotatedRow32(const Pixels32<C, Leaf::kRule>& op, std::uint8_t* d, int n,
                         std::uint32_t u, std::uint32_t v, const RotateCall& call) {
    const ScaledImages& k = call.images;
    constexpr int kSrc = kSourceBytes<C.target, C.source>;
    const __m128i factors = _mm_set1_epi32(static_cast<int>(k.srcPitch) | kSrc << 16);
    const auto lanes = [](std::uint32_t start, std::uint32_t step) {
        return _mm_setr_epi32(static_cast<int>(start), static_cast<int>(start + step),
                              static_cast<int>(start + 2 * step),
                              static_cast<int>(start + 3 * step));
    };
    __m128i us = lanes(u, call.dux), vs = lanes(v, call.dvx);
    const __m128i stepU = _mm_set1_epi32(static_cast<int>(4 * call.dux));
    const __m128i stepV = _mm_set1_epi32(static_cast<int>(4 * call.dvx));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i pairs =
            _mm_or_si128(_mm_srli_epi32(vs, 18), _mm_slli_epi32(_mm_srli_epi32(us, 18), 16));
        alignas(16) std::int32_t offsets[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets), _mm_madd_epi16(pairs, factors));
        const std::uint8_t* const at[4] = {k.src + offsets[0], k.src + offsets[1],
                                           k.src + offsets[2], k.src + offsets[3]};
        auto* dx = reinterpret_cast<__m128i*>(d + i * 4);
        _mm_storeu_si128(dx, op(Gather4<C.source>(at, k.palette), _mm_loadu_si128(dx)));
        us = _mm_add_epi32(us, stepU);
        vs = _mm_add_epi32(vs, stepV);
    }
    for (; i < n; ++i) {
        const auto step = static_cast<std::uint32_t>(i);
        const std::uint32_t ui = u + step * call.dux, vi = v + step * call.dvx;
        ScalarPixel<C, Leaf::kRule>(
            k.src + static_cast<std::ptrdiff_t>(vi >> 18) * k.srcPitch + (ui >> 18) * kSrc,
            d + i * 4, k);
    }
}

template <BlitConfig C>
void RotateWide(const RotateCall& call) {
    const ScaledImages& k = call.images;
    constexpr int kDst = Layout<C.target>::kBytes;
    constexpr int kSrc = kSourceBytes<C.target, C.source>;
    [[maybe_unused]] const Pixels32<C, Leaf::kRule> op(k);
    std::uint8_t* dstRow = k.dst;
    std::uint32_t uRow = call.u0, vRow = call.v0;
    for (int r = 0; r < k.rows; ++r, dstRow += k.dstPitch, uRow += call.duy, vRow += call.dvy) {
        int first = 0, end = 0;
        if (!InsideSpan(call, uRow, vRow, &first, &end)) {
            std::uint32_t u = uRow, v = vRow;
            for (int i = 0; i < k.count; ++i, u += call.dux, v += call.dvx) {
                if (u >= call.uLimit || v >= call.vLimit) continue;
                const std::uint8_t* at =
                    k.src + static_cast<std::ptrdiff_t>(v >> 18) * k.srcPitch + (u >> 18) * kSrc;
                ScalarPixel<C, Leaf::kRule>(at, dstRow + static_cast<std::ptrdiff_t>(i) * kDst, k);
            }
            continue;
        }
        const auto step = static_cast<std::uint32_t>(first);
        const std::uint32_t u = uRow + step * call.dux, v = vRow + step * call.dvx;
        const auto texel = [&k, &call, u, v](int i) {
            const std::uint32_t ui = u + static_cast<std::uint32_t>(i) * call.dux;
            const std::uint32_t vi = v + static_cast<std::uint32_t>(i) * call.dvx;
            return k.src + static_cast<std::ptrdiff_t>(vi >> 18) * k.srcPitch + (ui >> 18) * kSrc;
        };
        std::uint8_t* const d = dstRow + static_cast<std::ptrdiff_t>(first) * kDst;
        if constexpr (C.target == Target::k32) {
            if (k.srcPitch < 32768) {
                RotatedRow32(op, d, end - first, u, v, call);
            } else {
                Row32(op, d, end - first, texel, k);
            }
        } else {
            CopyRow16<C>(d, end - first, texel, k);
        }
    }
}

// ---- tables ----

constexpr int kWideModes = 5;  // modes 0 to 4 on 32-bit targets
constexpr std::size_t kWideTableSize = 3 * kWideModes * 2 * 2;

constexpr std::size_t WideIndex(Source source, int mode, bool bright, bool keyed) {
    return ((static_cast<std::size_t>(source) * kWideModes + mode) * 2 + bright) * 2 + keyed;
}

template <Geometry G>
constexpr BlitConfig WideConfigAt(std::size_t i) {
    const bool keyed = i % 2;
    i /= 2;
    const bool bright = i % 2;
    i /= 2;
    const int mode = static_cast<int>(i % kWideModes);
    i /= kWideModes;
    return {Target::k32,
            static_cast<Source>(i),
            mode,
            false,
            bright,
            keyed ? Walk::kKeyed : Walk::kPlain,
            G};
}

template <std::size_t... I>
constexpr std::array<StretchFn, sizeof...(I)> MakeStretchWideTable(std::index_sequence<I...>) {
    return {
        &StretchWide<WideConfigAt<Geometry::kStretched>(I), Stepping::kGeneral, Leaf::kRule>...};
}

template <std::size_t... I>
constexpr std::array<RotateFn, sizeof...(I)> MakeRotateWideTable(std::index_sequence<I...>) {
    return {&RotateWide<WideConfigAt<Geometry::kRotated>(I)>...};
}

// The fast loops' wide forms, indexed as their scalar table (stretch_dispatch.h).
template <Target T, std::size_t I>
constexpr StretchFn StretchFastWideAt() {
    using Scalar = StretchFastAt<T, I>;
    if constexpr (T == Target::k16 &&
                  (Scalar::kLeaf != FastLeaf::kCopy || Scalar::kSource != Source::kDirect)) {
        return nullptr;
    } else {
        return &StretchWide < Scalar::kConfig, Stepping::kFast,
               Scalar::kLeaf == FastLeaf::kSubtractBytes ? Leaf::kSubtractBytes : Leaf::kRule > ;
    }
}

template <Target T, std::size_t... I>
constexpr std::array<StretchFn, sizeof...(I)> MakeStretchFastWideTable(std::index_sequence<I...>) {
    return {StretchFastWideAt<T, I>()...};
}

constexpr BlitConfig Copy16Config(bool keyed, Geometry g) {
    return {Target::k16, Source::kDirect, 0, false, false, keyed ? Walk::kKeyed : Walk::kPlain, g};
}

StretchFn LookupStretch(Target target, Source source, int mode, bool bright, bool keyed) {
    if (target == Target::k16) {
        if (source != Source::kDirect || mode != 0 || bright) return nullptr;
        return keyed ? &StretchWide<Copy16Config(true, Geometry::kStretched), Stepping::kGeneral,
                                    Leaf::kRule>
                     : &StretchWide<Copy16Config(false, Geometry::kStretched), Stepping::kGeneral,
                                    Leaf::kRule>;
    }
    if (mode < 0 || mode >= kWideModes) return nullptr;
    static constexpr auto kTable = MakeStretchWideTable(std::make_index_sequence<kWideTableSize>());
    return kTable[WideIndex(source, mode, bright, keyed)];
}

StretchFn LookupStretchFast(Target target, Source source, bool keyed, FastLeaf leaf) {
    const std::size_t index =
        (static_cast<std::size_t>(source) * 2 + keyed) * 3 + static_cast<std::size_t>(leaf);
    if (target == Target::k16) {
        static constexpr auto kTable =
            MakeStretchFastWideTable<Target::k16>(std::make_index_sequence<kFastTableSize>());
        return kTable[index];
    }
    static constexpr auto kTable =
        MakeStretchFastWideTable<Target::k32>(std::make_index_sequence<kFastTableSize>());
    return kTable[index];
}

RotateFn LookupRotate(Target target, Source source, int mode, bool bright, bool keyed) {
    if (target == Target::k16) {
        if (source != Source::kDirect || mode != 0 || bright) return nullptr;
        return keyed ? &RotateWide<Copy16Config(true, Geometry::kRotated)>
                     : &RotateWide<Copy16Config(false, Geometry::kRotated)>;
    }
    if (mode < 0 || mode >= kWideModes) return nullptr;
    static constexpr auto kTable = MakeRotateWideTable(std::make_index_sequence<kWideTableSize>());
    return kTable[WideIndex(source, mode, bright, keyed)];
}

#else

StretchFn LookupStretch(Target, Source, int, bool, bool) {
    return nullptr;
}
StretchFn LookupStretchFast(Target, Source, bool, FastLeaf) {
    return nullptr;
}
RotateFn LookupRotate(Target, Source, int, bool, bool) {
    return nullptr;
}

#endif

}  // namespace

StretchFn FindStretchWide(Target target, Source source, int mode, bool bright, bool keyed) {
    return FastPathsOn() ? LookupStretch(target, source, mode, bright, keyed) : nullptr;
}

StretchFn FindStretchFastWide(Target target, Source source, bool keyed, FastLeaf leaf) {
    return FastPathsOn() ? LookupStretchFast(target, source, keyed, leaf) : nullptr;
}

RotateFn FindRotateWide(Target target, Source source, int mode, bool bright, bool keyed) {
    return FastPathsOn() ? LookupRotate(target, source, mode, bright, keyed) : nullptr;
}

}  // namespace softblit
