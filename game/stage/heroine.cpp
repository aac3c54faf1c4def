// The heroine: input to walking, jumping and hanging; her eleven actions as one table of
// functions by kind; gravity, conveyors, map collision, knock-back, defeat and the gauge.
#include "game/stage/heroine.h"

#include <algorithm>

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/player_side.h"
#include "game/stage/shots.h"
#include "game/stage/special_tune.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"

namespace {

using namespace player_side;

// Velocities are in pixels per frame. y grows downward: gravity adds to vy and the top clamp keeps
// y at 27 or more. So a negative vy such as kJumpSpeed or kLeaveLaunchSpeed moves her up.
constexpr float kWalkSpeed = 2.5f;
constexpr float kCarrySteer = 2.5f;
constexpr float kJumpSpeed = -6.0f;
// ApplyHeroineGravity skips gravity while this count runs down with button 1 held. For up to 24
// frames a held jump keeps its full -6 speed.
constexpr int kJumpHoldFrames = 24;
// r->special counts jumps. A ground jump sets it to 1, and air jumps are allowed while it is below
// 3, so she gets two more jumps after leaving the ground.
constexpr int kMaxJumps = 3;
constexpr float kGravity = 0.4f;
constexpr float kFallCap = 6.0f;
constexpr float kLaunchSpeed = 12.0f;
constexpr float kLeaveLaunchSpeed = -8.0f;
// Stored in InvocationFrames by Invoke. While it is above 0, shots ignore kShotLimit, volleys grow
// and the gauge stops draining.
constexpr int kInvocationLength = 1340;
// Caps HeroineShotCount for rapid fire only when no invocation is running.
constexpr int kShotLimit = 16;
constexpr int kKnockbackFrames = 48;
// Written to GraceFrames when a knock-back ends. UpdateHeroine counts it down one per frame.
constexpr int kGraceLength = 128;
constexpr int kDefeatFrames = 180;
// Input, jumps and the gauge drain all wait until the scene frame reaches this.
constexpr int kPlayStartFrame = 180;
// Reach passed to FindBaseInReach when a ground action starts. The age-4 recheck in DrainBase
// passes one more.
constexpr int kBaseReachStart = 42;
constexpr int kBaseReachCheck = 43;

// Player 0's counters by role.
bool Held(const int* counter) {
    return counter[0] > 0;
}
bool Fresh(const int* counter) {
    // True only while the counter is exactly 1, so holding the button past that does not trigger
    // again.
    return counter[0] == 1;
}
bool PressedTogether(const int* a, const int* b) {
    // Both counters must be 1 or 2, so two presses one frame apart still count as together.
    return a[0] >= 1 && a[0] <= 2 && b[0] >= 1 && b[0] <= 2;
}
const int* Button(int b) {
    return Input.HoldButton[b];
}

bool InPlay() {
    // Needs the shared in-play test and at least kPlayStartFrame frames of the scene.
    return IsInPlay() && FrameLoop.SceneFrame >= kPlayStartFrame;
}

// A velocity component eased toward a target with weight w, snapped to 0 when tiny.
float Ease(float value, float target, float weight, float snap) {
    // Weighted average of the current value and the target. From 0 toward 2.5: weight 2 gives
    // 0.833 in one frame, weight 12 only 0.192. Results inside (-snap, snap) become exactly 0.
    float eased = (weight * value + target) / (weight + 1.0f);
    if (eased > -snap && eased < snap) eased = 0.0f;
    return eased;
}

bool OnGroundOrHanging(const ActorRecord& r) {
    // Flag 0 means on the ground; AirStopMode 1 is hanging in the air. Both allow ground actions.
    return r.flag == 0 || StageState.HeroineSide.AirStopMode == 1;
}

// The live base her drain and felling work on; null when the link lies outside the table.
LiveBase* LinkedBase(const ActorRecord& r) {
    // Callers treat null as no base and end the action.
    if (r.baseLink >= kLiveBaseCount) return nullptr;
    return &StagePools.LiveBases[r.baseLink];
}

void SpawnFreeShot(ActorRecord* maker, int kind, int n) {
    // When the pool has no free slot, the shot is silently skipped.
    ActorRecord* slot = TakeFreeSlot(StagePools.ShotPool);
    if (slot) SpawnShot(slot, maker, kind, n);
}

// The down-with-button-0 choice: a base in reach, else the companion's ritual, else gathering.
void StartGroundAction(ActorRecord* r, bool fieldCreatureBaseGathers) {
    // Resets age and cooldown, so the chosen action's first frame runs at age 1 after
    // HeroineAction's increment.
    r->state = HeroineGroundAction;
    r->age = 0;
    r->cooldown = 0;
    if (FindBaseInReach(r, kBaseReachStart)) {
        // Only RapidShot passes true, so a rapid-fire interruption on the field creature's base
        // gathers instead of draining it.
        const bool fieldBase = fieldCreatureBaseGathers &&
                               StageState.ActorSide.FieldCreatureLive != 0 &&
                               r->baseLink == StageState.ActorSide.FieldCreatureBase;
        r->kind = fieldBase ? ActionGather : ActionDrainBase;
    } else if (IsInCompanionActionRange(r)) {
        r->kind = ActionDrainCompanion;
    } else {
        r->kind = ActionGather;
    }
    // Comes last, so during an invocation every ground action becomes a gather.
    if (StageState.HeroineSide.InvocationFrames > 0) r->kind = ActionGather;
}

// An action that ends when she is in the air and not hanging.
bool CancelledInAir(ActorRecord* r) {
    // Hanging (AirStopMode 1) counts as grounded here. Only true free fall ends the action,
    // returning her to HeroineAir with age 0.
    if (r->flag != 1 || StageState.HeroineSide.AirStopMode == 1) return false;
    r->age = 0;
    r->state = HeroineAir;
    return true;
}

bool RepeatsWhileHeld() {
    return Held(Button(0)) && IsInPlay();
}

// A ring of five kind-26 pieces around (cx, cy - 22), one draw for each piece's speed.
void SpawnRing(float cx, float cy, int firstAngle, float radius, float baseSpeed) {
    for (int k = 0; k < 5; ++k) {
        // Pieces sit 51 steps apart on a 256-step circle. A first angle of 10 gives 10, 61, 112,
        // 163 and 214.
        const int a = (firstAngle + 51 * k) & 0xFF;
        // RandomUpTo's result is scaled by 0.1 and added to baseSpeed, so pieces spread out at
        // slightly different speeds.
        const float speed = static_cast<float>(RandomUpTo(12) * 0.1 + baseSpeed);
        SpawnEffect(cx + CosOf(a) * radius, cy + SinOf(a) * radius - 22.0f, 26, 56, a, speed);
    }
}

void RaiseGauge(ActorRecord* r, std::int64_t amount) {
    // Summed in 64 bits and capped at kGaugeMax (9999).
    r->value = static_cast<std::int32_t>(std::min<std::int64_t>(kGaugeMax, r->value + amount));
}

// --- The actions, one function per kind ---

void RapidShot(ActorRecord* r) {
    // Down plus a fresh button-0 press while grounded or hanging cuts rapid fire short and picks a
    // ground action instead.
    if (Fresh(Button(0)) && Held(Input.HoldDown) && OnGroundOrHanging(*r)) {
        StartGroundAction(r, true);
        return;
    }
    const bool powered = StageState.HeroineSide.InvocationFrames > 0;
    // One cycle runs ages 3 to 12. Odd ages 3, 5, 7, 9 and 11 fire, giving five volleys per cycle:
    // one shot each, or three during an invocation.
    if (r->age >= 3 && r->age % 2 == 1 &&
        (StageState.HeroineSide.HeroineShotCount < kShotLimit || powered)) {
        const int volley = powered ? 3 : 1;
        for (int n = 0; n < volley; ++n) SpawnFreeShot(r, 1, n);
    }
    // Within ages 3 to 12 only age 9 matches, so an invocation adds one pair of kind-4 shots per
    // cycle.
    if (r->age >= 3 && r->age % 8 == 1 && powered) {
        for (int n = 0; n < 2; ++n) SpawnFreeShot(r, 4, n);
    }
    if (r->age == 12) {
        if (RepeatsWhileHeld()) {
            // Age 2 becomes 3 on the next frame, restarting the cycle while button 0 stays held.
            r->age = 2;
        } else {
            r->age = 0;
            r->state = r->flag == 1 ? HeroineAir : HeroineStand;
        }
    }
}

void Gather(ActorRecord* r) {
    if (CancelledInAir(r)) return;
    if (r->age == 4) {
        ActorRecord* slot = TakeFreeSlot(StagePools.ShotPool);
        // The shot's n is its own slot index in the shot pool.
        if (slot) SpawnShot(slot, r, 2, static_cast<int>(slot - StagePools.ShotPool));
    }
    // Plays at age 1 and at age 17. Because a held repeat jumps from 32 back to 16, age 17 comes
    // round once per repeat.
    if (r->age % 16 == 1) PlaySoundEffect(kSoundAir, 1);
    if (r->age == 32) {
        if (RepeatsWhileHeld()) {
            r->age = 16;
        } else {
            r->age = 0;
            // UpdateHeroine counts timer down each frame, and DrainHeroineGauge does nothing while
            // it is above 0.
            r->timer = 8;
            if (r->cooldown == 0) {
                r->state = HeroineStand;
            } else {
                // A non-zero cooldown at the end continues into Throw from age 0, keeping her
                // action state.
                r->kind = ActionThrow;
            }
        }
    }
}

void Throw(ActorRecord* r) {
    if (CancelledInAir(r)) return;
    if (r->age == 1) {
        PlayDirect(kSoundDoll2);
        // The throw direction is read once, on its first frame, from the directions held then.
        r->angle = static_cast<std::uint8_t>(HeldDirectionAngle(r->facing));
        SpawnEffect17Angled(*r, r->angle);
    }
    if (r->age == 28) {
        r->age = 0;
        r->state = HeroineStand;
    }
}

void ReleaseEngagedBase(LiveBase* base) {
    // Only a base this action engaged (state 3) goes back to state 1. Other base states are left
    // alone.
    if (base && base->state == 3) base->state = 1;
}

void DrainBase(ActorRecord* r) {
    if (CancelledInAir(r)) return;
    if (r->age == 4) {
        // The recheck passes kBaseReachCheck, one more than kBaseReachStart.
        const bool found = FindBaseInReach(r, kBaseReachCheck);
        LiveBase* base = LinkedBase(*r);
        if (found && base) {
            base->state = 3;
            base->timer = 0;
        } else {
            r->state = HeroineStand;
            r->age = 0;
            ReleaseEngagedBase(base);
        }
        // Plays whether or not a base was engaged. The early return keeps a failed check from
        // draining on this same frame.
        PlaySoundEffect(kSoundAir2, 1);
        if (!found || !base) return;
    }
    LiveBase* base = LinkedBase(*r);
    if (!base) {
        r->state = HeroineStand;
        r->age = 0;
        return;
    }
    // Each frame from age 5 takes 1 from the base's strength. Reaching 0 switches to FellBase from
    // age 0, whatever the button.
    if (r->age >= 5) {
        if (base->strength > 0) base->strength -= 1;
        if (base->strength == 0) {
            r->age = 0;
            r->kind = ActionFellBase;
            r->timer = 2;
            return;
        }
        if (r->age % 4 == 0) SpawnEffect11Pair(*base);
        // With repeats looping over ages 24 to 32, age 29 is the only repeat frame where this
        // sound plays.
        if (r->age % 24 == 5) PlaySoundEffect(kSoundAir2b, 1);
    }
    if (r->age == 32) {
        if (RepeatsWhileHeld()) {
            r->age = 24;
        } else {
            r->age = 0;
            r->state = HeroineStand;
            ReleaseEngagedBase(base);
        }
    }
}

// The effects that take a record read only its position.
ActorRecord RecordAt(float x, float y) {
    // All other fields are value-initialized.
    ActorRecord at{};
    at.x = x;
    at.y = y;
    return at;
}

void FellBase(ActorRecord* r) {
    r->timer = 2;
    // FellBase holds the camera focus at 3 and the timer at 2 every frame until it ends at age 42.
    StageState.StageCamera.CameraFocusMode = 3;
    LiveBase* base = LinkedBase(*r);
    if (r->age == 16 && base) {
        base->state = 4;
        StageState.HeroineSide.BaseFelledFlag = 1;
        base->timer = 0;
        const int c = base->actorCount;
        const std::int64_t square = static_cast<std::int64_t>(r->value) * r->value;
        // Points are (actors + 1) × 100 × gauge² / 1,000,000. A gauge of 1000 with 3 actors gives
        // 400. Anything that truncates to 0 is raised to 1.
        const std::int64_t points =
            static_cast<std::int64_t>(static_cast<double>((c + 1) * 100) * (square * 0.000001));
        AddStageScore(points == 0 ? 1 : points);
        // 2.5 × count is truncated before adding, so 3 actors raise the gauge by 157.
        RaiseGauge(r, 150 + static_cast<std::int64_t>(2.5 * c));
        SpawnCameraEffect(32);
        SpawnEffect10(*base);
        SpawnEffect5(base->x + 5.0f, base->y - 22.0f, static_cast<int>(points), 0);
        const int ring = RandomUpTo(255);
        SpawnRing(base->x, base->y, ring + 4, 64.0f, 10.0);
        SpawnEffect9(RecordAt(base->x, base->y));
        StartScreenFlash(8, 12);
        RequestScreenShake(28);
        PlaySoundEffect(kSoundMiso, 1);
        OpenLapGateTiles();
    }
    // With no linked base, the action ends at age 16 without scoring. Timer 120 holds the gauge
    // for two seconds of frames.
    if (r->age == 42 || (!base && r->age >= 16)) {
        r->age = 0;
        r->timer = 120;
        r->state = HeroineStand;
        StageState.StageCamera.CameraFocusMode = 0;
        StartEmote(*r, 0, 0, 0);
    }
}

std::uint8_t& ChosenOrder() {
    // The order being chosen lives in the companion record's baseLink byte, which GiveOrder later
    // copies into the companion's kind.
    return StagePools.CompanionRecord.baseLink;
}

void ChooseOrder(ActorRecord* r) {
    if (CancelledInAir(r)) return;
    // Cooldown moves one step toward 0 each frame. The ±18 set by an up or down press is snapped
    // to 0 on reaching ±10, so it lasts eight frames, like the ±8 of a side press.
    if (r->cooldown > 0) r->cooldown -= 1;
    if (r->cooldown < 0) r->cooldown += 1;
    if (r->cooldown == 10 || r->cooldown == -10) r->cooldown = 0;
    std::uint8_t& order = ChosenOrder();
    if (Fresh(Input.HoldUp) && !Held(Input.HoldDown)) {
        order = 4;
        r->cooldown = 18;
    } else if (Fresh(Input.HoldDown) && !Held(Input.HoldUp)) {
        order = 3;
        r->cooldown = -18;
    } else if (Fresh(Input.HoldRight) && !Held(Input.HoldLeft)) {
        order += 1;
        r->cooldown = 8;
    } else if (Fresh(Input.HoldLeft) && !Held(Input.HoldRight)) {
        order -= 1;
        r->cooldown = -8;
    }
    // Orders wrap within 2 to 5: left from 2 gives 5 and right from 5 gives 2. A byte that wraps
    // to 255 is caught by the second test and becomes 2.
    if (order < 2) order = 5;
    if (order > 5) order = 2;
    // Choosing lasts at least 16 frames and ends only once button 2 is released.
    if (r->age >= 16 && !Held(Button(2))) {
        r->age = 0;
        r->timer = 8;
        // No order goes out while the companion's cooldown is positive, and order 5 needs at least
        // one live kind-8 actor.
        if (StagePools.CompanionRecord.cooldown > 0 || (order == 5 && !AnyLiveKind8Actor())) {
            r->state = HeroineStand;
        } else {
            r->kind = ActionGiveOrder;
            SpawnEffect19(*r);
        }
    }
}

void GiveOrder(ActorRecord* r) {
    r->timer = 8;
    const int order = ChosenOrder();
    if (r->age == 3) {
        // Everything at age 3 hands the order to the companion: state 4, kind set to the order,
        // age 0, and a cooldown derived from its timer.
        PlayDirect(order == 4 ? kSoundDoll2 : order == 5 ? kSoundCaution : kSoundOrder);
        ActorRecord& c = StagePools.CompanionRecord;
        c.state = 4;
        c.kind = static_cast<std::uint8_t>(order);
        c.age = 0;
        c.cooldown = static_cast<std::int16_t>(TrainingTimerLength(c.timer));
        c.facing = r->facing;
        RaiseTrainingCounter(200);
        StageState.HeroineSide.CarryMode = 0;
        if (order == 2) c.angle = static_cast<std::uint8_t>(RandomUpTo(1));
    }
    // Order 2 ends at age 32. Other orders end at 48, except order 4, which also waits for
    // CarryMode to become positive.
    if (r->age >= 32 && order == 2) {
        r->age = 0;
        r->state = HeroineStand;
    } else if (r->age >= 48 && (order != 4 || StageState.HeroineSide.CarryMode > 0)) {
        r->age = 0;
        r->state = HeroineStand;
        r->timer = 32;
    }
}

void LeaveLaunch(ActorRecord* r, std::int16_t invulnerable) {
    r->age = 0;
    r->state = HeroineAir;
    r->vx = 0;
    // An upward hop out of the launch, with the caller's value put in timer.
    r->vy = kLeaveLaunchSpeed;
    r->flag = 1;
    r->timer = invulnerable;
}

void Launched(ActorRecord* r) {
    r->timer = 12;
    // While the record's cooldown is positive the launch pauses in place. Subtracting from age
    // cancels HeroineAction's increment.
    if (r->cooldown > 0) {
        r->cooldown -= 1;
        r->age -= 1;
        r->vx = r->vy = 0;
        return;
    }
    if (r->age < 42) r->vx = r->vy = 0;
    if (r->age == 42) {
        // The speed is set again every frame up to age 85 because MoveHeroineByInput, which runs
        // after this step, eases vx toward 0.
        SetVelocityAlong(r, r->angle, kLaunchSpeed);
        PlayDirect(kSoundDoll2);
    }
    if (r->age >= 43 && r->age <= 85) {
        SetVelocityAlong(r, r->angle, kLaunchSpeed);
        if (r->age % 3 == 0) SpawnEffect18Angled(*r, r->angle);
    }
    // Age 86 or an event freeze ends the launch with a timer of 96.
    if (r->age == 86 || StageState.Events.EventState.freeze != 0) LeaveLaunch(r, 96);
}

void Invoke(ActorRecord* r) {
    r->timer = 8;
    if (r->age == 1) StageState.StageCamera.CameraFocusMode = 1;
    if (r->age == 48) {
        // Starts the invocation count at age 48, after 47 frames of wind-up under camera focus
        // mode 1.
        StageState.HeroineSide.InvocationFrames = kInvocationLength;
        PlaySoundEffect(kSoundGod, 1);
        StopSoundHandle(Assets.BgmHandle);
        SpawnCameraEffect(1320);
        RequestScreenShake(48);
        StartScreenFlash(8, 12);
    }
    if (r->age == 80) {
        PlaySpecialTune(kInvocationTune);
        r->age = 0;
        r->state = HeroineStand;
        StageState.StageCamera.CameraFocusMode = 0;
        // Only stage index 1 starts event (1, 3) when an invocation completes.
        if (FrameLoop.StageIndex == 1) StartEvent(1, 3);
    }
}

void DrainCompanion(ActorRecord* r) {
    // Camera mode 2 is set each frame and returned to 0 on every exit path.
    StageState.StageCamera.CameraFocusMode = 2;
    if (CancelledInAir(r)) {
        StageState.StageCamera.CameraFocusMode = 0;
        return;
    }
    if (r->age == 4) {
        // Being out of range at age 4 ends the action. Later frames do not run again because her
        // state is no longer an action.
        if (!IsInCompanionActionRange(r)) {
            r->age = 0;
            r->state = HeroineStand;
            StageState.StageCamera.CameraFocusMode = 0;
        }
        PlaySoundEffect(kSoundAir2, 1);
    }
    ActorRecord& c = StagePools.CompanionRecord;
    if (r->age >= 5) {
        // One point of the companion's value per frame from age 5. At 0 or below the action
        // becomes FuseCompanion.
        c.value -= 1;
        if (c.value <= 0) {
            r->age = 0;
            r->kind = ActionFuseCompanion;
            r->timer = 2;
            return;
        }
        if (r->age % 4 == 0) SpawnEffect11PairB(c);
        if (r->age % 24 == 5) PlaySoundEffect(kSoundAir2b, 1);
    }
    if (r->age == 32) {
        if (RepeatsWhileHeld()) {
            r->age = 24;
        } else {
            r->age = 0;
            r->state = HeroineStand;
            StageState.StageCamera.CameraFocusMode = 0;
        }
    }
}

void FuseCompanion(ActorRecord* r) {
    r->timer = 2;
    ActorRecord& c = StagePools.CompanionRecord;
    if (r->age == 16) {
        // n is read from the companion's angle byte and sets the size of the reward.
        const int n = c.angle;
        c.timer = static_cast<std::int16_t>(std::max(0, c.timer - 1000));
        c.age = 820;
        const std::int64_t points =
            static_cast<std::int64_t>(static_cast<double>(500 * n * n) * (r->value * 0.0005));
        if (points > 0) AddStageScore(points);
        RaiseGauge(r, 40 * n);
        SpawnCameraEffect(32);
        SpawnEffect10B(c);
        SpawnEffect5(c.x + 5.0f, c.y - 32.0f, static_cast<int>(points), 1);
        SpawnEffect5(c.x + 5.0f, c.y - 56.0f, n, 2);
        const int ring = RandomUpTo(255);
        SpawnRing(c.x, c.y, ring + 132, 52.0f, 10.0);
        // Two rings start 128 steps apart, half a turn, at different radii and speeds.
        SpawnRing(c.x, c.y, ring + 4, 80.0f, 18.0);
        SpawnEffect9(c);
        StartScreenFlash(8, 12);
        RequestScreenShake(28);
        FrameLoop.SlowDownFrames = 16;
        PlaySoundEffect(kSoundMiso2, 1);
        if (n >= 100) UnlockAchievement(14);
    }
    if (r->age == 42) {
        // As in FellBase, timer 120 holds the gauge drain after the fusion.
        r->timer = 120;
        r->age = 0;
        r->state = HeroineStand;
        StageState.StageCamera.CameraFocusMode = 0;
        StartEmote(*r, 0, 0, 0);
    }
}

using ActionStep = void (*)(ActorRecord*);

// By HeroineActionKind, 1 to 11.
constexpr ActionStep kActions[] = {
    nullptr,     RapidShot, Gather,   Throw,  DrainBase,      FellBase,
    ChooseOrder, GiveOrder, Launched, Invoke, DrainCompanion, FuseCompanion,
};

// Knock-back and defeat on the ground: the slide dies away.
void SlowOnGround(ActorRecord* r) {
    // In the air the slide keeps its speed. On the ground vx shrinks by a fifth each frame, so 2.5
    // becomes 2.0, then 1.6, and is zeroed below 0.2.
    if (r->flag != 0) return;
    r->vx = 4.0f * r->vx / 5.0f;
    if (r->vx > -0.2f && r->vx < 0.2f) r->vx = 0;
}

// Jumps and hanging (step 4 of the input).
void JumpByInput(ActorRecord* r, float* verticalTarget) {
    // Standing resets the jump count and any hang mode.
    if (r->flag == 0) {
        r->special = 0;
        StageState.HeroineSide.AirStopMode = 0;
        if (Fresh(Button(1))) {
            r->vy = kJumpSpeed;
            r->flag = 1;
            // A jump started during a ground action keeps her in an action state,
            // HeroineAirAction.
            r->state = r->state < HeroineGroundAction ? HeroineAir : HeroineAirAction;
            r->special = 1;
            StageState.HeroineSide.JumpHoldFrames = kJumpHoldFrames;
            if (r->state == HeroineAir) r->age = 0;
            PlaySoundEffect(kSoundJump, 1);
        }
    } else {
        if (StageState.HeroineSide.CarryMode == 1) {
            // While carried, up and down steer her vertically at ±2.5 instead of jumping freely.
            if (Held(Input.HoldDown) && !Held(Input.HoldUp)) *verticalTarget = kCarrySteer;
            if (Held(Input.HoldUp) && !Held(Input.HoldDown)) *verticalTarget = -kCarrySteer;
        }
        bool press = false;
        if (StageState.HeroineSide.AirStopMode == 1) {
            r->vy = 0;
            if (Fresh(Button(1))) {
                StageState.HeroineSide.AirStopMode = 2;
                press = true;
            }
        } else {
            press = Fresh(Button(1));
        }
        if (press) {
            // Down without button 0 hangs her in place, except while carried or on the press that
            // just ended a hang. Otherwise the press spends one of the remaining air jumps.
            if (Held(Input.HoldDown) && !Held(Button(0))) {
                if (StageState.HeroineSide.AirStopMode != 2 &&
                    StageState.HeroineSide.CarryMode == 0) {
                    StageState.HeroineSide.AirStopMode = 1;
                    r->vx = r->vy = 0;
                    SpawnEffect14(*r, 0);
                    SpawnEffect14(*r, 1);
                    PlaySoundEffect(kSoundAir, 1);
                }
            } else if (r->special < kMaxJumps) {
                r->vy = kJumpSpeed;
                r->flag = 1;
                r->state = r->state == HeroineGroundAction || r->state == HeroineAirAction
                               ? HeroineAirAction
                               : HeroineAir;
                r->special += 1;
                StageState.HeroineSide.JumpHoldFrames = kJumpHoldFrames;
                if (r->state == HeroineAir) r->age = 0;
                PlaySoundEffect(kSoundJump, 1);
                SpawnEffect14(*r, 1);
            }
        }
    }
    if (StageState.HeroineSide.AirStopMode == 2) StageState.HeroineSide.AirStopMode = 0;
}

// Button 0, button 2 and the invocation press (step 5 of the input).
void StartActionsByInput(ActorRecord* r) {
    // Holding button 0 outside an action starts one. With down, and grounded or hanging, it picks
    // a base drain or companion action, where field bases drain. Otherwise it starts rapid fire in
    // the air or ground action state.
    if (Held(Button(0)) && r->state < HeroineGroundAction) {
        if (Held(Input.HoldDown) && OnGroundOrHanging(*r)) {
            StartGroundAction(r, false);
        } else {
            r->state = r->flag == 1 ? HeroineAirAction : HeroineGroundAction;
            r->kind = ActionRapidShot;
            r->age = 0;
        }
    } else if (Fresh(Button(2)) && r->state < HeroineGroundAction &&
               (FrameLoop.StageIndex != 0 || StageState.Laps.LapIndex >= 4) &&
               OnGroundOrHanging(*r)) {
        r->state = HeroineGroundAction;
        r->kind = ActionChooseOrder;
        r->age = 0;
        r->cooldown = 0;
        const bool up = Held(Input.HoldUp) && !Held(Input.HoldDown);
        const bool down = Held(Input.HoldDown) && !Held(Input.HoldUp);
        // Up starts at order 4, down at 3 and neither at 2.
        ChosenOrder() = up ? 4 : down ? 3 : 2;
    }
    const ActorRecord& c = StagePools.CompanionRecord;
    // The invocation needs buttons 0 and 1 together, a gauge above 1000, no invocation already
    // running, and a companion not in state 4 with kind 5 or more. Running after the checks above,
    // it overrides an action they started this frame.
    if (r->state <= HeroineAirAction && PressedTogether(Button(0), Button(1)) && r->value > 1000 &&
        StageState.HeroineSide.InvocationFrames == 0 && r->kind != ActionInvoke &&
        !(c.state == 4 && c.kind >= 5)) {
        r->state = HeroineGroundAction;
        r->kind = ActionInvoke;
        r->age = 0;
        r->cooldown = 0;
        r->vx = r->vy = 0;
        // Started in the air, she hangs in place for the wind-up.
        if (r->flag == 1) {
            StageState.HeroineSide.AirStopMode = 1;
            SpawnEffect14(*r, 0);
            SpawnEffect14(*r, 1);
        }
        PlaySoundEffect(kSoundAir, 1);
    }
}

bool SideHeld() {
    return Held(Input.HoldLeft) || Held(Input.HoldRight);
}

}  // namespace

void AddStageScore(std::int64_t points) {
    // Summed in 64 bits and clamped to 0 to kStageScoreCap, so negative points cannot take the
    // score below 0.
    const std::int64_t sum =
        static_cast<std::int64_t>(SettingsAndProgress.CurrentRunRecord.runScore) + points;
    SettingsAndProgress.CurrentRunRecord.runScore =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, kStageScoreCap));
}

int HeldDirectionAngle(int facing) {
    // [horizontal: left, none, right][vertical: up, none, down]
    constexpr int kAngles[3][3] = {{96, 128, 160}, {64, -1, 192}, {32, 0, 224}};
    // Right with up gives kAngles[2][0] = 32. Left with down gives kAngles[0][2] = 160.
    const int h = Held(Input.HoldRight) && !Held(Input.HoldLeft)   ? 2
                  : Held(Input.HoldLeft) && !Held(Input.HoldRight) ? 0
                                                                   : 1;
    const int v = Held(Input.HoldUp) && !Held(Input.HoldDown)   ? 0
                  : Held(Input.HoldDown) && !Held(Input.HoldUp) ? 2
                                                                : 1;
    const int angle = kAngles[h][v];
    if (angle >= 0) return angle;
    // With no direction held, facing 1 gives 128 and any other facing gives 0.
    return facing == 1 ? 128 : 0;
}

namespace heroine {

void MoveHeroineByInput(ActorRecord* r) {
    float target = 0.0f;
    float verticalTarget = 0.0f;
    const bool inAction = r->state == HeroineGroundAction || r->state == HeroineAirAction;
    const bool playing = InPlay();
    // Actions other than rapid fire and gathering get no walking or jumping. Her vx is still eased
    // toward 0 below.
    if (!(inAction && r->kind != ActionRapidShot && r->kind != ActionGather)) {
        const bool right = Held(Input.HoldRight) && !Held(Input.HoldLeft);
        const bool left = Held(Input.HoldLeft) && !Held(Input.HoldRight);
        if (playing && (right || left)) {
            target = right ? kWalkSpeed : -kWalkSpeed;
            // Facing turns only outside actions, so shots keep their direction while she strafes.
            if (!inAction) r->facing = right ? 0 : 1;
            if (r->flag == 0 && r->state < HeroineGroundAction) r->state = HeroineWalk;
        } else if (r->flag == 0 && r->state < HeroineGroundAction) {
            if (r->state != HeroineStand) r->age = 0;
            r->state = HeroineStand;
        }
        // Action states count age in HeroineAction instead, so they advance one per frame from
        // there.
        if (r->state < HeroineGroundAction) r->age += 1;
        if (r->state == HeroineGroundAction && r->kind == ActionGather) {
            // Gathering walks at half speed, ±1.25. If the tile 16 pixels ahead, just below her
            // feet, is not solid, she stops there. With no direction held it probes under her.
            target /= 2.0f;
            const int d = target > 0 ? 1 : target < 0 ? -1 : 0;
            if (StageState.HeroineSide.AirStopMode == 0 &&
                ProbeMapTiles(TruncToInt(r->x) + 16 * d, TruncToInt(r->y) + 1, 8, 54, 0, 0) !=
                    kProbeSolid) {
                target = 0.0f;
                r->vx = 0.0f;
            }
        }
        if (playing) JumpByInput(r, &verticalTarget);
    }
    if (playing) StartActionsByInput(r);
    // Air control is slow (weight 12) and ground control quick (weight 2). Carrying adds a second
    // ease of both axes with weight 4.
    r->vx = Ease(r->vx, target, r->flag == 1 ? 12.0f : 2.0f, 0.05f);
    if (StageState.HeroineSide.CarryMode == 1) {
        r->vx = Ease(r->vx, target, 4.0f, 0.05f);
        r->vy = Ease(r->vy, verticalTarget, 4.0f, 0.05f);
    }
    // Keeps timer positive for the whole invocation, so the gauge never drains during it.
    if (StageState.HeroineSide.InvocationFrames > 0) r->timer = 16;
    r->x += r->vx;
    r->y += r->vy;
}

void HeroineAction(ActorRecord* r) {
    // Age increments first, so an action started at age 0 runs its first step at age 1.
    r->age += 1;
    if (r->kind >= 1 && r->kind <= ActionFuseCompanion) kActions[r->kind](r);
}

void ApplyHeroineGravity(ActorRecord* r) {
    // No gravity while hanging, carried or grounded.
    if (StageState.HeroineSide.AirStopMode == 1 || StageState.HeroineSide.CarryMode == 1 ||
        r->flag == 0)
        return;
    // Releasing button 1 ends the hold at once. From -6 with no hold, 15 frames of 0.4 bring vy to
    // 0.
    if (StageState.HeroineSide.JumpHoldFrames > 0) {
        if (Held(Button(1))) {
            StageState.HeroineSide.JumpHoldFrames -= 1;
        } else {
            StageState.HeroineSide.JumpHoldFrames = 0;
        }
        return;
    }
    r->vy += kGravity;
    // Defeat has no fall cap.
    if (r->state != ::HeroineDefeat && r->vy > kFallCap) r->vy = kFallCap;
}

void HeroineKnockback(ActorRecord* r) {
    // A failing ritual holds her where she was thrown.
    if (StagePools.CompanionRecord.state == 4 && StagePools.CompanionRecord.kind == 7) return;
    // Knock-back clears hanging, carrying and the camera focus.
    StageState.HeroineSide.AirStopMode = StageState.HeroineSide.CarryMode = 0;
    StageState.StageCamera.CameraFocusMode = 0;
    if (r->flag == 1) {
        // She stays still for the first two frames, ages 0 and 1, and only then moves and falls.
        if (r->age >= 2) r->vy += kGravity;
        if (r->vy > kFallCap) r->vy = kFallCap;
    } else {
        SlowOnGround(r);
    }
    if (r->age >= 2) {
        r->x += r->vx;
        r->y += r->vy;
    }
    r->age += 1;
    // After 48 frames she recovers into grace frames, with emote 2 when the gauge is below 100,
    // else emote 1.
    if (r->age == kKnockbackFrames) {
        r->state = r->flag == 1 ? HeroineAir : HeroineStand;
        r->age = 0;
        r->vx = 0;
        StageState.HeroineSide.GraceFrames = kGraceLength;
        StartEmote(*r, r->value < 100 ? 2 : 1, 0, 0);
        // On stage index 0 the first knock-back with no active event starts event (1, 2).
        if (FrameLoop.StageIndex == 0 && StageState.Events.EventState.active == 0) StartEvent(1, 2);
    }
}

void HeroineDefeat(ActorRecord* r) {
    // Once the results scene is set, defeat does nothing more.
    if (FrameLoop.SceneId == SceneResults) return;
    StageState.HeroineSide.AirStopMode = StageState.HeroineSide.CarryMode = 0;
    StageState.StageCamera.CameraFocusMode = 0;
    SlowOnGround(r);
    if (r->age == 1) PlaySpecialTune(kDefeatTune);
    if (r->age >= 2) {
        r->x += r->vx;
        r->y += r->vy;
    }
    r->age += 1;
    // After 180 frames, replay mode 2 stops playback; any other mode goes to the results scene.
    if (r->age == kDefeatFrames) {
        if (Replay.ReplayMode == 2) {
            Replay.PlaybackContinues = 0;
        } else {
            FrameLoop.SceneId = SceneResults;
            Results.ResultsTimer = 0;
        }
    }
}

void ApplyConveyorTiles(ActorRecord* r) {
    // A probe answering -3 for type 3 carries her one pixel right per frame, and -4 for type 4 one
    // pixel left. It is called only when she is grounded.
    if (ProbeMapTiles(TruncToInt(r->x), TruncToInt(r->y + 1.0f), 20, 54, 0, 3) == -3) {
        r->x += 1.0f;
    }
    if (ProbeMapTiles(TruncToInt(r->x), TruncToInt(r->y + 1.0f), 20, 54, 0, 4) == -4) {
        r->x -= 1.0f;
    }
}

void CollideHeroineWithMap(ActorRecord* r) {
    // Nothing solid one pixel below her feet means she is falling. A ground action becomes an air
    // action unless she is hanging.
    if (ProbeMapTiles(TruncToInt(r->x), TruncToInt(r->y) + 1, 24, 54, 0, 0) <= 0) {
        if (r->state == HeroineStand || r->state == HeroineWalk) r->state = HeroineAir;
        if (r->state == HeroineGroundAction && StageState.HeroineSide.AirStopMode != 1)
            r->state = HeroineAirAction;
        r->flag = 1;
    }
    // trailX[0] and trailY[0] hold where she was before this frame's movement, since UpdateHeroine
    // records them first. The sweep runs from there to the new position.
    const int previousX = r->trailX[0];
    const int previousY = r->trailY[0];
    const float remembered = r->x;
    const float step = r->x - static_cast<float>(previousX);
    if (step > 0.0f && step < 1.0f) r->x = static_cast<float>(TruncToInt(r->x) + 1);
    bool contact = false;
    const int result = MoveBoxAgainstMap(&r->x, &r->y, previousX, previousY, 20, 54, 0);
    if (result <= 0) {
        r->x = remembered;
    } else if (result == 9) {
        contact = true;
    } else if (result == 1 && StageState.HeroineSide.CarryMode == 0) {
        if (r->state == HeroineAirAction) {
            r->state = HeroineGroundAction;
        } else if (r->state != ::HeroineKnockback) {
            r->state = SideHeld() ? HeroineWalk : HeroineStand;
        }
        r->flag = 0;
        r->vy = 0;
        StageState.HeroineSide.JumpHoldFrames = 0;
        contact = true;
    } else if (result == 4 || result == 1) {
        r->vy = 0;
        StageState.HeroineSide.JumpHoldFrames = 0;
        contact = true;
    }
    const float width = static_cast<float>(StageMap.SizeX * kTileSize);
    const float height = static_cast<float>(StageMap.SizeY * kTileSize);
    // x stays between 13 and width - 142, and y between 27 and height + 26. Each clamp counts as
    // contact.
    if (r->x - 12.0f < 1.0f) {
        r->x = 13.0f;
        contact = true;
    }
    if (r->x + 12.0f >= width - 129.0f) {
        r->x = width - 142.0f;
        contact = true;
    }
    if (r->y - 27.0f < 0.0f) {
        r->y = 27.0f;
        r->vy = 0;
        StageState.HeroineSide.JumpHoldFrames = 0;
        contact = true;
    }
    if (r->y - 27.0f >= height) {
        r->y = height + 26.0f;
        contact = true;
    }
    const bool inAction = r->state == HeroineGroundAction || r->state == HeroineAirAction;
    // Hitting anything after the launch has started, past age 42, ends it early with timer 64 and
    // moves the companion's age to 86.
    if (contact && inAction && r->kind == ActionLaunched && r->age > 42) {
        LeaveLaunch(r, 64);
        StagePools.CompanionRecord.age = 86;
    }
}

void DrainHeroineGauge(ActorRecord* r) {
    // The gauge drains only in active stage play: no defeat, no stage clear, no event freeze, no
    // positive timer, and a scene frame of at least 180.
    if (r->state == ::HeroineDefeat || StageState.Laps.StageClearCounter > 0 ||
        FrameLoop.SceneFrame < kPlayStartFrame || StageState.Events.EventState.freeze != 0 ||
        FrameLoop.SceneId != SceneStage || r->timer > 0) {
        return;
    }
    // One point every 12 frames, or every 60 once LastLapState is above 1. At 12, a gauge of 600
    // lasts 7200 frames.
    const int every = StageState.Laps.LastLapState > 1 ? 60 : 12;
    if (FrameLoop.SceneFrame % every == 1 && r->value > 0) r->value -= 1;
    if (r->value == 49) StartEmote(*r, 2, 0, 0);
    // An empty gauge starts defeat with an upward hop, 48 hit-stop frames and the music stopped.
    if (r->value == 0) {
        r->age = 0;
        r->flag = 1;
        r->state = ::HeroineDefeat;
        r->vx = 0;
        r->vy = kLeaveLaunchSpeed;
        FrameLoop.HitStopFrames = 48;
        RequestScreenShake(16);
        StopSoundHandle(Assets.BgmHandle);
        PlayDirect(kSoundDmg);
        PlaySoundEffect(kSoundFue, 1);
    }
}

}  // namespace heroine

void UpdateHeroine(ActorRecord* r) {
    using namespace heroine;
    // Eight trail entries shift down before [0] takes the pre-move position that
    // CollideHeroineWithMap sweeps from.
    for (int i = 7; i > 0; --i) {
        r->trailX[i] = r->trailX[i - 1];
        r->trailY[i] = r->trailY[i - 1];
    }
    r->trailX[0] = static_cast<std::int16_t>(TruncToInt(r->x));
    r->trailY[0] = static_cast<std::int16_t>(TruncToInt(r->y));
    switch (r->state) {
        case HeroineStand:
        case HeroineWalk:
        case HeroineAir:
            MoveHeroineByInput(r);
            break;
        case HeroineGroundAction:
        case HeroineAirAction:
            HeroineAction(r);
            MoveHeroineByInput(r);
            break;
        case ::HeroineKnockback:
            heroine::HeroineKnockback(r);
            break;
        case ::HeroineDefeat:
            heroine::HeroineDefeat(r);
            break;
        default:
            break;
    }
    // Order per frame: state step, gravity, conveyors when grounded, map collision except in
    // defeat, gauge, lap gate, then the countdowns.
    ApplyHeroineGravity(r);
    if (r->flag == 0) ApplyConveyorTiles(r);
    if (r->state != ::HeroineDefeat) CollideHeroineWithMap(r);
    DrainHeroineGauge(r);
    CheckLastLapGate();
    if (r->timer > 0) r->timer -= 1;
    if (StageState.HeroineSide.GraceFrames > 0) StageState.HeroineSide.GraceFrames -= 1;
    // In the map editor the timer ends every frame at 1.
    if (FrameLoop.SceneId == SceneMapEditor) r->timer = 1;
}
