// MT19937 (period 2^19937 - 1).
#include "system/random.h"

#include "platform/sysinfo.h"

namespace {

constexpr int kWords = 624;
constexpr int kShift = 397;
constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;
constexpr std::uint32_t kDefaultSeed = 4357;

struct RandomState {
    std::uint32_t state[kWords] = {};
    std::uint32_t output[kWords] = {};
    int index = kWords;  // next output word; kWords = used up
    int seeded = 0;
    int mmx = 0;  // the processor could run the block two words at a time; results are equal
};

RandomState g_random;

std::uint32_t Twist(std::uint32_t current, std::uint32_t next, std::uint32_t far) {
    const std::uint32_t y = (current & kUpper) | (next & kLower);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

std::uint32_t Temper(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

}  // namespace

int SeedRandom(std::uint32_t seed) {
    SeedRandomState(seed);
    return 0;
}

void SeedRandomState(std::uint32_t seed) {
    // The 1998 reference seeding: each word takes the high halves of two steps of the
    // linear congruential rule.
    std::uint32_t s = seed;
    for (std::uint32_t& word : g_random.state) {
        word = s & 0xFFFF0000u;
        s = 69069u * s + 1u;
        word |= s >> 16;
        s = 69069u * s + 1u;
    }
    g_random.mmx = DetectMmx();
    g_random.seeded = 1;
    GenerateRandomBlock();
}

void GenerateRandomBlock() {
    std::uint32_t* mt = g_random.state;
    int i = 0;
    for (; i < kWords - kShift; ++i) mt[i] = Twist(mt[i], mt[i + 1], mt[i + kShift]);
    for (; i < kWords - 1; ++i) mt[i] = Twist(mt[i], mt[i + 1], mt[i + kShift - kWords]);
    mt[kWords - 1] = Twist(mt[kWords - 1], mt[0], mt[kShift - 1]);
    for (int k = 0; k < kWords; ++k) g_random.output[k] = Temper(mt[k]);
    g_random.index = 0;
}

RandomStateView ReadRandomState() {
    return RandomStateView{g_random.state, kWords, g_random.index, g_random.seeded};
}

std::uint32_t NextRandom() {
    if (g_random.index >= kWords) {
        if (!g_random.seeded) {
            SeedRandomState(kDefaultSeed);
        } else {
            GenerateRandomBlock();
        }
    }
    return g_random.output[g_random.index++];
}

int RandomUpTo(int max) {
    const std::uint64_t r = NextRandom();
    const std::int64_t range = static_cast<std::int64_t>(max) + 1;
    // High word of the 64-bit product, r unsigned and max + 1 signed.
    const std::int64_t product = static_cast<std::int64_t>(r) * range;
    return static_cast<int>(product >> 32);
}

int DetectMmx() {
    const platform::CpuIdentity cpu = platform::IdentifyCpu();
    return cpu.hasCpuid && (cpu.features & (1u << 23)) ? 1 : 0;
}
