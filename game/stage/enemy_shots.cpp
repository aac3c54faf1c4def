// The enemies' shots and the resident hazard: one rule per kind and phase.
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

using namespace actor_rules;
using namespace actor_parts;

// ---------------------------------------------------------------------------------------------
// Enemy shots and the hazard: one rule per kind and phase (state 1 and state 5). A phase's rule
// runs, then its ending applies once `age` is past the phase's last age; a state the kind does
// not name frees the record.

namespace {

// What a phase does once its last age passes: nothing, free the shot, switch to state 5 with age
// 0, or free it through Burst or Blast.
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

// One draw for the angle of a still kind-34 effect of life 32, then a shake of 8.
void Burst(ActorRecord& r) {
    r.state = ActorFree;
    const int angle = RandomUpTo(255);
    SpawnEffect(r.x, r.y, 34, 32, angle, 0);
    RequestScreenShake(8);
}

void Blast(ActorRecord& r) {
    RequestScreenShake(8);
    // The type-6 actor is spawned from this record while it is still live; the record is freed
    // last.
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
// Only the angle changes; velocity follows once SetVelocity is called.
void PointAtHeroine(ActorRecord& r) {
    r.angle = AimAt(r.x, r.y, StagePools.HeroineRecord);
}
// Shots that live and die by the table alone.
void Idle(ActorRecord&) {}
void Move(ActorRecord& r) {
    MoveByVelocity(&r);
}

void Kind11First(ActorRecord& r) {
    // Damps for ages 4 through 19, sixteen frames, then coasts until 64 ends the phase.
    if (r.age >= 4 && r.age <= 19) Scale(r, 0.9f);
    MoveByVelocity(&r);
}

void Kind12First(ActorRecord& r) {
    if (r.age < 8) Scale(r, 0.85f);
    // Velocity is rebuilt from angle and speed after steering toward the heroine.
    SteerTowardTargetWeighted(&r, StagePools.HeroineRecord, 16, 210, 12, 1, 16);
    SetVelocity(&r, r.angle, r.speed);
    MoveByVelocity(&r);
}

void Kind13First(ActorRecord& r) {
    // A linked shot pushes along its angle for 60 frames and frees itself at 120; the table never
    // ends it.
    if (r.link != 0) {
        if (r.age < 60) {
            r.vx += CosOf(r.angle) * 0.2f;
            r.vy += SinOf(r.angle) * 0.2f;
        }
        MoveByVelocity(&r);
        if (r.age >= 120) r.state = ActorFree;
        return;
    }
    // An unlinked shot slows 5% a frame and snaps each axis below 0.5 to zero: an axis speed of 4
    // stops after 41 frames. It blasts past age 480.
    Scale(r, 0.95f);
    ZeroSmall(&r.vx, 0.5f);
    ZeroSmall(&r.vy, 0.5f);
    MoveByVelocity(&r);
    if (r.age > 480) Blast(r);
}

void Kind15First(ActorRecord& r) {
    if (r.link == 0) {
        // Unlinked: slows below 64, spins 32 units a frame for 16 frames, then at 80 aims at the
        // heroine and launches at 7.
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
    // Motionless up to age 60, when the sound marks the launch; every odd age then leaves a
    // kind-36 trail whose angle is (age / 2) % 6.
    if (r.age == 60) PlaySoundEffect(kSoundEshot2, 1);
    if (r.age <= 60) return;
    TurnAndMove(r);
    if (r.age % 2 == 1) SpawnEffect(r.x, r.y, 36, 16, (r.age / 2) % 6, 0);
}
void Kind17Second(ActorRecord& r) {
    TurnAndMove(r);
    // The second phase trails only every sixth age.
    if (r.age % 6 == 1) SpawnEffect(r.x, r.y, 36, 16, (r.age / 6) % 6, 0);
}

void Kind18First(ActorRecord& r) {
    // Slows 3% a frame below 56, holds its speed, then speeds up 3% a frame from 128.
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
    // After four frames each hop spends one link: it turns a quarter, enters state 5 at age 0 and
    // sets the guardian's age to 90; with no links left it is freed. Guardian() is present here,
    // as GuardianDown checked it.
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
        // Each frame covers a sixteenth of the remaining gap: 160 pixels away gives a 10-pixel
        // step.
        r.vx = (StagePools.HeroineRecord.x - r.x) / 16;
        r.vy = (StagePools.HeroineRecord.y - r.y) / 16;
    } else if (r.age <= 95) {
        Scale(r, 0.94f);
    }
    MoveByVelocity(&r);
    if (r.age <= 95) return;
    // Back to state 1 at age 0, so Kind19First hops again while link lasts.
    r.state = ActorResting;
    r.age = 0;
    SpawnEffect(r.x, r.y, 37, 24, r.angle, 0);
    StartScreenFlash(4, 4);
    PlaySoundEffect(kSoundEshot3, 1);
}

void Kind20Any(ActorRecord& r) {
    // Toggles between the phases whenever age % 64 equals 4 x link: link 2 toggles at 8, 72, 136.
    // Age is not reset, so 360 ends either phase.
    if (r.age % 64 == 4 * static_cast<int>(r.link)) {
        r.state = r.state == ActorResting ? ActorEmerging : ActorResting;
    }
    MoveByVelocity(&r);
}

void Kind21First(ActorRecord& r) {
    // Decays speed for 30 frames, turns one unit every odd age until 120 (link 1 turns positive,
    // others negative), then speeds up 5% a frame until 150.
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
    // Ages 60 through 99 fire at each multiple of 4: ten volleys of five type-13 actors.
    if (r.age >= 60 && r.age <= 99 && r.age % 4 == 0) {
        for (int n = 0; n <= 4; ++n) SpawnActorByType(13, &r, n);
        PlaySoundEffect(kSoundEshot1, 1);
    }
    // Each remaining link rewinds to 60 and re-aims for another ten volleys.
    if (r.age == 180 && r.link != 0) {
        r.age = 60;
        --r.link;
        PointAtHeroine(r);
    }
    if (r.age > 195) {
        r.state = ActorFree;
        return;
    }
    // A downed guardian jumps age past the rewind, so no more volleys fire and the shot is freed
    // once past 195.
    if (r.age < 180 && GuardianDown()) r.age = 181;
}

void Kind23First(ActorRecord& r) {
    // Gravity of 0.1 a frame, capped at a downward speed of 7.
    r.vy = std::min(r.vy + 0.1f, 7.0f);
    MoveByVelocity(&r);
    if (r.vy > 0 && r.y >= 1792) {
        r.y = 1792;
        const int draw = RandomUpTo(9);
        // Bounces off the floor at y 1792 faster than it hit: 7 down becomes 8.4 or more up.
        r.vy = -(1.2f + 0.01f * draw) * r.vy;
    }
    // Reflects between walls at x 768 and 1504.
    if (r.vx < 0 && r.x <= 768) {
        r.x = 768;
        r.vx = -r.vx;
    } else if (r.vx > 0 && r.x >= 1504) {
        r.x = 1504;
        r.vx = -r.vx;
    }
}

// age > kNever never holds, so such a phase ends only through its step.
constexpr std::int32_t kNever = 0x7FFFFFFF;
// Null step: UpdateShot frees any shot whose state selects this phase.
constexpr ShotPhase kNoPhase = {nullptr, 0, ShotEnd::Free};

// UpdateShot reads row kind - kFirstShotKind without checking the kind column, so rows must stay
// in kind order with no gaps. A lastAge of -1 ends that phase on its first frame.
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

}  // namespace

void actor_parts::UpdateShot(ActorRecord& r) {
    const ShotRule& rule = kShotRules[r.kind - kFirstShotKind];
    // A kind-12 shot that hit the heroine was set to state 2: it bursts now.
    if (r.kind == 12 && r.state == 2) {
        Burst(r);
        return;
    }
    // State 1 picks the first phase, state 5 the second; any other state frees the shot.
    const ShotPhase* phase = r.state == ActorResting    ? &rule.first
                             : r.state == ActorEmerging ? &rule.second
                                                        : nullptr;
    if (!phase || !phase->step) {
        r.state = ActorFree;
        return;
    }
    const std::uint8_t state = r.state;
    phase->step(r);
    // The ending applies only if the step left the state alone, so a step that freed or switched
    // phase is not overridden. Example: kind 11 moves to state 5 at age 65, and its idle second
    // phase frees it past age 8.
    if (r.state == state && r.age > phase->lastAge) EndPhase(r, phase->end);
}
