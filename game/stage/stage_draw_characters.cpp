// The heroine, the companion, the shots, both passes of the effects and the overlays of what
// the two are doing, drawn over the play field.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/heroine.h"
#include "game/stage/shots.h"
#include "game/stage/sprite_frames.h"
#include "game/stage/stage_draw.h"

using namespace stagedraw;

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// Lap index from which DebrisRedCopy always lets the red copy through.
constexpr int kLastLap = 7;
constexpr int kDebrisMarkedSheetA = SheetEf03;  // kind 6's sheet that keeps its red copy back
constexpr int kDebrisMarkedSheetB = SheetEf06;  // kind 7's

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

// Blend mode 0 at 255, the state DrawStage starts the frame with; used before solid sprites that
// follow additive ones.
void Opaque() {
    Blend(0, 255);
}

// Record angle bytes turn the other way from the seam's: byte 64 draws at ByteAngle(192), that is
// 3π/2 radians.
double Aim(int angleByte) {
    return ByteAngle(256 - angleByte);
}

// The row of the heroine's sheet (pl00 to pl06) for her state and modes.
int HeroineRow(const ActorRecord& h) {
    // By default the state itself is the row, so the sheet drawn is pl00 + state.
    int row = h.state;
    const bool carried = StageState.HeroineSide.CarryMode > 0;
    const bool hanging = StageState.HeroineSide.AirStopMode == 1;
    if (h.state == HeroineAir) {
        // Steering while hanging shows the six walking frames (HeroineFrame's (age / 6) mod 6),
        // which only the walking sheet has: the air sheet holds two.
        const bool steering = (Input.HoldLeft[0] > 0 || Input.HoldRight[0] > 0) &&
                              StageState.Events.EventState.freeze == 0;
        if (hanging) row = steering ? HeroineWalk : HeroineStand;
        // Being carried is tested after hanging and wins, showing row 0 whatever the steering.
        if (carried) row = 0;
    } else if (h.state == HeroineAirAction && (hanging || carried)) {
        // An air action while hanging or carried shows row 3.
        row = 3;
    }
    return row;
}

// ---- effects ----

// One effect being drawn: its record and this frame's shake.
struct Fx {
    // A reference into the effect pool, valid only during the DrawEffects call that builds it.
    const ActorRecord& e;
    int o;
    // Sets the blend, then draws at the record's position moved by the shake on y only; a direct
    // Sprite call right after a Draw keeps that blend.
    void Draw(int sheet, int frame, int blend, int strength, double scale, double angle) const {
        Blend(blend, strength);
        Sprite(sheet, frame, e.x, e.y + o, scale, angle);
    }
};

// Debris ramps: p a / 4 over the first frames, p (32 - a) / 4 over the last, p between.
int DebrisRamp(int a, int peak, int riseEnd, int fallStart, int rise, int fall) {
    // For kind 6 (rise 56, peak 224): age 2 gives 112, ages 5 to 28 give 224, age 30 gives 56 x 2
    // = 112. In every use rise x riseEnd equals the peak, so the rise meets the plateau without a
    // jump.
    if (a <= riseEnd) return rise * a;
    if (a >= fallStart) return fall * (32 - a);
    return peak;
}

// The red copy of a debris piece is held back for one sheet before the last lap, unless the
// field creature lives and the piece comes from its base.
bool DebrisRedCopy(int sheet, int markedSheet, const ActorRecord& e) {
    // Pieces of any other sheet, and every piece from lap 7 on, get the red copy.
    if (sheet != markedSheet || StageState.Laps.LapIndex >= kLastLap) return true;
    return StageState.ActorSide.FieldCreatureLive != 0 &&
           e.owner == StageState.ActorSide.FieldCreatureBase;
}

// Kinds 6 and 20; the spawners keep the sheet's asset row in `cooldown`.
void DebrisPiece(const Fx& f) {
    const ActorRecord& e = f.e;
    const int a = e.age;
    const int sheet = e.cooldown;
    // value widens the piece: value 3 draws at 1.3 times.
    const double scale = 1 + 0.1 * e.value;
    // Frame 16 - a / 2 runs down the sheet: 16 at age 0, 1 at ages 30 and 31.
    f.Draw(sheet, 16 - a / 2, 1, DebrisRamp(a, 224, 4, 29, 224 / 4, 224 / 4), scale, Aim(e.angle));
    // Only on even pairs of ages (0, 1, 4, 5, ...), so the red copy flickers.
    if (!EvenPair(a) || !DebrisRedCopy(sheet, kDebrisMarkedSheetA, e)) return;
    // The bright colour stays in force through the seam until it is set again, so it goes back to
    // white after the copy.
    Bright(255, 0, 0);
    f.Draw(sheet, 16 - a / 2, 2, DebrisRamp(a, 192, 4, 29, 192 / 4, 192 / 4), scale, Aim(e.angle));
    Bright(255, 255, 255);
}

void FxSpark(const Fx& f) {  // 0
    const int a = f.e.age;
    const double aim = Aim(f.e.angle);
    // The first 6 ages show frame 1 rising to 224 at age 5 while shrinking from scale 1.16; from
    // age 6, frame 0 is at full strength and shrinks from 1.0 to 0.9 by age 8.
    if (a < 6) {
        f.Draw(SheetEf02, 1, 2, a * 224 / 5, 0.2 + 0.12 * (8 - a), aim);
    } else {
        f.Draw(SheetEf02, 0, 2, 255, 0.9 + 0.05 * (8 - a), aim);
    }
    f.Draw(SheetEf01, 0, 2, a * 160 / 8, 0.3 + 0.25 * (8 - a), aim);
}

void FxShard(const Fx& f) {  // 1
    const int a = f.e.age;
    // Only ages 0 to 5 draw anything, showing frames 2, 1, 0 for two ages each.
    if (a / 2 > 2) return;
    const int alpha = a < 9 ? 24 * a : 192;
    f.Draw(SheetEf03, 2 - a / 2, 1, alpha, 0.1 * f.e.value + 0.02 * (36 - a), Aim(f.e.angle));
}

void FxHit(const Fx& f) {  // 2
    const int a = f.e.age;
    const double aim = Aim(f.e.angle);
    f.Draw(SheetEf02, 0, 2, std::min(a * 160 / 12, 160), 1.0 + 0.01 * (16 - a), aim);
    f.Draw(SheetEf02, 0, 2, std::min(a * 128 / 12, 128), 1.0 + 0.1 * (16 - a), aim);
    // Drawn straight through the seam, so it keeps the additive blend of the layer before it.
    Sprite(SheetEf12, 0, f.e.x, f.e.y + f.o, 1.0, aim);
}

void FxPuff(const Fx& f) {  // 3
    const int a = f.e.age;
    const int strength = a < 5 ? a * 128 / 4 : 128;
    f.Draw(SheetEf01, 0, 2, strength, 0.3 + 0.1 * (6 - a), Aim(f.e.angle));
    f.Draw(SheetEf01, 0, 2, strength, 0.3 + 0.11 * (6 - a), Aim(f.e.angle));
}

void FxWhirl(const Fx& f) {  // 4
    const int a = f.e.age;
    // Rises to 160 at age 12, then falls by 40 an age: 120 at 13, 0 at 16.
    const int strength = a < 13 ? 160 * a / 12 : (16 - a) * 160 / 4;
    // Adding 32 per age turns the whirl an eighth of a circle each age.
    f.Draw(SheetEf04, 0, 2, strength, 1.0, Spin(f.e.angle + 32 * a));
}

void FxChip(const Fx& f) {  // 7
    const ActorRecord& e = f.e;
    const int a = e.age;
    const int sheet = e.cooldown;
    f.Draw(sheet, e.value, 1, DebrisRamp(a, 128, 8, 25, 16, 16), 1.0, Aim(e.angle));
    if (!EvenPair(a) || !DebrisRedCopy(sheet, kDebrisMarkedSheetB, e)) return;
    Bright(255, 0, 0);
    f.Draw(sheet, e.value, 2, DebrisRamp(a, 80, 8, 29, 10, 10), 1.0, Aim(e.angle));
    Bright(255, 255, 255);
}

void FxScreenFlicker(const Fx& f) {  // 8
    // Screen coordinates (world 0), centred at 320, 240 at double scale, so neither the camera nor
    // the shake moves it.
    Blend(2, EvenPair(f.e.age) ? 160 : 48);
    Sprite(SheetEf07, 0, 320, 240, 2.0, 0.0, 0, 0);
}

void FxSparkle(const Fx& f) {  // 11
    const int a = f.e.age;
    int strength = 96;
    if (a < 5) strength = a * 96 / 4;
    if (a > 30) strength = (42 - a) * 96 / 12;
    // The pair's second spawner leaves `value` stale: any value but 0 is the second frame.
    const int frame = f.e.value == 0 ? 0 : 1;
    // 0.45, plus 0.1 on odd pairs of ages, plus 0.2 times the cosine of the angle byte: byte 0
    // gives 0.65 or 0.75.
    const double scale = 0.45 + ((a / 2) % 2) * 0.1 + 0.2 * std::cos(ByteAngle(f.e.angle));
    f.Draw(SheetEf13, frame, 2, strength, scale, 0.0);
}

void FxShockwave(const Fx& f) {  // 12, 27
    // Twice speed is the scale; the strength alternates between 32 and 160 every two ages.
    f.Draw(SheetEf16, 0, 2, EvenPair(f.e.age) ? 32 : 160, 2 * f.e.speed, Aim(f.e.angle));
}

void FxImpact(const Fx& f) {  // 13
    const int a = f.e.age;
    f.Draw(SheetEf02, 0, 2, a < 13 ? 16 * a : 192, 1 + 0.1 * (16 - a), Aim(f.e.angle));
    Sprite(SheetEf12, 1, f.e.x, f.e.y + f.o, 1.0, Aim(f.e.angle));
}

void FxStreak(const Fx& f) {  // 14
    const int a = f.e.age;
    // angle acts as a switch here: only 1 draws the two stronger, wider layers.
    if (f.e.angle != 1) {
        f.Draw(SheetEf18, 16 - a, 2, a < 13 ? 16 * a : 192, 0.75 + 0.02 * (16 - a), 0.0);
        return;
    }
    f.Draw(SheetEf18, 16 - a, 2, a < 13 ? 224 * a / 12 : 224, 0.75 + 0.075 * (16 - a), 0.0);
    f.Draw(SheetEf18, 16 - a, 2, a < 13 ? 32 * a / 12 : 32, 0.75 + 0.08 * (16 - a), 0.0);
}

void FxDarkBloom(const Fx& f) {  // 15
    const int a = f.e.age;
    // Strength grows to 128 at age 12 while the scale shrinks from 1.6 to 1.0.
    f.Draw(SheetEf20b, 0, 11, 128 * a / 12, 1 + 0.05 * (12 - a), Aim(f.e.angle));
}

void FxRay(const Fx& f) {  // 17
    const int a = f.e.age;
    f.Draw(SheetEf18, 16 - a, 2, 160 * a / 16, 1 + 0.1 * (16 - a), Aim(f.e.angle));
    f.Draw(SheetEf18, 16 - a, 2, 56 * a / 16, 1 + 0.1 * (16 - a), Aim(f.e.angle));
}

void FxFireRay(const Fx& f) {  // 18
    const int a = f.e.age;
    // Both layers are tinted orange-red, and the bright colour is restored afterwards.
    Bright(255, 32, 0);
    f.Draw(SheetEf18, 16 - a, 2, 224 * a / 16, 1 + 0.1 * (16 - a), Aim(f.e.angle));
    f.Draw(SheetEf18, 16 - a, 2, 96 * a / 16, 1 + 0.11 * (16 - a), Aim(f.e.angle));
    Bright(255, 255, 255);
}

void FxShadowDot(const Fx& f) {  // 22
    const int a = f.e.age;
    // Scale 0.06 x (24 - a) shrinks to nothing at age 24 while the strength rises to 80.
    f.Draw(SheetEf12, 0, 3, 80 * a / 24, 0.06 * (24 - a), 0.0);
}

void FxMote(const Fx& f) {  // 23
    const int a = f.e.age;
    // m, from 0 to 15, varies the strength per mote. The later assignments override the earlier
    // ones, so the strength is 2(m+8)a up to age 4, 8(m+8) up to 24, then (m+8)(32 - a); m 8 at
    // age 28 gives 16 x 4 = 64.
    const int m = f.e.angle % 16;
    int strength = (m + 8) * (32 - a);
    if (a <= 24) strength = 8 * (m + 8);
    if (a <= 4) strength = 2 * (m + 8) * a;
    f.Draw(SheetEf33, 0, 2, strength, 0.5 + 0.1 * (f.e.angle % 5), Spin(47 * a));
}

void FxShadowBurst(const Fx& f) {  // 24
    const int a = f.e.age;
    // A cubic shrink: 2.4 at age 0 and about 2.4 - 1.7 = 0.7 at age 24 (24 cubed is 13824).
    const double scale = 2.4 - 0.00012297454 * a * a * a;
    f.Draw(SheetEf12, 0, 3, 160 * a / 24, scale, 0.0);
    f.Draw(SheetEf12, 0, 3, 160 * a / 24, scale, 0.0);
    f.Draw(SheetEf12, 0, 3, 64 * a / 24, scale, 0.0);
}

void FxHalo(const Fx& f) {  // 26
    const int a = f.e.age;
    auto ramp = [a](int peak) {
        // Up over 24 ages, held until 48, down to 0 at 56.
        if (a < 25) return peak * a / 24;
        if (a > 48) return (56 - a) * peak / 8;
        return peak;
    };
    f.Draw(SheetEf34, 0, 2, ramp(96), 2 + 0.01 * (56 - a), Aim(f.e.angle));
    f.Draw(SheetEf34, 0, 2, ramp(24), 4 + 0.01 * (56 - a), Aim(f.e.angle));
}

void FxStar(const Fx& f) {  // 28
    const int a = f.e.age;
    const int strength = a < 17 ? 255 * a / 16 : 255;
    // Three copies turning at one, two and three angle steps per age.
    for (int i = 1; i <= 3; ++i) {
        f.Draw(SheetEf35, 0, 2, strength, 1.1 + 0.06 * (24 - a), Spin(i * a));
    }
}

void FxGlint(const Fx& f) {  // 31
    const int a = f.e.age;
    f.Draw(SheetEf12, 1, 2, 96 * a / 16, 0.3 + 0.1 * (16 - a), ByteAngle(f.e.angle));
}

void FxTileDebris(const Fx& f) {  // 32
    const int a = f.e.age;
    // Before age 25 the tile is hidden on odd pairs of ages, so it blinks; after that it stays at
    // 160.
    const int alpha = a < 25 && !EvenPair(a) ? 0 : 160;
    f.Draw(SheetBlock, f.e.value, 1, alpha, 1.0, ByteAngle(f.e.angle));
}

void FxCrack(const Fx& f) {  // 34
    const int a = f.e.age;
    auto ramp = [a](int p) {
        if (a <= 4) return p * a / 4;
        if (a >= 29) return p * (32 - a) / 4;
        return p;
    };
    // A dark flash of ef03 only on ages 0 and 1.
    if (a <= 1) {
        Bright(0, 0, 0);
        f.Draw(SheetEf03, 0, 11, ramp(192), 0.8 + 0.05 * (32 - a), 0.0);
        Bright(255, 255, 255);
    }
    f.Draw(SheetEf38, 16 - a / 2, 2, ramp(224), 0.5 + 0.04 * (32 - a), 0.0);
    // From age 21 a glint rises by 16 an age: 16 at 21, 176 at 31.
    if (a >= 21) f.Draw(SheetEf12, 1, 2, (3 * a - 60) * 64 / 12, 0.2 + 0.1 * (32 - a), 0.0);
}

void FxPulse(const Fx& f) {  // 35
    const int a = f.e.age;
    f.Draw(SheetEf12, 0, 2, 64 * a / 16, 0.2 * a, ByteAngle(f.e.angle));
    // The second sprite keeps the additive blend at strength 64 a / 16.
    Sprite(SheetEf12, 1, f.e.x, f.e.y + f.o, 0.2 * a, ByteAngle(f.e.angle));
}

void FxOrb(const Fx& f) {  // 36
    const int a = f.e.age;
    // angle + 1 selects the frame; the turn follows SceneFrame at 8 angle steps a frame.
    f.Draw(SheetEf44, f.e.angle + 1, 2, 6 * a, 2 + 0.05 * (16 - a), Spin(8 * FrameLoop.SceneFrame));
}

void FxBlast(const Fx& f) {  // 37
    const int a = f.e.age;
    f.Draw(SheetEf45, 0, 2, 255 * a / 24, 1.0, Aim(f.e.angle));
    f.Draw(SheetEf45, 0, 2, 64 * a / 24, 1 + 0.03 * (24 - a), Aim(f.e.angle));
}

void FxSign(const Fx& f) {  // 38
    const int a = f.e.age;
    f.Draw(SheetEf46, f.e.angle, 2, 255 * a / 32, 2 + 0.04 * (32 - a), 0.0);
    f.Draw(SheetEf46, f.e.angle, 2, 2 * a, 2 + 0.06 * (32 - a), 0.0);
    f.Draw(SheetEf46, f.e.angle, 2, 2 * a, 2 + 0.07 * (32 - a), 0.0);
}

void FxRing(const Fx& f) {  // 39
    const int a = f.e.age;
    const double turn = Spin(8 * FrameLoop.SceneFrame);
    f.Draw(SheetEf43, 0, 2, 7 * a, 1 + 0.04 * (32 - a), turn);
    f.Draw(SheetEf43, 0, 2, 2 * a, 1 + 0.06 * (32 - a), turn);
    f.Draw(SheetEf43, 0, 2, 2 * a, 1 + 0.07 * (32 - a), turn);
}

int DigitCount(std::int32_t value) {
    // Counts the unsigned form, so -1 counts as 4294967295, ten digits; 0 counts as one digit.
    std::uint32_t v = static_cast<std::uint32_t>(value);
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

void FxPoints(const Fx& f) {  // 5
    const ActorRecord& e = f.e;
    const int n = DigitCount(e.value);
    if (e.age >= 16) {
        Opaque();
    } else {
        Blend(1, e.age * 255 / 16);
    }
    // Glyph 61 at half size, left of the number: three digits put it at x - 20 and the number at x
    // + 12.
    Sprite(kSheetGlyphLarge, 61, e.x - 4 * n - 8, e.y - 1 + f.o, 0.5, 0.0);
    // Multiplying by 10 adds a trailing 0: value 25 shows 250.
    Number(e.x + 4 * n, e.y + f.o, static_cast<std::uint32_t>(e.value) * 10, 0, 5, 1);
}

void FxMark(const Fx& f) {  // 9
    Opaque();
    // Drawn at the record's y without the shake offset.
    Sprite(SheetEf09, 0, f.e.x, f.e.y, 1.0, 0.0);
}

void FxBaseBurst(const Fx& f) {  // 10
    const ActorRecord& e = f.e;
    const int a = e.age;
    const float x = e.x;
    const float y = e.y - 10 + f.o;
    // 48 at age 0 and 0 at age 48, so the growth and turn terms shrink to their base values as the
    // burst ages.
    const int spent = 48 - a;
    // Three rings turning at 4, -4 and 8 steps per unit, growing by 0.03, 0.05 and 0.07.
    const double turns[3] = {Spin(4 * spent), Spin(-4 * spent), Spin(8 * spent)};
    const double grow[3] = {0.03, 0.05, 0.07};
    for (int i = 0; i < 3; ++i) {
        if (a < 17) {
            Blend(2, 128 * a / 16);
            Sprite(SheetEf11, e.value, x, y, 2.024 + grow[i] * spent, turns[i]);
        } else {
            Blend(2, 96);
            Sprite(SheetEf11, e.value, x, y, 2 + 0.001 * spent, turns[i]);
        }
    }
    // One fade for the three centre layers, from 0 at age 0 to 255 at 48.
    const int fade = a * 255 / 48;
    Blend(2, fade);
    Sprite(SheetEf10, 0, x, y, 1.0 + 0.02 * spent, 0.0);
    Blend(11, fade);
    Sprite(SheetEf08, 6, x, y, 1.0 + 0.03 * spent, 0.0);
    Blend(2, fade);
    Sprite(SheetEf08, 6, x, y, 1.0 + 0.03 * spent, 0.0);
    Sprite(SheetEf08, 0, x, y, 1.0 + 0.04 * spent, 0.0);
}

void FxSeal(const Fx& f) {  // 16
    const int a = f.e.age;
    // 47 steps per age plus one per scene frame, wrapped to a byte and turned the seam's way.
    const double turn = ByteAngle(256 - (47 * a + FrameLoop.SceneFrame) % 256);
    f.Draw(SheetEf20b, 0, 11, 192, 1.0, turn);
    f.Draw(SheetEf20, 0, 2, 224, 1.0, turn);
    // A third layer flickers between 0 and 32 every two scene frames.
    f.Draw(SheetEf20, 0, 2, EvenPair(FrameLoop.SceneFrame) ? 0 : 32, 1.0, turn);
}

void FxOrderIcon(const Fx& f) {  // 19
    const int a = f.e.age;
    if (a > 12) {
        Blend(1, 255);
    } else {
        Blend(2, 255 * a / 12);
    }
    // link picks the frame of ef27, the pictures that OrderWheel shows as choice - 2.
    Sprite(SheetEf27, f.e.link, f.e.x, f.e.y + f.o, 1.0, 0.0);
}

void FxDarkSpark(const Fx& f) {  // 21
    const int a = f.e.age;
    if (a > 5) {
        f.Draw(SheetEf02, 0, 3, 224, 0.9 + 0.05 * (8 - a), Aim(f.e.angle));
    } else {
        f.Draw(SheetEf02, 1, 3, 204 * a / 5, 0.2 + 0.13 * (8 - a), Aim(f.e.angle));
    }
}

void FxLabel(const Fx& f) {  // 25
    const int a = f.e.age;
    if (a > 12) {
        Opaque();
    } else {
        Blend(2, 255 * a / 12);
    }
    // angle picks the frame of font14.
    Sprite(SheetFont14, f.e.angle, f.e.x, f.e.y + f.o, 1.0, 0.0);
}

// Kinds 29 and 30: a glyph before the number, tinted on every second pair of frames.
struct PopUpLook {
    int red, green, blue;
    int glyph;
    int glyphShift, glyphBias;  // glyph at x - shift n - bias
    double glyphScale;
    int numberShift, numberBias;  // units digit at x + shift n + bias
    int multiplier;
    int style;
};
// Kind 29 tints pale yellow, draws glyph 61 at full size and shows value x 10 in style 6; kind 30
// tints cyan, draws glyph 49 at half size and shows value x 1 in style 2. With two digits, kind
// 29's glyph sits at x - 32 and its units at x + 16; kind 30's at x - 14 and x + 8.
constexpr PopUpLook kPopUps[2] = {{255, 255, 128, 61, 8, 16, 1.0, 8, 0, 10, 6},
                                  {128, 255, 255, 49, 5, 4, 0.5, 5, -2, 1, 2}};

void FxPopUp(const Fx& f) {  // 29, 30
    const ActorRecord& e = f.e;
    // Only the table's entries for kinds 29 and 30 point here, so the index is 0 or 1.
    const PopUpLook& look = kPopUps[e.kind - 29];
    const int a = e.age;
    const int n = DigitCount(e.value);
    if (a < 16) {
        Blend(1, 255 * a / 16);
    } else {
        Opaque();
    }
    // Tinted only on even pairs of scene frames; white is restored after the number.
    if (EvenPair(FrameLoop.SceneFrame)) Bright(look.red, look.green, look.blue);
    Sprite(kSheetGlyphLarge, look.glyph, e.x - look.glyphShift * n - look.glyphBias, e.y + f.o,
           look.glyphScale, 0.0);
    Number(e.x + look.numberShift * n + look.numberBias, e.y + f.o,
           static_cast<std::uint32_t>(e.value) * look.multiplier, 0, look.style, 1);
    Bright(255, 255, 255);
}

void FxOrderDrop(const Fx& f) {  // 33
    const ActorRecord& e = f.e;
    const int a = e.age;
    if (a > 32) {
        // From age 33 a glow rises by 12 an age, from 12 at 33 to 192 at 48, while shrinking from
        // scale 2.0 to 0.5.
        Blend(2, 12 * a - 384);
        Sprite(SheetEf12, 1, e.x, e.y + f.o, 0.5 + 0.1 * (48 - a), 0.0);
    }
    // 110592 is 48 cubed, so the icon sinks 38 pixels by age 48 on a cubic curve: age 24 gives 38
    // x 13824 / 110592 = 4.
    const int d = 38 * a * a * a / 110592;
    if (a > 12) {
        Blend(1, 255);
    } else {
        Blend(2, 255 * a / 12);
    }
    // Follows the companion record's position, not the effect's.
    Sprite(SheetFont15, 1, StagePools.CompanionRecord.x,
           StagePools.CompanionRecord.y - 48 + d + f.o, 1.0, 0.0);
}

using FxDraw = void (*)(const Fx&);
struct EffectKind {
    int pass;  // 0: not drawn
    FxDraw draw;
};

// Kind by kind: the pass it belongs to and its drawing.
constexpr EffectKind kEffectKindTable[kEffectKinds] = {
    {1, FxSpark},     {1, FxShard},     {1, FxHit},        {1, FxPuff},          {1, FxWhirl},
    {2, FxPoints},    {1, DebrisPiece}, {1, FxChip},       {1, FxScreenFlicker}, {2, FxMark},
    {2, FxBaseBurst}, {1, FxSparkle},   {1, FxShockwave},  {1, FxImpact},        {1, FxStreak},
    {1, FxDarkBloom}, {2, FxSeal},      {1, FxRay},        {1, FxFireRay},       {2, FxOrderIcon},
    {2, DebrisPiece}, {2, FxDarkSpark}, {1, FxShadowDot},  {1, FxMote},          {1, FxShadowBurst},
    {2, FxLabel},     {1, FxHalo},      {1, FxShockwave},  {1, FxStar},          {2, FxPopUp},
    {2, FxPopUp},     {1, FxGlint},     {1, FxTileDebris}, {2, FxOrderDrop},     {1, FxCrack},
    {1, FxPulse},     {1, FxOrb},       {1, FxBlast},      {1, FxSign},          {1, FxRing},
};

// ---- shots ----

void HeroineBullet(const ActorRecord& s, int o) {
    // A link above 0 picks frame 1, whose outer layer draws at full size and strength 160 instead
    // of 0.6 and 192.
    const int frame = s.link > 0 ? 1 : 0;
    const double spin = Spin(FrameLoop.SceneFrame + 8 * s.age);
    Blend(1, 224);
    Sprite(SheetDl, frame, s.x, s.y + o, 0.55, spin);
    Blend(2, frame == 1 ? 160 : 192);
    Sprite(SheetDl, frame, s.x, s.y + o, frame == 1 ? 1.0 : 0.6, spin);
}

void HomingBullet(const ActorRecord& s, int o) {
    const int a = s.age;
    for (int j = 0; j < 8; ++j) {
        // Trail point j shows once the age reaches 8 - j; j 7 reads trailX[0] at strength 112 and
        // scale 0.85, and j 0 reads trailX[7] at strength 0.
        if (a < 8 - j) continue;
        Blend(2, 16 * j);
        Sprite(SheetDl, 0, s.trailX[7 - j], s.trailY[7 - j] + o, 0.5 + 0.05 * j,
               Spin(FrameLoop.SceneFrame + 12 * (a - j)));
    }
    const double spin = Spin(FrameLoop.SceneFrame + 12 * a);
    Blend(1, 224);
    Sprite(SheetDl, 0, s.x, s.y + o, 0.55, spin);
    Blend(2, 160);
    Sprite(SheetDl, 0, s.x, s.y + o, 1.0, spin);
}

void StandingField(const ActorRecord& s, int o) {
    const int a = s.age;
    // fade holds at 16 until age 464, then falls to 0 at 480.
    const int fade = a > 464 ? 480 - a : 16;
    const double spin = Spin(143 * a);
    Blend(2, fade * 192 / 16);
    Sprite(SheetEf24, 0, s.x, s.y + o, 1.7 + ((a / 2) % 2) * 0.02, spin);
    // A ring that widens from scale 1.7 to 2.4 and fades from strength 36 to 4 over every 8 ages,
    // scaled by fade.
    Blend(2, ((8 - a % 8) * 36 / 8) * fade / 16);
    Sprite(SheetEf24, 0, s.x, s.y + o, 1.7 + (a % 8) * 0.1, spin);
}

// ---- overlays ----

double Bob() {
    // The phase covers 0 to just under π, so the bob runs from 0 up to 8 and back every 32 scene
    // frames and is never negative.
    return 8 * std::sin(2 * std::numbers::pi * ((4 * FrameLoop.SceneFrame) % 128) / 256);
}

// The pie gauges of draining: ef14 filled to `percent`, blinking, then optionally ef15 full.
void DrainGauges(float x, float y, double percent, int alpha, bool blink, bool sealed) {
    // blink halves alpha on every other pair of scene frames.
    Blend(1, blink ? alpha - ((FrameLoop.SceneFrame / 2) % 2) * alpha / 2 : alpha);
    Pie(SheetEf14, 0, x, y, percent, 1);
    if (sealed) {
        Opaque();
        Pie(SheetEf15, 0, x, y, 100.0, 1);
    }
}

void OrderWheel(const ActorRecord& h, int o) {
    const float x = h.x;
    const float y = h.y - 50 + o;
    Blend(1, 64);
    Sprite(SheetEf26, 0, x, y, 1.0, Spin(FrameLoop.SceneFrame));
    const int choice = StagePools.CompanionRecord.baseLink;
    // Choices 2 to 5 wrap round: the neighbours of 2 are 5 and 3, and those of 5 are 4 and 2.
    if (choice >= 2 && choice <= 5) {
        // The heroine record's cooldown slides all three icons sideways.
        const float slide = h.cooldown;
        Opaque();
        Sprite(SheetEf27, choice - 2, x + slide, y, 1.0, 0.0);
        const int left = choice == 2 ? 5 : choice - 1;
        const int right = choice == 5 ? 2 : choice + 1;
        Blend(1, 192);
        Sprite(SheetEf27, left - 2, x - 48 + slide, y, 0.5, 0.0);
        Sprite(SheetEf27, right - 2, x + 48 + slide, y, 0.5, 0.0);
    }
    // A dim cover over the wheel while the companion's cooldown runs, or when choice 5 has no live
    // kind 8 actor.
    if (StagePools.CompanionRecord.cooldown > 0 || (choice == 5 && !AnyLiveKind8Actor())) {
        Blend(1, 128);
        Sprite(SheetEf36, 0, x, y, 1.0, 0.0);
    }
}

void BaseDrain(const ActorRecord& h, int o) {
    // A link at or past kLiveBaseCount draws no gauge.
    const LiveBase* base =
        h.baseLink < kLiveBaseCount ? &StagePools.LiveBases[h.baseLink] : nullptr;
    if (base == nullptr) return;
    Filter(1);
    const bool felling = h.kind == ActionFellBase;
    // The gauge fills as the base weakens: strength 30 fills 70 percent.
    const double percent = 100 - base->strength;
    if (!felling) {
        DrainGauges(base->x, base->y - 10 + o, percent, 255, true, false);
    } else {
        // Felling fades the sealed gauges out over 32 ages.
        const int alpha = h.age < 32 ? (32 - h.age) * 255 / 32 : 0;
        DrainGauges(base->x, base->y - 10 + o, percent, alpha, true, true);
    }
    Filter(0);
}

void ReachMarkers(const ActorRecord& h, int o) {
    if (h.state >= 3) return;
    ActorRecord probe = h;  // the test leaves the record as it is
    const double bob = Bob();
    // One marker over the heroine when a base lies within reach 42, another below her when the
    // companion can act; both bob together.
    if (FindBaseInReach(&probe, 42, true)) {
        Blend(1, 224);
        Sprite(SheetFont15, 0, h.x, static_cast<float>(h.y - 34 + o - bob), 1.0, 0.0);
    }
    if (IsInCompanionActionRange(&h)) {
        Blend(1, 224);
        Sprite(SheetFont15, 0, h.x, static_cast<float>(h.y + 34 + o - bob), 1.0, 0.0);
    }
}

void ScreenPair(int topFrame, int bottomFrame, int alpha) {
    Blend(1, alpha);
    Sprite(SheetFont16, topFrame, 252, 25, 1.0, 0.0, 0, 0);
    Sprite(SheetFont16, bottomFrame, 252, 405, 1.0, 0.0, 0, 0);
}

// A row of one picture every `every` pixels across the screen, scrolled by `shift`.
void ScreenRow(int sheet, int frame, int every, int shift, int height, double scale, double angle) {
    // The first picture starts left of the screen: with every 256, shift 40 starts at -216 and
    // shift -40 at -296, so the row spans 0 to 640 as it scrolls either way.
    for (int x = -every + shift % every; x < 640 + every; x += every) {
        Sprite(sheet, frame, static_cast<float>(x), static_cast<float>(height), scale, angle, 0, 0);
    }
}

void RitualStrips(int a) {
    // After age 16 the strips part by a quarter pixel an age.
    const int d = (a - 16) / 4;
    int mixStrength = 192;
    int addStrength = 255;
    // Fades in over 16 ages with both strengths equal, and fades out from age 72 to 96.
    if (a < 16) {
        mixStrength = a * 192 / 16;
        addStrength = mixStrength;
    } else if (a >= 72) {
        mixStrength = (96 - a) * 192 / 24;
        addStrength = (96 - a) * 255 / 24;
    }
    const int lift = a < 16 ? 0 : d;
    const double spin = Spin(2 * a);
    Blend(11, mixStrength);
    ScreenRow(SheetEf22, 1, 256, 2 * a, 124 - lift, 1.0, 0.0);
    ScreenRow(SheetEf22, 1, 256, -2 * a, 364 + lift, 1.0, 0.0);
    ScreenRow(SheetEf25, 0, 254, a, 244, 1.0, spin);
    // The second group uses blend 11 while fading in, then the additive blend 2.
    Blend(a < 16 ? 11 : 2, addStrength);
    ScreenRow(SheetEf22, 0, 256, -2 * a, 120 - lift, 1.0, 0.0);
    ScreenRow(SheetEf22, 0, 256, 2 * a, 360 + lift, 1.0, 0.0);
    ScreenRow(SheetEf21, 0, 250, -a, 240, 0.9 + 0.0015 * (a - 16), spin);
}

void Ritual(const ActorRecord& comp) {
    const int a = comp.age;
    if (comp.kind == 5) {
        if (a >= 96) {
            // At age 112 the strength is 255, and it falls toward 127 over each following 48 ages.
            ScreenPair(0, 1, 127 + (48 - (a - 112) % 48) * 128 / 48);
        } else {
            RitualStrips(a);
        }
    } else if (comp.kind == 7 && a > 128) {
        ScreenPair(0, 1, 255);
    }
}

void Invocation(const ActorRecord& h) {
    const int frames = StageState.HeroineSide.InvocationFrames;
    const bool invoking = h.state == HeroineGroundAction && h.kind == ActionInvoke;
    // Before the invocation counter starts, the cut-in slides in on a square curve: x is -30 at
    // age 0, 195 at 16 and 270 from 32.
    if (frames == 0 && invoking) {
        const int a = h.age;
        if (a < 32) {
            Blend(1, a * 255 / 32);
            Sprite(SheetCut, 0, static_cast<float>(270 - 300.0 * (32 - a) * (32 - a) / 1024), 240,
                   1.0, 0.0, 0, 0);
        } else {
            Opaque();
            Sprite(SheetCut, 0, 270, 240, 1.0, 0.0, 0, 0);
        }
    } else if (frames > 1300) {
        // spent is 1340 - frames; each panel moves away from 252, 240 by spent / 4 on both axes
        // and grows by 0.001 per step.
        const int spent = 1340 - frames;
        Opaque();
        Sprite(SheetCut, 0, 270, 240, 1.0, 0.0, 0, 0);
        Blend(2, 159);
        Sprite(SheetEf41, 0, 252, 240, 2.0, Spin(2 * spent), 0, 0);
        constexpr int kPanelFrom[4][2] = {{402, 120}, {402, 360}, {102, 120}, {102, 360}};
        Blend(1, 244);
        for (int i = 0; i < 4; ++i) {
            const int dx = kPanelFrom[i][0] > 252 ? 1 : -1;
            const int dy = kPanelFrom[i][1] > 240 ? 1 : -1;
            Sprite(SheetFont22, i, static_cast<float>(kPanelFrom[i][0] + dx * spent / 4),
                   static_cast<float>(kPanelFrom[i][1] + dy * spent / 4), 1 + 0.001 * spent, 0.0, 0,
                   0);
        }
    } else if (frames > 0) {
        // Afterwards the screen pair 2 and 3 pulses between 127 and 252 with frames mod 48.
        ScreenPair(2, 3, 127 + (frames % 48) * 128 / 48);
    }
}

void FailedRitualEnd(const ActorRecord& comp, int o) {
    if (comp.state != 4 || comp.kind != 7 || comp.age < 848) return;
    const int a = comp.age;
    Blend(2, 255);
    // The ef32 burst grows by 0.1 per age from age 848.
    Sprite(SheetEf32, 0, comp.x, comp.y - 10 + o, 1.0 + 0.1 * (a - 848), 0.0);
    if (a < 888) return;
    Opaque();
    // Ages 888 to 911 cover the screen white; from 912 the atom picture is put down, and the white
    // over it fades from 255 at 912 to nothing at 944.
    if (a >= 912) {
        PutGraphAt(SheetAtom, 0, 0, o);
        if (a >= 944) return;
        Blend(2, (944 - a) * 255 / 32);
    }
    Box(0, 0, 640, 480, TextHandles.ColorWhite, 1, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void DrawHeroine(int o) {
    const ActorRecord& h = StagePools.HeroineRecord;
    const int frame = HeroineFrame(h);
    int glow = -1;
    // The grace glow fades over its last 24 frames; otherwise a running timer glows, capped at 24
    // frames of strength 128.
    if (StageState.HeroineSide.GraceFrames > 0) {
        glow = StageState.HeroineSide.GraceFrames < 25
                   ? StageState.HeroineSide.GraceFrames * 128 / 24
                   : 128;
    } else if (h.timer > 0) {
        glow = std::min<int>(h.timer, 24) * 128 / 24;
    }
    if (glow >= 0) {
        Blend(2, glow);
        // Turns with GlobalFrame, so it does not restart with the scene.
        Sprite(SheetEf05, 0, h.x, h.y + o, 1.2, Spin(8 * (32 - FrameLoop.GlobalFrame)));
    }
    Opaque();
    if (h.state == HeroineAir && frame == 1 && StageState.HeroineSide.AirStopMode != 1 &&
        StageState.HeroineSide.CarryMode == 0) {
        // Facing 0 places it 20 pixels right and mirrors it; facing 1 places it 20 pixels left.
        Sprite(SheetPl02b, 0, h.x + 20 - 40 * h.facing, h.y + o, 1.0, Spin(32 * (h.age / 2)),
               h.facing == 0 ? 1 : 0);
    }
    // During grace the heroine is skipped one scene frame in four, after the glow and the pl02b
    // sprite have already been drawn.
    if (StageState.HeroineSide.GraceFrames > 0 && FrameLoop.SceneFrame % 4 == 0) return;
    if (frame == kHeroineHidden) return;
    const int row = HeroineRow(h);
    // Rows outside pl00 to the defeat row draw nothing.
    if (row < 0 || row > HeroineDefeat) return;
    Sprite(SheetPl00 + row, frame, h.x, h.y - 10 + o, 1.0, 0.0, h.facing == 0 ? 1 : 0);
}

void DrawCompanion(int o) {
    const ActorRecord& c = StagePools.CompanionRecord;
    const int frame = CompanionFrame(c);
    Opaque();
    if (c.state == 4 && c.kind == 6 && c.age >= 42) {
        // Order 6 from age 42 uses pl53, turned by the heroine's angle from 256 or 384 and
        // mirrored by her facing.
        const int base = c.facing == 0 ? 256 : 384;
        Sprite(SheetPl53, frame, c.x, c.y + 4 + o, 1.0,
               ByteAngle(base - StagePools.HeroineRecord.angle),
               StagePools.HeroineRecord.facing == 0 ? 1 : 0);
    } else if (c.state >= 1 && c.state <= 4) {
        // States 1 to 4 map to pl50 to pl53.
        Sprite(SheetPl50 + c.state - 1, frame, c.x, c.y - 10 + o, 1.0, 0.0, c.facing == 0 ? 1 : 0);
    }
    Bright(255, 255, 255);
    // Smooth drawing leaves the filter on for the shots and effects; DrawActionOverlays turns it
    // off first.
    if (SettingsAndProgress.ConfigData.smoothDrawing != 0) Filter(1);
}

void DrawShots(int o) {
    for (const ActorRecord& s : StagePools.ShotPool) {
        if (s.state != 1) continue;
        // Shots more than 450 pixels across or 280 down from CameraX + 272, CameraY + 240 are
        // skipped.
        if (std::abs(s.x - StageState.StageCamera.CameraX - 272) > 450 ||
            std::abs(s.y - StageState.StageCamera.CameraY - 240) > 280)
            continue;
        if (s.kind == 1) HeroineBullet(s, o);
        if (s.kind == 4) HomingBullet(s, o);
        if (s.kind == 7) StandingField(s, o);
    }
}

void DrawEffects(int pass, int o) {
    for (const ActorRecord& e : StagePools.EffectPool) {
        if (e.state != 1 || e.kind >= kEffectKinds) continue;
        const EffectKind& kind = kEffectKindTable[e.kind];
        if (kind.pass != pass) continue;
        // Only pass 1 is culled, with a wider margin than shots; pass 2 effects always draw.
        if (pass == 1 && (std::abs(e.x - StageState.StageCamera.CameraX - 272) > 550 ||
                          std::abs(e.y - StageState.StageCamera.CameraY - 240) > 320)) {
            continue;
        }
        kind.draw(Fx{e, o});
    }
}

void DrawActionOverlays(int o) {
    if (SettingsAndProgress.ConfigData.smoothDrawing != 0) Filter(0);
    const ActorRecord& h = StagePools.HeroineRecord;
    const ActorRecord& c = StagePools.CompanionRecord;
    const bool grounded = h.state == HeroineGroundAction;
    if (grounded && h.kind == ActionChooseOrder) OrderWheel(h, o);
    // The wheel fades out over the first 16 ages of giving an order.
    if (h.kind == ActionGiveOrder && h.age < 16 && (grounded || h.state == HeroineAirAction)) {
        Blend(1, (16 - h.age) * 64 / 16);
        Sprite(SheetEf26, 0, h.x, h.y - 50 + o, 1.0, Spin(FrameLoop.SceneFrame));
    }
    const bool acting = h.state == HeroineGroundAction || h.state == HeroineAirAction;
    if (acting && (h.kind == ActionDrainBase || h.kind == ActionFellBase)) BaseDrain(h, o);
    if (acting && (h.kind == ActionDrainCompanion || h.kind == ActionFuseCompanion)) {
        Filter(1);
        // The companion gauge fills one percent per age and is full at 100.
        const double percent = std::min(h.age, 100);
        DrainGauges(c.x, c.y - 10 + o, percent, 255, true, h.kind == ActionFuseCompanion);
        Filter(0);
    }
    // No guardian (slot 9999) draws no charge.
    if (const ActorRecord* g = PoolSlot(StagePools.ActorPool, StageState.ActorSide.GuardianSlot)) {
        // The guardian's charge fills from age 180 to 812, over 632 ages, and blinks until 780.
        if (g->state == 4 && g->link == 100 && g->age >= 180 && g->age <= 812) {
            const double percent = (g->age - 180) * 100.0 / 632;
            DrainGauges(g->x, g->y - 10 + o, percent, 255, g->age < 780, true);
            Opaque();
            Sprite(SheetFont16, 5, 252, 70, 1.0, 0.0, 0, 0);
            Sprite(SheetFont16, 4, 252, 405, 1.0, 0.0, 0, 0);
        }
    }
    // The failed ritual's white cover comes last, over every other overlay.
    ReachMarkers(h, o);
    if (c.state == 4) Ritual(c);
    Invocation(h);
    FailedRitualEnd(c, o);
}
