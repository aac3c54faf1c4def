// Pictures of the real program over the generated sample set, on the GL device and on the
// software path: the event box over stage 0's opening, and after a stage the tally, the name
// entry, the replay slot picker, then the score ranking and the replay browser, reached by
// scripted presses; and the whole way from the title through a recorded defeat, its saving and
// its playback from the browser. Both paths must give the same state digests pass by pass and the
// same pictures within the stated tolerance; the PNGs stay in <build>/test-screens
// (events-<path>-<label>.png, results-<path>-<label>.png) for a person to see.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/replay_file.h"
#include "game/save_files.h"
#include "game/scenes/ranking.h"
#include "game/scenes/results.h"
#include "game/scenes/title.h"
#include "game/stage/actors.h"
#include "game/stage/event_engine.h"
#include "game/stage/heroine.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_driver.h"
#include "tests/game/headless/game_runner.h"
#include "tests/game/headless/pictures.h"
#include "tests/game/headless/play_folder.h"
#include "tests/game/replay_digest.h"
#include "tests/support/process_per_test.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace {
namespace results_screens_test {

namespace fs = std::filesystem;
using gamerun::ScreensFolder;
using gamerun::UseSampleSet;

constexpr std::uint32_t kRight = 4;
constexpr std::uint32_t kDecide = 16;
constexpr std::uint32_t kDown = 1;
constexpr std::uint32_t kUp = 8;
constexpr std::uint32_t kLeft = 2;
constexpr std::uint32_t kJump = 32;

// The pad word of the walk's passes, read through the runner's input seam: the same on both
// paths at the same pass (a virtual pad's events may reach a pass late on one path).
std::uint32_t g_walkWord = 0;

std::uint32_t WalkWord(int) {
    return g_walkWord;
}

// The child's walk: passes by pad words, pictures and the digest of every pass.
class Walk {
public:
    explicit Walk(std::string prefix) : prefix_(std::move(prefix)) {}

    bool Idle(int passes) {
        for (int i = 0; i < passes; ++i) {
            if (!Step()) return false;
        }
        return true;
    }
    // Held for one pass, then let go for one.
    bool Press(std::uint32_t word) {
        g_walkWord = word;
        const bool held = Step();
        g_walkWord = 0;
        return held && Step();
    }
    // One pass with `word` held (0: nothing).
    bool Hold(std::uint32_t word) {
        g_walkWord = word;
        return Step();
    }
    bool Shot(const char* label) {
        return gamerun::Screenshot((prefix_ + label + ".png").c_str()) == 0;
    }
    bool SaveDigests() {
        std::ofstream file(prefix_ + "digests.txt");
        for (std::uint64_t d : digests_) file << d << "\n";
        return static_cast<bool>(file);
    }

private:
    bool Step() {
        gamerun::PassDigest digest;
        if (gamerun::Step(&digest) != 0) return false;
        digests_.push_back(digest.stateHash);
        return true;
    }
    std::string prefix_;
    std::vector<std::uint64_t> digests_;
};

// Runs `walk` in a child process (a fresh program) on each path.
template <class Body>
void RunOnBothPaths(const std::string& name, Body body) {
    fs::create_directories(ScreensFolder());
    for (bool hardware : {true, false}) {
        qvtest::ScratchDir play;
        UseSampleSet();
        const std::string prefix =
            (ScreensFolder() / (name + (hardware ? "-device-" : "-software-"))).string();
        const pid_t child = fork();
        if (child == 0) {
            gamerun::RunOptions options;
            options.hardware = hardware;
            options.scriptedWords = false;
            if (gamerun::Start(options) != 0) _exit(3);
            GameHarness.padInput = WalkWord;
            Walk walk(prefix);
            const bool done = body(walk) && walk.SaveDigests();
            _exit(gamerun::Teardown() == 0 && done ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << name << (hardware ? " device" : " software") << ": status " << status;
    }
}

void ExpectPathsAgree(const std::string& name, const std::vector<std::string>& labels) {
    std::ifstream device(ScreensFolder() / (name + "-device-digests.txt"));
    std::ifstream software(ScreensFolder() / (name + "-software-digests.txt"));
    int passes = 0;
    for (std::string a, b; std::getline(device, a);) {
        ASSERT_TRUE(std::getline(software, b)) << name << ": the software run ended at " << passes;
        ASSERT_EQ(a, b) << name << ": the paths part at pass " << passes;
        ++passes;
    }
    EXPECT_GT(passes, 0);
    for (const std::string& label : labels) {
        SCOPED_TRACE(name + " " + label);
        const gamerun::Picture a =
            gamerun::ReadPng(ScreensFolder() / (name + "-device-" + label + ".png"));
        const gamerun::Picture b =
            gamerun::ReadPng(ScreensFolder() / (name + "-software-" + label + ".png"));
        ASSERT_EQ(a.width, 640);
        ASSERT_EQ(a.height, 480);
        const gamerun::Difference d = gamerun::Compare(a, b);
        EXPECT_LE(d.farPixels, 0.03);
        EXPECT_LT(d.mean, 3.0);
        std::printf("%s %s: %.3f %% far, mean %.2f\n", name.c_str(), label.c_str(),
                    d.farPixels * 100, d.mean);
    }
}

TEST(ResultsScreens, EventBoxOverStageZeroOnBothPaths) {
    RunOnBothPaths("events", [](Walk& walk) {
        SettingsAndProgress.ConfigData.eventsOn = 1;
        FrameLoop.StageIndex = 0;
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 0;
        LoadAssets(1);
        // The opening story's first line, slid fully in.
        for (int pass = 0; pass < 900; ++pass) {
            if (StageState.Events.EventState.active && StageState.Events.EventSlideIn == 0 &&
                StageState.Events.EventLineTimer > 10) {
                return walk.Shot("story-line") && walk.Idle(2);
            }
            if (!walk.Idle(1)) return false;
        }
        return false;
    });
    ExpectPathsAgree("events", {"story-line"});
}

QV_TEST_NEEDS_SECONDS("ResultsScreens.TallyNameEntrySlotPickerRankingAndBrowserOnBothPaths", 180);
TEST(ResultsScreens, TallyNameEntrySlotPickerRankingAndBrowserOnBothPaths) {
    RunOnBothPaths("results", [](Walk& walk) {
        fs::create_directory("Replay");
        // Two used slots and one too short to show.
        ReplayContents kept;
        kept.header = ReplayHeader{{41, 40, 38}, 2345678, 2, 7, 0};
        kept.words = {0, 4, 4, 16};
        for (const char* name : {"Replay/mxr_01.rep", "Replay/mxr_04.rep"}) {
            const std::vector<std::uint8_t> bytes = WriteReplayFile(kept);
            qvtest::WriteFileBytes(name, std::string(bytes.begin(), bytes.end()));
            kept.header.stageIndex = 5;
            kept.header.score = 98765;
        }
        qvtest::WriteFileBytes("Replay/mxr_07.rep", std::string(10, '\x01'));

        // A run of stage 2 ending at lap 3 that ranks third in a table of five.
        FrameLoop.StageIndex = 2;
        StageState.Laps.LapIndex = 3;
        SettingsAndProgress.CurrentRunRecord = StageScoreRecord{};
        SettingsAndProgress.CurrentRunRecord.runScore = 150000;
        SettingsAndProgress.CurrentRunRecord.runBestGauge = 900;
        SettingsAndProgress.CurrentRunRecord.runAverageGauge = 400;
        StageScoreRecord& table = SettingsAndProgress.ScoreTable[2];
        const std::uint32_t scores[5] = {900000, 400000, 100000, 50000, 20000};
        for (int i = 0; i < 5; ++i) {
            table.scores[i] = scores[i];
            table.grades[i] = static_cast<std::uint8_t>(10 - 2 * i);
            for (int c = 0; c < 3; ++c) table.names[i][c] = static_cast<std::uint8_t>(i + 2 * c);
        }
        FrameLoop.SceneId = SceneResults;
        FrameLoop.SceneFrame = 0;
        Results.ResultsTimer = 0;
        LoadAssets(1);
        if (!walk.Idle(160) || !walk.Shot("tally")) return false;
        // Decide after the tally: the run enters the table; three letters, then the end mark.
        if (!walk.Press(kDecide) || Results.ResultsTimer < 1000) return false;
        for (int i = 0; i < 3; ++i) {
            if (!walk.Press(kRight)) return false;
        }
        if (!walk.Press(kDecide) || !walk.Press(kRight) || !walk.Idle(60)) return false;
        if (!walk.Shot("name-entry")) return false;
        for (int i = 0; i < 6 && Results.ResultsAfterFrames == 0; ++i) {
            if (!walk.Press(kDecide)) return false;
        }
        if (Results.ResultsAfterFrames == 0) return false;
        // "Save the replay?": yes, then the slot picker over the slots' headers.
        if (!walk.Idle(30) || !walk.Press(kRight) || !walk.Press(kDecide)) return false;
        if (Results.ReplaySlotPickerActive == 0 || !walk.Idle(30) || !walk.Shot("slot-picker")) {
            return false;
        }

        FrameLoop.SceneId = SceneRanking;
        FrameLoop.SceneFrame = 0;
        Ranking.RankingStage = 2;
        LoadAssets(1);
        if (!walk.Idle(40) || !walk.Shot("ranking")) return false;

        FrameLoop.SceneId = SceneReplayBrowser;
        FrameLoop.SceneFrame = 0;
        ScanReplayFolder();
        LoadAssets(1);
        return walk.Idle(40) && walk.Shot("browser");
    });
    ExpectPathsAgree("results", {"tally", "name-entry", "slot-picker", "ranking", "browser"});
}

// What the stage's creatures would do sooner or later, the same at the same stage frame of
// the recording and of the playback: one creature on her with her gauge low, a defeat.
constexpr int kDefeatFrame = 400;

void DefeatAtItsFrame() {
    if (FrameLoop.SceneId != SceneStage || FrameLoop.SceneFrame != kDefeatFrame) return;
    StagePools.HeroineRecord.value = 50;
    ActorRecord& a = StagePools.ActorPool[0];
    a = ActorRecord{};
    a.state = 1;
    a.kind = 1;
    a.value = 5;
    a.x = StagePools.HeroineRecord.x;
    a.y = StagePools.HeroineRecord.y;
}

int g_dumpPass = 0;
std::vector<std::string> g_dumps[2];

// Walks right and left with jumps and fire, by the stage's frame.
std::uint32_t PlayWord(int frame) {
    const int phase = frame % 160;
    std::uint32_t word = phase < 70 ? kRight : phase < 80 ? 0 : phase < 150 ? kLeft : 0;
    if (phase % 40 == 5) word |= kJump;
    if (phase % 11 == 3) word |= kDecide;
    return word;
}

// The stage digests of the passes of one run, from its start until it leaves the stage.
std::vector<std::uint64_t> PlayStage(Walk& walk, bool recording) {
    std::vector<std::uint64_t> digests;
    const gametest::RunOrigin origin = gametest::OriginNow();
    for (int pass = 0; pass < 2000 && FrameLoop.SceneId == SceneStage; ++pass) {
        DefeatAtItsFrame();
        if (!walk.Hold(recording ? PlayWord(FrameLoop.SceneFrame) : 0)) return {};
        if (FrameLoop.SceneId == SceneStage) {
            digests.push_back(gametest::LessReplayState(origin, StageDigest));
        }
        if (pass == g_dumpPass) {
            g_dumps[recording ? 0 : 1] = gametest::LessReplayState(origin, StageDigestText);
        }
    }
    walk.Hold(0);
    return digests;
}

// Which step of a walk failed, on the child's output.
bool Failed(int line) {
    std::printf("walk failed at line %d: scene %d frame %d\n", line, FrameLoop.SceneId,
                FrameLoop.SceneFrame);
    std::fflush(stdout);
    return false;
}

bool Until(Walk& walk, int limit, bool (*done)()) {
    for (int pass = 0; pass < limit; ++pass) {
        if (done()) return true;
        if (!walk.Idle(1)) return false;
    }
    return done();
}

// Title, stage pick, play to a defeat, results, "yes", slot 3, a name, back to the title, the
// replay browser, the playback: the playback's stage passes digest as the recording's did.
QV_TEST_NEEDS_SECONDS("ResultsScreens.EndToEndRecordSaveBrowseAndPlayBackOnBothPaths", 360);
TEST(ResultsScreens, EndToEndRecordSaveBrowseAndPlayBackOnBothPaths) {
    RunOnBothPaths("endtoend", [](Walk& walk) {
        fs::create_directory("Replay");
        // The logo (decide at its frame 30), the title's prompt, start, the stage pick.
        if (!walk.Idle(30) || !walk.Press(kDecide) || !walk.Idle(290)) return Failed(__LINE__);
        if (!walk.Press(kDecide) || !walk.Idle(40) || !walk.Press(kDecide) || !walk.Idle(20)) {
            return Failed(__LINE__);
        }
        // The pick starts the stage 32 frames after the press.
        if (!walk.Press(kDecide) ||
            !Until(walk, 60, [] { return FrameLoop.SceneId == SceneStage; })) {
            return Failed(__LINE__);
        }
        if (Replay.ReplayMode != 1) return Failed(__LINE__);
        const int stage = FrameLoop.StageIndex;
        const std::vector<std::uint64_t> recorded = PlayStage(walk, true);
        if (FrameLoop.SceneId != SceneResults || recorded.size() < kDefeatFrame)
            return Failed(__LINE__);
        if (!walk.Shot("defeat-tally")) return Failed(__LINE__);

        // The tally, then the table's name if the run ranks, then "yes" and slot 3.
        if (!walk.Idle(160)) return Failed(__LINE__);
        for (int i = 0; i < 8 && Results.ResultsAfterFrames == 0; ++i) {
            if (!walk.Press(kDecide)) return Failed(__LINE__);
        }
        if (!walk.Idle(30) || !walk.Press(kRight) || !walk.Press(kDecide)) return Failed(__LINE__);
        if (Results.ReplaySlotPickerActive == 0 || !walk.Idle(20)) return Failed(__LINE__);
        if (!walk.Press(kDown) || !walk.Press(kDown) || !walk.Press(kDecide))
            return Failed(__LINE__);
        // The slot's name: three letters and the end mark.
        for (int i = 0; i < 8 && FrameLoop.SceneId == SceneResults; ++i) {
            if (!walk.Press(kDecide) || !walk.Idle(4)) return Failed(__LINE__);
        }
        // A defeat leaves through the failed stage's picture, which waits for a press.
        if (!Until(walk, 100, [] { return FrameLoop.SceneId == SceneStageFailed; }))
            return Failed(__LINE__);
        if (!walk.Idle(10) || !walk.Shot("stage-failed") || !walk.Press(kDecide)) {
            return Failed(__LINE__);
        }
        if (!Until(walk, 400, [] { return FrameLoop.SceneId == SceneTitle; }))
            return Failed(__LINE__);
        if (!fs::exists("Replay/mxr_03.rep")) return Failed(__LINE__);

        // The title's menu: from wherever its cursor stands to the replays item (2), then the
        // browser's only entry after its delay.
        if (!walk.Idle(200)) return Failed(__LINE__);
        for (int i = 0; i < 12 && Title.MenuCursor != 2; ++i) {
            const std::uint32_t word = Title.MenuCursor == kMenuPrompt ? kDecide
                                       : Title.MenuCursor == 6 ? kJump  // cancel the stage pick
                                       : Title.MenuCursor < 2  ? kDown
                                                               : kUp;
            if (!walk.Press(word) || !walk.Idle(40)) return Failed(__LINE__);
        }
        if (Title.MenuCursor != 2 || !walk.Press(kDecide)) return Failed(__LINE__);
        if (!Until(walk, 30, [] { return FrameLoop.SceneId == SceneReplayBrowser; }))
            return Failed(__LINE__);
        if (!walk.Idle(40)) return Failed(__LINE__);
        if (!walk.Shot("browser") || !walk.Press(kDecide)) return Failed(__LINE__);
        if (!Until(walk, 60, [] { return FrameLoop.SceneId == SceneStage; }))
            return Failed(__LINE__);
        if (FrameLoop.SceneId != SceneStage || Replay.ReplayMode != 2 ||
            FrameLoop.StageIndex != stage)
            return Failed(__LINE__);
        const std::vector<std::uint64_t> played = PlayStage(walk, false);
        // The playback stays on the stage for the pass or two the recording spent leaving it
        // for the results.
        const bool same = played.size() >= recorded.size() &&
                          played.size() <= recorded.size() + 2 &&
                          std::equal(recorded.begin(), recorded.end(), played.begin());
        if (!same) {
            std::size_t at = 0;
            while (at < recorded.size() && at < played.size() && recorded[at] == played[at]) ++at;
            std::printf("recorded %zu passes, played %zu, parting at %zu: %s\n", recorded.size(),
                        played.size(), at, FirstDifference(g_dumps[0], g_dumps[1]).c_str());
            return Failed(__LINE__);
        }
        return Until(walk, 200,
                     [] { return FrameLoop.SceneId == SceneTitle && Replay.ReplayMode == 0; });
    });
    ExpectPathsAgree("endtoend", {"defeat-tally", "stage-failed", "browser"});
}

}  // namespace results_screens_test
}  // namespace
