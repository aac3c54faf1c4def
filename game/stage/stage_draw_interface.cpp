// The screen over the play field: the flash, the side panel and its gauges, the radar, the
// guardian's gauge, the banners of the opening, the defeat, the clear and each lap, the event
// box, the achievement notice and the opening's white fade.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/radar.h"
#include "game/stage/side_panel_layout.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_draw.h"

using namespace stagedraw;
using namespace side_panel_layout;

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// Draws the overlay above the play field each frame. DrawInterface computes the panel's slide
// offset once through PanelOffset and hands it to the panel picture, the radar and the panel's
// figures, while the banners use the vertical offset `o` it receives. Each banner reads its own
// counter (the scene frame, the heroine's age, the clear counter or the lap timer) and goes
// through the same phases: the band opens, the title slides in along a cube curve, holds, then
// slides out while fading. Blend and Bright leave their state set for later draws, so each piece
// sets its own blend and Opaque restores it. In the map editor only the flash, the panel picture
// and the radar are drawn.
constexpr int kPanelAway = 500;
// From this lap index on, the panel shows the final-lap glyph instead of a number, and the lap
// banner uses label frame 0 without a digit; indices 0 to 6 show laps 1 to 7.
constexpr int kLastLap = 7;
// Once a counter reaches this, the opening, defeat or clear banner draws nothing; their fade-outs
// reach alpha 0 here.
constexpr int kBannerFrames = 180;
constexpr int kLapBannerFrames = 130;
constexpr int kBandTop = 176;
constexpr int kBandBottom = 304;
// Widest the guardian gauge gets, in pixels; the same 360 scales the guardian's value.
constexpr int kGaugeWidth = 360;

// The gauge's pictures: the level of the panel (win1 to win5) from the gauge.
constexpr int kPanelLevelFrom[4] = {4000, 2000, 1000, 100};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

void Opaque() {
    Blend(0, 255);
}

// The panel's slide: (v - 40)^3 / 200 while 40 < v <= 70, out beyond 70, else `otherwise`.
int Slide(int v, int otherwise) {
    if (v > 70) return kPanelAway;
    // Integer cube, e.g. v = 55 gives 15^3 / 200 = 3375 / 200 = 16, and v = 70 gives 27000 / 200 =
    // 135 before the jump to 500.
    if (v > 40) return (v - 40) * (v - 40) * (v - 40) / 200;
    return otherwise;
}

// Picks the offset added to SheetWin1. It is 5 while an invocation runs and 2 in the map editor.
// Otherwise it is 4 from 4000, 3 from 2000, 2 from 1000, 1 from 100 and 0 below. For example, 1500
// fails 4000 and 2000, then passes 1000 with the level counted down to 2.
int PanelLevel(int gauge) {
    if (StageState.HeroineSide.InvocationFrames > 0) return 5;
    if (FrameLoop.SceneId == SceneMapEditor) return 2;
    int level = 4;
    for (int threshold : kPanelLevelFrom) {
        if (gauge >= threshold) return level;
        --level;
    }
    return 0;
}

void DrawFlash() {
    const int t = StageState.StageCamera.FlashTimer;
    const int length = StageState.StageCamera.FlashLength;
    if (t <= 0) return;
    // A flash longer than its length (or of length 0) is full, so nothing divides by 0.
    Blend(2, t > length ? 255 : t * 255 / length);
    Box(0, 0, 512, 480, TextHandles.ColorWhite, 1, 0);
}

// Tints the gauge figure. It is dim red at 0 or below and blinks between dim and bright red every
// 4 frames under 100 (shown as 10.0). Under 200 it flashes bright red for 4 of every 16 frames,
// and otherwise it is white. DrawPanelContents sets white again after the figure.
void GaugeBright(int g) {
    const int f = FrameLoop.SceneFrame;
    if (g <= 0) {
        Bright(64, 32, 32);
    } else if (g < 100) {
        if (f % 8 < 4) {
            Bright(64, 32, 32);
        } else {
            Bright(255, 64, 64);
        }
    } else if (g < 200 && f % 16 < 4) {
        Bright(255, 64, 64);
    } else {
        Bright(255, 255, 255);
    }
}

// A tenth-unit figure with its point and unit: best and average gauge.
void SmallGauge(int p, std::uint32_t value, const SmallGaugeRow& row) {
    // Whole units and tenths are drawn apart, e.g. 537 shows 53, the point glyph, 7 and the
    // percent glyph.
    Number(kSmallUnitsX + p, row.numberY, value / 10, 0, 2, 0);
    Number(kSmallTenthX + p, row.numberY, value % 10, 0, 2, 0);
    Sprite(kSheetGlyphLarge, kPointGlyph, kSmallPointX + p, row.pointY, kSmallGlyphScale, 0.0, 0,
           0);
    Sprite(kSheetGlyphLarge, kPercentGlyph, kSmallPercentX + p, row.percentY, kSmallGlyphScale, 0.0,
           0, 0);
}

void PutLabel(const PanelLabel& label, int p) {
    PutGraphAt(SheetFont01, label.frame, label.x + p, label.y);
}

// Every x is shifted by `p`, so the figures slide together with the panel picture drawn by
// DrawInterface.
void DrawPanelContents(int p) {
    const int g = StagePools.HeroineRecord.value;
    Opaque();
    PutLabel(kGaugeLabel, p);
    GaugeBright(g);
    Number(kGaugeUnitsX + p, kGaugeY, static_cast<std::uint32_t>(g / 10), 0, 0, 0);
    Number(kGaugeTenthX + p, kGaugeY, static_cast<std::uint32_t>(g % 10), 0, 0, 0);
    PutGraphAt(kSheetGlyphLarge, kPointGlyph, kGaugePointX + p, kGaugePointY);
    PutGraphAt(kSheetGlyphLarge, kPercentGlyph, kGaugePercentX + p, kGaugeY);
    Bright(255, 255, 255);

    PutLabel(kScoreLabel, p);
    Number(kScoreUnitsX + p, kScoreY, SettingsAndProgress.CurrentRunRecord.runScore, kScorePad, 2,
           0);
    // A fixed 0 digit is drawn after the score.
    Number(kScoreZeroX + p, kScoreY, 0, 0, 2, 0);

    PutLabel(kTrainingLabel, p);
    const int t = StagePools.CompanionRecord.timer;
    Blend(1, 32);
    Box(kBarLeft + p, kBarTop, kBarRight + p, kBarBottom, TextHandles.ColorWhite, 1, 0);
    // The phase advances 2 of 256 steps a frame, so the pulse repeats every 128 frames, and the
    // alpha swings between 112 and 176.
    const double wave = std::sin(2 * std::numbers::pi * ((2 * FrameLoop.SceneFrame) % 256) / 256);
    Blend(1, static_cast<int>(144 - 32 * wave));
    // The bar fills from its right edge by the timer's place within the current thousand. For
    // example, t = 2500 fills 500 of 1000, half the bar, and the level shows 2500 / 1000 + 1 = 3.
    const int w = (t % 1000) * (kBarRight - kBarLeft) / 1000;
    Box(kBarRight + p - w, kBarTop, kBarRight + p, kBarBottom, TextHandles.ColorWhite, 1, 0);
    Opaque();
    Number(kTrainingLevelX + p, kTrainingLevelY, static_cast<std::uint32_t>(t / 1000 + 1), 0, 0, 0);

    PutLabel(kBestLabel, p);
    SmallGauge(p, SettingsAndProgress.CurrentRunRecord.runBestGauge, kBestRow);
    PutLabel(kAverageLabel, p);
    SmallGauge(p, SettingsAndProgress.CurrentRunRecord.runAverageGauge, kAverageRow);

    PutLabel(kLapLabel, p);
    if (StageState.Laps.LapIndex < kLastLap) {
        Number(kLapNumberX + p, kLapNumberY, StageState.Laps.LapIndex + 1u, 0, 0, 0);
    } else {
        PutGraphAt(kSheetGlyphLarge, kFinalLapGlyph, kLapNumberX + p, kFinalLapY);
    }
}

void DrawGuardianGauge() {
    // The gauge appears only once the last-lap state is above 1.
    if (StageState.Laps.LastLapState <= 1) return;
    // No guardian (slot 9999) draws no gauge.
    const ActorRecord* guardian = PoolSlot(StagePools.ActorPool, StageState.ActorSide.GuardianSlot);
    if (guardian == nullptr) return;
    // A full gauge grows 100 per stage, e.g. stage 2 gives 2000, so a value of 1000 draws 1000 *
    // 360 / 2000 = 180 px. The clamp keeps negative or overfull values within 0 to 360.
    const long long full = 1800 + 100LL * FrameLoop.StageIndex;
    const long long width = std::clamp<long long>(guardian->value * 360LL / full, 0,
                                                  static_cast<long long>(kGaugeWidth));
    Opaque();
    Sprite(SheetEf37, 0, 252, 40, 1.0, 0.0, 0, 0);
    // Draws only the left `width` pixels, 10 high, of the bar image taken from source (2, 0).
    Part(SheetEf37, 1, 72, 35, 2, 0, static_cast<int>(width), 10);
    Sprite(SheetFont19, 0, 252, 31, 1.0, 0.0, 0, 0);
}

// The letterbox strip between the heights 176 and 304, each edge moved in by `inset`.
void DrawBand(int inset) {
    const int top = kBandTop + inset;
    const int bottom = kBandBottom - inset;
    // The tile's offset runs from -32 to -1 and wraps every 32 frames, so the pattern scrolls
    // diagonally a pixel a frame. The region clips it to the band and is reset to the full screen
    // before the white edge lines, which lie just outside the band.
    const int m = FrameLoop.SceneFrame % 32;
    Blend(1, 96);
    Region(0, top, 640, bottom);
    PutGraphAt(SheetWin8, 0, m - 32, m - 32);
    Region(0, 0, 640, 480);
    Box(0, top - 4, 640, top, TextHandles.ColorWhite, 1, 0);
    Box(0, bottom, 640, bottom + 4, TextHandles.ColorWhite, 1, 0);
}

// The band of a banner counter: closed to 50, opening to 70, open to 160, then closing.
void BannerBand(int v) {
    if (v <= 50) return;
    int inset = 0;
    // Inset 64 closes the band completely (176 + 64 = 304 - 64 = 240). It shrinks to 0 by v = 70,
    // e.g. v = 60 gives 0.16 * 100 = 16, and it grows back to 64 at v = 180.
    if (v <= 70) inset = static_cast<int>(0.16 * (70 - v) * (70 - v));
    if (v > 160) inset = static_cast<int>(0.16 * (v - 160) * (v - 160));
    DrawBand(inset);
}

double Cube(int v) {
    return static_cast<double>(v) * v * v;
}

void Title(int sheet, int frame, double x, double y, double scale = 1.0, double angle = 0.0) {
    Sprite(sheet, frame, static_cast<float>(x), static_cast<float>(y), scale, angle, 0, 0);
}

// Driven by the scene frame. The screen is solid white for 24 frames and fades out over frames 24
// to 39. The title starts far left (at f = 51, 320 - 0.16 * 24^3 is about -1892) and reaches 320
// at 75. From frame 60 the subtitle fades in while its scale falls from 2.5 to 1.
void DrawOpening(int o) {
    const int f = FrameLoop.SceneFrame;
    if (f >= kBannerFrames) return;
    if (f < 24) {
        Opaque();
        Box(0, 0, 640, 480, TextHandles.ColorWhite, 1, 0);
    } else if (f < 40) {
        Blend(2, (40 - f) * 255 / 16);
        Box(0, 0, 640, 480, TextHandles.ColorWhite, 1, 0);
    }
    BannerBand(f);
    if (f <= 50) return;
    if (f <= 75) {
        Opaque();
        Title(SheetFont04, 0, 320 - 0.16 * Cube(75 - f), o + 225);
        if (f > 59) {
            Blend(1, (f - 59) * 255 / 16);
            Title(SheetFont05, 3, 320, o + 270, 1 + 0.1 * (75 - f));
        }
    } else if (f <= 155) {
        Opaque();
        Title(SheetFont04, 0, 320, o + 225);
        Title(SheetFont05, 3, 320, o + 270);
    } else {
        // Alpha falls from 244 at frame 156 to 0 at 180, while both lines speed off to the right.
        Blend(1, (180 - f) * 255 / 25);
        Title(SheetFont04, 0, 320 + 0.16 * Cube(f - 155), o + 225);
        Title(SheetFont05, 3, 320 + 0.16 * Cube(f - 155), o + 270);
    }
}

// Runs only while the heroine is in HeroineDefeat with an age of 1 to 179.
void DrawDefeat(int o) {
    const int a = StagePools.HeroineRecord.age;
    if (StagePools.HeroineRecord.state != HeroineDefeat || a <= 0 || a >= kBannerFrames) return;
    BannerBand(a);
    if (a <= 50) return;
    // Both give a 0 or 1 pixel shake from the age's integer arithmetic, e.g. age 61 gives j = 8967
    // / 4 = 2241, odd, so 1, and k = 2867 / 4 = 716, even, so 0.
    const int j = ((147 * a) / 4) % 2;
    const int k = ((47 * a) / 4) % 2;
    if (a <= 75) {
        Opaque();
        Title(SheetFont04, 2, 310 - 0.16 * Cube(75 - a), o + 225);
        if (a > 59) {
            Blend(1, (a - 59) * 255 / 16);
            Title(SheetFont05, 5, 320 + k - 0.0244 * Cube(75 - a), o + 270 + j);
        }
    } else if (a <= 155) {
        Opaque();
        // The title drifts right one pixel every 4 frames, from 310 to 330 at age 155, where the
        // exit curve starts.
        Title(SheetFont04, 2, 310 + (a - 75) / 4, o + 225);
        Title(SheetFont05, 5, 320 + k, o + 270 + j);
    } else {
        Blend(1, (180 - a) * 255 / 25);
        Title(SheetFont04, 2, 330 + 0.16 * Cube(a - 155), o + 225);
        Title(SheetFont05, 5, 320 + k + 0.16 * Cube(a - 155), o + 270 + j);
    }
}

// Three copies with falling alphas spin and shrink onto the title by counter 75. For example, at
// 60 they have alphas 51, 25.6 and 12.8, scales 2.5, 2.65 and 2.8, and angle steps 16, 1 and -14;
// all reach scale 1 and 256 steps at 75.
void DrawClear(int o) {
    const int c = StageState.Laps.StageClearCounter;
    if (c <= 0 || c >= kBannerFrames) return;
    BannerBand(c);
    if (c <= 50) return;
    if (c <= 75) {
        const double alphas[3] = {5.1, 2.56, 1.28};
        for (int i = 0; i < 3; ++i) {
            Blend(1, static_cast<int>((c - 50) * alphas[i]));
            Title(SheetFont04, 1, 320, o + 225, 1 + (0.1 + 0.01 * i) * (75 - c),
                  ByteAngle(256 - (16 + i) * (75 - c)));
        }
        if (c > 59) {
            Blend(1, (c - 59) * 255 / 16);
            Title(SheetFont05, 4, 320 - 0.0244 * Cube(75 - c), o + 270);
        }
    } else if (c <= 155) {
        Opaque();
        Title(SheetFont04, 1, 320, o + 225);
        Title(SheetFont05, 4, 320, o + 270);
        // Until 125, three additive copies grow outward from the settled title and fade, starting
        // at alphas 192, 96 and 72 at counter 75.
        if (c < 125) {
            const double strengths[3] = {2.56, 1.28, 0.96};
            const double growth[3] = {0.0, 0.02, 0.025};
            for (int i = 0; i < 3; ++i) {
                Blend(2, static_cast<int>((125 - c) * strengths[i]));
                Title(SheetFont04, 1, 320, o + 225, 1 + growth[i] * (c - 75));
            }
        }
    } else {
        Blend(1, (180 - c) * 255 / 25);
        Title(SheetFont04, 1, 320 + 0.16 * Cube(c - 155), o + 225);
        Title(SheetFont05, 4, 320 + 0.16 * Cube(c - 155), o + 270);
    }
}

// Not drawn on the first lap (index 0) or once the timer reaches 130. The band closes at t = 0
// (0.16 * 400 = 64), is open from 20 to 110 and is closed again at 130.
void DrawLapBanner(int o) {
    const int t = StageState.Laps.LapTimer;
    const int lap = StageState.Laps.LapIndex;
    if (t >= kLapBannerFrames || lap == 0) return;
    int inset = 0;
    if (t < 21) inset = static_cast<int>(0.16 * (20 - t) * (20 - t));
    if (t > 110) inset = static_cast<int>(0.16 * (t - 110) * (t - 110));
    DrawBand(inset);
    // k is 1 before the last lap, which draws label frame 1 at x 106 with the lap digit, and 0 on
    // the final lap, which draws frame 0 at x 136.
    const int k = lap < kLastLap ? 1 : 0;
    const int labelX = 136 - 30 * k;
    Opaque();
    if (t <= 50) {
        // Revealed through the second blend image; it does not shake.
        Blended(SheetFont03, k, static_cast<int>(labelX - 0.0008 * Cube(50 - t)), 213,
                Assets.BlendImages[1], static_cast<int>(5.1 * (50 - t)), 128);
        return;
    }
    // After frame 105 the label and digit slide right, e.g. t = 115 moves them 0.032 * 1000 = 32
    // px.
    const int away = t > 105 ? static_cast<int>(0.032 * Cube(t - 105)) : 0;
    // An additive glow of 0 or 64 flips every 2 frames.
    const int glow = ((t / 2) % 2) * 64;
    PutGraphAt(SheetFont03, k, labelX + away, o + 213);
    if (k == 1) {
        const float digitX = static_cast<float>(460 + away);
        Sprite(SheetFont02, 1 + lap, digitX, o + 238, 1.0, 0.0, 0, 0);
        Blend(2, glow);
        Sprite(SheetFont02, 1 + lap, digitX, o + 238, 1.0, 0.0, 0, 0);
        // For t 51 to 61, two additive copies of the digit expand and fade, e.g. at 51 they have
        // alphas 233 and 58 and scales 1.2 and 1.8.
        if (t < 62) {
            Blend(2, 255 * (62 - t) / 12);
            Sprite(SheetFont02, 1 + lap, digitX, o + 238, 1 + 0.2 * (t - 50), 0.0, 0, 0);
            Blend(2, 64 * (62 - t) / 12);
            Sprite(SheetFont02, 1 + lap, digitX, o + 238, 1 + 0.8 * (t - 50), 0.0, 0, 0);
        }
    } else {
        Blend(2, glow);
        PutGraphAt(SheetFont03, k, labelX + away, o + 213);
        if (t < 62) {
            const int peaks[3] = {128, 96, 64};
            const double growth[3] = {0.1, 0.2, 0.5};
            for (int i = 0; i < 3; ++i) {
                Blend(2, peaks[i] * (62 - t) / 12);
                Sprite(SheetFont03, k, 310, o + 240, 1 + growth[i] * (t - 50), 0.0, 0, 0);
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

int PanelOffset() {
    // The panel stays 500 px away until frame 140, then slides in along a cube (135 at frame 140)
    // and rests at 0 from 170. The defeat and clear counters then override this through Slide, and
    // the clear counter is applied last, so it wins when both are past 40.
    const int f = FrameLoop.SceneFrame;
    int p = 0;
    if (f < 140) {
        p = kPanelAway;
    } else if (f < 170) {
        p = (170 - f) * (170 - f) * (170 - f) / 200;
    }
    if (StagePools.HeroineRecord.state == HeroineDefeat) p = Slide(StagePools.HeroineRecord.age, p);
    p = Slide(StageState.Laps.StageClearCounter, p);
    return p;
}

// Order sets the layering: the flash lies under the panel, the banners over the panel, the event
// box and notice over the banners, and the opening fade over everything.
void DrawInterface(int o) {
    const int p = PanelOffset();
    DrawFlash();
    Opaque();
    Region(0, 0, 640, 480);
    Blend(1, 224);
    // The panel picture is drawn at alpha 224, and its image is chosen by the gauge through
    // PanelLevel.
    PutGraphAt(SheetWin1 + PanelLevel(StagePools.HeroineRecord.value), 0, kPanelX + p, kPanelY);
    Opaque();
    DrawRadar(p);
    if (FrameLoop.SceneId == SceneMapEditor) return;
    DrawPanelContents(p);
    DrawGuardianGauge();
    DrawOpening(o);
    DrawDefeat(o);
    DrawClear(o);
    DrawLapBanner(o);
    DrawEventBox();
    DrawAchievementNotice();
    // An additive white that falls from 255 at frame 0 to 16 at frame 15, on top of the opening's
    // own white box.
    if (FrameLoop.SceneFrame < 16) {
        Blend(2, (16 - FrameLoop.SceneFrame) * 255 / 16);
        Box(0, 0, 640, 480, TextHandles.ColorWhite, 1, 0);
    }
}
