// The switch of the library's fast paths: the wide (SIMD) loops of the software blits and of
// the sound's sample packing, each of which gives exactly the bytes of a scalar loop that stays
// the reference. QV_NO_FAST_PATHS=1 in the environment turns them all off, so that every call
// takes the scalar loops and the tests meet those on the same inputs.
#pragma once

// On unless QV_NO_FAST_PATHS=1 was set when the program started (read once, at the first ask).
bool FastPathsOn();
// For tests and benchmarks that compare both forms; the sound thread may be asking meanwhile.
void SetFastPaths(bool on);
