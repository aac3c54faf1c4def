// Byte-angle tables and small geometry.
#include "game/game_math.h"

#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Constants

// The step is 2 x 3.141592 / 256, not 2 pi / 256: the tables carry that small error, and
// CosineTable[64] is 8.4e-5 rather than 0.
constexpr long double kAngleStep = 2.0L * 3.141592L / 256.0L;
// 128 / 3.141592: radians to byte-angle units.
constexpr long double kArctanFactor = 40.743673908005874L;
// Where the octant's arctangent is added (sign +) or taken away (sign -), octants 0 to 7.
constexpr int kOctantBase[8] = {0, 128, 0, 128, 64, 64, 192, 192};

// ---------------------------------------------------------------------------------------------
// State

float CosineTable[kAngleSteps];
float SineTable[kAngleSteps];
std::uint16_t ArctanTable[kArctanEntries];

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

// 32-bit products and sums wrap, as 32-bit x86 integers do.
std::int32_t WrappingMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

std::int32_t TruncToInt32(double value) {
    // Outside (INT32_MIN - 1, INT32_MAX + 1) the truncating conversion gives the "integer
    // indefinite" value.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

void BuildTrigTables() {
    for (int a = 0; a < kAngleSteps; ++a) {
        const long double radians = static_cast<long double>(a) * kAngleStep;
        CosineTable[a] = static_cast<float>(std::cos(radians) * 256.0L);
        SineTable[a] = static_cast<float>(-std::sin(radians) * 256.0L);
    }
    SineTable[64] = -256.0f;
    SineTable[192] = 256.0f;
    CosineTable[128] = -256.0f;
    for (int i = 0; i < kArctanEntries; ++i) {
        const long double ratio = static_cast<long double>(i) / 512.0L;
        ArctanTable[i] = static_cast<std::uint16_t>(std::trunc(std::atan(ratio) * kArctanFactor));
    }
}

int DirectionTo(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // 64-bit differences: 32-bit ones overflow for far-apart points, and deltaY x 512 overflows
    // 32 bits past 4,194,303 and would index outside the table. The minor magnitude never
    // exceeds the major, so the index stays 0 to 512.
    std::int64_t deltaX = static_cast<std::int64_t>(x2) - x1;
    std::int64_t deltaY = static_cast<std::int64_t>(y2) - y1;
    int octant = 0;
    int sign = 1;
    if (deltaX < 0) {
        octant = 1;
        sign = -1;
        deltaX = -deltaX;
    }
    if (deltaY < 0) {
        octant += 2;
        sign = -sign;
        deltaY = -deltaY;
    }
    if (deltaX < deltaY) {
        const std::int64_t major = deltaY;
        deltaY = deltaX;
        deltaX = major;
        octant += 4;
        sign = -sign;
    }
    if (deltaX == 0) return 0;
    const int t = ArctanTable[deltaY * 512 / deltaX];
    return (kOctantBase[octant] + sign * t) & 0xFF;
}

std::int32_t SquaredDistance(float x1, float y1, float x2, float y2) {
    const std::int32_t deltaX = TruncToInt32(x1 - x2);
    const std::int32_t deltaY = TruncToInt32(y1 - y2);
    return WrappingAdd(WrappingMul(deltaX, deltaX), WrappingMul(deltaY, deltaY));
}

bool WithinRadius(float x1, float y1, float x2, float y2, std::int32_t r) {
    const auto truncated = [](float v) { return static_cast<float>(TruncToInt32(v)); };
    return SquaredDistance(truncated(x1), truncated(y1), truncated(x2), truncated(y2)) <
           WrappingMul(r, r);
}

bool BoxesOverlap(float x1, float y1, float x2, float y2, std::int32_t hw1, std::int32_t hh1,
                  std::int32_t hw2, std::int32_t hh2) {
    // Float arithmetic, as float minus int is in C.
    const auto f = [](std::int32_t v) { return static_cast<float>(v); };
    return x2 - f(hw2) < x1 + f(hw1) && x1 - f(hw1) < x2 + f(hw2) && y2 - f(hh2) < y1 + f(hh1) &&
           y1 - f(hh1) < y2 + f(hh2);
}

double WeightedMean(float a, float b, std::int32_t wa, std::int32_t wb) {
    return (wa * static_cast<double>(a) + wb * static_cast<double>(b)) /
           (static_cast<double>(wa) + static_cast<double>(wb));
}

std::int32_t TrainingTimerLength(std::int16_t timer) {
    const std::int32_t n = timer / 1000;
    const std::int32_t frames = (60 - n) * 30;
    return frames > 900 ? frames : 900;
}
