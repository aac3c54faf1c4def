// The eight stage maps of the sample set, read back from their files with the block's own
// offsets: size, walls, the heroine's start boxes, places on floors, laps and groups, base
// types from the stage's creature kinds, gates that hold later laps' places behind them, and
// the guardian's arena behind the last-lap gate column and its ring of barriers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>
#include <vector>

#include "game/stage/start_places.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/sampledata_set.h"

namespace sampledata_maps_test {
namespace {

struct Place {
    int used, x, y, shape;
};

struct Map {
    int sizeX = 0, sizeY = 0;
    std::vector<unsigned char> bytes;
    int Tile(int c, int r) const { return bytes[8 + c + 120 * r]; }
    int BaseCount(int lap, int group) const { return bytes[14408 + 8 * lap + group]; }
    int GroupCount(int lap) const { return bytes[14472 + 8 * lap]; }
    int GroupType(int lap, int group) const { return bytes[14536 + 8 * lap + group]; }
    Place PlaceAt(int lap, int group, int i) const {
        const std::size_t at = 14600 + 32 * (64 * lap + 8 * group + i);
        return {bytes[at], static_cast<int>(qvtest::Le32(bytes, at + 4)),
                static_cast<int>(qvtest::Le32(bytes, at + 8)), bytes[at + 12]};
    }
};

Map Load(int stage) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.lhm", stage);
    Map map;
    map.bytes = qvtest::ReadHostBytes(qvtest::SampleSetFolder() / "MapData" / name);
    if (map.bytes.size() == 30984) {
        map.sizeX = static_cast<int>(qvtest::Le32(map.bytes, 0));
        map.sizeY = static_cast<int>(qvtest::Le32(map.bytes, 4));
    }
    return map;
}

bool Solid(int v) {
    return v >= 1 && v <= 191;
}

// Creature kinds present by stage (the stage pick's marks).
const std::vector<int> kKinds[8] = {{1, 2, 3},
                                    {1, 2, 3, 5},
                                    {1, 2, 3, 4, 5, 6},
                                    {1, 2, 3, 4, 5, 6, 7},
                                    {1, 2, 3, 4, 5, 6, 7},
                                    {1, 2, 3, 4, 5, 6, 7},
                                    {1, 2, 3, 4, 5, 6, 7},
                                    {1, 2, 3, 4, 5, 6, 7}};
// Lap at which gate 0, 1, 2 opens by stage (0: not opened; 7: in the last lap with one base).
constexpr int kGateLaps[8][3] = {{4, 7, 0}, {3, 6, 7}, {3, 5, 7}, {2, 5, 7},
                                 {2, 4, 7}, {2, 4, 7}, {7, 0, 0}, {2, 5, 7}};

// Cells reachable from (c, r) through cells `passable` accepts (four neighbours).
template <class Passable>
std::set<std::pair<int, int>> Reach(const Map& map, int c, int r, Passable passable) {
    std::set<std::pair<int, int>> seen{{c, r}};
    std::deque<std::pair<int, int>> queue{{c, r}};
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= map.sizeX || n[1] >= map.sizeY) continue;
            if (!passable(map.Tile(n[0], n[1])) || !seen.insert({n[0], n[1]}).second) continue;
            queue.push_back({n[0], n[1]});
        }
    }
    return seen;
}

std::pair<int, int> StartCell(int stage) {
    return {static_cast<int>(kStartPlaces[stage].heroineX) / 32,
            static_cast<int>(kStartPlaces[stage].heroineY) / 32};
}

TEST(SampleMaps, SizeAndWallsKeepPlayInsideTheMap) {
    for (int stage = 0; stage < 8; ++stage) {
        const Map map = Load(stage);
        ASSERT_EQ(map.bytes.size(), 30984u) << stage;
        EXPECT_EQ(map.sizeX, 120) << stage;
        EXPECT_GE(map.sizeY, 64) << stage;
        EXPECT_LE(map.sizeY, 120) << stage;
        for (int r = 0; r < map.sizeY; ++r) {
            EXPECT_TRUE(Solid(map.Tile(0, r))) << stage << " row " << r;
            // A box past the right or bottom edge touches nothing, so play keeps 5 cells off.
            for (int c = map.sizeX - 5; c < map.sizeX; ++c)
                EXPECT_TRUE(Solid(map.Tile(c, r))) << stage;
        }
        for (int c = 0; c < map.sizeX; ++c) {
            EXPECT_TRUE(Solid(map.Tile(c, 0))) << stage;
            EXPECT_TRUE(Solid(map.Tile(c, map.sizeY - 1))) << stage;
        }
    }
}

TEST(SampleMaps, HeroineStartsInAFreeBoxStandingOverAFloor) {
    for (int stage = 0; stage < 8; ++stage) {
        const Map map = Load(stage);
        ASSERT_EQ(map.bytes.size(), 30984u);
        // The game's own start places: the maps must fit where the game puts her.
        const int x = static_cast<int>(kStartPlaces[stage].heroineX);
        const int y = static_cast<int>(kStartPlaces[stage].heroineY);
        // Her box is 24 x 54 about her position.
        const int c0 = (x - 12) / 32, c1 = (x + 11) / 32, r0 = (y - 27) / 32, r1 = (y + 26) / 32;
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                EXPECT_FALSE(Solid(map.Tile(c, r))) << stage << " " << c << "," << r;
        bool floor = false;
        for (int c = c0; c <= c1; ++c) floor = floor || Solid(map.Tile(c, r1 + 1));
        EXPECT_TRUE(floor) << stage;
    }
}

TEST(SampleMaps, LapsGroupsAndPlacesStandOnFloorsWithTheStagesKinds) {
    for (int stage = 0; stage < 8; ++stage) {
        const Map map = Load(stage);
        ASSERT_EQ(map.bytes.size(), 30984u);
        for (int lap = 0; lap < 8; ++lap) {
            const int groups = map.GroupCount(lap);
            EXPECT_GE(groups, 1) << stage << " lap " << lap;
            EXPECT_LE(groups, lap == 7 ? 1 : 3) << stage << " lap " << lap;
            for (int g = 0; g < 8; ++g) {
                const int count = map.BaseCount(lap, g);
                if (g >= groups) {
                    EXPECT_EQ(count, 0);
                    continue;
                }
                EXPECT_GE(count, lap == 7 ? 1 : 2) << stage << " lap " << lap;
                EXPECT_LE(count, lap == 7 ? 1 : 6) << stage << " lap " << lap;
                const std::vector<int>& kinds = kKinds[stage];
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), map.GroupType(lap, g)), kinds.end())
                    << stage << " lap " << lap << " type " << map.GroupType(lap, g);
                for (int i = 0; i < count; ++i) {
                    const Place p = map.PlaceAt(lap, g, i);
                    EXPECT_EQ(p.used, 1);
                    EXPECT_EQ(p.x % 32, 0);
                    EXPECT_EQ(p.y % 32, 0);
                    EXPECT_LE(p.shape, 2);
                    const int c = p.x / 32, r = p.y / 32;
                    ASSERT_GT(r, 0);
                    // The place names the floor cell the base stands on.
                    EXPECT_TRUE(Solid(map.Tile(c, r)))
                        << stage << " lap " << lap << " " << c << "," << r;
                    EXPECT_FALSE(map.Tile(c, r) >= 64 && map.Tile(c, r) <= 66);
                    EXPECT_FALSE(Solid(map.Tile(c, r - 1))) << stage << " lap " << lap;
                }
                for (int i = count; i < 8; ++i) EXPECT_EQ(map.PlaceAt(lap, g, i).used, 0);
            }
        }
    }
}

TEST(SampleMaps, GatesHoldLaterLapsPlacesBehindThem) {
    for (int stage = 0; stage < 8; ++stage) {
        const Map map = Load(stage);
        ASSERT_EQ(map.bytes.size(), 30984u);
        const auto [sc, sr] = StartCell(stage);
        auto reachWithOpen = [&](int openGates) {
            return Reach(map, sc, sr, [&](int v) {
                if (v >= 64 && v <= 66) return ((openGates >> (v - 64)) & 1) != 0;
                return !Solid(v);
            });
        };
        auto placeCell = [&](int lap, int g, int i) {
            const Place p = map.PlaceAt(lap, g, i);
            return std::make_pair(p.x / 32, p.y / 32 - 1);
        };
        int open = 0;
        for (int lap = 0; lap < 7; ++lap) {
            int opening = -1;
            for (int g = 0; g < 3; ++g)
                if (kGateLaps[stage][g] != 0 && kGateLaps[stage][g] == lap) {
                    open |= 1 << g;
                    opening = g;
                }
            // Every place of the lap can be reached once the gates opened so far are open...
            const auto reach = reachWithOpen(open);
            for (int g = 0; g < map.GroupCount(lap); ++g)
                for (int i = 0; i < map.BaseCount(lap, g); ++i)
                    EXPECT_TRUE(reach.count(placeCell(lap, g, i)))
                        << stage << " lap " << lap << " group " << g;
            if (opening < 0) continue;
            // ...and the lap that opens a gate has places behind it.
            const auto closed = reachWithOpen(open & ~(1 << opening));
            bool hidden = false;
            for (int g = 0; g < map.GroupCount(lap); ++g)
                for (int i = 0; i < map.BaseCount(lap, g); ++i)
                    hidden = hidden || !closed.count(placeCell(lap, g, i));
            EXPECT_TRUE(hidden) << stage << " lap " << lap;
        }
        // Every gate the table opens is on the map.
        for (int g = 0; g < 3; ++g) {
            if (kGateLaps[stage][g] == 0) continue;
            int cells = 0;
            for (int c = 0; c < map.sizeX; ++c)
                for (int r = 0; r < map.sizeY; ++r) cells += map.Tile(c, r) == 64 + g;
            EXPECT_GE(cells, 2) << stage << " gate " << g;
        }
    }
}

TEST(SampleMaps, LastLapPlaceIsInAnArenaBehindTheGateColumnAndBarriers) {
    for (int stage = 0; stage < 8; ++stage) {
        const Map map = Load(stage);
        ASSERT_EQ(map.bytes.size(), 30984u);
        const Place p = map.PlaceAt(7, 0, 0);
        const std::pair<int, int> base{p.x / 32, p.y / 32 - 1};
        // Inside the arena, with barriers 211 to 214 treated as walls (what they become once the
        // gate column is passed): the start is out of reach, a gate column 215 is inside.
        const auto arena = Reach(map, base.first, base.second,
                                 [](int v) { return !Solid(v) && !(v >= 211 && v <= 214); });
        EXPECT_FALSE(arena.count(StartCell(stage))) << stage;
        int gateCells = 0, barriers = 0;
        for (const auto& [c, r] : arena) gateCells += map.Tile(c, r) == 215;
        EXPECT_GE(gateCells, 3) << stage;
        for (int c = 0; c < map.sizeX; ++c)
            for (int r = 0; r < map.sizeY; ++r)
                barriers += map.Tile(c, r) >= 211 && map.Tile(c, r) <= 214;
        EXPECT_GE(barriers, 8) << stage;
        // With the barriers open, as before the last lap, the arena is reachable from the start.
        const auto open = Reach(map, StartCell(stage).first, StartCell(stage).second,
                                [](int v) { return !Solid(v); });
        EXPECT_TRUE(open.count(base)) << stage;
        int gold = 0;
        for (int c = 0; c < map.sizeX; ++c)
            for (int r = 0; r < map.sizeY; ++r) gold += map.Tile(c, r) == 178;
        if (stage == 7) {
            EXPECT_GT(gold, 0);
        }
    }
}

TEST(SampleMaps, FeaturesOfPlayAreOnEveryMap) {
    for (int stage = 0; stage < 8; ++stage) {
        const Map map = Load(stage);
        ASSERT_EQ(map.bytes.size(), 30984u);
        int breakable = 0, conveyor80 = 0, conveyor84 = 0, animated = 0, markers = 0;
        for (int c = 0; c < map.sizeX; ++c)
            for (int r = 0; r < map.sizeY; ++r) {
                const int v = map.Tile(c, r);
                breakable += v == 16 || v == 34 || v == 35 || v == 57;
                conveyor80 += v == 80;
                conveyor84 += v == 84;
                animated += v > 84 && v <= 95;
                markers += v >= 192 && v <= 207;
            }
        EXPECT_GT(breakable, 0) << stage;
        EXPECT_GT(conveyor80, 0) << stage;
        EXPECT_GT(conveyor84, 0) << stage;
        EXPECT_GT(animated, 0) << stage;
        EXPECT_GE(markers, 1) << stage;
        EXPECT_LE(markers, 8) << stage;
    }
}

}  // namespace
}  // namespace sampledata_maps_test
