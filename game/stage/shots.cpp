// The shot pool: spawning the heroine's shots, moving every shot by its kind, then one scan of
// the actors driven by a table of strike rules by kind, the bases, the tiles and the bounds.
#include "game/stage/shots.h"

#include <algorithm>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/player_side.h"
#include "game/stage/stage_map.h"
#include "game/stage/steering.h"

namespace {

using namespace player_side;

// Returned by NearestActor when no live actor is found. It fits the 16-bit link field, so
// MoveHoming can store it there and compare against it later.
constexpr int kNoTarget = 9999;
// Every strike scan passes over an actor whose value equals this.
constexpr std::int32_t kUntouchable = 999999;
// Bases whose bonus has reached this are skipped by StrikeBases. A strike that reaches it clamps
// the bonus here and releases creatures.
constexpr int kBonusFull = 2000;
// Crossing this from below clamps the bonus here and releases creatures once, unless the same
// strike also reaches kBonusFull.
constexpr int kBonusHalf = 1000;
// Kind-10 actors spawned per release; PassedOver makes every shot ignore them.
constexpr int kReleasedCreatures = 48;

// Only kind 1 is counted, mirroring the increment in SpawnBullet. Shots must end through here so
// HeroineShotCount stays balanced.
void FreeShot(ActorRecord* shot) {
    if (shot->kind == 1) StageState.HeroineSide.HeroineShotCount -= 1;
    shot->state = 0;
}

// --- Spawning the heroine's shots ---

// One row of the aims by held directions: angles facing right and left, unpowered (kind 1),
// powered (kind 1, plus 10n) and kind 4 (plus 60n); the flight speed of kind 1; the spawn
// offset facing right (x mirrors facing left).
struct AimRow {
    int right, left;
    int poweredRight, poweredLeft;
    int homingRight, homingLeft;
    // Used only by unpowered kind 1; powered bullets and homing shots fly at 12.
    float speed;
    float offsetX, offsetY;
    // Lets a held left or right turn the maker before aiming, unless button 0 is held.
    bool refreshesFacing;
};

// Angles are masked to 8 bits later. For example, facing right holding only up, an unpowered
// bullet leaves at 60 + RandomUpTo(11) − 6.
constexpr AimRow kUpRow{60, 68, 50, 58, 30, 38, 10.5f, 2, -18, false};
constexpr AimRow kUpSideRow{40, 88, 22, 86, 2, 66, 11.0f, 24, -8, true};
constexpr AimRow kDownRow{196, 188, 186, 178, 166, 158, 9.0f, 6, 12, false};
constexpr AimRow kDownSideRow{232, 152, 214, 150, 194, 130, 9.0f, 6, 10, true};
// Powered angles wrap: level facing right with n = 1 gives 10 + 246 = 256, which becomes 0 after
// the mask.
constexpr AimRow kLevelRow{16, 112, 246, 118, 226, 98, 9.0f, 16, -4, true};

// A direction counts as held while its per-player counter is positive.
bool Held(const int* counter, int player) {
    return counter[player] > 0;
}

// Up outranks down, and down counts only in the air. So a grounded heroine holding down and right
// gets kLevelRow.
const AimRow& ChooseAim(int player, bool airborne) {
    const bool side = Held(Input.HoldLeft, player) || Held(Input.HoldRight, player);
    const bool up = Held(Input.HoldUp, player);
    const bool down = Held(Input.HoldDown, player) && airborne;
    if (up) return side ? kUpSideRow : kUpRow;
    if (down) return side ? kDownSideRow : kDownRow;
    return kLevelRow;
}

// The offset is mirrored when facing is 1. The override compares the row by address, so it only
// matches when the row came from ChooseAim.
void PlaceByAim(ActorRecord* shot, const ActorRecord& maker, const AimRow& row, bool airborne) {
    float offsetX = row.offsetX;
    float offsetY = row.offsetY;
    // Up with a side in the air starts lower and closer.
    if (&row == &kUpSideRow && airborne) {
        offsetX = 18;
        offsetY = -4;
    }
    shot->x = maker.x + (maker.facing == 1 ? -offsetX : offsetX);
    shot->y = maker.y + offsetY;
}

// Facing is refreshed before `left` is read, so the new facing selects the angle column.
void SpawnBullet(ActorRecord* shot, ActorRecord* maker, int n, int player, bool airborne) {
    const AimRow& row = ChooseAim(player, airborne);
    if (row.refreshesFacing && !Held(Input.HoldButton[0], player)) {
        if (Held(Input.HoldRight, player)) maker->facing = 0;
        if (Held(Input.HoldLeft, player)) maker->facing = 1;
    }
    const bool left = maker->facing == 1;
    float speed = row.speed;
    int angle = 0;
    // A powered volley fans out 10 per shot and wobbles by the truncated −4·sin term. Link 1 marks
    // the shot so MoveBullet flies it straight and frees it after age 48.
    if (StageState.HeroineSide.InvocationFrames > 0) {
        angle = 10 * n + (left ? row.poweredLeft : row.poweredRight);
        shot->link = 1;
        speed = 12.0f;
        const int wave =
            TruncToInt(-4.0f * SinOf(85 * n + 8 * StageState.HeroineSide.InvocationFrames));
        angle -= wave;
    } else {
        // An unpowered bullet has link 0, which MoveBullet treats as falling.
        angle = (left ? row.left : row.right) + RandomUpTo(11) - 6;
        shot->link = 0;
    }
    shot->angle = static_cast<std::uint8_t>(angle & 0xFF);
    PlaceByAim(shot, *maker, row, airborne);
    shot->owner = maker->owner;
    SetVelocityAlong(shot, shot->angle, speed);
    // Balanced by FreeShot when this kind-1 shot ends.
    StageState.HeroineSide.HeroineShotCount += 1;
    PlaySoundEffect(kSoundDoll, 1);
}

// Homing shots spread 60 per shot plus RandomUpTo(16) − 8 jitter. Speed is stored on the record
// because MoveHoming accelerates from it; no target is chosen until age 4.
void SpawnHoming(ActorRecord* shot, const ActorRecord& maker, int n, int player, bool airborne) {
    const AimRow& row = ChooseAim(player, airborne);
    const int angle = 60 * n + (maker.facing == 1 ? row.homingLeft : row.homingRight);
    PlaceByAim(shot, maker, row, airborne);
    shot->speed = 12.0f;
    shot->angle = static_cast<std::uint8_t>((angle + RandomUpTo(16) - 8) & 0xFF);
    shot->owner = maker.owner;
    SetVelocityAlong(shot, shot->angle, shot->speed);
    PlaySoundEffect(kSoundDoll, 1);
}

// --- Motion ---

enum class Motion { Go, EndFrame, Freed };

void Move(ActorRecord* shot) {
    shot->x += shot->vx;
    shot->y += shot->vy;
}

// The live actor nearest the shot, kNoTarget for none.
int NearestActor(const ActorRecord& shot) {
    // Ties keep the lowest slot because the test is strict. Nothing at a squared distance of
    // 999999 or more is chosen, so an actor about 1000 px away or farther leaves kNoTarget.
    int best = kNoTarget;
    std::int32_t bestDistance = 999999;
    for (int i = 0; i < kActorCount; ++i) {
        const ActorRecord& a = StagePools.ActorPool[i];
        if (a.state == 0) continue;
        const std::int32_t d = SquaredDistance(shot.x, shot.y, a.x, a.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

Motion Free(ActorRecord* shot) {
    FreeShot(shot);
    return Motion::Freed;
}

// Powered bullets fly straight for 48 frames. Unpowered ones gain 0.5 downward speed each frame
// and have no age limit; only the map or the bounds in UpdateShot end them.
Motion MoveBullet(ActorRecord* shot, int) {
    if (shot->link == 1) {
        Move(shot);
        if (shot->age > 48) return Free(shot);
    } else {
        shot->vy += 0.5f;
        Move(shot);
    }
    return Motion::Go;
}

// At age 4 a target is picked; from age 5 the shot speeds up by 0.02 per frame. The steering
// weight shrinks with age: 12 at age 5, 8 by age 64.
Motion MoveHoming(ActorRecord* shot, int) {
    if (shot->age == 4) shot->link = static_cast<std::uint16_t>(NearestActor(*shot));
    if (shot->age > 4) {
        shot->speed += 0.02f;
        // A slot past the pool counts as no target.
        if (shot->link >= kActorCount || StagePools.ActorPool[shot->link].state == 0) {
            // The target died or none was stored, so search again; a miss stores kNoTarget.
            shot->link = static_cast<std::uint16_t>(NearestActor(*shot));
        }
        if (shot->link != kNoTarget) {
            SteerTowardTargetWeighted(shot, StagePools.ActorPool[shot->link], 4, 72,
                                      static_cast<std::int16_t>(12 - shot->age / 16), 2, 32);
        }
    }
    // Velocity is rebuilt from angle and speed every frame, so steering takes effect immediately.
    SetVelocityAlong(shot, shot->angle, shot->speed);
    Move(shot);
    if (shot->age > 72) return Free(shot);
    return Motion::Go;
}

// The catcher sits 28 px ahead of the owner's facing (+28 for facing 0, −28 for facing 1) and 16
// px up. It lives while the owner stays in the gather action.
Motion MoveCatcher(ActorRecord* shot, int) {
    const ActorRecord* owner = OwnerRecord(shot->owner);
    if (!owner) return Free(shot);
    shot->x = owner->x + 28.0f - 56.0f * owner->facing;
    shot->y = owner->y - 16.0f;
    // In state 2, UpdateShot first spends ages 0 to 2 without calling here. This branch then runs
    // until age passes 8.
    if (shot->state == 2) {
        if (shot->age > 8) return Free(shot);
        return Motion::Go;
    }
    if (shot->age % 8 == 0) SpawnEffect4(*shot);
    if (owner->state != HeroineGroundAction || owner->kind != ActionGather) {
        // EndFrame skips this frame's strikes; from now on state 2 also keeps StrikeActors away.
        shot->state = 2;
        shot->age = 0;
        return Motion::EndFrame;
    }
    return Motion::Go;
}

// The rider follows ActorPool[link] only while that actor is in state 9, the thrown state
// StrikeThrown sets.
Motion MoveRider(ActorRecord* shot, int) {
    if (shot->link >= kActorCount || StagePools.ActorPool[shot->link].state != 9) return Free(shot);
    shot->x = StagePools.ActorPool[shot->link].x;
    shot->y = StagePools.ActorPool[shot->link].y;
    return Motion::Go;
}

// The punch box sits 8 px ahead of the owner and lasts until age 36.
Motion MovePunch(ActorRecord* shot, int) {
    const ActorRecord* owner = OwnerRecord(shot->owner);
    if (!owner) return Free(shot);
    shot->x = owner->x + 8.0f - 16.0f * owner->facing;
    shot->y = owner->y;
    if (shot->age > 36) return Free(shot);
    return Motion::Go;
}

// Kinds 6 and 8 stand still while their cooldown runs.
bool HeldStill(ActorRecord* shot) {
    // Age is lowered here and raised again at the end of UpdateShot, so it stays the same. Go
    // still lets the shot strike while it stands.
    if (shot->cooldown <= 0) return false;
    shot->cooldown -= 1;
    shot->age -= 1;
    return true;
}

Motion MoveBlast(ActorRecord* shot, int) {
    if (HeldStill(shot)) return Motion::Go;
    // After age 32, horizontal speed grows 10% per frame until the shot is freed at age 180.
    if (shot->age > 32) shot->vx *= 1.1f;
    // Shakes and trails at ages 1, 5, 9 and so on.
    if (shot->age % 4 == 1) {
        RequestScreenShake(6);
        SpawnEffect15(*shot);
    }
    Move(shot);
    if (shot->age > 180) return Free(shot);
    return Motion::Go;
}

// The field never moves. Its cooldown, set by StrikeField on a boss, keeps bosses out through
// FieldFromAge8 until it runs down.
Motion MoveField(ActorRecord* shot, int) {
    if (shot->cooldown > 0) shot->cooldown -= 1;
    if (shot->age % 20 == 19) PlaySoundEffect(kSoundOshot2b, 1);
    if (shot->age > 480) return Free(shot);
    return Motion::Go;
}

// The strike stays on the owner for up to 44 frames, or until the heroine drops below the
// ground-action states.
Motion MoveLaunchStrike(ActorRecord* shot, int) {
    if (HeldStill(shot)) return Motion::Go;
    const ActorRecord* owner = OwnerRecord(shot->owner);
    if (!owner) return Free(shot);
    shot->x = owner->x;
    shot->y = owner->y - 4.0f;
    if (shot->age > 44 || StagePools.HeroineRecord.state < HeroineGroundAction) {
        // On expiry it hands over to a kind-9 companion shot; if no free slot exists, nothing
        // follows. Freed is returned either way, so UpdateShot does nothing more with this slot
        // this frame.
        FreeShot(shot);
        ActorRecord* slot = TakeFreeSlot(StagePools.ShotPool);
        if (slot)
            SpawnCompanionShot(slot, &StagePools.CompanionRecord, 9,
                               static_cast<int>(slot - StagePools.ShotPool));
        return Motion::Freed;
    }
    return Motion::Go;
}

Motion MoveEndBlast(ActorRecord* shot, int) {
    if (shot->age > 8) return Free(shot);
    return Motion::Go;
}

// --- Strikes on actors ---

struct StrikeContext {
    ActorRecord* shot;
    // The shot's index in ShotPool. Catch and throw strikes store it in the actor's link.
    int shotSlot;
    ActorRecord* actor;
    bool boss;      // the field creature or the guardian
    bool guardian;  // special 2
    bool field;     // special 1
};

// The knock angle is RandomUpTo(24) + 52, shifted by −6 when the shot moves with positive vx and
// +6 with negative vx. The speed is 6.
void Knock(ActorRecord* actor, const ActorRecord& shot) {
    const int d = shot.vx > 0 ? 1 : shot.vx < 0 ? -1 : 0;
    actor->angle = static_cast<std::uint8_t>(RandomUpTo(24) + 52 - 6 * d);
    SetVelocityAlong(actor, actor->angle, 6.0f);
}

// The actor is driven at speed 6 along the aim from the shot to the actor.
void PushAway(ActorRecord* actor, const ActorRecord& shot) {
    actor->angle = static_cast<std::uint8_t>(AimFrom(shot, *actor));
    SetVelocityAlong(actor, actor->angle, 6.0f);
}

// State 7 is the downed state the eligibility rules test. Down leaves no life; Stun leaves 5.
void Down(ActorRecord* actor) {
    actor->state = 7;
    actor->value = 0;
    actor->age = 0;
}

void Stun(ActorRecord* actor) {
    actor->state = 7;
    actor->value = 5;
    actor->age = 0;
}

void DownWhenSpent(ActorRecord* actor) {
    if (actor->value <= 0) Down(actor);
}

// Only actors with a nonzero flag drop an item.
void DropItemIfMarked(const ActorRecord& actor) {
    if (actor.flag != 0) SpawnItem(&actor, 0, 1500);
}

// Kinds 1, 4 and 3 on a boss: the shot always goes; a spent actor falls.
void CommonEnding(StrikeContext& s) {
    ActorRecord* a = s.actor;
    ActorRecord* shot = s.shot;
    if (s.boss) {
        // Bosses get no cooldown here; others get 2. Already downed actors keep theirs.
        if (a->state != 7) a->cooldown = 0;
        SpawnEffect0(*shot);
    } else {
        if (a->state != 7) a->cooldown = 2;
        SpawnEffect0(*a);
    }
    PlaySoundEffect(kSoundHit, 1);
    // StrikeActors has already taken 1 off value before the strike routine runs. While life
    // remains, the shot is simply spent.
    if (a->value > 0) {
        FreeShot(shot);
        return;
    }
    const bool powered = StageState.HeroineSide.InvocationFrames > 0;
    // Powered kinds 1 and 4 kill ordinary actors outright and only down bosses. Actors of kind 8
    // are never removed by this routine.
    if (powered && a->kind != 8 && (shot->kind == 1 || shot->kind == 4)) {
        if (s.boss) {
            // Downed as by any finishing strike: a boss left in its state at no life could
            // not be struck again and never fell.
            Down(a);
            RequestScreenShake(28);
        } else {
            a->state = 0;
            RequestScreenShake(8);
            DropItemIfMarked(*a);
            ActorRecord& h = StagePools.HeroineRecord;
            // Each kill raises the heroine's value by 12. Score is value² / 10000: value 100 gives
            // 1 point, 1000 gives 100, and the cap of 1,000,000 is reached at 100000.
            h.value += 12;
            SpawnEffect0(*a);
            SpawnEffect1Burst(*a, 0);
            // The gauge bonus is not capped, so the square is taken in 64 bits.
            const std::int64_t square = static_cast<std::int64_t>(h.value) * h.value;
            const std::int64_t points = std::min<std::int64_t>(1000000, square / 10000);
            AddStageScore(points);
            SpawnEffect5(a->x, a->y, static_cast<int>(points), 0);
            PlaySoundEffect(kSoundEdead, 1);
        }
    } else if (a->state == 7 && a->kind != 8) {
        a->state = 0;
        SpawnEffect1Burst(*a, 2);
        RequestScreenShake(8);
        DropItemIfMarked(*a);
    } else {
        // Otherwise the actor goes down: a boss with no life, others with 5 like Stun.
        a->state = 7;
        if (s.boss) {
            a->value = 0;
            RequestScreenShake(28);
        } else {
            a->value = 5;
        }
    }
    // Every no-life outcome is knocked, even an actor just removed. Kind 8 earns no score.
    Knock(a, *shot);
    a->age = 0;
    if (a->kind != 8) AddStageScore(10);
    FreeShot(shot);
}

void StrikeBullet(StrikeContext& s) {
    CommonEnding(s);
}

// Added to the scan's 1, a homing shot takes 10 from ordinary actors and 4 from bosses.
void StrikeHoming(StrikeContext& s) {
    s.actor->value -= s.boss ? 3 : 9;
    CommonEnding(s);
}

// A caught actor enters state 8, which keeps it from being caught again through OrdinaryAwake.
// Link points back to the catcher, and the owner's cooldown rises by one for each catch.
void StrikeCatch(StrikeContext& s) {
    ActorRecord* a = s.actor;
    a->state = 8;
    a->age = 0;
    a->value = 5;
    a->link = static_cast<std::uint16_t>(s.shotSlot);
    if (ActorRecord* owner = OwnerRecord(s.shot->owner)) owner->cooldown += 1;
    // Speed is 4 plus RandomUpTo(12) tenths, and the actor drifts at half of it.
    a->speed = static_cast<float>(RandomUpTo(12) * 0.1 + 4.0);
    const int toShot = DirectionTo(TruncToInt(a->x), TruncToInt(a->y), TruncToInt(s.shot->x),
                                   TruncToInt(s.shot->y));
    const int side = 1 - 2 * RandomUpTo(1);
    const int swing = RandomUpTo(16) + 16;
    a->angle = static_cast<std::uint8_t>((1 - toShot + side * swing) & 0xFF);
    SetVelocityAlong(a, a->angle, a->speed / 2.0f);
}

void StrikeThrown(StrikeContext& s) {
    ActorRecord* a = s.actor;
    ActorRecord* shot = s.shot;
    // The rider's link names the thrown creature; a slot past the pool means no creature.
    ActorRecord* thrown =
        s.shot->link < kActorCount ? &StagePools.ActorPool[s.shot->link] : nullptr;
    if (s.boss) {
        // Including the scan's 1 and the 3 below, a boss loses 23 if it is the field creature,
        // otherwise 20. CommonEnding then frees the rider.
        a->value -= s.field ? 19 : 16;
        a->cooldown = 4;
        SpawnEffect0(*shot);
        if (thrown) {
            Stun(thrown);
            Knock(thrown, *shot);
            // While timer is above zero, PassedOver skips the creature.
            thrown->timer = 64;
        }
        SpawnEffect1Burst(*shot, 0);
        RequestScreenShake(18);
        a->value -= 3;
        CommonEnding(s);
        return;
    }
    SpawnEffect0(*a);
    SpawnEffect0(*a);
    PlaySoundEffect(kSoundHit, 1);
    // The struck actor becomes thrown as well. It and the creature fly apart along opposite aims,
    // and both are held by cooldown and value.
    a->state = 9;
    a->age = 0;
    a->value = 5;
    a->link = static_cast<std::uint16_t>(s.shotSlot);
    a->speed = static_cast<float>(RandomUpTo(16) * 0.1 + 12.0);
    if (thrown) {
        a->angle = static_cast<std::uint8_t>(AimFrom(*a, *thrown));
        SetVelocityAlong(a, a->angle, a->speed);
        a->cooldown = 4;
        thrown->value = 5;
        thrown->angle = static_cast<std::uint8_t>(AimFrom(*thrown, *a));
        SetVelocityAlong(thrown, thrown->angle, thrown->speed);
        thrown->age = 0;
        thrown->cooldown = 4;
        thrown->timer = 64;
    } else {
        a->cooldown = 4;
    }
    RequestScreenShake(12);
}

void StrikePunch(StrikeContext& s) {
    ActorRecord* a = s.actor;
    // Actors that are down or held are ignored, with no effect or sound.
    if (a->state >= 7) return;
    if (s.boss) {
        // A boss loses 41 with the scan's 1 and uses up the punch. Ordinary actors are stunned and
        // the punch carries on to others.
        a->value -= 40;
        DownWhenSpent(a);
        a->cooldown = 8;
        FreeShot(s.shot);
    } else {
        Stun(a);
        Knock(a, *s.shot);
    }
    SpawnEffect0(*a);
    PlaySoundEffect(kSoundHit, 1);
}

void StrikeBlast(StrikeContext& s) {
    ActorRecord* a = s.actor;
    if (s.boss) {
        // A boss loses 17, or 41 for the guardian; a timer of 6 makes scans skip it meanwhile.
        a->timer = 6;
        a->value -= 16;
        if (s.guardian) a->value -= 24;
        DownWhenSpent(a);
        a->cooldown = 8;
    } else {
        Stun(a);
        Knock(a, *s.shot);
    }
    RaiseTrainingCounter(1);
    RequestScreenShake(16);
    SpawnEffect1Burst(*a, 1);
    SpawnEffect0(*a);
    PlaySoundEffect(kSoundHit, 1);
    // MoveBlast's HeldStill then stops the blast for 2 frames after each hit.
    s.shot->cooldown = 2;
}

void StrikeField(StrikeContext& s) {
    ActorRecord* a = s.actor;
    if (s.boss) {
        a->value -= 6;
        // This cooldown bars bosses through FieldFromAge8 for 8 frames.
        s.shot->cooldown = 8;
        DownWhenSpent(a);
        a->cooldown = s.guardian ? 2 : 6;
    } else {
        Stun(a);
    }
    RaiseTrainingCounter(1);
    // The guardian is damaged but never pushed.
    if (!s.guardian) PushAway(a, *s.shot);
    RequestScreenShake(6);
    SpawnEffect0(*a);
    PlaySoundEffect(kSoundHit, 1);
}

void StrikeLaunch(StrikeContext& s) {
    ActorRecord* a = s.actor;
    RequestScreenShake(16);
    SpawnEffect0(*a);
    SpawnEffect1Burst(*a, 1);
    if (s.boss) {
        // A boss hit hands over to a kind-9 shot, costs the boss 201 (401 for the guardian) and
        // spends this strike. The heroine is thrown upward at −8 with timer 64, and the companion
        // returns to state 1.
        ActorRecord* slot = TakeFreeSlot(StagePools.ShotPool);
        if (slot)
            SpawnCompanionShot(slot, &StagePools.CompanionRecord, 9,
                               static_cast<int>(slot - StagePools.ShotPool));
        a->value -= 200;
        if (s.guardian) a->value -= 200;
        DownWhenSpent(a);
        a->cooldown = 8;
        FreeShot(s.shot);
        ActorRecord& h = StagePools.HeroineRecord;
        h.age = 0;
        h.state = HeroineAir;
        h.flag = 1;
        h.vx = 0;
        h.vy = -8.0f;
        h.timer = 64;
        StagePools.CompanionRecord.age = 0;
        StagePools.CompanionRecord.state = 1;
        StageState.HeroineSide.CarryMode = 0;
    } else {
        Stun(a);
        Knock(a, *s.shot);
    }
    RaiseTrainingCounter(1);
    SpawnEffect0(*a);
    PlaySoundEffect(kSoundHit, 1);
    // HeldStill in MoveLaunchStrike then pauses a surviving strike for 4 frames.
    s.shot->cooldown = 4;
    StagePools.HeroineRecord.cooldown = 4;
    StagePools.CompanionRecord.value = 4;
}

void StrikeEndBlast(StrikeContext& s) {
    ActorRecord* a = s.actor;
    RequestScreenShake(28);
    if (s.boss) {
        a->timer = 2;
        a->value -= 24;
        if (s.guardian) a->value -= 10;
        DownWhenSpent(a);
        a->cooldown = 8;
    } else {
        Stun(a);
        PushAway(a, *s.shot);
    }
    // Link 0 marks a shot that has not yet caused hit-stop. The first actor or base hit stops play
    // for 8 frames; later hits only shake.
    if (s.shot->link == 0) {
        FrameLoop.HitStopFrames = 8;
        s.shot->link = 1;
        RequestScreenShake(36);
    }
    RaiseTrainingCounter(2);
    SpawnEffect0(*a);
    PlaySoundEffect(kSoundHit, 1);
}

// Who a shot kind may strike beyond the common passes.
enum class Eligible {
    Any,
    OrdinaryAwake,   // special 0 in a state below 8
    Awake,           // a state below 8
    DownedEvery8th,  // in a state of 7 or more only when age mod 8 is 7
    DownedFromAge8,  // in a state of 7 or more only from age 8
    FieldFromAge8,   // as DownedFromAge8, and no boss while the shot's cooldown runs
};

struct ShotKindRule {
    // Returns Go to let strikes, tiles and bounds run this frame.
    Motion (*move)(ActorRecord* shot, int slot);
    int radius;  // 0: strikes no actor
    Eligible eligible;
    void (*strike)(StrikeContext& s);
    // When set, the shot touches at most one actor per frame, even if the strike left it alive.
    bool stopsAfterStrike;
    // Passed through to ProbeMapTiles.
    int tileMode;  // 0: damages no tile
    // Up to two width-by-height boxes; a box of width 0 is skipped.
    int tileBoxes[2][2];
};

// By shot kind 1 to 9.
constexpr ShotKindRule kShotKinds[] = {
    {},
    {MoveBullet, 22, Eligible::Any, StrikeBullet, true, 5, {{14, 14}, {0, 0}}},
    {MoveCatcher, 48, Eligible::OrdinaryAwake, StrikeCatch, false, 0, {{0, 0}, {0, 0}}},
    {MoveRider, 24, Eligible::Awake, StrikeThrown, true, 5, {{14, 14}, {0, 0}}},
    {MoveHoming, 28, Eligible::Any, StrikeHoming, true, 5, {{14, 14}, {0, 0}}},
    {MovePunch, 20, Eligible::Any, StrikePunch, false, 5, {{14, 14}, {0, 0}}},
    {MoveBlast, 128, Eligible::DownedEvery8th, StrikeBlast, false, 6, {{180, 138}, {138, 180}}},
    {MoveField, 188, Eligible::FieldFromAge8, StrikeField, false, 6, {{250, 198}, {198, 250}}},
    {MoveLaunchStrike, 42, Eligible::DownedEvery8th, StrikeLaunch, false, 6, {{108, 88}, {0, 0}}},
    {MoveEndBlast,
     118,
     Eligible::DownedFromAge8,
     StrikeEndBlast,
     false,
     6,
     {{148, 106}, {106, 148}}},
};

// Rules shared by all kinds. The guardian is untouchable while LastLapState is at most 1. Downed
// bosses, timed actors and actors with no life are skipped.
bool PassedOver(const ActorRecord& a) {
    const bool boss = a.special == 1 || a.special == 2;
    return a.kind == 10 || a.value == kUntouchable || a.timer > 0 || (boss && a.state >= 7) ||
           (a.special == 2 && StageState.Laps.LastLapState <= 1) || a.state == 0 || a.value <= 0;
}

bool KindAllows(Eligible rule, const ActorRecord& a, const ActorRecord& shot) {
    const bool boss = a.special == 1 || a.special == 2;
    switch (rule) {
        case Eligible::Any:
            return true;
        case Eligible::OrdinaryAwake:
            return a.special == 0 && a.state < 8;
        case Eligible::Awake:
            return a.state < 8;
        case Eligible::DownedEvery8th:
            return a.state < 7 || a.age % 8 == 7;
        case Eligible::DownedFromAge8:
            return a.state < 7 || a.age >= 8;
        case Eligible::FieldFromAge8:
            return (a.state < 7 || a.age >= 8) && !(boss && shot.cooldown > 0);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// A quick answer for the many actors far from a shot, before the exact test. The exact test
// squares the differences of truncated positions in wrapping 32-bit arithmetic; where every
// position lies within a million pixels (float holds their whole parts exactly and the
// truncated difference is within 1.1 of the float one) and both differences within 30,000 (no
// square or sum can wrap), a difference of reach + 2 or more on either axis means a squared
// distance of at least (reach + 1)^2: out of reach. Anything else goes to the exact test.
bool ClearlyOutOfReach(const ActorRecord& a, const ActorRecord& shot, int reach) {
    constexpr float kExact = 1000000.0f;
    constexpr float kNoWrap = 30000.0f;
    const auto small = [](float v, float limit) { return v > -limit && v < limit; };
    if (!small(a.x, kExact) || !small(a.y, kExact) || !small(shot.x, kExact) ||
        !small(shot.y, kExact)) {
        return false;
    }
    const float dx = a.x - shot.x;
    const float dy = a.y - shot.y;
    if (!small(dx, kNoWrap) || !small(dy, kNoWrap)) return false;
    // For example, with reach 22 a difference of 24 on either axis is rejected here; a difference
    // of 23 goes to WithinRadius.
    const float far = static_cast<float>(reach + 2);
    return !small(dx, far) || !small(dy, far);
}

void StrikeActors(ActorRecord* shot, int shotSlot, const ShotKindRule& rule) {
    for (ActorRecord& a : StagePools.ActorPool) {
        // A strike may have freed the shot, so each actor checks its state again.
        if (shot->state == 0) return;
        if (a.state == 0) continue;
        // Bosses are larger: a bullet reaches 92 px to the field creature (special 1) and 54 to
        // the guardian (special 2).
        const int reach = rule.radius + (a.special == 1 ? 70 : a.special == 2 ? 32 : 0);
        if (ClearlyOutOfReach(a, *shot, reach)) continue;
        if (PassedOver(a) || !KindAllows(rule.eligible, a, *shot)) continue;
        if (!WithinRadius(a.x, a.y, shot->x, shot->y, reach)) continue;
        // Kinds 9 and 12 vanish outright without a strike routine. stopsAfterStrike still counts
        // them as a hit.
        if (a.kind == 9) {
            a.state = 0;
        } else if (a.kind == 12) {
            a.state = 0;
            const int spin = RandomUpTo(255);
            SpawnEffect(a.x, a.y, 34, 32, spin, 0.0f);
            RequestScreenShake(8);
        } else {
            a.value -= 1;
            StrikeContext s{shot,           shotSlot,      &a, a.special == 1 || a.special == 2,
                            a.special == 2, a.special == 1};
            rule.strike(s);
        }
        if (rule.stopsAfterStrike) return;
    }
}

// --- Strikes on bases ---

struct BaseStrike {
    // Fields are the reach, the bonus added, the frames the base ignores strikes, the shake, and
    // the cooldown set on the shot. A cooldown of −1 means a once-per-shot hit-stop instead.
    int radius;
    int bonus;
    int lockout;
    int shake;
    int shotCooldown;
};

// By shot kind 6 to 9.
constexpr BaseStrike kBaseStrikes[] = {
    {128, 200, 6, 12, 4},
    {188, 20, 6, 6, 1},
    {32, 1500, 8, 10, 4},
    {96, 1000, 24, 28, -1},
};

// Angle is 0 for the half release and 1 for the full one.
void ReleaseCreatures(LiveBase* base, int angle) {
    for (int i = 0; i < kReleasedCreatures; ++i) SpawnSpecialActor(10, base);
    SpawnEffect(base->x, base->y - 10.0f, 24, 24, angle, base->slot);
    SpawnEffect(base->x, base->y - 10.0f, 25, 64, angle, base->slot);
}

void StrikeBases(ActorRecord* shot) {
    // Only kinds 6 to 9 in state 1 arrive here, so the index stays 0 to 3.
    const BaseStrike& rule = kBaseStrikes[shot->kind - 6];
    for (LiveBase& base : StagePools.LiveBases) {
        if (base.state < 1 || base.state > 3 || base.strikeLockout != 0 ||
            base.bonus >= kBonusFull) {
            continue;
        }
        if (!WithinRadius(base.x, base.y, shot->x, shot->y, rule.radius)) continue;
        const int before = base.bonus;
        // A bonus below 2000 plus at most 1500 fits in 16 bits.
        base.bonus = static_cast<std::int16_t>(base.bonus + rule.bonus);
        base.strikeLockout = static_cast<std::uint8_t>(rule.lockout);
        RequestScreenShake(static_cast<std::int8_t>(rule.shake));
        if (rule.shotCooldown >= 0) {
            shot->cooldown = static_cast<std::int16_t>(rule.shotCooldown);
        } else if (shot->link == 0) {
            FrameLoop.HitStopFrames = 8;
            shot->link = 1;
            RequestScreenShake(36);
        }
        SpawnEffect20Burst(base);
        PlaySoundEffect(kSoundHit, 1);
        // For example, kind 6 from 900 reaches 1100, which is clamped to 1000 with a release. Kind
        // 8 from 600 reaches 2100, which takes only the full release even though half was crossed
        // too.
        if (base.bonus >= kBonusFull) {
            base.bonus = kBonusFull;
            ReleaseCreatures(&base, 1);
        } else if (before < kBonusHalf && base.bonus >= kBonusHalf) {
            base.bonus = kBonusHalf;
            ReleaseCreatures(&base, 0);
        }
    }
}

void DamageTiles(const ActorRecord& shot, const ShotKindRule& rule) {
    if (rule.tileMode == 0) return;
    // Boxes are probed around the truncated position after any strikes.
    const int x = TruncToInt(shot.x);
    const int y = TruncToInt(shot.y);
    for (const auto& box : rule.tileBoxes) {
        if (box[0] == 0) continue;
        ProbeMapTiles(x, y, box[0], box[1], 0, rule.tileMode);
    }
}

// The limits are the map size plus two tiles on each axis. The 14-px half box may stand up to 32
// px past the top and left edges.
bool InsideBounds(const ActorRecord& shot) {
    const float width = static_cast<float>((StageMap.SizeX + 2) * kTileSize);
    const float height = static_cast<float>((StageMap.SizeY + 2) * kTileSize);
    return shot.x - 14.0f >= -32.0f && shot.x + 14.0f < width && shot.y - 14.0f >= -32.0f &&
           shot.y - 14.0f < height;
}

void UpdateShot(ActorRecord* shot, int slot) {
    // A shot in state 2 waits three frames without moving or recording its trail.
    if (shot->state == 2 && shot->age < 3) {
        shot->age += 1;
        return;
    }
    for (int i = 7; i > 0; --i) {
        shot->trailX[i] = shot->trailX[i - 1];
        shot->trailY[i] = shot->trailY[i - 1];
    }
    // Recorded before moving, so trailX[0] and trailY[0] are the previous position that
    // MoveBoxAgainstMap checks against.
    shot->trailX[0] = static_cast<std::int16_t>(TruncToInt(shot->x));
    shot->trailY[0] = static_cast<std::int16_t>(TruncToInt(shot->y));
    // Unknown kinds are cleared without FreeShot; none of them is kind 1.
    if (shot->kind < 1 || shot->kind > 9) {
        shot->state = 0;
        return;
    }
    const ShotKindRule& rule = kShotKinds[shot->kind];
    if (rule.move(shot, slot) != Motion::Go) return;
    if (shot->state == 1) StrikeActors(shot, slot, rule);
    if (shot->state == 1 && shot->kind >= 6) StrikeBases(shot);
    if (shot->state == 0) return;
    DamageTiles(*shot, rule);
    // Only kinds 1, 3 and 4 stop at walls; the others pass through the map.
    if (shot->kind == 1 || shot->kind == 3 || shot->kind == 4) {
        if (MoveBoxAgainstMap(&shot->x, &shot->y, shot->trailX[0], shot->trailY[0], 14, 14, 0) >
            0) {
            SpawnEffect3(*shot);
            FreeShot(shot);
            return;
        }
    }
    if (InsideBounds(*shot)) {
        shot->age += 1;
    } else {
        FreeShot(shot);
    }
}

}  // namespace

// The slot is left untouched whenever this returns early.
void SpawnShot(ActorRecord* shot, ActorRecord* maker, int kind, int n) {
    if (kind < 1 || kind > 4) return;
    if (kind == 3) {
        // The creature's holder is a catching shot; one past the pool, or an owner past the
        // pair, leaves no one to ride for.
        const ActorRecord* catcher = PoolSlot(StagePools.ShotPool, maker->link);
        const ActorRecord* holder = catcher ? OwnerRecord(catcher->owner) : nullptr;
        if (!holder) return;
        shot->state = 1;
        shot->kind = 3;
        shot->age = 0;
        shot->x = maker->x;
        shot->y = maker->y;
        shot->angle = 0;
        shot->link = maker->owner;
        shot->owner = holder->owner;
        shot->vx = shot->vy = 0;
        return;
    }
    shot->state = 1;
    shot->kind = static_cast<std::uint8_t>(kind);
    shot->age = 0;
    // Owners past the last player read the last player's input.
    const int player = std::min<int>(maker->owner, kPlayerCount - 1);
    // A mid-air stop with AirStopMode 1 aims as on the ground.
    const bool airborne = maker->flag == 1 && StageState.HeroineSide.AirStopMode != 1;
    if (kind == 1) {
        SpawnBullet(shot, maker, n, player, airborne);
    } else if (kind == 2) {
        // Placed as MoveCatcher will keep it, so the first frame does not jump.
        shot->x = maker->x + 28.0f - 56.0f * maker->facing;
        shot->y = maker->y - 16.0f;
        shot->angle = 0;
        shot->link = 0;
        shot->vx = shot->vy = 0;
        shot->owner = maker->owner;
        PlaySoundHandle(Assets.SoundEffectHandles[kSoundDoll], 1, 1);
    } else {
        SpawnHoming(shot, *maker, n, player, airborne);
    }
}

// Slots are updated in index order. A shot spawned during the loop into a later slot moves this
// frame; one placed in an earlier slot waits until the next.
void UpdateShots() {
    for (int i = 0; i < kShotCount; ++i) {
        if (StagePools.ShotPool[i].state != 0) UpdateShot(&StagePools.ShotPool[i], i);
    }
}
