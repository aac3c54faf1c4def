// The headless stage driver: starts a stage as the title's stage pick does, steps it pass by
// pass with injected input words, and digests the whole stage state after each pass. Tests,
// fuzz targets and developer tools replay runs through it bit for bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Picks `stage` as the title does (StageIndex, SeedRandom, SceneId := SceneStage,
// SceneFrame := 0, then the frame counters of the title's pass, so the first pass is the
// stage's frame 1), with nothing held, and feeds `words` to the passes by the playback path,
// one a pass, 0 after the last; `passes` is how many passes the run may take (the playback
// ends after them).
void StartStageRun(int stage, std::uint32_t seed, const std::vector<std::uint32_t>& words,
                   int passes);
// One pass of the game's own steps (no present, pacing or pump).
void StepStageRun();
// Leaves the playback state as a program that never played back.
void EndStageRun();

// A 64-bit FNV-1a hash (one step a field) of a field-by-field encoding of the stage state: every
// stage global, both single records, every slot of every pool (free ones too), the live bases, the
// map and its hit counts, the camera, hold counters, cool-downs, scene counters, the score and the
// generator's state. Floats count by their bit patterns.
std::uint64_t StageDigest();
// The same fields as "name value" lines, in the same order.
std::vector<std::string> StageDigestText();
// The first line where two dumps part, "" when they agree.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b);
