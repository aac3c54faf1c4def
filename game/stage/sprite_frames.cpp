// Sprite frames. All divisions truncate toward zero; a is the record's age.
#include "game/stage/sprite_frames.h"

#include <algorithm>

#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/stage/event_engine.h"
#include "game/stage/heroine.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// The two frames of en01 each creature kind owns (normal look; +1 in states 6 to 10), by kind
// 0 to 29; kinds 27 to 29 share the looks of 1 to 3.
constexpr int kKindFrames[30] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 2, 4, 6};

// ---------------------------------------------------------------------------------------------
// Internal helpers

// A hold counter of a player; an owner outside 0 to 3 counts as not held.
bool Held(const int* counter, int player) {
    return player >= 0 && player < kPlayerCount && counter[player] > 0;
}

// With flag set and not hanging, the owner's vertical keys alone choose 3, 4 or 1; otherwise
// holding left or right (player 0's counters) while not carried runs a cycle, and standing gives 2
// for up only or 0.
int RapidShotFrame(const ActorRecord& h) {
    const int p = h.owner;
    const bool hanging = StageState.HeroineSide.AirStopMode == 1;
    const bool upOnly =
        Held(Input.HoldUp, p) && !Held(Input.HoldRight, p) && !Held(Input.HoldLeft, p);
    if (h.flag != 0 && !hanging) {
        if (upOnly) return 3;
        return Held(Input.HoldDown, p) ? 4 : 1;
    }
    if (StageState.HeroineSide.CarryMode <= 0 &&
        (Input.HoldRight[0] > 0 || Input.HoldLeft[0] > 0)) {
        // Six frames, each held 6 scene frames, from 6, or from 12 with up held: SceneFrame 40
        // gives 40 / 6 = 6, 6 mod 6 = 0, so frame 6 or 12; SceneFrame 47 gives 7 mod 6 = 1, frame
        // 7 or 13.
        return (FrameLoop.SceneFrame / 6) % 6 + (Held(Input.HoldUp, p) ? 12 : 6);
    }
    return upOnly ? 2 : 0;
}

int ActionFrame(const ActorRecord& h) {
    const int a = h.age;
    switch (h.kind) {
        case ActionRapidShot:
            return RapidShotFrame(h);
        case ActionGather:
        case ActionDrainBase:
        case ActionChooseOrder:
        case ActionDrainCompanion:
            // Frames 18, 19 and 20, each held 6 scene frames; the cycle follows SceneFrame rather
            // than the record's age, so it does not restart when one of these actions begins.
            return (FrameLoop.SceneFrame / 6) % 3 + 18;
        case ActionThrow:
        case ActionFellBase:
        case ActionInvoke:
        case ActionFuseCompanion:
            return 21;
        case ActionGiveOrder:
            return h.flag != 0 && StageState.HeroineSide.AirStopMode != 1 ? 3 : 21;
        case ActionLaunched:
            // From age 42 the launch hides the heroine; DrawHeroine skips her sprite on
            // kHeroineHidden.
            return a < 42 ? 4 : kHeroineHidden;
        default:
            return 0;
    }
}

int OrderFrame(const ActorRecord& c) {
    const int a = c.age;
    switch (c.kind) {
        case 1:
            // Frame 0 at ages 0 to 7, 1 at 8 to 23, 2 at 24 to 27 and 3 from 28 on; age 30 gives
            // (30 - 24) / 4 + 2 = 3.
            return a <= 23 ? std::min(a / 8, 1) : std::min((a - 24) / 4 + 2, 3);
        case 2:
            return (a < 68 ? 4 : std::min((a - 68) / 4 + 5, 6)) + (c.angle == 1 ? 3 : 0);
        case 3:
            return (a / 5) % 2 + (a >= 52 ? 12 : 10);
        case 4:
            return (a / 7) % 4 + 15;
        case 5:
            // Blinks darker from age 97; the stage drawing resets the bright colour.
            if (a >= 97 && a % 8 < 4) ChangeBrightColor(128, 128, 128);
            return a < 820 ? 19 : 20;
        case 6:
            return a < 42 ? std::min(a / 7 + 10, 11) : (a / 4) % 4 + 21;
        case 7:
            return 20;
        default:
            return 0;
    }
}

// The attack (state 4) of each stage's guardian.
int GuardianAttackFrame(int stage, int a, int link, bool moving) {
    // Before age t: 9 at ages 0 to 4, 10 at 5 to 9, 11 from 10; from t it climbs 12, 13, 14 every
    // 4 ages and stays on 14.
    const auto rise = [a](int t) {
        return a < t ? std::min(a / 5 + 9, 11) : std::min((a - t) / 4 + 12, 14);
    };
    switch (stage) {
        case 0:
            if (link == 0) return a < 48 ? 5 : ((a - 48) / 5) % 3 + 17;
            if (a < 40) return 5;
            // With a link: 5 until age 40; frames 9 to 17 every 3 ages from 60 to 149; at 40 to 59
            // and from 150, 17 to 19 counted from age 40.
            if (a >= 60 && a < 150) return ((a - 60) / 3) % 9 + 9;
            return ((a - 40) / 3) % 3 + 17;
        case 1:
        case 2:
            return rise(link != 0 ? 70 : 48);
        case 3: {
            const int t = link != 0 ? 60 : 48;
            if (a >= t) return std::min((a - t) / 4 + 11, 15);
            // Before t, a / 7 + 8 gives 8 at ages 0 to 6, which is mapped to frame 0, then 9 at 7
            // to 13 and 10 from 14; from t it climbs 11 to 15 every 4 ages.
            const int v = a / 7 + 8;
            return v == 8 ? 0 : std::min(v, 10);
        }
        case 4:
            return rise(link != 0 ? 56 : 48);
        case 5:
            return (a / 6) % 4 + 9;
        case 6:
            return link != 0 && moving ? (a / 4) % 4 + 5 : (a / 6) % 4 + 9;
        default:  // 7
            // Stage 7 chooses by link: 100 cycles 9 to 12, 101 holds 4; any other link first rises
            // 13, 14, 15 every 6 ages, then cycles 9 to 12 from age 38 when link mod 100 is below
            // 3, or climbs 16 to 18 every 4 ages from 70.
            if (link == 100) return (a / 6) % 4 + 9;
            if (link == 101) return 4;
            if (link % 100 < 3) return a < 38 ? std::min(a / 6 + 13, 15) : ((a - 38) / 6) % 4 + 9;
            return a < 70 ? std::min(a / 6 + 13, 15) : std::min((a - 70) / 4 + 16, 18);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

int HeroineFrame(const ActorRecord& h) {
    const int a = h.age;
    switch (h.state) {
        case HeroineStand:
            return (a / 10) % 4;
        case HeroineWalk:
            return (a / 6) % 6;
        case HeroineAir:
            // Hanging shows the stand cycle when the events freeze or no horizontal key is held,
            // else the six-frame walk cycle; HeroineRow picks the sheet by the same test.
            if (StageState.HeroineSide.AirStopMode == 1) {
                const bool still = StageState.Events.EventState.freeze != 0 ||
                                   (Input.HoldLeft[0] <= 0 && Input.HoldRight[0] <= 0);
                return still ? (a / 10) % 4 : (a / 6) % 6;
            }
            if (StageState.HeroineSide.CarryMode > 0) return (a / 10) % 4;
            // Falling with vy above 5.5 shows frame 1, on which DrawHeroine adds the pl02b sprite.
            return h.vy > 5.5f ? 1 : 0;
        case HeroineGroundAction:
        case HeroineAirAction:
            return ActionFrame(h);
        default:
            return 0;
    }
}

int CompanionFrame(const ActorRecord& c) {
    const int a = c.age;
    switch (c.state) {
        case 1:
            return (a / 10) % 4;
        case 2:
        case 3:
            return (a / 7) % 4;
        case 4:
            return OrderFrame(c);
        default:
            return 0;
    }
}

int ActorFrameByKind(const ActorRecord& actor) {
    const int base = actor.state >= 6 && actor.state <= 10 ? 1 : 0;
    return base + (actor.kind < 30 ? kKindFrames[actor.kind] : 0);
}

int StageActorFrame(const ActorRecord& g) {
    // Outside stages 0 to 7 every state shows frame 0, so GuardianAttackFrame's default case only
    // ever sees stage 7.
    if (FrameLoop.StageIndex < 0 || FrameLoop.StageIndex > 7) return 0;
    const int a = g.age;
    switch (g.state) {
        case 1:
        case 6:
            return (a / 10) % 4;
        case 2:
        case 5:
            return (a / 6) % 4 + 5;
        case 4:
            return GuardianAttackFrame(FrameLoop.StageIndex, a, g.link,
                                       g.vx != 0.0f || g.vy != 0.0f);
        case 7:
            return 4;
        default:
            return 0;
    }
}
