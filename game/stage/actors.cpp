// The actor pool: its driver, the map collision, the spawners and the behaviour of every actor
// but the guardian. Random draws follow the order the rules state them in (one draw per
// statement), and a full pool draws nothing: replays depend on both.
#include "game/stage/actors.h"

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

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// Speed factor by kind; kinds past the table take the "any other" factor 0.
constexpr float kSpeedFactors[] = {
    1.0f, 1.5f, 1.1f, 0.8f, 0.8f, 0.5f, 0.5f, 1.0f, 0.5f, 0, 0, 0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0.5f, 0.6f, 0.5f,
};

// How far a creature notices the heroine from while wandering, and how far it keeps chasing
// her; 9999 never lets go.
struct CreatureSenses {
    std::int32_t notice;
    std::int32_t chase;
};
constexpr std::int32_t kForever = 9999;
constexpr CreatureSenses kSenses[] = {
    {240, 300}, {240, 300}, {240, 400}, {240, 300}, {kForever, kForever},
    {200, 300}, {128, 200}, {128, 200}, {96, 256},
};
constexpr CreatureSenses kLastingSenses = {kForever, kForever};  // kinds 26 to 29

// The heroine's hurt box and the actors' by kind (half width, half height).
constexpr int kHeroineHalfWidth = 8;
constexpr int kHeroineHalfHeight = 10;

// Where the guardian appears, relative to the heroine, by stage.
struct Placement {
    float dx;
    float dy;
};
constexpr Placement kGuardianPlacement[kStageCount] = {
    {-640, -300}, {-640, -250}, {640, -300},  {-640, -300},
    {-640, 400},  {640, -300},  {-340, -600}, {-340, -600},
};

// The gauge left by a survivable hit, by stage.
// Double constants, as the gauge is an integer scaled in double precision (1000 keeps 650).
constexpr double kHurtGaugeFactor[kStageCount] = {0.65, 0.65, 0.65, 0.5, 0.5, 0.5, 0.4, 0.4};

float CosPart(int angle) {
    return CosineTable[angle & 0xFF] / 256.0f;
}
float SinPart(int angle) {
    return SineTable[angle & 0xFF] / 256.0f;
}

bool IsCreatureKind(int kind) {
    return (kind >= 0 && kind <= kCapturableKind) || (kind >= kFieldCreatureKind && kind <= 29);
}

const CreatureSenses& SensesOf(int kind) {
    if (kind >= 0 && kind < static_cast<int>(std::size(kSenses))) return kSenses[kind];
    return kLastingSenses;
}

// Life an ordinary creature starts and recovers with.
std::int32_t CreatureLife(int kind) {
    if (kind == 3) return 9;
    if (kind == kCapturableKind) return 2;
    return 3;
}

// The live base an actor belongs to; null for 255 or a link past the table.
const LiveBase* OwnBase(const ActorRecord& record) {
    if (record.baseLink >= kLiveBaseCount) return nullptr;
    return &LiveBases[record.baseLink];
}

// Lengths are held to 2^30 before squaring, so two squares add up within 64 bits whatever
// a base's range or a record's position holds.
std::int64_t Square(std::int64_t v) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 30;
    v = std::clamp(v, -kLimit, kLimit);
    return v * v;
}

// The flung state every release and every thrown actor's contact enters.
void Fling(ActorRecord* r) {
    r->state = ActorFlung;
    r->angle = static_cast<std::uint8_t>(50 + RandomUpTo(28));
    const int boost = RandomUpTo(12);
    r->speed = 5.0f + 0.1f * boost;
    actor_rules::SetVelocity(r, r->angle, r->speed);
    r->value = 5;
    r->age = 0;
}

void ShiftTrail(ActorRecord* r) {
    for (int i = 7; i > 0; --i) {
        r->trailX[i] = r->trailX[i - 1];
        r->trailY[i] = r->trailY[i - 1];
    }
    r->trailX[0] = static_cast<std::int16_t>(TruncToInt(r->x));
    r->trailY[0] = static_cast<std::int16_t>(TruncToInt(r->y));
}

// The holder of a held actor: the heroine or the companion by the holding shot's owner; null
// when the shot slot or its owner is out of range.
ActorRecord* HolderOf(const ActorRecord& shot) {
    if (shot.owner == 0) return &HeroineRecord;
    if (shot.owner == 1) return &CompanionRecord;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

ActorRecord ActorPool[kActorCount] = {};
std::int32_t GuardianSlot = kNoGuardian;
std::uint8_t FieldCreatureLive = 0;
std::uint8_t FieldCreatureSlot = 0;
std::uint8_t FieldCreatureBase = 0;
std::int32_t MarkedSpawnCounter = 0;
std::uint8_t HurtThisStage = 0;

// ---------------------------------------------------------------------------------------------
// Shared rules

namespace actor_rules {

std::int64_t SquaredDistance64(float x1, float y1, float x2, float y2) {
    return Square(TruncToInt(x1 - x2)) + Square(TruncToInt(y1 - y2));
}

ActorRecord* Guardian() {
    return PoolSlot(ActorPool, GuardianSlot);
}

bool PlayFrozen() {
    return EventState.freeze != 0;
}

std::uint8_t AimAt(float x, float y, const ActorRecord& target) {
    return static_cast<std::uint8_t>((1 - DirectionTo(TruncToInt(x), TruncToInt(y),
                                                      TruncToInt(target.x), TruncToInt(target.y))) &
                                     0xFF);
}

void SetVelocity(ActorRecord* record, int angle, float speed) {
    record->vx = CosPart(angle) * speed;
    record->vy = SinPart(angle) * speed;
}

void MoveByVelocity(ActorRecord* record) {
    record->x += record->vx;
    record->y += record->vy;
}

void TurnTowardHeroine(ActorRecord* record) {
    record->facing = HeroineRecord.x - record->x > 0 ? 0 : 1;
}

}  // namespace actor_rules

using namespace actor_rules;

// ---------------------------------------------------------------------------------------------
// Pool services

float ActorSpeedFactor(int kind) {
    const float base =
        kind >= 0 && kind < static_cast<int>(std::size(kSpeedFactors)) ? kSpeedFactors[kind] : 0.0f;
    const int step = RandomUpTo(10);
    return base + step * 0.02f - 0.1f;
}

void ResetOwnedActors(int baseSlot) {
    for (ActorRecord& a : ActorPool) {
        if (a.baseLink != baseSlot) continue;
        if (a.state < ActorResting || a.state > ActorChasing || a.value <= 0) continue;
        a.state = ActorChasing;
        a.age = 0;
    }
}

void CollideActorWithMap(ActorRecord* r) {
    const int size = r->special == kFieldCreature ? 96 : 24;
    const int half = size / 2;
    if (r->special == kOrdinaryActor) {
        const int contact = MoveBoxAgainstMap(&r->x, &r->y, r->trailX[0], r->trailY[0], 24, 24, 0);
        if (contact == 1 && r->state == ActorFlung) {
            r->vy = -r->vy;
            if (r->vy > -4.0f) r->vy = -4.0f;
        } else if (contact > 0 && contact != 9) {
            r->vy = 0;
        }
        if (contact > 0 && r->state == ActorThrown) {
            Fling(r);
            if (r->timer < 8) r->timer = 8;
        }
    }
    const float mapWidth = static_cast<float>(32 * static_cast<std::int64_t>(SizeX));
    const float mapHeight = static_cast<float>(32 * static_cast<std::int64_t>(SizeY));
    bool clamped = false;
    if (r->x - half < 8) {
        r->x = static_cast<float>(half + 8);
        clamped = true;
    }
    if (r->x + half >= mapWidth - 132) {
        r->x = mapWidth - 133 - half;
        clamped = true;
    }
    if (r->y - half < 0) {
        r->y = static_cast<float>(half);
        r->vy = 0;
        clamped = true;
    }
    if (r->y - half >= mapHeight) {
        r->y = mapHeight + half - 1;
        clamped = true;
    }
    if (clamped && r->state == ActorThrown) {
        Fling(r);
        r->timer = 48;
    }
}

void DismissAllActors() {
    for (ActorRecord& a : ActorPool) {
        if (a.state < ActorResting || a.state > 4) continue;
        a.state = ActorTrembling;
        a.age = RandomUpTo(16);
    }
}

bool AnyLiveKind8Actor() {
    if (InvocationFrames > 0) return false;
    for (const ActorRecord& a : ActorPool) {
        if (a.state != ActorFree && a.kind == kCapturableKind) return true;
    }
    return false;
}

void CaptureActorsInRadius(const ActorRecord* center, int radius) {
    if (!center) return;
    for (ActorRecord& a : ActorPool) {
        if (a.state == ActorFree || a.kind != kCapturableKind || a.state == ActorCaptured) continue;
        if (!WithinRadius(a.x, a.y, center->x, center->y, radius)) continue;
        a.state = ActorCaptured;
        a.age = 0;
        a.vx = a.vy = 0;
        if (CompanionRecord.angle < 255) ++CompanionRecord.angle;
    }
}

void SpawnActorsFromMap() {
    const int columns = std::clamp<int>(SizeX, 0, kMapCells);
    const int rows = std::clamp<int>(SizeY, 0, kMapCells);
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
    ++base->spawnCount;
    int kind = base->type;
    if (base->specialEvery != 0 && base->spawnCount % base->specialEvery == 0 &&
        base->specialQuota > 0 && (LapIndex < 7 || liveBases <= 1)) {
        kind = kCapturableKind;
        --base->specialQuota;
    }
    r->kind = static_cast<std::uint8_t>(kind);
    r->speed = ActorSpeedFactor(kind);
    if (type == 0) {
        r->state = ActorEmerging;
        r->age = 0;
        r->timer = 0;
        r->angle = static_cast<std::uint8_t>(58 + RandomUpTo(12));
        SetVelocity(r, r->angle, r->speed);
    } else {
        r->state = ActorFlung;
        r->age = 4;
        r->timer = 64;
        r->angle = static_cast<std::uint8_t>(48 + RandomUpTo(32));
        const int across = RandomUpTo(32);
        r->vx = CosPart(r->angle) * (4.0f + 0.1f * across);
        const int down = RandomUpTo(32);
        r->vy = SinPart(r->angle) * (4.0f + 0.1f * down);
    }
    const int dx = RandomUpTo(8);
    r->x = base->x - 4 + dx;
    const int dy = RandomUpTo(8);
    r->y = base->y - 16 + dy;
    r->special = kOrdinaryActor;
    r->baseLink = static_cast<std::uint8_t>(base->slot);
    if (kind == kCapturableKind) {
        r->flag = 0;
    } else if (MarkedSpawnCounter >= 500) {
        r->flag = 1;
        MarkedSpawnCounter = 0;
    } else {
        r->flag = 0;
        ++MarkedSpawnCounter;
    }
    r->facing = static_cast<std::uint8_t>(RandomUpTo(1));
    r->value = CreatureLife(kind);
    r->owner = static_cast<std::uint16_t>(slot);
}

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
    r->value = 64 * (StageIndex + 8);
    r->age = 0;
    r->link = 0;
    r->owner = static_cast<std::uint16_t>(slot);
    FieldCreatureLive = 1;
    FieldCreatureSlot = static_cast<std::uint8_t>(slot);
    FieldCreatureBase = static_cast<std::uint8_t>(base->slot);
}

void FillGuardian(ActorRecord* r, int slot) {
    const Placement& place = kGuardianPlacement[StageIndex];
    r->state = ActorEmerging;
    r->timer = 0;
    r->special = kGuardianActor;
    r->kind = static_cast<std::uint8_t>(kFirstGuardianKind + StageIndex);
    r->vx = r->vy = 0;
    r->value = 1800 + 100 * StageIndex;
    r->age = 0;
    r->link = 0;
    r->owner = static_cast<std::uint16_t>(slot);
    GuardianSlot = slot;
    r->x = HeroineRecord.x + place.dx;
    r->y = HeroineRecord.y + place.dy;
    TurnTowardHeroine(r);
}

}  // namespace

void SpawnSpecialActor(int type, LiveBase* base) {
    int liveBases = 0;
    for (const LiveBase& b : LiveBases) liveBases += b.state >= 1 && b.state <= 3;
    ActorRecord* r = TakeFreeSlot(ActorPool);
    if (!r) return;
    const int slot = static_cast<int>(r - ActorPool);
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
            if (StageIndex >= 0 && StageIndex < kStageCount) FillGuardian(r, slot);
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

struct SpawnContext {
    ActorRecord& r;
    const ActorRecord& source;
    int param;
    const ActorRecord& guardian;  // a zeroed record when there is none
};

using SpawnRule = void (*)(SpawnContext&);

struct SpawnRow {
    int type;
    bool (*applies)(int param);  // null: every param
    std::uint8_t kind;
    SpawnRule angle;
    SpawnRule velocity;
    SpawnRule position;
    SpawnRule other;
};

int Mod(int a, int b) {
    return a % b;
}
float GuardianSide(const SpawnContext& c) {
    return static_cast<float>(c.guardian.facing);
}

// Angle rules.
void AngleZero(SpawnContext& c) {
    c.r.angle = 0;
}
void AngleAimFromSource(SpawnContext& c) {
    c.r.angle = AimAt(c.source.x, c.source.y, HeroineRecord);
}
void AngleAimFromMuzzle(SpawnContext& c) {
    // The position rule places the shot at the muzzle first; aim from there.
    const float x = c.source.x + (c.source.facing == 0 ? 42.0f : -42.0f);
    c.r.angle = AimAt(x, c.source.y + 26, HeroineRecord);
}
void AngleRing16(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(16 * c.param + SceneFrame);
}
void AngleFan(SpawnContext& c) {
    const int draw = RandomUpTo(2);
    const int spread = draw + 8 * (c.param / 2);
    c.r.angle = static_cast<std::uint8_t>(80 + (c.param % 2 != 0 ? -spread : spread));
}
void AngleGuardianSide(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(128 * c.guardian.facing);
}
void AngleTriple(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(16 * Mod(c.param, 3) - 24);
}
void AngleRingAroundHeroine(SpawnContext& c) {
    const int p = c.param - 10;
    c.r.angle = static_cast<std::uint8_t>(8 * (p % 8) + 64 * (p / 16) + 128 * (p / 8) - 28);
}
void AngleSpiral3(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(85 * Mod(c.param, 3) + SceneFrame / 4);
}
void AngleSpiral4(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(4 * (16 * Mod(c.param, 4) + SceneFrame));
}
void AngleSweep(SpawnContext& c) {
    // The spread comes from the gauge and the frame, not from the generator.
    const std::int64_t u = 37LL * HeroineRecord.value + 143LL * SceneFrame;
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
void AngleTurned51(SpawnContext& c) {
    c.r.angle = static_cast<std::uint8_t>(51 * c.param + c.source.angle);
}
void AngleAcrossHeroine(SpawnContext& c) {
    const int toward = DirectionTo(TruncToInt(c.source.x), TruncToInt(c.source.y),
                                   TruncToInt(HeroineRecord.x), TruncToInt(HeroineRecord.y));
    c.r.angle = static_cast<std::uint8_t>(65 - 128 * c.param - toward);
}
void AngleBack(SpawnContext& c) {
    c.r.angle = 128;
}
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
    c.r.vx = -2.0f * CosPart(c.r.angle);
    c.r.vy = 0;
}
void VelocityTriple(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, static_cast<float>(8 + 3 * c.param));
    if (c.guardian.facing == 1) c.r.vx = -c.r.vx;
}
void VelocitySpiral3(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, 8 + 0.1f * (c.guardian.age - 50));
}
void VelocitySpiral4(SpawnContext& c) {
    SetVelocity(&c.r, c.r.angle, 6 + 0.15f * (c.guardian.age - 50));
    c.r.vx += c.guardian.facing == 1 ? -1.5f : 1.5f;
    c.r.vy -= 2.5f;
}
void VelocityDrift(SpawnContext& c) {
    const int m = Mod(c.param, 100);
    SetVelocity(&c.r, SceneFrame + 8 * m, 1.5f);
}
void VelocityBeam(SpawnContext& c) {
    c.r.vx = c.guardian.facing == 1 ? -12.0f : 12.0f;
    c.r.vy = 0;
}
void VelocityArc(SpawnContext& c) {
    c.r.speed = 6 + 0.5f * c.param;
    c.r.vx = 0.5f * CosPart(c.r.angle) * c.r.speed;
    c.r.vy = SinPart(c.r.angle) * c.r.speed;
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
void AroundHeroine(SpawnContext& c) {
    const int p = c.param - 10;
    const float d = 1 + static_cast<float>((p / 16) % 2) + 0.5f * static_cast<float>(p / 32);
    c.r.x = HeroineRecord.x - d * 128 * CosPart(c.r.angle);
    c.r.y = HeroineRecord.y - d * 128 * SinPart(c.r.angle);
}
void AheadTwice(SpawnContext& c) {
    c.r.x = c.source.x + 2 * c.r.vx;
    c.r.y = c.source.y + 2 * c.r.vy;
}
void AheadOnce(SpawnContext& c) {
    c.r.x = c.source.x + c.r.vx;
    c.r.y = c.source.y + c.r.vy;
}
void AtSweepStart(SpawnContext& c) {
    const std::int64_t u = 37LL * HeroineRecord.value + 143LL * SceneFrame;
    const float f = GuardianSide(c);
    c.r.x = c.source.x - 600 + 1200 * f;
    c.r.y = c.source.y - 32 + static_cast<float>(u % 128) + 32.0f * Mod(c.param, 10);
}
void OnCircle160(SpawnContext& c) {
    c.r.x = c.source.x + 160 * CosPart(c.r.angle);
    c.r.y = c.source.y + 160 * SinPart(c.r.angle);
}
void AtBeamStart(SpawnContext& c) {
    c.r.x = c.source.x + 24 - 48 * GuardianSide(c);
    c.r.y = c.source.y;
}

// Other fields.
void NoOther(SpawnContext&) {}
void Life99(SpawnContext& c) {
    c.r.value = 99;
}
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
void SlideOther(SpawnContext& c) {
    c.r.link = static_cast<std::uint16_t>(c.param / 10);
    c.r.speed = -2;
    c.r.value = 20;
}
void TripleOther(SpawnContext& c) {
    c.r.link = 0;
    c.r.speed = static_cast<float>(8 + 3 * c.param);
    c.r.value = 20;
}
void RingOther(SpawnContext& c) {
    c.r.link = 1;
    c.r.speed = static_cast<float>(((c.param - 10) / 16) % 2);
}
void LinkZero(SpawnContext& c) {
    c.r.link = 0;
}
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
void DriftOther(SpawnContext& c) {
    const int m = Mod(c.param, 100);
    c.r.angle = static_cast<std::uint8_t>(c.param / 100);
    c.r.state = m < 16 ? ActorResting : ActorEmerging;
    c.r.link = static_cast<std::uint16_t>(m % 16);
    c.r.speed = 1.5f;
}
void ChildOther(SpawnContext& c) {
    c.r.link = static_cast<std::uint16_t>(TruncToInt(c.source.speed));
    c.r.speed = 7;
}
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

const SpawnRow* SpawnRowFor(int type, int param) {
    for (const SpawnRow& row : kSpawnRows) {
        if (row.type == type && (!row.applies || row.applies(param))) return &row;
    }
    return nullptr;
}

const ActorRecord kNoRecord{};

}  // namespace

void SpawnActorByType(int type, ActorRecord* source, int param) {
    if (!source) return;
    ActorRecord* r = TakeFreeSlot(ActorPool);
    if (!r) return;
    const SpawnRow* row = SpawnRowFor(type, param);
    if (!row) return;
    const ActorRecord* guardian = Guardian();
    // The source may be an actor of the pool; read it before the new record is written, in
    // case a caller hands a record that is itself free.
    const ActorRecord from = *source;
    SpawnContext c{*r, from, param, guardian ? *guardian : kNoRecord};
    const int slot = static_cast<int>(r - ActorPool);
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

// ---------------------------------------------------------------------------------------------
// Shared states: flung, held, thrown, captured

namespace {

void Recover(ActorRecord* r) {
    r->state = ActorResting;
    r->speed = ActorSpeedFactor(r->kind);
    r->value = CreatureLife(r->kind);
    r->age = 0;
}

void FlungOrdinary(ActorRecord* r) {
    if (r->age >= 3) {
        r->vy = std::min(r->vy + 0.1f, 6.0f);
        MoveByVelocity(r);
    }
    if (r->age % 30 == 1 && r->value < 5) ++r->value;
    CollideActorWithMap(r);
    if (r->x == static_cast<float>(r->trailX[0])) {
        r->vx = -r->vx;
        if (std::fabs(r->vx) > 6) r->vx *= 0.8f;
        r->facing ^= 1;
    }
    const int recovery = r->kind == 3 ? 300 : 600;
    if (r->age >= recovery) Recover(r);
}

// The field creature and the guardian die over 128 frames once flung.
void FlungBoss(ActorRecord* r) {
    if (r->special == kGuardianActor && r->age < 2) {
        r->vy = -3.0f;
        const int draw = RandomUpTo(12);
        const float away = 0.1f * draw;
        r->vx = HeroineRecord.x - r->x > 0 ? -away : away;
    }
    r->vy = std::clamp(r->vy + 0.05f, -3.0f, 3.0f);
    MoveByVelocity(r);
    if (r->age % 6 == 1) {
        ActorRecord spot = *r;
        const int dx = RandomUpTo(160);
        spot.x += static_cast<float>(dx - 80);
        const int dy = RandomUpTo(160);
        spot.y += static_cast<float>(dy - 72);
        SpawnEffect0(spot);
        SpawnEffect1Burst(spot, 0);
        PlaySoundEffect(kSoundEdead, 1);
        RequestScreenShake(8);
    }
    if (r->age == 48 || r->age == 80 || r->age == 96) SpawnFollowEffect(*r, 0);
    if (r->age <= 128) return;
    r->state = ActorFree;
    FieldCreatureLive = 0;
    SpawnCameraEffect(32);
    ActorRecord spot{};
    spot.x = r->x;
    spot.y = r->y + 8;
    SpawnEffect10B(spot);
    PlaySoundEffect(kSoundMiso, 1);
    PlaySoundHandle(SoundEffectHandles[kSoundEdead], 1, 1);
    PlaySoundHandle(SoundEffectHandles[kSoundEdead], 1, 1);
    RequestScreenShake(48);
    StartScreenFlash(16, 16);
    if (r->special != kGuardianActor) return;
    LastLapState = -1;
    if (StageIndex != 7) return;
    for (const LiveBase& b : LiveBases) {
        if (b.state == 6) return;
    }
    UnlockAchievement(17);
}

// The throw's angle by the player's held directions: right wins over left, up over down.
int ThrowAngle(const ActorRecord& holder) {
    bool right = HoldRight[0] > 0;
    bool left = !right && HoldLeft[0] > 0;
    const bool up = HoldUp[0] > 0;
    const bool down = !up && HoldDown[0] > 0;
    if (!right && !left && !up && !down) {
        right = holder.facing == 0;
        left = !right;
    }
    struct Aim {
        int first;
        int spread;
    };
    Aim aim{62, 4};  // up only
    if (right)
        aim = up ? Aim{30, 4} : down ? Aim{222, 4} : Aim{1, 3};
    else if (left)
        aim = up ? Aim{94, 4} : down ? Aim{158, 4} : Aim{124, 3};
    else if (down)
        aim = Aim{190, 4};
    return aim.first + RandomUpTo(aim.spread);
}

void Held(ActorRecord* r) {
    const ActorRecord* shot = PoolSlot(ShotPool, r->link);
    ActorRecord* holder = shot ? HolderOf(*shot) : nullptr;
    if (!holder) {
        Fling(r);
        CollideActorWithMap(r);
        return;
    }
    ScaleVelocityInAgeWindow(r, 1.05f, 0, 16);
    SteerTowardTarget(r, *shot, 1, 999999, 4, 1, 16);
    if (r->age % 96 > 80) {
        r->vx *= 1.045f;
        r->vy *= 1.045f;
    }
    MoveByVelocity(r);
    if (!(holder->state == HeroineGroundAction && holder->kind >= 2)) Fling(r);
    CollideActorWithMap(r);
    if (holder->state != HeroineGroundAction || holder->kind != ActionThrow) return;
    r->state = ActorThrown;
    r->age = 0;
    const int boost = RandomUpTo(16);
    r->speed = 12.0f + 0.1f * boost;
    r->angle = static_cast<std::uint8_t>(ThrowAngle(*holder));
    SetVelocity(r, r->angle, r->speed);
    ActorRecord* bound = TakeFreeSlot(ShotPool);
    if (bound) SpawnShot(bound, r, 3, static_cast<int>(bound - ShotPool));
}

void Thrown(ActorRecord* r) {
    r->vy += 0.07f;
    MoveByVelocity(r);
    CollideActorWithMap(r);
}

void Captured(ActorRecord* r) {
    r->timer = 2;
    if (SquaredDistance64(r->x, r->y, CompanionRecord.x, CompanionRecord.y) < 576) {
        r->vx = r->vy = 0;
    } else {
        r->angle = AimAt(r->x, r->y, CompanionRecord);
        r->speed = std::min(r->speed + 0.2f, 20.0f);
        SetVelocity(r, r->angle, r->speed);
        MoveByVelocity(r);
    }
    if (HeroineRecord.state == HeroineGroundAction && HeroineRecord.kind == ActionFuseCompanion &&
        HeroineRecord.age == 16) {
        r->state = ActorFree;
        return;
    }
    const ActorRecord& c = CompanionRecord;
    const bool keeps = c.state == 4 && (c.kind == 5 || (c.kind == 7 && c.age >= 108));
    if (keeps) return;
    r->state = ActorFlung;
    r->age = 0;
    const int boost = RandomUpTo(32);
    r->speed = 10.0f + 0.1f * boost;
    r->angle = static_cast<std::uint8_t>(16 + RandomUpTo(96));
    SetVelocity(r, r->angle, r->speed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creatures

namespace {

struct Target {
    float x = 0;
    float y = 0;
};

void Rest(ActorRecord* r) {
    const int wait = RandomUpTo(96);
    if (r->age >= wait + 24 || r->kind == 7) {
        r->state = ActorWandering;
        r->angle = static_cast<std::uint8_t>(RandomUpTo(255));
        r->age = 0;
    }
}

void FacingFollowsVelocity(ActorRecord* r) {
    if (r->age % 16 != 1) return;
    if (r->vx > 0.1f)
        r->facing = 0;
    else if (r->vx < -0.1f)
        r->facing = 1;
}

// Where a wandering creature stands against its base's area.
struct AreaTest {
    bool inside;
    bool tooClose;
};

AreaTest TestArea(const ActorRecord& r, const LiveBase* base) {
    if (!base) return {true, false};
    double scale = 1.0;
    if (base->bonus >= 2000)
        scale = 1.5;
    else if (base->bonus >= 1000)
        scale = 1.25;
    const std::int64_t rangeX = static_cast<std::int64_t>(base->rangeX * scale);
    const std::int64_t rangeY = static_cast<std::int64_t>(base->rangeY * scale);
    const float cx = static_cast<float>(base->centreX);
    const float cy = static_cast<float>(base->centreY);
    const std::int64_t d = SquaredDistance64(r.x, r.y, cx, cy);
    switch (base->shape) {
        case BaseCircle:
            return {d <= Square(rangeX), false};
        case BaseBox: {
            const std::int64_t h = rangeX / 2;
            const std::int64_t v = rangeY / 2;
            return {std::fabs(r.x - cx) < 2.0 * h && std::fabs(r.y - cy) < 2.0 * v, false};
        }
        case BaseRing:
            if (d < Square(rangeX)) return {false, true};
            return {d <= Square(rangeY), false};
        default:
            return {true, false};
    }
}

// Kind 7 hops along the ground and turns at walls and the map's edges.
void Hop(ActorRecord* r, Target* t) {
    r->vx = r->vx > 0 ? r->speed : -r->speed;
    r->vy += 0.1f;
    t->y = r->vy;
    t->x = r->vx;
    if (std::fabs(t->y) > 1.0f) t->x = 0;
    const float aheadX = r->x + (r->facing == 0 ? 4.0f : -4.0f);
    const float rightEdge = static_cast<float>(32 * static_cast<std::int64_t>(SizeX) - 132);
    const bool blocked =
        ProbeMapTiles(TruncToInt(aheadX), TruncToInt(r->y), 24, 4, 0, 0) == kProbeSolid ||
        aheadX - 12 < 8 || aheadX + 12 >= rightEdge;
    if (blocked) {
        r->facing ^= 1;
        r->vx = r->facing == 0 ? r->speed : -r->speed;
    }
}

void Wander(ActorRecord* r, Target* t) {
    const AreaTest area = TestArea(*r, OwnBase(*r));
    if (area.inside) {
        r->angle = static_cast<std::uint8_t>(r->angle + RandomUpTo(8) - 4);
    } else {
        const LiveBase& base = *OwnBase(*r);
        ActorRecord centre{};
        centre.x = static_cast<float>(base.centreX);
        centre.y = static_cast<float>(base.centreY);
        r->angle = static_cast<std::uint8_t>(AimAt(r->x, r->y, centre) + (area.tooClose ? 128 : 0));
        r->angle = static_cast<std::uint8_t>(r->angle + RandomUpTo(48) - 24);
    }
    t->x = CosPart(r->angle) * r->speed;
    t->y = SinPart(r->angle) * r->speed;
    if (r->kind == 7) {
        Hop(r, t);
    } else {
        FacingFollowsVelocity(r);
        const int restAt = RandomUpTo(280) + 240;
        if (r->age >= restAt) {
            r->state = ActorResting;
            r->age = 0;
        }
    }
    const bool notices =
        WithinRadius(r->x, r->y, HeroineRecord.x, HeroineRecord.y, SensesOf(r->kind).notice);
    if (notices && (r->kind != 7 || r->vy <= 0.2f) && !PlayFrozen()) {
        r->state = ActorChasing;
        r->age = 0;
        if (r->kind == 2) ResetOwnedActors(r->baseLink);
    }
}

void Chase(ActorRecord* r, Target* t) {
    const CreatureSenses& senses = SensesOf(r->kind);
    if (r->kind == 5 && r->age % 300 == 48) SpawnActorByType(0, r, 0);
    if (r->kind >= kFieldCreatureKind && r->age % 600 == 248) SpawnActorByType(1, r, 0);
    const bool sees = WithinRadius(r->x, r->y, HeroineRecord.x, HeroineRecord.y, senses.chase);
    if (sees) {
        const bool keepsCourse = (r->kind == 6 || r->kind == 7) && r->age >= 2;
        if (!keepsCourse) {
            r->angle = AimAt(r->x, r->y, HeroineRecord);
            r->angle = static_cast<std::uint8_t>(r->angle + RandomUpTo(24) - 12);
        }
        t->x = CosPart(r->angle) * r->speed;
        t->y = SinPart(r->angle) * r->speed;
        if (r->kind == 6) {
            t->x *= 4;
            t->y *= 4;
            if (r->age < 151 && !PlayFrozen()) {
                if (r->age >= 49) *t = Target{};
            } else {
                r->state = ActorResting;
                r->age = 0;
            }
        } else if (r->kind == 7) {
            if (r->age < 2) {
                r->vx = 2 * t->x;
                r->vy = HeroineRecord.y < r->y ? -3.0f : -0.5f;
            }
            r->vy += 0.1f;
            t->y = r->vy;
            t->x = r->vx;
            if (std::fabs(t->y) > 4.0f) t->x = 0;
        }
    }
    const bool lost = (senses.chase != kForever && !sees) || PlayFrozen();
    if (lost && (r->kind != 2 || r->age > 239)) {
        r->state = ActorResting;
        r->age = 0;
    }
}

void Emerge(ActorRecord* r, Target* t) {
    if (r->age == 1) {
        const int boost = RandomUpTo(16);
        SetVelocity(r, r->angle, 5.0f + 0.2f * boost);
    }
    r->vy = std::min(r->vy + 0.3f, 0.0f);
    t->x = r->vx;
    t->y = r->vy;
    if (r->age == 72) {
        r->state = ActorResting;
        r->age = 0;
    }
}

void Tremble(ActorRecord* r) {
    r->vx = r->vy = 0;
    if (r->age % 8 == 0)
        r->y += 1;
    else if (r->age % 8 == 4)
        r->y -= 1;
}

void UpdateCreature(ActorRecord* r) {
    Target t;
    switch (r->state) {
        case ActorResting:
            Rest(r);
            break;
        case ActorWandering:
            Wander(r, &t);
            break;
        case ActorChasing:
            Chase(r, &t);
            break;
        case ActorEmerging:
            Emerge(r, &t);
            break;
        case ActorTrembling:
            Tremble(r);
            break;
        case 4:
            break;
        default:
            return;
    }
    r->vx = static_cast<float>(WeightedMean(r->vx, t.x, 4, 1));
    r->vy = static_cast<float>(WeightedMean(r->vy, t.y, 4, 1));
    MoveByVelocity(r);
    FacingFollowsVelocity(r);
    CollideActorWithMap(r);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Enemy shots and the hazard: one rule per kind and phase (state 1 and state 5). A phase's rule
// runs, then its ending applies once `age` is past the phase's last age; a state the kind does
// not name frees the record.

namespace {

enum class ShotEnd : std::uint8_t { None, Free, SecondPhase, Burst, Blast };

struct ShotPhase {
    void (*step)(ActorRecord&);
    std::int32_t lastAge;  // the ending applies once `age` is above it
    ShotEnd end;
};

struct ShotRule {
    std::uint8_t kind;
    ShotPhase first;   // state 1
    ShotPhase second;  // state 5
};

void Burst(ActorRecord& r) {
    r.state = ActorFree;
    const int angle = RandomUpTo(255);
    SpawnEffect(r.x, r.y, 34, 32, angle, 0);
    RequestScreenShake(8);
}

void Blast(ActorRecord& r) {
    RequestScreenShake(8);
    SpawnActorByType(6, &r, 0);
    PlaySoundEffect(kSoundEshot2, 1);
    r.state = ActorFree;
}

void Scale(ActorRecord& r, float factor) {
    r.vx *= factor;
    r.vy *= factor;
}
void ZeroSmall(float* v, float limit) {
    if (std::fabs(*v) < limit) *v = 0;
}
void PointAtHeroine(ActorRecord& r) {
    r.angle = AimAt(r.x, r.y, HeroineRecord);
}
// Shots that live and die by the table alone.
void Idle(ActorRecord&) {}
void Move(ActorRecord& r) {
    MoveByVelocity(&r);
}

void Kind11First(ActorRecord& r) {
    if (r.age >= 4 && r.age <= 19) Scale(r, 0.9f);
    MoveByVelocity(&r);
}

void Kind12First(ActorRecord& r) {
    if (r.age < 8) Scale(r, 0.85f);
    SteerTowardTargetWeighted(&r, HeroineRecord, 16, 210, 12, 1, 16);
    SetVelocity(&r, r.angle, r.speed);
    MoveByVelocity(&r);
}

void Kind13First(ActorRecord& r) {
    if (r.link != 0) {
        if (r.age < 60) {
            r.vx += CosPart(r.angle) * 0.2f;
            r.vy += SinPart(r.angle) * 0.2f;
        }
        MoveByVelocity(&r);
        if (r.age >= 120) r.state = ActorFree;
        return;
    }
    Scale(r, 0.95f);
    ZeroSmall(&r.vx, 0.5f);
    ZeroSmall(&r.vy, 0.5f);
    MoveByVelocity(&r);
    if (r.age > 480) Blast(r);
}

void Kind15First(ActorRecord& r) {
    if (r.link == 0) {
        if (r.age < 64) {
            Scale(r, 0.92f);
            ZeroSmall(&r.vx, 0.3f);
            ZeroSmall(&r.vy, 0.3f);
        } else if (r.age < 80) {
            r.angle = static_cast<std::uint8_t>(r.angle + 32);
        } else if (r.age == 80) {
            PointAtHeroine(r);
            SetVelocity(&r, r.angle, 7);
        }
    } else if (r.age == (r.speed == 0 ? 64 : 112)) {
        SetVelocity(&r, r.angle, 8);
    }
    MoveByVelocity(&r);
}

void Kind16First(ActorRecord& r) {
    if (r.age < 48)
        Scale(r, 0.93f);
    else
        r.vy += 0.15f;
    MoveByVelocity(&r);
}

// Kind 17 turns by one step a frame, clockwise (falling angle) when facing right.
void TurnAndMove(ActorRecord& r) {
    r.angle = static_cast<std::uint8_t>(r.angle + (r.facing == 0 ? -1 : 1));
    SetVelocity(&r, r.angle, r.speed);
    MoveByVelocity(&r);
}
void Kind17First(ActorRecord& r) {
    if (r.age == 60) PlaySoundEffect(kSoundEshot2, 1);
    if (r.age <= 60) return;
    TurnAndMove(r);
    if (r.age % 2 == 1) SpawnEffect(r.x, r.y, 36, 16, (r.age / 2) % 6, 0);
}
void Kind17Second(ActorRecord& r) {
    TurnAndMove(r);
    if (r.age % 6 == 1) SpawnEffect(r.x, r.y, 36, 16, (r.age / 6) % 6, 0);
}

void Kind18First(ActorRecord& r) {
    if (r.age < 56)
        Scale(r, 0.97f);
    else if (r.age >= 128)
        Scale(r, 1.03f);
    MoveByVelocity(&r);
}

// A guardian that is gone counts as one that no longer lives.
bool GuardianDown() {
    const ActorRecord* g = Guardian();
    return !g || g->state >= ActorFlung;
}

void Kind19First(ActorRecord& r) {
    if (GuardianDown()) {
        r.state = ActorFree;
        return;
    }
    if (r.age <= 4) return;
    if (r.link == 0) {
        r.state = ActorFree;
        return;
    }
    --r.link;
    r.angle = static_cast<std::uint8_t>(r.angle + 64);
    r.state = ActorEmerging;
    r.age = 0;
    Guardian()->age = 90;
}
void Kind19Second(ActorRecord& r) {
    if (r.age < 64) {
        r.vx = (HeroineRecord.x - r.x) / 16;
        r.vy = (HeroineRecord.y - r.y) / 16;
    } else if (r.age <= 95) {
        Scale(r, 0.94f);
    }
    MoveByVelocity(&r);
    if (r.age <= 95) return;
    r.state = ActorResting;
    r.age = 0;
    SpawnEffect(r.x, r.y, 37, 24, r.angle, 0);
    StartScreenFlash(4, 4);
    PlaySoundEffect(kSoundEshot3, 1);
}

void Kind20Any(ActorRecord& r) {
    if (r.age % 64 == 4 * static_cast<int>(r.link)) {
        r.state = r.state == ActorResting ? ActorEmerging : ActorResting;
    }
    MoveByVelocity(&r);
}

void Kind21First(ActorRecord& r) {
    if (r.age < 30) {
        r.speed *= 0.97f;
        SetVelocity(&r, r.angle, r.speed);
    } else if (r.age < 120) {
        if (r.age % 2 == 1) {
            r.angle = static_cast<std::uint8_t>(r.angle + (r.link == 1 ? 1 : -1));
            SetVelocity(&r, r.angle, r.speed);
        }
    } else if (r.age < 150) {
        Scale(r, 1.05f);
    }
    MoveByVelocity(&r);
}
void Kind21Second(ActorRecord& r) {
    if (r.age == 60) PointAtHeroine(r);
    if (r.age >= 60 && r.age <= 99 && r.age % 4 == 0) {
        for (int n = 0; n <= 4; ++n) SpawnActorByType(13, &r, n);
        PlaySoundEffect(kSoundEshot1, 1);
    }
    if (r.age == 180 && r.link != 0) {
        r.age = 60;
        --r.link;
        PointAtHeroine(r);
    }
    if (r.age > 195) {
        r.state = ActorFree;
        return;
    }
    if (r.age < 180 && GuardianDown()) r.age = 181;
}

void Kind23First(ActorRecord& r) {
    r.vy = std::min(r.vy + 0.1f, 7.0f);
    MoveByVelocity(&r);
    if (r.vy > 0 && r.y >= 1792) {
        r.y = 1792;
        const int draw = RandomUpTo(9);
        r.vy = -(1.2f + 0.01f * draw) * r.vy;
    }
    if (r.vx < 0 && r.x <= 768) {
        r.x = 768;
        r.vx = -r.vx;
    } else if (r.vx > 0 && r.x >= 1504) {
        r.x = 1504;
        r.vx = -r.vx;
    }
}

constexpr std::int32_t kNever = 0x7FFFFFFF;
constexpr ShotPhase kNoPhase = {nullptr, 0, ShotEnd::Free};

constexpr ShotRule kShotRules[] = {
    {9, {Move, 48, ShotEnd::Free}, kNoPhase},
    {10, {Move, 128, ShotEnd::Free}, kNoPhase},
    {11, {Kind11First, 64, ShotEnd::SecondPhase}, {Idle, 8, ShotEnd::Free}},
    {12, {Kind12First, 210, ShotEnd::Burst}, {Idle, -1, ShotEnd::Burst}},
    {13, {Kind13First, kNever, ShotEnd::None}, {Idle, -1, ShotEnd::Blast}},
    {14, {Idle, 48, ShotEnd::SecondPhase}, {Idle, 8, ShotEnd::Free}},
    {15, {Kind15First, 240, ShotEnd::Free}, kNoPhase},
    {16, {Kind16First, 210, ShotEnd::Free}, kNoPhase},
    {17, {Kind17First, 210, ShotEnd::Free}, {Kind17Second, 150, ShotEnd::Free}},
    {18, {Kind18First, 240, ShotEnd::Free}, kNoPhase},
    {19, {Kind19First, kNever, ShotEnd::None}, {Kind19Second, kNever, ShotEnd::None}},
    {20, {Kind20Any, 360, ShotEnd::Free}, {Kind20Any, 360, ShotEnd::Free}},
    {21, {Kind21First, 180, ShotEnd::Free}, {Kind21Second, kNever, ShotEnd::None}},
    {22, {Move, 48, ShotEnd::Free}, kNoPhase},
    {23, {Kind23First, 720, ShotEnd::SecondPhase}, {Idle, 12, ShotEnd::Free}},
    {24, {Idle, kNever, ShotEnd::None}, {Idle, kNever, ShotEnd::None}},
    {25, {Idle, kNever, ShotEnd::None}, {Idle, kNever, ShotEnd::None}},
};

constexpr int kFirstShotKind = 9;

void EndPhase(ActorRecord& r, ShotEnd end) {
    switch (end) {
        case ShotEnd::None:
            return;
        case ShotEnd::Free:
            r.state = ActorFree;
            return;
        case ShotEnd::SecondPhase:
            r.state = ActorEmerging;
            r.age = 0;
            return;
        case ShotEnd::Burst:
            Burst(r);
            return;
        case ShotEnd::Blast:
            Blast(r);
            return;
    }
}

void UpdateShot(ActorRecord& r) {
    const ShotRule& rule = kShotRules[r.kind - kFirstShotKind];
    // A kind-12 shot that hit the heroine was set to state 2: it bursts now.
    if (r.kind == 12 && r.state == 2) {
        Burst(r);
        return;
    }
    const ShotPhase* phase = r.state == ActorResting    ? &rule.first
                             : r.state == ActorEmerging ? &rule.second
                                                        : nullptr;
    if (!phase || !phase->step) {
        r.state = ActorFree;
        return;
    }
    const std::uint8_t state = r.state;
    phase->step(r);
    if (r.state == state && r.age > phase->lastAge) EndPhase(r, phase->end);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hurting the heroine

namespace {

struct HalfBox {
    int width;
    int height;
};

HalfBox HurtBox(const ActorRecord& r) {
    switch (r.kind) {
        case 14:
            return {22, 22};
        case 15:
        case 18:
        case 22:
            return {4, 4};
        case 17:
            return {36, 36};
        case 19:
            return r.angle == 0 ? HalfBox{120, 68} : HalfBox{68, 120};
        case 20:
        case 23:
            return {24, 24};
        default:
            return {8, 8};
    }
}

void HurtHeroine(ActorRecord* r) {
    if (r->state == ActorFree || r->state > 4) return;
    if (StageClearCounter > 0 || SceneId != SceneStage || PlayFrozen()) return;
    ActorRecord& h = HeroineRecord;
    if (h.timer != 0 || GraceFrames != 0) return;
    if (h.state == HeroineKnockback || h.state == HeroineDefeat) return;
    bool contact;
    if (r->special == kFieldCreature) {
        contact = WithinRadius(r->x, r->y, h.x, h.y, 90);
    } else {
        const HalfBox box = HurtBox(*r);
        contact = BoxesOverlap(r->x, r->y, h.x, h.y, box.width, box.height, kHeroineHalfWidth,
                               kHeroineHalfHeight);
    }
    if (!contact) return;
    h.age = 0;
    h.flag = 1;
    h.vy = -5.0f;
    HurtThisStage = 1;
    h.vx = r->x >= h.x ? -3.0f : 3.0f;
    if (h.value < 100 || ProgressData.baseBonusSwitch == 1) {
        h.value = 0;
        h.state = HeroineDefeat;
        h.vx = 0;
        h.vy = -8.0f;
        HitStopFrames = 48;
        RequestScreenShake(16);
        StopSoundHandle(BgmHandle);
        PlaySoundEffect(kSoundFue, 1);
    } else {
        const int stage = std::clamp(StageIndex, 0, kStageCount - 1);
        h.value = TruncToInt32(h.value * kHurtGaugeFactor[stage]);
        h.state = HeroineKnockback;
    }
    if (r->kind == 12) r->state = 2;
    PlaySoundHandle(SoundEffectHandles[kSoundDmg], 1, 1);
}

// Kind 13 cannot be held, thrown or flung: it blows up at once. True when the frame ends.
bool ExplodesAtOnce(ActorRecord* r) {
    if (r->kind != 13 || r->state < ActorFlung || r->state > ActorThrown) return false;
    if (r->state == ActorHeld && HeroineRecord.cooldown > 0) --HeroineRecord.cooldown;
    RequestScreenShake(8);
    SpawnActorByType(6, r, 0);
    r->state = ActorFree;
    return true;
}

// Step 4 of the frame; true when the frame ends there.
bool Behave(ActorRecord* r) {
    if (ExplodesAtOnce(r)) return true;
    switch (r->state) {
        case ActorFlung:
            if (r->special == kOrdinaryActor)
                FlungOrdinary(r);
            else
                FlungBoss(r);
            return false;
        case ActorHeld:
            Held(r);
            return false;
        case ActorThrown:
            Thrown(r);
            return false;
        case ActorCaptured:
            Captured(r);
            return false;
        default:
            break;
    }
    const int kind = r->kind;
    if (IsCreatureKind(kind)) {
        UpdateCreature(r);
    } else if (kind >= kFirstShotKind && kind <= 25) {
        UpdateShot(*r);
    } else if (kind >= kFirstGuardianKind && kind <= kLastGuardianKind) {
        UpdateGuardian(r);
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The driver

void UpdateActor(ActorRecord* r, int) {
    ShiftTrail(r);
    if (StageClearCounter > 0 && r->kind == kCapturableKind) {
        r->state = ActorFree;
        SpawnEffect1Burst(*r, 2);
    }
    if (r->cooldown > 0) {
        --r->cooldown;
    } else {
        if (Behave(r)) return;
        ++r->age;
    }
    if (r->timer > 0) --r->timer;
    HurtHeroine(r);
}

void UpdateActors() {
    for (int slot = 0; slot < kActorCount; ++slot) {
        if (ActorPool[slot].state != ActorFree) UpdateActor(&ActorPool[slot], slot);
    }
}
