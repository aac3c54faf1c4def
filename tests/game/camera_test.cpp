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
    void SetUp() override {
        GameTest::SetUp();
        SizeX = SizeY = 120;
        SceneId = SceneStage;
        SceneFrame = 200;
        CameraX = CameraY = CameraTargetX = CameraTargetY = 0;
        CameraFocusMode = 0;
        ShakeAmplitude = 0;
        StageClearCounter = 0;
        EditorTestPlay = EditorPointerOutside = 0;
        HeroineRecord = ActorRecord{};
        CompanionRecord = ActorRecord{};
        for (LiveBase& base : LiveBases) base = LiveBase{};
    }
    void Settle(int frames = 600) {
        for (int i = 0; i < frames; ++i) UpdateCamera();
    }
    void PlaceHeroine(float x, float y, int facing) {
        HeroineRecord.x = x;
        HeroineRecord.y = y;
        HeroineRecord.facing = static_cast<std::uint8_t>(facing);
        HeroineRecord.state = HeroineStand;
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
    for (const Case& c : cases) {
        SceneFrame = c.sceneFrame;
        StageClearCounter = c.clearCounter;
        PlaceHeroine(2000, 1000, c.facing);
        Settle();
        EXPECT_EQ(HeroineRecord.x - CameraX, c.fromLeft) << c.facing << " " << c.sceneFrame;
        EXPECT_EQ(HeroineRecord.y - CameraY, 280.0f);
    }
}

TEST_F(CameraTest, EasingStepsAndSnaps) {
    struct Case {
        float from;
        float after;
    };
    // Target x 10 (heroine at 196 facing right); divisor 16.
    const Case cases[] = {{9.9f, 10}, {0, 0.625f}, {8, 8.25f}, {12, 11.75f}, {10.2f, 10}};
    for (const Case& c : cases) {
        PlaceHeroine(196, 280, 0);
        CameraX = c.from;
        CameraY = 0;
        UpdateCamera();
        EXPECT_FLOAT_EQ(CameraX, c.after) << c.from;
        EXPECT_EQ(CameraY, 0.0f);
    }
}

TEST_F(CameraTest, ClampsToTheMap) {
    // A map of one screen never scrolls.
    SizeX = 20;
    SizeY = 15;
    PlaceHeroine(600, 460, 0);
    Settle();
    EXPECT_EQ(CameraX, 0.0f);
    EXPECT_EQ(CameraY, 0.0f);
    // A smaller map: the largest position is negative and the camera follows it there.
    SizeX = 10;
    SizeY = 10;
    Settle();
    EXPECT_EQ(CameraX, -320.0f);
    EXPECT_EQ(CameraY, -160.0f);
    // Near the top-left corner the target stops at 0.
    SizeX = SizeY = 120;
    PlaceHeroine(50, 50, 1);
    Settle();
    EXPECT_EQ(CameraX, 0.0f);
    EXPECT_EQ(CameraY, 0.0f);
    PlaceHeroine(5000, 5000, 0);
    Settle();
    EXPECT_EQ(CameraX, 100 * 32.0f);
    EXPECT_EQ(CameraY, 105 * 32.0f);
}

TEST_F(CameraTest, DuringDefeatTheTargetHolds) {
    PlaceHeroine(1000, 1000, 0);
    UpdateCamera();
    const float targetX = CameraTargetX;
    const float targetY = CameraTargetY;
    const float cameraX = CameraX;
    HeroineRecord.state = HeroineDefeat;
    HeroineRecord.y = 1400;
    UpdateCamera();
    EXPECT_EQ(CameraTargetX, targetX);
    EXPECT_EQ(CameraTargetY, targetY);
    EXPECT_FLOAT_EQ(CameraX, cameraX + (targetX - cameraX) / 16);
}

TEST_F(CameraTest, FocusModesOneToThree) {
    HeroineRecord.x = 1000;
    HeroineRecord.y = 1000;
    HeroineRecord.baseLink = 7;
    CompanionRecord.x = 2000;
    CompanionRecord.y = 600;
    LiveBases[7].x = 3000;
    LiveBases[7].y = 500;
    struct Case {
        int mode;
        float targetX, targetY, divisor;
    };
    const Case cases[] = {{1, 750, 760, 12}, {2, 1750, 360, 8}, {3, 2750, 260, 8}};
    for (const Case& c : cases) {
        CameraFocusMode = static_cast<std::uint16_t>(c.mode);
        CameraX = CameraY = 0;
        UpdateCamera();
        EXPECT_EQ(CameraTargetX, c.targetX) << c.mode;
        EXPECT_EQ(CameraTargetY, c.targetY) << c.mode;
        EXPECT_FLOAT_EQ(CameraX, c.targetX / c.divisor) << c.mode;
    }
    // With the look-ahead (frame below 140) the target lies 70 further left.
    SceneFrame = 10;
    CameraFocusMode = 2;
    UpdateCamera();
    EXPECT_EQ(CameraTargetX, 1680.0f);
    // A base link outside the table leaves the target.
    CameraFocusMode = 3;
    HeroineRecord.baseLink = 200;
    UpdateCamera();
    EXPECT_EQ(CameraTargetX, 1680.0f);
}

TEST_F(CameraTest, TheStageOpensWithAJump) {
    for (int frame : {0, 1}) {
        SceneFrame = frame;
        CameraX = CameraY = 0;
        PlaceHeroine(2000, 1000, 0);
        UpdateCamera();
        EXPECT_EQ(CameraX, 2000 + 64 - 250 - 70.0f) << frame;
        EXPECT_EQ(CameraY, 720.0f) << frame;
    }
    SceneFrame = 2;
    CameraX = CameraY = 0;
    UpdateCamera();
    EXPECT_FLOAT_EQ(CameraX, 1744.0f / 16);
    // Only in the stage scene.
    SceneId = SceneResults;
    SceneFrame = 0;
    CameraX = CameraY = 0;
    UpdateCamera();
    EXPECT_FLOAT_EQ(CameraX, 1744.0f / 16);
}

TEST_F(CameraTest, TheEditorHoldsItsTargetAndSnapsBelowOnePixel) {
    SceneId = SceneMapEditor;
    CameraTargetX = 500;
    CameraTargetY = 300;
    PlaceHeroine(2000, 1000, 0);
    CameraX = 0;
    CameraY = 299.1f;
    UpdateCamera();
    EXPECT_EQ(CameraTargetX, 500.0f);
    EXPECT_FLOAT_EQ(CameraX, 125.0f);  // divisor 4
    EXPECT_EQ(CameraY, 300.0f);        // 0.9 away: snapped
    EditorPointerOutside = 1;
    UpdateCamera();
    EXPECT_EQ(CameraTargetX, 1750.0f);  // no facing or look-ahead term
    EXPECT_EQ(CameraTargetY, 720.0f);
    // Test play follows as in the stage, with the 0.25 snap.
    EditorTestPlay = 1;
    CameraX = 1814 - 0.9f;
    UpdateCamera();
    EXPECT_FLOAT_EQ(CameraX, 1814 - 0.9f + 0.25f);
}

TEST_F(CameraTest, ScreenShakeOffsets) {
    struct Case {
        int amplitude;
        int full;
        int half;
    };
    const Case cases[] = {{0, 0, 0},  {-3, 0, 0}, {1, 0, 0}, {3, -1, -1},
                          {5, -2, 2}, {6, 3, -3}, {8, 4, 4}};
    for (const Case& c : cases) {
        ShakeAmplitude = c.amplitude;
        ScreenSettings.halfRate = 0;
        EXPECT_EQ(ScreenShakeOffset(), c.full) << c.amplitude;
        ScreenSettings.halfRate = 1;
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
    char text[128];
    std::snprintf(text, sizeof text, "PutGraphRotated(%d,%d,%g,0,%d,1,0)", x, y, scale, graph);
    return text;
}

class NumberTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        for (int k = 0; k < kGlyphSheetLargeCount; ++k) GlyphSheetLarge[k] = 5000 + k;
        for (int k = 0; k < kGlyphSheetSmallCount; ++k) GlyphSheetSmall[k] = 6000 + k;
    }
    Calls Number(std::uint32_t value, int pad, int style, int world = 0) {
        standin::Reset();
        DrawNumber(100, 50, value, pad, style, world);
        return standin::S().calls;
    }
};

TEST_F(NumberTest, PaddingAndTheLargestValue) {
    EXPECT_EQ(Number(7, 2, 0),
              (Calls{"ChangeFilterMode(1)", Float(5007, 100, 50), Float(5000, 84, 50),
                     Float(5000, 68, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(1234, 2, 0),
              (Calls{"ChangeFilterMode(1)", Float(5004, 100, 50), Float(5003, 84, 50),
                     Float(5002, 68, 50), Float(5001, 52, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(0, 0, 0),
              (Calls{"ChangeFilterMode(1)", Float(5000, 100, 50), "ChangeFilterMode(0)"}));
    Calls largest = {"ChangeFilterMode(1)"};
    for (int i = 0; i < 9; ++i) largest.push_back(Float(5009, 100 - 16 * i, 50));
    largest.push_back("ChangeFilterMode(0)");
    EXPECT_EQ(Number(4000000000u, 0, 0), largest);
}

TEST_F(NumberTest, EachStylesSheetPlacementScaleAndStep) {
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
    for (const Pulse& p : {Pulse{0, 1.2}, Pulse{8, 1.0}, Pulse{24, 1.4}, Pulse{32, 1.2}}) {
        SceneFrame = p.frame;
        EXPECT_EQ(Number(12, 0, 3), (Calls{"ChangeFilterMode(1)", "ChangeFilterMode(0)",
                                           Rotated(5002, 100, 50, p.scale), "ChangeFilterMode(0)",
                                           Rotated(5001, 88, 50, p.scale), "ChangeFilterMode(0)"}))
            << p.frame;
    }
}

TEST_F(NumberTest, StyleFourDrawsOneLetterOrNothing) {
    const Calls none = {"ChangeFilterMode(1)", "ChangeFilterMode(0)"};
    EXPECT_EQ(Number(0, 3, 4),
              (Calls{"ChangeFilterMode(1)", Float(5026, 100, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(51, 0, 4),
              (Calls{"ChangeFilterMode(1)", Float(5077, 100, 50), "ChangeFilterMode(0)"}));
    EXPECT_EQ(Number(52, 0, 4), none);
    EXPECT_EQ(Number(4294967295u, 0, 4), none);
    EXPECT_EQ(Number(7, 0, 7), Calls{});
}

TEST_F(NumberTest, WorldPlacementSubtractsTheCamera) {
    CameraX = 100.5f;
    CameraY = 20.25f;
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
    CameraX = 10.5f;
    CameraY = -3.5f;
    standin::Reset();
    DrawBoxAt(20, 30, 40, 50, 7, 1, 1);
    DrawBoxAt(20, 30, 40, 50, 7, 0, 0);
    DrawCircleAt(20, 30, 5, 7, 1, 1);
    DrawPrimitiveAt(20.9f, 30.9f, 50.0, 11, 1);
    DrawPrimitiveAt(20.9f, 30.9f, 50.0, 11, 0);
    DrawRotatedGraphAt(-5.5f, 0, 2.0, 0.5, 12, 1, 1, 1);
    EXPECT_EQ(standin::S().calls,
              (Calls{"PaintBox(9,33,29,53,7,1)", "PaintBox(20,30,40,50,7,0)",
                     "PaintCircle(9,33,5,7,1)", "PutGraphPieGauge(10,34,50,11)",
                     "PutGraphPieGauge(20,30,50,11)", "PutGraphRotated(-16,3,2,0.5,12,1,1)"}));
}

TEST_F(NumberTest, ParallaxFollowsTheCameraOverTheScrollingRange) {
    standin::S().graphWidth = 1280;
    standin::S().graphHeight = 960;
    StageBackground = 33;
    SizeX = 60;  // range 1280
    SizeY = 15;  // no range: that axis stays at 0
    CameraX = 640;
    CameraY = 200;
    standin::Reset();
    standin::S().graphWidth = 1280;
    standin::S().graphHeight = 960;
    DrawParallaxGraph(0, 0, 44, 1, 1);
    DrawParallaxGraph(12, 34, 44, 1, 0);
    EXPECT_EQ(standin::S().calls,
              (Calls{"QueryGraphSize(33)", Float(44, -320, 0), Float(44, 12, 34)}));
}

}  // namespace
}  // namespace camera_test
