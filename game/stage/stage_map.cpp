// The stage map: its file, the box probe, move-and-slide and the tile rewrites of play.
#include "game/stage/stage_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/heroine.h"
#include "game/stage/stage_calls.h"
#include "platform/files.h"
#include "system/log.h"

// The one map that play reads and rewrites; LoadStageMap empties it before reading, so a failed
// load leaves it all zero with sizes 0.
StageMapBlock StageMap{};
// LoadStageMap clears it only after a successful read; ProbeMapTiles modes 5 and 6 raise its
// counts.
std::uint8_t TileHitLayer[kMapCells * kMapCells] = {};

namespace {

// The offsets chain together: the sizes take 8 bytes, then 14400 tiles end at 14408, then three
// 64-byte tables end at 14600, then 512 records of 32 bytes end at 30984, which is
// kStageMapFileSize.
constexpr std::size_t kTilesOffset = 8;
constexpr std::size_t kBaseCountOffset = 14408;
constexpr std::size_t kGroupCountOffset = 14472;
constexpr std::size_t kGroupBaseTypeOffset = 14536;
constexpr std::size_t kBaseRecordsOffset = 14600;
constexpr std::size_t kBaseRecordSize = 32;
// A heavy hit (mode 6) adds 12 and so breaks a breakable tile at once; light hits (mode 5) add 1
// and need twelve.
constexpr int kBreakHits = 12;
// Caps the buffer LoadStageMap allocates, whatever size the file reports.
constexpr std::int64_t kMapReadLimit = 1 << 20;
constexpr int kBreakScore = 50;
constexpr int kAchievementNoBlocks = 10;

// All four values lie below kTileFirstMark, so ProbeMapTiles reaches its hit branch for them.
constexpr std::uint8_t kBreakableTiles[] = {16, 34, 35, 57};

// Gate openings: in stage `stage`, gate `gate` opens when the lap reaches `lap`, for the last
// lap only once a single live base is left.
struct GateRow {
    std::uint8_t stage;
    std::uint8_t gate;
    std::uint8_t lap;
    bool lastBaseOnly;
};

// Each (stage, lap) pair appears once, so at most one row applies in any call of OpenLapGateTiles;
// stage 6 opens a single gate, at lap 7.
constexpr GateRow kGateTable[] = {
    {0, 0, 4, false}, {0, 1, 7, true},                    //
    {1, 0, 3, false}, {1, 1, 6, false}, {1, 2, 7, true},  //
    {2, 0, 3, false}, {2, 1, 5, false}, {2, 2, 7, true},  //
    {3, 0, 2, false}, {3, 1, 5, false}, {3, 2, 7, true},  //
    {7, 0, 2, false}, {7, 1, 5, false}, {7, 2, 7, true},  //
    {4, 0, 2, false}, {4, 1, 4, false}, {4, 2, 7, true},  //
    {5, 0, 2, false}, {5, 1, 4, false}, {5, 2, 7, true},  //
    {6, 0, 7, true},
};

bool IsBreakable(std::uint8_t value) {
    return std::find(std::begin(kBreakableTiles), std::end(kBreakableTiles), value) !=
           std::end(kBreakableTiles);
}

// Reads little-endian fields; bytes past the end read as zero, as a short file leaves them.
struct FieldReader {
    std::span<const std::uint8_t> bytes;
    std::uint8_t Byte(std::size_t offset) const {
        return offset < bytes.size() ? bytes[offset] : 0;
    }
    // Builds the value from the highest byte down, so bytes 78 00 00 00 (hex) give 120.
    std::int32_t Int32(std::size_t offset) const {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | Byte(offset + i);
        return static_cast<std::int32_t>(value);
    }
};

// Writes the low byte first, the inverse of FieldReader::Int32.
void PutInt32(std::uint8_t* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// An in-range value passes without a log line; a SizeX of 200, for example, comes back as 120 and
// is logged.
std::int32_t ClampLogged(std::int32_t value, std::int32_t low, std::int32_t high, const char* name,
                         const char* field) {
    if (value >= low && value <= high) return value;
    const std::int32_t clamped = std::clamp(value, low, high);
    WriteLogFormat("%s: %s %d clamped to %d", name, field, value, clamped);
    return clamped;
}

// A count above 8 becomes 8, so it never exceeds the places a group has in BaseRecords.
std::uint8_t CountLogged(std::uint8_t value, const char* name, const char* field, int lap,
                         int group) {
    if (value <= kBasePlaces) return value;
    WriteLogFormat("%s: %s (%d, %d) %d clamped to %d", name, field, lap, group, value, kBasePlaces);
    return kBasePlaces;
}

// The used area's bounds, never beyond the tile array whatever a caller stored in the sizes.
int UsedColumns() {
    return std::clamp(StageMap.SizeX, 0, kMapCells);
}
int UsedRows() {
    return std::clamp(StageMap.SizeY, 0, kMapCells);
}

// Walks the used rectangle row by row and hands the visitor a reference, so it can rewrite a tile
// in place; cells outside SizeX by SizeY are never visited.
template <class Visit>
void ForEachUsedCell(Visit visit) {
    const int columns = UsedColumns();
    const int rows = UsedRows();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) visit(StageMap.Tiles[c + kMapCells * r]);
    }
}

// The tile is cleared before NoBreakableTilesLeft runs, so breaking the last breakable tile in the
// used area unlocks the achievement.
void BreakTile(int column, int row) {
    SpawnTileBreakEffect(column, row);
    PlaySoundEffect(kSoundBlock, 1);
    SettingsAndProgress.CurrentRunRecord.runScore += kBreakScore;
    StageMap.Tiles[column + kMapCells * row] = 0;
    if (NoBreakableTilesLeft()) UnlockAchievement(kAchievementNoBlocks);
}

// Clamps the 64-bit coordinates into int and asks the solid-only mode 0.
bool Blocked(long long x, long long y, int width, int height, int offsetY) {
    return ProbeMapTiles(static_cast<int>(std::clamp<long long>(x, INT32_MIN, INT32_MAX)),
                         static_cast<int>(std::clamp<long long>(y, INT32_MIN, INT32_MAX)), width,
                         height, offsetY, 0) == kProbeSolid;
}

// C++ integer division truncates toward zero, as the cell arithmetic wants.
long long Cell(long long pixels) {
    // For example, -5 gives cell 0 and 40 gives cell 1.
    return pixels / kTileSize;
}

}  // namespace

void ParseStageMap(std::span<const std::uint8_t> bytes, const char* name, StageMapBlock* map) {
    *map = StageMapBlock{};
    const FieldReader in{bytes};
    if (bytes.size() != kStageMapFileSize) {
        WriteLogFormat("%s: %zu bytes where a map has %zu", name, bytes.size(), kStageMapFileSize);
    }
    map->SizeX = ClampLogged(in.Int32(0), 0, kMapCells, name, "SizeX");
    map->SizeY = ClampLogged(in.Int32(4), 0, kMapCells, name, "SizeY");
    for (std::size_t i = 0; i < sizeof map->Tiles; ++i) map->Tiles[i] = in.Byte(kTilesOffset + i);
    for (int l = 0; l < kMapLaps; ++l) {
        for (int g = 0; g < kMapGroups; ++g) {
            // Index 8 l + g follows the [lap][group] layout that EncodeStageMap copies whole.
            const std::size_t at = static_cast<std::size_t>(kMapGroups * l + g);
            map->BaseCount[l][g] =
                CountLogged(in.Byte(kBaseCountOffset + at), name, "BaseCount", l, g);
            const std::uint8_t groups = in.Byte(kGroupCountOffset + at);
            // Only group 0's GroupCount is clamped; the other groups keep the raw byte.
            map->GroupCount[l][g] = g == 0 ? CountLogged(groups, name, "GroupCount", l, g) : groups;
            map->GroupBaseType[l][g] = in.Byte(kGroupBaseTypeOffset + at);
        }
    }
    for (int l = 0; l < kMapLaps; ++l) {
        for (int g = 0; g < kMapGroups; ++g) {
            for (int i = 0; i < kBasePlaces; ++i) {
                // Record 64 l + 8 g + i: lap 1, group 2, place 3 is record 83, at 14600 + 83 × 32
                // = 17256.
                const std::size_t at =
                    kBaseRecordsOffset +
                    kBaseRecordSize * static_cast<std::size_t>(64 * l + 8 * g + i);
                BaseRecord& record = map->BaseRecords[l][g][i];
                const auto coordinate = [&](std::size_t offset, const char* field) {
                    return ClampLogged(in.Int32(at + offset), -kBaseCoordinateLimit,
                                       kBaseCoordinateLimit, name, field);
                };
                // The used and shape bytes are taken as they are; bytes 1 to 3 and 13 to 15 of a
                // record are padding and are not read.
                record.used = in.Byte(at);
                record.x = coordinate(4, "base x");
                record.y = coordinate(8, "base y");
                record.shape = in.Byte(at + 12);
                record.centreX = coordinate(16, "base centreX");
                record.centreY = coordinate(20, "base centreY");
                record.rangeX = coordinate(24, "base rangeX");
                record.rangeY = coordinate(28, "base rangeY");
            }
        }
    }
}

// `out` must hold kStageMapFileSize bytes; the memset zeroes the padding, so parsing the image
// gives back every value that lies within ParseStageMap's clamps.
void EncodeStageMap(const StageMapBlock& map, std::uint8_t* out) {
    std::memset(out, 0, kStageMapFileSize);
    PutInt32(out, map.SizeX);
    PutInt32(out + 4, map.SizeY);
    std::memcpy(out + kTilesOffset, map.Tiles, sizeof map.Tiles);
    std::memcpy(out + kBaseCountOffset, map.BaseCount, sizeof map.BaseCount);
    std::memcpy(out + kGroupCountOffset, map.GroupCount, sizeof map.GroupCount);
    std::memcpy(out + kGroupBaseTypeOffset, map.GroupBaseType, sizeof map.GroupBaseType);
    for (int l = 0; l < kMapLaps; ++l) {
        for (int g = 0; g < kMapGroups; ++g) {
            for (int i = 0; i < kBasePlaces; ++i) {
                const BaseRecord& record = map.BaseRecords[l][g][i];
                std::uint8_t* at = out + kBaseRecordsOffset +
                                   kBaseRecordSize * static_cast<std::size_t>(64 * l + 8 * g + i);
                at[0] = record.used;
                PutInt32(at + 4, record.x);
                PutInt32(at + 8, record.y);
                at[12] = record.shape;
                PutInt32(at + 16, record.centreX);
                PutInt32(at + 20, record.centreY);
                PutInt32(at + 24, record.rangeX);
                PutInt32(at + 28, record.rangeY);
            }
        }
    }
}

void StageMapFileName(int stage, char* out, std::size_t size) {
    // Stage 3 gives "MapData\03.lhm"; snprintf truncates to `size`.
    std::snprintf(out, size, "MapData\\%02d.lhm", stage);
}

bool LoadStageMap(int stage) {
    // Emptied first, so every failure below returns with an empty map.
    StageMap = StageMapBlock{};
    char name[32];
    StageMapFileName(stage, name, sizeof name);
    const platform::FileHandle file = platform::OpenFileForRead(name, platform::FileShare::kRead);
    if (file == platform::kNoFile) {
        WriteLogFormat("%s: the stage map could not be opened", name);
        return false;
    }
    // The whole file up to a bound, so an over-long one is noticed with its size.
    const std::int64_t size = platform::FileSize(file);
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kMapReadLimit)));
    const std::int64_t got = platform::ReadFile(file, bytes.data(), bytes.size());
    platform::CloseFile(file);
    // A failed read returns before TileHitLayer is cleared, so the old hit counts remain.
    if (got < 0) {
        WriteLogFormat("%s: the stage map could not be read", name);
        return false;
    }
    // Trimming to the bytes actually read makes a short read parse as a short file, with zeros
    // after it.
    bytes.resize(static_cast<std::size_t>(got));
    ParseStageMap(bytes, name, &StageMap);
    std::memset(TileHitLayer, 0, sizeof TileHitLayer);
    return true;
}

// Writes only the file image; TileHitLayer is play state and is not saved.
bool SaveStageMap(int stage) {
    char name[32];
    StageMapFileName(stage, name, sizeof name);
    std::vector<std::uint8_t> bytes(kStageMapFileSize);
    EncodeStageMap(StageMap, bytes.data());
    if (platform::WriteFileAtomically(name, bytes.data(), bytes.size())) return true;
    WriteLogFormat("%s: the stage map could not be saved; the old file is kept", name);
    return false;
}

// Worked box: x 100, width 20 spans columns Cell(90) = 2 to Cell(109) = 3; y 200, height 54,
// offsetY 0 spans rows Cell(173) = 5 to Cell(226) = 7. Cells are scanned column by column, and the
// first deciding cell gives the result. Modes 5 and 6 only count hits and return 0.
int ProbeMapTiles(int x, int y, int width, int height, int offsetY, int mode) {
    // 64-bit sums: a saturated position plus half a box must not overflow.
    const long long halfW = width / 2;
    const long long halfH = height / 2;
    const long long left = Cell(x - halfW);
    const long long right = Cell(x + halfW - 1);
    const long long top = Cell(y - halfH + offsetY);
    const long long bottom = Cell(y + halfH + offsetY - 1);
    // Only the right column and bottom row are tested against the used area; a negative left or
    // top is clipped below. A box reaching past the used area probes as empty (0), and so does a
    // width of 0 at x 32, since its left cell 1 lies past its right cell 0.
    if (right >= UsedColumns() || right < 0 || bottom >= UsedRows() || bottom < 0 || left > right) {
        return 0;
    }
    // Cells with a negative column or row are empty, and empty cells never decide.
    for (long long c = std::max(left, 0LL); c <= right; ++c) {
        for (long long r = std::max(top, 0LL); r <= bottom; ++r) {
            const int column = static_cast<int>(c);
            const int row = static_cast<int>(r);
            const std::size_t cell = static_cast<std::size_t>(column + kMapCells * row);
            const std::uint8_t v = StageMap.Tiles[cell];
            // In modes 1 and 2, a solid cell met first returns kProbeSolid before a gate or
            // barrier further on is seen.
            if (v == kTileLastLapGate && mode == 1) return -1;
            if (mode == 3) {
                if (v == kTileConveyorA) return -3;
                continue;
            }
            if (mode == 4) {
                if (v == kTileConveyorB) return -4;
                continue;
            }
            if (v >= kTileBarrierFirst && v <= kTileBarrierLast && mode == 2) return -2;
            if (v == 0 || v >= kTileFirstMark) continue;
            if (mode == 5 || mode == 6) {
                TileHitLayer[cell] =
                    static_cast<std::uint8_t>(TileHitLayer[cell] + (mode == 5 ? 1 : 12));
                if (IsBreakable(v) && TileHitLayer[cell] >= kBreakHits) BreakTile(column, row);
                continue;
            }
            return kProbeSolid;
        }
    }
    return 0;
}

// The box is tested first at the new position; if it is free, or if nothing moved, 0 comes back
// and *x, *y stay untouched.
int MoveBoxAgainstMap(float* x, float* y, int oldX, int oldY, int width, int height, int offsetY) {
    if (!Blocked(TruncToInt(*x), TruncToInt(*y), width, height, offsetY)) return 0;
    const float deltaX = *x - static_cast<float>(oldX);
    const float deltaY = *y - static_cast<float>(oldY);
    if (deltaX == 0.0f && deltaY == 0.0f) return 0;
    const int sx = (deltaX > 0.0f) - (deltaX < 0.0f);
    const int sy = (deltaY > 0.0f) - (deltaY < 0.0f);
    const long long halfW = width / 2;
    const long long halfH = height / 2;
    float nextX = *x;
    float nextY = *y;
    int code = 0;
    // Horizontal pass at the old y. X is snapped only when the old position was free: moving right
    // with width 20 from tx 100, x becomes 32 × Cell(110) − 10 = 86; moving left, it becomes 32 ×
    // Cell(90) + 10 + 32 = 106.
    if (Blocked(TruncToInt(*x), oldY, width, height, offsetY)) {
        code = 9;
        const bool oldFree = !Blocked(oldX, oldY, width, height, offsetY);
        const long long tx = TruncToInt(*x);
        if (sx == 1 && oldFree) {
            nextX = static_cast<float>(kTileSize * Cell(tx + halfW)) - 0.5f * width;
        } else if (sx == -1 && oldFree) {
            nextX = static_cast<float>(kTileSize * Cell(tx - halfW)) + 0.5f * width + kTileSize;
        }
    }
    // Vertical pass with the resolved x; its code replaces 9. Moving down with height 54 from ty
    // 200 gives 32 × 7 − 27 = 197, a bottom edge of 224; moving up gives 32 × 5 + 27 + 32 = 219, a
    // top edge of 192. With no vertical motion, y stays and code keeps its value.
    if (Blocked(TruncToInt(nextX), TruncToInt(*y), width, height, offsetY)) {
        const long long ty = TruncToInt(*y);
        if (sy == 1) {
            nextY = static_cast<float>(kTileSize * Cell(ty + halfH + offsetY) - halfH - offsetY);
            code = 1;
        } else if (sy == -1) {
            nextY = static_cast<float>(kTileSize * Cell(ty - halfH + offsetY) + halfH + kTileSize -
                                       offsetY);
            code = 4;
        }
    }
    *x = nextX;
    *y = nextY;
    return code;
}

// Scans only the used area, so a map of size 0 reports true.
bool NoBreakableTilesLeft() {
    bool none = true;
    ForEachUsedCell([&](std::uint8_t& v) {
        if (IsBreakable(v)) none = false;
    });
    return none;
}

// Bases in states 1 to 3 count as live. The matching row rewrites every closed tile of its gate in
// the used area, for example gate 1 turning 65 into 209.
void OpenLapGateTiles() {
    int liveBases = 0;
    for (const LiveBase& base : StagePools.LiveBases) {
        if (base.state >= 1 && base.state <= 3) ++liveBases;
    }
    for (const GateRow& row : kGateTable) {
        if (row.stage != FrameLoop.StageIndex || row.lap != StageState.Laps.LapIndex) continue;
        if (row.lastBaseOnly && liveBases != 1) continue;
        const auto closed = static_cast<std::uint8_t>(kTileClosedGate + row.gate);
        const auto open = static_cast<std::uint8_t>(kTileOpenGate + row.gate);
        ForEachUsedCell([&](std::uint8_t& v) {
            if (v == closed) v = open;
        });
        return;
    }
}

void CheckLastLapGate() {
    // A guardian that a full pool refused at the gate comes as soon as a slot frees: without it
    // the last lap could never end, and the last base never be reached.
    if (StageState.Laps.LastLapState > 0 && StageState.ActorSide.GuardianSlot == kNoGuardian) {
        SpawnSpecialActor(2, nullptr);
        return;
    }
    // Runs only from lap 7 on, and only until the gate has been passed.
    if (StageState.Laps.LapIndex < 7 || StageState.Laps.LastLapState > 0) return;
    if (StagePools.CompanionRecord.state == 4 && StagePools.CompanionRecord.kind == 5) return;
    const int x = TruncToInt(StagePools.HeroineRecord.x);
    const int y = TruncToInt(StagePools.HeroineRecord.y);
    // The heroine's 20 by 54 box must meet a last-lap gate tile before any solid tile in the scan,
    // and must not stand on a barrier.
    if (ProbeMapTiles(x, y, 20, 54, 0, 1) != -1) return;
    if (ProbeMapTiles(x, y, 20, 54, 0, 2) == -2) return;
    ForEachUsedCell([](std::uint8_t& v) {
        if (v >= kTileBarrierFirst && v <= kTileBarrierLast) {
            // Barriers 211 to 214 become 166 to 169, gate cells empty, and in stage 7 tile 178
            // becomes the open wall.
            v = static_cast<std::uint8_t>(v - 45);
        } else if (v == kTileLastLapGate) {
            v = 0;
        } else if (FrameLoop.StageIndex == 7 && v == 178) {
            v = kTileOpenWall;
        }
    });
    SpawnSpecialActor(2, nullptr);
    // Setting 1 makes the early return at the top of this function stop it from running again.
    StageState.Laps.LastLapState = 1;
    StartEvent(5, 0);
}
