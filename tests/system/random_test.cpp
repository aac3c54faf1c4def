/*
 * Checks the library's single shared generator (NextRandom, SeedRandom, RandomUpTo) word for word
 * against a local MT19937 reference: the unseeded sequence equals seed 4357, seeded sequences
 * match across several 624-word refills, reseeding repeats a sequence, and a ranged draw equals
 * the high word of draw times (max + 1). The first test expects no earlier SeedRandom call in the
 * process.
 */
#include "system/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace random_test {
namespace {

// MT19937 written out here from its published definition, with the 1998 seeding (sgenrand):
// the reference the library's generator must match word for word.
class ReferenceTwister {
public:
    // Each word takes the high 16 bits of one step of the 69069 linear congruence as its top half
    // and the high 16 bits of the next step as its bottom half, so the seed advances twice per
    // word.
    explicit ReferenceTwister(std::uint32_t seed) {
        for (int i = 0; i < 624; ++i) {
            mt_[i] = seed & 0xFFFF0000u;
            seed = 69069u * seed + 1u;
            mt_[i] |= (seed & 0xFFFF0000u) >> 16;
            seed = 69069u * seed + 1u;
        }
    }
    // mti_ starts at 624, so the first call regenerates the whole block before returning its first
    // tempered word.
    std::uint32_t Next() {
        if (mti_ >= 624) {
            for (int k = 0; k < 624; ++k) {
                // The top bit of word k joins the low 31 bits of the next word; the modulo wraps k
                // = 623 round to word 0.
                const std::uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % 624] & 0x7FFFFFFFu);
                mt_[k] = mt_[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
            }
            mti_ = 0;
        }
        std::uint32_t y = mt_[mti_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    std::uint32_t mt_[624];
    int mti_ = 624;
};

TEST(Random, UnseededGeneratorStartsAsSeed4357) {
    ReferenceTwister reference(4357);
    // 1500 draws cross two refills past the first block (624 × 2 = 1248 < 1500).
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(NextRandom(), reference.Next()) << i;
}

TEST(Random, SeededOutputsMatchTheReferenceAcrossBlocks) {
    for (std::uint32_t seed : {0u, 1u, 4357u, 0x7FFFFFFFu, 0xDEADBEEFu}) {
        SeedRandom(seed);
        ReferenceTwister reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(NextRandom(), reference.Next()) << seed << " " << i;
    }
}

TEST(Random, ReseedingRestartsTheSequence) {
    SeedRandom(12345);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 700; ++i) first.push_back(NextRandom());
    SeedRandom(12345);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(NextRandom(), first[i]);
}

TEST(Random, RangedDrawIsTheHighWordOfTheProduct) {
    SeedRandom(99);
    ReferenceTwister reference(99);
    for (int max : {0, 1, 2, 9, 99, 65535, 0x7FFFFFFE}) {
        for (int i = 0; i < 200; ++i) {
            // Held in 64 bits so the product cannot overflow: r < 2^32 and max + 1 ≤ 2^31.
            const std::uint64_t r = reference.Next();
            // For max 0 this is always 0; for 0x7FFFFFFE it is r >> 1, at most 2^31 − 1.
            const int expected =
                static_cast<int>((r * (static_cast<std::uint64_t>(max) + 1)) >> 32);
            const int got = RandomUpTo(max);
            ASSERT_EQ(got, expected);
            ASSERT_GE(got, 0);
            ASSERT_LE(got, max);
        }
    }
}

}  // namespace
}  // namespace random_test
