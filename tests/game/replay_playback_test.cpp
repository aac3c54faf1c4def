// A stage run recorded from the live pad, saved into a slot and played back from the file
// through the game's own passes: every pass of the playback digests as the recording's did.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/harness_hooks.h"
#include "game/replay.h"
#include "game/scenes/results.h"
#include "game/stage/stage_driver.h"
#include "tests/game/player_fixture.h"
#include "tests/game/replay_digest.h"

namespace gametest::replay_playback_test {
namespace {

constexpr int kRecordedStage = 0;
constexpr int kOtherStage = 6;
constexpr int kRecordedPasses = 3000;
constexpr int kSlot = 3;

// 60 x 24 tiles: a floor, a low wall to jump, breakable blocks and one base place a lap.
std::string FixtureMap() {
    StageMapBlock map{};
    map.SizeX = 60;
    map.SizeY = 24;
    for (int c = 0; c < 60; ++c) map.Tiles[c + kMapCells * 20] = 5;
    for (int r = 18; r < 20; ++r) map.Tiles[30 + kMapCells * r] = 5;
    for (int c : {40, 41}) map.Tiles[c + kMapCells * 19] = 16;
    for (int lap = 0; lap < 8; ++lap) {
        map.GroupCount[lap][0] = 1;
        map.BaseCount[lap][0] = 1;
        map.BaseRecords[lap][0][0] = BaseRecord{1, 1500, 600, 0, 1516, 616, 180, 180};
    }
    std::string bytes(kStageMapFileSize, '\0');
    EncodeStageMap(map, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

// Pad words in runs of 1 to 40 passes: walking, jumps, fire, gathering, orders and the
// event-advancing buttons, from a fixed linear congruential sequence.
std::vector<std::uint32_t> ScriptedWords(int count) {
    static constexpr std::uint32_t kMoves[] = {
        0,   kRight, kLeft, kB1,   kB0,         kB0 | kRight, kDown | kB0,
        kUp, kB2,    128,   kDown, kLeft | kB1, kRight | kB1, kB0 | kUp};
    std::vector<std::uint32_t> words;
    std::uint32_t x = 20261213;
    while (words.size() < static_cast<std::size_t>(count)) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t move = kMoves[(x >> 16) % std::size(kMoves)];
        x = x * 1103515245u + 12345u;
        const std::size_t run = 1 + (x >> 16) % 40;
        words.insert(words.end(), run, move);
    }
    words.resize(static_cast<std::size_t>(count));
    return words;
}

// The live pad the recording reads: one scripted word a pass.
const std::vector<std::uint32_t>* g_padWords = nullptr;
std::size_t g_padAt = 0;

std::uint32_t ScriptedPad(int) {
    if (!g_padWords || g_padAt >= g_padWords->size()) return 0;
    return (*g_padWords)[g_padAt++];
}

std::uint32_t IdlePad(int) {
    return 0;
}

// One pass of the game as the frame loop runs it, less presenting and pacing.
void GamePassSteps() {
    RunGameSteps(nullptr);
    RunReplayStep();
    standin::S().calls.clear();
}

// The end of the title's pass that started the stage: its counters and its replay step.
void EndStartingPass() {
    AdvanceFrameCounters();
    RunReplayStep();
}

class ReplayPlaybackTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        std::filesystem::create_directory(scratch_->File("MapData"));
        std::filesystem::create_directory(scratch_->File("Replay"));
        for (int stage : {kRecordedStage, kOtherStage}) {
            char name[32];
            std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
            qvtest::WriteFileBytes(scratch_->File(name), FixtureMap());
        }
        savedHooks_ = GameHarness;
    }
    void TearDown() override {
        EndReplay(&Replay.ReplayMode);
        GameHarness = savedHooks_;
        g_padWords = nullptr;
        StageTest::TearDown();
    }

    // The title's stage pick on a pass whose word is words[0], then the recorded passes from
    // the live pad; the digest of each pass. Saved into kSlot as the results would.
    std::vector<std::uint64_t> Record(const std::vector<std::uint32_t>& words) {
        standin::Reset();
        // Outlives a stage: every run starts from the same one
        StageState.StageCamera.FlashLength = 12;
        g_padWords = &words;
        g_padAt = 1;
        GameHarness.padInput = ScriptedPad;
        Input.InputWord = words[0];
        FrameLoop.StageIndex = kRecordedStage;
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 0;
        Replay.ReplayMode = 1;
        StartReplay(&Replay.ReplayMode, nullptr);
        const RunOrigin origin = OriginNow();
        EndStartingPass();
        std::vector<std::uint64_t> digests;
        for (std::size_t pass = 1; pass < words.size(); ++pass) {
            GamePassSteps();
            digests.push_back(LessReplayState(origin, StageDigest));
            if (pass == 1) recordedDump_ = LessReplayState(origin, StageDigestText);
        }
        EXPECT_EQ(FrameLoop.SceneId, SceneStage) << "the recording must stay in play to compare";
        Results.ResultsName[0] = 41;
        Results.ResultsName[1] = 40;
        Results.ResultsName[2] = 38;
        Replay.ReplaySlot = kSlot;
        EndReplay(&Replay.ReplayMode);
        return digests;
    }

    // The browser's start of the slot's playback, then its passes until the stage leaves it.
    std::vector<std::uint64_t> PlayBack(int passes) {
        standin::Reset();
        StageState.StageCamera.FlashLength = 12;
        GameHarness.padInput = IdlePad;
        Input.InputWord = 0;
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 0;
        Replay.ReplayMode = 2;
        StartReplay(&Replay.ReplayMode, "mxr_03.rep");
        EXPECT_EQ(Replay.ReplayMode, 2);
        EXPECT_EQ(FrameLoop.StageIndex, kRecordedStage);
        // After the start: the playback runs on the progress snapshot of the file.
        const RunOrigin origin = OriginNow();
        EndStartingPass();
        std::vector<std::uint64_t> digests;
        for (int pass = 0; pass < passes; ++pass) {
            GamePassSteps();
            digests.push_back(LessReplayState(origin, StageDigest));
            if (pass == 0) playedDump_ = LessReplayState(origin, StageDigestText);
        }
        return digests;
    }

    static void PlayAnotherStage() {
        standin::Reset();
        StartStageRun(kOtherStage, 4242, ScriptedWords(400), 400);
        for (int pass = 0; pass < 400; ++pass) {
            StepStageRun();
            standin::S().calls.clear();
        }
        EndStageRun();
    }

    static std::size_t SamePasses(const std::vector<std::uint64_t>& a,
                                  const std::vector<std::uint64_t>& b) {
        std::size_t same = 0;
        while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
        return same;
    }

    GameHarnessHooks savedHooks_{};
    // The state after the first pass of each, for the first field that parts.
    std::vector<std::string> recordedDump_;
    std::vector<std::string> playedDump_;
};

TEST_F(ReplayPlaybackTest, ALivePadRunPlaysBackBitForBitAndThenLeavesForTheTitle) {
    const std::vector<std::uint32_t> words = ScriptedWords(kRecordedPasses + 1);
    SettingsAndProgress.ConfigData.eventsOn = 1;
    const std::vector<std::uint64_t> recorded = Record(words);
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kRecordedPasses));
    const std::string file = qvtest::ReadFileBytes("Replay/mxr_03.rep");
    ASSERT_EQ(file.size(), 287u + 4u * (kRecordedPasses + 1));

    const std::vector<std::uint64_t> played = PlayBack(kRecordedPasses);
    EXPECT_EQ(SamePasses(recorded, played), recorded.size());
    // The pass after the last word leaves the stage for the title and ends the playback.
    GamePassSteps();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(Replay.ReplayMode, 0);
    EXPECT_EQ(Replay.ReplayBuffer, nullptr);
}

// The three ways a playback used to part from its recording, each alone and all together: a
// button held through the title into the start while recording only, the events option
// switched off before the playback, another stage played in between.
TEST_F(ReplayPlaybackTest, PlaybackAgreesDespiteHoldsOptionAndAStageBetween) {
    struct Case {
        const char* what;
        bool heldAcrossStart;
        bool optionSwitched;
        bool stageBetween;
    };
    const Case cases[] = {
        {"held across the start", true, false, false},
        {"events option switched", false, true, false},
        {"another stage between", false, false, true},
        {"all three", true, true, true},
    };
    constexpr int kPasses = 600;
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = ScriptedWords(kPasses + 1);
        // Button 0 held since the title: the pick's word has it, and so do the first passes.
        for (int i = 0; i < 30; ++i) words[i] = c.heldAcrossStart ? kB0 : 0;
        Input.HoldButton[0][0] = c.heldAcrossStart ? 57 : 0;
        Input.HoldDown[0] = c.heldAcrossStart ? 12 : 0;
        SettingsAndProgress.ConfigData.eventsOn = 1;
        const std::vector<std::uint64_t> recorded = Record(words);

        if (c.stageBetween) PlayAnotherStage();
        SettingsAndProgress.ConfigData.eventsOn = c.optionSwitched ? 0 : 1;
        // The browser's pass has nothing held.
        Input.HoldButton[0][0] = 0;
        Input.HoldDown[0] = 0;
        const std::vector<std::uint64_t> played = PlayBack(kPasses);
        EXPECT_EQ(SamePasses(recorded, played), recorded.size())
            << c.what << ": " << FirstDifference(recordedDump_, playedDump_);
        GamePassSteps();
        EXPECT_EQ(Replay.ReplayMode, 0) << c.what;
        // The live option is back after the playback.
        EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, c.optionSwitched ? 0 : 1) << c.what;
    }
}

}  // namespace
}  // namespace gametest::replay_playback_test
