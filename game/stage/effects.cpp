// Effects and background particles: the spawners, each with exactly its random draws in order,
// and the per-frame update with its table of kind rules.
#include "game/stage/effects.h"

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"
#include "game/stage/shots.h"
#include "game/stage/stage_map.h"

namespace {

// Particles start at this life less 32 per layer and lose one a frame; layer 0 lives 600 frames,
// layer 2 lives 536.
constexpr int kParticleLife = 600;
constexpr int kParticleLayerStep = 32;

// Each call consumes exactly one draw from the shared sequence, narrowed to a byte angle.
std::uint8_t RandomAngle() {
    return static_cast<std::uint8_t>(RandomUpTo(255));
}

// A taken slot, live, with the kind, life and position; every other field as the slot left it
// unless the caller sets it.
ActorRecord* TakeEffect(int kind, int life, float x, float y) {
    // A full pool returns null before any field is written, and the spawners below check it before
    // their first draw, so a refused spawn leaves the random sequence untouched.
    ActorRecord* e = TakeFreeSlot(StagePools.EffectPool);
    if (!e) return nullptr;
    e->state = 1;
    e->kind = static_cast<std::uint8_t>(kind);
    e->age = life;
    e->x = x;
    e->y = y;
    // Velocity starts at zero; spawners that move the effect set it afterwards.
    e->vx = 0;
    e->vy = 0;
    return e;
}

// The plain family: a random angle drawn right after the slot is taken.
void SpawnPlain(int kind, int life, float x, float y) {
    ActorRecord* e = TakeEffect(kind, life, x, y);
    if (!e) return;
    e->angle = RandomAngle();
}

// Fixed life 16 and speed 3 with no random draw; the sprite angle sits 64 units past the direction
// of motion, so a = 0 stores angle 192 and moves along angle 128.
void SpawnAngled(int kind, float x, float y, int a) {
    ActorRecord* e = TakeEffect(kind, 16, x, y);
    if (!e) return;
    e->angle = static_cast<std::uint8_t>(a + 192);
    e->vx = CosOf(a + 128) * 3.0f;
    e->vy = SinOf(a + 128) * 3.0f;
}

// Strong sparks of kinds 6 and 7 pick their frame by the base's bonus level.
std::int16_t SparkFrame(const LiveBase& base, bool strong, int top, int middle, int plain) {
    // Both checks need strong, so a weak spark takes the plain frame at any bonus, while a strong
    // one at bonus 1500 takes the middle frame.
    if (strong && base.bonus >= 2000) return static_cast<std::int16_t>(top);
    if (strong && base.bonus >= 1000) return static_cast<std::int16_t>(middle);
    return static_cast<std::int16_t>(plain);
}

// Two kind-11 pieces half a turn apart (phase and phase + 128, kept to a byte) whose SinOf offsets
// mirror each other about x; no random draw. A refused slot stops the loop, so the second piece
// can be missing, and value is copied only when a pointer is given.
void SpawnPair(float x, float y, int phase, float vy, const int* value) {
    for (int piece = 0; piece < 2; ++piece) {
        const int a = (phase + 128 * piece) & 0xFF;
        ActorRecord* e = TakeEffect(11, 42, x + SinOf(a) * 56.0f, y);
        if (!e) return;
        e->angle = static_cast<std::uint8_t>(a);
        e->vy = vy;
        if (value) e->value = *value;
    }
}

// Six draws in this order: angle, x speed, y speed, x, y, value. Each axis speed is 0.5 plus draw
// / 100 before the angle's cosine or sine scales it.
template <bool kTitle>
void SpawnParticle(int cell, int layer) {
    ActorRecord* p = TakeFreeSlot(StagePools.BackgroundParticlePool);
    if (!p) return;
    // The title angle can be negative; the byte cast wraps it, so -56 is stored as 200.
    const int angle = kTitle ? RandomUpTo(42) - 56 : RandomUpTo(255);
    p->angle = static_cast<std::uint8_t>(angle);
    const int speedX = RandomUpTo(32);
    p->vx = static_cast<float>(CosOf(p->angle) * (speedX * 0.01 + 0.5));
    const int speedY = RandomUpTo(32);
    p->vy = static_cast<float>(SinOf(p->angle) * (speedY * 0.01 + 0.5));
    if constexpr (kTitle) {
        const int x = RandomUpTo(240);
        // Cells 0 to 3 pick a column by cell / 2 and a row by cell % 2; on the title, cell 3
        // places x at draw + 200 and y at draw + 160.
        p->x = static_cast<float>(x + 320 * (cell / 2) - 120);
        const int y = RandomUpTo(480);
        p->y = static_cast<float>(y + 160 * (cell % 2));
    } else {
        const int x = RandomUpTo(960);
        // On a stage each cell is a 960 by 480 block, so cell 3 starts at (960, 480).
        p->x = static_cast<float>(x + 960 * (cell / 2));
        const int y = RandomUpTo(480);
        p->y = static_cast<float>(y + 480 * (cell % 2));
    }
    p->kind = kTitle ? 1 : 0;
    p->age = kParticleLife - kParticleLayerStep * layer;
    const int value = kTitle ? RandomUpTo(64) : RandomUpTo(128);
    p->value = (kTitle ? 24 : 64) + value;
    // cooldown keeps the starting life after age begins counting down.
    p->cooldown = static_cast<std::int16_t>(p->age);
    // Marked live only after every field is filled.
    p->state = 1;
}

// ---------------------------------------------------------------------------------------------
// Kind rules of the update, run before the effect moves; false when the effect is freed.

using KindRule = bool (*)(ActorRecord&);

bool NoRule(ActorRecord&) {
    return true;
}
// At 0.85 a frame a speed of 3 falls to 2.55, then about 2.17.
bool DampBoth(ActorRecord& e) {
    e.vx = static_cast<float>(e.vx * 0.85);
    e.vy = static_cast<float>(e.vy * 0.85);
    return true;
}
// Only vertical speed decays; a kind-5 number launched at -3 rises about 17 pixels in all, the sum
// 3 x 0.85 / 0.15, since the damping comes before each move.
bool DampRise(ActorRecord& e) {
    e.vy = static_cast<float>(e.vy * 0.85);
    return true;
}
// Two draws every frame while a kind-7 effect lives, whatever they give: the first may add an
// upward 0.01, the second nudges vx by (draw - 1) x 0.02.
bool DriftSpark(ActorRecord& e) {
    if (RandomUpTo(3) < 3) e.vy = static_cast<float>(e.vy - 0.01);
    const int wobble = RandomUpTo(2);
    e.vx = static_cast<float>(e.vx + (wobble - 1) * 0.02);
    return true;
}
// Pinned to the camera; its velocity stays zero as spawned, so the later move adds nothing.
bool FollowCamera(ActorRecord& e) {
    e.x = StageState.StageCamera.CameraX;
    e.y = StageState.StageCamera.CameraY;
    return true;
}
// value holds an actor slot; the effect is freed, without moving, once that slot is empty or not
// found.
bool FollowActor(ActorRecord& e) {
    const ActorRecord* actor = PoolSlot(StagePools.ActorPool, e.value);
    if (!actor || actor->state == 0) return false;
    e.x = actor->x;
    e.y = actor->y + 8;
    return true;
}
// age is tested before this frame's decrement, so a life-16 wing effect spawns its replacement
// halfway through while air-stop lasts.
bool RenewWings(ActorRecord& e) {
    if (StageState.HeroineSide.AirStopMode > 0 && e.age == 8)
        SpawnEffect14(StagePools.HeroineRecord, 0);
    return true;
}
// link holds a shot slot; a kind-16 marker may live 600 frames but goes as soon as its shot does.
bool FollowShot(ActorRecord& e) {
    const ActorRecord* shot = PoolSlot(StagePools.ShotPool, e.link);
    if (!shot || shot->state == 0) return false;
    e.x = shot->x;
    e.y = shot->y;
    return true;
}
// One draw a frame; horizontal speed bleeds off at 0.95.
bool FallingSpark(ActorRecord& e) {
    if (RandomUpTo(3) < 3) e.vy = static_cast<float>(e.vy - 0.01);
    e.vx = static_cast<float>(e.vx * 0.95);
    return true;
}
// Kind 23 stays only while the companion's age is 820 or less, and never changes its own motion.
bool RitualSpark(ActorRecord&) {
    return StagePools.CompanionRecord.age <= 820;
}
// Kinds 24 and 25 go once their base has reached the top bonus and the effect's angle is 0;
// a slot outside the table is a base that never does.
bool BaseReleased(const ActorRecord& e) {
    // speed carries the base slot as a float, truncated here.
    const long long slot = TruncToInt(e.speed);
    if (slot < 0 || slot >= kLiveBaseCount) return false;
    return StagePools.LiveBases[slot].bonus >= 2000 && e.angle == 0;
}
bool Release24(ActorRecord& e) {
    if (BaseReleased(e)) return false;
    e.vx = 0;
    e.vy = 0;
    return true;
}
bool Release25(ActorRecord& e) {
    if (BaseReleased(e)) return false;
    // age counts down, so vy is held at -8 while 63 or more frames remain and is damped only after
    // that.
    if (e.age >= 63) {
        e.vx = 0;
        e.vy = -8.0f;
    } else {
        e.vy = static_cast<float>(e.vy * 0.9);
    }
    return true;
}
bool Ring(ActorRecord& e) {
    // Spin slows as life runs out: age 40 turns 6 units a frame, age 7 turns 1. Direction comes
    // from the parity of speed x 10 truncated: 1.1 gives 11, odd, so the angle grows.
    const int step = e.age / 8 + 1;
    const bool odd = (TruncToInt(static_cast<float>(e.speed * 10.0)) & 1) != 0;
    e.angle = static_cast<std::uint8_t>(odd ? e.angle + step : e.angle - step);
    e.vx = static_cast<float>(e.vx * 0.92);
    e.vy = static_cast<float>(e.vy * 0.92);
    return true;
}
// Freed once the heroine's fuse action is past 16 frames, or the companion is in state 4 with kind
// 7 and age below 108.
bool FusionMarker(ActorRecord&) {
    const ActorRecord& h = StagePools.HeroineRecord;
    const ActorRecord& c = StagePools.CompanionRecord;
    const bool fusing = (h.state == HeroineGroundAction || h.state == HeroineAirAction) &&
                        h.kind == ActionFuseCompanion && h.age > 16;
    const bool failed = c.state == 4 && c.kind == 7 && c.age < 108;
    return !fusing && !failed;
}
bool TileShard(ActorRecord& e) {
    e.vy = static_cast<float>(e.vy + 0.4);
    e.vx = static_cast<float>(e.vx * 0.99);
    // facing 0 spins +4 a frame and facing 1 spins -4, wrapped to a byte; vy gains 0.4 a frame as
    // gravity.
    e.angle = static_cast<std::uint8_t>(e.angle + 4 - 8 * e.facing);
    return true;
}
bool FollowCompanion(ActorRecord& e) {
    e.x = StagePools.CompanionRecord.x;
    e.y = StagePools.CompanionRecord.y - 10;
    return true;
}
// Unlike the actor follower, a missing guardian does not free the effect; it keeps its own
// velocity, and the guardian's state is not checked.
bool FollowGuardian(ActorRecord& e) {
    const ActorRecord* guardian = PoolSlot(StagePools.ActorPool, StageState.ActorSide.GuardianSlot);
    if (!guardian) return true;
    e.x = guardian->x;
    e.y = guardian->y - 10;
    return true;
}

// Indexed by kind, so entries must stay in kind order; the update falls back to NoRule for any
// kind of kEffectKinds or more.
constexpr KindRule kKindRules[kEffectKinds] = {
    NoRule,         DampBoth,   NoRule,       NoRule,          NoRule,      // 0-4
    DampRise,       NoRule,     DriftSpark,   FollowCamera,    NoRule,      // 5-9
    NoRule,         NoRule,     FollowActor,  NoRule,          RenewWings,  // 10-14
    NoRule,         FollowShot, NoRule,       NoRule,          DampRise,    // 15-19
    FallingSpark,   NoRule,     NoRule,       RitualSpark,     Release24,   // 20-24
    Release25,      Ring,       FusionMarker, NoRule,          DampRise,    // 25-29
    DampRise,       NoRule,     TileShard,    FollowCompanion, NoRule,      // 30-34
    FollowGuardian, NoRule,     NoRule,       NoRule,          NoRule,      // 35-39
};

}  // namespace

// The plain spawners differ only in kind, life and offset; each makes one angle draw once its slot
// is taken.
void SpawnEffect0(const ActorRecord& rec) {
    SpawnPlain(0, 8, rec.x, rec.y);
}
void SpawnEffect3(const ActorRecord& rec) {
    SpawnPlain(3, 6, rec.x, rec.y);
}
void SpawnEffect4(const ActorRecord& rec) {
    SpawnPlain(4, 16, rec.x, rec.y);
}
void SpawnEffect15(const ActorRecord& rec) {
    SpawnPlain(15, 12, rec.x, rec.y);
}
void SpawnEffect9(const ActorRecord& rec) {
    // Placed 48 left of and 16 below the record.
    SpawnPlain(9, 48, rec.x - 48, rec.y + 16);
}

void SpawnEffect14(const ActorRecord& rec, int b) {
    // No draw: the caller's b becomes the angle, and the effect sits 30 below the record.
    ActorRecord* e = TakeEffect(14, 16, rec.x, rec.y + 30);
    if (e) e->angle = static_cast<std::uint8_t>(b);
}

void SpawnEffect17Angled(const ActorRecord& rec, int a) {
    // facing 0 puts the effect 28 right of the record, facing 1 puts it 28 left.
    SpawnAngled(17, rec.x + 28 - 56 * rec.facing, rec.y - 16, a);
}
void SpawnEffect18Angled(const ActorRecord& rec, int a) {
    SpawnAngled(18, rec.x, rec.y, a);
}

void SpawnEffect10(const LiveBase& base) {
    ActorRecord* e = TakeEffect(10, 48, base.x, base.y);
    if (!e) return;
    e->angle = RandomAngle();
    // value flags a base in state 6.
    e->value = base.state == 6 ? 1 : 0;
}

void SpawnEffect10B(const ActorRecord& rec) {
    ActorRecord* e = TakeEffect(10, 48, rec.x, rec.y);
    if (!e) return;
    e->angle = RandomAngle();
    e->value = 0;
}

void SpawnEffect19(const ActorRecord& rec) {
    ActorRecord* e = TakeEffect(19, 48, rec.x, rec.y - 50);
    if (!e) return;
    e->angle = 0;
    e->vy = -8.0f;
    // link is the companion's baseLink less 2, cut to 16 bits; kind 19 damps its rise, so -8
    // becomes -6.8 after the first frame.
    e->link = static_cast<std::uint16_t>(StagePools.CompanionRecord.baseLink - 2);
}

void SpawnEffect5(float x, float y, int number, int variant) {
    // variant 0 or below gives kind 5; variants 1, 2 and 3 give kinds 29, 30 and 31, and of those
    // only 29 and 30 damp their rise.
    ActorRecord* e = TakeEffect(variant <= 0 ? 5 : 28 + variant, 48, x, y - 16);
    if (!e) return;
    e->angle = 0;
    e->vy = -3.0f;
    e->value = number;
}

void SpawnCameraEffect(int life) {
    ActorRecord* e =
        TakeEffect(8, life, StageState.StageCamera.CameraX, StageState.StageCamera.CameraY);
    if (e) e->angle = 0;
}

void SpawnFollowEffect(const ActorRecord& parent, int variant) {
    const bool longLived = variant == 1;
    // variant 1 makes a kind-27 marker for 420 frames; anything else makes a kind-12 follower for
    // 128 frames that tracks the actor slot stored in value.
    ActorRecord* e = TakeEffect(longLived ? 27 : 12, longLived ? 420 : 128, parent.x, parent.y + 8);
    if (!e) return;
    e->angle = RandomAngle();
    // The angle is drawn before the spread; speed lands at 1.0 plus draw / 100.
    const int spread = RandomUpTo(16);
    e->speed = static_cast<float>(spread * 0.01 + 1.0);
    e->value = parent.owner;
}

void SpawnEffect(float x, float y, int kind, int life, int angle, float speed) {
    ActorRecord* e = TakeEffect(kind, life, x, y);
    if (!e) return;
    e->angle = static_cast<std::uint8_t>(angle);
    e->speed = speed;
    // Speed 0 leaves the effect still, though speed is still stored for rules that read it.
    e->vx = CosOf(angle) * speed;
    e->vy = SinOf(angle) * speed;
}

void SpawnEffect11Pair(const LiveBase& base) {
    const int value = base.state == 3 ? 0 : 1;
    // The pair's phase advances 6 units per scene frame; value is 0 for a base in state 3, else 1.
    SpawnPair(base.x, base.y - 108, 6 * FrameLoop.SceneFrame, 2.5f, &value);
}

void SpawnEffect11PairB(const ActorRecord& rec) {
    // Here the phase follows the record's age, and no value is set.
    SpawnPair(rec.x, rec.y - 128, 6 * rec.age, 2.8f, nullptr);
}

void SpawnEffect1Burst(const ActorRecord& rec, int variant) {
    // variant 1 gives kind 13 for 16 frames alone; other variants give kind 1 for 36 frames, and
    // variant 0 alone adds a kind-2 effect whose angle is the fifth draw.
    ActorRecord* first = TakeEffect(variant == 1 ? 13 : 1, variant == 1 ? 16 : 36, rec.x, rec.y);
    if (!first) return;
    RandomUpTo(43);  // drawn and not kept: its place in the sequence matters
    first->facing = RandomUpTo(1) != 0 ? 1 : 0;
    first->angle = RandomAngle();
    first->value = RandomUpTo(8);
    if (variant == 0) SpawnPlain(2, 16, rec.x, rec.y);
}

void SpawnEffect16Burst(const ActorRecord& shot) {
    // Draw order: the discarded draw, facing, spark angle, then the marker angle only if the
    // marker's slot is taken; spark and marker share the shot's link.
    ActorRecord* spark = TakeEffect(17, 16, shot.x, shot.y);
    if (!spark) return;
    spark->link = shot.link;
    RandomUpTo(43);  // drawn and not kept
    spark->facing = RandomUpTo(1) != 0 ? 1 : 0;
    spark->angle = RandomAngle();
    ActorRecord* marker = TakeEffect(16, 600, shot.x, shot.y);
    if (!marker) return;
    marker->angle = RandomAngle();
    marker->link = shot.link;
}

void SpawnEffect20Burst(const LiveBase& base) {
    // Each piece makes six or seven draws; a refused slot ends the burst and skips the closing
    // kind-21 effect.
    for (int k = 0; k < 4; ++k) {
        ActorRecord* e = TakeEffect(20, 32, base.x, base.y);
        if (!e) return;
        // k picks a quarter turn, so piece 2 aims at 128 plus the draw.
        const int a = RandomUpTo(43) + 64 * k;
        const int pushX = RandomUpTo(16);
        // Speed is 8 plus 0.2 per draw, and vy gets an extra 1.
        e->vx = static_cast<float>(CosOf(a) * (pushX * 0.2 + 8.0));
        const int pushY = RandomUpTo(16);
        e->vy = static_cast<float>(SinOf(a) * (pushY * 0.2 + 8.0) + 1.0);
        e->facing = RandomUpTo(1) != 0 ? 1 : 0;
        e->angle = RandomAngle();
        e->value = RandomUpTo(8);
        // One coin is always tossed; a second only when the first did not give the top frame
        // of a base at level 1000 or more.
        const int first = RandomUpTo(1);
        // Bonus 2500 with a first toss of 0 falls through to the second toss; bonus 500 takes
        // frame 61 with no second toss.
        if (base.bonus >= 2000 && first == 1) {
            e->cooldown = 88;
        } else if (base.bonus >= 1000) {
            const int second = RandomUpTo(1);
            e->cooldown = second == 1 ? 87 : 61;
        } else {
            e->cooldown = 61;
        }
    }
    SpawnPlain(21, 16, base.x, base.y);
}

void SpawnTileBreakEffect(int tileX, int tileY) {
    // Outside the map the shards carry code 0.
    const bool inside = tileX >= 0 && tileX < kMapCells && tileY >= 0 && tileY < kMapCells;
    const std::uint8_t code = inside ? StageMap.Tiles[tileX + kMapCells * tileY] : 0;
    for (int k = 0; k < 4; ++k) {
        // Shard k sits at 24 or 16 in x by k / 2 and in y by k % 2, so k = 0 is at (24, 24) and k
        // = 3 at (16, 16) within the tile.
        ActorRecord* e = TakeEffect(32, 48, static_cast<float>(32 * tileX + 24 - 8 * (k / 2)),
                                    static_cast<float>(32 * tileY + 24 - 8 * (k % 2)));
        if (!e) return;
        e->angle = 0;
        const int spreadX = RandomUpTo(16);
        // Shards 0 and 1 fly right and 2 and 3 left, at 0.5 plus 0.05 per draw; they launch upward
        // at 4 or more and TileShard's gravity brings them down.
        e->vx = static_cast<float>((spreadX * 0.05 + 0.5) * (1 - 2 * (k / 2)));
        const int spreadY = RandomUpTo(16);
        e->vy = static_cast<float>(-4.0 - spreadY * 0.2);
        e->facing = RandomUpTo(1) != 0 ? 1 : 0;
        e->value = code;
    }
    // The centre effect comes only if all four shards found slots.
    SpawnPlain(31, 16, static_cast<float>(32 * tileX + 16), static_cast<float>(32 * tileY + 16));
}

void SpawnEffect6(const LiveBase& base, bool strong) {
    // Taken at the origin and placed after the draws: angle, rise, drift, x offset, y offset,
    // value.
    ActorRecord* e = TakeEffect(6, 32, 0, 0);
    if (!e) return;
    e->angle = RandomAngle();
    const int rise = RandomUpTo(8);
    e->vy = static_cast<float>(-2.0 - rise * 0.2);
    const int drift = RandomUpTo(8);
    e->vx = static_cast<float>(drift * 0.1 - 0.4);
    const int offsetX = RandomUpTo(20);
    e->x = base.x + offsetX - 10;
    const int offsetY = RandomUpTo(4);
    e->y = base.y + offsetY + 18;
    e->value = RandomUpTo(8);
    e->owner = base.slot;
    // Strong sparks leave 1.5 times as fast sideways and 1.25 times upward, scaled after all
    // draws.
    if (strong) {
        e->vx = static_cast<float>(e->vx * 1.5);
        e->vy = static_cast<float>(e->vy * 1.25);
    }
    e->cooldown = SparkFrame(base, strong, 88, 87, 61);
}

void SpawnEffect7(const LiveBase& base, bool strong) {
    ActorRecord* e = TakeEffect(7, 32, 0, 0);
    if (!e) return;
    const int tilt = RandomUpTo(24);
    // The draw less 12 wraps to a byte, so a draw of 0 stores 244.
    e->angle = static_cast<std::uint8_t>(tilt - 12);
    const int rise = RandomUpTo(8);
    e->vy = static_cast<float>(rise * 0.2 - 1.0);
    const int drift = RandomUpTo(12);
    e->vx = static_cast<float>(drift * 0.2 - 1.2);
    const int offsetX = RandomUpTo(12);
    e->x = base.x + offsetX - 6;
    const int offsetY = RandomUpTo(4);
    e->y = base.y + offsetY + 18;
    e->value = RandomUpTo(20);
    e->owner = base.slot;
    if (strong) {
        e->vx = static_cast<float>(e->vx * 1.5);
        e->vy = static_cast<float>(e->vy * 1.25);
    }
    e->cooldown = SparkFrame(base, strong, 90, 89, 64);
}

void SpawnBackgroundParticleA(int cell, int layer) {
    SpawnParticle<true>(cell, layer);
}

void SpawnBackgroundParticleB(int cell, int layer) {
    SpawnParticle<false>(cell, layer);
}

void UpdateEffects() {
    // On the title a particle respawns every 32 frames and the cell cycles 0 to 3, frame 31
    // filling cell 0 and frame 63 cell 1; other scenes respawn every 64 frames.
    if (FrameLoop.SceneId == SceneTitle) {
        if (FrameLoop.SceneFrame % 32 == 31)
            SpawnBackgroundParticleA((FrameLoop.SceneFrame / 32) % 4, 0);
    } else if (FrameLoop.SceneFrame % 64 == 63) {
        SpawnBackgroundParticleB((FrameLoop.SceneFrame / 64) % 4, 0);
    }
    // Particles have no rules: they move, then age, and are freed at 0.
    for (ActorRecord& p : StagePools.BackgroundParticlePool) {
        if (p.state == 0) continue;
        p.x += p.vx;
        p.y += p.vy;
        p.age -= 1;
        if (p.age <= 0) p.state = 0;
    }
    for (ActorRecord& e : StagePools.EffectPool) {
        if (e.state == 0) continue;
        // The rule runs before the move, so an effect it frees does not move that frame.
        const KindRule rule = e.kind < kEffectKinds ? kKindRules[e.kind] : NoRule;
        if (!rule(e)) {
            e.state = 0;
            continue;
        }
        e.x += e.vx;
        e.y += e.vy;
        // A life of 1 moves once and is freed in the same update.
        e.age -= 1;
        if (e.age <= 0) e.state = 0;
    }
}
