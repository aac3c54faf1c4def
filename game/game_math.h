// Byte angles and the small geometry every mover shares: the cosine, sine and arctangent
// tables and the distance, overlap and direction functions. 256 steps make a turn; 0 points
// toward +x and 64 down the screen (the sine table is negated, so velocities built from it
// point up for angles below 128).
#pragma once

#include <cstdint>

constexpr int kAngleSteps = 256;
constexpr int kArctanEntries = 513;

// Outside the state blocks: tables of constants, written by FillMathTables and only read after.
extern float CosineTable[kAngleSteps];
extern float SineTable[kAngleSteps];
extern std::uint16_t ArctanTable[kArctanEntries];

// Fills the three tables; the asset loader calls it on every load.
void BuildTrigTables();

// The tables as factors (they hold 256 x the value); only the angle's low byte counts.
inline float CosOf(int angle) {
    return CosineTable[angle & 0xFF] / 256.0f;
}
inline float SinOf(int angle) {
    return SineTable[angle & 0xFF] / 256.0f;
}

// Byte angle 0 to 255 from point 1 toward point 2; 0 for the same point.
int DirectionTo(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// The squared distance of the truncated differences, in wrapping 32-bit arithmetic.
std::int32_t SquaredDistance(float x1, float y1, float x2, float y2);
// True when the truncated points lie strictly closer than r.
bool WithinRadius(float x1, float y1, float x2, float y2, std::int32_t r);
// True when the boxes around the two centres overlap; boxes that only touch do not.
bool BoxesOverlap(float x1, float y1, float x2, float y2, std::int32_t hw1, std::int32_t hh1,
                  std::int32_t hw2, std::int32_t hh2);
double WeightedMean(float a, float b, std::int32_t wa, std::int32_t wb);
// Frames of the companion's training from the timer field of its record.
std::int32_t TrainingTimerLength(std::int16_t timer);

// A float truncated toward zero as x86's conversion instruction does: NaN and values outside the
// 32-bit range give INT32_MIN instead of undefined behaviour.
std::int32_t TruncToInt32(double value);
