// Pictures of the real program over the generated sample set, on the GL device and on the
// software path: the event box over stage 0's opening, and after a stage the tally, the name
// entry, the replay slot picker, then the score ranking and the replay browser, reached by
// presses on a virtual pad. Both paths must give the same state digests pass by pass and the
// same pictures within the stated tolerance; the PNGs stay in <build>/test-screens
// (events-<path>-<label>.png, results-<path>-<label>.png) for a person to see.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/replay_file.h"
#include "game/save_files.h"
#include "game/scenes/ranking.h"
#include "game/scenes/results.h"
#include "game/scenes/title.h"
#include "game/stage/event_engine.h"
#include "game/stage/stage_calls.h"
#include "tests/game/headless/game_runner.h"
#include "tests/game/headless/pictures.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRight = 4;
constexpr std::uint32_t kDecide = 16;

fs::path ScreensFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-screens";
}

// A play folder with the sample set's archive and stage maps.
void UseSampleSet() {
    const fs::path build = ScreensFolder().parent_path();
    fs::copy_file(build / "sampledata-set" / "Resource.lhd", "Resource.lhd");
    fs::create_directory("MapData");
    for (int stage = 0; stage < 8; ++stage) {
        const std::vector<unsigned char> map = sampledata::MakeStageMap(stage);
        char name[32];
        std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
        qvtest::WriteFileBytes(name, std::string(map.begin(), map.end()));
    }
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
        gamerun::SetPadWord(word);
        const bool held = Step();
        gamerun::SetPadWord(0);
        return held && Step();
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

// Runs `walk` in a child process (a fresh program with a virtual pad) on each path.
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
            options.virtualPad = true;
            if (gamerun::Start(options) != 0) _exit(3);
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

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void ExpectPathsAgree(const std::string& name, const std::vector<std::string>& labels) {
    const std::string device = ReadText(ScreensFolder() / (name + "-device-digests.txt"));
    EXPECT_FALSE(device.empty());
    EXPECT_EQ(device, ReadText(ScreensFolder() / (name + "-software-digests.txt")));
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
        ConfigData.eventsOn = 1;
        StageIndex = 0;
        SceneId = SceneStage;
        SceneFrame = 0;
        LoadAssets(1);
        // The opening story's first line, slid fully in.
        for (int pass = 0; pass < 900; ++pass) {
            if (EventState.active && EventSlideIn == 0 && EventLineTimer > 10) {
                return walk.Shot("story-line") && walk.Idle(2);
            }
            if (!walk.Idle(1)) return false;
        }
        return false;
    });
    ExpectPathsAgree("events", {"story-line"});
}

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
        StageIndex = 2;
        LapIndex = 3;
        CurrentRunRecord = StageScoreRecord{};
        CurrentRunRecord.runScore = 150000;
        CurrentRunRecord.runBestGauge = 900;
        CurrentRunRecord.runAverageGauge = 400;
        StageScoreRecord& table = ScoreTable[2];
        const std::uint32_t scores[5] = {900000, 400000, 100000, 50000, 20000};
        for (int i = 0; i < 5; ++i) {
            table.scores[i] = scores[i];
            table.grades[i] = static_cast<std::uint8_t>(10 - 2 * i);
            for (int c = 0; c < 3; ++c) table.names[i][c] = static_cast<std::uint8_t>(i + 2 * c);
        }
        SceneId = SceneResults;
        SceneFrame = 0;
        ResultsTimer = 0;
        LoadAssets(1);
        if (!walk.Idle(160) || !walk.Shot("tally")) return false;
        // Decide after the tally: the run enters the table; three letters, then the end mark.
        if (!walk.Press(kDecide) || ResultsTimer < 1000) return false;
        for (int i = 0; i < 3; ++i) {
            if (!walk.Press(kRight)) return false;
        }
        if (!walk.Press(kDecide) || !walk.Press(kRight) || !walk.Idle(60)) return false;
        if (!walk.Shot("name-entry")) return false;
        for (int i = 0; i < 6 && ResultsAfterFrames == 0; ++i) {
            if (!walk.Press(kDecide)) return false;
        }
        if (ResultsAfterFrames == 0) return false;
        // "Save the replay?": yes, then the slot picker over the slots' headers.
        if (!walk.Idle(30) || !walk.Press(kRight) || !walk.Press(kDecide)) return false;
        if (ReplaySlotPickerActive == 0 || !walk.Idle(30) || !walk.Shot("slot-picker")) {
            return false;
        }

        SceneId = SceneRanking;
        SceneFrame = 0;
        RankingStage = 2;
        LoadAssets(1);
        if (!walk.Idle(40) || !walk.Shot("ranking")) return false;

        SceneId = SceneReplayBrowser;
        SceneFrame = 0;
        ScanReplayFolder();
        LoadAssets(1);
        return walk.Idle(40) && walk.Shot("browser");
    });
    ExpectPathsAgree("results", {"tally", "name-entry", "slot-picker", "ranking", "browser"});
}

}  // namespace
