// The actor pool: its state, the rules its parts share, the pool services and the frame driver
// (trail, behaviour, count-downs, hurting the heroine). Random draws follow the order the rules
// state them in (one draw per statement), and a full pool draws nothing: replays depend on both.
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

using namespace actor_parts;

namespace {

// Speed factor by kind; kinds past the table take the "any other" factor 0.
constexpr float kSpeedFactors[] = {
    1.0f, 1.5f, 1.1f, 0.8f, 0.8f, 0.5f, 0.5f, 1.0f, 0.5f, 0, 0, 0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0.5f, 0.6f, 0.5f,
};

// The heroine's hurt box and the actors' by kind (half width, half height).
constexpr int kHeroineHalfWidth = 8;
// The heroine's half box, 8 by 10, is checked against the actor's half box from HurtBox.
constexpr int kHeroineHalfHeight = 10;

// The gauge left by a survivable hit, by stage.
// Double constants, as the gauge is an integer scaled in double precision (1000 keeps 650).
constexpr double kHurtGaugeFactor[kStageCount] = {0.65, 0.65, 0.65, 0.5, 0.5, 0.5, 0.4, 0.4};

// Runs at the start of UpdateActor, before any movement, so trailX[0]/trailY[0] holds the position
// at the start of the frame, which CollideActorWithMap moves from.
void ShiftTrail(ActorRecord* r) {
    for (int i = 7; i > 0; --i) {
        r->trailX[i] = r->trailX[i - 1];
        r->trailY[i] = r->trailY[i - 1];
    }
    r->trailX[0] = static_cast<std::int16_t>(TruncToInt(r->x));
    r->trailY[0] = static_cast<std::int16_t>(TruncToInt(r->y));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared rules

namespace actor_rules {

// Each difference is truncated toward zero before it is squared, so a dx of 3.9 counts as 3.
std::int64_t SquaredDistance64(float x1, float y1, float x2, float y2) {
    return Square(TruncToInt(x1 - x2)) + Square(TruncToInt(y1 - y2));
}

// Checks only that GuardianSlot lies inside the pool, not that the record there is live.
ActorRecord* Guardian() {
    return PoolSlot(StagePools.ActorPool, StageState.ActorSide.GuardianSlot);
}

bool PlayFrozen() {
    return StageState.Events.EventState.freeze != 0;
}

std::uint8_t AimAt(float x, float y, const ActorRecord& target) {
    return static_cast<std::uint8_t>((1 - DirectionTo(TruncToInt(x), TruncToInt(y),
                                                      TruncToInt(target.x), TruncToInt(target.y))) &
                                     0xFF);
}

void SetVelocity(ActorRecord* record, int angle, float speed) {
    record->vx = CosOf(angle) * speed;
    record->vy = SinOf(angle) * speed;
}

void MoveByVelocity(ActorRecord* record) {
    record->x += record->vx;
    record->y += record->vy;
}

// An equal x turns the record to facing 1, left.
void TurnTowardHeroine(ActorRecord* record) {
    record->facing = StagePools.HeroineRecord.x - record->x > 0 ? 0 : 1;
}

}  // namespace actor_rules

using namespace actor_rules;

// ---------------------------------------------------------------------------------------------
// Pool services

float ActorSpeedFactor(int kind) {
    // Always draws one number, even for a kind with no factor. Example: kind 1 with step 5 gives
    // 1.5 + 0.1 - 0.1 = 1.5.
    const float base =
        kind >= 0 && kind < static_cast<int>(std::size(kSpeedFactors)) ? kSpeedFactors[kind] : 0.0f;
    const int step = RandomUpTo(10);
    return base + step * 0.02f - 0.1f;
}

// Only records of this base whose state lies between ActorResting and ActorChasing and whose value
// is above 0 are sent chasing, with their age restarted.
void ResetOwnedActors(int baseSlot) {
    for (ActorRecord& a : StagePools.ActorPool) {
        if (a.baseLink != baseSlot) continue;
        if (a.state < ActorResting || a.state > ActorChasing || a.value <= 0) continue;
        a.state = ActorChasing;
        a.age = 0;
    }
}

// One random draw per matching actor, in slot order, so how many actors match changes the draws
// that follow.
void DismissAllActors() {
    for (ActorRecord& a : StagePools.ActorPool) {
        if (a.state < ActorResting || a.state > 4) continue;
        a.state = ActorTrembling;
        a.age = RandomUpTo(16);
    }
}

// Always false while invocation frames run, whatever is in the pool.
bool AnyLiveKind8Actor() {
    if (StageState.HeroineSide.InvocationFrames > 0) return false;
    for (const ActorRecord& a : StagePools.ActorPool) {
        if (a.state != ActorFree && a.kind == kCapturableKind) return true;
    }
    return false;
}

// Records that are already captured are skipped, so each capture adds to the companion's angle
// once, up to 255.
void CaptureActorsInRadius(const ActorRecord* center, int radius) {
    if (!center) return;
    for (ActorRecord& a : StagePools.ActorPool) {
        if (a.state == ActorFree || a.kind != kCapturableKind || a.state == ActorCaptured) continue;
        if (!WithinRadius(a.x, a.y, center->x, center->y, radius)) continue;
        a.state = ActorCaptured;
        a.age = 0;
        a.vx = a.vy = 0;
        if (StagePools.CompanionRecord.angle < 255) ++StagePools.CompanionRecord.angle;
    }
}

// ---------------------------------------------------------------------------------------------
// Hurting the heroine

namespace {

struct HalfBox {
    int width;
    int height;
};

// Half sizes by kind; kind 19 swaps width and height when its angle is not 0.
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

// No contact counts once the stage is being cleared, outside the stage scene, while play is
// frozen, during the heroine's timer or grace, or while she is already knocked back or defeated.
void HurtHeroine(ActorRecord* r) {
    if (r->state == ActorFree || r->state > 4) return;
    if (StageState.Laps.StageClearCounter > 0 || FrameLoop.SceneId != SceneStage || PlayFrozen())
        return;
    ActorRecord& h = StagePools.HeroineRecord;
    if (h.timer != 0 || StageState.HeroineSide.GraceFrames != 0) return;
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
    StageState.ActorSide.HurtThisStage = 1;
    // Pushed away from the actor; an actor at the same x pushes her left.
    h.vx = r->x >= h.x ? -3.0f : 3.0f;
    // A gauge under 100, or the bonus switch at 1, makes any hit a defeat.
    if (h.value < 100 || SettingsAndProgress.ProgressData.baseBonusSwitch == 1) {
        h.value = 0;
        h.state = HeroineDefeat;
        h.vx = 0;
        h.vy = -8.0f;
        FrameLoop.HitStopFrames = 48;
        RequestScreenShake(16);
        StopSoundHandle(Assets.BgmHandle);
        PlaySoundEffect(kSoundFue, 1);
    } else {
        const int stage = std::clamp(FrameLoop.StageIndex, 0, kStageCount - 1);
        // Example: a gauge of 1000 at stage 3 keeps 500. The stage is clamped so the table stays
        // in range.
        h.value = TruncToInt32(h.value * kHurtGaugeFactor[stage]);
        h.state = HeroineKnockback;
    }
    if (r->kind == 12) r->state = 2;
    PlaySoundHandle(Assets.SoundEffectHandles[kSoundDmg], 1, 1);
}

// Kind 13 cannot be held, thrown or flung: it blows up at once. True when the frame ends.
bool ExplodesAtOnce(ActorRecord* r) {
    // Applies only from ActorFlung to ActorThrown; a held one also takes one off the heroine's
    // cooldown.
    if (r->kind != 13 || r->state < ActorFlung || r->state > ActorThrown) return false;
    if (r->state == ActorHeld && StagePools.HeroineRecord.cooldown > 0)
        --StagePools.HeroineRecord.cooldown;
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
    // All other states fall through to the behaviour of the record's kind.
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
    // While cooldown runs, behaviour and age pause but the timer still counts down and contact
    // still hurts. A true from Behave skips both the timer and the hurt test.
    ShiftTrail(r);
    if (StageState.Laps.StageClearCounter > 0 && r->kind == kCapturableKind) {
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
    // Slot order: a record spawned into a higher slot during this loop is updated in the same
    // frame, one in a lower slot only in the next.
    for (int slot = 0; slot < kActorCount; ++slot) {
        if (StagePools.ActorPool[slot].state != ActorFree)
            UpdateActor(&StagePools.ActorPool[slot], slot);
    }
}
