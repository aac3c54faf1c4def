// The companion: its idle, wander and return states, its seven action kinds as one table of
// functions, and the shots it makes.
#include "game/stage/companion.h"

#include <algorithm>

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/player_side.h"
#include "game/stage/shots.h"
#include "game/stage/stage_calls.h"

namespace {

using namespace player_side;

// Each achievement number goes to UnlockAchievement. kAchievementTraining is unlocked when the
// training counter reaches kTrainingMax. kAchievementRitualFailed is unlocked on the frame a
// failed ritual defeats the heroine.
constexpr int kAchievementTraining = 15;
constexpr int kAchievementRitualFailed = 9;
// The ritual runs by age. At 96 it sets value to kRitualDrainFrames and starts; capture lasts
// while age is below 600. At 816 it fails unless the heroine's kind is ActionFuseCompanion. Shakes
// and sounds stop at 820, and a ritual still of kind 5 ends at 920.
constexpr int kRitualStart = 96;
constexpr int kRitualCaptureEnd = 600;
constexpr int kRitualFailAge = 816;
constexpr int kRitualShakeEnd = 820;
constexpr int kRitualEnd = 920;
constexpr int kRitualDrainFrames = 300;
constexpr int kFailedDefeatAge = 912;
// If the carry has not picked the heroine up by age 128 it gives up. Once she is carried, it lasts
// until age 600 unless it is cut short.
constexpr int kCarryGiveUp = 128;
constexpr int kCarryLength = 600;

bool Frozen() {
    return StageState.Events.EventState.freeze != 0;
}

// Values strictly between -snap and snap become 0. With snap 0.1, 0.05 becomes 0, while 0.1 and
// -0.1 are kept.
float SnapSmall(float v, float snap) {
    return v > -snap && v < snap ? 0.0f : v;
}

// The velocity that covers 1/divisor of the way to (x, y) this frame.
void ApproachPoint(ActorRecord* c, float x, float y, float divisor) {
    // The target is taken again every frame, so the companion eases in. With divisor 16 and 48
    // units to go, it moves 3 units this frame and 1/16 of what is left on the next.
    c->vx = (x - c->x) / divisor;
    c->vy = (y - c->y) / divisor;
}

// Each frame takes 20 percent off the horizontal speed. Once it is below 0.1 in size it becomes
// exactly 0.
void SlowHorizontal(ActorRecord* c) {
    c->vx = SnapSmall(c->vx * 0.8f, 0.1f);
}
// The vertical speed decays at the same rate. It is snapped to 0 only when snapVertical is set, so
// without that it can stay a tiny non-zero value.
void SlowBoth(ActorRecord* c, bool snapVertical) {
    c->vx = SnapSmall(c->vx * 0.8f, 0.1f);
    c->vy *= 0.8f;
    if (snapVertical) c->vy = SnapSmall(c->vy, 0.1f);
}

// +1 facing right, -1 facing left.
float FacingSign(const ActorRecord& c) {
    // Only facing 0 counts as right; any other value gives -1.
    return c.facing == 0 ? 1.0f : -1.0f;
}

// If ShotPool has no free slot, no shot is made and nothing reports it. The index passed on is the
// slot's offset in the pool.
void SpawnFreeCompanionShot(ActorRecord* c, int kind) {
    ActorRecord* slot = TakeFreeSlot(StagePools.ShotPool);
    if (slot) SpawnCompanionShot(slot, c, kind, static_cast<int>(slot - StagePools.ShotPool));
}

void BackToIdle(ActorRecord* c) {
    // State 1 is Idle in UpdateCompanion's switch. Resetting age restarts Idle's timers, for
    // example its first-16-frames attack window.
    c->age = 0;
    c->state = 1;
}

void EndWithEmote(ActorRecord* c, int emote) {
    BackToIdle(c);
    StartEmote(*c, emote, 1, 0);
}

bool NearReference(const ActorRecord& c, int radius) {
    const ActorRecord& h = StagePools.HeroineRecord;
    // The reference point is the heroine's x, with her y minus 72. Idle, Wander and Return all
    // measure their leash from this point.
    return WithinRadius(c.x, c.y, h.x, h.y - 72.0f, radius);
}

void FaceByVelocity(ActorRecord* c) {
    // Between -0.1 and 0.1 the facing is left as it was.
    if (c->vx > 0.1f) c->facing = 0;
    if (c->vx < -0.1f) c->facing = 1;
}

// --- The actions, one function per kind ---

void Attack(ActorRecord* c) {
    // Up to age 23 the companion brakes hard, keeping 30 percent of its speed per frame. At 24 it
    // fires shot kind 5. From 24 to 47 it dashes at 4 per frame in its facing direction, then it
    // slows. At 96 it goes back to idle.
    if (c->age == 24) SpawnFreeCompanionShot(c, 5);
    if (c->age < 24) {
        c->vx = SnapSmall(c->vx * 0.3f, 0.1f);
        c->vy = SnapSmall(c->vy * 0.3f, 0.1f);
    } else if (c->age < 48) {
        c->vx = 4.0f * FacingSign(*c);
    } else {
        SlowHorizontal(c);
    }
    if (c->age == 96) BackToIdle(c);
}

void OrderBlast(ActorRecord* c) {
    const ActorRecord& h = StagePools.HeroineRecord;
    if (c->age == 68) SpawnFreeCompanionShot(c, 6);
    if (c->age < 52) {
        // With facing 0 the target x is h.x - 48; with facing 1 it is h.x + 48. Either way the
        // target is 64 above h.y. The companion approaches for 52 frames, brakes, fires kind 6 at
        // 68, then recoils for 8 frames against its facing.
        ApproachPoint(c, h.x - 48.0f + 96.0f * c->facing, h.y - 64.0f, 18.0f);
    } else if (c->age < 68) {
        SlowBoth(c, false);
    } else if (c->age < 76) {
        c->vx = -2.0f * FacingSign(*c);
    } else {
        SlowHorizontal(c);
    }
    if (c->age == 128) EndWithEmote(c, 0);
}

void OrderField(ActorRecord* c) {
    const ActorRecord& h = StagePools.HeroineRecord;
    if (c->age == 52) {
        SpawnFreeCompanionShot(c, 7);
        StartScreenFlash(8, 12);
    }
    if (c->age < 44) {
        // The side is the mirror of OrderBlast's. Facing 0 aims for h.x + 56 and facing 1 for h.x
        // - 56. At 52 it fires kind 7 with a screen flash, and at 100 it goes back to idle.
        ApproachPoint(c, h.x + 56.0f - 112.0f * c->facing, h.y - 64.0f, 16.0f);
    } else {
        SlowBoth(c, false);
    }
    if (c->age == 100) EndWithEmote(c, 0);
}

void Carry(ActorRecord* c) {
    ActorRecord& h = StagePools.HeroineRecord;
    if (StageState.HeroineSide.CarryMode == 0) {
        if (c->age >= kCarryGiveUp) {
            BackToIdle(c);
            return;
        }
        if (h.flag == 1 && StageState.HeroineSide.AirStopMode <= 0) {
            c->vx = c->vy = 0;
        } else {
            ApproachPoint(c, h.x, h.y + 8.0f, 12.0f);
        }
        // d < 256 means the companion's point 16 above itself is within 16 units of the heroine.
        // If she is grounded (flag 0) or in air-stop mode 1, she is popped up with vy -8.
        const std::int32_t d = SquaredDistance(c->x, c->y - 16.0f, h.x, h.y);
        if (d < 256 && (h.flag == 0 || StageState.HeroineSide.AirStopMode == 1)) {
            h.flag = 1;
            h.vy = -8.0f;
            StageState.HeroineSide.AirStopMode = 0;
            PlaySoundEffect(kSoundJump, 1);
        }
        // The pickup locks only while the heroine is falling (vy > 0) after that pop. Age is reset
        // to 0, and the same call then continues into phase 1 below.
        if (d < 256 && h.flag == 1 && StageState.HeroineSide.AirStopMode == 0 && h.vy > 0.0f) {
            StageState.HeroineSide.CarryMode = 1;
            c->vx = c->vy = 0;
            h.vx = h.vy = 0;
            c->x = h.x;
            c->y = h.y + 16.0f;
            c->age = 0;
        }
    }
    if (StageState.HeroineSide.CarryMode != 1) return;
    c->facing = h.facing;
    // The companion is pinned beside the heroine: 12 to one side (+12 for facing 0, -12 for facing
    // 1) and 16 below h.y.
    c->x = h.x + 12.0f - 24.0f * c->facing;
    c->y = h.y + 16.0f;
    // The button switches to kind 6 (LaunchHold) and puts the heroine into the launched ground
    // action, with her angle taken from the held direction. Otherwise the carry ends after 600
    // frames, or on knockback or defeat, and CarryMode goes back to 0.
    if (Input.HoldButton[1][0] == 1) {
        c->kind = 6;
        c->age = 0;
        PlayDirect(kSoundOrder);
        h.state = HeroineGroundAction;
        h.kind = ActionLaunched;
        h.age = 0;
        h.angle = static_cast<std::uint8_t>(HeldDirectionAngle(h.facing));
    } else if (c->age >= kCarryLength || h.state == HeroineKnockback || h.state == HeroineDefeat) {
        BackToIdle(c);
        StageState.HeroineSide.CarryMode = 0;
    }
}

void Ritual(ActorRecord* c) {
    ActorRecord& h = StagePools.HeroineRecord;
    // The frame at exactly 96 only sets up the ritual; the effects start at 97.
    const bool running = c->age > kRitualStart;
    if (c->age == kRitualStart) {
        c->value = kRitualDrainFrames;
        c->angle = 0;
        RequestScreenShake(28);
    }
    // The condition is true for two frames in every four of SceneFrame. Strength is min(6, (age -
    // 96) / 60 + 1), so age 97 gives 1 and age 396 reaches the cap of 6.
    if (running && (FrameLoop.SceneFrame / 2) % 2 == 1 && c->age < kRitualShakeEnd) {
        RequestScreenShake(static_cast<std::int8_t>(std::min(6, (c->age - 96) / 60 + 1)));
    }
    // The capture radius argument grows with age: 28 times age, so age 100 gives 2800.
    if (running && c->age < kRitualCaptureEnd) CaptureActorsInRadius(c, 28 * c->age);
    // Every fourth frame, four effects spawn, one for each b. The angle is RandomUpTo(63) added to
    // 64 times b, and the distance is s times 32 from the companion.
    if (running && c->age % 4 == 2) {
        for (int b = 0; b < 4; ++b) {
            const float s = static_cast<float>(RandomUpTo(24) * 0.2 + 8.0);
            const int a = RandomUpTo(63) + 64 * b;
            SpawnEffect(c->x - CosOf(a) * s * 32.0f, c->y - SinOf(a) * s * 32.0f - 10.0f, 23, 32, a,
                        s);
        }
    }
    if (running && c->age < kRitualShakeEnd && c->age % 24 == 1) {
        PlaySoundEffect(c->age < 400   ? kSoundFusion
                        : c->age < 600 ? kSoundFusionb
                                       : kSoundFusionc,
                        1);
    }
    // For the first 24 frames the companion flies to 64 above the heroine. After that it brakes in
    // place, with the vertical speed snapped.
    if (c->age < 24) {
        ApproachPoint(c, h.x, h.y - 64.0f, 16.0f);
    } else {
        SlowBoth(c, true);
    }
    if (c->age == 480 || c->age == 680) SpawnFollowEffect(*c, 1);
    // The failure path depends on the heroine. If she is already defeated, age restarts at 1, and
    // RitualFailed then simply idles at 108. Otherwise she is knocked back and age stays 816, so
    // RitualFailed's defeat at 912 comes 96 frames later.
    if (c->age == kRitualFailAge && h.kind != ActionFuseCompanion) {
        c->kind = 7;
        if (h.state == HeroineDefeat) {
            c->age = 1;
            RequestScreenShake(28);
        } else {
            h.state = HeroineKnockback;
        }
        h.timer = 0;
        StageState.HeroineSide.GraceFrames = 0;
        if (h.kind != ActionChooseOrder) StageState.StageCamera.CameraFocusMode = 2;
    }
    if (c->kind == 5 && c->age >= kRitualEnd) {
        EndWithEmote(c, 1);
        if (FrameLoop.StageIndex == 0) StartEvent(1, 1);
    }
}

void LaunchHold(ActorRecord* c) {
    // While value is positive the launch pauses. Decrementing age cancels UpdateCompanion's
    // increment, so the age-based timeline below waits.
    if (c->value > 0) {
        c->value -= 1;
        c->age -= 1;
        return;
    }
    const ActorRecord& h = StagePools.HeroineRecord;
    // The companion is pinned 6 below the heroine. It fires kind 8 at 42, and at 86, or as soon as
    // events freeze, it drops back to idle and clears CarryMode.
    c->facing = h.facing;
    c->x = h.x;
    c->y = h.y + 6.0f;
    if (c->age == 42) SpawnFreeCompanionShot(c, 8);
    if (c->age >= 86 || Frozen()) {
        BackToIdle(c);
        StageState.HeroineSide.CarryMode = 0;
        StartEmote(*c, 0, 1, 0);
    }
}

void RitualFailed(ActorRecord* c) {
    ActorRecord& h = StagePools.HeroineRecord;
    // This branch is reached only after the restart at age 1: the companion waits, then idles at
    // 108 with emote 1.
    if (c->age <= 108) {
        if (c->age == 108) EndWithEmote(c, 1);
        return;
    }
    // Once the heroine is in defeat, the shake stops, including in every frame after 912.
    if ((FrameLoop.SceneFrame / 2) % 2 == 1 && h.state != HeroineDefeat) RequestScreenShake(6);
    if (c->age == kFailedDefeatAge) {
        h.state = HeroineDefeat;
        h.value = 0;
        h.age = 0;
        h.vx = 0;
        h.vy = -8.0f;
        StopSoundHandle(Assets.BgmHandle);
        PlaySoundEffect(kSoundBomb, 1);
        RequestScreenShake(48);
        UnlockAchievement(kAchievementRitualFailed);
    }
}

using ActionStep = void (*)(ActorRecord*);

// By action kind, 1 to 7.
constexpr ActionStep kActions[] = {
    nullptr, Attack, OrderBlast, OrderField, Carry, Ritual, LaunchHold, RitualFailed,
};

void Idle(ActorRecord* c) {
    // Wandering and returning only happen while the heroine's value is positive. If the companion
    // is beyond 100 of the reference, return overrides a wander chosen in the same call.
    if (StagePools.HeroineRecord.value > 0) {
        if (c->age >= 128 + RandomUpTo(128) && !Frozen()) {
            c->angle = static_cast<std::uint8_t>(RandomUpTo(255));
            c->state = 2;
            c->age = 0;
        }
        if (!NearReference(*c, 100)) {
            c->state = 3;
            c->age = 0;
            return;
        }
    }
    // A chance to attack is checked in the first 16 frames of idling. It needs RandomUpTo(32) to
    // be 7 or less, the companion within 90 of the reference, a strikable actor nearby, and no
    // event freeze. DetectActorNearby also turns the companion to face that actor.
    if (IsInPlay() && c->age < 16 && RandomUpTo(32) <= 7 && NearReference(*c, 90) &&
        DetectActorNearby(c) && !Frozen()) {
        c->state = 4;
        c->kind = 1;
        c->age = 0;
    }
}

void Wander(ActorRecord* c, float* tx, float* ty) {
    const ActorRecord& h = StagePools.HeroineRecord;
    // 40000 is 200 squared. Beyond 200 the companion heads for the reference point within ±24;
    // closer than that, it drifts by ±4 per frame. Wandering targets speed 1.5.
    if (SquaredDistance(c->x, c->y, h.x, h.y) > 40000) {
        const int aim =
            AimAt(TruncToInt(c->x), TruncToInt(c->y), TruncToInt(h.x), TruncToInt(h.y) - 72);
        c->angle = static_cast<std::uint8_t>(aim + RandomUpTo(48) - 24);
    } else {
        c->angle = static_cast<std::uint8_t>(c->angle + RandomUpTo(8) - 4);
    }
    *tx = 1.5f * CosOf(c->angle);
    *ty = 1.5f * SinOf(c->angle);
    FaceByVelocity(c);
    // The limit is drawn again every frame, so a wander does not have a fixed length.
    if (c->age >= 30 + RandomUpTo(30) || h.value <= 0) {
        c->state = 1;
        c->age = 0;
        if (h.value <= 0) return;
    }
    if (!Frozen() && !NearReference(*c, 100)) {
        c->state = 3;
        c->age = 0;
    }
}

void Return(ActorRecord* c, float* tx, float* ty) {
    const ActorRecord& h = StagePools.HeroineRecord;
    FaceByVelocity(c);
    // The companion settles into idle within 64 of the reference. While flying back it aims 96
    // above the heroine, higher than the reference, at speed 2.5, doubled to 5 beyond 200.
    if (NearReference(*c, 64)) {
        c->state = 1;
        c->age = 0;
        return;
    }
    const int aim =
        AimAt(TruncToInt(c->x), TruncToInt(c->y), TruncToInt(h.x), TruncToInt(h.y) - 96);
    c->angle = static_cast<std::uint8_t>(aim + RandomUpTo(24) - 12);
    float speed = 2.5f;
    if (SquaredDistance(c->x, c->y, h.x, h.y - 72.0f) > 40000) speed *= 2.0f;
    *tx = speed * CosOf(c->angle);
    *ty = speed * SinOf(c->angle);
}

}  // namespace

ActorRecord* OwnerRecord(int owner) {
    if (owner == 0) return &StagePools.HeroineRecord;
    if (owner == 1) return &StagePools.CompanionRecord;
    return nullptr;
}

void RaiseTrainingCounter(int amount) {
    ActorRecord& c = StagePools.CompanionRecord;
    // For example, timer 29990 plus 20 is held at 30000 and unlocks the achievement. Every later
    // call also reaches 30000 and calls UnlockAchievement again.
    const int raised = std::min<int>(kTrainingMax, c.timer + amount);
    c.timer = static_cast<std::int16_t>(raised);
    if (raised == kTrainingMax) UnlockAchievement(kAchievementTraining);
}

void CompanionAction(ActorRecord* c) {
    // Any kind outside 1 to 7 does nothing, and this also keeps kActions from being read out of
    // range.
    if (c->kind >= 1 && c->kind <= 7) kActions[c->kind](c);
}

void UpdateCompanion(ActorRecord* c) {
    // On stage 0 the companion neither ages nor moves until lap 4.
    if (FrameLoop.StageIndex == 0 && StageState.Laps.LapIndex < 4) return;
    c->age += 1;
    if (c->cooldown > 0) {
        c->cooldown -= 1;
        // Effect 33 spawns only on the frame the cooldown reaches 0.
        if (c->cooldown == 0) SpawnEffect(c->x, c->y - 10.0f, 33, 48, 0, 0.0f);
    }
    // The trail holds 8 entries, newest at index 0. It is recorded before this frame's movement,
    // so trailX[0] is where the frame began.
    for (int i = 7; i > 0; --i) {
        c->trailX[i] = c->trailX[i - 1];
        c->trailY[i] = c->trailY[i - 1];
    }
    c->trailX[0] = static_cast<std::int16_t>(TruncToInt(c->x));
    c->trailY[0] = static_cast<std::int16_t>(TruncToInt(c->y));
    float tx = 0.0f;
    float ty = 0.0f;
    switch (c->state) {
        case 1:
            Idle(c);
            break;
        case 2:
            Wander(c, &tx, &ty);
            break;
        case 3:
            Return(c, &tx, &ty);
            break;
        case 4:
            CompanionAction(c);
            break;
        default:
            break;
    }
    // Outside actions, the velocity eases toward the target: new v = (10v + target) / 11. For
    // example, vx 0 toward 1.5 gives 0.136. Idle's target is 0, so in idle the velocity decays by
    // 10/11 per frame.
    if (c->state != 4) {
        c->vx = SnapSmall((10.0f * c->vx + tx) / 11.0f, 0.1f);
        c->vy = SnapSmall((10.0f * c->vy + ty) / 11.0f, 0.1f);
    }
    c->x += c->vx;
    c->y += c->vy;
}

void SpawnCompanionShot(ActorRecord* shot, const ActorRecord* companion, int kind, int index) {
    const ActorRecord& c = *companion;
    // Facing is 0 or 1 here. So 1 - 2f gives +1 or -1, and for kind 5, c.x + 8 - 16f gives 8 to
    // the right or 8 to the left.
    const float f = static_cast<float>(c.facing);
    shot->kind = static_cast<std::uint8_t>(kind);
    shot->state = 1;
    shot->age = 0;
    shot->owner = c.owner;
    shot->angle = 0;
    switch (kind) {
        case 5:
            shot->x = c.x + 8.0f - 16.0f * f;
            shot->y = c.y - 4.0f;
            shot->speed = 0;
            shot->link = 0;
            shot->vx = shot->vy = 0;
            PlaySoundEffect(kSoundDoll, 1);
            break;
        case 6:
            shot->x = c.x + 32.0f - 64.0f * f;
            shot->y = c.y - 10.0f;
            // The kind 6 shot links to its own slot index and travels at 4 per frame in the
            // companion's facing direction.
            shot->link = static_cast<std::uint16_t>(index);
            shot->vy = 0;
            shot->vx = 4.0f * (1.0f - 2.0f * f);
            SpawnEffect16Burst(*shot);
            PlayDirect(kSoundOshot1);
            RequestScreenShake(24);
            break;
        case 7:
            shot->x = c.x;
            shot->y = c.y - 4.0f;
            shot->link = c.owner;
            shot->vx = shot->vy = 0;
            RequestScreenShake(22);
            PlayDirect(kSoundOshot2);
            break;
        case 8:
            shot->x = c.x;
            shot->y = c.y - 4.0f;
            shot->speed = 0;
            shot->link = 0;
            shot->vx = shot->vy = 0;
            break;
        case 9:
            shot->x = c.x;
            shot->y = c.y - 4.0f;
            shot->link = 0;
            shot->vx = shot->vy = 0;
            RequestScreenShake(28);
            SpawnEffect(shot->x, shot->y, 28, 24, 0, 0.0f);
            PlayDirect(kSoundOshot3);
            break;
        default:
            break;
    }
}

bool DetectActorNearby(ActorRecord* record) {
    for (const ActorRecord& a : StagePools.ActorPool) {
        // Actors are skipped if their state is outside 1 to 6, their timer is positive, or their
        // value is 999999. Captured actors keep a timer of 2, so they are never picked. The first
        // match in pool order wins.
        if (a.state < 1 || a.state > 6 || a.timer > 0 || a.value == 999999) continue;
        const float dx = a.x - record->x;
        const float dy = a.y - record->y;
        if (dx > -96.0f && dx < 96.0f && dy > -36.0f && dy < 36.0f) {
            record->facing = a.x > record->x ? 0 : 1;
            return true;
        }
    }
    return false;
}

bool IsInCompanionActionRange(const ActorRecord* record) {
    const ActorRecord& c = StagePools.CompanionRecord;
    // 9216 is 96 squared. The record must be within 96 of a ritual past age 96, and some kind-8
    // actor must be alive.
    return c.state == 4 && c.kind == 5 && c.age > kRitualStart && AnyLiveKind8Actor() &&
           SquaredDistance(c.x, c.y, record->x, record->y) <= 9216;
}
