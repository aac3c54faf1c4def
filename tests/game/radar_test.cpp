// The radar: which records become blips and in what order, and where and how the blips are
// drawn around the radar's centre (580 + the panel offset, 60).
#include "game/stage/radar.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/stage/stage_draw.h"
#include "tests/game/stage_fixture.h"

namespace radar_test {
namespace {

using gametest::StageTest;

class RadarTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        FrameLoop.StageIndex = 1;
        FrameLoop.SceneFrame = 200;
        stagedraw::ResetState();
        stagedraw::Trace = &rows_;
    }
    void TearDown() override {
        stagedraw::Trace = nullptr;
        StageTest::TearDown();
    }
    static int CountOfType(int type) {
        int n = 0;
        for (const RadarBlipEntry& b : StagePools.RadarBlip) n += b.type == type;
        return n;
    }
    // The filled boxes of the blips (the frame's outline is not filled).
    std::vector<DrawTraceRow> Blips() const {
        std::vector<DrawTraceRow> out;
        for (const DrawTraceRow& r : rows_) {
            if (r.call == DrawCall::Box && r.d == 1) out.push_back(r);
        }
        return out;
    }
    std::vector<DrawTraceRow> rows_;
};

TEST_F(RadarTest, TheHeroineAloneMakesOneBlipAndTheRestEnds) {
    FrameLoop.StageIndex = 0;
    StageState.Laps.LapIndex = 3;  // stage 0 before lap 4 leaves the companion out
    StagePools.HeroineRecord.x = 100.9f;
    StagePools.HeroineRecord.y = -20.7f;
    CollectRadarBlips();
    EXPECT_EQ(StagePools.RadarBlip[0].type, 1);
    EXPECT_EQ(StagePools.RadarBlip[0].x, 100);
    EXPECT_EQ(StagePools.RadarBlip[0].y, -20);
    for (int i = 1; i < kRadarBlipCount; ++i) ASSERT_EQ(StagePools.RadarBlip[i].type, 0) << i;
    StageState.Laps.LapIndex = 4;
    CollectRadarBlips();
    EXPECT_EQ(CountOfType(1), 2);
}

TEST_F(RadarTest, BlipsComeInTheirOrderAndTheGuardianIsMarkedInTheLastLap) {
    StagePools.ActorPool[3].state = 1;
    StagePools.ActorPool[3].kind = 1;
    StagePools.ActorPool[4].state = 1;
    StagePools.ActorPool[4].kind = 25;  // never shown
    StagePools.ActorPool[9].state = 4;
    StagePools.ActorPool[9].kind = 30;
    StageState.ActorSide.GuardianSlot = 9;
    StagePools.LiveBases[2].state = 4;
    StagePools.LiveBases[3].state = 5;  // gone
    StagePools.LiveBases[4].state = 1;
    StagePools.ItemPool[0].state = 1;
    StagePools.ItemPool[2].state = 1;  // behind the free slot 1
    struct Case {
        int lastLap;
        std::vector<int> types;
    };
    const Case cases[] = {{0, {1, 1, 2, 2, 3, 3, 4, 0}}, {1, {1, 1, 2, 5, 3, 3, 4, 0}}};
    for (const Case& c : cases) {
        StageState.Laps.LastLapState = c.lastLap;
        CollectRadarBlips();
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(StagePools.RadarBlip[i].type, c.types[i]) << c.lastLap << " entry " << i;
        }
    }
}

TEST_F(RadarTest, TheTableStopsAt550) {
    for (ActorRecord& a : StagePools.ActorPool) {
        a.state = 1;
        a.kind = 2;
    }
    for (LiveBase& b : StagePools.LiveBases) b.state = 1;
    StagePools.ItemPool[0].state = 1;
    CollectRadarBlips();
    // 2 + 512 actors leave 36 places for the 80 bases and none for the item.
    EXPECT_EQ(CountOfType(1), 2);
    EXPECT_EQ(CountOfType(2), 512);
    EXPECT_EQ(CountOfType(3), 36);
    EXPECT_EQ(CountOfType(4), 0);
    EXPECT_EQ(StagePools.RadarBlip[kRadarBlipCount - 1].type, 3);
}

TEST_F(RadarTest, BlipsSitAroundTheCentreAndOutsidersMoveToTheRim) {
    StageState.StageCamera.CameraX = 1000.5f;
    StageState.StageCamera.CameraY = 2000;
    struct Case {
        int dx, dy;  // from the camera, world pixels
        int rx, ry;  // offset of the blip from the centre
    };
    // rx = trunc(x - camera x) / 10 - 25 and ry = trunc(y - camera y) / 10 - 22: (250.5, 220)
    // is the centre, and x - camera x keeps its half pixel until it is truncated (270 gives 1).
    // (30, 40) lies on the rim and stays; (31, 40) lies beyond 50 and moves onto the rim along
    // its byte direction: 40 is the major axis, atan(trunc(31 x 512 / 40) / 512) = 0.6577 rad is
    // 26 byte units, so the direction is 64 - 26 = 38 and the blip lands at
    // (trunc(50 cos 38 s), trunc(50 sin 38 s)) = (29.78, 40.16) -> (29, 40).
    const Case cases[] = {{251, 220, 0, 0},    {559, 620, 30, 40}, {561, 620, 29, 40},
                          {250, 720, 0, 50},   {250, 730, 0, 50},  {-250, 220, -50, 0},
                          {-270, 220, -50, 0}, {270, 190, 1, -3}};
    for (const Case& c : cases) {
        rows_.clear();
        for (RadarBlipEntry& b : StagePools.RadarBlip) b = RadarBlipEntry{};
        StagePools.RadarBlip[0] = RadarBlipEntry{2, 1000 + c.dx, 2000 + c.dy};
        DrawRadar(7);
        const auto blips = Blips();
        ASSERT_EQ(blips.size(), 1u);
        const DrawTraceRow& b = blips[0];
        const int rx = c.rx;
        const int ry = c.ry;
        EXPECT_EQ(b.x, 579 + 7 + rx) << c.dx << "," << c.dy;
        EXPECT_EQ(b.y, 59 + ry) << c.dx << "," << c.dy;
        EXPECT_EQ(b.a, 581 + 7 + rx);
        EXPECT_EQ(b.b, 61 + ry);
        EXPECT_EQ(b.c, static_cast<int>(TextHandles.ColorRed));
    }
}

TEST_F(RadarTest, TheDiscAndFrameAreFaintAndEachTypeHasItsColour) {
    const unsigned colours[] = {TextHandles.ColorCyan, TextHandles.ColorRed,
                                TextHandles.ColorYellow, TextHandles.ColorGreen,
                                TextHandles.ColorRed};
    for (int type = 1; type <= 5; ++type)
        StagePools.RadarBlip[type - 1] = RadarBlipEntry{static_cast<std::uint8_t>(type), 250, 220};
    StagePools.RadarBlip[5] = RadarBlipEntry{0, 0, 0};
    StagePools.RadarBlip[6] = RadarBlipEntry{1, 0, 0};  // past the end of the list
    DrawRadar(0);
    ASSERT_GE(rows_.size(), 2u);
    EXPECT_EQ(rows_[0].call, DrawCall::Circle);
    EXPECT_EQ(rows_[0].x, 580);
    EXPECT_EQ(rows_[0].a, 50);
    EXPECT_EQ(rows_[0].blend, 1);
    EXPECT_EQ(rows_[0].strength, 64);
    EXPECT_EQ(rows_[1].call, DrawCall::Box);
    EXPECT_EQ(rows_[1].x, 555);
    EXPECT_EQ(rows_[1].y, 38);
    EXPECT_EQ(rows_[1].a, 605);
    EXPECT_EQ(rows_[1].b, 82);
    EXPECT_EQ(rows_[1].d, 0);
    const auto blips = Blips();
    ASSERT_EQ(blips.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(blips[i].c, static_cast<int>(colours[i])) << i;
        EXPECT_EQ(blips[i].blend, 0);
    }
}

TEST_F(RadarTest, TheGuardiansPulseGrowsAndFadesEvery32Frames) {
    struct Case {
        int sceneFrame, radius, strength;
    };
    const Case cases[] = {{32 * 7, 2, 96}, {32 * 7 + 31, 17, 3}, {32 * 7 + 16, 10, 48}};
    for (const Case& c : cases) {
        rows_.clear();
        FrameLoop.SceneFrame = c.sceneFrame;
        StagePools.RadarBlip[0] = RadarBlipEntry{5, 250 + 100, 220};  // 10 right of the centre
        StagePools.RadarBlip[1] = RadarBlipEntry{0, 0, 0};
        DrawRadar(0);
        ASSERT_EQ(rows_.back().call, DrawCall::Circle);
        EXPECT_EQ(rows_.back().x, 590);
        EXPECT_EQ(rows_.back().y, 60);
        EXPECT_EQ(rows_.back().a, c.radius);
        EXPECT_EQ(rows_.back().blend, 2);
        EXPECT_EQ(rows_.back().strength, c.strength) << c.sceneFrame;
    }
}

}  // namespace
}  // namespace radar_test
