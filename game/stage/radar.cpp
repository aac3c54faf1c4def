// The radar: the blip table and its drawing.
#include "game/stage/radar.h"

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/side_panel_layout.h"
#include "game/stage/stage_draw.h"

using namespace side_panel_layout;

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// Blip types run from 0 to 5. Type 0 marks an empty entry and ends the table for DrawRadar.
constexpr int kBlipTypeCount = 6;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

// Fills StagePools.RadarBlip from index 0; count is the next free entry and, at the end, the
// number written.
struct BlipWriter {
    int count = 0;
    // False once the table is full.
    bool Add(std::uint8_t type, float x, float y) {
        if (count >= kRadarBlipCount) return false;
        StagePools.RadarBlip[count++] = RadarBlipEntry{type, TruncToInt(x), TruncToInt(y)};
        return true;
    }
};

// Blips are added in this order: the heroine (1), the companion (1, except on stage 0 in laps 0 to
// 3), actors (2, or 5 for the guardian slot once LastLapState is above 0), live bases in states 1
// to 4 (3), then items (4). Collection stops at the first Add that fails.
bool CollectInto(BlipWriter& out) {
    if (!out.Add(1, StagePools.HeroineRecord.x, StagePools.HeroineRecord.y)) return false;
    if (!(FrameLoop.StageIndex == 0 && StageState.Laps.LapIndex < 4)) {
        if (!out.Add(1, StagePools.CompanionRecord.x, StagePools.CompanionRecord.y)) return false;
    }
    for (int slot = 0; slot < kActorCount; ++slot) {
        const ActorRecord& actor = StagePools.ActorPool[slot];
        if (actor.state == 0 || actor.kind == 25) continue;
        const bool guardian =
            StageState.Laps.LastLapState > 0 && slot == StageState.ActorSide.GuardianSlot;
        if (!out.Add(guardian ? 5 : 2, actor.x, actor.y)) return false;
    }
    for (const LiveBase& base : StagePools.LiveBases) {
        if (base.state < 1 || base.state > 4) continue;
        if (!out.Add(3, base.x, base.y)) return false;
    }
    for (const ActorRecord& item : StagePools.ItemPool) {
        // The item scan stops at the first free slot, so live items after a free slot get no blip.
        if (item.state == 0) break;
        if (!out.Add(4, item.x, item.y)) return false;
    }
    return true;
}

struct RadarPoint {
    int rx;
    int ry;
};

// A blip's offset from the radar's centre; outside the disc it moves onto the rim.
RadarPoint Place(const RadarBlipEntry& blip) {
    // The offset is a tenth of the position relative to the camera, shifted by 25 and 22. A blip
    // at camera + (250, 220) lands on the centre (0, 0), because the division truncates toward
    // zero.
    int rx = TruncToInt32(blip.x - StageState.StageCamera.CameraX) / 10 - 25;
    int ry = TruncToInt32(blip.y - StageState.StageCamera.CameraY) / 10 - 22;
    // The squares are taken in 64 bits so that far-off blips cannot overflow.
    if (static_cast<long long>(rx) * rx + static_cast<long long>(ry) * ry >
        kRadarRadius * kRadarRadius) {
        // The angle toward the blip, in the tables' sense. 0.00390625 is 1/256, so each table
        // value times the radius puts the blip on the rim.
        const int a = (256 - DirectionTo(0, 0, rx, ry)) % 256;
        rx = TruncToInt32(CosineTable[a] * 0.00390625 * kRadarRadius);
        ry = TruncToInt32(SineTable[a] * 0.00390625 * kRadarRadius);
    }
    return {rx, ry};
}

unsigned BlipColour(int type) {
    // Types 2 and 5 share red. The guardian is told apart by the pulsing ring in DrawRadar. The
    // type must be below 6, which DrawRadar checks before calling.
    const unsigned colours[kBlipTypeCount] = {0,
                                              TextHandles.ColorCyan,
                                              TextHandles.ColorRed,
                                              TextHandles.ColorYellow,
                                              TextHandles.ColorGreen,
                                              TextHandles.ColorRed};
    return colours[type];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void CollectRadarBlips() {
    BlipWriter out;
    CollectInto(out);
    // Entries past the last blip are cleared so that DrawRadar stops where this frame's table
    // ends.
    for (int i = out.count; i < kRadarBlipCount; ++i) StagePools.RadarBlip[i] = RadarBlipEntry{};
}

void DrawRadar(int offsetX) {
    using namespace stagedraw;
    const int cx = kRadarCentreX + offsetX;
    // The disc is filled black at blend 64, then the frame box is drawn before blending returns to
    // normal for the blips.
    Blend(1, 64);
    Circle(cx, kRadarCentreY, kRadarRadius, TextHandles.ColorBlack, 1, 0);
    Box(kRadarBoxLeft + offsetX, kRadarBoxTop, kRadarBoxRight + offsetX, kRadarBoxBottom,
        TextHandles.ColorWhite, 0, 0);
    Blend(0, 255);
    const RadarBlipEntry* guardian = nullptr;
    for (const RadarBlipEntry& blip : StagePools.RadarBlip) {
        if (blip.type == 0) break;
        if (blip.type >= kBlipTypeCount) continue;
        const RadarPoint p = Place(blip);
        // Each blip is a 3-by-3 box around its place.
        Box(cx - 1 + p.rx, kRadarCentreY - 1 + p.ry, cx + 1 + p.rx, kRadarCentreY + 1 + p.ry,
            BlipColour(blip.type), 1, 0);
        // If several guardian blips exist, the last one drawn gets the ring.
        if (blip.type == 5) guardian = &blip;
    }
    if (guardian == nullptr) return;
    const RadarPoint p = Place(*guardian);
    // m cycles from 0 to 31 every 32 frames. The ring's radius grows from 2 to 17 while its blend
    // falls from 96 to 3.
    const int m = FrameLoop.SceneFrame % 32;
    Blend(2, (32 - m) * 96 / 32);
    Circle(cx + p.rx, kRadarCentreY + p.ry, m / 2 + 2, TextHandles.ColorRed, 1, 0);
}
