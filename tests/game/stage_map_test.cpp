// The stage map: probes in every mode with the edge and visit-order rules, move-and-slide,
// breakable tiles, gates by stage and lap, the last-lap gate, and the map file with hostile
// headers, a missing file and saving.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "game/game_state.h"
#include "platform/files.h"
#include "tests/game/stage_fixture.h"

namespace gametest::stage_map_test {
namespace {

class StageMapTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        StageMap.SizeX = StageMap.SizeY = 4;
    }
};

// A 24 x 24 box is one cell when centred in it: cell (c, r) is the box at (32c + 16, 32r + 16).
int ProbeCell(int column, int row, int mode) {
    return ProbeMapTiles(32 * column + 16, 32 * row + 16, 24, 24, 0, mode);
}

TEST_F(StageMapTest, ModesByTileValue) {
    struct Case {
        int value;
        int mode;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0},    {1, 0, 2},   {191, 0, 2},  {192, 0, 0}, {207, 0, 0}, {208, 0, 0},
        {255, 0, 0},  {215, 0, 0}, {215, 1, -1}, {5, 1, 2},   {212, 1, 0}, {211, 2, -2},
        {214, 2, -2}, {215, 2, 0}, {5, 2, 2},    {80, 3, -3}, {84, 3, 0},  {5, 3, 0},
        {84, 4, -4},  {80, 4, 0},  {5, 4, 0},    {5, 5, 0},   {5, 6, 0},   {80, 0, 2},
        {64, 0, 2},   {16, 0, 2},
    };
    for (const Case& c : cases) {
        SetTile(1, 1, c.value);
        EXPECT_EQ(ProbeCell(1, 1, c.mode), c.expected) << c.value << " mode " << c.mode;
    }
}

TEST_F(StageMapTest, BoxBoundsAndTheRightAndBottomEdgeRule) {
    SetTile(1, 1, 5);
    // Worked by hand, one at a time for clarity.
    EXPECT_EQ(ProbeMapTiles(48, 48, 24, 24, 0, 0), 2);
    EXPECT_EQ(ProbeMapTiles(20, 20, 24, 24, 0, 0), 0);
    EXPECT_EQ(ProbeMapTiles(32, 48, 24, 24, 0, 0), 2);  // x 20 to 43: columns 0 and 1
    EXPECT_EQ(ProbeMapTiles(31, 48, 24, 24, 0, 0), 2);  // x 19 to 42: right = 42 / 32 = 1
    EXPECT_EQ(ProbeMapTiles(20, 48, 24, 24, 0, 0), 0);  // x 8 to 31: column 0 only
    SetTile(1, 1, 0);
    SetTile(0, 1, 5);
    EXPECT_EQ(ProbeMapTiles(44, 48, 24, 24, 0, 0), 0);  // x 32 to 55: left = 1, misses column 0
    EXPECT_EQ(ProbeMapTiles(43, 48, 24, 24, 0, 0), 2);  // x 31 to 54: left = 0
    SetTile(0, 1, 0);
    SetTile(1, 1, 5);
    // offsetY moves the box: y 20 - 12 + 12 = 20 to 43 covers row 1.
    EXPECT_EQ(ProbeMapTiles(48, 20, 24, 24, 12, 0), 2);
    EXPECT_EQ(ProbeMapTiles(48, 20, 24, 24, 0, 0), 0);
    // Odd sizes: width 25 halves to 12, so x 36 to 59 (not 60) from x 48.
    SetTile(1, 1, 0);
    SetTile(2, 1, 5);
    EXPECT_EQ(ProbeMapTiles(52, 48, 25, 24, 0, 0), 0);  // x 40 to 63
    EXPECT_EQ(ProbeMapTiles(53, 48, 25, 24, 0, 0), 2);  // x 41 to 64
    SetTile(2, 1, 0);
    SetTile(1, 1, 5);

    // A box whose right or bottom cell lies outside the used area touches nothing, even with a
    // solid cell under it.
    StageMap.SizeX = 2;
    EXPECT_EQ(ProbeMapTiles(48, 48, 24, 24, 0, 0), 2);  // right cell 1 < 2
    EXPECT_EQ(ProbeMapTiles(60, 48, 24, 24, 0, 0), 0);  // x 48 to 71: right cell 2
    StageMap.SizeX = 4;
    StageMap.SizeY = 2;
    EXPECT_EQ(ProbeMapTiles(48, 60, 24, 24, 0, 0), 0);  // bottom cell 2
    StageMap.SizeY = 4;
    // Cells left of or above the map are empty; the cells inside still count.
    SetTile(0, 0, 5);
    // x -32 to -9: right = -9 / 32 = 0 by truncation, so column 0 is visited.
    EXPECT_EQ(ProbeMapTiles(-20, 16, 24, 24, 0, 0), 2);
    EXPECT_EQ(ProbeMapTiles(-10, 16, 24, 24, 0, 0), 2);  // x -22 to 1: columns 0 only
    EXPECT_EQ(ProbeMapTiles(-60, 16, 24, 24, 0, 0), 0);  // right = -49 / 32 = -1 < 0
    // A saturated position does not overflow the box arithmetic.
    EXPECT_EQ(ProbeMapTiles(2147483647, 2147483647, 24, 54, 0, 0), 0);
    EXPECT_EQ(ProbeMapTiles(-2147483647 - 1, 16, 24, 54, 0, 0), 0);
    // An empty map answers 0 to everything.
    StageMap.SizeX = StageMap.SizeY = 0;
    EXPECT_EQ(ProbeMapTiles(16, 16, 24, 24, 0, 0), 0);
}

TEST_F(StageMapTest, CellsAreVisitedColumnByColumn) {
    // Box over columns 0 and 1, rows 1 and 2 (x 20 to 43, y 52 to 75).
    const auto probe = [](int mode) { return ProbeMapTiles(32, 64, 24, 24, 0, mode); };
    // Gate 215 at (1, 1), solid at (0, 2): column 0 comes first, so the solid cell decides;
    // a row-by-row visit would have met the gate first.
    SetTile(1, 1, 215);
    SetTile(0, 2, 5);
    EXPECT_EQ(probe(1), 2);
    // Gate first in column 0.
    std::memset(StageMap.Tiles, 0, sizeof StageMap.Tiles);
    SetTile(0, 2, 215);
    SetTile(1, 1, 5);
    EXPECT_EQ(probe(1), -1);
    // Within a column, top to bottom.
    std::memset(StageMap.Tiles, 0, sizeof StageMap.Tiles);
    SetTile(0, 1, 5);
    SetTile(0, 2, 212);
    EXPECT_EQ(probe(2), 2);
    SetTile(0, 1, 212);
    SetTile(0, 2, 5);
    EXPECT_EQ(probe(2), -2);
    // Conveyor modes step over solid cells to find their tile.
    SetTile(1, 2, 84);
    EXPECT_EQ(probe(4), -4);
    EXPECT_EQ(probe(3), 0);
}

TEST_F(StageMapTest, HitsCountAndBreakableTilesBreakAtTwelve) {
    Assets.SoundEffectHandles[30] = 777;
    SetTile(1, 1, 16);
    SetTile(2, 1, 5);
    for (int hit = 1; hit <= 11; ++hit) EXPECT_EQ(ProbeCell(1, 1, 5), 0);
    EXPECT_EQ(Tile(1, 1), 16);
    EXPECT_EQ(TileHitLayer[1 + 120], 11);
    EXPECT_EQ(LiveEffects(), 0);
    ProbeCell(1, 1, 5);
    EXPECT_EQ(Tile(1, 1), 0);
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.runScore, 50u);
    EXPECT_EQ(standin::CallsOf("PlaySoundHandle"),
              std::vector<std::string>{"PlaySoundHandle(777,1,1)"});
    // The break: four shards of kind 32 and one burst of kind 31 at the cell, 16, 16, 1 per
    // shard and 255 for the burst.
    EXPECT_EQ(LiveEffects(), 5);
    EXPECT_EQ(StagePools.EffectPool[0].kind, 32);
    EXPECT_EQ(StagePools.EffectPool[0].value, 16);  // the tile's code, taken before it was cleared
    EXPECT_EQ(StagePools.EffectPool[4].kind, 31);
    EXPECT_EQ(Draws(), (std::vector<int>{16, 16, 1, 16, 16, 1, 16, 16, 1, 16, 16, 1, 255}));

    // A heavy hit breaks at once; non-breakable solid cells count hits and stay.
    SetTile(1, 2, 57);
    ProbeCell(1, 2, 6);
    EXPECT_EQ(Tile(1, 2), 0);
    ProbeCell(2, 1, 6);
    ProbeCell(2, 1, 6);
    EXPECT_EQ(Tile(2, 1), 5);
    EXPECT_EQ(TileHitLayer[2 + 120], 24);
    // The count wraps at 8 bits: 22 heavy hits make 264 = 8.
    for (int i = 0; i < 20; ++i) ProbeCell(2, 1, 6);
    EXPECT_EQ(TileHitLayer[2 + 120], 8);
}

TEST_F(StageMapTest, NoBreakableTilesLeftLooksOnlyInTheUsedArea) {
    EXPECT_TRUE(NoBreakableTilesLeft());
    for (int value : {16, 34, 35, 57}) {
        SetTile(3, 3, value);
        EXPECT_FALSE(NoBreakableTilesLeft()) << value;
    }
    SetTile(3, 3, 17);
    SetTile(4, 0, 16);  // column 4 is outside a 4-column map
    EXPECT_TRUE(NoBreakableTilesLeft());
}

TEST_F(StageMapTest, MoveAndSlide) {
    StageMap.SizeX = StageMap.SizeY = 20;
    for (int c = 0; c < 12; ++c) {
        SetTile(c, 10, 5);  // floor, y 320 to 351
        SetTile(c, 2, 5);   // ceiling, y 64 to 95
    }
    for (int r = 0; r < 20; ++r) SetTile(12, r, 5);  // wall, x 384 to 415
    struct Case {
        const char* what;
        float x, y;
        int oldX, oldY;
        float expectedX, expectedY;
        int code;
    };
    // Box 20 x 54, no offset.
    const Case cases[] = {
        // Bottom at 300 + 26 = 326 is in row 10: y = 32 x (327 / 32) - 27 = 293.
        {"landing", 100, 300, 100, 290, 100, 293, 1},
        // Top at 120 - 27 = 93 is in row 2: y = 32 x (93 / 32) + 27 + 32 = 123.
        {"head hit", 100, 120, 100, 130, 100, 123, 4},
        // Right edge at 389 in column 12: x = 32 x (390 / 32) - 10 = 374.
        {"right into a wall", 380, 200, 360, 200, 374, 200, 9},
        // Left edge at 410 in column 12: x = 32 x (410 / 32) + 10 + 32 = 426.
        {"left into a wall", 420, 200, 430, 200, 426, 200, 9},
        // The old box is already inside the wall: x stays.
        {"right with the old box blocked", 385, 200, 380, 200, 385, 200, 9},
        {"zero move into a blocked place", 385, 200, 385, 200, 385, 200, 0},
        {"free move", 200, 200, 150, 150, 200, 200, 0},
        // Landing beats the sideways stop: down-right into floor and wall corner.
        {"landing while sliding", 378, 300, 370, 290, 374, 293, 1},
    };
    for (const Case& c : cases) {
        float x = c.x;
        float y = c.y;
        EXPECT_EQ(MoveBoxAgainstMap(&x, &y, c.oldX, c.oldY, 20, 54, 0), c.code) << c.what;
        EXPECT_EQ(x, c.expectedX) << c.what;
        EXPECT_EQ(y, c.expectedY) << c.what;
    }
}

TEST_F(StageMapTest, GatesOpenByStageLapAndLiveBases) {
    StageMap.SizeX = StageMap.SizeY = 4;
    struct Case {
        int stage, lap, liveBases;
        int gate;  // -1 none
    };
    const Case cases[] = {
        {0, 4, 3, 0},  {0, 7, 1, 1},  {0, 7, 2, -1}, {0, 3, 1, -1}, {0, 2, 1, -1}, {1, 3, 2, 0},
        {1, 6, 2, 1},  {1, 7, 1, 2},  {1, 7, 0, -1}, {1, 4, 1, -1}, {2, 3, 2, 0},  {2, 5, 2, 1},
        {2, 7, 1, 2},  {2, 6, 1, -1}, {3, 2, 2, 0},  {3, 5, 2, 1},  {3, 7, 1, 2},  {7, 2, 2, 0},
        {7, 5, 2, 1},  {7, 7, 1, 2},  {7, 4, 1, -1}, {4, 2, 2, 0},  {4, 4, 2, 1},  {4, 7, 1, 2},
        {5, 2, 2, 0},  {5, 4, 2, 1},  {5, 7, 1, 2},  {5, 5, 1, -1}, {6, 7, 1, 0},  {6, 7, 2, -1},
        {6, 2, 1, -1}, {6, 4, 1, -1}, {8, 2, 1, -1},
    };
    for (const Case& c : cases) {
        SetTile(0, 0, 64);
        SetTile(1, 0, 65);
        SetTile(2, 0, 66);
        SetTile(3, 3, 64);
        SetTile(0, 3, 1);
        Zero(StagePools.LiveBases);
        // Bases falling or gone do not count.
        StagePools.LiveBases[10].state = 4;
        StagePools.LiveBases[11].state = 5;
        for (int i = 0; i < c.liveBases; ++i)
            StagePools.LiveBases[i].state = static_cast<std::uint8_t>(1 + i % 3);
        FrameLoop.StageIndex = c.stage;
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        OpenLapGateTiles();
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(Tile(g, 0), g == c.gate ? 208 + g : 64 + g)
                << "stage " << c.stage << " lap " << c.lap << " bases " << c.liveBases;
        }
        EXPECT_EQ(Tile(3, 3), c.gate == 0 ? 208 : 64);
        EXPECT_EQ(Tile(0, 3), 1);
    }
}

class LastLapGateTest : public StageMapTest {
protected:
    void SetUp() override {
        StageMapTest::SetUp();
        StageMap.SizeX = StageMap.SizeY = 10;
        // The heroine's box (20 x 54) at (48, 60): x 38 to 57, y 33 to 86: column 1, rows 1, 2.
        StagePools.HeroineRecord.x = 48;
        StagePools.HeroineRecord.y = 60;
        SetTile(1, 2, 215);
        SetTile(5, 5, 211);
        SetTile(6, 5, 214);
        SetTile(7, 5, 178);
        SetTile(8, 5, 215);
        StageState.Laps.LapIndex = 7;
        StageState.Laps.LastLapState = 0;
        FrameLoop.StageIndex = 3;
    }
    bool Untouched() {
        return Tile(1, 2) == 215 && Tile(5, 5) == 211 && StageState.Laps.LastLapState == 0;
    }
};

TEST_F(LastLapGateTest, PassingTheGateClosesTheBarriers) {
    CheckLastLapGate();
    EXPECT_EQ(Tile(1, 2), 0);
    EXPECT_EQ(Tile(8, 5), 0);
    EXPECT_EQ(Tile(5, 5), 166);
    EXPECT_EQ(Tile(6, 5), 169);
    EXPECT_EQ(Tile(7, 5), 178);  // only stage index 7 opens these
    EXPECT_EQ(StageState.Laps.LastLapState, 1);
}

TEST_F(LastLapGateTest, StageSevenAlsoOpensItsWalls) {
    FrameLoop.StageIndex = 7;
    CheckLastLapGate();
    EXPECT_EQ(Tile(7, 5), 216);
}

TEST_F(LastLapGateTest, RefusedCases) {
    struct Case {
        const char* what;
        void (*set)();
    };
    const Case cases[] = {
        {"lap 6", [] { StageState.Laps.LapIndex = 6; }},
        {"already passed", [] { StageState.Laps.LastLapState = 1; }},
        {"the companion's ritual",
         [] {
             StagePools.CompanionRecord.state = 4;
             StagePools.CompanionRecord.kind = 5;
         }},
        {"a barrier under her", [] { SetTile(1, 1, 213); }},
        {"a solid cell first", [] { SetTile(1, 1, 5); }},
        {"not on the gate", [] { StagePools.HeroineRecord.x = 200; }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.set();
        CheckLastLapGate();
        EXPECT_EQ(Tile(1, 2), 215) << c.what;
        EXPECT_EQ(Tile(5, 5), 211) << c.what;
        EXPECT_LE(StageState.Laps.LastLapState, 1) << c.what;
        if (std::string(c.what) != "already passed") {
            EXPECT_EQ(StageState.Laps.LastLapState, 0) << c.what;
        }
    }
    // The companion in state 4 with another action does not hold the gate.
    SetUp();
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.kind = 4;
    CheckLastLapGate();
    EXPECT_EQ(StageState.Laps.LastLapState, 1);
}

// A full actor pool refuses the guardian at the gate; it must come once a slot frees, or the
// last lap never ends and the last base stays out of reach for good.
TEST_F(LastLapGateTest, AGuardianRefusedByAFullPoolComesWhenASlotFrees) {
    for (ActorRecord& actor : StagePools.ActorPool) actor.state = 1;
    CheckLastLapGate();
    EXPECT_EQ(StageState.Laps.LastLapState, 1);
    EXPECT_EQ(StageState.ActorSide.GuardianSlot, kNoGuardian);
    CheckLastLapGate();  // still full: still none
    EXPECT_EQ(StageState.ActorSide.GuardianSlot, kNoGuardian);
    StagePools.ActorPool[300].state = 0;
    CheckLastLapGate();
    EXPECT_EQ(StageState.ActorSide.GuardianSlot, 300);
    EXPECT_EQ(StagePools.ActorPool[300].special, kGuardianActor);
    EXPECT_EQ(StagePools.ActorPool[300].kind, 30 + 3);
    EXPECT_EQ(StagePools.ActorPool[300].value, 1800 + 100 * 3);
    // Once it stands, nothing more is spawned.
    StagePools.ActorPool[301].state = 0;
    CheckLastLapGate();
    EXPECT_EQ(StagePools.ActorPool[301].state, 0);
    EXPECT_EQ(StageState.Laps.LastLapState, 1);
}

// ---------------------------------------------------------------------------------------------
// The file.

std::string PutInt32(std::string bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    return bytes;
}

// A valid map: every field in range and set to a recognisable value.
std::string ValidMap() {
    std::string bytes(30984, '\0');
    bytes = PutInt32(bytes, 0, 100);
    bytes = PutInt32(bytes, 4, 64);
    for (int i = 0; i < 14400; ++i) bytes[8 + i] = static_cast<char>(i % 251);
    for (int i = 0; i < 64; ++i) {
        bytes[14408 + i] = static_cast<char>(i % 9);
        bytes[14472 + i] = static_cast<char>(i % 8 == 0 ? i % 9 : 200);  // unused entries kept
        bytes[14536 + i] = static_cast<char>(i);
    }
    for (int k = 0; k < 512; ++k) {
        const std::size_t at = 14600 + 32 * k;
        bytes[at] = static_cast<char>(k % 2);
        bytes = PutInt32(bytes, at + 4, 32 * (k % 120));
        bytes = PutInt32(bytes, at + 8, -32 * (k % 100));
        bytes[at + 12] = static_cast<char>(k % 3);
        bytes = PutInt32(bytes, at + 16, 16383 - k);
        bytes = PutInt32(bytes, at + 20, -16383 + k);
        bytes = PutInt32(bytes, at + 24, k);
        bytes = PutInt32(bytes, at + 28, 2 * k);
    }
    return bytes;
}

class MapFileTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        std::filesystem::create_directory(scratch_->File("MapData"));
    }
    void Write(int stage, const std::string& bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
        qvtest::WriteFileBytes(scratch_->File(name), bytes);
    }
    static std::vector<std::string> Logs() { return standin::CallsOf("WriteLog"); }
};

TEST_F(MapFileTest, AValidMapLoadsFieldByFieldAndSavesBackByteForByte) {
    const std::string bytes = ValidMap();
    Write(3, bytes);
    TileHitLayer[5] = 9;
    ASSERT_TRUE(LoadStageMap(3));
    EXPECT_EQ(Logs(), std::vector<std::string>{});
    EXPECT_EQ(StageMap.SizeX, 100);
    EXPECT_EQ(StageMap.SizeY, 64);
    EXPECT_EQ(StageMap.Tiles[251 + 7], 7);
    EXPECT_EQ(StageMap.BaseCount[1][2], 10 % 9);
    EXPECT_EQ(StageMap.GroupCount[1][1], 200);
    EXPECT_EQ(StageMap.GroupBaseType[7][7], 63);
    // Record (l, g, i) = (1, 2, 3) is number 64 + 16 + 3 = 83.
    const BaseRecord& r = StageMap.BaseRecords[1][2][3];
    EXPECT_EQ(r.used, 1);
    EXPECT_EQ(r.x, 32 * 83);
    EXPECT_EQ(r.y, -32 * 83);
    EXPECT_EQ(r.shape, 83 % 3);
    EXPECT_EQ(r.centreX, 16383 - 83);
    EXPECT_EQ(r.centreY, -16383 + 83);
    EXPECT_EQ(r.rangeX, 83);
    EXPECT_EQ(r.rangeY, 166);
    EXPECT_EQ(TileHitLayer[5], 0);  // cleared whenever a file is read

    ASSERT_TRUE(SaveStageMap(4));
    EXPECT_EQ(qvtest::ReadFileBytes(scratch_->File("MapData/04.lhm")), bytes);
}

TEST_F(MapFileTest, HostileHeadersAreClampedAndLogged) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* log;  // a part of the one expected log line
        int sizeX, sizeY;
    };
    std::string base = ValidMap();
    std::string count9 = base;
    count9[14408 + 8 * 2 + 5] = 9;
    std::string groups255 = base;
    groups255[14472 + 8 * 6] = static_cast<char>(255);
    const Case cases[] = {
        {"SizeX 121", PutInt32(base, 0, 121), "SizeX 121 clamped to 120", 120, 64},
        {"SizeY -1", PutInt32(base, 4, -1), "SizeY -1 clamped to 0", 100, 0},
        {"SizeX 2^31 - 1", PutInt32(base, 0, 2147483647), "SizeX 2147483647 clamped to 120", 120,
         64},
        {"BaseCount 9", count9, "BaseCount (2, 5) 9 clamped to 8", 100, 64},
        {"GroupCount 255", groups255, "GroupCount (6, 0) 255 clamped to 8", 100, 64},
        {"huge x", PutInt32(base, 14600 + 32 * 70 + 4, 2147483647),
         "base x 2147483647 clamped to 16383", 100, 64},
        {"huge centreY", PutInt32(base, 14600 + 32 * 500 + 20, -2147483647 - 1),
         "base centreY -2147483648 clamped to -16383", 100, 64},
        {"short", base.substr(0, 100), "100 bytes where a map has 30984", 100, 64},
        {"empty", std::string(), "0 bytes where a map has 30984", 0, 0},
        {"over-long", base + "xyz", "30987 bytes where a map has 30984", 100, 64},
    };
    for (const Case& c : cases) {
        standin::Reset();
        Write(0, c.bytes);
        ASSERT_TRUE(LoadStageMap(0)) << c.what;
        const std::vector<std::string> logs = Logs();
        ASSERT_EQ(logs.size(), 1u) << c.what;
        EXPECT_NE(logs[0].find("MapData\\00.lhm: "), std::string::npos) << logs[0];
        EXPECT_NE(logs[0].find(c.log), std::string::npos) << logs[0];
        EXPECT_EQ(StageMap.SizeX, c.sizeX) << c.what;
        EXPECT_EQ(StageMap.SizeY, c.sizeY) << c.what;
    }
    // The clamped values themselves.
    Write(0, count9);
    LoadStageMap(0);
    EXPECT_EQ(StageMap.BaseCount[2][5], 8);
    Write(0, groups255);
    LoadStageMap(0);
    EXPECT_EQ(StageMap.GroupCount[6][0], 8);
    Write(0, PutInt32(base, 14600 + 32 * 70 + 4, 2147483647));
    LoadStageMap(0);
    EXPECT_EQ(StageMap.BaseRecords[1][0][6].x, 16383);
    // A short file keeps what it has and leaves the rest zero.
    Write(0, base.substr(0, 100));
    LoadStageMap(0);
    EXPECT_EQ(StageMap.Tiles[91], 91);
    EXPECT_EQ(StageMap.Tiles[92], 0);
    EXPECT_EQ(StageMap.BaseRecords[7][7][7].rangeY, 0);
}

TEST_F(MapFileTest, AMissingMapIsEmptyLoggedAndKeepsTheHitCounts) {
    StageMap.SizeX = 5;
    TileHitLayer[7] = 3;
    EXPECT_FALSE(LoadStageMap(6));
    EXPECT_EQ(StageMap.SizeX, 0);
    EXPECT_EQ(TileHitLayer[7], 3);
    EXPECT_EQ(Logs(), std::vector<std::string>{
                          "WriteLog(\"MapData\\06.lhm: the stage map could not be opened\")"});
}

TEST_F(MapFileTest, AFailedSaveKeepsTheOldFileAndLogs) {
    // A folder where the file should be: the rename over it fails.
    std::filesystem::create_directory(scratch_->File("MapData/02.lhm"));
    qvtest::WriteFileBytes(scratch_->File("MapData/02.lhm/keep"), "old");
    StageMap.SizeX = 7;
    EXPECT_FALSE(SaveStageMap(2));
    EXPECT_EQ(qvtest::ReadFileBytes(scratch_->File("MapData/02.lhm/keep")), "old");
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_NE(Logs()[0].find("MapData\\02.lhm: the stage map could not be saved"),
              std::string::npos);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(scratch_->File("MapData")))
        ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace gametest::stage_map_test
