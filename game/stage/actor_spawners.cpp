// The actor spawners: the resident hazard from the map's marker tiles, the special actors
// (creatures leaving a base, the guardian) and the enemy shots by type.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/actors_internal.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/guardian.h"
#include "game/stage/heroine.h"
#include "game/stage/shots.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"
#include "game/stage/steering.h"

namespace {

// Where the guardian appears, relative to the heroine, by stage.
struct Placement {
    float dx;
    float dy;
};
// Offsets added to the heroine's position by FillGuardian, indexed by FrameLoop.StageIndex;
// SpawnSpecialActor checks that index before reading a row.
constexpr Placement kGuardianPlacement[kStageCount] = {
    {-640, -300}, {-640, -250}, {640, -300},  {-640, -300},
    {-640, 400},  {640, -300},  {-340, -600}, {-340, -600},
};

}  // namespace

using namespace actor_rules;
using namespace actor_parts;

// Columns are the outer loop and rows the inner, so slots are filled column by column; that order
// decides which marker gets which slot and which ones are dropped when the pool fills.
void SpawnActorsFromMap() {
    // Clamping to kMapCells keeps column + kMapCells * row inside Tiles, whatever size the map
    // claims.
    const int columns = std::clamp<int>(StageMap.SizeX, 0, kMapCells);
    const int rows = std::clamp<int>(StageMap.SizeY, 0, kMapCells);
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const int tile = StageMap.Tiles[column + kMapCells * row];
            if (tile < kTileFirstMark || tile > 207) continue;
            ActorRecord point{};
            point.x = static_cast<float>(32 * column);
            point.y = static_cast<float>(32 * row);
            SpawnActorByType(2, &point, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// SpawnSpecialActor

namespace {

// A creature leaves `base`: walking out (type 0) or knocked out by a shot (type 10).
void FillBaseCreature(ActorRecord* r, int slot, int type, LiveBase* base, int liveBases) {
    // Counted before the test, so with specialEvery 5 the 5th, 10th and later creatures become
    // capturable while specialQuota lasts, but from lap index 7 on only when at most one base is
    // live.
    ++base->spawnCount;
    int kind = base->type;
    if (base->specialEvery != 0 && base->spawnCount % base->specialEvery == 0 &&
        base->specialQuota > 0 && (StageState.Laps.LapIndex < 7 || liveBases <= 1)) {
        kind = kCapturableKind;
        --base->specialQuota;
    }
    r->kind = static_cast<std::uint8_t>(kind);
    // ActorSpeedFactor draws a random number, so this draw comes before every draw below; the
    // order of the draws in this function must stay as it is for replays.
    r->speed = ActorSpeedFactor(kind);
    if (type == 0) {
        r->state = ActorEmerging;
        r->age = 0;
        r->timer = 0;
        r->angle = static_cast<std::uint8_t>(58 + RandomUpTo(12));
        SetVelocity(r, r->angle, r->speed);
    } else {
        // Knocked out: each axis draws its own speed, 4.0 plus a tenth of the draw, so a draw of
        // 10 gives 5.0 on that axis.
        r->state = ActorFlung;
        r->age = 4;
        r->timer = 64;
        r->angle = static_cast<std::uint8_t>(48 + RandomUpTo(32));
        const int across = RandomUpTo(32);
        r->vx = CosOf(r->angle) * (4.0f + 0.1f * across);
        const int down = RandomUpTo(32);
        r->vy = SinOf(r->angle) * (4.0f + 0.1f * down);
    }
    const int dx = RandomUpTo(8);
    r->x = base->x - 4 + dx;
    const int dy = RandomUpTo(8);
    r->y = base->y - 16 + dy;
    r->special = kOrdinaryActor;
    r->baseLink = static_cast<std::uint8_t>(base->slot);
    // Capturable creatures are never marked and do not touch the counter. The counter climbs by
    // one per other creature; when it has reached 500 the next creature is marked and the count
    // restarts, so one marked creature follows every 500 unmarked ones.
    if (kind == kCapturableKind) {
        r->flag = 0;
    } else if (StageState.ActorSide.MarkedSpawnCounter >= 500) {
        r->flag = 1;
        StageState.ActorSide.MarkedSpawnCounter = 0;
    } else {
        r->flag = 0;
        ++StageState.ActorSide.MarkedSpawnCounter;
    }
    r->facing = static_cast<std::uint8_t>(RandomUpTo(1));
    r->value = CreatureLife(kind);
    // owner holds the record's own slot index.
    r->owner = static_cast<std::uint16_t>(slot);
}

// Its position is drawn inside a fixed rectangle of world pixels, not at the base; the base is
// kept only as baseLink and in ActorSide.
void FillFieldCreature(ActorRecord* r, int slot, const LiveBase* base) {
    r->state = ActorEmerging;
    r->timer = 0;
    r->special = kFieldCreature;
    const int x = RandomUpTo(1520);
    r->x = static_cast<float>(200 + x);
    const int y = RandomUpTo(700);
    r->y = static_cast<float>(80 + y);
    r->baseLink = static_cast<std::uint8_t>(base->slot);
    r->kind = kFieldCreatureKind;
    r->facing = static_cast<std::uint8_t>(RandomUpTo(1));
    r->speed = 0.5f;
    r->angle = static_cast<std::uint8_t>(58 + RandomUpTo(12));
    SetVelocity(r, r->angle, r->speed);
    // Life grows with the stage: stage 0 gives 64 * 8 = 512, stage 7 gives 960.
    r->value = 64 * (FrameLoop.StageIndex + 8);
    r->age = 0;
    r->link = 0;
    r->owner = static_cast<std::uint16_t>(slot);
    // ActorSide records that a field creature is live, its slot and its base, so it can be found
    // without scanning the pool.
    StageState.ActorSide.FieldCreatureLive = 1;
    StageState.ActorSide.FieldCreatureSlot = static_cast<std::uint8_t>(slot);
    StageState.ActorSide.FieldCreatureBase = static_cast<std::uint8_t>(base->slot);
}

void FillGuardian(ActorRecord* r, int slot) {
    const Placement& place = kGuardianPlacement[FrameLoop.StageIndex];
    r->state = ActorEmerging;
    r->timer = 0;
    r->special = kGuardianActor;
    r->kind = static_cast<std::uint8_t>(kFirstGuardianKind + FrameLoop.StageIndex);
    r->vx = r->vy = 0;
    // Example: stage 2 gives 2000.
    r->value = 1800 + 100 * FrameLoop.StageIndex;
    r->age = 0;
    r->link = 0;
    r->owner = static_cast<std::uint16_t>(slot);
    // Guardian() finds the record again through this slot.
    StageState.ActorSide.GuardianSlot = slot;
    r->x = StagePools.HeroineRecord.x + place.dx;
    r->y = StagePools.HeroineRecord.y + place.dy;
    // Faces the heroine only after x is set, since the test compares x positions.
    TurnTowardHeroine(r);
}

}  // namespace

// The live bases (states 1 to 3) are counted before a slot is taken, for FillBaseCreature's lap
// test. A full pool returns before any random draw. A null base or an unknown type writes nothing,
// so the slot stays free.
void SpawnSpecialActor(int type, LiveBase* base) {
    int liveBases = 0;
    for (const LiveBase& b : StagePools.LiveBases) liveBases += b.state >= 1 && b.state <= 3;
    ActorRecord* r = TakeFreeSlot(StagePools.ActorPool);
    if (!r) return;
    const int slot = static_cast<int>(r - StagePools.ActorPool);
    switch (type) {
        case 0:
        case 10:
            if (base) FillBaseCreature(r, slot, type, base, liveBases);
            return;
        case 1:
            if (base) FillFieldCreature(r, slot, base);
            return;
        case 2:
            // A guardian exists only for the eight stages.
            if (FrameLoop.StageIndex >= 0 && FrameLoop.StageIndex < kStageCount)
                FillGuardian(r, slot);
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// SpawnActorByType: one row per type (two for the types whose param picks a variant), each row
// the kind and the rules for angle, velocity, position and the other fields, applied in that
// order after the common fields.

namespace {

// source refers to a copy of the caller's record; guardian refers to the live guardian record or
// to the zeroed kNoRecord.
struct SpawnContext {
    ActorRecord& r;
    const ActorRecord& source;
    int param;
    const ActorRecord& guardian;  // a zeroed record when there is none
};

using SpawnRule = void (*)(SpawnContext&);

// Rows of one type are tried in table order, so a row with a filter must come before that type's
// unfiltered fallback.
struct SpawnRow {
    int type;
    bool (*applies)(int param);  // null: every param
    std::uint8_t kind;
    SpawnRule angle;
    SpawnRule velocity;
    SpawnRule position;
    SpawnRule other;
};

// The built-in %, so a negative param gives a negative remainder.
int Mod(int a, int b) {
    return a % b;
}
// Facing 0 or 1 as a float, used to pick a side: AtGuardianHand gives x - 15 for facing 0 and x +
// 15 for facing 1.
float GuardianSide(const SpawnContext& c) {
    return static_cast<float>(c.guardian.facing);
}

// Angle rules.
void AngleZero(SpawnContext& c) {
    c.r.angle = 0;
}
void AngleAimFromSource(SpawnContext& c) {
    c.r.angle = AimAt(c.source.x, c.source.y, StagePools.HeroineRecord);
}
// The angle rule runs before the position rule, so the muzzle offset of AtMuzzle is worked out
// again here.
void AngleAimFromMuzzle(SpawnContext& c) {
    // The position rule places the shot at the muzzle first; aim from there.
    const float x = c.source.x + (c.source.facing == 0 ? 42.0f : -42.0f);
    c.r.angle = AimAt(x, c.source.y + 26, StagePools.HeroineRecord);
}
// Sixteen shots with param 0 to 15 spread 16 apart over the 256 values of the byte, the whole ring
// turned by the scene frame.
void AngleRing16(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(16 * c.param + FrameLoop.SceneFrame);
}
// Even params open one way and odd params the other, each pair 8 wider: param 3 gives 80 - (draw +
// 8).
void AngleFan(SpawnContext& c) {
    const int draw = RandomUpTo(2);
    const int spread = draw + 8 * (c.param / 2);
    c.r.angle = static_cast<std::uint8_t>(80 + (c.param % 2 != 0 ? -spread : spread));
}
void AngleGuardianSide(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(128 * c.guardian.facing);
}
// param % 3 gives -24, -8 or 8; the cast wraps -24 to 232.
void AngleTriple(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(16 * Mod(c.param, 3) - 24);
}
// With p = param - 10: p 0 gives -28, wrapped to 228; p 9 gives 8 + 0 + 128 - 28 = 108.
void AngleRingAroundHeroine(SpawnContext& c) {
    const int p = c.param - 10;
    c.r.angle = static_cast<std::uint8_t>(8 * (p % 8) + 64 * (p / 16) + 128 * (p / 8) - 28);
}
void AngleSpiral3(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(85 * Mod(c.param, 3) + FrameLoop.SceneFrame / 4);
}
void AngleSpiral4(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(4 * (16 * Mod(c.param, 4) + FrameLoop.SceneFrame));
}
// Example: u % 24 of 5 and param 2 give 5 + 18 = 23, which stays 23 for facing 0 and becomes 128 -
// 23 = 105 for facing 1.
void AngleSweep(SpawnContext& c) {
    // The spread comes from the gauge and the frame, not from the generator.
    const std::int64_t u = 37LL * StagePools.HeroineRecord.value + 143LL * FrameLoop.SceneFrame;
    const int f = c.guardian.facing;
    const std::int64_t a = ((u % 24) + 6 * (Mod(c.param, 10) + 1)) * (1 - 2 * f) + 128 * f;
    c.r.angle = static_cast<std::uint8_t>(a & 0xFF);
}
void AngleNear16(SpawnContext& c) {
    const int draw = RandomUpTo(3);
    c.r.angle = static_cast<std::uint8_t>(draw + 16 * c.param);
}
void AngleQuarter(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(64 * Mod(c.param, 2));
}
// Child shots: each param turns 51 further from the mother's angle.
void AngleTurned51(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(51 * c.param + c.source.angle);
}
// Only the parity of param counts in 128 * param, since 128 times an even number wraps to 0 in the
// byte.
void AngleAcrossHeroine(SpawnContext& c) {
    const int toward =
        DirectionTo(TruncToInt(c.source.x), TruncToInt(c.source.y),
                    TruncToInt(StagePools.HeroineRecord.x), TruncToInt(StagePools.HeroineRecord.y));
    c.r.angle = static_cast<std::uint8_t>(65 - 128 * c.param - toward);
}
void AngleBack(SpawnContext& c) {
    c.r.angle = 128;
}
// A facing of 1 mirrors the angle as 128 - a.
void AngleArc(SpawnContext& c) {
    const int draw = RandomUpTo(12);
    const int a = 48 + draw - 8 * Mod(c.param, 4);
    c.r.angle = static_cast<std::uint8_t>(c.guardian.facing == 1 ? 128 - a : a);
}

// Velocity rules.
void VelocityZero(SpawnContext& c) {
    c.r.vx = c.r.vy = 0;
}
template <int Speed>
void VelocityUnit(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, static_cast<float>(Speed));
}
void VelocitySlide(SpawnContext& c) {
    c.r.vx = -2.0f * CosOf(c.r.angle);
    c.r.vy = 0;
}
// Speed uses the raw param while the angle uses param % 3, so param 0, 1 and 2 give 8, 11 and 14.
// Facing 1 mirrors vx only.
void VelocityTriple(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, static_cast<float>(8 + 3 * c.param));
    if (c.guardian.facing == 1) c.r.vx = -c.r.vx;
}
// Speed follows the guardian's age: age 50 gives 8, age 70 gives 10; with no guardian, age 0 gives
// 3.
void VelocitySpiral3(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, 8 + 0.1f * (c.guardian.age - 50));
}
// After the aimed velocity, a push of 1.5 toward the guardian's facing side and 2.5 upward is
// added.
void VelocitySpiral4(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, 6 + 0.15f * (c.guardian.age - 50));
    c.r.vx += c.guardian.facing == 1 ? -1.5f : 1.5f;
    c.r.vy -= 2.5f;
}
// The angle is passed as an int, frame plus 8 times param % 100, without a wrap to the byte; the
// angle field itself is set later by DriftOther.
void VelocityDrift(SpawnContext& c) {
    const int m = Mod(c.param, 100);
    SetVelocity(&c.r, FrameLoop.SceneFrame + 8 * m, 1.5f);
}
void VelocityBeam(SpawnContext& c) {
    c.r.vx = c.guardian.facing == 1 ? -12.0f : 12.0f;
    c.r.vy = 0;
}
// The speed is kept in the record; the horizontal part is halved.
void VelocityArc(SpawnContext& c) {
    c.r.speed = 6 + 0.5f * c.param;
    c.r.vx = 0.5f * CosOf(c.r.angle) * c.r.speed;
    c.r.vy = SinOf(c.r.angle) * c.r.speed;
}

// Position rules.
void AtSource(SpawnContext& c) {
    c.r.x = c.source.x;
    c.r.y = c.source.y;
}
void AtMuzzle(SpawnContext& c) {
    c.r.x = c.source.x + (c.source.facing == 0 ? 42.0f : -42.0f);
    c.r.y = c.source.y + 26;
}
// Markers are 32-pixel tiles, so adding 16 puts the shot at the tile centre.
void AtMarkerCentre(SpawnContext& c) {
    c.r.x = c.source.x + 16;
    c.r.y = c.source.y + 16;
}
void AtGuardianHand(SpawnContext& c) {
    c.r.x = c.source.x - 15 + 30 * GuardianSide(c);
    c.r.y = c.source.y - 20;
}
void AtGuardianFlank(SpawnContext& c) {
    const int s = c.param % 2 == 0 ? 1 : -1;
    c.r.x = c.source.x - 64 + 128 * GuardianSide(c);
    c.r.y = c.source.y + static_cast<float>(s * (96 * (Mod(c.param, 10) / 2) + 48));
}
// Placed behind the angle, d * 128 pixels from the heroine. With p = param - 10, d is 1 for p 0 to
// 15, 2 for 16 to 31, 1.5 for 32 to 47 and 2.5 for 48 to 63.
void AroundHeroine(SpawnContext& c) {
    const int p = c.param - 10;
    const float d = 1 + static_cast<float>((p / 16) % 2) + 0.5f * static_cast<float>(p / 32);
    c.r.x = StagePools.HeroineRecord.x - d * 128 * CosOf(c.r.angle);
    c.r.y = StagePools.HeroineRecord.y - d * 128 * SinOf(c.r.angle);
}
// Reads the velocity, so the velocity rule must run before it.
void AheadTwice(SpawnContext& c) {
    c.r.x = c.source.x + 2 * c.r.vx;
    c.r.y = c.source.y + 2 * c.r.vy;
}
void AheadOnce(SpawnContext& c) {
    c.r.x = c.source.x + c.r.vx;
    c.r.y = c.source.y + c.r.vy;
}
// Uses the same u as AngleSweep, so both spread from the same gauge and frame. x starts 600 to the
// left for facing 0 and 600 to the right for facing 1; y adds u % 128 and 32 per param % 10.
void AtSweepStart(SpawnContext& c) {
    const std::int64_t u = 37LL * StagePools.HeroineRecord.value + 143LL * FrameLoop.SceneFrame;
    const float f = GuardianSide(c);
    c.r.x = c.source.x - 600 + 1200 * f;
    c.r.y = c.source.y - 32 + static_cast<float>(u % 128) + 32.0f * Mod(c.param, 10);
}
void OnCircle160(SpawnContext& c) {
    c.r.x = c.source.x + 160 * CosOf(c.r.angle);
    c.r.y = c.source.y + 160 * SinOf(c.r.angle);
}
// x is 24 to the right for facing 0 and 24 to the left for facing 1.
void AtBeamStart(SpawnContext& c) {
    c.r.x = c.source.x + 24 - 48 * GuardianSide(c);
    c.r.y = c.source.y;
}

// Other fields.
void NoOther(SpawnContext&) {}
// Replaces the kUnwoundable default set by SpawnActorByType.
void Life99(SpawnContext& c) {
    c.r.value = 99;
}
// 255 matches no base slot in ResetOwnedActors' baseLink test, unless a base slot is 255.
void NoBase(SpawnContext& c) {
    c.r.baseLink = 255;
}
template <int Speed>
void SpeedOf(SpawnContext& c) {
    c.r.speed = static_cast<float>(Speed);
}
void FanOther(SpawnContext& c) {
    c.r.speed = 3;
    c.r.value = 2;
}
// speed -2 matches the -2 used for vx in VelocitySlide.
void SlideOther(SpawnContext& c) {
    c.r.link = static_cast<std::uint16_t>(c.param / 10);
    c.r.speed = -2;
    c.r.value = 20;
}
// The same speed VelocityTriple built the velocity at.
void TripleOther(SpawnContext& c) {
    c.r.link = 0;
    c.r.speed = static_cast<float>(8 + 3 * c.param);
    c.r.value = 20;
}
// speed holds the ring index, 0 or 1, that AroundHeroine used for its distance.
void RingOther(SpawnContext& c) {
    c.r.link = 1;
    c.r.speed = static_cast<float>(((c.param - 10) / 16) % 2);
}
void LinkZero(SpawnContext& c) {
    c.r.link = 0;
}
// Params 0 to 9 stay in the ActorResting state set by SpawnActorByType.
void SweepOther(SpawnContext& c) {
    if (c.param > 9) c.r.state = ActorEmerging;
    c.r.facing = c.guardian.facing;
    // It steers by `speed` once it turns; its velocity was built at 20.
    c.r.speed = 20;
}
void PillarOther(SpawnContext& c) {
    c.r.state = ActorEmerging;
    c.r.link = static_cast<std::uint16_t>(c.param);
    c.r.speed = 6;
}
// The angle field is overwritten with param / 100 after the velocity was built from the frame.
// Example: param 217 gives m = 17, so the record emerges with link 1 and angle 2.
void DriftOther(SpawnContext& c) {
    const int m = Mod(c.param, 100);
    c.r.angle = static_cast<std::uint8_t>(c.param / 100);
    c.r.state = m < 16 ? ActorResting : ActorEmerging;
    c.r.link = static_cast<std::uint16_t>(m % 16);
    c.r.speed = 1.5f;
}
// The mother's speed holds MotherOther's param % 10, which becomes the child's link.
void ChildOther(SpawnContext& c) {
    c.r.link = static_cast<std::uint16_t>(TruncToInt(c.source.speed));
    c.r.speed = 7;
}
// Example: param 137 gives link 3 and speed 7.
void MotherOther(SpawnContext& c) {
    c.r.state = ActorEmerging;
    c.r.link = static_cast<std::uint16_t>(Mod(c.param, 100) / 10);
    c.r.speed = static_cast<float>(Mod(c.param, 10));
}

bool TensNotZero(int param) {
    return param / 10 != 0;
}
bool TenOrMore(int param) {
    return param >= 10;
}
bool HundredOrMore(int param) {
    return param >= 100;
}

// Each type's filtered row comes before its fallback; the third column is the kind given to the
// new record.
constexpr SpawnRow kSpawnRows[] = {
    {0, nullptr, 9, AngleAimFromSource, VelocityUnit<3>, AtSource, Life99},
    {1, nullptr, 10, AngleAimFromMuzzle, VelocityUnit<3>, AtMuzzle, NoOther},
    {2, nullptr, 25, AngleZero, VelocityZero, AtMarkerCentre, NoBase},
    {3, nullptr, 11, AngleRing16, VelocityUnit<8>, AtSource, SpeedOf<8>},
    {4, nullptr, 12, AngleFan, VelocityUnit<6>, AtGuardianHand, FanOther},
    {5, TensNotZero, 13, AngleGuardianSide, VelocitySlide, AtGuardianFlank, SlideOther},
    {5, nullptr, 13, AngleTriple, VelocityTriple, AtSource, TripleOther},
    {6, nullptr, 14, AngleZero, VelocityZero, AtSource, SpeedOf<0>},
    {7, TenOrMore, 15, AngleRingAroundHeroine, VelocityZero, AroundHeroine, RingOther},
    {7, nullptr, 15, AngleSpiral3, VelocitySpiral3, AheadTwice, LinkZero},
    {8, nullptr, 16, AngleSpiral4, VelocitySpiral4, AheadTwice, NoOther},
    {9, nullptr, 17, AngleSweep, VelocityUnit<20>, AtSweepStart, SweepOther},
    {10, nullptr, 18, AngleNear16, VelocityUnit<6>, AheadOnce, SpeedOf<6>},
    {11, nullptr, 19, AngleQuarter, VelocityZero, AtSource, PillarOther},
    {12, nullptr, 20, NoOther, VelocityDrift, AheadOnce, DriftOther},
    {13, HundredOrMore, 21, AngleAcrossHeroine, VelocityZero, OnCircle160, MotherOther},
    {13, nullptr, 21, AngleTurned51, VelocityUnit<7>, AtSource, ChildOther},
    {14, nullptr, 22, AngleBack, VelocityBeam, AtBeamStart, SpeedOf<0>},
    {15, nullptr, 23, AngleArc, VelocityArc, AheadTwice, NoOther},
};

// Null when no row matches, and then SpawnActorByType writes nothing.
const SpawnRow* SpawnRowFor(int type, int param) {
    for (const SpawnRow& row : kSpawnRows) {
        if (row.type == type && (!row.applies || row.applies(param))) return &row;
    }
    return nullptr;
}

// With no guardian the rules read facing 0 and age 0 from this zeroed record.
const ActorRecord kNoRecord{};

}  // namespace

// Order: a null source and then a full pool return before anything else, and an unmatched row
// returns before any write. The common fields come first, then the row's angle, velocity, position
// and other rules; later rules read what earlier ones wrote, and their random draws happen in that
// order.
void SpawnActorByType(int type, ActorRecord* source, int param) {
    if (!source) return;
    ActorRecord* r = TakeFreeSlot(StagePools.ActorPool);
    if (!r) return;
    const SpawnRow* row = SpawnRowFor(type, param);
    if (!row) return;
    const ActorRecord* guardian = Guardian();
    // The source may be an actor of the pool; read it before the new record is written, in
    // case a caller hands a record that is itself free.
    const ActorRecord from = *source;
    SpawnContext c{*r, from, param, guardian ? *guardian : kNoRecord};
    const int slot = static_cast<int>(r - StagePools.ActorPool);
    // Defaults the rules may override: ActorResting and kUnwoundable.
    r->timer = 0;
    r->special = kOrdinaryActor;
    r->facing = 0;
    r->age = 0;
    r->owner = static_cast<std::uint16_t>(slot);
    r->state = ActorResting;
    r->value = kUnwoundable;
    r->kind = row->kind;
    row->angle(c);
    row->velocity(c);
    row->position(c);
    row->other(c);
}
