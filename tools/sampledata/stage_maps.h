// The eight stage maps: the game's 30,984-byte map block, written field by field.
#pragma once

#include <cstdint>
#include <vector>

namespace sampledata {

constexpr int kMapFileSize = 30984;
constexpr int kMapCells = 120;
constexpr int kMapWidth = 120;  // columns in use
constexpr int kMapHeight = 64;  // rows in use

struct PlaceRecord {
    std::int32_t x = 0, y = 0;  // the floor cell the base stands on, world pixels
    std::uint8_t shape = 0;
    std::int32_t centreX = 0, centreY = 0, rangeX = 0, rangeY = 0;
};

struct StageMapData {
    std::int32_t sizeX = 0, sizeY = 0;
    std::uint8_t tiles[kMapCells * kMapCells] = {};
    std::uint8_t baseCount[8][8] = {};
    std::uint8_t groupCount[8][8] = {};
    std::uint8_t groupBaseType[8][8] = {};
    PlaceRecord places[8][8][8];
    std::uint8_t& Tile(int c, int r) { return tiles[c + kMapCells * r]; }
    std::uint8_t Tile(int c, int r) const { return tiles[c + kMapCells * r]; }
};

StageMapData BuildStageMap(int stage);
std::vector<unsigned char> SerializeStageMap(const StageMapData& map);
std::vector<unsigned char> MakeStageMap(int stage);

}  // namespace sampledata
