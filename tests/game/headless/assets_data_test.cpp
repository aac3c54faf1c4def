// The asset loader over the generated sample set and the real library (on the GL device, the
// path the game starts on; the screen tests load the set on the software path too): on the
// title and in play, for every stage, every frame handle is live at its frame size, the
// pictures and sounds load, and the log names no missing or failed file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "tests/game/headless/game_runner.h"
#include "tests/support/scratch_dir.h"

namespace assets_data_test {
namespace {

// <build>/sampledata-set, made once per test run by the sample-data fixture.
std::filesystem::path SampleSet() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "sampledata-set";
}

// One problem a line, written by the child; "" when the load was whole.
std::string CheckLoadedSet(int stage, bool inPlay) {
    std::string problems;
    char where[48];
    std::snprintf(where, sizeof where, "stage %d %s: ", stage, inPlay ? "play" : "title");
    for (int row = 0; kAssetTable[row].count != -1; ++row) {
        const AssetEntry& entry = kAssetTable[row];
        // The current stage's enemy sheet: stage 3's is cut into larger frames.
        const bool largeEnemies = row == AssetEnemySheet && stage == 3;
        const int wantWidth = largeEnemies ? 160 : entry.width;
        const int wantHeight = largeEnemies ? 160 : entry.height;
        for (int frame = 0; frame < entry.count; ++frame) {
            int width = 0;
            int height = 0;
            if (QueryGraphSize(Assets.AssetGraphs[row][frame], &width, &height) != 0 ||
                width != wantWidth || height != wantHeight) {
                problems += std::string(where) + entry.name + " frame " + std::to_string(frame) +
                            " is " + std::to_string(width) + "x" + std::to_string(height) + "\n";
                break;
            }
        }
    }
    int width = 0;
    int height = 0;
    if (QueryGraphSize(Assets.StageBackground, &width, &height) != 0 || width <= 0) {
        problems += std::string(where) + "no stage background\n";
    }
    for (int blend = 0; blend < 2; ++blend) {
        if (QueryGraphSize(Assets.BlendImages[blend], &width, &height) != 0 || width <= 0) {
            problems += std::string(where) + "no blend image " + std::to_string(blend) + "\n";
        }
    }
    if (GetSoundLengthMs(Assets.BgmHandle) <= 0) problems += std::string(where) + "no music\n";
    for (int id = 0; id < kSoundEffectCount; ++id) {
        if (GetSoundLengthMs(Assets.SoundEffectHandles[id]) <= 0) {
            problems += std::string(where) + "no sound effect " + kSoundEffectNames[id] + "\n";
        }
    }
    return problems;
}

TEST(GameHeadlessAssets, EveryStageLoadsTheWholeGeneratedSet) {
    const std::filesystem::path set = SampleSet();
    ASSERT_TRUE(std::filesystem::exists(set / "Resource.lhd")) << set;
    {
        qvtest::ScratchDir play;
        std::filesystem::copy_file(set / "Resource.lhd", "Resource.lhd");
        const std::string out = play.File("problems.txt");
        const pid_t child = fork();
        if (child == 0) {
            std::ofstream file(out);
            gamerun::RunOptions options;
            if (gamerun::Start(options) != 0) {
                file << "start failed\n";
                _exit(0);
            }
            for (int stage = 0; stage < 8; ++stage) {
                for (bool inPlay : {false, true}) {
                    FrameLoop.SceneId = inPlay ? SceneStage : SceneTitle;
                    FrameLoop.StageIndex = stage;
                    LoadAssets(1);
                    file << CheckLoadedSet(stage, inPlay);
                }
            }
            FrameLoop.SceneId = SceneTitle;
            file << (gamerun::Teardown() == 0 ? "" : "teardown failed\n");
            file.close();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_EQ(qvtest::ReadFileBytes(out), "");
        // Neither a missing file nor a failed load or division was logged (the log is UTF-8).
        const std::string log = qvtest::ReadFileBytes("Log.txt");
        EXPECT_EQ(log.find(qvtest::Utf8(u8"がありません")), std::string::npos) << log;
        EXPECT_EQ(log.find(qvtest::Utf8(u8"失敗")), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace assets_data_test
