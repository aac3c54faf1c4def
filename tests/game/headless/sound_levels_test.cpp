// The sample set's sound as the game really plays it: the opening logo, the title and the
// attract demo (a stage played by its replay, with its blasts, shots and bases falling over the
// stage music), mixed by the library's own mixer at the default volumes and pulled pass by pass,
// 17 ms of output each. No sample may reach full scale: a clipped mix crackles.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/stage/heroine.h"
#include "platform/audio.h"
#include "sound/sound_internal.h"
#include "tests/game/headless/game_runner.h"
#include "tests/game/headless/play_folder.h"
#include "tests/support/process_per_test.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/demo_replay.h"

namespace sound_levels_test {
namespace {

constexpr int kPasses = 5900;  // about 100 s at 17 ms a pass
constexpr int kPassMilliseconds = 17;

struct Levels {
    long clipped = 0;
    int peak = 0;
    int demoPasses = 0;  // passes played in the stage scene
};

// The run, in a child process (a fresh program); its figures come back through a file.
Levels RunTitleAndDemo() {
    qvtest::ScratchDir play;
    gamerun::UseSampleSet();
    std::filesystem::create_directory("Replay");
    const std::vector<unsigned char> demo = sampledata::MakeDemoReplay();
    qvtest::WriteFileBytes("Replay/demo1.dat", std::string(demo.begin(), demo.end()));
    const pid_t child = fork();
    if (child == 0) {
        // No device: the test pulls the mixer itself, in step with the passes.
        platform::SetAudioDeviceHeadless(true);
        gamerun::RunOptions options;
        options.hardware = false;
        if (gamerun::Start(options) != 0) _exit(3);
        const int frames = static_cast<int>(platform::AudioOutputRate()) * kPassMilliseconds / 1000;
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        Levels levels;
        for (int pass = 0; pass < kPasses; ++pass) {
            gamerun::PassDigest digest;
            if (gamerun::Step(&digest) != 0) break;
            if (FrameLoop.SceneId == SceneStage) ++levels.demoPasses;
            // The sound thread refills the music on its own clock; here the passes run faster
            // than real time, so the streams are refilled after every pass as well.
            for (int handle : {Assets.BgmHandle, SpecialTune.SpecialMusicHandle}) {
                if (handle != -1) RefillStreamSound(handle);
            }
            platform::RenderAudio(out.data(), frames);
            for (std::int16_t s : out) {
                const int magnitude = s < 0 ? -s : s;
                if (magnitude > levels.peak) levels.peak = magnitude;
                if (s == 32767 || s == -32768) ++levels.clipped;
            }
        }
        std::ofstream("levels.txt")
            << levels.clipped << " " << levels.peak << " " << levels.demoPasses << "\n";
        _exit(gamerun::Teardown() == 0 ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Levels levels;
    std::ifstream("levels.txt") >> levels.clipped >> levels.peak >> levels.demoPasses;
    return levels;
}

QV_TEST_NEEDS_SECONDS("SoundLevels.TitleAndAttractDemoNeverReachFullScale", 300);
TEST(SoundLevels, TitleAndAttractDemoNeverReachFullScale) {
    const Levels levels = RunTitleAndDemo();
    // The demo starts at pass 2430 (logo 450, title 1980) and plays its stage to the end.
    EXPECT_GT(levels.demoPasses, 3000);
    EXPECT_GT(levels.peak, 3000);  // the mix is audible
    EXPECT_EQ(levels.clipped, 0) << "peak " << levels.peak;
}

}  // namespace
}  // namespace sound_levels_test
