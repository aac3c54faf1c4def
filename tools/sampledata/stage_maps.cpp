// Stage maps. Each stage is built in steps over one grid: border walls, rows of platforms
// with gaps, breakable and animated cells, then the carved parts: the heroine's start pocket,
// the guardian's arena (where the guardian's lane lies) behind a column of last-lap gate cells
// and a ring of barriers, and one vault per lap gate holding later laps' places. Places are
// picked from floor cells of the parts open in their lap.
#include "tools/sampledata/stage_maps.h"

#include <algorithm>
#include <cstring>

#include "game/stage/start_places.h"
#include "tools/sampledata/bytes.h"
#include "tools/sampledata/random.h"

namespace sampledata {

namespace {

struct Rect {
    int c0, r0, c1, r1;  // inclusive cells
    bool Contains(int c, int r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
    bool Overlaps(const Rect& o, int margin) const {
        return c0 - margin <= o.c1 && o.c0 <= c1 + margin && r0 - margin <= o.r1 &&
               o.r0 <= r1 + margin;
    }
};

struct StageLayout {
    Rect arena;      // inside of the guardian's arena
    bool entryLeft;  // the last-lap gate column stands by the arena's left side
    int sizeY;
    int kinds[7];  // creature kinds of the stage
    int kindCount;
    std::uint8_t top, inner;  // solid tiles: surface and body
};

// Arenas enclose the guardian's cruising lane and band.
// clang-format off
constexpr StageLayout kLayouts[8] = {
    {{2, 8, 21, 20}, false, 64, {1, 2, 3}, 3, 1, 2},
    {{94, 8, 113, 28}, true, 64, {1, 2, 3, 5}, 4, 17, 18},
    {{36, 1, 70, 16}, false, 64, {1, 2, 3, 4, 5, 6}, 6, 97, 98},
    {{34, 24, 51, 42}, false, 64, {1, 2, 3, 4, 5, 6, 7}, 7, 36, 37},
    {{2, 4, 20, 22}, false, 64, {1, 2, 3, 4, 5, 6, 7}, 7, 113, 114},
    {{8, 70, 38, 84}, false, 88, {1, 2, 3, 4, 5, 6, 7}, 7, 129, 130},
    {{46, 1, 63, 12}, true, 64, {1, 2, 3, 4, 5, 6, 7}, 7, 145, 146},
    {{23, 40, 47, 58}, true, 64, {1, 2, 3, 4, 5, 6, 7}, 7, 58, 59},
};
// clang-format on

// The lap at which each gate opens (0 when the gate is not used; 7 the "last lap with one
// base left" rows, which guard only a bonus vault).
constexpr int kGateLaps[8][3] = {
    {4, 7, 0}, {3, 6, 7}, {3, 5, 7}, {2, 5, 7}, {2, 4, 7}, {2, 4, 7}, {7, 0, 0}, {2, 5, 7},
};

constexpr int kLastPlayColumn = 113;  // columns 114 to 119 are wall: play keeps off the edge
constexpr std::uint8_t kBreakable[4] = {16, 34, 35, 57};

bool Solid(std::uint8_t v) {
    return v >= 1 && v <= 191;
}

struct Builder {
    StageMapData map;
    int stage;
    int rows;
    Rng rng;
    Rect start;
    std::vector<Rect> kept;  // carved parts that terrain steps leave alone
    std::vector<Rect> vaults;

    Builder(int s)
        : stage(s), rows(kLayouts[s].sizeY), rng(0x5EED0 + static_cast<std::uint32_t>(s)) {
        map.sizeX = kMapWidth;
        map.sizeY = rows;
    }

    void Fill(const Rect& r, std::uint8_t v) {
        for (int c = r.c0; c <= r.c1; ++c)
            for (int row = r.r0; row <= r.r1; ++row) map.Tile(c, row) = v;
    }

    bool IsKept(int c, int r) const {
        return std::any_of(kept.begin(), kept.end(),
                           [&](const Rect& k) { return k.Contains(c, r); });
    }

    void Borders() {
        const StageLayout& l = kLayouts[stage];
        Fill({0, 0, 1, rows - 1}, l.inner);
        Fill({kLastPlayColumn + 1, 0, kMapWidth - 1, rows - 1}, l.inner);
        Fill({0, 0, kMapWidth - 1, 0}, l.inner);
        Fill({0, rows - 3, kMapWidth - 1, rows - 1}, l.inner);
        for (int c = 2; c <= kLastPlayColumn; ++c) map.Tile(c, rows - 3) = l.top;
    }

    // Rows of platforms six cells apart, broken by gaps to climb through.
    void Platforms() {
        const StageLayout& l = kLayouts[stage];
        for (int r = rows - 9; r >= 5; r -= 6) {
            int c = 2 + rng.Below(5);
            while (c <= kLastPlayColumn) {
                const int length = 4 + rng.Below(9);
                for (int i = 0; i < length && c + i <= kLastPlayColumn; ++i)
                    map.Tile(c + i, r) = rng.Below(16) == 0 ? kBreakable[rng.Below(4)] : l.top;
                c += length + 3 + rng.Below(5);
            }
        }
    }

    // Conveyors (80 and 84) on two platforms, animated blocks and a few breakable pillars.
    void Features() {
        int conveyors = 0;
        for (int tries = 0; tries < 400 && conveyors < 2; ++tries) {
            const int c = 3 + rng.Below(kLastPlayColumn - 8), r = 5 + rng.Below(rows - 10);
            bool run = true;
            for (int i = 0; i < 4; ++i) run = run && map.Tile(c + i, r) == kLayouts[stage].top;
            if (!run || IsKept(c, r)) continue;
            for (int i = 0; i < 4; ++i) map.Tile(c + i, r) = conveyors == 0 ? 80 : 84;
            ++conveyors;
        }
        // Animated blocks: every eleventh surface cell of the platform rows.
        int surface = 0;
        for (int r = 5; r < rows - 3; ++r)
            for (int c = 3; c < kLastPlayColumn; ++c)
                if (map.Tile(c, r) == kLayouts[stage].top && ++surface % 11 == 0)
                    map.Tile(c, r) = surface % 22 ? 88 : 92;
        for (int n = 0; n < 3; ++n) {
            const int c = 6 + rng.Below(kLastPlayColumn - 12), r = rows - 6;
            for (int i = 0; i < 3; ++i) map.Tile(c, r + i) = kBreakable[(n + i) % 4];
        }
    }

    void StartPocket() {
        const StageLayout& l = kLayouts[stage];
        const int startX = static_cast<int>(kStartPlaces[stage].heroineX);
        const int startY = static_cast<int>(kStartPlaces[stage].heroineY);
        const int c0 = (startX - 12) / 32, c1 = (startX + 11) / 32;
        const int r0 = (startY - 27) / 32, r1 = (startY + 26) / 32;
        start = {std::max(2, c0 - 2), std::max(1, r0 - 2), std::min(kLastPlayColumn, c1 + 2), r1};
        Fill(start, 0);
        for (int c = start.c0; c <= start.c1; ++c) map.Tile(c, r1 + 1) = l.top;
        kept.push_back({start.c0, start.r0, start.c1, r1 + 1});
    }

    // The arena: its inside cleared, a floor under it, a ring of barriers 211 to 214 on every
    // side that is not the map's border, and the last-lap gate column one cell inside the
    // entry side (a free column between, so the gate and a barrier never touch one box).
    void Arena() {
        const StageLayout& l = kLayouts[stage];
        const Rect a = l.arena;
        Fill(a, 0);
        Fill({a.c0, a.r1 + 1, a.c1, std::min(rows - 1, a.r1 + 1)}, l.top);
        std::uint8_t barrier = 211;
        auto ring = [&](int c, int r) {
            map.Tile(c, r) = barrier;
            barrier = barrier == 214 ? 211 : barrier + 1;
        };
        if (a.r0 > 1)
            for (int c = std::max(2, a.c0 - 1); c <= std::min(kLastPlayColumn, a.c1 + 1); ++c)
                ring(c, a.r0 - 1);
        if (a.c0 > 2)
            for (int r = a.r0; r <= a.r1; ++r) ring(a.c0 - 1, r);
        if (a.c1 < kLastPlayColumn)
            for (int r = a.r0; r <= a.r1; ++r) ring(a.c1 + 1, r);
        const int gate = l.entryLeft ? a.c0 + 1 : a.c1 - 1;
        for (int r = a.r0; r <= a.r1; ++r) map.Tile(gate, r) = 215;
        // Two ledges to fight from, clear of the gate column.
        const int mid = (a.c0 + a.c1) / 2, height = a.r1 - a.r0;
        for (int k = 0; k < 2 && height >= 8; ++k) {
            const int r = a.r1 - 4 - 5 * k;
            for (int c = mid - 3 + 4 * k - 2; c <= mid - 3 + 4 * k + 2; ++c)
                if (c > a.c0 + 2 && c < a.c1 - 2)
                    map.Tile(c, r) = stage == 7 && k == 0 ? 178 : l.top;
        }
        kept.push_back({a.c0 - 1, a.r0 - 1, a.c1 + 1, a.r1 + 1});
    }

    // A closed room (solid walls) whose door is a column of gate cells 64 + g.
    void Vault(int g) {
        const StageLayout& l = kLayouts[stage];
        for (int tries = 0; tries < 2000; ++tries) {
            const int w = 13, h = 8;
            const int c0 = 3 + rng.Below(kLastPlayColumn - w - 4), r0 = 2 + rng.Below(rows - h - 6);
            const Rect room{c0, r0, c0 + w - 1, r0 + h - 1};
            bool free = !room.Overlaps(start, 3) && !room.Overlaps(l.arena, 3);
            for (const Rect& v : vaults) free = free && !room.Overlaps(v, 2);
            if (!free) continue;
            Fill(room, l.inner);
            const Rect inside{room.c0 + 1, room.r0 + 1, room.c1 - 1, room.r1 - 1};
            Fill(inside, 0);
            const bool doorLeft = (room.c0 + room.c1) / 2 > (start.c0 + start.c1) / 2;
            const int door = doorLeft ? room.c0 : room.c1;
            for (int r = inside.r0; r <= inside.r1; ++r) map.Tile(door, r) = 64 + g;
            // Keep the cells before the door open so the door can be reached.
            const int before = doorLeft ? room.c0 - 1 : room.c1 + 1;
            for (int r = inside.r0; r <= inside.r1; ++r)
                if (before >= 2 && before <= kLastPlayColumn) map.Tile(before, r) = 0;
            // A step inside.
            for (int c = inside.c0 + 3; c <= inside.c1 - 3; ++c) map.Tile(c, inside.r1 - 3) = l.top;
            vaults.push_back(room);
            kept.push_back({room.c0 - 1, room.r0, room.c1 + 1, room.r1});
            return;
        }
    }

    // Non-solid dressing (drawn plainly) on some floors, and three actor markers.
    void Dressing() {
        int markers = 0;
        for (int n = 0; n < 4000 && markers < 3; ++n) {
            const int c = 2 + rng.Below(kLastPlayColumn - 1), r = 2 + rng.Below(rows - 4);
            if (map.Tile(c, r) != 0 || !Solid(map.Tile(c, r + 1)) || IsKept(c, r)) continue;
            map.Tile(c, r) = static_cast<std::uint8_t>(192 + markers);
            ++markers;
        }
        for (int n = 0; n < 400; ++n) {
            const int c = 2 + rng.Below(kLastPlayColumn - 1), r = 2 + rng.Below(rows - 4);
            if (map.Tile(c, r) != 0 || !Solid(map.Tile(c, r + 1)) || IsKept(c, r)) continue;
            if (n % 5 == 0) map.Tile(c, r) = static_cast<std::uint8_t>(224 + rng.Below(8));
        }
    }

    // Floor cells of a rectangle: solid, not a gate, with two free cells above.
    std::vector<std::pair<int, int>> Floors(const Rect& area, bool avoidParts) const {
        std::vector<std::pair<int, int>> floors;
        for (int c = std::max(2, area.c0); c <= std::min(kLastPlayColumn, area.c1); ++c)
            for (int r = std::max(3, area.r0); r <= std::min(rows - 1, area.r1); ++r) {
                const std::uint8_t v = map.Tile(c, r);
                if (!Solid(v) || (v >= 64 && v <= 66)) continue;
                if (map.Tile(c, r - 1) != 0 || map.Tile(c, r - 2) != 0) continue;
                if (avoidParts && IsKept(c, r - 1)) continue;
                floors.push_back({c, r});
            }
        return floors;
    }

    void SetPlace(int lap, int group, int i, int c, int r) {
        PlaceRecord& p = map.places[lap][group][i];
        p.x = 32 * c;
        p.y = 32 * r;
        p.shape = static_cast<std::uint8_t>(rng.Below(3));
        p.centreX = 32 * c + 16;
        p.centreY = 32 * r - 16;
        p.rangeX = p.shape == 1 ? 400 : (p.shape == 2 ? 96 : 192);
        p.rangeY = p.shape == 1 ? 256 : (p.shape == 2 ? 224 : 192);
    }

    void Laps() {
        const StageLayout& l = kLayouts[stage];
        const std::vector<std::pair<int, int>> open =
            Floors({2, 1, kLastPlayColumn, rows - 1}, true);
        for (int lap = 0; lap < 7; ++lap) {
            const int groups = 1 + (lap + stage) % 3;
            map.groupCount[lap][0] = static_cast<std::uint8_t>(groups);
            // The newest vault opened by this lap holds group 0's places.
            int vault = -1;
            for (int g = 0; g < 3; ++g)
                if (kGateLaps[stage][g] != 0 && kGateLaps[stage][g] < 7 &&
                    kGateLaps[stage][g] <= lap)
                    vault = g;
            for (int g = 0; g < groups; ++g) {
                map.groupBaseType[lap][g] =
                    static_cast<std::uint8_t>(l.kinds[(lap + 2 * g + rng.Below(2)) % l.kindCount]);
                std::vector<std::pair<int, int>> pool =
                    g == 0 && vault >= 0 ? Floors({vaults[vault].c0 + 1, vaults[vault].r0 + 1,
                                                   vaults[vault].c1 - 1, vaults[vault].r1},
                                                  false)
                                         : open;
                const int count = std::min<int>(2 + rng.Below(5), static_cast<int>(pool.size()));
                map.baseCount[lap][g] = static_cast<std::uint8_t>(count);
                for (int i = 0; i < count; ++i) {
                    const int pick = rng.Below(static_cast<int>(pool.size()));
                    SetPlace(lap, g, i, pool[pick].first, pool[pick].second);
                    pool.erase(pool.begin() + pick);
                }
            }
        }
        // The last lap: one place, on the arena's floor away from the gate column.
        const Rect a = l.arena;
        map.groupCount[7][0] = 1;
        map.groupBaseType[7][0] = static_cast<std::uint8_t>(l.kinds[l.kindCount - 1]);
        map.baseCount[7][0] = 1;
        SetPlace(7, 0, 0, (a.c0 + a.c1) / 2 + (l.entryLeft ? 3 : -3), a.r1 + 1);
    }
};

}  // namespace

StageMapData BuildStageMap(int stage) {
    // Parts first into a plain grid, then terrain only where no part stands.
    Builder parts(stage);
    parts.Borders();
    parts.StartPocket();
    parts.Arena();
    for (int g = 0; g < 3; ++g)
        if (kGateLaps[stage][g] != 0) parts.Vault(g);
    Builder terrain(stage);
    terrain.rng = Rng(0x7E77A + static_cast<std::uint32_t>(stage));
    terrain.kept = parts.kept;
    terrain.Borders();
    terrain.Platforms();
    terrain.Features();
    for (int c = 0; c < kMapWidth; ++c)
        for (int r = 0; r < parts.rows; ++r)
            if (!parts.IsKept(c, r) && parts.map.Tile(c, r) == 0)
                parts.map.Tile(c, r) = terrain.map.Tile(c, r);
    parts.Dressing();
    parts.Laps();
    return parts.map;
}

std::vector<unsigned char> SerializeStageMap(const StageMapData& map) {
    std::vector<unsigned char> out;
    out.reserve(kMapFileSize);
    PutU32(out, static_cast<std::uint32_t>(map.sizeX));
    PutU32(out, static_cast<std::uint32_t>(map.sizeY));
    out.insert(out.end(), map.tiles, map.tiles + sizeof map.tiles);
    for (const auto& table : {map.baseCount, map.groupCount, map.groupBaseType})
        for (int l = 0; l < 8; ++l)
            for (int g = 0; g < 8; ++g) PutU8(out, table[l][g]);
    for (int l = 0; l < 8; ++l)
        for (int g = 0; g < 8; ++g)
            for (int i = 0; i < 8; ++i) {
                const PlaceRecord& p = map.places[l][g][i];
                const bool used = i < map.baseCount[l][g];
                PutU8(out, used ? 1 : 0);
                PutZeros(out, 3);
                PutU32(out, static_cast<std::uint32_t>(p.x));
                PutU32(out, static_cast<std::uint32_t>(p.y));
                PutU8(out, p.shape);
                PutZeros(out, 3);
                PutU32(out, static_cast<std::uint32_t>(p.centreX));
                PutU32(out, static_cast<std::uint32_t>(p.centreY));
                PutU32(out, static_cast<std::uint32_t>(p.rangeX));
                PutU32(out, static_cast<std::uint32_t>(p.rangeY));
            }
    return out;
}

std::vector<unsigned char> MakeStageMap(int stage) {
    return SerializeStageMap(BuildStageMap(stage));
}

}  // namespace sampledata
