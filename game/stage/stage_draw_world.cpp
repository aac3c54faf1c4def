// The play field of the stage's frame, back to front: background, particles, tiles, bases, the
// companion's backdrop, the darkened field, emote balloons, items and actors.
#include <cmath>
#include <cstdlib>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/sprite_frames.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_map.h"

using namespace stagedraw;

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// Alpha of the black box that DarkenField lays over the whole screen, used both by the field
// darkening and by the companion's ritual backdrop.
constexpr int kDarkeningAlpha = 144;
// Items older than this are skipped on odd pairs of their age, so they blink until they go.
constexpr int kItemBlinkAge = 3120;
// Trail copies drawn from trailX/trailY. Loop step j reads slot 4 - j, so slot 0 is drawn last and
// at the full peak strength, and slot 4 is drawn first at a fifth of it.
constexpr int kTrailGhosts = 5;

// The three rising pieces of a base: frame of ky and tilt byte.
constexpr int kPieceTilt[3] = {255, 2, 252};

// The map editor's colour of each group.
constexpr int kGroupColours[8][3] = {{255, 255, 255}, {255, 255, 0},   {255, 0, 255},
                                     {0, 255, 255},   {255, 128, 128}, {128, 255, 128},
                                     {128, 128, 255}, {255, 128, 0}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

// Sets blend mode 0 at strength 255. Most sprites here are drawn in this state, and DrawLiveBases
// and DrawItems leave it set when they finish.
void Opaque() {
    Blend(0, 255);
}

// The whole screen under black at alpha 144.
void DarkenField() {
    // Called from DrawFieldDarkening and from RitualBackdrop. When both apply in one frame, the
    // field is darkened twice.
    Blend(1, kDarkeningAlpha);
    Box(0, 0, 640, 480, TextHandles.ColorBlack, 1, 0);
}

// A base's glow sprite (ef11 frame 0).
void BaseGlow(const LiveBase& base, int o, int strength, double scale, double angle) {
    // o is the vertical offset that every draw in this file adds to y. Strength is the blend-2
    // strength, which is 128 or less at every call here.
    Blend(2, strength);
    Sprite(SheetEf11, 0, base.x, base.y + o, scale, angle);
}

// At timer 16 and scene frame f this gives Spin(2f), the same angle StandingBaseGlow uses once the
// timer reaches 16. The turn therefore carries on without a jump when the glow settles.
double BaseTurn(int c) {
    return Spin((FrameLoop.SceneFrame + 2 * c - 32) * 2);
}

// Shows bonus / 1000 + 1 in integer steps, 96 px above the base. For example, a bonus of 2500
// shows 3.
void BaseLevel(const LiveBase& base, int o) {
    Blend(1, 96);
    Number(base.x, base.y - 96 + o, static_cast<std::uint32_t>(base.bonus / 1000 + 1), 0, 5, 1);
}

// States 2 and 3: the glow, and its second copy on every second pair of frames.
void StandingBaseGlow(const LiveBase& base, int o, bool engaged) {
    // Below 16 the glow grows in. Strength is c * 128 / 16, so 64 at c = 8. Scale is (16 - c) *
    // 0.1 + 1, so 1.8 at c = 8, shrinking to 1.1 at c = 15.
    const int c = base.timer;
    if (c >= 16) {
        const double angle = Spin(2 * FrameLoop.SceneFrame);
        BaseGlow(base, o, 128, 1.0, angle);
        // The second, larger copy is drawn only on frames where EvenPair holds. It also needs the
        // base engaged (state 3) or the heroine within 42 px, since 1764 is 42 squared.
        if (!EvenPair(FrameLoop.SceneFrame)) return;
        const bool near = engaged || SquaredDistance(base.x, base.y, StagePools.HeroineRecord.x,
                                                     StagePools.HeroineRecord.y) <= 1764;
        if (near) BaseGlow(base, o, 128, 1.2, angle);
        return;
    }
    BaseGlow(base, o, c * 128 / 16, (16 - c) * 0.1 + 1.0, BaseTurn(c));
    if (engaged && EvenPair(FrameLoop.SceneFrame))
        BaseGlow(base, o, 128, (16 - c) * 0.1 + 1.2, BaseTurn(c));
}

// Piece k uses ky frame 2 - k. It fades in, tilted and hanging 4(k + 9) px above rest, until the
// timer reaches 32 + 8k. It then drops for 24 frames and sits at rest from 56 + 8k on.
void RisingPieces(const LiveBase& base, int o) {
    const int c = base.timer;
    for (int k = 0; k < 3; ++k) {
        const int t = 8 * k + 32;
        const double tilt = ByteAngle(256 - kPieceTilt[k]);
        if (c < t) {
            Blend(1, c * 255 / t);
            Sprite(SheetKy, 2 - k, base.x, base.y - 15 - (4 * k + 36) + o, 1.0, tilt);
        } else if (c >= 8 * k + 56) {
            Opaque();
            Sprite(SheetKy, 2 - k, base.x, base.y - 15 + o, 1.0, 0.0);
        } else {
            const int d = c - t;
            // 13824 is 24 cubed. At d = 24 the drop equals 4(k + 9), the height the piece hangs
            // at. At d = 23, the last frame of the drop, it is still a few pixels short, so the
            // rest branch takes over without a jump.
            const int drop = (k + 9) * 4 * d * d * d / 13824;
            Opaque();
            Sprite(SheetKy, 2 - k, base.x, base.y - 15 - 4 * (k + 9) + drop + o, 1.0, tilt);
        }
    }
}

// Only states 1 to 6 draw anything. Timer c drives the fades within each state.
void DrawBase(const LiveBase& base, int o) {
    const int c = base.timer;
    switch (base.state) {
        case 1:
            // State 1 fades the glow out while it widens: c = 0 gives strength 128 at scale 1.0,
            // and c = 15 gives strength 8 at scale 2.5. From 16 on, only the level number remains.
            if (c < 16) BaseGlow(base, o, (16 - c) * 128 / 16, 1 + 0.1 * c, BaseTurn(c));
            BaseLevel(base, o);
            break;
        case 2:
            StandingBaseGlow(base, o, false);
            BaseLevel(base, o);
            break;
        case 3:
            StandingBaseGlow(base, o, true);
            break;
        case 4:
            RisingPieces(base, o);
            break;
        case 5:
            Opaque();
            // The three pieces are stacked frame 2, then 1, then 0, the order in which they landed
            // in state 4.
            for (int frame = 2; frame >= 0; --frame) {
                Sprite(SheetKy, frame, base.x, base.y - 15 + o, 1.0, 0.0);
            }
            break;
        case 6:
            Opaque();
            Sprite(SheetKy2, 0, base.x, base.y - 8 + o, 1.0, 0.0);
            break;
        default:
            break;
    }
}

// The backdrop's ring turn: spin 147 (a / 4) + 256.
double RingTurn(int a) {
    // a / 4 is integer division, so the ring turns by 147 once every 4 frames rather than
    // smoothly.
    return Spin(147 * (a / 4) + 256);
}

// The closing turn of an opening glow: angle byte 256 - ((2a + 256 - (end - a)^3 / 20) mod 256).
double OpeningTurn(int a, int end) {
    // The cube term shrinks to 0 as a reaches end, winding out the extra turn. For a = 0 and end =
    // 16: cube 4096, 4096 / 20 = 204, (0 + 256 - 204) % 256 = 52, giving byte 256 - 52 = 204.
    const int cube = (end - a) * (end - a) * (end - a);
    return ByteAngle(256 - (2 * a + 256 - cube / 20) % 256);
}

// Reached only for companion kinds 5 and 7 from age 64 on. Kind 5 draws nothing before 96, opens
// between 96 and 111, and stops at 820. Kind 7 draws nothing before 112 and has no end.
void RitualBackdrop(const ActorRecord& comp, int a, int p, float x, float y) {
    const int kind = comp.kind;
    if (a >= 96 && a < 112 && kind == 5) {
        DarkenField();
        // Across the opening, ef23 grows from scale 2 - 4096 / 2560 = 0.4 at a = 96 to almost 2 at
        // a = 111. Its strength rises from 0 over the same span.
        const int cube = (112 - a) * (112 - a) * (112 - a);
        Blend(2, (p + 8) * (a - 96) * 24 / 16);
        Sprite(SheetEf23, 0, x, y, 2 - cube / 2560.0, OpeningTurn(a, 112));
        Blend(2, (p + 8) * 24);
        Sprite(SheetEf32, 0, x, y, 1 - cube / 10240.0, RingTurn(a));
        // Over each 16 frames this extra ring copy restarts at (a - 96) % 16 = 0. Its scale grows
        // 0.5 larger per frame, and its strength starts at 32 and falls.
        Blend(2, (8 - (a - 96) % 16) * 64 / 16);
        Sprite(SheetEf32, 0, x, y, 1 - cube / 10240.0 + ((a - 96) % 16) * 0.5, RingTurn(a));
        return;
    }
    if (a < 112 || (kind == 5 && a >= 820)) return;
    DarkenField();
    // During each window [220 + 60j, 236 + 60j), font13 frame 10 - j is drawn at a fixed screen
    // point that ignores o. The frames run 9 down to 1 as a grows. Strength falls from 144 and
    // scale grows from 2.0 by 0.03 a frame.
    for (int j = 1; j <= 9; ++j) {
        if (a >= 220 + 60 * j && a < 236 + 60 * j) {
            Blend(2, (60 * j + 236 - a) * 144 / 16);
            Sprite(SheetFont13, 10 - j, 250, 230, (a - 60 * j - 220) * 0.03 + 2.0, 0.0, 0, 0);
        }
    }
    Blend(2, (p + 8) * 24);
    // After the opening, ef23 stays at scale 2 and turns 2 per frame. The ring widens by 0.001 per
    // frame from 1.0.
    Sprite(SheetEf23, 0, x, y, 2.0, Spin(2 * a));
    Sprite(SheetEf32, 0, x, y, (a - 112) * 0.001 + 1.0, RingTurn(a));
    Blend(2, (8 - (a - 96) % 16) * 64 / 16);
    Sprite(SheetEf32, 0, x, y, ((a - 96) % 16) * 0.5 + (a - 112) * 0.001 + 1.0, RingTurn(a));
}

// Integer division truncates toward zero, so values 65 to 67 still give frame 0. Only 68 and up
// return -1, which skips the emote. For example, value 40 gives f = 6: kind 0 holds frame 3, kind
// 1 loops frames 3 to 7 ((6 - 3) % 5 + 3 = 6), and other kinds hold frame 5.
int EmoteFrame(int kind, int countdown) {
    const int f = (64 - countdown) / 4;
    if (f < 0) return -1;
    if (kind == 0) return f < 3 ? f : 3;
    if (kind == 1) return f > 2 ? (f - 3) % 5 + 3 : f;
    return f < 5 ? f : 5;
}

// The aura's ramp over the 32-frame cycle, peaking at `peak`.
int AuraRamp(int m, int perStep, int peak) {
    // Ramps over the first and last 4 steps of the cycle. With perStep 255, m = 2 and m = 30 both
    // give 127. For the third layer, perStep 224 at m = 3 gives 168, against its peak of 224.
    if (m < 4) return m * perStep / 4;
    if (m >= 28) return (32 - m) * perStep / 4;
    return peak;
}

// Draws three ef29/ef28 layers whose cycles are offset by 12 and 24 frames, each turning to a new
// angle every 32 frames. In state 7, d halves every strength. The third layer is drawn twice at
// the same strength.
void CaptureAura(const ActorRecord& actor, int o) {
    const int d = actor.state == 7 ? 2 : 1;
    const int f = FrameLoop.SceneFrame;
    const float x = actor.x;
    const float y = actor.y + o + 2;
    const int m = f % 32;
    Blend(1, AuraRamp(m, 255, 255) / d);
    Sprite(SheetEf29, m / 2, x, y, 0.8 + 0.01 * m, Spin(137 * (f / 32)));
    const int m2 = (f + 12) % 32;
    Blend(1, AuraRamp(m2, 255, 255) / d);
    Sprite(SheetEf29, ((f + 16) % 32) / 2, x, y, 0.8 + 0.005 * m2, Spin(77 * ((f + 12) / 32)));
    const int m3 = (f + 24) % 32;
    for (int i = 0; i < 2; ++i) {
        Blend(1, AuraRamp(m3, 7 * 32, 224) / d);
        Sprite(SheetEf28, ((f + 32) % 32) / 2, x, y, 0.8 + 0.005 * m3, Spin(77 * ((f + 24) / 32)));
    }
}

// The draw sites skip on OddPair to make something blink, drawing it only on pairs of frames where
// EvenPair holds.
bool OddPair(int counter) {
    return !EvenPair(counter);
}

// The creature sprite of en01 by the actor's state, at scale s (1, or 6 for large ones).
void CreatureSprite(const ActorRecord& actor, int o, int s) {
    const int frame = ActorFrameByKind(actor);
    // Mirrored when facing is 0. Any nonzero flag adds a highlight copy whose strength flips
    // between 0 and the given value every 2 frames of age.
    const int mirror = actor.facing == 0 ? 1 : 0;
    const float x = actor.x;
    const float y = actor.y + 2 + o;
    const int a = actor.age;
    const bool marked = actor.flag != 0;
    const double spin = Spin(8 * a);
    auto highlight = [&](int strength, double scale, double angle) {
        if (!marked) return;
        Blend(2, strength);
        Sprite(SheetEn01, frame, x, y, scale, angle, mirror);
    };
    switch (actor.state) {
        case 5: {
            // Grows in linearly to full size over 36 frames of age. For example, age 18 at s = 1
            // gives scale 0.5.
            const double scale = a >= 36 ? s : a * s / 36.0;
            Opaque();
            Sprite(SheetEn01, frame, x, y, scale, 0.0, mirror);
            highlight(((a / 2) % 2) * 128, scale, 0.0);
            break;
        }
        case 7: {
            // This grey tint is still in force when CreatureSprite returns. DrawActor resets it to
            // white before the next actor.
            Bright(180, 180, 180);
            Blend(1, 160);
            // Blinks out on odd pairs after age 500, and for kind 3 already from age 201.
            if (a > 500 && OddPair(a)) break;
            if (actor.kind == 3 && a >= 201 && OddPair(a)) break;
            // Special 1 keeps the sprite upright instead of spinning.
            const double angle = actor.special != 1 ? spin : 0.0;
            Sprite(SheetEn01, frame, x, y, s, angle, mirror);
            highlight(((a / 2) % 2) * 128, s, angle);
            break;
        }
        case 8:
            Opaque();
            Sprite(SheetEn01, frame, x, y, s, spin, mirror);
            highlight(((a / 2) % 2) * 128, s, spin);
            Blend(2, 48);
            // (s - 1) / 2 is integer division. s = 1 gives an ef05 scale of 0.7, and s = 6 gives 5
            // / 2 = 2, so 2.7.
            Sprite(SheetEf05, 0, x, y, (s - 1) / 2 + 0.7, spin);
            break;
        case 9:
            Opaque();
            // Only the body blinks after age 500; the ef05 ring is always drawn.
            if (!(a > 500 && OddPair(a))) Sprite(SheetEn01, frame, x, y, s, spin, mirror);
            Blend(2, 128);
            Sprite(SheetEf05, 0, x, y, (s - 1) / 2 + 0.8, spin);
            break;
        default:
            Opaque();
            Sprite(SheetEn01, frame, x, y, s, 0.0, mirror);
            highlight(((a / 2) % 2) * 160, s, 0.0);
            break;
    }
}

// Shows value 96 px above. Below 100 it tints 255,160,160 on 2 of every 8 frames of age, and below
// 20 also on 2 of every 4. State 7 overrides that tint with its own grey in CreatureSprite.
void LargeCreature(const ActorRecord& actor, int o) {
    Opaque();
    Number(actor.x, actor.y - 96 + o, static_cast<std::uint32_t>(actor.value), 0, 5, 1);
    const bool warn =
        (actor.value < 100 && actor.age % 8 <= 1) || (actor.value < 20 && actor.age % 4 <= 1);
    if (warn) Bright(255, 160, 160);
    CreatureSprite(actor, o, 6);
}

void Guardian(const ActorRecord& actor, int o) {
    const int frame = StageActorFrame(actor);
    const int mirror = actor.facing == 0 ? 1 : 0;
    // Only kind 36, in state 4 with a positive link, leaves a dash trail. The trail copies run
    // from strength 38 (192 / 5) at slot 4 up to 192 at slot 0.
    const bool dashing = actor.kind == 36 && actor.state == 4 && actor.link > 0;
    if (dashing) {
        for (int j = 0; j < kTrailGhosts; ++j) {
            Blend(2, 192 * (j + 1) / 5);
            Sprite(SheetEn10, frame, actor.trailX[4 - j], actor.trailY[4 - j] - 10 + o, 1.0, 0.0,
                   mirror);
        }
    }
    Opaque();
    Sprite(SheetEn10, frame, actor.x, actor.y - 10 + o, 1.0, 0.0, mirror);
    if (dashing) {
        Bright(128, 128, 255);
        // Strength flips between 255 and 128 every 2 scene frames. Bright is reset to white
        // afterwards so later draws are not tinted blue.
        Blend(2, 255 - ((FrameLoop.SceneFrame / 2) % 2) * 127);
        Sprite(SheetEn10, frame, actor.x, actor.y - 10 + o, 1.0, 0.0, mirror);
        Bright(255, 255, 255);
    }
}

void Ghosts(const ActorRecord& shot, int o, int blend, int peak, int sheet, int frame, double scale,
            double angle) {
    for (int j = 0; j < kTrailGhosts; ++j) {
        // A copy is skipped while age < 5 - j, so a new shot shows only the trail slots it has
        // filled. At age 1 only j = 4 (slot 0) is drawn.
        if (shot.age < 5 - j) continue;
        Blend(blend, peak * (j + 1) / 5);
        // A negative frame gives each copy frame 1 + j. A negative scale gives 0.14(j + 1), so 0.7
        // for the last copy.
        const int f = frame < 0 ? 1 + j : frame;
        const double s = scale < 0 ? 0.14 * (j + 1) : scale;
        Sprite(sheet, f, shot.trailX[4 - j], shot.trailY[4 - j] + o, s, angle);
    }
}

void Body(const ActorRecord& shot, int o, int blend, int strength, int sheet, int frame,
          double scale, double angle) {
    Blend(blend, strength);
    Sprite(sheet, frame, shot.x, shot.y + o, scale, angle);
}

// Covers kinds 9 to 23; other kinds draw nothing. State 5 is the burst. Kinds 11, 14 and 23 shrink
// from exactly their live size: at age 0 they draw at scale 1.25, 1.7 and 1.0, matching their live
// bodies.
void EnemyShot(const ActorRecord& s, int o) {
    const int a = s.age;
    const bool burst = s.state == 5;
    const double spin = Spin(8 * FrameLoop.SceneFrame);
    // Kinds 12, 15, 16, 18, 19 and 22 are turned to this angle. Kind 20 uses its angle field as a
    // frame offset instead.
    const double aim = ByteAngle(256 - s.angle);
    switch (s.kind) {
        case 9:
            Ghosts(s, o, 1, 32, SheetEf17, 0, 0.7, spin);
            Body(s, o, 1, 160, SheetEf17, 0, 0.7, spin);
            break;
        case 10:
            Ghosts(s, o, 1, 64, SheetEf17, 0, 1.0, spin);
            Body(s, o, 1, 224, SheetEf17, 0, 1.0, spin);
            break;
        case 11:
            if (burst) {
                Body(s, o, 2, (8 - a) * 160 / 8, SheetEf40, 0, (8 - a) * 0.15625, spin);
            } else {
                Body(s, o, 2, 255, SheetEf40, 0, 1.25, spin);
            }
            break;
        case 12:
            Body(s, o, 1, 255, SheetEf39, (FrameLoop.SceneFrame / 2) % 3, 1.0, aim);
            break;
        case 13:
            Ghosts(s, o, 2, 48, SheetEf44, 7, -1.0, 0.0);
            Body(s, o, 2, 128, SheetEf44, 7, 0.7, 0.0);
            Body(s, o, 1, 255, SheetEf42, 3, 1.0, Spin(16 * (FrameLoop.SceneFrame / 2)));
            break;
        case 14:
            if (burst) {
                Body(s, o, 2, (8 - a) * 160 / 8, SheetEf44, 7, (8 - a) * 0.2125, 0.0);
                break;
            }
            Body(s, o, 2, 255, SheetEf44, 7, 1.7 + ((a / 2) % 2) * 0.15, 0.0);
            if (a < 12) Body(s, o, 2, (12 - a) * 128 / 12, SheetEf44, 7, 1.5 + 0.25 * a, 0.0);
            break;
        case 15:
            Ghosts(s, o, 2, 64, SheetEf42, 0, 1.0, aim);
            Body(s, o, 1, 255, SheetEf42, 0, 1.0, aim);
            break;
        case 16:
            Body(s, o, 2, 208, SheetEf40, 1, 1.0, aim);
            break;
        case 17:
            if (burst) break;
            Ghosts(s, o, 2, 64, SheetEf44, -1, 2.0, spin);
            Body(s, o, 2, 224, SheetEf44, 0, 2.0, spin);
            Body(s, o, 2, 48, SheetEf44, 0, 2.5, spin);
            break;
        case 18:
            Body(s, o, 2, 255, SheetEf40, 2, 1.0, aim);
            break;
        case 19:
            if (burst) Body(s, o, 1, 128, SheetEf45, 1, 1.0, aim);
            break;
        case 20: {
            // Offsetting by 4 * link gives shots with different link values different phases of
            // the same turn.
            const double turn = Spin(2 * (FrameLoop.SceneFrame + 4 * s.link));
            if (burst) {
                Body(s, o, 1, 128, SheetEf43, 1 + s.angle, 0.3, turn);
            } else {
                Body(s, o, 1, 255, SheetEf43, 1 + s.angle, 1.0, turn);
            }
            break;
        }
        case 21:
            if (!burst) {
                Body(s, o, 2, 255, SheetEf44, 8, 0.5, 0.0);
            } else if (a < 181) {
                Body(s, o, 2, 255, SheetEf44, 9, 1.0, spin);
                // A second copy pulses between scale 1.0 and 1.2, since 0.1 * sin stays within
                // ±0.1.
                Body(s, o, 2, 128, SheetEf44, 9, 1.1 + 0.1 * std::sin(spin), spin);
                if (a < 16) Body(s, o, 2, (16 - a) * 192 / 16, SheetEf44, 9, 1.0 + 0.2 * a, spin);
            } else {
                // Fades over the last 16 frames: age 181 gives 15 * 255 / 16 = 239, and age 196
                // gives 0.
                Body(s, o, 2, (196 - a) * 255 / 16, SheetEf44, 9, 1.0, spin);
            }
            break;
        case 22:
            Body(s, o, 2, 255, SheetEf42, 1, 1.0, aim);
            Body(s, o, 2, 255, SheetEf42, 1, 1.0, aim);
            break;
        case 23:
            if (burst) {
                Body(s, o, 1, (12 - a) * 160 / 12, SheetEf43, 0, (12 - a) / 12.0, 0.0);
            } else {
                Body(s, o, 1, 255, SheetEf43, 0, 1.0, 0.0);
                Body(s, o, 1, 255, SheetEf43, 0, 1.0, 0.0);
            }
            break;
        default:
            break;
    }
}

void DrawActor(const ActorRecord& actor, int o) {
    // Skips a state-10 actor with zero vx that is within 28 px of the companion (784 is 28
    // squared).
    if (actor.state == 10 && actor.vx == 0 &&
        SquaredDistance(actor.x, actor.y, StagePools.CompanionRecord.x,
                        StagePools.CompanionRecord.y) < 784) {
        return;
    }
    // Culls any actor more than 480 px across or 330 px down from the point 272,240 past the
    // camera corner.
    if (std::abs(actor.x - StageState.StageCamera.CameraX - 272) > 480 ||
        std::abs(actor.y - StageState.StageCamera.CameraY - 240) > 330)
        return;
    // The helpers leave tints set, so each actor starts from white.
    Bright(255, 255, 255);
    if (actor.kind == 8) {
        // This skip covers the aura too, and CreatureSprite makes the same check for the body.
        if (actor.state == 7 && actor.age > 500 && OddPair(actor.age)) return;
        CaptureAura(actor, o);
    }
    // Kinds 24 and 25, and any kind above 37, draw nothing.
    if (actor.kind <= 8) {
        CreatureSprite(actor, o, 1);
    } else if (actor.kind <= 23) {
        EnemyShot(actor, o);
    } else if (actor.kind >= 26 && actor.kind <= 29) {
        LargeCreature(actor, o);
    } else if (actor.kind >= 30 && actor.kind <= 37) {
        Guardian(actor, o);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void DrawStageBackground(int o) {
    Parallax(0, static_cast<float>(o));
}

void DrawBackgroundParticles() {
    // Only state-1, kind-0 particles are drawn. Cooldown holds the life span, and value holds the
    // radius.
    for (const ActorRecord& p : StagePools.BackgroundParticlePool) {
        if (p.state != 1 || p.kind != 0) continue;
        const int life = p.cooldown;
        const int a = p.age;
        int strength = 12;
        // Strength is 12 through mid-life, ramps up as a / 4 over the first 48 frames, and down
        // over the last 48. For example, life 200 at age 180 gives (200 - 180) / 4 = 5. When life
        // is under 96, the fade-out test comes first and wins.
        if (a > life - 48) {
            strength = (life - a) / 4;
        } else if (a < 48) {
            strength = a / 4;
        }
        Blend(2, strength);
        Circle(TruncToInt(p.x), TruncToInt(p.y), p.value, TextHandles.ColorWhite, 1, 1);
    }
}

void DrawStageMap(int offsetX, int offsetY) {
    // Tiles are 32 px (0.03125 = 1/32). The window is 21 columns by 16 rows from the camera's
    // cell. For example, a camera x of 100 gives columns 3 to 23.
    int c0 = TruncToInt32(StageState.StageCamera.CameraX * 0.03125);
    int r0 = TruncToInt32(StageState.StageCamera.CameraY * 0.03125);
    int c1 = c0 + 20;
    int r1 = r0 + 15;
    if (c0 < 0) c0 = 0;
    if (r0 < 0) r0 = 0;
    if (c1 > StageMap.SizeX - 1) c1 = StageMap.SizeX - 1;
    if (r1 > StageMap.SizeY - 1) r1 = StageMap.SizeY - 1;
    // Returns when the whole window lies off the map.
    if (c0 > StageMap.SizeX || r0 > StageMap.SizeY || c1 < 0 || r1 < 0) return;
    // The block's sizes are clamped when it is read; the grid is the bound either way.
    if (c1 > kMapCells - 1) c1 = kMapCells - 1;
    if (r1 > kMapCells - 1) r1 = kMapCells - 1;
    const int step = FrameLoop.SceneFrame / 8;
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            // Tiles are stored column plus kMapCells times row. Value 0 is empty and skipped.
            const int v = StageMap.Tiles[c + kMapCells * r];
            if (v == 0) continue;
            const float x = static_cast<float>(kTileSize * c - offsetX);
            const float y = static_cast<float>(kTileSize * r - offsetY);
            // Tiles 80 to 95 animate over four frames, one step every 8 scene frames. The next
            // frame is faded in over the current one with alpha (f % 8) * 255 / 8.
            if (v >= 80 && v <= 95) {
                Opaque();
                Graph(SheetBlock, v + step % 4, x, y, 1);
                Blend(1, (FrameLoop.SceneFrame % 8) * 255 / 8);
                Graph(SheetBlock, v + (step + 1) % 4, x, y, 1);
            } else if (v >= 208 && v <= 216) {
                Blend(1, 96);
                Graph(SheetBlock, v, x, y, 1);
            } else {
                Opaque();
                Graph(SheetBlock, v, x, y, 1);
            }
        }
    }
    // The base-place overlay is drawn only in the map-editor scene, and only with a lap index
    // inside the map's laps.
    if (FrameLoop.SceneId != SceneMapEditor || StageState.Laps.LapIndex >= kMapLaps) return;
    for (int g = 0; g < kMapGroups; ++g) {
        const int* rgb = kGroupColours[g];
        const unsigned colour = MakeScreenColor(rgb[0], rgb[1], rgb[2]);
        for (int i = 0; i < kBasePlaces; ++i) {
            const BaseRecord& place = StageMap.BaseRecords[StageState.Laps.LapIndex][g][i];
            if (place.used == 0) continue;
            // Each used place gets a 32 px square pulsing from alpha 160 up to 222. Its range
            // shape is drawn at 48 in the group's colour.
            Blend(1, (FrameLoop.GlobalFrame % 32) * 2 + 160);
            Box(place.x, place.y, place.x + 32, place.y + 32, colour, 1, 1);
            Blend(1, 48);
            const int cx = place.centreX;
            const int cy = place.centreY;
            // A circle uses rangeX as its radius. A box is rangeX by rangeY about the centre. A
            // ring draws circles of both radii.
            if (place.shape == BaseCircle) {
                Circle(cx, cy, place.rangeX, colour, 1, 1);
            } else if (place.shape == BaseBox) {
                Box(cx - place.rangeX / 2, cy - place.rangeY / 2, cx + place.rangeX / 2,
                    cy + place.rangeY / 2, colour, 1, 1);
            } else if (place.shape == BaseRing) {
                Circle(cx, cy, place.rangeX, colour, 1, 1);
                Circle(cx, cy, place.rangeY, colour, 1, 1);
            }
        }
    }
}

void DrawLiveBases(int o) {
    // With smooth drawing set, filtering is turned on only around the glowing states 1 to 3 and
    // off again, so the ky pieces are unaffected.
    const bool smooth = SettingsAndProgress.ConfigData.smoothDrawing != 0;
    for (const LiveBase& base : StagePools.LiveBases) {
        const bool glowing = base.state >= 1 && base.state <= 3;
        if (smooth && glowing) Filter(1);
        DrawBase(base, o);
        if (smooth && glowing) Filter(0);
    }
    Opaque();
}

void DrawCompanionBackdrop(int o) {
    const ActorRecord& comp = StagePools.CompanionRecord;
    // Only companion state 4 with kind 2, 3, 5, 6 or 7 gets a backdrop. Age a drives every phase.
    if (comp.state != 4) return;
    const int kind = comp.kind;
    if (kind != 2 && kind != 3 && kind != 5 && kind != 6 && kind != 7) return;
    const int a = comp.age;
    const int p = (FrameLoop.SceneFrame / 2) % 2;
    const float x = comp.x;
    const float y = comp.y - 10 + o;
    // Glow flips between 180 and 204 every 2 scene frames.
    const int glow = p * 24 + 180;
    // Opening: scale grows from 1 - 4096 / 5120 = 0.2 at a = 0 to nearly 1. The turn winds out
    // through OpeningTurn, and strength rises as glow * a / 16.
    if (a < 16) {
        const int cube = (16 - a) * (16 - a) * (16 - a);
        Blend(2, glow * a / 16);
        Sprite(SheetEf23, 0, x, y, 1 - cube / 5120.0, OpeningTurn(a, 16));
    } else if (a < 48) {
        Blend(2, glow);
        Sprite(SheetEf23, 0, x, y, 1.0, Spin(2 * a));
    } else if (a < 64) {
        Blend(2, glow * (64 - a) / 16);
        Sprite(SheetEf23, 0, x, y, 1.0, Spin(2 * a));
    } else if (kind == 5 || kind == 7) {
        RitualBackdrop(comp, a, p, x, y);
    }
}

void DrawFieldDarkening() {
    const bool invoking = StagePools.HeroineRecord.state == HeroineGroundAction &&
                          StagePools.HeroineRecord.kind == ActionInvoke;
    // Darkens while invocation frames remain, or while the heroine is in the ground action of kind
    // ActionInvoke.
    if (StageState.HeroineSide.InvocationFrames > 0 || invoking) DarkenField();
}

void DrawEmotes(int o) {
    for (int slot = 0; slot < kEmoteSlotCount; ++slot) {
        const ActorRecord& emote = StagePools.EmoteSlots[slot];
        // Emote kinds above 6 are skipped, since each kind picks a sheet counted from SheetEmo01.
        if (emote.state == 0 || emote.kind > 6) continue;
        const int t = emote.age;
        const int frame = EmoteFrame(emote.kind, t);
        if (frame < 0) continue;
        // Slot 1 sits over the companion, slot 2 over the actor-pool slot named by owner, and any
        // other slot over the heroine. A null from PoolSlot skips the emote.
        const ActorRecord* over = &StagePools.HeroineRecord;
        if (slot == 1) over = &StagePools.CompanionRecord;
        if (slot == 2) over = PoolSlot(StagePools.ActorPool, emote.owner);
        if (over == nullptr) continue;
        // Fades in over the first 16 frames of age.
        if (t >= 16) {
            Opaque();
        } else {
            Blend(1, t * 255 / 16);
        }
        Sprite(SheetEmo01 + emote.kind, frame, over->x, over->y - 50 + o, 1.0, 0.0);
    }
}

void DrawItems(int o) {
    for (const ActorRecord& item : StagePools.ItemPool) {
        if (item.state == 0) continue;
        if (item.age > kItemBlinkAge && OddPair(item.age)) continue;
        // Only kind-0 items are drawn. Phase picks the frame of the it sheet.
        if (item.kind != 0) continue;
        Opaque();
        Sprite(SheetIt, item.phase, item.x, item.y + o, 1.0, 0.0);
        // An additive copy on even pairs of scene frames makes items flicker bright.
        if (EvenPair(FrameLoop.SceneFrame)) {
            Blend(2, 128);
            Sprite(SheetIt, item.phase, item.x, item.y + o, 1.0, 0.0);
        }
        Opaque();
    }
}

void DrawActors(int o) {
    // Live actors are drawn in pool order, so later slots land on top. Bright is reset afterwards
    // for whatever draws next.
    for (const ActorRecord& actor : StagePools.ActorPool) {
        if (actor.state == 0) continue;
        DrawActor(actor, o);
    }
    Bright(255, 255, 255);
}
