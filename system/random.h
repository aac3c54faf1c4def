// The one seeded random generator of the program: MT19937 with the 1998 reference seeding,
// handing out a block of 624 tempered words one by one. The same seed always gives the same
// draws, which replays rely on.
#pragma once

#include <cstdint>

int SeedRandom(std::uint32_t seed);
void SeedRandomState(std::uint32_t seed);
std::uint32_t NextRandom();
// 0..max for max >= 0, each value about equally likely.
int RandomUpTo(int max);
void GenerateRandomBlock();

// The generator's state, read only, for digests of a run: the state words of the current
// block, the index of the next output word, and whether it has been seeded.
struct RandomStateView {
    const std::uint32_t* words;
    int wordCount;
    int index;
    int seeded;
};
RandomStateView ReadRandomState();
// 1 when the processor has MMX.
int DetectMmx();
