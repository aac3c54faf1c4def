// The menu background, one small function per layer in drawing order. Everything follows from
// SceneFrame (f) and the title's menu state, so every scene that draws it gets the same
// picture at the same frame.
#include "game/menu_background.h"

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/menu_layout.h"
#include "game/save_files.h"
#include "game/scenes/title.h"
#include "game/stage/effects.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// The screen's size, used for every full-screen fill and as the band's width.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Byte-angle steps to radians, with the game's short pi.
constexpr double kRadiansPerStep = 3.141592 / 128.0;

// Blend mode numbers passed straight to ChangeBlendMode; every layer that sets a mode puts
// kBlendNone back before it returns, so the next layer starts unblended.
constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;
constexpr int kBlendAdd = 2;

using namespace menu_layout;

// Strength of the additive ribbons, shared by every ribbon pass.
constexpr int kRibbonAlpha = 48;

// Stage pick: the per-stage rows of the panel.
constexpr int kLapCounts[kStageCount] = {1, 2, 3, 5, 6, 7, 8, 10};
// Channel values handed to ChangeBrightColor to colour one creature mark.
struct Tint {
    int red, green, blue;
};
// Creature kinds 1 to 7.
constexpr Tint kKindTints[7] = {{255, 115, 85}, {255, 245, 125}, {95, 95, 105},  {95, 165, 255},
                                {135, 215, 85}, {150, 80, 150},  {255, 170, 200}};
// Creature kinds present on a stage, as bits of kinds 1 to 7 (stages 3 on have all seven).
constexpr unsigned kKindsPresent[kStageCount] = {0x07, 0x17, 0x3F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};

// ---------------------------------------------------------------------------------------------
// Internal helpers

int Graph(int row, int frame) {
    return Assets.AssetGraphs[row][frame];
}

// Steps count 256 to a whole turn (pi/128 radians each), so 64 is a quarter turn and 256 draws the
// picture as unrotated.
void PutAt(int x, int y, int graph, double scale = 1.0, double steps = 0.0) {
    PutGraphRotated(x, y, scale, steps * kRadiansPerStep, graph, 1, 0);
}

void Blend(int mode, int parameter) {
    ChangeBlendMode(mode, parameter);
}
void BlendOff() {
    // Mode 0 at full parameter, the state every layer expects to find.
    ChangeBlendMode(kBlendNone, 255);
}

void FillScreen(unsigned int color) {
    PaintBox(0, 0, kScreenWidth, kScreenHeight, color, 1);
}

// Up to 6 pixels over a 32-frame cycle. The remainder is taken non-negative: the pass that
// leaves the title draws "tit3" with t = -168, and C's % would index before the table.
double Bob(int t) {
    // For t = -168: -168 % 32 is -8, plus 32 gives 24, so phase 24 reads entry 96 of the table.
    const int phase = ((t % 32) + 32) % 32;
    // 0.0234375 is 6/256, so a table entry of 256 moves the picture 6 pixels.
    return SineTable[phase * 4] * 0.0234375;
}

// Used as an easing curve over the decide delays, e.g. 32 cubed is 32768, the divisor that scales
// the first decide's offsets.
int Cube(int d) {
    return d * d * d;
}

// The prompt is up and not yet decided: the opening logo sequence plays by SceneFrame.
bool FirstDecideWaiting() {
    return Title.MenuCursor == kMenuPrompt && Title.MenuDecideDelay == 0;
}
// The prompt has been decided and its delay is counting: ribbons part, the logo rises and the
// items arrive.
bool FirstDecideRunning() {
    return Title.MenuCursor == kMenuPrompt && Title.MenuDecideDelay > 0;
}

// The item whose own scene is open is drawn as not highlighted there.
int SubScreenItem() {
    // Indices match the heading frames DrawHeading draws for the same scenes.
    switch (FrameLoop.SceneId) {
        case SceneRanking:
            return 1;
        case SceneReplayBrowser:
            return 2;
        case SceneOptions:
        case SceneKeyConfig:
            return 3;
        case SceneExtrasRoom:
            return 4;
        default:
            return -1;
    }
}

void PutDimItem(int k, int x, int y) {
    // Dim items: alpha 160, grey tint and kDimItemScale; the tint and blend are put back so later
    // pictures keep full colour.
    Blend(kBlendAlpha, 160);
    ChangeBrightColor(192, 192, 192);
    PutAt(x, y, Graph(AssetFont07, k), kDimItemScale);
    ChangeBrightColor(255, 255, 255);
    BlendOff();
}

// ---------------------------------------------------------------------------------------------
// The layers

void DrawSetup() {
    // Starts from an untinted colour so a tint left by earlier drawing cannot colour the
    // background.
    ChangeBrightColor(255, 255, 255);
    ChangeFilterMode(1);
}

void DrawBackground(int f) {
    const int back = Graph(AssetBack, 0);
    // The exit scene always gets the plain backdrop; otherwise it appears at f 124 zoomed in
    // (scale 1 + 16 * 0.2 = 4.2), shrinks to 1.2 at f 139 and is drawn 1:1 from 140. Before 124
    // nothing is drawn, under the white flash.
    if (FrameLoop.SceneId == SceneExit || f >= 140) {
        PutGraph(0, 0, back, 1);
    } else if (f >= 124) {
        PutAt(320, 240, back, 1 + (140 - f) * 0.2);
    }
}

void DrawSparkles() {
    bool drawn = false;
    for (const ActorRecord& particle : StagePools.BackgroundParticlePool) {
        // Only live kind-1 particles are sparkles; cooldown holds the particle's whole lifetime.
        if (particle.state != 1 || particle.kind != 1) continue;
        const int life = particle.cooldown;
        int strength = 12;
        // Fades in over the first 48 passes and out over the last 48, else 12: age 20 gives 5, and
        // with a life of 200 age 180 gives 20 / 4 = 5.
        if (particle.age < 48) {
            strength = particle.age / 4;
        } else if (life - particle.age < 48) {
            strength = (life - particle.age) / 4;
        }
        Blend(kBlendAdd, strength);
        PaintCircle(TruncToInt32(particle.x), TruncToInt32(particle.y), particle.value,
                    TextHandles.ColorWhite, 1);
        drawn = true;
    }
    // The blend is reset only when a sparkle set one.
    if (drawn) BlendOff();
}

void DrawOpeningFlash(int f) {
    if (f > 140 || FrameLoop.SceneId == SceneExit) return;
    // The first 12 passes: black with a white circle growing 40 pixels a pass, 440 at f 11, past
    // the 400 from the centre to a corner.
    if (f < 12) {
        FillScreen(TextHandles.ColorBlack);
        PaintCircle(320, 240, 40 * f, TextHandles.ColorWhite, 1);
    } else {
        // Full white from f 12 to 123, then fading over 16 passes: f 132 gives 8 * 255 / 16 = 127,
        // f 140 gives 0.
        Blend(kBlendAdd, f < 124 ? 255 : (140 - f) * 255 / 16);
        FillScreen(TextHandles.ColorWhite);
        BlendOff();
    }
}

void DrawRibbon(int x, int y, int steps) {
    // Steps 256 and 128 lay the ribbon flat (the second turned over), 192 and 64 stand it upright.
    PutAt(x, y, Graph(AssetTef01, 0), 1.0, steps);
}

void DrawGlint(int x, int y, int f) {
    // Shows on two passes of every 120, remainders 118 and 119.
    if (f % 120 < 118) return;
    Blend(kBlendAdd, 64);
    PutAt(x, y, Graph(AssetTit2, 0));
    BlendOff();
}

void DrawSpinningLogo(int f) {
    // Three copies turn by 18, 17 and 16 steps for each pass left before f 78, so they fan apart
    // early and close onto one angle; their alpha grows from 0 at f 30, and the scale falls from
    // 5.8 at f 30 to 1.1 at f 77.
    const int k[3] = {18, 17, 16};
    const int alpha[3] = {(f - 30) * 64 / 48, (f - 30) * 128 / 48, (f - 30) * 255 / 48};
    for (int i = 0; i < 3; ++i) {
        Blend(kBlendAlpha, alpha[i]);
        PutAt(320, 210, Graph(AssetTit1, 0), 1 + (78 - f) * 0.1, 256 - ((78 - f) * k[i] % 256));
    }
    BlendOff();
}

void DrawSwellingSubtitle(int f) {
    const int tit2 = Graph(AssetTit2, 0);
    PutAt(320, 210, Graph(AssetTit1, 0));
    // f 144 to 167 reads entries 0 to 122, shrinking the subtitle by up to 0.2 of its size.
    PutAt(320, 265, tit2, 1 - 0.2 * SineTable[(f - 144) * 128 / 24] / 256);
    const int n = f - 144;
    // Three additive echoes grow 5, 10 and 15 percent a pass and all fade to 0 at f 168; at f 156
    // they are at half strength.
    Blend(kBlendAdd, (168 - f) * 255 / 24);
    PutAt(320, 265, tit2, 1 + 0.05 * n);
    Blend(kBlendAdd, (168 - f) * 128 / 24);
    PutAt(320, 265, tit2, 1 + 0.1 * n);
    Blend(kBlendAdd, (168 - f) * 64 / 24);
    PutAt(320, 265, tit2, 1 + 0.15 * n);
    Blend(kBlendAdd, (168 - f) * 255 / 24);
    PutAt(320, 265, tit2);
    BlendOff();
}

void DrawLogoAt(int x, int y, int f, bool glint) {
    PutAt(x, y, Graph(AssetTit1, 0));
    PutAt(x, y + kLogoSubtitleDrop, Graph(AssetTit2, 0));
    if (glint) DrawGlint(x, y + kLogoSubtitleDrop, f);
    // The line bobs on Bob(f - 168), so its bob starts as the logo settles at f 168.
    PutAt(x, static_cast<int>(y + kLogoLineDrop + Bob(f - 168)), Graph(AssetTit3, 0));
}

void DrawLogoAndRibbons(int f) {
    if (FirstDecideWaiting()) {
        if (f < 30) return;
        if (f < 78) {
            DrawSpinningLogo(f);
        } else if (f < 144) {
            PutAt(320, 210, Graph(AssetTit1, 0));
        } else if (f < 168) {
            DrawSwellingSubtitle(f);
        } else {
            // From f 168 to 191 t falls from 1 toward 0, so x = 214 + 106t cubed slides the logo
            // from 320, the centre where the earlier stages drew it, to kLogoRestX; f 180 gives t
            // 0.5 and x 227.
            const double t = (192 - f) / 24.0;
            const int x = f < 192 ? static_cast<int>(kLogoRestX + 106 * t * t * t) : kLogoRestX;
            DrawLogoAt(x, 210, f, true);
            Blend(kBlendAdd, kRibbonAlpha);
            // As x falls from 320 to 214 the two flat ribbons move from y -105 and 585 to -52 and
            // 532.
            DrawRibbon(f % 640, 55 - x / 2, 256);
            DrawRibbon(f % 640, 425 + x / 2, 128);
            BlendOff();
        }
    } else if (FirstDecideRunning()) {
        const int d = Title.MenuDecideDelay;
        // d 32 gives e 360 and g 150; d 16 gives e 45 and g 18. At d 32 the flat ribbons sit at
        // -52 and 532, where the slide-in left them, and the logo at 60 + 150 = 210; at d 0 the
        // upright ribbons reach 120 and 700, the idle positions below.
        const int e = Cube(d) * 360 / 32768;
        const int g = Cube(d) * 150 / 32768;
        Blend(kBlendAdd, kRibbonAlpha);
        DrawRibbon(f % 640, e - 412, 256);
        DrawRibbon(f % 640, 892 - e, 128);
        DrawRibbon(120 - e, 640 - f % 640, 192);
        DrawRibbon(700 + e, 640 - f % 640, 64);
        BlendOff();
        DrawLogoAt(kLogoRestX, kLogoY + g, f, false);
    } else {
        Blend(kBlendAdd, kRibbonAlpha);
        DrawRibbon(120, 640 - f % 640, 192);
        DrawRibbon(700, 640 - f % 640, 64);
        BlendOff();
        DrawLogoAt(kLogoRestX, kLogoY, f, true);
    }
}

void DrawMenuItems() {
    // The prompt shows no menu items.
    if (Title.MenuCursor == kMenuPrompt) return;
    // No item is highlighted while a decide delay runs or when the cursor's own page is open.
    const int highlighted =
        Title.MenuDecideDelay == 0 && Title.MenuCursor != SubScreenItem() ? Title.MenuCursor : -1;
    for (int k = 0; k < kMenuItemCount; ++k) {
        const int y = kItemFirstY + kItemSpacing * k;
        if (k != highlighted) {
            PutDimItem(k, kItemX, y);
            continue;
        }
        const int a = Title.MenuCursorAge;
        // The chosen item bobs only from cursor age 12 on.
        const int lift = a >= 12 ? static_cast<int>(y + Bob(a)) : y;
        PutAt(kItemX, lift, Graph(AssetFont07, k));
        // On the title the caption slides in: age 0 gives -144 / 9 = -16 (kCaptionSlide), age 6
        // gives -4, age 12 and on 0.
        const int s = FrameLoop.SceneId == SceneTitle && a < 12 ? -(12 - a) * (12 - a) / 9 : 0;
        PutAt(kItemX + s, y + kCaptionDrop, Graph(AssetFont17, k));
    }
}

void DrawBand() {
    int inset = 0;
    if (FrameLoop.SceneId == SceneTitle) {
        // Item 4 is left out here; its decide shows the doors instead.
        const bool itemDelay = Title.MenuDecideDelay > 0 && Title.MenuCursor >= 0 &&
                               Title.MenuCursor < kMenuItemCount && Title.MenuCursor != 4;
        if (itemDelay) {
            // d 12 gives 1728 * 175 / 1728 = 175, closing both edges to y 240, so the band shuts
            // into the middle as d rises.
            inset = Cube(Title.MenuDecideDelay) * 175 / 1728;
        } else if (Title.MenuCursor != kMenuStagePick) {
            return;
        }
    } else if (FrameLoop.SceneId == SceneExit) {
        return;
    }
    // A see-through dark band, then opaque white lines kBandLine high just outside each edge.
    Blend(kBlendAlpha, 96);
    PaintBox(0, kBandTop + inset, kScreenWidth, kBandBottom - inset, TextHandles.ColorBlack, 1);
    BlendOff();
    PaintBox(0, kBandTop - kBandLine + inset, kScreenWidth, kBandTop + inset,
             TextHandles.ColorWhite, 1);
    PaintBox(0, kBandBottom - inset, kScreenWidth, kBandBottom + kBandLine - inset,
             TextHandles.ColorWhite, 1);
}

void DrawStagePick(int f) {
    if (Title.MenuCursor != kMenuStagePick) return;
    // A replay can leave any stage index behind; the panel has rows for 0 to 7 only.
    const int stage = FrameLoop.StageIndex;
    if (stage < 0 || stage >= kStageCount) return;
    PutAt(kPickPictureX, kPickPictureY, Graph(AssetTef02, stage));
    PutAt(kPickHeadingX, kPickHeadingY, Graph(AssetFont12, 11));
    const int m = Title.MenuCursorSlide;
    // Eases with the slide's square and keeps its sign: m of 12 gives the full 16 pixels, m of 6
    // gives 4.
    const int o = (m < 0 ? -1 : 1) * kPickNameSlide * m * m / 144;
    PutAt(kPickNameX + o, kPickNameY, Graph(AssetFont09, stage));
    // The district name drops by a quarter of the name's slide, in either direction.
    PutAt(kPickNameX, kPickDistrictY + (o < 0 ? -o : o) / 4, Graph(AssetFont18, stage));

    const double s = SineTable[(3 * f) % 128] / 256;
    // While the name slides right the left arrow is dimmed to alpha 64, and the right one while it
    // slides left.
    if (o > 0) Blend(kBlendAlpha, 64);
    PutAt(static_cast<int>(kPickLeftArrowX - kPickArrowSwing * s), kPickArrowY, Graph(AssetCsl, 0));
    BlendOff();
    if (o < 0) Blend(kBlendAlpha, 64);
    PutAt(static_cast<int>(kPickRightArrowX + kPickArrowSwing * s), kPickArrowY,
          Graph(AssetCsl, 1));
    BlendOff();

    const int font10 = AssetFont10;
    PutAt(kPickLabelX, kPickMapY, Graph(font10, 1));
    // Map frames: stages 0 to 2 use frame 6, 3 to 5 frame 7, 6 and 7 frame 8.
    PutAt(kPickValueX, kPickMapY, Graph(font10, 6 + stage / 3));
    PutAt(kPickLabelX, kPickLevelY, Graph(font10, 2));
    // One mark per lap, 14 pixels apart: stage 7 draws 10.
    for (int i = 0; i < kLapCounts[stage]; ++i)
        PutAt(kPickValueX + 14 * i, kPickLevelY, Graph(font10, 4));
    PutAt(kPickLabelX, kPickFoesY, Graph(font10, 0));
    int mark = 0;
    // Marks pack left, 16 pixels apart, one per bit set: stage 0's 0x07 draws kinds 1, 2 and 3.
    for (int kind = 1; kind <= 7; ++kind) {
        if ((kKindsPresent[stage] >> (kind - 1) & 1u) == 0) continue;
        const Tint& tint = kKindTints[kind - 1];
        ChangeBrightColor(tint.red, tint.green, tint.blue);
        PutAt(kPickValueX + 16 * mark, kPickFoesY, Graph(font10, 5));
        ++mark;
    }
    ChangeBrightColor(255, 255, 255);

    const StageScoreRecord& record = SettingsAndProgress.ScoreTable[stage];
    const int grade = record.grades[0];
    // A grade is drawn only for a cleared stage with grade under 13; otherwise only the label, at
    // half alpha.
    if (record.cleared != 0 && grade < 13) {
        PutAt(kPickLabelX, kPickBestY, Graph(font10, 3));
        PutAt(kPickGradeX + m, kPickBestY, Graph(AssetRank, grade), kPickGradeScale);
        PutAt(kPickGradeX + m, kPickGradeWordY, Graph(AssetRank2, grade), kPickGradeWordScale);
        // An additive flash on three passes of every 64.
        if (f % 64 > 60) {
            Blend(kBlendAdd, 48);
            PutAt(kPickGradeX + m, kPickBestY, Graph(AssetRank, grade), kPickGradeScale);
            PutAt(kPickGradeX + m, kPickGradeWordY, Graph(AssetRank2, grade), kPickGradeWordScale);
            BlendOff();
        }
    } else {
        Blend(kBlendAlpha, 128);
        PutAt(kPickLabelX, kPickBestY, Graph(font10, 3));
        BlendOff();
    }
    // Falls from 255 at f % 30 = 0 to 132 at f % 30 = 29, then jumps back.
    const int pulse = 128 + (30 - f % 30) * 127 / 30;
    if (SettingsAndProgress.ProgressData.baseBonusSwitch == 1) {
        Blend(kBlendAlpha, pulse);
        PutAt(kPickBonusBadgeX, kPickBadgeY, Graph(AssetFont20, 6), kPickBadgeScale);
        BlendOff();
    }
    if (SettingsAndProgress.ProgressData.fastPlaySwitch == 1) {
        Blend(kBlendAlpha, pulse);
        PutAt(kPickFastBadgeX, kPickBadgeY, Graph(AssetFont20, 7), kPickBadgeScale);
        BlendOff();
    }
}

// Items sliding in from the left while the first decide's delay runs: item k from d = 32 - 3k.
int ArrivingItemX(int d, int k) {
    const int settle = 16 - 3 * k;
    if (d <= settle) return kItemX;
    // Item k enters at d = 32 - 3k, 16 passes above its settle point, so every item starts at 112
    // - 16 * 16 * 400 / 256 = -288 and lands 16 passes later.
    return kItemX - (d - settle) * (d - settle) * 400 / 256;
}

void DrawArrivingItems() {
    if (!FirstDecideRunning() || FrameLoop.SceneId != SceneTitle) return;
    const int d = Title.MenuDecideDelay;
    // Item 0 is drawn whole from the delay's first pass; the rest come in dimmed.
    PutAt(ArrivingItemX(d, 0), kItemFirstY, Graph(AssetFont07, 0));
    for (int k = 1; k < kMenuItemCount; ++k) {
        // Item 5 comes in together with item 4.
        const int timing = k < 5 ? k : 4;
        // An item stays hidden until the delay has fallen to its entry pass.
        if (d > 32 - 3 * timing) continue;
        PutDimItem(k, ArrivingItemX(d, timing), kItemFirstY + kItemSpacing * k);
    }
}

void DrawHeadingPair(int frame) {
    PutAt(kHeadingX, kHeadingY, Graph(AssetFont07, frame));
    PutAt(kHeadingX, kHeadingCaptionY, Graph(AssetFont17, frame));
}

void DrawHeading() {
    const int d = Title.MenuDecideDelay;
    if (d > 0 && Title.MenuCursor >= 0 && Title.MenuCursor < kMenuItemCount) {
        const int k = Title.MenuCursor;
        // d 12 gives a spread of 200 and alpha 0, d 6 a spread of 25 and alpha 127, so two copies
        // close together and fade in as the delay falls.
        const int spread = Cube(d) * 25 / 216;
        Blend(kBlendAlpha, (12 - d) * 255 / 12);
        PutAt(kHeadingX - spread, kHeadingY, Graph(AssetFont07, k));
        PutAt(kHeadingX + spread, kHeadingY, Graph(AssetFont07, k));
        PutAt(kHeadingX, kHeadingCaptionY, Graph(AssetFont17, k));
        BlendOff();
    } else if (Title.MenuCursor == kMenuStagePick) {
        DrawHeadingPair(0);
    } else if (FrameLoop.SceneId == SceneRanking) {
        DrawHeadingPair(1);
    } else if (FrameLoop.SceneId == SceneReplayBrowser) {
        DrawHeadingPair(2);
    } else if (FrameLoop.SceneId == SceneOptions || FrameLoop.SceneId == SceneKeyConfig) {
        DrawHeadingPair(3);
    }
}

void DrawFooter(int f) {
    if (f < 192) return;
    // From f 192 the footer bobs for the first 32 passes of every 400.
    const int cycle = (f - 192) % 400;
    const int y = cycle < 32 ? static_cast<int>(kFooterY + Bob(cycle)) : kFooterY;
    PutAt(kFooterX, y, Graph(AssetFont08, 0));
}

void DrawStagePickExit() {
    if (Title.MenuCursor != kMenuStagePick) return;
    const int d = Title.MenuDecideDelay;
    if (d > 2) {
        // For d from 30 down to 3 an additive white rises from 0 to 229; from d 2 to 1, and while
        // in play, the screen is plain white.
        Blend(kBlendAdd, (30 - d) * 255 / 30);
        FillScreen(TextHandles.ColorWhite);
        BlendOff();
    } else if (d > 0 || IsInPlay()) {
        FillScreen(TextHandles.ColorWhite);
    }
}

void DrawExtrasDoors() {
    if (Title.MenuCursor != 4) return;
    const int d = Title.MenuDecideDelay;
    if (d > 0) {
        // At d 12 the halves are turned 192 and 64 steps, a quarter turn each way; as d falls both
        // reach their flat position, the one the extras room draws without rotation.
        PutGraphRotatedAbout(319, 479, 319, 479, 1.0, (256 - 16 * d / 3) * kRadiansPerStep,
                             Graph(AssetBack2, 0), 1, 0);
        PutGraphRotatedAbout(320, 479, 0, 479, 1.0, (16 * d / 3) * kRadiansPerStep,
                             Graph(AssetBack2, 1), 1, 0);
    } else if (FrameLoop.SceneId == SceneExtrasRoom) {
        PutGraph(0, 0, Graph(AssetBack2, 0), 1);
        PutGraph(320, 0, Graph(AssetBack2, 1), 1);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void DrawMenuBackground() {
    const int f = FrameLoop.SceneFrame;
    // The layers run in this order so each draws over the ones before: the flash covers the
    // sparkles, the stage pick's white wash covers the pick, and the doors go over everything.
    DrawSetup();
    DrawBackground(f);
    DrawSparkles();
    DrawOpeningFlash(f);
    DrawLogoAndRibbons(f);
    DrawMenuItems();
    DrawBand();
    DrawStagePick(f);
    DrawArrivingItems();
    DrawHeading();
    DrawFooter(f);
    DrawStagePickExit();
    DrawExtrasDoors();
}
