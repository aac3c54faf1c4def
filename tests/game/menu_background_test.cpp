// The menu background's draw calls on the stand-in, against expectations worked out here from
// the layer formulas (positions, scales, byte angles, blend parameters).
#include "game/menu_background.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/scenes/title.h"
#include "game/stage/effects.h"
#include "tests/game/game_fixture.h"

namespace menu_background_test {
namespace {

using gametest::GameTest;
using Calls = std::vector<std::string>;

// Set into TextHandles' two colours in SetUp, so every box and circle expectation prints the same
// decimal value the drawing code passes.
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr unsigned kBlack = 0xFF000000u;

// Formats with "%g" (six significant digits, no trailing zeros), so a scale of 1.0 prints "1" and
// 0.75 prints "0.75"; expected doubles must come out of this same formatting to compare equal as
// text.
std::string Num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
// Graph handle for asset row `row`, frame `frame`; SetUp stores exactly these values in
// Assets.AssetGraphs, so a handle in a recorded call names its row and frame, e.g. G(3, 2) = 3002.
// Stays unambiguous only while frames stay below 1000.
int G(int row, int frame) {
    return row * 1000 + frame;
}
// A centred draw; `steps` in byte-angle steps, turned into radians with the game's 3.141592.
std::string Put(int x, int y, int graph, double scale = 1.0, double steps = 0.0) {
    // 128 steps make half a turn and 256 a full one: 64 steps gives 64 x 3.141592 / 128 =
    // 1.570796.
    return "PutGraphRotated(" + std::to_string(x) + "," + std::to_string(y) + "," + Num(scale) +
           "," + Num(steps * 3.141592 / 128) + "," + std::to_string(graph) + ",1,0)";
}
// An unrotated, unscaled draw placed by its top-left corner, as the full-screen backgrounds are
// drawn once settled.
std::string Plain(int x, int y, int graph) {
    return "PutGraph(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(graph) +
           ",1)";
}
// Every blended draw in the expectations is followed by kOff, mode 0 at 255, which returns to
// normal drawing.
std::string Blend(int mode, int parameter) {
    return "ChangeBlendMode(" + std::to_string(mode) + "," + std::to_string(parameter) + ")";
}
const std::string kOff = Blend(0, 255);
std::string Bright(int r, int g, int b) {
    return "ChangeBrightColor(" + std::to_string(r) + "," + std::to_string(g) + "," +
           std::to_string(b) + ")";
}
// Box corners are (x1, y1) and (x2, y2); the colour is printed as its decimal value.
std::string Box(int x1, int y1, int x2, int y2, unsigned color) {
    return "PaintBox(" + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) +
           "," + std::to_string(y2) + "," + std::to_string(color) + ",1)";
}
// Sparkles and the opening circle are always white, so the colour is fixed here.
std::string Circle(int x, int y, int r) {
    return "PaintCircle(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(r) +
           "," + std::to_string(kWhite) + ",1)";
}
// Every Draw's call list begins with these two calls, whatever the scene.
const Calls kSetup = {Bright(255, 255, 255), "ChangeFilterMode(1)"};

// The bob: SineTable entry ((t mod 32) x 4) x 0.0234375, t mod 32 taken non-negative.
double Bob(int t) {
    // C++ `%` keeps the sign of the dividend, so the +32 and second `%` are needed for negative t:
    // t = -168 gives -8, then 24, index 96. Indices run 0 to 124 in steps of 4.
    return SineTable[(((t % 32) + 32) % 32) * 4] * 0.0234375;
}

// Concatenates the parts in order, so an expectation reads as the drawing order.
Calls Join(std::initializer_list<Calls> parts) {
    Calls out;
    for (const Calls& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An item not under the cursor: drawn at 0.75 scale under blend 1 at 160 and brightness 192, both
// restored right after.
Calls Dim(int k, int x, int y) {
    return {Blend(1, 160), Bright(192, 192, 192), Put(x, y, G(AssetFont07, k), 0.75),
            Bright(255, 255, 255), kOff};
}
// The six items, none highlighted, at x 112 and y 195 + 45k.
Calls AllDim() {
    Calls out;
    for (int k = 0; k < 6; ++k) {
        const Calls item = Dim(k, 112, 195 + 45 * k);
        out.insert(out.end(), item.begin(), item.end());
    }
    return out;
}
// The logo at its menu place with the vertical ribbons (no decide pending, cursor on the menu).
Calls MenuLogo(int f) {
    // The subtitle-3 bob counts from frame 168; at f = 500 it uses Bob(332), 332 mod 32 = 12,
    // table index 48.
    const int tit3 = static_cast<int>(150 + Bob(f - 168));
    // The two ribbons scroll up through a 640-frame cycle: f = 500 puts them at y 140; they are
    // turned 192 and 64 steps.
    Calls out = {Blend(2, 48),
                 Put(120, 640 - f % 640, G(AssetTef01, 0), 1, 192),
                 Put(700, 640 - f % 640, G(AssetTef01, 0), 1, 64),
                 kOff,
                 Put(214, 60, G(AssetTit1, 0)),
                 Put(214, 115, G(AssetTit2, 0))};
    // The glint redraws subtitle 2 in the last two frames of every 120: f = 239 gives 119, f = 500
    // gives 20 and no glint.
    if (f % 120 >= 118) out.insert(out.end(), {Blend(2, 64), Put(214, 115, G(AssetTit2, 0)), kOff});
    out.push_back(Put(214, tit3, G(AssetTit3, 0)));
    return out;
}
Calls Footer(int f) {
    // The footer bobs only in the first 32 frames of each 400-frame cycle from 192: f = 200 gives
    // cycle 8, f = 500 gives 308 and a flat 472, f = 600 gives 8 again.
    const int cycle = (f - 192) % 400;
    const int y = cycle < 32 ? static_cast<int>(472 + Bob(cycle)) : 472;
    return {Put(320, y, G(AssetFont08, 0))};
}
Calls Band(int inset) {
    // A dark translucent box between two 5-pixel white lines; the inset moves both edges toward
    // the middle, so inset 0 spans 60 to 420 and inset 21 spans 81 to 399.
    return {Blend(1, 96), Box(0, 65 + inset, 640, 415 - inset, kBlack), kOff,
            Box(0, 60 + inset, 640, 65 + inset, kWhite),
            Box(0, 415 - inset, 640, 420 - inset, kWhite)};
}

class MenuBackgroundTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The expectation helpers read SineTable, so the tables must be built before any test body
        // computes an expectation.
        BuildTrigTables();
        TextHandles.ColorWhite = kWhite;
        TextHandles.ColorBlack = kBlack;
        for (int row = 0; row < kAssetRowCount; ++row) {
            // Only frames 0 to 19 of each row get handles; expectations may use no frame beyond
            // that.
            for (int k = 0; k < 20; ++k) Assets.AssetGraphs[row][k] = G(row, k);
        }
        FrameLoop.SceneId = SceneTitle;
        Title.MenuCursor = kMenuPrompt;
        Title.MenuDecideDelay = Title.MenuCursorAge = Title.MenuCursorSlide = 0;
        // The particle pool and score table are shared state that tests write into, so both are
        // cleared to keep one test's particles or cleared stages out of the next.
        for (ActorRecord& particle : StagePools.BackgroundParticlePool) particle = ActorRecord{};
        for (StageScoreRecord& record : SettingsAndProgress.ScoreTable) record = StageScoreRecord{};
    }
    Calls Draw(int f) {
        // Clears the call record so the returned list holds only this one draw.
        standin::Reset();
        FrameLoop.SceneFrame = f;
        DrawMenuBackground();
        // Drawing must read the scene frame, never advance it.
        EXPECT_EQ(FrameLoop.SceneFrame, f);
        return standin::S().calls;
    }
};

TEST_F(MenuBackgroundTest, OpeningFlashAndZoomBeforeTheLogo) {
    // The circle's radius goes from 0 at frame 0 to 440 at frame 11, over a black screen.
    EXPECT_EQ(Draw(0), Join({kSetup, {Box(0, 0, 640, 480, kBlack), Circle(320, 240, 0)}}));
    EXPECT_EQ(Draw(11), Join({kSetup, {Box(0, 0, 640, 480, kBlack), Circle(320, 240, 440)}}));
    const Calls white = {Blend(2, 255), Box(0, 0, 640, 480, kWhite), kOff};
    EXPECT_EQ(Draw(12), Join({kSetup, white}));
    const Calls tit1 = {Put(320, 210, G(AssetTit1, 0))};
    // 124: zoomed 4.2, the white still full; 132: 2.6 under (140 - 132) x 255 / 16; 140 plain.
    EXPECT_EQ(Draw(124), Join({kSetup, {Put(320, 240, G(AssetBack, 0), 4.2)}, white, tit1}));
    // At 132 the background scale has dropped 0.2 per frame from 4.2 at 124, and the white
    // overlay's parameter is 8 x 255 / 16 = 127 after integer truncation.
    EXPECT_EQ(Draw(132), Join({kSetup,
                               {Put(320, 240, G(AssetBack, 0), 2.6), Blend(2, 127),
                                Box(0, 0, 640, 480, kWhite), kOff},
                               tit1}));
    // At 140 the scale reaches 1, so the background is drawn plain, and the overlay is still drawn
    // at parameter 0.
    EXPECT_EQ(Draw(140),
              Join({kSetup,
                    {Plain(0, 0, G(AssetBack, 0)), Blend(2, 0), Box(0, 0, 640, 480, kWhite), kOff},
                    tit1}));
}

TEST_F(MenuBackgroundTest, TheThreeSpinningCopiesMeetAtFrame78) {
    const Calls white = {Blend(2, 255), Box(0, 0, 640, 480, kWhite), kOff};
    // At 29 only the white screen is drawn; the copies have not started.
    EXPECT_EQ(Draw(29), Join({kSetup, white}));
    // f 77: (78 - f) x k mod 256 = 18, 17, 16 steps short of a turn, scale 1.1.
    EXPECT_EQ(Draw(77),
              Join({kSetup,
                    white,
                    {Blend(1, 47 * 64 / 48), Put(320, 210, G(AssetTit1, 0), 1.1, 238),
                     Blend(1, 47 * 128 / 48), Put(320, 210, G(AssetTit1, 0), 1.1, 239),
                     Blend(1, 47 * 255 / 48), Put(320, 210, G(AssetTit1, 0), 1.1, 240), kOff}}));
    // f 30: (48 x 18) mod 256 = 96 -> 160 steps; 48 x 17 = 816 mod 256 = 48 -> 208; 768 -> 256.
    const Calls at30 = Draw(30);
    // Indices 6, 8 and 10 skip the two setup calls, the three white calls and each copy's blend
    // call.
    EXPECT_EQ(at30[6], Put(320, 210, G(AssetTit1, 0), 5.8, 160));
    EXPECT_EQ(at30[8], Put(320, 210, G(AssetTit1, 0), 5.8, 208));
    EXPECT_EQ(at30[10], Put(320, 210, G(AssetTit1, 0), 5.8, 256));
    // At 78 the three copies coincide and one plain, unturned logo remains.
    EXPECT_EQ(Draw(78), Join({kSetup, white, {Put(320, 210, G(AssetTit1, 0))}}));
}

TEST_F(MenuBackgroundTest, TheSubtitleSwellsAt150) {
    const int tit2 = G(AssetTit2, 0);
    // Table index 6 x 128 / 24 = 32; the EXPECT_GT shows that entry is negative, so the base
    // subtitle is drawn a little larger than 1.
    const double swell = 1 - 0.2 * SineTable[6 * 128 / 24] / 256;
    EXPECT_GT(swell, 1.0);
    // Three growing copies at 1.3, 1.6 and 1.9 are faded 191, 96 and 48; the plain subtitle is
    // drawn last under the first fade.
    EXPECT_EQ(
        Draw(150),
        Join({kSetup,
              {Plain(0, 0, G(AssetBack, 0)), Put(320, 210, G(AssetTit1, 0)),
               Put(320, 265, tit2, swell), Blend(2, 18 * 255 / 24), Put(320, 265, tit2, 1.3),
               Blend(2, 18 * 128 / 24), Put(320, 265, tit2, 1.6), Blend(2, 18 * 64 / 24),
               Put(320, 265, tit2, 1.9), Blend(2, 18 * 255 / 24), Put(320, 265, tit2), kOff}}));
}

TEST_F(MenuBackgroundTest, TheLogoSlidesLeftAndTheRibbonsCross) {
    // f 180: x = 214 + 106 x (12 / 24)^3 = 227.25.
    const Calls at180 = Draw(180);
    // 227.25 truncates to 227; index 3 follows the two setup calls and the plain background.
    EXPECT_EQ(at180[3], Put(227, 210, G(AssetTit1, 0)));
    // f - 168 = 12 drives the bob during the slide.
    EXPECT_EQ(at180[5], Put(227, static_cast<int>(300 + Bob(12)), G(AssetTit3, 0)));
    // The ribbon's y follows the logo's x: 55 - 227 / 2 = 55 - 113 = -58.
    EXPECT_EQ(at180[7], Put(180, 55 - 227 / 2, G(AssetTef01, 0), 1, 256));

    const int tef = G(AssetTef01, 0);
    // By 200 the slide is over, the logo rests at 214, and the footer has appeared.
    EXPECT_EQ(Draw(200),
              Join({kSetup,
                    {Plain(0, 0, G(AssetBack, 0)), Put(214, 210, G(AssetTit1, 0)),
                     Put(214, 265, G(AssetTit2, 0)), Put(214, 300, G(AssetTit3, 0)), Blend(2, 48),
                     Put(200, -52, tef, 1, 256), Put(200, 532, tef, 1, 128), kOff},
                    Footer(200)}));
    EXPECT_EQ(Footer(200), Calls{Put(320, 467, G(AssetFont08, 0))});
    // The glint in the last 2 frames of every 120, at the subtitle.
    const Calls at239 = Draw(239);
    // In this phase the glint's blend follows the plain subtitle 2 at index 4.
    EXPECT_EQ(at239[5], Blend(2, 64));
    EXPECT_EQ(at239[6], Put(214, 265, G(AssetTit2, 0)));
}

TEST_F(MenuBackgroundTest, FirstDecideDelayRaisesTheLogoAndBringsTheItemsIn) {
    // The first delay, with the cursor still on the prompt, lowers the logo by g: Tit1 60 + 36 =
    // 96, and spreads the ribbons by e.
    Title.MenuDecideDelay = 20;
    // e = 20^3 x 360 / 32768 = 87, g = 20^3 x 150 / 32768 = 36.
    const int tef = G(AssetTef01, 0);
    // Items come in from x -288, a full 400 left of 112; the item at the prompt position is drawn
    // full size and undimmed.
    EXPECT_EQ(Draw(300), Join({kSetup,
                               {Plain(0, 0, G(AssetBack, 0)), Blend(2, 48),
                                Put(300, -325, tef, 1, 256), Put(300, 805, tef, 1, 128),
                                Put(33, 340, tef, 1, 192), Put(787, 340, tef, 1, 64), kOff,
                                Put(214, 96, G(AssetTit1, 0)), Put(214, 151, G(AssetTit2, 0)),
                                Put(214, static_cast<int>(186 + Bob(132)), G(AssetTit3, 0)),
                                // item 0 at 112 - (20 - 16)^2 x 400 / 256; item k from d = 32 - 3k
                                Put(87, 195, G(AssetFont07, 0))},
                               Dim(1, 112 - 49 * 400 / 256, 240),
                               Dim(2, 112 - 100 * 400 / 256, 285),
                               Dim(3, 112 - 169 * 400 / 256, 330),
                               Dim(4, -288, 375),
                               Dim(5, -288, 420),
                               Footer(300)}));
    // At d 21 items 4 and 5 have not come in yet; at d 4 every item stands at 112.
    Title.MenuDecideDelay = 21;
    Calls at21 = Draw(300);
    // Three dimmed items means items 1 to 3 are drawn and items 4 and 5 are not.
    EXPECT_EQ(std::count(at21.begin(), at21.end(), Bright(192, 192, 192)), 3);
    Title.MenuDecideDelay = 4;
    Calls at4 = Draw(300);
    for (int k = 1; k < 6; ++k) {
        EXPECT_NE(
            std::find(at4.begin(), at4.end(), Put(112, 195 + 45 * k, G(AssetFont07, k), 0.75)),
            at4.end())
            << k;
    }
}

TEST_F(MenuBackgroundTest, MenuWithTheCursorOnAnItem) {
    // Cursor on item 2 with age 3: that item is drawn full size and undimmed, its caption 20 lower
    // and shifted left by 9.
    Title.MenuCursor = 2;
    Title.MenuCursorAge = 3;
    // Caption offset -(12 - 3)^2 / 9 = -9; no lift below age 12.
    const Calls expected =
        Join({kSetup,
              {Plain(0, 0, G(AssetBack, 0))},
              MenuLogo(500),
              Dim(0, 112, 195),
              Dim(1, 112, 240),
              {Put(112, 285, G(AssetFont07, 2)), Put(103, 305, G(AssetFont17, 2))},
              Dim(3, 112, 330),
              Dim(4, 112, 375),
              Dim(5, 112, 420),
              Footer(500)});
    EXPECT_EQ(Draw(500), expected);
    // From age 12 the caption sits at x 112 and the item bobs by Bob(age).
    Title.MenuCursorAge = 20;
    const Calls lifted = Draw(500);
    EXPECT_NE(std::find(lifted.begin(), lifted.end(),
                        Put(112, static_cast<int>(285 + Bob(20)), G(AssetFont07, 2))),
              lifted.end());
    EXPECT_NE(std::find(lifted.begin(), lifted.end(), Put(112, 305, G(AssetFont17, 2))),
              lifted.end());
}

TEST_F(MenuBackgroundTest, ItemDecideDelayOpensTheBandAndBringsTheHeading) {
    Title.MenuCursor = 2;
    // With a delay pending on an item, every item is dimmed and the band and the heading fade in
    // over 12 frames: 6 x 255 / 12 = 127.
    Title.MenuDecideDelay = 6;
    // Band inset 6^3 x 175 / 1728 = 21; heading copies 6^3 x 25 / 216 = 25 apart from 320.
    const Calls expected =
        Join({kSetup,
              {Plain(0, 0, G(AssetBack, 0))},
              MenuLogo(500),
              AllDim(),
              Band(21),
              {Blend(1, 6 * 255 / 12), Put(295, 40, G(AssetFont07, 2)),
               Put(345, 40, G(AssetFont07, 2)), Put(320, 65, G(AssetFont17, 2)), kOff},
              Footer(500)});
    EXPECT_EQ(Draw(500), expected);
}

TEST_F(MenuBackgroundTest, ReplayBrowserShowsItsItemDimAndItsHeading) {
    // The replay browser shows the full band (inset 0) and an unfaded single heading for the
    // cursor's item.
    FrameLoop.SceneId = SceneReplayBrowser;
    Title.MenuCursor = 2;
    const Calls expected = Join({kSetup,
                                 {Plain(0, 0, G(AssetBack, 0))},
                                 MenuLogo(600),
                                 AllDim(),
                                 Band(0),
                                 {Put(320, 40, G(AssetFont07, 2)), Put(320, 65, G(AssetFont17, 2))},
                                 Footer(600)});
    EXPECT_EQ(Draw(600), expected);
    FrameLoop.SceneId = SceneKeyConfig;
    Title.MenuCursor = 3;
    const Calls keys = Draw(600);
    // The key configuration heading takes caption frame 3 from the cursor, and item 3 stays dimmed
    // in the list.
    EXPECT_NE(std::find(keys.begin(), keys.end(), Put(320, 65, G(AssetFont17, 3))), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), Put(112, 330, G(AssetFont07, 3), 0.75)),
              keys.end());
}

Calls StagePickPanel(int f, int stage, int slide, bool cleared, int grade) {
    // Integer maths keeps the sign of slide: slide 5 gives 400 / 144 = 2, slide -12 gives -2304 /
    // 144 = -16.
    const int o = (slide < 0 ? -1 : 1) * 16 * slide * slide / 144;
    const double s = SineTable[(3 * f) % 128] / 256;
    Calls out = {Put(320, 160, G(AssetTef02, stage)), Put(320, 95, G(AssetFont12, 11)),
                 Put(320 + o, 150, G(AssetFont09, stage)),
                 Put(320, 180 + (o < 0 ? -o : o) / 4, G(AssetFont18, stage))};
    // The arrow on the side the name slides toward is dimmed: o > 0 dims the left one, o < 0 the
    // right one, o = 0 neither.
    if (o > 0) out.push_back(Blend(1, 64));
    out.push_back(Put(static_cast<int>(195 - 12 * s), 160, G(AssetCsl, 0)));
    out.push_back(kOff);
    if (o < 0) out.push_back(Blend(1, 64));
    out.push_back(Put(static_cast<int>(445 + 12 * s), 160, G(AssetCsl, 1)));
    out.push_back(kOff);
    const int f10 = AssetFont10;
    // Per-stage difficulty frame and lap count; stage must lie in 0 to 7.
    const int difficulty[8] = {6, 6, 6, 7, 7, 7, 8, 8};
    const int laps[8] = {1, 2, 3, 5, 6, 7, 8, 10};
    out.insert(out.end(), {Put(280, 240, G(f10, 1)), Put(330, 240, G(f10, difficulty[stage])),
                           Put(280, 270, G(f10, 2))});
    for (int i = 0; i < laps[stage]; ++i) out.push_back(Put(330 + 14 * i, 270, G(f10, 4)));
    out.push_back(Put(280, 300, G(f10, 0)));
    // Stages 0 to 2 list their particle tints; every later stage shows all seven; tint row 0 is
    // never used.
    const std::vector<std::vector<int>> kinds = {{1, 2, 3}, {1, 2, 3, 5}, {1, 2, 3, 4, 5, 6}};
    const std::vector<int>& present =
        stage < 3 ? kinds[stage] : std::vector<int>{1, 2, 3, 4, 5, 6, 7};
    const int tints[8][3] = {{0, 0, 0},      {255, 115, 85}, {255, 245, 125}, {95, 95, 105},
                             {95, 165, 255}, {135, 215, 85}, {150, 80, 150},  {255, 170, 200}};
    for (std::size_t j = 0; j < present.size(); ++j) {
        const int* t = tints[present[j]];
        out.push_back(Bright(t[0], t[1], t[2]));
        out.push_back(Put(330 + 16 * static_cast<int>(j), 300, G(f10, 5)));
    }
    out.push_back(Bright(255, 255, 255));
    if (cleared) {
        // The rank graphs move with slide itself, not with o.
        out.insert(out.end(),
                   {Put(280, 350, G(f10, 3)), Put(350 + slide, 350, G(AssetRank, grade), 0.5),
                    Put(350 + slide, 387, G(AssetRank2, grade), 0.6)});
        // The grade glint covers frames 61 to 63 of every 64.
        if (f % 64 > 60) {
            out.insert(out.end(), {Blend(2, 48), Put(350 + slide, 350, G(AssetRank, grade), 0.5),
                                   Put(350 + slide, 387, G(AssetRank2, grade), 0.6), kOff});
        }
    } else {
        // An uncleared stage shows only its grade label, half faded, and no rank.
        out.insert(out.end(), {Blend(1, 128), Put(280, 350, G(f10, 3)), kOff});
    }
    return out;
}

TEST_F(MenuBackgroundTest, StagePickNotCleared) {
    Title.MenuCursor = kMenuStagePick;
    FrameLoop.StageIndex = 1;
    // Slide 5 gives o = 2, so the left arrow is dimmed.
    Title.MenuCursorSlide = 5;
    const Calls expected = Join({kSetup,
                                 {Plain(0, 0, G(AssetBack, 0))},
                                 MenuLogo(500),
                                 AllDim(),
                                 Band(0),
                                 StagePickPanel(500, 1, 5, false, 0),
                                 {Put(320, 40, G(AssetFont07, 0)), Put(320, 65, G(AssetFont17, 0))},
                                 Footer(500)});
    EXPECT_EQ(Draw(500), expected);
}

TEST_F(MenuBackgroundTest, StagePickClearedWithGradeGlintAndSwitches) {
    Title.MenuCursor = kMenuStagePick;
    FrameLoop.StageIndex = 4;
    Title.MenuCursorSlide = -12;
    SettingsAndProgress.ScoreTable[4].cleared = 1;
    SettingsAndProgress.ScoreTable[4].grades[0] = 3;
    SettingsAndProgress.ProgressData.baseBonusSwitch = 1;
    SettingsAndProgress.ProgressData.fastPlaySwitch = 1;
    const int f = 509;  // 509 mod 64 = 61: the glint
    // 509 mod 30 = 29, so pulse = 128 + 1 x 127 / 30 = 132.
    const int pulse = 128 + (30 - f % 30) * 127 / 30;
    Calls panel = StagePickPanel(f, 4, -12, true, 3);
    // Each set switch adds its icon under the same pulse, after the panel.
    panel.insert(panel.end(), {Blend(1, pulse), Put(290, 200, G(AssetFont20, 6), 0.5), kOff,
                               Blend(1, pulse), Put(370, 200, G(AssetFont20, 7), 0.5), kOff});
    const Calls calls = Draw(f);
    const Calls band = Band(0);
    // The panel must follow the band directly, so the comparison starts at the band's end.
    const auto at = std::search(calls.begin(), calls.end(), band.begin(), band.end());
    ASSERT_NE(at, calls.end());
    const Calls after(at + static_cast<long>(band.size()),
                      at + static_cast<long>(band.size() + panel.size()));
    EXPECT_EQ(after, panel);
    // The left arrow dims while the name slides right, the right one while it slides left.
    EXPECT_NE(std::find(panel.begin(), panel.end(), Blend(1, 64)), panel.end());
}

TEST_F(MenuBackgroundTest, StagePickExitTurnsWhite) {
    Title.MenuCursor = kMenuStagePick;
    struct Case {
        int delay;
        int scene;
        Calls tail;
    };
    const Calls white = {Box(0, 0, 640, 480, kWhite)};
    // Delay 10 fades the white in at 20 x 255 / 30 = 170; delays 2, 1, and 0 once the stage scene
    // is set, draw it opaque with no blend.
    const Case cases[] = {
        {10, SceneTitle, {Blend(2, 20 * 255 / 30), Box(0, 0, 640, 480, kWhite), kOff}},
        {2, SceneTitle, white},
        {1, SceneTitle, white},
        {0, SceneStage, white},
    };
    for (const Case& c : cases) {
        Title.MenuDecideDelay = c.delay;
        FrameLoop.SceneId = c.scene;
        const Calls calls = Draw(500);
        EXPECT_EQ(Calls(calls.end() - static_cast<long>(c.tail.size()), calls.end()), c.tail)
            << c.delay;
    }
    Title.MenuDecideDelay = 0;
    FrameLoop.SceneId = SceneTitle;
    const Calls calls = Draw(500);
    // Delay 0 while still in the title ends with the footer and draws no white.
    EXPECT_EQ(Calls(calls.end() - 1, calls.end()), Footer(500));
}

TEST_F(MenuBackgroundTest, ExitPassDrawsThePlainBackgroundAndTheBobTakesANonNegativeRemainder) {
    FrameLoop.SceneId = SceneExit;
    // In the exit pass the list ends at the highlighted item 5 and its caption; no footer is
    // drawn.
    Title.MenuCursor = 5;
    // The pass that leaves the title: SceneFrame 0, tit3 with t = -168, remainder 24.
    const int tit3 = static_cast<int>(150 + SineTable[96] * 0.0234375);
    // The bob rounds toward zero, so the offset lands on 145.
    EXPECT_EQ(tit3, 145);  // 150 - 181.02 x 0.0234375
    const Calls expected =
        Join({kSetup,
              {Plain(0, 0, G(AssetBack, 0)), Blend(2, 48), Put(120, 640, G(AssetTef01, 0), 1, 192),
               Put(700, 640, G(AssetTef01, 0), 1, 64), kOff, Put(214, 60, G(AssetTit1, 0)),
               Put(214, 115, G(AssetTit2, 0)), Put(214, tit3, G(AssetTit3, 0))},
              Dim(0, 112, 195),
              Dim(1, 112, 240),
              Dim(2, 112, 285),
              Dim(3, 112, 330),
              Dim(4, 112, 375),
              {Put(112, 420, G(AssetFont07, 5)), Put(112, 440, G(AssetFont17, 5))}});
    EXPECT_EQ(Draw(0), expected);
}

TEST_F(MenuBackgroundTest, ExtrasRoomDoorsTurnShutThenStandOpen) {
    Title.MenuCursor = 4;
    Title.MenuDecideDelay = 9;
    // 16 x 9 / 3 = 48 steps.
    const double radians = 48 * 3.141592 / 128;
    // The left half turns about its bottom-right corner by a full turn less 48 steps, the right
    // half about its bottom-left corner by 48 steps.
    const Calls doors = {"PutGraphRotatedAbout(319,479,319,479,1," +
                             Num(256 * 3.141592 / 128 - radians) + "," +
                             std::to_string(G(AssetBack2, 0)) + ",1,0)",
                         "PutGraphRotatedAbout(320,479,0,479,1," + Num(radians) + "," +
                             std::to_string(G(AssetBack2, 1)) + ",1,0)"};
    const Calls calls = Draw(500);
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()), doors);
    // No band for the extras room's delay; the heading comes in.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), Blend(1, 96)), calls.end());
    // The heading's offset is 9^3 x 25 / 216 = 84 after truncation, so x 236.
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), Put(320 - 729 * 25 / 216, 40, G(AssetFont07, 4))),
        calls.end());

    FrameLoop.SceneId = SceneExtrasRoom;
    Title.MenuDecideDelay = 0;
    const Calls open = Draw(500);
    EXPECT_EQ(Calls(open.end() - 2, open.end()),
              (Calls{Plain(0, 0, G(AssetBack2, 0)), Plain(320, 0, G(AssetBack2, 1))}));
    EXPECT_NE(std::find(open.begin(), open.end(), Put(112, 375, G(AssetFont07, 4), 0.75)),
              open.end());
}

TEST_F(MenuBackgroundTest, SparklesOfLiveTitleParticles) {
    struct Particle {
        int state, kind, age, life, value;
        float x, y;
    };
    const Particle particles[] = {
        {1, 1, 20, 600, 30, 100.7f, 50.2f},    // first 48 frames: age / 4
        {1, 1, 300, 600, 40, -3.5f, 10.0f},    // 12
        {1, 1, 580, 600, 50, 200.0f, 300.0f},  // last 48: (life - age) / 4
        {1, 0, 300, 600, 60, 1, 1},            // a stage particle
        {0, 1, 300, 600, 70, 1, 1},            // free
    };
    for (int i = 0; i < 5; ++i) {
        // Particles sit ten slots apart; the pool's cooldown field carries each one's life.
        ActorRecord& r = StagePools.BackgroundParticlePool[i * 10];
        r.state = static_cast<std::uint8_t>(particles[i].state);
        r.kind = static_cast<std::uint8_t>(particles[i].kind);
        r.age = particles[i].age;
        r.cooldown = static_cast<std::int16_t>(particles[i].life);
        r.value = particles[i].value;
        r.x = particles[i].x;
        r.y = particles[i].y;
    }
    const Calls calls = Draw(500);
    // Only state-1, kind-1 particles sparkle; the blend is age / 4 early (5), 12 mid-life, (600 -
    // 580) / 4 = 5 late; x and y truncate toward zero, -3.5 to -3.
    const Calls sparkles = {Blend(2, 5), Circle(100, 50, 30),  Blend(2, 12), Circle(-3, 10, 40),
                            Blend(2, 5), Circle(200, 300, 50), kOff};
    // The sparkles come right after the two setup calls and the plain background.
    EXPECT_EQ(Calls(calls.begin() + 3, calls.begin() + 10), sparkles);
}

}  // namespace
}  // namespace menu_background_test
