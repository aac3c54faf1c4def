// The camera, the screen shake, the draw wrappers and the numbers, on the stand-in.
#include "game/stage/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"
#include "game/stage/map_editor.h"
#include "game/stage/stage_map.h"
#include "tests/game/game_fixture.h"

namespace camera_test {
namespace {

using gametest::GameTest;
using Calls = std::vector<std::string>;

class CameraTest : public GameTest {
protected:
    // Every test starts in the stage scene at frame 200, after the look-ahead window (frames below
    // 140). The map is 120 x 120 tiles and the camera sits at the origin with focus mode 0. Shake
    // and clear count are zero, the editor is unlocked, and the heroine, companion and bases are
    // blank, so each case sets only what it checks.
    void SetUp() override {
        GameTest::SetUp();
        StageMap.SizeX = StageMap.SizeY = 120;
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 200;
        StageState.StageCamera.CameraX = StageState.StageCamera.CameraY =
            StageState.StageCamera.CameraTargetX = StageState.StageCamera.CameraTargetY = 0;
        StageState.StageCamera.CameraFocusMode = 0;
        StageState.StageCamera.ShakeAmplitude = 0;
        StageState.Laps.StageClearCounter = 0;
        MapEditor.locked = MapEditor.pointerOutside = 0;
        StagePools.HeroineRecord = ActorRecord{};
        StagePools.CompanionRecord = ActorRecord{};
        for (LiveBase& base : StagePools.LiveBases) base = LiveBase{};
    }
    // Six hundred updates let the easing close any gap these tests make, so the camera ends on its
    // target.
    void Settle(int frames = 600) {
        for (int i = 0; i < frames; ++i) UpdateCamera();
    }
    // She is set to standing, so no air or defeat state changes the target; facing 0 looks right
    // and 1 looks left.
    void PlaceHeroine(float x, float y, int facing) {
        StagePools.HeroineRecord.x = x;
        StagePools.HeroineRecord.y = y;
        StagePools.HeroineRecord.facing = static_cast<std::uint8_t>(facing);
        StagePools.HeroineRecord.state = HeroineStand;
    }
};

TEST_F(CameraTest, TheHeroineSettlesAheadOfHerFacing) {
    struct Case {
        int facing;
        int sceneFrame;
        int clearCounter;
        float fromLeft;
    };
    // 250 - 64 facing right, 250 + 64 facing left; 70 more while the look-ahead holds.
    const Case cases[] = {{0, 200, 0, 186},  {0, 139, 0, 256}, {0, 200, 41, 256},
                          {0, 200, 40, 186}, {1, 200, 0, 314}, {1, 100, 0, 384}};
    // Frame 139 and a clear counter of 41 each turn the look-ahead on (186 + 70 = 256). Frame 200
    // with a counter of exactly 40 leaves it off, and facing left at frame 100 gives 314 + 70 =
    // 384.
    for (const Case& c : cases) {
        FrameLoop.SceneFrame = c.sceneFrame;
        StageState.Laps.StageClearCounter = c.clearCounter;
        PlaceHeroine(2000, 1000, c.facing);
        Settle();
        EXPECT_EQ(StagePools.HeroineRecord.x - StageState.StageCamera.CameraX, c.fromLeft)
            << c.facing << " " << c.sceneFrame;
        // The vertical offset is 280 in every case, whatever the facing or look-ahead.
        EXPECT_EQ(StagePools.HeroineRecord.y - StageState.StageCamera.CameraY, 280.0f);
    }
}

TEST_F(CameraTest, EasingStepsAndSnaps) {
    struct Case {
        float from;
        float after;
    };
    // Target x 10 (heroine at 196 facing right); divisor 16.
    const Case cases[] = {{9.9f, 10}, {0, 0.625f}, {8, 8.25f}, {12, 11.75f}, {10.2f, 10}};
    // One update from each start. A gap of 10 moves a sixteenth (0.625), and a gap of 2 would move
    // 0.125 but moves the least step of 0.25 (8 to 8.25, 12 to 11.75). Gaps of 0.1 and 0.2 snap
    // onto the target.
    for (const Case& c : cases) {
        PlaceHeroine(196, 280, 0);
        StageState.StageCamera.CameraX = c.from;
        StageState.StageCamera.CameraY = 0;
        UpdateCamera();
        EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, c.after) << c.from;
        // Her y of 280 puts the vertical target at 0, where the camera already is.
        EXPECT_EQ(StageState.StageCamera.CameraY, 0.0f);
    }
}

TEST_F(CameraTest, ClampsToTheMap) {
    // A map of one screen never scrolls.
    StageMap.SizeX = 20;
    StageMap.SizeY = 15;
    // The screen is 20 x 15 tiles of 32 px, 640 x 480, so on a map that size the largest position
    // is 0 on both axes.
    PlaceHeroine(600, 460, 0);
    Settle();
    EXPECT_EQ(StageState.StageCamera.CameraX, 0.0f);
    EXPECT_EQ(StageState.StageCamera.CameraY, 0.0f);
    // A smaller map: the largest position is negative and the camera follows it there.
    StageMap.SizeX = 10;
    StageMap.SizeY = 10;
    Settle();
    // Ten tiles of 32 px give 320 - 640 = -320 across and 320 - 480 = -160 down.
    EXPECT_EQ(StageState.StageCamera.CameraX, -320.0f);
    EXPECT_EQ(StageState.StageCamera.CameraY, -160.0f);
    // Near the top-left corner the target stops at 0.
    StageMap.SizeX = StageMap.SizeY = 120;
    // Facing left, the target is 50 - 314 across and 50 - 280 down, both below 0.
    PlaceHeroine(50, 50, 1);
    Settle();
    EXPECT_EQ(StageState.StageCamera.CameraX, 0.0f);
    EXPECT_EQ(StageState.StageCamera.CameraY, 0.0f);
    PlaceHeroine(5000, 5000, 0);
    Settle();
    // On the 120-tile map the largest positions are 3840 - 640 = 3200 across and 3840 - 480 = 3360
    // down.
    EXPECT_EQ(StageState.StageCamera.CameraX, 100 * 32.0f);
    EXPECT_EQ(StageState.StageCamera.CameraY, 105 * 32.0f);
}

TEST_F(CameraTest, DuringDefeatTheTargetHolds) {
    PlaceHeroine(1000, 1000, 0);
    UpdateCamera();
    const float targetX = StageState.StageCamera.CameraTargetX;
    const float targetY = StageState.StageCamera.CameraTargetY;
    const float cameraX = StageState.StageCamera.CameraX;
    // Defeat freezes the target even as she drops 400 px, while the camera still eases one
    // sixteenth of the gap toward the held target.
    StagePools.HeroineRecord.state = HeroineDefeat;
    StagePools.HeroineRecord.y = 1400;
    UpdateCamera();
    EXPECT_EQ(StageState.StageCamera.CameraTargetX, targetX);
    EXPECT_EQ(StageState.StageCamera.CameraTargetY, targetY);
    EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, cameraX + (targetX - cameraX) / 16);
}

TEST_F(CameraTest, FocusModesOneToThree) {
    StagePools.HeroineRecord.x = 1000;
    StagePools.HeroineRecord.y = 1000;
    StagePools.HeroineRecord.baseLink = 7;
    StagePools.CompanionRecord.x = 2000;
    StagePools.CompanionRecord.y = 600;
    StagePools.LiveBases[7].x = 3000;
    StagePools.LiveBases[7].y = 500;
    struct Case {
        int mode;
        float targetX, targetY, divisor;
    };
    // Modes 1 to 3 aim at the heroine, the companion and the base her baseLink names, 250 left of
    // and 240 above each, with no facing term. Mode 1 eases by 12 and modes 2 and 3 by 8; the
    // companion at (2000, 600) gives (1750, 360).
    const Case cases[] = {{1, 750, 760, 12}, {2, 1750, 360, 8}, {3, 2750, 260, 8}};
    for (const Case& c : cases) {
        StageState.StageCamera.CameraFocusMode = static_cast<std::uint16_t>(c.mode);
        StageState.StageCamera.CameraX = StageState.StageCamera.CameraY = 0;
        UpdateCamera();
        EXPECT_EQ(StageState.StageCamera.CameraTargetX, c.targetX) << c.mode;
        EXPECT_EQ(StageState.StageCamera.CameraTargetY, c.targetY) << c.mode;
        EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, c.targetX / c.divisor) << c.mode;
    }
    // With the look-ahead (frame below 140) the target lies 70 further left.
    FrameLoop.SceneFrame = 10;
    StageState.StageCamera.CameraFocusMode = 2;
    UpdateCamera();
    EXPECT_EQ(StageState.StageCamera.CameraTargetX, 1680.0f);
    // A base link outside the table leaves the target.
    StageState.StageCamera.CameraFocusMode = 3;
    // Link 200 lies outside LiveBases, so the target keeps 1680 from the previous update.
    StagePools.HeroineRecord.baseLink = 200;
    UpdateCamera();
    EXPECT_EQ(StageState.StageCamera.CameraTargetX, 1680.0f);
}

TEST_F(CameraTest, TheStageOpensWithAJump) {
    // On frames 0 and 1 the camera jumps straight onto the target. Facing right gives 2000 + 64 -
    // 250, the look-ahead takes 70 more, and 1000 - 280 = 720.
    for (int frame : {0, 1}) {
        FrameLoop.SceneFrame = frame;
        StageState.StageCamera.CameraX = StageState.StageCamera.CameraY = 0;
        PlaceHeroine(2000, 1000, 0);
        UpdateCamera();
        EXPECT_EQ(StageState.StageCamera.CameraX, 2000 + 64 - 250 - 70.0f) << frame;
        EXPECT_EQ(StageState.StageCamera.CameraY, 720.0f) << frame;
    }
    // From frame 2 it eases again: 1744 / 16 from 0.
    FrameLoop.SceneFrame = 2;
    StageState.StageCamera.CameraX = StageState.StageCamera.CameraY = 0;
    UpdateCamera();
    EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, 1744.0f / 16);
    // Only in the stage scene.
    FrameLoop.SceneId = SceneResults;
    FrameLoop.SceneFrame = 0;
    StageState.StageCamera.CameraX = StageState.StageCamera.CameraY = 0;
    UpdateCamera();
    EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, 1744.0f / 16);
}

TEST_F(CameraTest, TheEditorHoldsItsTargetAndSnapsBelowOnePixel) {
    FrameLoop.SceneId = SceneMapEditor;
    StageState.StageCamera.CameraTargetX = 500;
    StageState.StageCamera.CameraTargetY = 300;
    PlaceHeroine(2000, 1000, 0);
    StageState.StageCamera.CameraX = 0;
    StageState.StageCamera.CameraY = 299.1f;
    UpdateCamera();
    EXPECT_EQ(StageState.StageCamera.CameraTargetX, 500.0f);
    EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, 125.0f);  // divisor 4
    EXPECT_EQ(StageState.StageCamera.CameraY, 300.0f);        // 0.9 away: snapped
    // With the pointer outside, the target follows her as 2000 - 250 and 1000 - 280.
    MapEditor.pointerOutside = 1;
    UpdateCamera();
    EXPECT_EQ(StageState.StageCamera.CameraTargetX, 1750.0f);  // no facing or look-ahead term
    EXPECT_EQ(StageState.StageCamera.CameraTargetY, 720.0f);
    // Test play follows as in the stage, with the 0.25 snap.
    MapEditor.locked = 1;
    // The target is 1814 (2000 - 186, no look-ahead at frame 200). In the editor this 0.9 gap
    // would snap, but test play moves only the 0.25 step.
    StageState.StageCamera.CameraX = 1814 - 0.9f;
    UpdateCamera();
    EXPECT_FLOAT_EQ(StageState.StageCamera.CameraX, 1814 - 0.9f + 0.25f);
}

TEST_F(CameraTest, ScreenShakeOffsets) {
    struct Case {
        int amplitude;
        int full;
        int half;
    };
    // Amplitudes of 1 or less, negatives included, give no offset. Above that, the half-rate
    // setting flips the sign for 5 and 6 but not for 3 or 8, so each row pins both settings.
    const Case cases[] = {{0, 0, 0},  {-3, 0, 0}, {1, 0, 0}, {3, -1, -1},
                          {5, -2, 2}, {6, 3, -3}, {8, 4, 4}};
    for (const Case& c : cases) {
        StageState.StageCamera.ShakeAmplitude = c.amplitude;
        SettingsAndProgress.ScreenSettings.halfRate = 0;
        EXPECT_EQ(ScreenShakeOffset(), c.full) << c.amplitude;
        SettingsAndProgress.ScreenSettings.halfRate = 1;
        EXPECT_EQ(ScreenShakeOffset(), c.half) << c.amplitude;
    }
}

// Numbers and wrappers ---------------------------------------------------------------------------

std::string Float(int graph, double x, double y) {
    char text[128];
    std::snprintf(text, sizeof text, "PutGraphFloat(%g,%g,%d,1)", x, y, graph);
    return text;
}
std::string Rotated(int graph, int x, int y, double scale) {
    // This is the logged form of a rotated draw: whole-pixel position, scale, angle 0, the graph,
    // then 1 and 0.
    char text[128];
    std::snprintf(text, sizeof text, "PutGraphRotated(%d,%d,%g,0,%d,1,0)", x, y, scale, graph);
    return text;
}

class NumberTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        // Handles 5000 + k and 6000 + k let a logged call show which sheet and glyph it drew; 5007
        // is the large sheet's glyph 7.
        for (int k = 0; k < kGlyphSheetLargeCount; ++k) TextHandles.GlyphSheetLarge[k] = 5000 + k;
        for (int k = 0; k < kGlyphSheetSmallCount; ++k) TextHandles.GlyphSheetSmall[k] = 6000 + k;
    }
    Calls Number(std::uint32_t value, int pad, int style, int world = 0) {
        // Clears the log first, so only this one DrawNumber call at (100, 50) comes back.
        standin::Reset();
        DrawNumber(100, 50, value, pad, style, world);
        return standin::S().calls;
    }
};

TEST_F(NumberTest, PaddingAndTheLargestValue) {
    // Digits go right to left from x 100, 16 px apart, between a filter switch to 1 and back to 0.
    // Pad 2 gives at least three digits, so 7 draws 7, 0, 0, while 1234 already exceeds it.
    EXPECT_EQ(Number(7, 2, 0),
              (Calls{"ChangeFilterMode(1)", Float(5007, 100, 50), Float(5000, 84, 50),
                     Float(5000, 68, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(1234, 2, 0),
              (Calls{"ChangeFilterMode(1)", Float(5004, 100, 50), Float(5003, 84, 50),
                     Float(5002, 68, 50), Float(5001, 52, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(0, 0, 0),
              (Calls{"ChangeFilterMode(1)", Float(5000, 100, 50), "ChangeFilterMode(0)"}));
    // Values past nine digits draw as nine nines: 4,000,000,000 gives glyph 9 nine times.
    Calls largest = {"ChangeFilterMode(1)"};
    for (int i = 0; i < 9; ++i) largest.push_back(Float(5009, 100 - 16 * i, 50));
    largest.push_back("ChangeFilterMode(0)");
    EXPECT_EQ(Number(4000000000u, 0, 0), largest);
}

TEST_F(NumberTest, EachStylesSheetPlacementScaleAndStep) {
    // Style 1 uses the small sheet with a 9 px step. Styles 2, 5 and 6 draw rotated at 0.75, 0.5
    // and 1, with steps of 11, 8 and 16.
    EXPECT_EQ(Number(12, 0, 1), (Calls{"ChangeFilterMode(1)", Float(6002, 100, 50),
                                       Float(6001, 91, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(12, 0, 2), (Calls{"ChangeFilterMode(1)", Rotated(5002, 100, 50, 0.75),
                                       Rotated(5001, 89, 50, 0.75), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(12, 0, 5), (Calls{"ChangeFilterMode(1)", Rotated(5002, 100, 50, 0.5),
                                       Rotated(5001, 92, 50, 0.5), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(12, 0, 6), (Calls{"ChangeFilterMode(1)", Rotated(5002, 100, 50, 1),
                                       Rotated(5001, 84, 50, 1), "ChangeFilterMode(0)"}));
    // Style 3 pulses with 8 x SceneFrame: 1.2 at 0, 1.0 at 8, 1.4 at 24; filter 0 per glyph.
    struct Pulse {
        int frame;
        double scale;
    };
    // Frame 32 gives 8 x 32 = 256, which comes round to the frame-0 scale again; style 3 steps 12
    // px.
    for (const Pulse& p : {Pulse{0, 1.2}, Pulse{8, 1.0}, Pulse{24, 1.4}, Pulse{32, 1.2}}) {
        FrameLoop.SceneFrame = p.frame;
        EXPECT_EQ(Number(12, 0, 3), (Calls{"ChangeFilterMode(1)", "ChangeFilterMode(0)",
                                           Rotated(5002, 100, 50, p.scale), "ChangeFilterMode(0)",
                                           Rotated(5001, 88, 50, p.scale), "ChangeFilterMode(0)"}))
            << p.frame;
    }
}

TEST_F(NumberTest, StyleFourDrawsOneLetterOrNothing) {
    const Calls none = {"ChangeFilterMode(1)", "ChangeFilterMode(0)"};
    // Style 4 maps 0 to glyph 26 and 51 to glyph 77 and ignores the pad. It draws no glyph from 52
    // up to the largest value.
    EXPECT_EQ(Number(0, 3, 4),
              (Calls{"ChangeFilterMode(1)", Float(5026, 100, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(51, 0, 4),
              (Calls{"ChangeFilterMode(1)", Float(5077, 100, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(52, 0, 4), none);
    EXPECT_EQ(Number(4294967295u, 0, 4), none);
    // Style 7 logs nothing, not even the filter switches.
    EXPECT_EQ(Number(7, 0, 7), Calls{});
}

TEST_F(NumberTest, WorldPlacementSubtractsTheCamera) {
    StageState.StageCamera.CameraX = 100.5f;
    StageState.StageCamera.CameraY = 20.25f;
    // 100 - 100.5 = -0.5 and 50 - 20.25 = 29.75 pass through unrounded for the float placement.
    EXPECT_EQ(Number(5, 0, 0, 1),
              (Calls{"ChangeFilterMode(1)", Float(5005, -0.5, 29.75), "ChangeFilterMode(0)"}));
    // Rotated styles truncate after the subtraction.
    EXPECT_EQ(Number(5, 0, 2, 1),
              (Calls{"ChangeFilterMode(1)", Rotated(5005, 0, 29, 0.75), "ChangeFilterMode(0)"}));
    // Any world flag but exactly 1 means screen coordinates.
    EXPECT_EQ(Number(5, 0, 0, 2),
              (Calls{"ChangeFilterMode(1)", Float(5005, 100, 50), "ChangeFilterMode(0)"}));
}

TEST_F(NumberTest, WrappersInWorldAndScreenCoordinates) {
    StageState.StageCamera.CameraX = 10.5f;
    StageState.StageCamera.CameraY = -3.5f;
    standin::Reset();
    // World-placed calls shift by the camera and then truncate: 20 - 10.5 = 9.5 becomes 9, 30 +
    // 3.5 = 33.5 becomes 33, and 20.9 - 10.5 = 10.4 becomes 10.
    DrawBoxAt(20, 30, 40, 50, 7, 1, 1);
    DrawBoxAt(20, 30, 40, 50, 7, 0, 0);
    DrawCircleAt(20, 30, 5, 7, 1, 1);
    DrawPrimitiveAt(20.9f, 30.9f, 50.0, 11, 1);
    // Unshifted, 20.9 and 30.9 still truncate to 20 and 30.
    DrawPrimitiveAt(20.9f, 30.9f, 50.0, 11, 0);
    // -5.5 - 10.5 = -16, and 0 + 3.5 = 3.5 truncates to 3.
    DrawRotatedGraphAt(-5.5f, 0, 2.0, 0.5, 12, 1, 1, 1);
    EXPECT_EQ(standin::S().calls,
              (Calls{"PaintBox(9,33,29,53,7,1)", "PaintBox(20,30,40,50,7,0)",
                     "PaintCircle(9,33,5,7,1)", "PutGraphPieGauge(10,34,50,11)",
                     "PutGraphPieGauge(20,30,50,11)", "PutGraphRotated(-16,3,2,0.5,12,1,1)"}));
}

TEST_F(NumberTest, ParallaxFollowsTheCameraOverTheScrollingRange) {
    standin::S().graphWidth = 1280;
    standin::S().graphHeight = 960;
    Assets.StageBackground = 33;
    StageMap.SizeX = 60;  // range 1280
    StageMap.SizeY = 15;  // no range: that axis stays at 0
    StageState.StageCamera.CameraX = 640;
    StageState.StageCamera.CameraY = 200;
    standin::Reset();
    standin::S().graphWidth = 1280;
    standin::S().graphHeight = 960;
    // Camera 640 is halfway along the 1280 range, so the 1280-wide graph sits halfway along its
    // 640 px overhang, at -320. Only this world-placed call queries a size, and it queries the
    // stage background 33, not the drawn 44.
    DrawParallaxGraph(0, 0, 44, 1, 1);
    DrawParallaxGraph(12, 34, 44, 1, 0);
    EXPECT_EQ(standin::S().calls,
              (Calls{"QueryGraphSize(33)", Float(44, -320, 0), Float(44, 12, 34)}));
}

}  // namespace
}  // namespace camera_test
