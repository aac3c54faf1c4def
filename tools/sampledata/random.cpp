/*
 * Builds smooth 2D value noise: random values fixed at integer lattice points, blended across each
 * unit cell with a smoothstep weight.
 */
#include "tools/sampledata/random.h"

#include <cmath>

namespace sampledata {

namespace {

float Lattice(int x, int y, std::uint32_t seed) {
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(x) * 73856093u ^
                                 static_cast<std::uint32_t>(y) * 19349663u ^ seed);
    // Keeps the hash's top 24 bits over 2^24, giving a value in [0, 1).
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

float ValueNoise(float x, float y, std::uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    // Bilinear blend: along x on both rows, then between the rows by ty.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace sampledata
