// The stage map: one block of at most 120 by 120 tiles of 32 pixels with the candidate places
// of every lap's bases, which is also, field by field, the stage's map file. Its per-cell hit
// counts, the box probe every moving thing uses, move-and-slide, and the tile rewrites of
// gates and barriers during play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr int kMapCells = 120;
constexpr int kTileSize = 32;
constexpr int kMapLaps = 8;
constexpr int kMapGroups = 8;
constexpr int kBasePlaces = 8;
constexpr std::size_t kStageMapFileSize = 30984;
// Base places beyond this in any direction are clamped, so the 32-bit squares of the distance
// tests cannot overflow.
constexpr std::int32_t kBaseCoordinateLimit = 16383;

enum BaseShape : std::uint8_t { BaseCircle = 0, BaseBox = 1, BaseRing = 2 };

// One candidate place of a base (32 bytes in the file, with zero padding).
struct BaseRecord {
    std::uint8_t used;  // the editor's mark; play relies on BaseCount
    std::int32_t x;     // left edge of the base's cell
    std::int32_t y;     // top edge of the base's cell
    std::uint8_t shape;
    std::int32_t centreX;
    std::int32_t centreY;
    std::int32_t rangeX;
    std::int32_t rangeY;
};

struct StageMapBlock {
    std::int32_t SizeX;                         // columns in use, 0 to 120
    std::int32_t SizeY;                         // rows in use, 0 to 120
    std::uint8_t Tiles[kMapCells * kMapCells];  // cell (c, r) at c + 120 r
    std::uint8_t BaseCount[kMapLaps][kMapGroups];
    std::uint8_t GroupCount[kMapLaps][kMapGroups];  // only (lap, 0) is read
    std::uint8_t GroupBaseType[kMapLaps][kMapGroups];
    BaseRecord BaseRecords[kMapLaps][kMapGroups][kBasePlaces];
};

extern StageMapBlock StageMap;
// One hit count per cell, indexed like Tiles. Outside StageMapBlock, which is the map file's
// image field by field: the counts are play state, not part of the file.
extern std::uint8_t TileHitLayer[kMapCells * kMapCells];

// Tile values.
constexpr std::uint8_t kTileConveyorA = 80;
constexpr std::uint8_t kTileConveyorB = 84;
constexpr std::uint8_t kTileClosedGate = 64;  // + gate 0 to 2
constexpr std::uint8_t kTileOpenGate = 208;   // + gate 0 to 2
constexpr std::uint8_t kTileFirstMark = 192;  // from here on nothing is solid
constexpr std::uint8_t kTileBarrierFirst = 211;
constexpr std::uint8_t kTileBarrierLast = 214;
constexpr std::uint8_t kTileLastLapGate = 215;
constexpr std::uint8_t kTileOpenWall = 216;

// Probe results.
constexpr int kProbeSolid = 2;

// Fills `map` from the file's bytes, field by field: a short file leaves the rest zero, sizes
// and counts beyond the map's limits are clamped, each clamp and an odd length logged with
// `name`. Always gives a usable block.
void ParseStageMap(std::span<const std::uint8_t> bytes, const char* name, StageMapBlock* map);
// The file image of `map` (kStageMapFileSize bytes).
void EncodeStageMap(const StageMapBlock& map, std::uint8_t* out);
// The file name of a stage, "MapData\NN.lhm".
void StageMapFileName(int stage, char* out, std::size_t size);

// Reads the stage's map file into StageMap and clears TileHitLayer. A missing or unreadable
// file leaves an empty map (and the hit counts as they were), logs its name and returns false.
bool LoadStageMap(int stage);
// Writes StageMap through a temporary file renamed over the old one; false (logged) when the
// write failed, the old file then kept.
bool SaveStageMap(int stage);

// Tests the cells under a box in one of the modes 0 to 6 (solid, last-lap gate, barrier,
// conveyor 80, conveyor 84, light hit, heavy hit).
int ProbeMapTiles(int x, int y, int width, int height, int offsetY, int mode);
// Moves a box to (*x, *y) from (oldX, oldY), sliding it out of solid cells: 0 free, 9 stopped
// sideways, 1 landed, 4 head hit.
int MoveBoxAgainstMap(float* x, float* y, int oldX, int oldY, int width, int height, int offsetY);
bool NoBreakableTilesLeft();
void OpenLapGateTiles();
void CheckLastLapGate();
