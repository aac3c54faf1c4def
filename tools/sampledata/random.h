// A small seeded generator (xorshift32) and hash noise, so every member is drawn from its own
// fixed seed whatever order the workers run in.
#pragma once

#include <cstdint>

namespace sampledata {

struct Rng {
    std::uint32_t state;
    explicit Rng(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // 0 <= value < 1
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

inline std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

inline std::uint32_t HashName(const char* s) {
    std::uint32_t h = 2166136261u;
    while (*s) h = (h ^ static_cast<unsigned char>(*s++)) * 16777619u;
    return h;
}

// Smooth value noise in 0..1 over the plane, period-free.
float ValueNoise(float x, float y, std::uint32_t seed);

}  // namespace sampledata
