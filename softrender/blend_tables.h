// The blend lookup tables (BlendTables), through which every software blit and fill weights
// colours instead of dividing per pixel.
//
// Glossary (other documents name some of them differently):
//   BlendLerpCube      [a][s][d] = floor((s*a + d*(63-a)) / 63), 6-bit weight, 6-bit fields;
//                      plane-major: a plane of 64 x 64 bytes per weight a.
//   BlendProductTable  [r][k] = floor(k*r / 255); "the product table". Row 255 is identity.
//   BlendScaleTable    [p][256 + d] = trunc(d*p / 255), d = -255..255; "the difference table".
//                      Readers keep a pointer to entry 256 of row p; entry 0 is never written.
//   BlendGraphRamp     [v] = the blend factor 0-255 of a blend-image pixel of value v;
//                      "the blend-image ramp".
//   AddPacked32 (low-bit restore on) and SubPacked32 in blend_pixel.h are the packed add
//   and subtract of modes 2 and 3 that other documents call PackedAdd32 and PackedSubtract32.
#pragma once

#include <cstdint>

extern std::uint8_t BlendLerpCube[64][64][64];
extern std::uint32_t BlendProductTable[256][256];
extern std::int32_t BlendScaleTable[256][512];
extern std::uint8_t BlendGraphRamp[256];

// Fills the three fixed tables (scale, product, lerp cube); returns 0.
int BuildBlendTables();
// Refills the ramp from the border parameter and border range, both 0 to 255.
void BuildBlendGraphRamp(int borderParam, int borderRange);
