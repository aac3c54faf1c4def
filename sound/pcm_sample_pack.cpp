// Four samples a step with SSE2: the packed float-to-integer conversion rounds by the current
// mode (nearest-even unless changed) and answers out-of-range values and NaN with 0x80000000,
// as the scalar conversion the library uses does, and the saturating pack to 16 bits is the
// clamp. Frames past the last whole step, and channel counts other than one and two, take the
// scalar form of the same conversion. SSE2 is part of every x86-64 processor; elsewhere the
// scalar form stands alone.
#include "sound/pcm_sample_pack.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pcm {

namespace {

std::int16_t PackOne(float sample) {
    const float scaled = sample * 32768.f;
#if defined(__SSE2__)
    const int value = _mm_cvtss_si32(_mm_set_ss(scaled));
#else
    const bool fits = scaled >= -2147483648.f && scaled < 2147483648.f;  // false for NaN
    const int value = fits ? static_cast<int>(std::nearbyint(scaled)) : -2147483647 - 1;
#endif
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<std::int16_t>(value);
}

void PackScalar(const float* const* channels, int channelCount, int from, int frames,
                std::int16_t* out) {
    for (int i = from; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            out[static_cast<std::ptrdiff_t>(i) * channelCount + c] = PackOne(channels[c][i]);
}

#if defined(__SSE2__)

__m128i Scaled(const float* samples) {
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(samples), _mm_set1_ps(32768.f)));
}

struct CachedStore {
    static void Put(__m128i* to, __m128i value) { _mm_storeu_si128(to, value); }
};
// Past the cache, for output that will not be read again soon: the lines are written without
// being read first. `to` is 16-byte aligned.
struct StreamedStore {
    static void Put(__m128i* to, __m128i value) { _mm_stream_si128(to, value); }
};

// Eight frames a step from `from`; returns the frames done.
template <class Store>
int PackMono(const float* samples, int from, int frames, std::int16_t* out) {
    int i = from;
    for (; i + 8 <= frames; i += 8) {
        const __m128i packed = _mm_packs_epi32(Scaled(samples + i), Scaled(samples + i + 4));
        Store::Put(reinterpret_cast<__m128i*>(out + i), packed);
    }
    return i;
}

template <class Store>
int PackStereo(const float* left, const float* right, int from, int frames, std::int16_t* out) {
    int i = from;
    for (; i + 8 <= frames; i += 8) {
        const __m128i l = _mm_packs_epi32(Scaled(left + i), Scaled(left + i + 4));
        const __m128i r = _mm_packs_epi32(Scaled(right + i), Scaled(right + i + 4));
        auto* to = reinterpret_cast<__m128i*>(out + 2 * i);
        Store::Put(to, _mm_unpacklo_epi16(l, r));
        Store::Put(to + 1, _mm_unpackhi_epi16(l, r));
    }
    return i;
}

#endif

}  // namespace

void PackFloatSamples(const float* const* channels, int channelCount, int frames, std::int16_t* out,
                      bool bypassCache) {
    int done = 0;
#if defined(__SSE2__)
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    const int frameBytes = 2 * channelCount;
    // Streamed stores need 16-byte alignment: the frames before the first boundary, where
    // frames meet one, go one at a time.
    const int head = static_cast<int>(((16 - address % 16) % 16) / frameBytes);
    if (channelCount > 2) {
        // the scalar form below takes them all
    } else if (bypassCache && address % frameBytes == 0 && head < frames) {
        PackScalar(channels, channelCount, 0, head, out);
        done = channelCount == 1
                   ? PackMono<StreamedStore>(channels[0], head, frames, out)
                   : PackStereo<StreamedStore>(channels[0], channels[1], head, frames, out);
        _mm_sfence();
    } else {
        done = channelCount == 1
                   ? PackMono<CachedStore>(channels[0], 0, frames, out)
                   : PackStereo<CachedStore>(channels[0], channels[1], 0, frames, out);
    }
#else
    (void)bypassCache;
#endif
    PackScalar(channels, channelCount, done, frames, out);
}

}  // namespace pcm
