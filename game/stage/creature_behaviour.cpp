// Creature behaviour: the states every kind shares (flung, held, thrown, captured) and the
// ordinary creatures' resting, wandering, chasing, emerging and trembling.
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

// How far a creature notices the heroine from while wandering, and how far it keeps chasing
// her; 9999 never lets go.
struct CreatureSenses {
    // Both fields are radii passed to WithinRadius: notice is used by Wander and chase by Chase.
    std::int32_t notice;
    std::int32_t chase;
};
constexpr std::int32_t kForever = 9999;
// The table is indexed by kind 0 to 8, and kind 4 never gives up the chase.
constexpr CreatureSenses kSenses[] = {
    {240, 300}, {240, 300}, {240, 400}, {240, 300}, {kForever, kForever},
    {200, 300}, {128, 200}, {128, 200}, {96, 256},
};
constexpr CreatureSenses kLastingSenses = {kForever, kForever};  // kinds 26 to 29

const CreatureSenses& SensesOf(int kind) {
    // Negative kinds and kinds of 9 or more fall back to kLastingSenses.
    if (kind >= 0 && kind < static_cast<int>(std::size(kSenses))) return kSenses[kind];
    return kLastingSenses;
}

// The live base an actor belongs to; null for 255 or a link past the table.
const LiveBase* OwnBase(const ActorRecord& record) {
    if (record.baseLink >= kLiveBaseCount) return nullptr;
    return &StagePools.LiveBases[record.baseLink];
}

// The holder of a held actor: the heroine or the companion by the holding shot's owner; null
// when the shot slot or its owner is out of range.
ActorRecord* HolderOf(const ActorRecord& shot) {
    if (shot.owner == 0) return &StagePools.HeroineRecord;
    if (shot.owner == 1) return &StagePools.CompanionRecord;
    return nullptr;
}

}  // namespace

using namespace actor_rules;
using namespace actor_parts;

// The flung state every release and every thrown actor's contact enters.
void actor_parts::Fling(ActorRecord* r) {
    r->state = ActorFlung;
    // The fling sets angle 50 + RandomUpTo(28) and speed 5 + 0.1 * boost, so a boost of 12 gives
    // 6.2. Value restarts at 5.
    r->angle = static_cast<std::uint8_t>(50 + RandomUpTo(28));
    const int boost = RandomUpTo(12);
    r->speed = 5.0f + 0.1f * boost;
    actor_rules::SetVelocity(r, r->angle, r->speed);
    r->value = 5;
    r->age = 0;
}

// ---------------------------------------------------------------------------------------------
// Shared states: flung, held, thrown, captured

namespace {

void Recover(ActorRecord* r) {
    r->state = ActorResting;
    // Speed and value come back from the kind's tables, so a creature drained while flung returns
    // at full strength.
    r->speed = ActorSpeedFactor(r->kind);
    r->value = CreatureLife(r->kind);
    r->age = 0;
}

}  // namespace

void actor_parts::FlungOrdinary(ActorRecord* r) {
    // For the first 3 frames the fling velocity is held without moving. After that, gravity of 0.1
    // is added each frame, with the falling speed capped at 6.
    if (r->age >= 3) {
        r->vy = std::min(r->vy + 0.1f, 6.0f);
        MoveByVelocity(r);
    }
    if (r->age % 30 == 1 && r->value < 5) ++r->value;
    CollideActorWithMap(r);
    // If x after the map collision equals trailX[0], the creature bounces. vx reverses, is damped
    // by 0.8 when its size is above 6, and facing flips.
    if (r->x == static_cast<float>(r->trailX[0])) {
        r->vx = -r->vx;
        if (std::fabs(r->vx) > 6) r->vx *= 0.8f;
        r->facing ^= 1;
    }
    // Kind 3 recovers after 300 frames and every other kind after 600.
    const int recovery = r->kind == 3 ? 300 : 600;
    if (r->age >= recovery) Recover(r);
}

void actor_parts::FlungBoss(ActorRecord* r) {
    // In its first two frames a guardian is pushed upward and away from the heroine's side. The
    // horizontal push is 0.1 times RandomUpTo(12).
    if (r->special == kGuardianActor && r->age < 2) {
        r->vy = -3.0f;
        const int draw = RandomUpTo(12);
        const float away = 0.1f * draw;
        r->vx = StagePools.HeroineRecord.x - r->x > 0 ? -away : away;
    }
    r->vy = std::clamp(r->vy + 0.05f, -3.0f, 3.0f);
    MoveByVelocity(r);
    // Every 6 frames an explosion spawns at a random offset: x from -80 and y from -72, each plus
    // RandomUpTo(160). It also plays a sound and shakes the screen.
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
    // After 128 frames the actor is freed, but its last x and y still place the final effects.
    if (r->age <= 128) return;
    r->state = ActorFree;
    StageState.ActorSide.FieldCreatureLive = 0;
    SpawnCameraEffect(32);
    ActorRecord spot{};
    spot.x = r->x;
    spot.y = r->y + 8;
    SpawnEffect10B(spot);
    PlaySoundEffect(kSoundMiso, 1);
    PlaySoundHandle(Assets.SoundEffectHandles[kSoundEdead], 1, 1);
    PlaySoundHandle(Assets.SoundEffectHandles[kSoundEdead], 1, 1);
    RequestScreenShake(48);
    StartScreenFlash(16, 16);
    if (r->special != kGuardianActor) return;
    // A guardian also sets LastLapState to -1. On stage 7 it earns achievement 17 only if no live
    // base is in state 6.
    StageState.Laps.LastLapState = -1;
    if (FrameLoop.StageIndex != 7) return;
    for (const LiveBase& b : StagePools.LiveBases) {
        if (b.state == 6) return;
    }
    UnlockAchievement(17);
}

namespace {

// The throw's angle by the player's held directions: right wins over left, up over down.
int ThrowAngle(const ActorRecord& holder) {
    bool right = Input.HoldRight[0] > 0;
    bool left = !right && Input.HoldLeft[0] > 0;
    const bool up = Input.HoldUp[0] > 0;
    const bool down = !up && Input.HoldDown[0] > 0;
    // With no direction held, the throw follows the holder's facing: facing 0 means right and
    // anything else means left.
    if (!right && !left && !up && !down) {
        right = holder.facing == 0;
        left = !right;
    }
    struct Aim {
        int first;
        int spread;
    };
    Aim aim{62, 4};  // up only
    // A single direction has a spread of 3 and combinations have 4. For example, left plus down
    // gives 158 + RandomUpTo(4).
    if (right)
        aim = up ? Aim{30, 4} : down ? Aim{222, 4} : Aim{1, 3};
    else if (left)
        aim = up ? Aim{94, 4} : down ? Aim{158, 4} : Aim{124, 3};
    else if (down)
        aim = Aim{190, 4};
    return aim.first + RandomUpTo(aim.spread);
}

}  // namespace

void actor_parts::Held(ActorRecord* r) {
    // link names the holding shot's slot. If there is no such slot, or its owner is not 0 or 1,
    // the actor is flung at once.
    const ActorRecord* shot = PoolSlot(StagePools.ShotPool, r->link);
    ActorRecord* holder = shot ? HolderOf(*shot) : nullptr;
    if (!holder) {
        Fling(r);
        CollideActorWithMap(r);
        return;
    }
    // The held actor speeds up by 1.05 over ages 0 to 16 and steers toward the shot. On ages 81 to
    // 95 of each 96-frame cycle it gets an extra 1.045 boost.
    ScaleVelocityInAgeWindow(r, 1.05f, 0, 16);
    SteerTowardTarget(r, *shot, 1, 999999, 4, 1, 16);
    if (r->age % 96 > 80) {
        r->vx *= 1.045f;
        r->vy *= 1.045f;
    }
    MoveByVelocity(r);
    // Holding only lasts while the holder is in a ground action of kind 2 or more.
    if (!(holder->state == HeroineGroundAction && holder->kind >= 2)) Fling(r);
    CollideActorWithMap(r);
    // On the holder's ActionThrow, the actor is thrown at speed 12 + 0.1 * RandomUpTo(16), at the
    // angle from the held input. A bound shot of kind 3 is made if a free slot exists.
    if (holder->state != HeroineGroundAction || holder->kind != ActionThrow) return;
    r->state = ActorThrown;
    r->age = 0;
    const int boost = RandomUpTo(16);
    r->speed = 12.0f + 0.1f * boost;
    r->angle = static_cast<std::uint8_t>(ThrowAngle(*holder));
    SetVelocity(r, r->angle, r->speed);
    ActorRecord* bound = TakeFreeSlot(StagePools.ShotPool);
    if (bound) SpawnShot(bound, r, 3, static_cast<int>(bound - StagePools.ShotPool));
}

void actor_parts::Thrown(ActorRecord* r) {
    // There is no cap on the fall, unlike the flung state.
    r->vy += 0.07f;
    MoveByVelocity(r);
    CollideActorWithMap(r);
}

void actor_parts::Captured(ActorRecord* r) {
    // Setting timer to 2 every frame keeps the captured actor out of DetectActorNearby.
    r->timer = 2;
    // 576 is 24 squared. Within 24 of the companion the actor stops; otherwise it homes in,
    // gaining 0.2 speed per frame up to 20.
    if (SquaredDistance64(r->x, r->y, StagePools.CompanionRecord.x, StagePools.CompanionRecord.y) <
        576) {
        r->vx = r->vy = 0;
    } else {
        r->angle = AimAt(r->x, r->y, StagePools.CompanionRecord);
        r->speed = std::min(r->speed + 0.2f, 20.0f);
        SetVelocity(r, r->angle, r->speed);
        MoveByVelocity(r);
    }
    // The heroine's fuse action frees the actor on its age-16 frame.
    if (StagePools.HeroineRecord.state == HeroineGroundAction &&
        StagePools.HeroineRecord.kind == ActionFuseCompanion &&
        StagePools.HeroineRecord.age == 16) {
        r->state = ActorFree;
        return;
    }
    const ActorRecord& c = StagePools.CompanionRecord;
    // The actor is held during the ritual, and during RitualFailed past age 108. A restarted
    // RitualFailed turns idle at 108, which releases captives with a fling.
    const bool keeps = c.state == 4 && (c.kind == 5 || (c.kind == 7 && c.age >= 108));
    if (keeps) return;
    r->state = ActorFlung;
    r->age = 0;
    const int boost = RandomUpTo(32);
    r->speed = 10.0f + 0.1f * boost;
    r->angle = static_cast<std::uint8_t>(16 + RandomUpTo(96));
    SetVelocity(r, r->angle, r->speed);
}

// ---------------------------------------------------------------------------------------------
// Creatures

namespace {

struct Target {
    float x = 0;
    float y = 0;
};

void Rest(ActorRecord* r) {
    // The wait is drawn again every frame, so a rest has no fixed length. Kind 7 never rests.
    const int wait = RandomUpTo(96);
    if (r->age >= wait + 24 || r->kind == 7) {
        r->state = ActorWandering;
        r->angle = static_cast<std::uint8_t>(RandomUpTo(255));
        r->age = 0;
    }
}

void FacingFollowsVelocity(ActorRecord* r) {
    // Facing changes only on ages 1, 17, 33 and so on, and velocities between -0.1 and 0.1 leave
    // it as it was.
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
    // With no base there are no bounds. Bonus 1000 or more widens the area by 1.25 and 2000 or
    // more by 1.5, so rangeX 200 with bonus 1500 becomes 250.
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
            // Halving and then doubling gives an inside box of |dx| < rangeX rounded down to even.
            // For example, 251 gives h 125 and a limit of 250.
            const std::int64_t h = rangeX / 2;
            const std::int64_t v = rangeY / 2;
            return {std::fabs(r.x - cx) < 2.0 * h && std::fabs(r.y - cy) < 2.0 * v, false};
        }
        case BaseRing:
            // Inside the inner radius rangeX counts as too close; beyond the outer radius rangeY
            // counts as outside.
            if (d < Square(rangeX)) return {false, true};
            return {d <= Square(rangeY), false};
        default:
            return {true, false};
    }
}

// Kind 7 hops along the ground and turns at walls and the map's edges.
void Hop(ActorRecord* r, Target* t) {
    // vx is forced to full speed, keeping its sign. The vertical target is zeroed horizontally
    // while the vertical speed is above 1 in size.
    r->vx = r->vx > 0 ? r->speed : -r->speed;
    r->vy += 0.1f;
    t->y = r->vy;
    t->x = r->vx;
    if (std::fabs(t->y) > 1.0f) t->x = 0;
    const float aheadX = r->x + (r->facing == 0 ? 4.0f : -4.0f);
    const float rightEdge =
        static_cast<float>(32 * static_cast<std::int64_t>(StageMap.SizeX) - 132);
    // The creature turns at a solid tile probed 4 ahead. It also turns when 12 past that point
    // would be left of 8 or at or past 32 * SizeX - 132.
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
        // OwnBase is not null here, because TestArea treats a null base as inside.
        const LiveBase& base = *OwnBase(*r);
        ActorRecord centre{};
        centre.x = static_cast<float>(base.centreX);
        centre.y = static_cast<float>(base.centreY);
        // The creature aims at the base centre, with 128 added when it is too close to a ring,
        // then adds ±24.
        r->angle = static_cast<std::uint8_t>(AimAt(r->x, r->y, centre) + (area.tooClose ? 128 : 0));
        r->angle = static_cast<std::uint8_t>(r->angle + RandomUpTo(48) - 24);
    }
    t->x = CosOf(r->angle) * r->speed;
    t->y = SinOf(r->angle) * r->speed;
    if (r->kind == 7) {
        Hop(r, t);
    } else {
        FacingFollowsVelocity(r);
        // The rest limit is drawn again every frame, from 240 plus RandomUpTo(280).
        const int restAt = RandomUpTo(280) + 240;
        if (r->age >= restAt) {
            r->state = ActorResting;
            r->age = 0;
        }
    }
    const bool notices = WithinRadius(r->x, r->y, StagePools.HeroineRecord.x,
                                      StagePools.HeroineRecord.y, SensesOf(r->kind).notice);
    // Kind 7 only starts a chase when its vy is 0.2 or less. Kind 2 also resets the actors its
    // base owns.
    if (notices && (r->kind != 7 || r->vy <= 0.2f) && !PlayFrozen()) {
        r->state = ActorChasing;
        r->age = 0;
        if (r->kind == 2) ResetOwnedActors(r->baseLink);
    }
}

void Chase(ActorRecord* r, Target* t) {
    const CreatureSenses& senses = SensesOf(r->kind);
    // While chasing, kind 5 spawns on ages 48, 348 and so on. Field creatures spawn on ages 248,
    // 848 and so on.
    if (r->kind == 5 && r->age % 300 == 48) SpawnActorByType(0, r, 0);
    if (r->kind >= kFieldCreatureKind && r->age % 600 == 248) SpawnActorByType(1, r, 0);
    const bool sees = WithinRadius(r->x, r->y, StagePools.HeroineRecord.x,
                                   StagePools.HeroineRecord.y, senses.chase);
    if (sees) {
        // Kinds 6 and 7 aim only in their first two frames and then keep that course.
        const bool keepsCourse = (r->kind == 6 || r->kind == 7) && r->age >= 2;
        if (!keepsCourse) {
            r->angle = AimAt(r->x, r->y, StagePools.HeroineRecord);
            r->angle = static_cast<std::uint8_t>(r->angle + RandomUpTo(24) - 12);
        }
        t->x = CosOf(r->angle) * r->speed;
        t->y = SinOf(r->angle) * r->speed;
        // Kind 6 dashes at 4 times its speed up to age 48 and then stops. It rests at 151 or
        // whenever play is frozen.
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
            // Kind 7 jumps: vy is -3 if the heroine's y is smaller and -0.5 otherwise. It keeps
            // horizontal speed 2 * t.x, which is zeroed while the vertical speed is above 4.
            if (r->age < 2) {
                r->vx = 2 * t->x;
                r->vy = StagePools.HeroineRecord.y < r->y ? -3.0f : -0.5f;
            }
            r->vy += 0.1f;
            t->y = r->vy;
            t->x = r->vx;
            if (std::fabs(t->y) > 4.0f) t->x = 0;
        }
    }
    // A creature loses the heroine when she is outside a finite chase radius, or at once when play
    // is frozen. Kind 2 keeps chasing until age 240.
    const bool lost = (senses.chase != kForever && !sees) || PlayFrozen();
    if (lost && (r->kind != 2 || r->age > 239)) {
        r->state = ActorResting;
        r->age = 0;
    }
}

void Emerge(ActorRecord* r, Target* t) {
    // At age 1 the creature launches along its angle at 5 + 0.2 * RandomUpTo(16). Vertical speed
    // then gains 0.3 per frame but never goes above 0, and the creature rests at 72.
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
    // The creature bobs 1 unit: y + 1 on ages that are multiples of 8, and y - 1 four frames
    // later.
    if (r->age % 8 == 0)
        r->y += 1;
    else if (r->age % 8 == 4)
        r->y -= 1;
}

}  // namespace

void actor_parts::UpdateCreature(ActorRecord* r) {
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
        // Unnamed state 4 gets a zero target, so it only eases to a stop. Unknown states return
        // without moving.
        case 4:
            break;
        default:
            return;
    }
    // WeightedMean is given weights 4 and 1 to blend the current velocity toward the target.
    r->vx = static_cast<float>(WeightedMean(r->vx, t.x, 4, 1));
    r->vy = static_cast<float>(WeightedMean(r->vy, t.y, 4, 1));
    MoveByVelocity(r);
    FacingFollowsVelocity(r);
    CollideActorWithMap(r);
}
