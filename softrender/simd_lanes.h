// SSE2 lane helpers shared by the wide loops of the plain, stretched and rotated blits: 32-bit
// pixels four to a register, their channels widened to 16-bit lanes, and the per-channel rules
// of the scalar members in that form. Internal to softrender/.
//
// The weighted step of modes 0, 1, 10 and 11 is d + floor((t - d) w / 256) with w <= 255.
// As d * 256 + (t - d) w = d (256 - w) + t w, which lies in [0, 255 * 256], the step is
// (d (256 - w) + t w) >> 8 in unsigned 16-bit lanes: no product or sum leaves 16 bits.
// Product-table lookups floor(v r / 255) (v, r <= 255) have the closed form
// (v r + 1 + (v r >> 8)) >> 8.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2 intrinsics

#include <cstdint>

#include "softrender/blit_loops.h"

namespace softblit {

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

// `yes` where the mask's bits are set, `no` elsewhere.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Blue, green and red from `colour`, the fourth byte from `d`.
inline __m128i KeepFourthByte(__m128i colour, __m128i d) {
    return Select(_mm_set1_epi32(static_cast<int>(0xFF000000u)), d, colour);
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

// The packed add with the low-bit restore, and the packed subtract, of 32-bit pixels, as the
// scalar rules compute them.
inline __m128i AddPackedLanes32(__m128i d, __m128i c) {
    const __m128i mask = Epi32(0xFEFEFF);
    const __m128i sum = _mm_add_epi32(_mm_and_si128(d, mask), _mm_and_si128(c, mask));
    const __m128i carry = _mm_and_si128(sum, Epi32(0x1010100));
    const __m128i r = _mm_or_si128(sum, _mm_sub_epi32(carry, _mm_srli_epi32(carry, 8)));
    return _mm_or_si128(r, _mm_and_si128(_mm_or_si128(d, c), Epi32(0x10100)));
}

inline __m128i SubPackedLanes32(__m128i d, __m128i c) {
    const __m128i t =
        _mm_sub_epi32(_mm_or_si128(d, Epi32(0x1010100)), _mm_and_si128(c, Epi32(0xFEFEFEFF)));
    const __m128i borrow = _mm_and_si128(t, Epi32(0x1010100));
    return _mm_and_si128(t, _mm_sub_epi32(borrow, _mm_srli_epi32(borrow, 8)));
}

// The bright colour's product rows, floor(s b / 255), in the 16-bit lanes of blue, green and
// red of two pixels (the fourth lane 0: its byte never reaches the result).
inline __m128i BrightLanes32(const BlendParams& bp) {
    const auto lane = [&](int c) { return static_cast<short>(bp.bright[c][255]); };
    return _mm_setr_epi16(lane(0), lane(1), lane(2), 0, lane(0), lane(1), lane(2), 0);
}

// The source channels as the mode reads them: inverted for mode 10, then through the bright
// colour's product when it is not white.
template <BlitConfig C>
inline __m128i SourceLanes32(__m128i s16, __m128i bright) {
    if constexpr (C.mode == 10) s16 = _mm_xor_si128(s16, _mm_set1_epi16(0xFF));
    if constexpr (C.bright) s16 = DivideBy255(_mm_mullo_epi16(s16, bright));
    return s16;
}

}  // namespace softblit

#endif
