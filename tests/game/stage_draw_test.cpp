// The stage's drawing, traced through its seam: each row the layers draw (sheet row and frame,
// place, scale, angle, mirror, blend, strength, bright colour) against rows worked out here
// from the stage's drawing rules.
#include "game/stage/stage_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/stage/stage_start.h"
#include "tests/game/stage_fixture.h"

namespace stage_draw_test {
namespace {

using gametest::StageTest;
using gametest::Zero;

// Close to 2π / 256, so a byte of 256 makes a full turn; expected angles are written as a byte
// times this step.
constexpr double kStep = 0.0245436875;  // radians per angle byte

// Sets the stage scene at frame 200, with no invocation, grace, carrying, clear or live field
// creature, lap timer 500 and stage 0. It then resets stagedraw's state and points its Trace at
// rows_, so each draw call made during a test appends one DrawTraceRow in call order.
class StageDrawTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 200;
        FrameLoop.GlobalFrame = 0;
        StageState.HeroineSide.InvocationFrames = StageState.HeroineSide.GraceFrames =
            StageState.HeroineSide.CarryMode = 0;
        StageState.Laps.StageClearCounter = 0;
        StageState.Laps.LapTimer = 500;
        FrameLoop.StageIndex = 0;
        StageState.ActorSide.FieldCreatureLive = 0;
        stagedraw::ResetState();
        stagedraw::Trace = &rows_;
    }
    void TearDown() override {
        // Trace is cleared before rows_ goes away with the fixture, so no later drawing writes
        // into it.
        stagedraw::Trace = nullptr;
        StageTest::TearDown();
    }
    // Returns the traced rows drawn from one sheet row, in draw order.
    std::vector<DrawTraceRow> Of(int sheet) const {
        std::vector<DrawTraceRow> out;
        for (const DrawTraceRow& r : rows_) {
            if (r.row == sheet) out.push_back(r);
        }
        return out;
    }
    // Returns the traced rows of one call kind, in draw order.
    std::vector<DrawTraceRow> Calls(DrawCall call) const {
        std::vector<DrawTraceRow> out;
        for (const DrawTraceRow& r : rows_) {
            if (r.call == call) out.push_back(r);
        }
        return out;
    }
    // Builds a zeroed record with kind, place and state. State defaults to 1, which these tests
    // use as a live record.
    static ActorRecord Live(int kind, float x, float y, int state = 1) {
        ActorRecord r{};
        r.kind = static_cast<std::uint8_t>(kind);
        r.x = x;
        r.y = y;
        r.state = static_cast<std::uint8_t>(state);
        return r;
    }

    // Filled by stagedraw through Trace; tests clear it between cases.
    std::vector<DrawTraceRow> rows_;
};

// ---- culling ----

TEST_F(StageDrawTest, ActorsAreCulledBeyond480And330FromTheViewCentre) {
    // The view centre is the camera plus (272, 240), here (1272, 740). Both limits are inclusive:
    // 480 right or left and 330 up or down are drawn, while one pixel further is culled.
    StageState.StageCamera.CameraX = 1000;
    StageState.StageCamera.CameraY = 500;
    struct Case {
        float dx, dy;
        bool drawn;
    };
    // The centre line lies 272 right of the camera and 240 below it.
    const Case cases[] = {{480, 0, true}, {481, 0, false}, {-480, 0, true}, {-481, 0, false},
                          {0, 330, true}, {0, 331, false}, {0, -330, true}, {0, -331, false}};
    for (const Case& c : cases) {
        rows_.clear();
        // Kind 1 draws from SheetEn01, so that sheet's count tells drawn from culled.
        StagePools.ActorPool[0] = Live(1, 1000 + 272 + c.dx, 500 + 240 + c.dy);
        DrawActors(0);
        EXPECT_EQ(Of(SheetEn01).size(), c.drawn ? 1u : 0u) << c.dx << "," << c.dy;
    }
}

TEST_F(StageDrawTest, ShotsCullAt450And280EffectsAt550And320OnlyInTheFirstPass) {
    struct Case {
        int pool;  // 0 shot kind 1, 1 effect kind 0 (first pass), 2 effect kind 9 (second)
        float dx, dy;
        bool drawn;
    };
    const Case cases[] = {{0, 450, 0, true},  {0, 451, 0, false},  {0, 0, -280, true},
                          {0, 0, 281, false}, {1, 550, 0, true},   {1, -551, 0, false},
                          {1, 0, 320, true},  {1, 0, -321, false}, {2, 5000, 0, true},
                          {2, 0, -4000, true}};
    // Shots cull inclusively at 450 and 280, and first-pass effects at 550 and 320. A second-pass
    // effect (kind 9) is drawn even 5000 or 4000 away.
    for (const Case& c : cases) {
        rows_.clear();
        // Both pools are cleared so that only the case's one record is live.
        Zero(StagePools.ShotPool);
        Zero(StagePools.EffectPool);
        const float x = 272 + c.dx;
        const float y = 240 + c.dy;
        if (c.pool == 0) {
            StagePools.ShotPool[3] = Live(1, x, y);
            DrawShots(0);
        } else {
            StagePools.EffectPool[7] = Live(c.pool == 1 ? 0 : 9, x, y);
            StagePools.EffectPool[7].age = 7;
            // Both passes run, so the pass that owns the kind draws it; rows_ stays empty only
            // when the record is culled.
            DrawEffects(1, 0);
            DrawEffects(2, 0);
        }
        EXPECT_EQ(rows_.empty(), !c.drawn) << c.pool << " " << c.dx << "," << c.dy;
    }
}

TEST_F(StageDrawTest, EachEffectKindBelongsToOnePass) {
    struct Case {
        int kind;
        int pass;
    };
    const Case cases[] = {{0, 1},  {9, 2},  {5, 2},  {10, 2}, {16, 2}, {19, 2}, {20, 2},
                          {21, 2}, {25, 2}, {29, 2}, {30, 2}, {33, 2}, {8, 1},  {39, 1}};
    // Each kind is run through both passes and must draw in exactly one of them. The sheet placed
    // in cooldown gives the kinds that take their sheet from that field a valid one.
    for (const Case& c : cases) {
        Zero(StagePools.EffectPool);
        StagePools.EffectPool[0] = Live(c.kind, 272, 240);
        StagePools.EffectPool[0].age = 4;
        StagePools.EffectPool[0].cooldown = SheetEf03;
        for (int pass = 1; pass <= 2; ++pass) {
            rows_.clear();
            DrawEffects(pass, 0);
            EXPECT_EQ(!rows_.empty(), pass == c.pass) << "kind " << c.kind << " pass " << pass;
        }
    }
}

// ---- emotes ----

TEST_F(StageDrawTest, EmoteBalloonsShowFromCountdown67WithTheirKindsFrames) {
    // The heroine stands at (300, 200). Emote 0 sits 50 above her, and DrawEmotes adds its
    // argument to y, giving 153 here and 650 for the actor at 700 in the next test.
    StagePools.HeroineRecord.x = 300;
    StagePools.HeroineRecord.y = 200;
    struct Case {
        int kind, countdown;
        int frame;  // -1: not drawn
        int blend, strength;
    };
    // f = (64 - t) / 4 truncated: 0 from t = 67 down to 61, negative from 68.
    const Case cases[] = {{0, 96, -1, 0, 0}, {0, 68, -1, 0, 0},  {0, 67, 0, 0, 255},
                          {0, 0, 3, 1, 0},   {1, 48, 4, 0, 255}, {1, 16, 7, 0, 255},
                          {1, 4, 5, 1, 63},  {2, 0, 5, 1, 0},    {6, 44, 5, 0, 255},
                          {3, 15, 5, 1, 239}};
    // The age field counts down. At 67, (64 − 67) / 4 truncates to 0, so the balloon is drawn; at
    // 68 it is −1, and nothing is drawn. Below 16 the balloon fades with blend 1: countdown 4
    // gives 4 × 255 / 16 = 63, 15 gives 239 and 0 gives 0.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.EmoteSlots[0] = ActorRecord{};
        StagePools.EmoteSlots[0].state = 1;
        StagePools.EmoteSlots[0].kind = static_cast<std::uint8_t>(c.kind);
        StagePools.EmoteSlots[0].age = c.countdown;
        DrawEmotes(3);
        if (c.frame < 0) {
            EXPECT_TRUE(rows_.empty()) << c.kind << " " << c.countdown;
            continue;
        }
        ASSERT_EQ(rows_.size(), 1u) << c.kind << " " << c.countdown;
        const DrawTraceRow& r = rows_[0];
        EXPECT_EQ(r.row, SheetEmo01 + c.kind);
        EXPECT_EQ(r.frame, c.frame) << c.kind << " " << c.countdown;
        EXPECT_EQ(r.x, 300);
        EXPECT_EQ(r.y, 200 - 50 + 3);
        EXPECT_EQ(r.blend, c.blend);
        EXPECT_EQ(r.strength, c.strength) << c.kind << " " << c.countdown;
    }
}

TEST_F(StageDrawTest, TheThirdEmoteFollowsItsActorAndSkipsAnOwnerOutsideThePool) {
    // Emote slot 2 follows the actor its owner names. Owners 40 and 511 draw, while 512 and 9999
    // draw nothing.
    StagePools.ActorPool[40] = Live(1, 900, 700);
    struct Case {
        int owner;
        bool drawn;
    };
    const Case cases[] = {{40, true}, {511, true}, {512, false}, {9999, false}};
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.EmoteSlots[2] = ActorRecord{};
        StagePools.EmoteSlots[2].state = 1;
        StagePools.EmoteSlots[2].age = 40;
        StagePools.EmoteSlots[2].owner = static_cast<std::uint16_t>(c.owner);
        DrawEmotes(0);
        ASSERT_EQ(rows_.size(), c.drawn ? 1u : 0u) << c.owner;
        // For the actor at (900, 700), the balloon takes its x and sits 50 above it.
        if (c.owner == 40) {
            EXPECT_EQ(rows_[0].x, 900);
            EXPECT_EQ(rows_[0].y, 650);
        }
    }
}

// ---- bases ----

TEST_F(StageDrawTest, BaseStatesOneToThreeGlowAndShowTheirLevel) {
    FrameLoop.SceneFrame = 100;  // (100 / 2) even: the second glow's frames
    // The heroine is far off, which keeps the second glow that needs her nearby out of the count.
    StagePools.HeroineRecord.x = 5000;
    struct Case {
        int state, counter;
        std::vector<int> strengths;  // of the ef11 glows in order
        std::vector<double> scales;
        bool level;
    };
    const Case cases[] = {{1, 0, {128}, {1.0}, true},
                          {1, 8, {64}, {1.8}, true},
                          {1, 16, {}, {}, true},
                          {2, 16, {128}, {1.0}, true},
                          {2, 4, {32}, {2.2}, true},
                          {3, 20, {128, 128}, {1.0, 1.2}, false},
                          {3, 4, {32, 128}, {2.2, 2.4}, false}};
    // State 1 fades its glow out as the counter rises (128 at 0, 64 at 8, gone at 16) while the
    // scale grows. State 2 fades it in (32 at 4, 128 at 16). State 3 draws a second glow 0.2
    // larger in scale and no level number.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.LiveBases[5] = LiveBase{};
        StagePools.LiveBases[5].state = static_cast<std::uint8_t>(c.state);
        StagePools.LiveBases[5].timer = c.counter;
        StagePools.LiveBases[5].x = 400;
        StagePools.LiveBases[5].y = 300;
        StagePools.LiveBases[5].bonus = 2000;
        DrawLiveBases(2);
        const auto glows = Of(SheetEf11);
        ASSERT_EQ(glows.size(), c.strengths.size()) << c.state << " " << c.counter;
        for (std::size_t i = 0; i < glows.size(); ++i) {
            EXPECT_EQ(glows[i].blend, 2);
            EXPECT_EQ(glows[i].strength, c.strengths[i]) << c.state << " " << c.counter;
            EXPECT_NEAR(glows[i].scale, c.scales[i], 1e-9) << c.state << " " << c.counter;
            // The y of 302 is the base's 300 plus the argument of 2 given to DrawLiveBases.
            EXPECT_EQ(glows[i].y, 302);
        }
        const auto numbers = Calls(DrawCall::Number);
        ASSERT_EQ(numbers.size(), c.level ? 1u : 0u);
        if (c.level) {
            // Level 2000 / 1000 + 1 = 3, style 5, 96 above, alpha 96.
            EXPECT_EQ(numbers[0].a, 3);
            EXPECT_EQ(numbers[0].c, 5);
            EXPECT_EQ(numbers[0].y, 300 - 96 + 2);
            EXPECT_EQ(numbers[0].blend, 1);
            EXPECT_EQ(numbers[0].strength, 96);
        }
    }
}

TEST_F(StageDrawTest, AStandingBaseGlowsTwiceOnlyWithTheHeroineWithin42) {
    // A second glow needs the heroine within 42 and SceneFrame / 2 even. At x 442 the squared
    // distance is 1764 and passes; at 443 it is 1849 and fails.
    FrameLoop.SceneFrame = 100;
    StagePools.LiveBases[0].state = 2;
    StagePools.LiveBases[0].timer = 30;
    StagePools.LiveBases[0].x = 400;
    StagePools.LiveBases[0].y = 300;
    struct Case {
        float heroineX;
        int sceneFrame;
        std::size_t glows;
    };
    // 42 squared is 1764; (102 / 2) is odd.
    const Case cases[] = {{442, 100, 2}, {443, 100, 1}, {442, 102, 1}};
    for (const Case& c : cases) {
        rows_.clear();
        FrameLoop.SceneFrame = c.sceneFrame;
        StagePools.HeroineRecord.x = c.heroineX;
        StagePools.HeroineRecord.y = 300;
        DrawLiveBases(0);
        EXPECT_EQ(Of(SheetEf11).size(), c.glows) << c.heroineX << " " << c.sceneFrame;
    }
}

TEST_F(StageDrawTest, FallingBasesRaiseTheirThreePiecesThenStand) {
    StagePools.LiveBases[0].x = 400;
    StagePools.LiveBases[0].y = 300;
    StagePools.LiveBases[0].state = 4;
    struct Piece {
        int frame;
        int blend, strength;
        double y;
        int angleByte;
    };
    struct Case {
        int counter;
        Piece pieces[3];
    };
    // Piece k: frame 2 - k, tilt 255, 2, 252; fades in until 8k + 32, drops for 24 frames,
    // stands from 8k + 56. At counter 40: piece 0 drops d = 8: 285 - 36 + 9 x 4 x 512 / 13824
    // = 250 (1.33 truncated); piece 1 drops d = 0; piece 2 fades at 40 x 255 / 48 = 212.
    const Case cases[] = {
        {0, {{2, 1, 0, 249, 1}, {1, 1, 0, 245, 254}, {0, 1, 0, 241, 4}}},
        {40, {{2, 0, 255, 250, 1}, {1, 0, 255, 245, 254}, {0, 1, 212, 241, 4}}},
        {56,
         {{2, 0, 255, 285, 0}, {1, 0, 255, 245 + 10 * 4 * 4096 / 13824, 254}, {0, 0, 255, 242, 4}}},
        {72, {{2, 0, 255, 285, 0}, {1, 0, 255, 285, 0}, {0, 0, 255, 285, 0}}}};
    // At counter 56, piece 1's drop is worked in integer arithmetic: 163840 / 13824 = 11, so y is
    // 256. The expected bytes 1, 254 and 4 are 256 minus the tilts 255, 2 and 252; standing pieces
    // are upright at 0.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.LiveBases[0].timer = c.counter;
        DrawLiveBases(0);
        const auto pieces = Of(SheetKy);
        ASSERT_EQ(pieces.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const Piece& p = c.pieces[k];
            EXPECT_EQ(pieces[k].frame, p.frame);
            EXPECT_EQ(pieces[k].blend, p.blend) << c.counter << " piece " << k;
            EXPECT_EQ(pieces[k].strength, p.strength) << c.counter << " piece " << k;
            EXPECT_EQ(pieces[k].y, p.y) << c.counter << " piece " << k;
            EXPECT_NEAR(pieces[k].angle, (p.angleByte % 256) * kStep, 1e-9);
        }
    }
}

TEST_F(StageDrawTest, GoneAndSpentBasesShowTheirStandingPictures) {
    // State 5 shows the three pieces standing at 285, frames 2, 1 and 0 in order. State 6 shows
    // one picture from SheetKy2 at 292.
    StagePools.LiveBases[0].x = 400;
    StagePools.LiveBases[0].y = 300;
    StagePools.LiveBases[0].state = 5;
    DrawLiveBases(0);
    ASSERT_EQ(rows_.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows_[i].row, SheetKy);
        EXPECT_EQ(rows_[i].frame, 2 - i);
        EXPECT_EQ(rows_[i].y, 285);
    }
    rows_.clear();
    StagePools.LiveBases[0].state = 6;
    DrawLiveBases(0);
    ASSERT_EQ(rows_.size(), 1u);
    EXPECT_EQ(rows_[0].row, SheetKy2);
    EXPECT_EQ(rows_[0].y, 292);
}

// ---- tiles ----

TEST_F(StageDrawTest, TheMapDrawsTheVisibleCellsMovedByTheOffsets) {
    // Cells are 32 pixels. With CameraX at 40 the visible columns are 1 to 21, and with CameraY at
    // 0 the rows are 0 to 15. Cells (0, 0), (22, 0) and (21, 16) lie outside and are not drawn.
    StageMap.SizeX = StageMap.SizeY = 30;
    StageState.StageCamera.CameraX = 40;  // first column 1, last 21
    StageState.StageCamera.CameraY = 0;
    FrameLoop.SceneFrame = 13;
    SetTile(0, 0, 5);
    SetTile(1, 0, 5);
    SetTile(21, 15, 6);
    SetTile(22, 0, 5);
    SetTile(21, 16, 5);
    SetTile(3, 2, 81);
    SetTile(4, 2, 210);
    // The second offset is subtracted from y, so a cell lands at (32 × column, 32 × row + 3), in
    // world coordinates.
    DrawStageMap(0, -3);
    struct Expect {
        int frame;
        float x, y;
        int blend, strength;
    };
    // Column by column; 81 at frame 13: step 1, then the next step at (13 mod 8) x 255 / 8.
    const Expect expected[] = {{5, 32, 3, 0, 255},
                               {82, 96, 67, 0, 255},
                               {83, 96, 67, 1, 159},
                               {210, 128, 67, 1, 96},
                               {6, 672, 483, 0, 255}};
    // Tile 210 is drawn as its own frame, translucent at 96. The row for (1, 0) comes first and
    // the one for (21, 15) last.
    ASSERT_EQ(rows_.size(), std::size(expected));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        EXPECT_EQ(rows_[i].call, DrawCall::Graph);
        EXPECT_EQ(rows_[i].row, SheetBlock);
        EXPECT_EQ(rows_[i].frame, expected[i].frame) << i;
        EXPECT_EQ(rows_[i].x, expected[i].x) << i;
        EXPECT_EQ(rows_[i].y, expected[i].y) << i;
        EXPECT_EQ(rows_[i].world, 1);
        EXPECT_EQ(rows_[i].blend, expected[i].blend) << i;
        EXPECT_EQ(rows_[i].strength, expected[i].strength) << i;
    }
}

TEST_F(StageDrawTest, AnimatedTilesWrapTheirFourFrames) {
    StageMap.SizeX = StageMap.SizeY = 20;
    SetTile(0, 0, 92);
    FrameLoop.SceneFrame = 31;  // step 3: frame 95, then 92
    DrawStageMap(0, 0);
    ASSERT_EQ(rows_.size(), 2u);
    EXPECT_EQ(rows_[0].frame, 95);
    EXPECT_EQ(rows_[1].frame, 92);
    // Frames 92 to 95 form the tile's cycle. Step 3 gives 95, and the frame laid over it wraps
    // back to 92.
    EXPECT_EQ(rows_[1].strength, 7 * 255 / 8);
}

TEST_F(StageDrawTest, TheEditorMarksTheLapsBasePlacesInTheirGroupsColours) {
    StageMap.SizeX = StageMap.SizeY = 20;
    FrameLoop.GlobalFrame = 37;  // alpha (37 mod 32) x 2 + 160 = 170
    StageState.Laps.LapIndex = 1;
    BaseRecord& box = StageMap.BaseRecords[1][3][0];
    // A record's first field marks it used, and LapIndex picks the first subscript. Each record's
    // colour follows its second subscript, group 3 or 7.
    box = BaseRecord{1, 64, 96, BaseBox, 100, 100, 40, 20};
    BaseRecord& ring = StageMap.BaseRecords[1][7][2];
    ring = BaseRecord{1, 0, 0, BaseRing, 50, 60, 30, 45};
    StageMap.BaseRecords[1][4][0] = BaseRecord{0, 9, 9, BaseCircle, 9, 9, 9, 9};  // not used
    StageMap.BaseRecords[0][0][0] = BaseRecord{1, 9, 9, BaseCircle, 9, 9, 9, 9};  // other lap
    struct Shape {
        DrawCall call;
        int x, y, a, b;  // box corners, or circle centre and radius
        int alpha;
        unsigned colour;
    };
    // Group 3 is (0, 255, 255), group 7 (255, 128, 0).
    const unsigned cyan = 0xFF00FFFFu;
    const unsigned orange = 0xFFFF8000u;
    // Each used record draws a 32-pixel marker at its place with the pulsing alpha, then its shape
    // at 48. The box spans its centre plus or minus half its size (100 ± 20 by 100 ± 10); the ring
    // is two circles of radius 30 and 45 around (50, 60).
    const Shape expected[] = {{DrawCall::Box, 64, 96, 96, 128, 170, cyan},
                              {DrawCall::Box, 80, 90, 120, 110, 48, cyan},
                              {DrawCall::Box, 0, 0, 32, 32, 170, orange},
                              {DrawCall::Circle, 50, 60, 30, 0, 48, orange},
                              {DrawCall::Circle, 50, 60, 45, 0, 48, orange}};
    // In the stage scene no base place is marked; the map editor draws them.
    FrameLoop.SceneId = SceneStage;
    DrawStageMap(0, 0);
    EXPECT_TRUE(rows_.empty());
    FrameLoop.SceneId = SceneMapEditor;
    DrawStageMap(0, 0);
    ASSERT_EQ(rows_.size(), std::size(expected));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Shape& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(rows_[i].call, e.call);
        EXPECT_EQ(rows_[i].x, e.x);
        EXPECT_EQ(rows_[i].y, e.y);
        EXPECT_EQ(rows_[i].a, e.a);
        EXPECT_EQ(rows_[i].world, 1);
        EXPECT_EQ(rows_[i].strength, e.alpha);
        // The recorder keeps a box's colour in c and a circle's in b.
        const int colour = e.call == DrawCall::Box ? rows_[i].c : rows_[i].b;
        EXPECT_EQ(static_cast<unsigned>(colour), e.colour);
        if (e.call == DrawCall::Box) {
            EXPECT_EQ(rows_[i].b, e.b);
        }
    }
}

// ---- heroine, companion, shots ----

TEST_F(StageDrawTest, TheHeroineGlowsAndBlinksThroughHerGrace) {
    StagePools.HeroineRecord.state = HeroineStand;
    StagePools.HeroineRecord.x = 300;
    StagePools.HeroineRecord.y = 200;
    struct Case {
        int grace, timer, sceneFrame;
        int glow;  // -1: none
        bool sprite;
    };
    // With grace 30, the sprite is skipped at frame 200 and drawn at 201. The glow shows while
    // grace or her timer runs: 128 at 30, 64 or 32 at the lower counts, and none when both are 0.
    const Case cases[] = {{30, 0, 200, 128, false}, {30, 0, 201, 128, true}, {12, 0, 203, 64, true},
                          {0, 30, 200, 128, true},  {0, 6, 200, 32, true},   {0, 0, 200, -1, true}};
    for (const Case& c : cases) {
        rows_.clear();
        StageState.HeroineSide.GraceFrames = c.grace;
        StagePools.HeroineRecord.timer = static_cast<std::int16_t>(c.timer);
        FrameLoop.SceneFrame = c.sceneFrame;
        DrawHeroine(0);
        const auto glow = Of(SheetEf05);
        ASSERT_EQ(glow.size(), c.glow < 0 ? 0u : 1u) << c.grace << " " << c.timer;
        if (c.glow >= 0) {
            EXPECT_EQ(glow[0].strength, c.glow);
            EXPECT_EQ(glow[0].blend, 2);
            EXPECT_NEAR(glow[0].scale, 1.2, 1e-12);
        }
        const auto sprite = Of(SheetPl00);
        ASSERT_EQ(sprite.size(), c.sprite ? 1u : 0u) << c.grace << " " << c.sceneFrame;
        if (c.sprite) {
            // The sprite is drawn 10 above her y and mirrored for facing 0.
            EXPECT_EQ(sprite[0].y, 190);
            EXPECT_EQ(sprite[0].mirror, 1);  // facing right
            EXPECT_EQ(sprite[0].blend, 0);
        }
    }
}

TEST_F(StageDrawTest, TheHeroinesSheetFollowsHerStateAndHowSheHangs) {
    struct Case {
        int state, kind;
        int hanging, carry, holdRight, freeze;
        int sheet;  // -1: none
    };
    // In the air: hanging shows the standing sheet, or the walking one while steered (its six
    // frames are what her frame counts through); carried, the standing sheet. Hanging or carried
    // in an air action, the ground action's sheet.
    const Case cases[] = {{HeroineStand, 0, 0, 0, 0, 0, SheetPl00},
                          {HeroineAir, 0, 0, 0, 0, 0, SheetPl00 + 2},
                          {HeroineAir, 0, 1, 0, 0, 0, SheetPl00},
                          {HeroineAir, 0, 1, 0, 3, 0, SheetPl00 + 1},
                          {HeroineAir, 0, 1, 0, 3, 1, SheetPl00},
                          {HeroineAir, 0, 0, 1, 3, 0, SheetPl00},
                          {HeroineAirAction, ActionRapidShot, 1, 0, 0, 0, SheetPl00 + 3},
                          {HeroineAirAction, ActionRapidShot, 0, 0, 0, 0, SheetPl00 + 4},
                          {HeroineDefeat, 0, 0, 0, 0, 0, SheetPl00 + 6},
                          {7, 0, 0, 0, 0, 0, -1}};
    // State 7 draws no body sheet. Rows are filtered to the seven body sheets, SheetPl00 to
    // SheetPl00 + 6.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.HeroineRecord = ActorRecord{};
        StagePools.HeroineRecord.state = static_cast<std::uint8_t>(c.state);
        StagePools.HeroineRecord.kind = static_cast<std::uint8_t>(c.kind);
        StageState.HeroineSide.AirStopMode = c.hanging;
        StageState.HeroineSide.CarryMode = c.carry;
        Input.HoldRight[0] = c.holdRight;
        StageState.Events.EventState.freeze = static_cast<std::uint8_t>(c.freeze);
        DrawHeroine(0);
        std::vector<DrawTraceRow> body;
        for (const DrawTraceRow& r : rows_) {
            if (r.row >= SheetPl00 && r.row <= SheetPl00 + 6) body.push_back(r);
        }
        ASSERT_EQ(body.size(), c.sheet < 0 ? 0u : 1u) << c.state << " " << c.hanging;
        if (c.sheet >= 0) {
            EXPECT_EQ(body[0].row, c.sheet) << c.state << " " << c.hanging;
        }
    }
    // Clears the hold and freeze the last cases set.
    Input.HoldRight[0] = 0;
    StageState.Events.EventState.freeze = 0;
}

TEST_F(StageDrawTest, ALaunchedHeroineIsHiddenAndTheCompanionTurnsWithHer) {
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionLaunched;
    StagePools.HeroineRecord.age = 42;
    StagePools.HeroineRecord.angle = 20;
    StagePools.HeroineRecord.facing = 1;
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.kind = 6;
    StagePools.CompanionRecord.age = 50;
    StagePools.CompanionRecord.facing = 1;
    StagePools.CompanionRecord.x = 500;
    StagePools.CompanionRecord.y = 300;
    // Launched at age 42, she is hidden, so no action sheet is drawn.
    DrawHeroine(0);
    EXPECT_TRUE(Of(SheetPl00 + 3).empty());
    DrawCompanion(0);
    const auto held = Of(SheetPl53);
    ASSERT_EQ(held.size(), 1u);
    // The companion holding her is drawn 4 below its own y.
    EXPECT_EQ(held[0].y, 304);
    // The angle is (384 − her angle byte) × kStep without wrapping to a byte: 364 steps, not 108.
    EXPECT_NEAR(held[0].angle, (384 - 20) * kStep, 1e-9);
    EXPECT_EQ(held[0].mirror, 0);  // the heroine faces left
}

TEST_F(StageDrawTest, TheHeroinesBulletShowsItsFrameAndGlow) {
    FrameLoop.SceneFrame = 200;
    struct Case {
        int link;
        int frame, glow;
        double glowScale;
    };
    // Link 1 gives frame 1 with a glow of 160 at scale 1.0; link 0 gives frame 0 with a glow of
    // 192 at 0.6.
    const Case cases[] = {{1, 1, 160, 1.0}, {0, 0, 192, 0.6}};
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.ShotPool[0] = Live(1, 300, 200);
        StagePools.ShotPool[0].age = 3;
        StagePools.ShotPool[0].link = static_cast<std::uint16_t>(c.link);
        DrawShots(0);
        ASSERT_EQ(rows_.size(), 2u);
        // Spin 200 + 8 x 3 = 224: angle byte 32.
        for (const DrawTraceRow& r : rows_) {
            EXPECT_EQ(r.row, SheetDl);
            EXPECT_EQ(r.frame, c.frame);
            EXPECT_NEAR(r.angle, 32 * kStep, 1e-9);
        }
        // The first row is the bullet itself at blend 1, 224 and scale 0.55; the second is its
        // additive glow.
        EXPECT_EQ(rows_[0].blend, 1);
        EXPECT_EQ(rows_[0].strength, 224);
        EXPECT_NEAR(rows_[0].scale, 0.55, 1e-12);
        EXPECT_EQ(rows_[1].blend, 2);
        EXPECT_EQ(rows_[1].strength, c.glow);
        EXPECT_NEAR(rows_[1].scale, c.glowScale, 1e-12);
    }
}

// ---- effects ----

TEST_F(StageDrawTest, DebrisDrawsFromTheSheetItsSpawnerKeptAndSkipsStaleOnes) {
    struct Case {
        int kind, sheet, age, value, lap;
        bool fieldBase;
        std::vector<int> strengths;  // alpha of the piece, then add of the red copy
    };
    // Kind 6: 224 a / 4 to a = 4, 224 between, red copy peaking at 192 where (a / 2) is even;
    // kind 7: 16 a to 8, red 10 a to 8.
    const Case cases[] = {{6, SheetEf03, 10, 0, 3, false, {224}},
                          {6, SheetEf03, 9, 0, 7, false, {224, 192}},
                          {6, SheetEf03, 1, 0, 7, false, {56, 48}},
                          {6, SheetEf03, 9, 0, 3, true, {224, 192}},
                          {6, SheetEf06, 8, 0, 0, false, {224, 192}},
                          {6, SheetEf03, 30, 0, 7, false, {112}},
                          {7, SheetEf06, 8, 3, 0, false, {128}},
                          {7, SheetEf06, 8, 3, 7, false, {128, 80}},
                          {7, SheetEf03, 29, 3, 0, false, {48, 30}},
                          {6, 5000, 10, 0, 7, false, {}},
                          {7, -1, 10, 0, 7, false, {}},
                          {6, 128, 10, 0, 7, false, {}}};
    // Owner 9 equals FieldCreatureBase, which comes into play in the fieldBase case.
    StageState.ActorSide.FieldCreatureBase = 9;
    // Each drawn row uses the sheet kept in cooldown. The piece is at blend 1 with white
    // brightness, and the red copy at blend 2. Sheets 5000, −1 and 128 draw nothing.
    for (const Case& c : cases) {
        rows_.clear();
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        StageState.ActorSide.FieldCreatureLive = c.fieldBase ? 1 : 0;
        StagePools.EffectPool[0] = Live(c.kind, 300, 200);
        StagePools.EffectPool[0].age = c.age;
        StagePools.EffectPool[0].value = c.value;
        StagePools.EffectPool[0].cooldown = static_cast<std::int16_t>(c.sheet);
        StagePools.EffectPool[0].owner = 9;
        StagePools.EffectPool[0].link = 70;  // never read for the sheet
        DrawEffects(1, 0);
        ASSERT_EQ(rows_.size(), c.strengths.size()) << c.kind << " " << c.sheet << " " << c.age;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            EXPECT_EQ(rows_[i].row, c.sheet);
            EXPECT_EQ(rows_[i].strength, c.strengths[i]) << c.kind << " " << c.age << " " << i;
            EXPECT_EQ(rows_[i].blend, i == 0 ? 1 : 2);
            EXPECT_EQ(rows_[i].bright, i == 0 ? 0xFFFFFFu : 0xFF0000u);
        }
        if (rows_.empty()) continue;
        // Kind 6 counts its frame down with age as 16 − a / 2, so age 10 shows frame 11. Kind 7
        // shows frame 3 in each case here.
        EXPECT_EQ(rows_[0].frame, c.kind == 6 ? 16 - c.age / 2 : 3);
    }
    // Kind 20 draws as kind 6, in the second pass.
    rows_.clear();
    StagePools.EffectPool[0] = Live(20, 300, 200);
    StagePools.EffectPool[0].age = 12;
    StagePools.EffectPool[0].cooldown = SheetEf06;
    DrawEffects(2, 0);
    ASSERT_EQ(rows_.size(), 2u);
    EXPECT_EQ(rows_[0].row, SheetEf06);
    EXPECT_EQ(rows_[1].bright, 0xFF0000u);
}

TEST_F(StageDrawTest, SparklesShowTheSecondFrameForAnyValueButZero) {
    struct Case {
        int value, frame;
    };
    // Kind 11 shows frame 1 for values 1, 77 and −5 alike, and frame 0 only at 0.
    const Case cases[] = {{0, 0}, {1, 1}, {77, 1}, {-5, 1}};
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.EffectPool[0] = Live(11, 300, 200);
        StagePools.EffectPool[0].age = 20;
        StagePools.EffectPool[0].value = c.value;
        DrawEffects(1, 0);
        ASSERT_EQ(rows_.size(), 1u);
        EXPECT_EQ(rows_[0].row, SheetEf13);
        EXPECT_EQ(rows_[0].frame, c.frame) << c.value;
        EXPECT_EQ(rows_[0].strength, 96);
    }
}

TEST_F(StageDrawTest, PopUpNumbersPlaceTheirGlyphAndDigits) {
    FrameLoop.SceneFrame = 200;  // (200 / 2) even: tinted
    struct Case {
        int kind, value, age;
        float glyphX;
        int glyph;
        float numberX;
        std::uint32_t number;
        int style;
        std::uint32_t tint;
        int blend, strength;
    };
    // n digits: kind 29 glyph 61 at x - 8n - 16 and value x 10 at x + 8n in style 6; kind 30
    // glyph 49 at x - 5n - 4 and the value at x + 5n - 2 in style 2; kind 5 at x - 4n - 8.
    const Case cases[] = {{29, 123, 20, 300 - 24 - 16, 61, 324, 1230, 6, 0xFFFF80, 0, 255},
                          {30, 7, 8, 300 - 5 - 4, 49, 303, 7, 2, 0x80FFFF, 1, 127},
                          {5, 45, 4, 300 - 8 - 8, 61, 308, 450, 5, 0xFFFFFF, 1, 63}};
    // Worked: 123 has three digits, so the glyph stands at 300 − 24 − 16 = 260 and the number,
    // 1230, at 300 + 24 = 324. The value 7 has one digit, giving 291 and 303. The value 45 has
    // two, giving 284 and 308 and showing 450. By age, 20 is solid, 8 fades to 8 × 255 / 16 = 127
    // and 4 to 63.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.EffectPool[0] = Live(c.kind, 300, 200);
        StagePools.EffectPool[0].value = c.value;
        StagePools.EffectPool[0].age = c.age;
        DrawEffects(2, 0);
        ASSERT_EQ(rows_.size(), 2u) << c.kind;
        EXPECT_EQ(rows_[0].row, kSheetGlyphLarge);
        EXPECT_EQ(rows_[0].frame, c.glyph);
        EXPECT_EQ(rows_[0].x, c.glyphX) << c.kind;
        EXPECT_EQ(rows_[0].bright, c.tint);
        EXPECT_EQ(rows_[0].blend, c.blend);
        EXPECT_EQ(rows_[0].strength, c.strength);
        EXPECT_EQ(rows_[1].call, DrawCall::Number);
        EXPECT_EQ(rows_[1].x, c.numberX) << c.kind;
        EXPECT_EQ(static_cast<std::uint32_t>(rows_[1].a), c.number);
        EXPECT_EQ(rows_[1].c, c.style);
    }
}

// ---- panel, gauges, banners ----

TEST_F(StageDrawTest, ThePanelSlidesInAfter140AndOutInDefeatAndClear) {
    struct Case {
        int sceneFrame, defeatAge, clear;
        int offset;
    };
    // (170 - f)^3 / 200 and (v - 40)^3 / 200, truncated.
    const Case cases[] = {{139, -1, 0, 500},  {140, -1, 0, 135}, {155, -1, 0, 16},
                          {170, -1, 0, 0},    {400, 71, 0, 500}, {400, 70, 0, 135},
                          {400, 55, 0, 16},   {400, 40, 0, 0},   {139, 40, 0, 500},
                          {400, -1, 71, 500}, {400, -1, 60, 40}, {100, -1, 41, 0},
                          {100, -1, 40, 500}, {400, 71, 41, 0}};
    // Worked: at 140, (170 − 140)³ / 200 = 135; at 155, 3375 / 200 = 16. Defeat age 70 gives 135,
    // and clear counter 60 gives 20³ / 200 = 40. Before 140 the panel is out (500) even in defeat.
    // A clear counter of 41 brings it in at frame 100, yet 40 does not, and a clear of 41 wins
    // over a defeat at age 71.
    for (const Case& c : cases) {
        FrameLoop.SceneFrame = c.sceneFrame;
        StagePools.HeroineRecord.state = c.defeatAge >= 0 ? HeroineDefeat : HeroineStand;
        StagePools.HeroineRecord.age = c.defeatAge;
        StageState.Laps.StageClearCounter = c.clear;
        EXPECT_EQ(PanelOffset(), c.offset) << c.sceneFrame << " " << c.defeatAge << " " << c.clear;
    }
}

TEST_F(StageDrawTest, TheGaugeTurnsDarkAndRedAsItRunsLow) {
    struct Case {
        int gauge, sceneFrame;
        std::uint32_t bright;
    };
    const Case cases[] = {{0, 200, 0x402020},   {0, 204, 0x402020},   {-30, 204, 0x402020},
                          {50, 200, 0x402020},  {50, 204, 0xFF4040},  {150, 208, 0xFF4040},
                          {150, 204, 0xFFFFFF}, {150, 200, 0xFFFFFF}, {200, 208, 0xFFFFFF}};
    // The gauge is two numbers at y 202, x 563 and 587; 150 shows as 15 and 0. At 0 or below, and
    // at 50 on frame 200, it is dark. At 50 on frame 204 and at 150 on 208 it is red, and at 200
    // it stays white on each frame tried.
    for (const Case& c : cases) {
        rows_.clear();
        FrameLoop.SceneFrame = c.sceneFrame;
        StagePools.HeroineRecord.value = c.gauge;
        DrawInterface(0);
        std::vector<DrawTraceRow> gauge;
        // The number rows at y 202 are the gauge, kept apart from the panel's other numbers.
        for (const DrawTraceRow& r : Calls(DrawCall::Number)) {
            if (r.y == 202) gauge.push_back(r);
        }
        ASSERT_EQ(gauge.size(), 2u);
        EXPECT_EQ(gauge[0].x, 563);
        EXPECT_EQ(gauge[1].x, 587);
        EXPECT_EQ(gauge[0].bright, c.bright) << c.gauge << " " << c.sceneFrame;
        EXPECT_EQ(gauge[1].bright, c.bright) << c.gauge << " " << c.sceneFrame;
        if (c.gauge == 150) {
            EXPECT_EQ(gauge[0].a, 15);
            EXPECT_EQ(gauge[1].a, 0);
        }
    }
}

TEST_F(StageDrawTest, PanelShowsScoreWithATrailingZeroAndTheLap) {
    SettingsAndProgress.CurrentRunRecord.runScore = 123;
    struct Case {
        int lap;
        bool glyph;
    };
    const Case cases[] = {{0, false}, {6, false}, {7, true}};
    for (const Case& c : cases) {
        rows_.clear();
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(c.lap);
        DrawInterface(0);
        std::vector<DrawTraceRow> score;
        std::vector<DrawTraceRow> lap;
        for (const DrawTraceRow& r : Calls(DrawCall::Number)) {
            if (r.y == 156) score.push_back(r);
            if (r.y == 425) lap.push_back(r);
        }
        // The score 123 goes out as a seven-digit number at 617, followed by a separate 0 at 628.
        // Laps 0 to 6 show lap + 1 in style 0 at y 425; lap 7 shows glyph frame 31 at (617, 424)
        // instead.
        ASSERT_EQ(score.size(), 2u);
        EXPECT_EQ(score[0].x, 617);
        EXPECT_EQ(score[0].a, 123);
        EXPECT_EQ(score[0].b, 7);  // eight digits
        EXPECT_EQ(score[0].c, 2);
        EXPECT_EQ(score[1].x, 628);
        EXPECT_EQ(score[1].a, 0);
        EXPECT_EQ(score[1].c, 2);
        std::vector<DrawTraceRow> lapGlyph;
        for (const DrawTraceRow& r : Of(kSheetGlyphLarge)) {
            if (r.frame == 31) lapGlyph.push_back(r);
        }
        ASSERT_EQ(lapGlyph.size(), c.glyph ? 1u : 0u);
        ASSERT_EQ(lap.size(), c.glyph ? 0u : 1u);
        if (c.glyph) {
            EXPECT_EQ(lapGlyph[0].x, 617);
            EXPECT_EQ(lapGlyph[0].y, 424);
        } else {
            EXPECT_EQ(lap[0].a, c.lap + 1);
            EXPECT_EQ(lap[0].c, 0);
        }
    }
}

TEST_F(StageDrawTest, ThePanelPictureFollowsTheGauge) {
    struct Case {
        int gauge, invocation, scene;
        int sheet;
    };
    // A gauge of 4000 picks SheetWin1 + 4, 3999 picks +3, 1000 picks +2, 100 picks +1 and 99 the
    // first picture. A running invocation picks +5 at any gauge, and the map editor shows +2 even
    // at 9000.
    const Case cases[] = {
        {4000, 0, SceneStage, SheetWin1 + 4},    {3999, 0, SceneStage, SheetWin1 + 3},
        {1000, 0, SceneStage, SheetWin1 + 2},    {100, 0, SceneStage, SheetWin1 + 1},
        {99, 0, SceneStage, SheetWin1},          {0, 5, SceneStage, SheetWin1 + 5},
        {9000, 0, SceneMapEditor, SheetWin1 + 2}};
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.HeroineRecord.value = c.gauge;
        StageState.HeroineSide.InvocationFrames = c.invocation;
        FrameLoop.SceneId = c.scene;
        FrameLoop.SceneFrame = 150;  // offset 20^3 / 200 = 40
        DrawInterface(0);
        std::vector<DrawTraceRow> panel;
        for (const DrawTraceRow& r : Calls(DrawCall::PutGraph)) {
            if (r.row >= SheetWin1 && r.row <= SheetWin1 + 5) panel.push_back(r);
        }
        ASSERT_EQ(panel.size(), 1u);
        EXPECT_EQ(panel[0].row, c.sheet) << c.gauge << " " << c.invocation;
        // The x of 520 includes the slide offset of 40 at frame 150.
        EXPECT_EQ(panel[0].x, 520);
        EXPECT_EQ(panel[0].blend, 1);
        EXPECT_EQ(panel[0].strength, 224);
    }
}

TEST_F(StageDrawTest, TheGuardianGaugeIsAsWideAsItsShareOfFullLife) {
    StageState.Laps.LastLapState = 2;
    struct Case {
        int slot, life, stage;
        int width;  // -1: no gauge
    };
    // 360 life / (1800 + 100 x stage).
    const Case cases[] = {{10, 1800, 0, 360},         {10, 2500, 7, 360}, {10, 600, 7, 86},
                          {10, 900, 0, 180},          {10, -50, 0, 0},    {10, 100000, 3, 360},
                          {kNoGuardian, 1800, 0, -1}, {511, 1, 0, 0}};
    // Worked: at stage 7, full life is 1800 + 700 = 2500, so 600 gives 360 × 600 / 2500 = 86.4,
    // drawn as 86. At stage 0, 900 gives 180. Negative life draws width 0, life above full is held
    // at 360, and slot 511 with life 1 comes out at 0. With no guardian, neither the part nor the
    // two SheetEf37 rows are drawn.
    for (const Case& c : cases) {
        rows_.clear();
        StageState.ActorSide.GuardianSlot = c.slot;
        FrameLoop.StageIndex = c.stage;
        // Only a slot below kActorCount is written; kNoGuardian is passed to the drawing but not
        // used here as an index.
        if (c.slot < kActorCount) StagePools.ActorPool[c.slot].value = c.life;
        DrawInterface(0);
        const auto parts = Calls(DrawCall::Part);
        ASSERT_EQ(parts.size(), c.width < 0 ? 0u : 1u) << c.slot;
        EXPECT_EQ(Of(SheetEf37).size(), c.width < 0 ? 0u : 2u);
        if (c.width < 0) continue;
        EXPECT_EQ(parts[0].x, 72);
        EXPECT_EQ(parts[0].y, 35);
        EXPECT_EQ(parts[0].a, 2);
        EXPECT_EQ(parts[0].c, c.width) << c.life << " " << c.stage;
        EXPECT_EQ(parts[0].d, 10);
    }
}

TEST_F(StageDrawTest, AGuardianlessLastLapDrawsNoChargeNorGauge) {
    StageState.Laps.LastLapState = 5;
    StageState.ActorSide.GuardianSlot = kNoGuardian;
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionDrainBase;
    StagePools.HeroineRecord.baseLink = 200;  // outside the table
    // Both the action overlays and the panel are drawn. The base link of 200 must bring no charge
    // pie and no SheetEf14 sprite.
    DrawActionOverlays(0);
    DrawInterface(0);
    EXPECT_TRUE(Of(SheetEf37).empty());
    EXPECT_TRUE(Of(SheetEf14).empty());
    EXPECT_TRUE(Calls(DrawCall::Pie).empty());
}

TEST_F(StageDrawTest, AFlashOfLengthZeroIsFull) {
    struct Case {
        int timer, length, strength;
    };
    // Worked: a timer of 5 with length 10 gives 5 × 255 / 10 = 127. A timer at or past the length
    // is full, as is a timer with length 0. A timer of 0 draws no flash.
    const Case cases[] = {{5, 0, 255}, {5, 10, 127}, {12, 10, 255}, {10, 10, 255}, {0, 0, -1}};
    for (const Case& c : cases) {
        rows_.clear();
        StageState.StageCamera.FlashTimer = c.timer;
        StageState.StageCamera.FlashLength = c.length;
        DrawInterface(0);
        const auto boxes = Calls(DrawCall::Box);
        const DrawTraceRow* flash = nullptr;
        for (const DrawTraceRow& b : boxes) {
            // The flash is the box whose a field is 512.
            if (b.a == 512) flash = &b;
        }
        if (c.strength < 0) {
            EXPECT_EQ(flash, nullptr);
            continue;
        }
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->blend, 2);
        EXPECT_EQ(flash->strength, c.strength) << c.timer << "/" << c.length;
    }
}

// The screen sprites of one sheet and frame.
struct Placed {
    int row, frame;
    float x, y;
    int blend, strength;
    double scale;
};

class BannerTest : public StageDrawTest {
protected:
    // Each expected sprite must match at least one traced row: sheet, frame, blend and strength
    // exactly, place within 0.001 and scale within 1e-9. Order is not checked, and extra rows are
    // allowed.
    void ExpectPlaced(const std::vector<Placed>& expected, const char* what) {
        for (const Placed& p : expected) {
            bool found = false;
            for (const DrawTraceRow& r : rows_) {
                if (r.row != p.row || r.frame != p.frame || r.blend != p.blend ||
                    r.strength != p.strength) {
                    continue;
                }
                if (std::fabs(r.x - p.x) > 1e-3 || std::fabs(r.y - p.y) > 1e-3) continue;
                if (std::fabs(r.scale - p.scale) > 1e-9) continue;
                found = true;
            }
            EXPECT_TRUE(found) << what << ": sheet " << p.row << " frame " << p.frame << " at "
                               << p.x << "," << p.y;
        }
    }
};

TEST_F(BannerTest, TheOpeningTitlesSlideInStayAndLeave) {
    StageState.StageCamera.ShakeAmplitude = 0;
    struct Case {
        int frame;
        std::vector<Placed> placed;
    };
    // O = 3. At 60: font04 at 320 - 0.16 x 15^3 = -220, font05 alpha 255 / 16 zoomed 2.5;
    // at 170: alpha 10 x 255 / 25 = 102 at 320 + 0.16 x 15^3 = 860.
    const Case cases[] = {
        {60, {{SheetFont04, 0, -220, 228, 0, 255, 1.0}, {SheetFont05, 3, 320, 273, 1, 15, 2.5}}},
        {100, {{SheetFont04, 0, 320, 228, 0, 255, 1.0}, {SheetFont05, 3, 320, 273, 0, 255, 1.0}}},
        {170, {{SheetFont04, 0, 860, 228, 1, 102, 1.0}, {SheetFont05, 3, 860, 273, 1, 102, 1.0}}}};
    for (const Case& c : cases) {
        rows_.clear();
        FrameLoop.SceneFrame = c.frame;
        DrawInterface(3);
        ExpectPlaced(c.placed, "opening");
    }
    // At 50 the titles have not yet started.
    rows_.clear();
    FrameLoop.SceneFrame = 50;
    DrawInterface(3);
    EXPECT_TRUE(Of(SheetFont04).empty());
    EXPECT_TRUE(Of(SheetWin8).empty());  // the band opens after 50
}

TEST_F(BannerTest, TheDefeatAndClearBannersTrembleAndSpinIntoPlace) {
    FrameLoop.SceneFrame = 400;
    StagePools.HeroineRecord.state = HeroineDefeat;
    StagePools.HeroineRecord.age = 100;
    DrawInterface(0);
    // K = (4700 / 4) mod 2 = 1, J = (14700 / 4) mod 2 = 1; font04 at 310 + 25 / 4 = 316.
    ExpectPlaced({{SheetFont04, 2, 316, 225, 0, 255, 1.0}, {SheetFont05, 5, 321, 271, 0, 255, 1.0}},
                 "defeat");

    // The clear banner at counter 60, with the heroine standing again.
    rows_.clear();
    StagePools.HeroineRecord.state = HeroineStand;
    StageState.Laps.StageClearCounter = 60;
    DrawInterface(0);
    // Alphas 10 x 5.1, 10 x 2.56, 10 x 1.28; scales 1 + 15 x 0.1, 0.11, 0.12; font05 at
    // 320 - 0.0244 x 3375 = 237.65.
    ExpectPlaced({{SheetFont04, 1, 320, 225, 1, 51, 2.5},
                  {SheetFont04, 1, 320, 225, 1, 25, 2.65},
                  {SheetFont04, 1, 320, 225, 1, 12, 2.8},
                  {SheetFont05, 4, 237.65f, 270, 1, 15, 1.0}},
                 "clear");
    // The three copies are turned 15 bytes apart: 16, 1 and −14.
    std::vector<double> angles;
    for (const DrawTraceRow& r : Of(SheetFont04)) angles.push_back(r.angle);
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[0], 16 * kStep, 1e-9);
    EXPECT_NEAR(angles[1], 1 * kStep, 1e-9);
    EXPECT_NEAR(angles[2], -14 * kStep, 1e-9);
}

TEST_F(BannerTest, TheLapBannerRevealsThenFlashesItsDigit) {
    FrameLoop.SceneFrame = 400;
    StageState.Laps.LapIndex = 3;
    // A distinct value in the second blend image slot, checked below to come through as the
    // blended call's a.
    Assets.BlendImages[1] = 0x0BADF00D;
    // At lap timer 50 the banner is still being revealed through that blend image.
    StageState.Laps.LapTimer = 50;
    DrawInterface(3);
    const auto revealed = Calls(DrawCall::Blended);
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0].row, SheetFont03);
    EXPECT_EQ(revealed[0].frame, 1);
    EXPECT_EQ(revealed[0].x, 106);
    EXPECT_EQ(revealed[0].y, 213);  // no shake while revealed
    EXPECT_EQ(revealed[0].a, 0x0BADF00D);
    EXPECT_EQ(revealed[0].b, 0);
    EXPECT_EQ(revealed[0].c, 128);

    rows_.clear();
    // At 60 the lap digit, LapIndex + 1 = 4, shows as frame 4 with its glow and two flashes.
    StageState.Laps.LapTimer = 60;
    DrawInterface(3);
    // Glow ((60 / 2) mod 2) x 64 = 0; flashes 255 x 2 / 12 = 42 at 3.0 and 64 x 2 / 12 = 10
    // at 9.0.
    ExpectPlaced({{SheetFont02, 4, 460, 241, 0, 255, 1.0},
                  {SheetFont02, 4, 460, 241, 2, 0, 1.0},
                  {SheetFont02, 4, 460, 241, 2, 42, 3.0},
                  {SheetFont02, 4, 460, 241, 2, 10, 9.0}},
                 "lap digit");
    const auto labels = Calls(DrawCall::PutGraph);
    bool label = false;
    // The label is drawn as a plain graph at (106, 216).
    for (const DrawTraceRow& r : labels) label |= r.row == SheetFont03 && r.x == 106 && r.y == 216;
    EXPECT_TRUE(label);

    rows_.clear();
    // On lap 7 the last-lap picture flashes in place of a digit.
    StageState.Laps.LapIndex = 7;
    DrawInterface(3);
    EXPECT_TRUE(Of(SheetFont02).empty());
    ExpectPlaced({{SheetFont03, 0, 310, 243, 2, 21, 2.0},
                  {SheetFont03, 0, 310, 243, 2, 16, 3.0},
                  {SheetFont03, 0, 310, 243, 2, 10, 6.0}},
                 "last lap");

    rows_.clear();
    // Lap 0 shows no lap banner.
    StageState.Laps.LapIndex = 0;
    DrawInterface(3);
    EXPECT_TRUE(Of(SheetFont03).empty());
}

TEST_F(BannerTest, TheBandOpensInsideItsStripAndTheWhiteFadeEndsAt16) {
    FrameLoop.SceneFrame = 60;
    DrawInterface(0);
    // Inset 0.16 x 10^2 = 16: the strip 192 to 288, win8 at (28 - 32, 28 - 32).
    const auto band = Of(SheetWin8);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].x, -4);
    EXPECT_EQ(band[0].y, -4);
    EXPECT_EQ(band[0].region[1], 192);
    EXPECT_EQ(band[0].region[3], 288);
    EXPECT_EQ(band[0].strength, 96);

    rows_.clear();
    // At frame 4 the white fade is 12 × 255 / 16 = 191 across the 640-wide screen, and it is the
    // last box drawn.
    FrameLoop.SceneFrame = 4;
    DrawInterface(0);
    const auto boxes = Calls(DrawCall::Box);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().blend, 2);
    EXPECT_EQ(boxes.back().strength, 12 * 255 / 16);
    EXPECT_EQ(boxes.back().a, 640);
}

// ---- the frame ----

TEST_F(StageDrawTest, TheLayersComeInTheirFrameOrder) {
    StageMap.SizeX = StageMap.SizeY = 40;
    FrameLoop.SceneFrame = 200;
    auto place = [](ActorRecord& r, int kind, int state) {
        r.kind = static_cast<std::uint8_t>(kind);
        r.state = static_cast<std::uint8_t>(state);
        r.x = 400;
        r.y = 400;
    };
    // One record per layer, all at (400, 400): background particle, tile, spent base, companion in
    // its order state, emote, item, actor, heroine, shot, and two effects of kinds 3 and 9, one
    // for each pass.
    place(StagePools.BackgroundParticlePool[0], 0, 1);
    StagePools.BackgroundParticlePool[0].cooldown = 300;
    StagePools.BackgroundParticlePool[0].age = 100;
    StagePools.BackgroundParticlePool[0].value = 3;
    SetTile(12, 12, 7);
    StagePools.LiveBases[0].state = 6;
    StagePools.LiveBases[0].x = StagePools.LiveBases[0].y = 400;
    place(StagePools.CompanionRecord, 2, 4);
    StagePools.CompanionRecord.age = 20;
    place(StagePools.EmoteSlots[0], 0, 1);
    StagePools.EmoteSlots[0].age = 30;
    place(StagePools.ItemPool[0], 0, 1);
    place(StagePools.ActorPool[0], 1, 1);
    place(StagePools.HeroineRecord, 0, HeroineStand);
    place(StagePools.ShotPool[0], 1, 1);
    place(StagePools.EffectPool[0], 3, 1);
    StagePools.EffectPool[0].age = 3;
    place(StagePools.EffectPool[1], 9, 1);
    DrawStage();
    // Each layer is found by its first row; −2 marks the particle, matched as a world-space circle
    // rather than by sheet. Each layer's first index must come after the previous layer's.
    const int order[] = {kSheetBackground, -2 /* particle */, SheetBlock, SheetKy2,  SheetEf23,
                         SheetEmo01,       SheetIt,           SheetEn01,  SheetPl00, SheetPl50 + 3,
                         SheetDl,          SheetEf01,         SheetEf09,  SheetWin1};
    int last = -1;
    for (int sheet : order) {
        int first = -1;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const bool match = sheet == -2
                                   ? rows_[i].call == DrawCall::Circle && rows_[i].world == 1
                                   : rows_[i].row == sheet;
            if (match) {
                first = static_cast<int>(i);
                break;
            }
        }
        ASSERT_GE(first, 0) << "sheet " << sheet;
        EXPECT_GT(first, last) << "sheet " << sheet;
        last = first;
    }
}

TEST_F(StageDrawTest, F1LeavesTheStageWithABlackScreenAndNothingElse) {
    // With this key held, the stage hands over to the title, and the only row traced is one black
    // box.
    standin::S().keysHeld.insert(0x3B);
    StagePools.ActorPool[0] = Live(1, 300, 300);
    DrawStage();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    ASSERT_EQ(rows_.size(), 1u);
    EXPECT_EQ(rows_[0].call, DrawCall::Box);
    EXPECT_EQ(rows_[0].c, static_cast<int>(TextHandles.ColorBlack));
}

// Records whose indices went stale (kinds, states, sheets, frames, links, owners and slots
// outside their tables) are drawn or skipped without reading past any table; under the
// sanitizers this also proves no read out of bounds.
TEST_F(StageDrawTest, StaleIndicesInEveryRecordStayInsideTheTables) {
    StageMap.SizeX = StageMap.SizeY = 40;
    // A fixed-seed linear congruential generator, so every run scrambles the records the same way.
    // The shift drops the low eight bits before the modulo.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t limit) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % limit);
    };
    // Fills every field of a record with values past its table: kinds 0 to 255, states 0 to 11,
    // links and owners over the whole 16-bit range, and negative cooldowns.
    auto scramble = [&](ActorRecord& r, int ageLimit) {
        r.kind = static_cast<std::uint8_t>(next(256));
        r.state = static_cast<std::uint8_t>(next(12));
        r.x = static_cast<float>(next(900));
        r.y = static_cast<float>(next(700));
        r.age = next(static_cast<std::uint32_t>(ageLimit));
        r.value = next(4000) - 100;
        r.link = static_cast<std::uint16_t>(next(65536));
        r.cooldown = static_cast<std::int16_t>(next(65536) - 32768);
        r.owner = static_cast<std::uint16_t>(next(65536));
        r.baseLink = static_cast<std::uint8_t>(next(256));
        r.angle = static_cast<std::uint8_t>(next(256));
        r.phase = static_cast<std::uint8_t>(next(256));
        r.facing = static_cast<std::uint8_t>(next(2));
        r.flag = static_cast<std::uint8_t>(next(2));
        r.timer = static_cast<std::int16_t>(next(3000));
        r.speed = 0.5f;
        for (int t = 0; t < 8; ++t) {
            r.trailX[t] = static_cast<std::int16_t>(next(900));
            r.trailY[t] = static_cast<std::int16_t>(next(700));
        }
    };
    // Runs 40 rounds, each scrambling every pool, base and lap counter, then drawing a whole
    // frame.
    for (int round = 0; round < 40; ++round) {
        for (ActorRecord& r : StagePools.ActorPool) scramble(r, 1000);
        for (ActorRecord& r : StagePools.ShotPool) scramble(r, 600);
        for (ActorRecord& r : StagePools.EffectPool) scramble(r, 64);
        for (ActorRecord& r : StagePools.ItemPool) scramble(r, 4000);
        for (ActorRecord& r : StagePools.BackgroundParticlePool) scramble(r, 600);
        for (ActorRecord& r : StagePools.EmoteSlots) scramble(r, 97);
        scramble(StagePools.HeroineRecord, 1000);
        scramble(StagePools.CompanionRecord, 1000);
        // The heroine's and companion's states are then limited to 0–8 and 0–5.
        StagePools.HeroineRecord.state = static_cast<std::uint8_t>(next(9));
        StagePools.CompanionRecord.state = static_cast<std::uint8_t>(next(6));
        for (LiveBase& b : StagePools.LiveBases) {
            b.state = static_cast<std::uint8_t>(next(9));
            b.timer = next(200);
            b.x = static_cast<float>(next(900));
            b.y = static_cast<float>(next(700));
            b.strength = static_cast<std::uint8_t>(next(256));
        }
        StageState.ActorSide.GuardianSlot = next(2) == 0 ? kNoGuardian : next(600);
        StageState.Laps.LastLapState = next(4);
        StageState.Laps.LapIndex = static_cast<std::uint8_t>(next(9));
        StageState.Laps.LapTimer = next(140);
        StageState.Laps.StageClearCounter = next(200);
        StageState.HeroineSide.InvocationFrames = next(1400);
        StageState.HeroineSide.GraceFrames = next(40);
        FrameLoop.SceneFrame = next(400);
        rows_.clear();
        DrawStage();
        // Rows that name a sheet row inside the asset table must name a frame inside that row;
        // other rows are skipped.
        for (const DrawTraceRow& r : rows_) {
            if (r.row < 0 || r.row >= kAssetRowCount) continue;
            ASSERT_GE(r.frame, 0);
            ASSERT_LT(r.frame, kAssetFramesPerRow);
        }
    }
}

// ---- the companion's backdrop and the overlays ----

TEST_F(StageDrawTest, TheCompanionsBackdropOpensGlowsAndCountsDownInTheRitual) {
    FrameLoop.SceneFrame = 200;  // P = 0: the glow is 180
    StagePools.CompanionRecord.state = 4;
    StagePools.CompanionRecord.x = 500;
    StagePools.CompanionRecord.y = 300;
    struct Sprite {
        int sheet, frame, strength;
        double scale;
        int angleByte;
    };
    struct Case {
        int kind, age;
        bool darkened;
        std::vector<Sprite> sprites;
    };
    // a = 8: 180 x 8 / 16, scale 1 - 8^3 / 5120, byte 256 - ((16 + 256 - 512 / 20) mod 256) = 9.
    // Ritual a = 100: G (8 x 4 x 24 / 16) at 2 - 12^3 / 2560, byte 256 - (370 mod 256) = 142;
    // rings 192 and (8 - 4) x 64 / 16 turned by 147 x 25 + 256 (byte 165) at 1 - 1728 / 10240
    // and that + 2. At 290 the digit 9 pops at (250, 230): (60 + 236 - 290) x 144 / 16, scale
    // 10 x 0.03 + 2; G spin 580 (byte 188); rings spin 147 x 72 + 256 (byte 168) at 1.178 and
    // 2 x 0.5 + 1.178.
    const Case cases[] = {{2, 8, false, {{SheetEf23, 0, 90, 0.9, 9}}},
                          {3, 30, false, {{SheetEf23, 0, 180, 1.0, 196}}},
                          {6, 56, false, {{SheetEf23, 0, 90, 1.0, 144}}},
                          {2, 70, false, {}},
                          {5, 80, false, {}},
                          {7, 100, false, {}},
                          {5,
                           100,
                           true,
                           {{SheetEf23, 0, 48, 1.325, 142},
                            {SheetEf32, 0, 192, 0.83125, 165},
                            {SheetEf32, 0, 16, 2.83125, 165}}},
                          {5,
                           290,
                           true,
                           {{SheetFont13, 9, 54, 2.3, 0},
                            {SheetEf23, 0, 192, 2.0, 188},
                            {SheetEf32, 0, 192, 1.178, 168},
                            {SheetEf32, 0, 24, 2.178, 168}}},
                          {5, 820, false, {}},
                          {4, 30, false, {}}};
    // The ritual (kind 5 at ages 100 and 290) darkens the field with one black box at 144. Kind 5
    // at 80 and 820, kinds 7 and 4, and kind 2 at 70 draw nothing.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.CompanionRecord.kind = static_cast<std::uint8_t>(c.kind);
        StagePools.CompanionRecord.age = c.age;
        DrawCompanionBackdrop(0);
        const auto boxes = Calls(DrawCall::Box);
        EXPECT_EQ(boxes.size(), c.darkened ? 1u : 0u) << c.kind << " " << c.age;
        if (c.darkened && !boxes.empty()) {
            EXPECT_EQ(boxes[0].strength, 144);
            EXPECT_EQ(boxes[0].c, static_cast<int>(TextHandles.ColorBlack));
        }
        const auto sprites = Calls(DrawCall::Sprite);
        ASSERT_EQ(sprites.size(), c.sprites.size()) << c.kind << " " << c.age;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const Sprite& e = c.sprites[i];
            SCOPED_TRACE(std::to_string(c.age) + " sprite " + std::to_string(i));
            EXPECT_EQ(sprites[i].row, e.sheet);
            EXPECT_EQ(sprites[i].frame, e.frame);
            EXPECT_EQ(sprites[i].blend, 2);
            EXPECT_EQ(sprites[i].strength, e.strength);
            EXPECT_NEAR(sprites[i].scale, e.scale, 1e-9);
            EXPECT_NEAR(sprites[i].angle, e.angleByte * kStep, 1e-9);
            // The digit is placed on the screen (world 0) at (250, 230). The backdrop sprites are
            // in the world, 10 below the companion's y.
            if (e.sheet == SheetFont13) {
                EXPECT_EQ(sprites[i].world, 0);
                EXPECT_EQ(sprites[i].x, 250);
                EXPECT_EQ(sprites[i].y, 230);
            } else {
                EXPECT_EQ(sprites[i].world, 1);
                EXPECT_EQ(sprites[i].y, 290);
            }
        }
    }
}

TEST_F(StageDrawTest, TheInvocationSlidesInThenFliesItsPanelsOut) {
    struct Placed {
        int sheet, frame;
        float x, y;
        int blend, strength;
        double scale;
    };
    struct Case {
        int frames;  // InvocationFrames
        int heroineAge;
        std::vector<Placed> placed;
    };
    // Before the invocation (her Invoke, age 16): cut at 270 - 300 x 16^2 / 1024, alpha
    // 16 x 255 / 32. At 1320: 20 frames in, the panels 5 pixels out per axis at scale 1.02.
    // At 100: the pair of pictures at alpha 127 + 4 x 128 / 48.
    const Case cases[] = {
        {0, 16, {{SheetCut, 0, 195, 240, 1, 127, 1.0}}},
        {0, 40, {{SheetCut, 0, 270, 240, 0, 255, 1.0}}},
        {1320,
         0,
         {{SheetCut, 0, 270, 240, 0, 255, 1.0},
          {SheetEf41, 0, 252, 240, 2, 159, 2.0},
          {SheetFont22, 0, 407, 115, 1, 244, 1.02},
          {SheetFont22, 1, 407, 365, 1, 244, 1.02},
          {SheetFont22, 2, 97, 115, 1, 244, 1.02},
          {SheetFont22, 3, 97, 365, 1, 244, 1.02}}},
        {100, 0, {{SheetFont16, 2, 252, 25, 1, 137, 1.0}, {SheetFont16, 3, 252, 405, 1, 137, 1.0}}},
        {-1, 0, {}}};
    for (const Case& c : cases) {
        rows_.clear();
        StageState.HeroineSide.InvocationFrames = c.frames;
        // Frames of 0 puts the heroine in her Invoke ground action; other counts leave her
        // standing.
        StagePools.HeroineRecord.state = c.frames == 0 ? HeroineGroundAction : HeroineStand;
        StagePools.HeroineRecord.kind = ActionInvoke;
        StagePools.HeroineRecord.age = c.heroineAge;
        DrawActionOverlays(0);
        ASSERT_EQ(rows_.size(), c.placed.size()) << c.frames;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const Placed& p = c.placed[i];
            SCOPED_TRACE(std::to_string(c.frames) + " row " + std::to_string(i));
            EXPECT_EQ(rows_[i].row, p.sheet);
            EXPECT_EQ(rows_[i].frame, p.frame);
            EXPECT_NEAR(rows_[i].x, p.x, 1e-4);
            EXPECT_EQ(rows_[i].y, p.y);
            EXPECT_EQ(rows_[i].world, 0);
            EXPECT_EQ(rows_[i].blend, p.blend);
            EXPECT_EQ(rows_[i].strength, p.strength);
            EXPECT_NEAR(rows_[i].scale, p.scale, 1e-9);
        }
        rows_.clear();
        DrawFieldDarkening();
        EXPECT_EQ(rows_.size(), c.frames > 0 || c.frames == 0 ? 1u : 0u) << c.frames;
    }
}

TEST_F(StageDrawTest, TheOrderWheelShowsTheChoiceItsNeighboursAndWhetherItIsOpen) {
    FrameLoop.SceneFrame = 200;
    StagePools.HeroineRecord.state = HeroineGroundAction;
    StagePools.HeroineRecord.kind = ActionChooseOrder;
    StagePools.HeroineRecord.x = 300;
    StagePools.HeroineRecord.y = 200;
    struct Case {
        int choice, companionCooldown;
        int left, right;  // ef27 frames of the neighbours
        bool closed;
    };
    // Choices 2 to 5 are frames 0 to 3; the neighbours wrap within 2 to 5. Order 5 needs a
    // live kind-8 actor, and none lives here.
    const Case cases[] = {
        {2, 0, 3, 1, false}, {4, 0, 1, 3, false}, {3, 7, 0, 2, true}, {5, 0, 2, 0, true}};
    // Worked: choice 2 is frame 0. Its left neighbour wraps to 5 (frame 3), and its right is 3
    // (frame 1). The neighbours sit 48 to either side at half scale, the ring 50 above her. A
    // cooldown on the companion closes the wheel.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.CompanionRecord.baseLink = static_cast<std::uint8_t>(c.choice);
        StagePools.CompanionRecord.cooldown = static_cast<std::int16_t>(c.companionCooldown);
        DrawActionOverlays(0);
        ASSERT_GE(rows_.size(), 4u);
        EXPECT_EQ(rows_[0].row, SheetEf26);
        EXPECT_EQ(rows_[0].strength, 64);
        EXPECT_EQ(rows_[0].y, 150);
        EXPECT_NEAR(rows_[0].angle, 56 * kStep, 1e-9);
        EXPECT_EQ(rows_[1].frame, c.choice - 2);
        EXPECT_EQ(rows_[1].blend, 0);
        EXPECT_EQ(rows_[2].frame, c.left);
        EXPECT_EQ(rows_[2].x, 252);
        EXPECT_EQ(rows_[3].frame, c.right);
        EXPECT_EQ(rows_[3].x, 348);
        for (int i : {2, 3}) {
            EXPECT_EQ(rows_[i].strength, 192);
            EXPECT_NEAR(rows_[i].scale, 0.5, 1e-12);
        }
        const auto marker = Of(SheetEf36);
        ASSERT_EQ(marker.size(), c.closed ? 1u : 0u) << c.choice;
        if (c.closed) {
            EXPECT_EQ(marker[0].strength, 128);
        }
    }
}

// ---- actors and items ----

TEST_F(StageDrawTest, ACapturableCreaturesAuraFadesAndBlinksWhenFlung) {
    FrameLoop.SceneFrame = 102;
    struct Case {
        int state, age;
        bool drawn;
        int alphas[4];  // ef29, ef29, ef28, ef28
    };
    // m = 6, m2 = 18 (both 255), m3 = 30: (32 - 30) x 7 x 32 / 4 = 112; halved when flung.
    // Frames m / 2 = 3, (118 mod 32) / 2 = 11 and (134 mod 32) / 2 = 3.
    const Case cases[] = {{1, 10, true, {255, 255, 112, 112}},
                          {7, 10, true, {127, 127, 56, 56}},
                          {7, 501, true, {127, 127, 56, 56}},
                          {7, 503, false, {}}};
    // State 7 halves the aura, 255 to 127 and 112 to 56. At age 501 it is drawn; at 503 nothing
    // is, the creature included.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.ActorPool[0] = Live(8, 300, 200, c.state);
        StagePools.ActorPool[0].age = c.age;
        DrawActors(0);
        if (!c.drawn) {
            EXPECT_TRUE(rows_.empty());
            continue;
        }
        ASSERT_EQ(rows_.size(), 5u) << c.state << " " << c.age;
        const int sheets[4] = {SheetEf29, SheetEf29, SheetEf28, SheetEf28};
        const int frames[4] = {3, 11, 3, 3};
        const double scales[4] = {0.86, 0.89, 0.95, 0.95};
        // Worked: 137 × 3 = 411, and 411 mod 256 = 155, so the first turn is 101.
        const int turns[4] = {256 - 137 * 3 % 256, 256 - 231, 256 - 231, 256 - 231};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows_[i].row, sheets[i]);
            EXPECT_EQ(rows_[i].frame, frames[i]) << i;
            EXPECT_EQ(rows_[i].strength, c.alphas[i]) << i;
            EXPECT_NEAR(rows_[i].scale, scales[i], 1e-9) << i;
            EXPECT_NEAR(rows_[i].angle, turns[i] * kStep, 1e-9) << i;
            EXPECT_EQ(rows_[i].y, 202);
        }
        EXPECT_EQ(rows_[4].row, SheetEn01);
    }
}

TEST_F(StageDrawTest, EnemyShotGhostsAppearAsTheShotAges) {
    struct Case {
        int age;
        std::vector<int> ghostStrengths;
    };
    // Ghost j from trail point 4 - j once age >= 5 - j, alpha 32 (j + 1) / 5.
    const Case cases[] = {{0, {}}, {1, {32}}, {3, {19, 25, 32}}, {9, {6, 12, 19, 25, 32}}};
    // Worked: at age 3, ghosts j = 2, 3 and 4 appear at 32 × 3 / 5 = 19, then 25 and 32. They come
    // from trail points 2, 1 and 0, at x 102, 101 and 100. The shot itself is last, at 160.
    for (const Case& c : cases) {
        rows_.clear();
        StagePools.ActorPool[0] = Live(9, 300, 200);
        StagePools.ActorPool[0].age = c.age;
        for (int t = 0; t < 8; ++t)
            StagePools.ActorPool[0].trailX[t] = static_cast<std::int16_t>(100 + t);
        DrawActors(0);
        ASSERT_EQ(rows_.size(), c.ghostStrengths.size() + 1) << c.age;
        const std::size_t first = 5 - c.ghostStrengths.size();
        for (std::size_t i = 0; i < c.ghostStrengths.size(); ++i) {
            EXPECT_EQ(rows_[i].strength, c.ghostStrengths[i]);
            EXPECT_EQ(rows_[i].x, 100 + 4 - static_cast<int>(first + i));
            EXPECT_NEAR(rows_[i].scale, 0.7, 1e-12);
        }
        EXPECT_EQ(rows_.back().strength, 160);
        EXPECT_EQ(rows_.back().x, 300);
    }
}

TEST_F(StageDrawTest, ItemsBlinkWhenOldAndGlowOnEvenPairs) {
    struct Case {
        int kind, age, sceneFrame;
        std::size_t draws;
    };
    // A kind 0 item is drawn at ages 3120 and 3121 on frame 203 and is not drawn at 3123. At age
    // 10 on frame 200 (200 / 2 even), a glow of 128 follows it. Kind 1 draws nothing.
    const Case cases[] = {
        {0, 3120, 203, 1}, {0, 3121, 203, 1}, {0, 3123, 203, 0}, {0, 10, 200, 2}, {1, 10, 200, 0}};
    for (const Case& c : cases) {
        rows_.clear();
        FrameLoop.SceneFrame = c.sceneFrame;
        StagePools.ItemPool[4] = Live(c.kind, 300, 200);
        StagePools.ItemPool[4].age = c.age;
        StagePools.ItemPool[4].phase = 2;
        DrawItems(1);
        ASSERT_EQ(rows_.size(), c.draws) << c.kind << " " << c.age;
        if (c.draws == 2) {
            EXPECT_EQ(rows_[1].blend, 2);
            EXPECT_EQ(rows_[1].strength, 128);
        }
        if (c.draws > 0) {
            EXPECT_EQ(rows_[0].frame, 2);
            // Phase 2 shows as frame 2, and y is 200 plus the argument of 1 given to DrawItems.
            EXPECT_EQ(rows_[0].y, 201);
        }
    }
}

}  // namespace
}  // namespace stage_draw_test
