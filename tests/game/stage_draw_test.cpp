// The stage's drawing, traced through its seam: each row the layers draw (sheet row and frame,
// place, scale, angle, mirror, blend, strength, bright colour) against rows worked out here
// from the stage's drawing rules.
#include "game/stage/stage_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/stage/stage_start.h"
#include "tests/game/stage_fixture.h"

namespace {

using gametest::StageTest;
using gametest::Zero;

constexpr double kStep = 0.0245436875;  // radians per angle byte

class StageDrawTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        SceneId = SceneStage;
        SceneFrame = 200;
        GlobalFrame = 0;
        InvocationFrames = GraceFrames = CarryMode = 0;
        StageClearCounter = 0;
        LapTimer = 500;
        StageIndex = 0;
        FieldCreatureLive = 0;
        stagedraw::ResetState();
        stagedraw::Trace = &rows_;
    }
    void TearDown() override {
        stagedraw::Trace = nullptr;
        StageTest::TearDown();
    }
    std::vector<DrawTraceRow> Of(int sheet) const {
        std::vector<DrawTraceRow> out;
        for (const DrawTraceRow& r : rows_) {
            if (r.row == sheet) out.push_back(r);
        }
        return out;
    }
    std::vector<DrawTraceRow> Calls(DrawCall call) const {
        std::vector<DrawTraceRow> out;
        for (const DrawTraceRow& r : rows_) {
            if (r.call == call) out.push_back(r);
        }
        return out;
    }
    static ActorRecord Live(int kind, float x, float y, int state = 1) {
        ActorRecord r{};
        r.kind = static_cast<std::uint8_t>(kind);
        r.x = x;
        r.y = y;
        r.state = static_cast<std::uint8_t>(state);
        return r;
    }

    std::vector<DrawTraceRow> rows_;
};

// ---- culling ----

TEST_F(StageDrawTest, ActorsAreCulledBeyond480And330FromTheViewCentre) {
    CameraX = 1000;
    CameraY = 500;
    struct Case {
        float dx, dy;
        bool drawn;
    };
    // The centre line lies 272 right of the camera and 240 below it.
    const Case cases[] = {{480, 0, true}, {481, 0, false}, {-480, 0, true}, {-481, 0, false},
                          {0, 330, true}, {0, 331, false}, {0, -330, true}, {0, -331, false}};
    for (const Case& c : cases) {
        rows_.clear();
        ActorPool[0] = Live(1, 1000 + 272 + c.dx, 500 + 240 + c.dy);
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
    for (const Case& c : cases) {
        rows_.clear();
        Zero(ShotPool);
        Zero(EffectPool);
        const float x = 272 + c.dx;
        const float y = 240 + c.dy;
        if (c.pool == 0) {
            ShotPool[3] = Live(1, x, y);
            DrawShots(0);
        } else {
            EffectPool[7] = Live(c.pool == 1 ? 0 : 9, x, y);
            EffectPool[7].age = 7;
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
    for (const Case& c : cases) {
        Zero(EffectPool);
        EffectPool[0] = Live(c.kind, 272, 240);
        EffectPool[0].age = 4;
        EffectPool[0].cooldown = SheetEf03;
        for (int pass = 1; pass <= 2; ++pass) {
            rows_.clear();
            DrawEffects(pass, 0);
            EXPECT_EQ(!rows_.empty(), pass == c.pass) << "kind " << c.kind << " pass " << pass;
        }
    }
}

// ---- emotes ----

TEST_F(StageDrawTest, EmoteBalloonsShowFromCountdown67WithTheirKindsFrames) {
    HeroineRecord.x = 300;
    HeroineRecord.y = 200;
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
    for (const Case& c : cases) {
        rows_.clear();
        EmoteSlots[0] = ActorRecord{};
        EmoteSlots[0].state = 1;
        EmoteSlots[0].kind = static_cast<std::uint8_t>(c.kind);
        EmoteSlots[0].age = c.countdown;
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
    ActorPool[40] = Live(1, 900, 700);
    struct Case {
        int owner;
        bool drawn;
    };
    const Case cases[] = {{40, true}, {511, true}, {512, false}, {9999, false}};
    for (const Case& c : cases) {
        rows_.clear();
        EmoteSlots[2] = ActorRecord{};
        EmoteSlots[2].state = 1;
        EmoteSlots[2].age = 40;
        EmoteSlots[2].owner = static_cast<std::uint16_t>(c.owner);
        DrawEmotes(0);
        ASSERT_EQ(rows_.size(), c.drawn ? 1u : 0u) << c.owner;
        if (c.owner == 40) {
            EXPECT_EQ(rows_[0].x, 900);
            EXPECT_EQ(rows_[0].y, 650);
        }
    }
}

// ---- bases ----

TEST_F(StageDrawTest, BaseStatesOneToThreeGlowAndShowTheirLevel) {
    SceneFrame = 100;  // (100 / 2) even: the second glow's frames
    HeroineRecord.x = 5000;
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
    for (const Case& c : cases) {
        rows_.clear();
        LiveBases[5] = LiveBase{};
        LiveBases[5].state = static_cast<std::uint8_t>(c.state);
        LiveBases[5].timer = c.counter;
        LiveBases[5].x = 400;
        LiveBases[5].y = 300;
        LiveBases[5].bonus = 2000;
        DrawLiveBases(2);
        const auto glows = Of(SheetEf11);
        ASSERT_EQ(glows.size(), c.strengths.size()) << c.state << " " << c.counter;
        for (std::size_t i = 0; i < glows.size(); ++i) {
            EXPECT_EQ(glows[i].blend, 2);
            EXPECT_EQ(glows[i].strength, c.strengths[i]) << c.state << " " << c.counter;
            EXPECT_NEAR(glows[i].scale, c.scales[i], 1e-9) << c.state << " " << c.counter;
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
    SceneFrame = 100;
    LiveBases[0].state = 2;
    LiveBases[0].timer = 30;
    LiveBases[0].x = 400;
    LiveBases[0].y = 300;
    struct Case {
        float heroineX;
        int sceneFrame;
        std::size_t glows;
    };
    // 42 squared is 1764; (102 / 2) is odd.
    const Case cases[] = {{442, 100, 2}, {443, 100, 1}, {442, 102, 1}};
    for (const Case& c : cases) {
        rows_.clear();
        SceneFrame = c.sceneFrame;
        HeroineRecord.x = c.heroineX;
        HeroineRecord.y = 300;
        DrawLiveBases(0);
        EXPECT_EQ(Of(SheetEf11).size(), c.glows) << c.heroineX << " " << c.sceneFrame;
    }
}

TEST_F(StageDrawTest, FallingBasesRaiseTheirThreePiecesThenStand) {
    LiveBases[0].x = 400;
    LiveBases[0].y = 300;
    LiveBases[0].state = 4;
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
    for (const Case& c : cases) {
        rows_.clear();
        LiveBases[0].timer = c.counter;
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
    LiveBases[0].x = 400;
    LiveBases[0].y = 300;
    LiveBases[0].state = 5;
    DrawLiveBases(0);
    ASSERT_EQ(rows_.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows_[i].row, SheetKy);
        EXPECT_EQ(rows_[i].frame, 2 - i);
        EXPECT_EQ(rows_[i].y, 285);
    }
    rows_.clear();
    LiveBases[0].state = 6;
    DrawLiveBases(0);
    ASSERT_EQ(rows_.size(), 1u);
    EXPECT_EQ(rows_[0].row, SheetKy2);
    EXPECT_EQ(rows_[0].y, 292);
}

}  // namespace
