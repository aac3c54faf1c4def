// A scripted bot plays 5,000 passes of a fixture stage through the stage driver (walking,
// jumps, hanging, rapid fire, gathering and throwing creatures, every order, the invocation,
// a knock-back) and the run replays to the same digest sequence, also after another stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/stage/stage_driver.h"
#include "tests/game/player_fixture.h"
#include "tests/support/scratch_dir.h"

namespace gametest::bot_run_test {
namespace {

constexpr int kBotStage = 3;    // starts her at (1750, 420)
constexpr int kOtherStage = 5;  // starts her at (628, 480)
constexpr int kBotPasses = 5000;
constexpr int kFloorRowOfMap = 16;

// 70 x 30 tiles with a floor, a wall, breakable blocks, both conveyors and a base place a lap
// beside the heroine's start.
std::string FixtureMap() {
    StageMapBlock map{};
    map.SizeX = 70;
    map.SizeY = 30;
    for (int c = 0; c < 70; ++c) map.Tiles[c + kMapCells * kFloorRowOfMap] = 5;
    for (int r = 12; r < kFloorRowOfMap; ++r) map.Tiles[62 + kMapCells * r] = 5;
    for (int c : {48, 49, 50}) map.Tiles[c + kMapCells * (kFloorRowOfMap - 1)] = 16;
    map.Tiles[56 + kMapCells * kFloorRowOfMap] = 80;
    map.Tiles[57 + kMapCells * kFloorRowOfMap] = 84;
    for (int lap = 0; lap < 8; ++lap) {
        map.GroupCount[lap][0] = 1;
        map.BaseCount[lap][0] = 1;
        map.BaseRecords[lap][0][0] = BaseRecord{1, 1792, 448, 0, 1808, 464, 180, 180};
    }
    std::string bytes(kStageMapFileSize, '\0');
    EncodeStageMap(map, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

struct Segment {
    std::uint32_t word;
    int frames;
};

// One round of the bot's play, about 700 passes.
const std::vector<Segment>& Round() {
    static const std::vector<Segment> round = {
        {kRight, 40},
        {kLeft, 40},
        {0, 10},
        // a jump and two air jumps, then a fourth press
        {kB1, 1},
        {0, 6},
        {kB1, 1},
        {0, 6},
        {kB1, 1},
        {0, 6},
        {kB1, 1},
        {0, 40},
        // a held jump, then hanging and dropping
        {kB1, 20},
        {0, 2},
        {kDown | kB1, 1},
        {0, 20},
        {kDown | kB1, 1},
        {0, 40},
        // rapid fire level, up, and in the air
        {kB0, 40},
        {kB0 | kUp, 20},
        {kB1, 1},
        {kB0, 20},
        {0, 40},
        // gathering (then a throw when something was caught)
        {kDown | kB0, 50},
        {kRight | kUp, 30},
        {0, 30},
        // orders: 2 (blast), 3 (field), 4 (carry, then a launch), 5 (refused without its actor)
        {kB2, 20},
        {0, 160},
        {kB2 | kDown, 20},
        {0, 120},
        {kB2 | kUp, 20},
        {0, 60},
        {kB1, 1},
        {kRight, 100},
        {kB2, 2},
        {kB2 | kLeft, 1},
        {kB2, 17},
        {0, 30},
        // the invocation press
        {kB0 | kB1, 2},
        {0, 90},
        {kB0, 30},
        {0, 20},
    };
    return round;
}

std::vector<std::uint32_t> BotWords() {
    std::vector<std::uint32_t> words(180, 0);  // the intro
    while (words.size() < static_cast<std::size_t>(kBotPasses)) {
        for (const Segment& s : Round()) words.insert(words.end(), s.frames, s.word);
    }
    words.resize(kBotPasses);
    return words;
}

// What the actors' and the lap director's own updates would bring: creatures beside her, a
// gauge high enough to invoke, a knock-back. The same at the same passes in every run.
void Interventions(int pass) {
    if (pass % 700 == 250) {
        for (int i = 0; i < 6; ++i) {
            ActorRecord& a = StagePools.ActorPool[10 + i];
            a = ActorRecord{};
            a.state = 1;
            a.kind = 1;
            a.value = 5;
            a.owner = static_cast<std::uint16_t>(10 + i);
            a.x = StagePools.HeroineRecord.x + 20.0f + 8.0f * i;
            a.y = StagePools.HeroineRecord.y - 10.0f;
        }
        // and one up where the companion idles, for it to attack
        ActorRecord& a = StagePools.ActorPool[20];
        a = ActorRecord{};
        a.state = 1;
        a.kind = 1;
        a.value = 5;
        a.owner = 20;
        a.x = StagePools.CompanionRecord.x + 40.0f;
        a.y = StagePools.CompanionRecord.y;
    }
    // Orders come faster than the companion's cooldown would allow in one run.
    if (pass % 700 == 0) StagePools.CompanionRecord.cooldown = 0;
    if (pass == 2000) StagePools.HeroineRecord.value = 1500;
    if (pass == 3300) {
        ActorRecord& h = StagePools.HeroineRecord;
        h.state = HeroineKnockback;
        h.age = 0;
        h.vx = 3.0f;
        h.vy = -4.0f;
        h.flag = 1;
    }
}

struct RunResult {
    std::vector<std::uint64_t> digests;
    std::vector<std::string> dumpAt1000;
    int finalScene = -1;
    int invocations = 0;
    int knockbacks = 0;
    int heldCreatures = 0;
    int orders[8] = {};
};

RunResult PlayRun(int stage, int passes) {
    RunResult result;
    // The stand-in's generator is a counter of the draws made: cleared with its call log
    // each pass (the same in every run), so the log stays small.
    standin::Reset();
    // The flash's length outlives a stage (it is not reset at the stage's start, and every
    // request gives 12): each run starts from the same one.
    StageState.StageCamera.FlashLength = 12;
    StartStageRun(stage, 99, BotWords(), passes);
    int lastKind = 0;
    int lastState = 0;
    int lastInvocation = 0;
    for (int pass = 0; pass < passes; ++pass) {
        Interventions(pass);
        StepStageRun();
        result.digests.push_back(StageDigest());
        if (pass == 1000) result.dumpAt1000 = StageDigestText();
        standin::S().calls.clear();
        const ActorRecord& c = StagePools.CompanionRecord;
        if (c.state == 4 && (c.kind != lastKind || lastState != 4) && c.kind < 8) {
            result.orders[c.kind] += 1;
        }
        lastKind = c.kind;
        lastState = c.state;
        if (lastInvocation == 0 && StageState.HeroineSide.InvocationFrames > 0)
            result.invocations += 1;
        lastInvocation = StageState.HeroineSide.InvocationFrames;
        if (StagePools.HeroineRecord.state == HeroineKnockback &&
            StagePools.HeroineRecord.age == 1) {
            result.knockbacks += 1;
        }
        for (const ActorRecord& a : StagePools.ActorPool) result.heldCreatures += a.state == 8;
    }
    result.finalScene = FrameLoop.SceneId;
    EndStageRun();
    return result;
}

class BotRunTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        std::filesystem::create_directory(scratch_->File("MapData"));
        for (int stage : {kBotStage, kOtherStage}) {
            char name[32];
            std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
            qvtest::WriteFileBytes(scratch_->File(name), FixtureMap());
        }
    }
};

TEST_F(BotRunTest, AScriptedRunReplaysToTheSameDigestsAlsoAfterAnotherStage) {
    const RunResult first = PlayRun(kBotStage, kBotPasses);
    // The bot did what it set out to do.
    EXPECT_EQ(first.finalScene, SceneStage);
    for (int kind : {1, 2, 3, 4, 6}) EXPECT_GE(first.orders[kind], 1) << "companion kind " << kind;
    EXPECT_EQ(first.invocations, 1);
    EXPECT_GE(first.knockbacks, 1);
    EXPECT_GT(first.heldCreatures, 0);

    const RunResult between = PlayRun(kOtherStage, 300);
    EXPECT_EQ(between.finalScene, SceneStage);

    const RunResult again = PlayRun(kBotStage, kBotPasses);
    ASSERT_EQ(again.digests.size(), first.digests.size());
    std::size_t same = 0;
    while (same < first.digests.size() && first.digests[same] == again.digests[same]) ++same;
    EXPECT_EQ(same, first.digests.size()) << FirstDifference(first.dumpAt1000, again.dumpAt1000);
}

}  // namespace
}  // namespace gametest::bot_run_test
