// The opening logo, failed-stage and ending scenes, run frame by frame on the stand-in as the
// frame loop runs them (handler, then SceneFrame + 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/assets.h"
#include "game/scene_handlers.h"
#include "tests/game/game_fixture.h"

namespace small_scenes_test {
namespace {

using gametest::GameTest;
using standin::CallsOf;
using standin::S;

// The names Frame keeps from the recorder's log, in call order. Other calls, such as the
// ChangeTransColor of an asset reload, are left out of the list it returns, so each expected
// vector lists only fills, graphs, blend changes and sounds.
const std::vector<std::string> kDrawNames = {"PaintBox",        "PutGraph",
                                             "PutGraphRotated", "ChangeBlendMode",
                                             "PlaySoundHandle", "LoadTwoPartSoundHandle"};

// Fixture for the three scenes. It sets the two text colours the scenes paint with and gives each
// of the first 12 frames of the six sheets they draw its own handle, row × 100 + k, so a handle in
// an expected call gives its row and frame.
class SmallScenesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Opaque black and white as 32-bit colours; kBlack and kWhite below spell them in decimal,
        // as the recorder prints them.
        TextHandles.ColorBlack = 0xFF000000u;
        TextHandles.ColorWhite = 0xFFFFFFFFu;
        // Distinct frames for the sheets these scenes draw.
        const int rows[] = {AssetCLogo, AssetCLogo2, AssetEd, AssetXx, AssetXx2, AssetXx3};
        for (int row : rows) {
            for (int k = 0; k < 12; ++k) Assets.AssetGraphs[row][k] = row * 100 + k;
        }
        // A handle that appears nowhere else here, so the ending test can spot its music as
        // PlaySoundHandle(77,1,1).
        Assets.BgmHandle = 77;
    }
    // One pass of the scene: the hold counter of decide as given, the handler, the loop's step.
    std::vector<std::string> Frame(void (*handler)(), int decideHold = 0) {
        standin::Reset();
        Input.HoldButton[0][0] = decideHold;
        handler();
        std::vector<std::string> calls = standin::CallsNamed(kDrawNames);
        FrameLoop.SceneFrame += 1;
        return calls;
    }
    // Sets SceneFrame to f before the pass, so a case can test any frame without playing the ones
    // before it.
    std::vector<std::string> FrameAt(void (*handler)(), int f, int decideHold = 0) {
        FrameLoop.SceneFrame = f;
        return Frame(handler, decideHold);
    }
};

// The text the recorder logs for one ChangeBlendMode call. Blend(0, 255) is the reset each scene
// issues after its blended drawing.
std::string Blend(int mode, int parameter) {
    return "ChangeBlendMode(" + std::to_string(mode) + "," + std::to_string(parameter) + ")";
}
// The text of one PutGraphRotated call at (x, y), with the fixed arguments these scenes pass
// around the graph handle.
std::string Centred(int x, int y, int graph) {
    return "PutGraphRotated(" + std::to_string(x) + "," + std::to_string(y) + ",1,0," +
           std::to_string(graph) + ",1,0)";
}
// A full 640 by 480 fill in the black set in SetUp, written as the recorder prints it.
const std::string kBlack = "PaintBox(0,0,640,480,4278190080,1)";
const std::string kWhite = "PaintBox(0,0,640,480,4294967295,1)";

TEST_F(SmallScenesTest, LogoFadesInAndOutOnBlack) {
    struct Case {
        int f, alpha;
    };
    // 4f - 20 below 350, 1655 - 4f from 350; the blend call clamps.
    const Case cases[] = {{0, -20},   {5, 0},    {69, 256},  {200, 780},
                          {350, 255}, {414, -1}, {449, -141}};
    // Each case expects the same five calls: black fill, blend, the two centred pictures, then the
    // reset. Only the blend value differs. At 69 it is 4 × 69 − 20 = 256, and at 414 it is 1655 −
    // 4 × 414 = −1.
    for (const Case& c : cases) {
        const std::vector<std::string> expected = {kBlack, Blend(1, c.alpha),
                                                   Centred(320, 260, 3100), Centred(320, 225, 3000),
                                                   Blend(0, 255)};
        EXPECT_EQ(FrameAt(OpeningLogoFrame, c.f), expected) << c.f;
        // None of these frames hands the scene over, 449 included.
        EXPECT_EQ(FrameLoop.SceneId, SceneOpeningLogo);
    }
}

TEST_F(SmallScenesTest, LogoSkipsOnlyBetween21And349AndHandsOverAt450) {
    // A fresh press at 20 is ignored, so the pass ends at 21 through the loop's step alone.
    FrameAt(OpeningLogoFrame, 20, 1);
    EXPECT_EQ(FrameLoop.SceneFrame, 21);
    FrameAt(OpeningLogoFrame, 21, 2);  // held, not fresh
    EXPECT_EQ(FrameLoop.SceneFrame, 22);
    // The same fresh press one frame later skips: the handler sets 350 and the step makes it 351.
    FrameAt(OpeningLogoFrame, 21, 1);
    EXPECT_EQ(FrameLoop.SceneFrame, 351);
    // At 350 the press is outside the skip window. The result is also 351, but here it comes from
    // the plain step.
    FrameAt(OpeningLogoFrame, 350, 1);
    EXPECT_EQ(FrameLoop.SceneFrame, 351);
    // Frame 449 still belongs to the logo and asks for no transition capture.
    FrameAt(OpeningLogoFrame, 449);
    EXPECT_EQ(FrameLoop.SceneId, SceneOpeningLogo);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 0);
    // The pass at 450 switches to the title, resets SceneFrame and requests the transition
    // capture.
    Frame(OpeningLogoFrame);
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);  // 0, then the loop's step
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);

    // From the skip at 21 the title follows 100 frames later.
    FrameLoop.SceneId = SceneOpeningLogo;
    // Rewinds into the skip window to count the passes from a skip to the title.
    FrameLoop.SceneFrame = 21;
    Frame(OpeningLogoFrame, 1);
    int passes = 1;
    // Pass 1 is the skip to 351. The passes at 351 to 449 add 99 more, and the pass at 450 hands
    // over, giving 101. The cap of 1000 ends the loop if the hand-over never comes.
    while (FrameLoop.SceneId == SceneOpeningLogo && passes < 1000) {
        Frame(OpeningLogoFrame);
        ++passes;
    }
    EXPECT_EQ(passes, 101);
}

TEST_F(SmallScenesTest, FailedStageWaitsForAFreshPressThenFadesToTheTitle) {
    // While waiting, each pass draws a black fill and the failure picture, handle 11700, which is
    // frame 0 of its row.
    const std::vector<std::string> waiting = {kBlack, "PutGraph(0,0,11700,1)"};
    FrameLoop.SceneId = SceneStageFailed;
    FrameLoop.SceneFrame = 0;
    // With decide held but not fresh (5), the scene keeps waiting. SceneFrame is 1 after three
    // passes because the handler puts it back to 0 each time before the loop's step.
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(Frame(StageFailedFrame, 5), waiting);
    EXPECT_EQ(FrameLoop.SceneFrame, 1);
    // The press frame still shows the picture fully.
    EXPECT_EQ(Frame(StageFailedFrame, 1), waiting);
    // A fresh press moves the scene to 10, where the fade begins, so the step shows 11.
    EXPECT_EQ(FrameLoop.SceneFrame, 11);

    struct Case {
        int f;
        std::vector<std::string> calls;
    };
    // (70 - f) x 255 / 60 from 10 to 69, black from 70 to 99.
    const Case cases[] = {
        {10, {kBlack, Blend(1, 255), "PutGraph(0,0,11700,1)", Blend(0, 255)}},
        {40, {kBlack, Blend(1, 127), "PutGraph(0,0,11700,1)", Blend(0, 255)}},
        {69, {kBlack, Blend(1, 4), "PutGraph(0,0,11700,1)", Blend(0, 255)}},
        {70, {kBlack}},
        {99, {kBlack}},
    };
    // Worked: at 40, (70 − 40) × 255 / 60 = 127.5, truncated to 127. At 69 the value is 4.25, so
    // 4. From 70 on, the picture is not drawn at all.
    for (const Case& c : cases) EXPECT_EQ(FrameAt(StageFailedFrame, c.f), c.calls) << c.f;
    // Up to frame 99 the scene is still the failed stage.
    EXPECT_EQ(FrameLoop.SceneId, SceneStageFailed);

    // The hand-over frame is run by hand, without Frame, so SceneFrame shows the handler's own 0
    // with no loop step added.
    FrameLoop.SceneFrame = 100;
    standin::Reset();
    StageFailedFrame();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(FrameLoop.SceneFrame, 0);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);
    EXPECT_EQ(standin::CountOf("ChangeTransColor"), 1);  // the assets were reloaded
    // No picture is drawn on the pass that leaves the scene.
    EXPECT_EQ(standin::CountOf("PutGraph"), 0);
}

TEST_F(SmallScenesTest, EndingMusicStartsOnlyWhenFrameOneIsSeen) {
    FrameLoop.SceneId = SceneEnding;
    FrameLoop.SceneFrame = 0;
    // The pass at 0 plays nothing; its step brings SceneFrame to 1.
    Frame(EndingFrame);
    EXPECT_EQ(CallsOf("PlaySoundHandle"), std::vector<std::string>{});
    // Only the pass run at frame 1 starts the music. CallsOf reads the recorder, which Frame
    // cleared at its start, so it sees this pass alone.
    Frame(EndingFrame);
    EXPECT_EQ(CallsOf("PlaySoundHandle"), std::vector<std::string>{"PlaySoundHandle(77,1,1)"});

    // Decide held from the start skips frame 1.
    FrameLoop.SceneFrame = 0;
    // With decide held, the handler adds 3 on top of the loop's step, taking 0 to 4. Frame 1 is
    // never run, so no music starts.
    Frame(EndingFrame, 1);
    EXPECT_EQ(FrameLoop.SceneFrame, 4);
    // Still held (2): the frame goes from 4 to 8, and still no music plays.
    Frame(EndingFrame, 2);
    EXPECT_EQ(CallsOf("PlaySoundHandle"), std::vector<std::string>{});
    EXPECT_EQ(FrameLoop.SceneFrame, 8);
    Frame(EndingFrame, 0);  // released: normal speed at once
    EXPECT_EQ(FrameLoop.SceneFrame, 9);
}

TEST_F(SmallScenesTest, EndingWithDecideHeldEndsInAThousandPasses) {
    FrameLoop.SceneId = SceneEnding;
    FrameLoop.SceneFrame = 0;
    int passes = 0;
    while (FrameLoop.SceneId == SceneEnding && passes < 5000) {
        // The hold count grows each pass (1, 2, 3 and so on), so decide stays held throughout and
        // the scene moves four frames a pass.
        Frame(EndingFrame, passes + 1);
        ++passes;
    }
    // Four frames a pass: the pass starting at 4000 ends it.
    EXPECT_EQ(passes, 1001);
    // The hand-over resets SceneFrame to 0, and the loop's step adds 1.
    EXPECT_EQ(FrameLoop.SceneFrame, 1);
    EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);

    // Starts again from 0 with decide never held, so the scene moves one frame a pass.
    FrameLoop.SceneId = SceneEnding;
    FrameLoop.SceneFrame = 0;
    passes = 0;
    while (FrameLoop.SceneId == SceneEnding && passes < 5000) {
        Frame(EndingFrame);
        ++passes;
    }
    // Frames 0 to 3999 take 4000 passes, and the pass at 4000 ends the scene, so there are 4001 in
    // all.
    EXPECT_EQ(passes, 4001);
}

TEST_F(SmallScenesTest, EndingPicturesAndCreditsAtTheirEdges) {
    // The backdrop is frame 0 of row 118 and is drawn on every frame; xx2 and xx3 are the first
    // frames of rows 119 and 120.
    const std::string xx = "PutGraph(0,0,11800,1)";
    const int xx2 = 11900;
    const int xx3 = 12000;
    struct Case {
        int f;
        std::vector<std::string> calls;
    };
    // Worked edges: the white veil fades over 0 to 59, reaching 4.25 → 4 at 59. The first picture
    // fades in from 151, with (165 − 151) × 255 / 16 = 223 at 165, and stands from 166. It fades
    // out from 484 (15 × 255 / 16 = 239) to 0 at 499 and is gone at 500. The next frame of its row
    // starts fading in at 501.
    const Case cases[] = {
        {0, {kBlack, xx, Blend(1, 255), kWhite, Blend(0, 255)}},
        {59, {kBlack, xx, Blend(1, 4), kWhite, Blend(0, 255)}},
        {60, {kBlack, xx}},
        {150, {kBlack, xx}},
        {151, {kBlack, xx, Blend(1, 0), Centred(320, 200, xx2), Blend(0, 255)}},
        {165, {kBlack, xx, Blend(1, 223), Centred(320, 200, xx2), Blend(0, 255)}},
        {166, {kBlack, xx, Centred(320, 200, xx2)}},
        {483, {kBlack, xx, Centred(320, 200, xx2)}},
        {484, {kBlack, xx, Blend(1, 239), Centred(320, 200, xx2), Blend(0, 255)}},
        {499, {kBlack, xx, Blend(1, 0), Centred(320, 200, xx2), Blend(0, 255)}},
        {500, {kBlack, xx}},
        {501, {kBlack, xx, Blend(1, 0), Centred(320, 200, xx2 + 1), Blend(0, 255)}},
        {950, {kBlack, xx}},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameAt(EndingFrame, c.f), c.calls) << c.f;

    // From 951 every credit line not yet gone is drawn, sliding in from the right.
    std::vector<std::string> at951 = {kBlack, xx, Blend(1, 0), Centred(320, 200, xx2 + 2),
                                      Blend(0, 255)};
    for (int k = 0; k < 12; ++k) {
        const int s = 966 + 240 * k;
        at951.push_back(Blend(1, (951 - s + 16) * 255 / 16));
        at951.push_back(Centred((s - 951) * (s - 951) + 220, 450, xx3 + k));
        at951.push_back(Blend(0, 255));
    }
    EXPECT_EQ(FrameAt(EndingFrame, 951), at951);

    const std::vector<std::string> line0At1190 = {Blend(1, 255), Centred(220, 450, xx3),
                                                  Blend(0, 255)};
    std::vector<std::string> calls = FrameAt(EndingFrame, 1190);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.begin() + 6), line0At1190);
    calls = FrameAt(EndingFrame, 1189);
    EXPECT_EQ(calls[3], Centred(220, 450, xx3));
    calls = FrameAt(EndingFrame, 1206);
    EXPECT_EQ(calls[3], Blend(1, 0));
    EXPECT_EQ(calls[4], Centred(220, 450, xx3));
    calls = FrameAt(EndingFrame, 1207);
    // Line 0 is gone; line 1 (start 1206) stands at 220.
    EXPECT_EQ(calls[3], Centred(220, 450, xx3 + 1));

    // The last line (start 3606) is gone after 3846; the fade to white runs from 3881.
    calls = FrameAt(EndingFrame, 3846);
    // The last line, k = 11, likewise reaches 0 at 3606 + 240.
    EXPECT_EQ(calls[3], Blend(1, 0));
    EXPECT_EQ(calls[4], Centred(220, 450, xx3 + 11));
    const std::vector<std::string> at3881 = {kBlack,      xx,     Centred(320, 200, xx2 + 2),
                                             Blend(1, 2), kWhite, Blend(0, 255)};
    // At 3881 the standing picture is drawn without a blend change, and the white veil starts at
    // strength 2.
    EXPECT_EQ(FrameAt(EndingFrame, 3881), at3881);
}

}  // namespace
}  // namespace small_scenes_test
