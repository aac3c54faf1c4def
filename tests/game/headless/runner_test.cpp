// The real program over the real library, headless: start, scripted passes, digests, Escape
// and teardown, on both drawing paths, with and without a Data folder. Each run happens in a
// child process of its own, as a fresh program would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "platform/input.h"
#include "tests/game/headless/game_runner.h"
#include "tests/support/process_per_test.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_clock.h"
#include "tools/sampledata/demo_replay.h"
#include "tools/sampledata/stage_maps.h"

namespace runner_test {
namespace {

struct RunResult {
    int startResult = -2;
    int teardownResult = -2;
    int endedAtPass = -1;  // the pass whose result was 1, -1 when none
    std::vector<std::string> digests;
};

// The script: a walk right, a jump, a press of button 0 and nothing.
std::vector<std::uint32_t> Script() {
    std::vector<std::uint32_t> words;
    for (int i = 0; i < 20; ++i) words.push_back(4);
    for (int i = 0; i < 5; ++i) words.push_back(32 | 4);
    for (int i = 0; i < 3; ++i) words.push_back(16);
    for (int i = 0; i < 12; ++i) words.push_back(0);
    return words;
}

struct KeyPress {
    int beforePass;
    int keyCode;
};

void Nothing() {}

// Runs `passes` passes in a child process, in a fresh play folder made by `prepare`, pressing
// the keys given before their passes; `inspect` looks at the play folder after the run.
template <class Prepare, class Inspect = void (*)()>
RunResult RunInChild(const gamerun::RunOptions& options, int passes,
                     const std::vector<KeyPress>& keys, Prepare prepare,
                     Inspect inspect = Nothing) {
    qvtest::ScratchDir play;
    prepare();
    const std::string out = play.File("digests.txt");
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream file(out);
        const int started = gamerun::Start(options);
        file << "start " << started << "\n";
        if (started != -1) {
            for (int pass = 0; pass < passes; ++pass) {
                for (const KeyPress& key : keys) {
                    if (key.beforePass == pass) platform::InjectKey(key.keyCode, true);
                }
                gamerun::PassDigest digest;
                const int ended = gamerun::Step(&digest);
                file << "digest " << gamerun::DigestText(digest) << "\n";
                if (ended) {
                    file << "ended " << pass << "\n";
                    break;
                }
            }
            file << "teardown " << gamerun::Teardown() << "\n";
        }
        file.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::ifstream file(out);
    std::string word;
    while (file >> word) {
        if (word == "start") file >> result.startResult;
        if (word == "teardown") file >> result.teardownResult;
        if (word == "ended") file >> result.endedAtPass;
        if (word == "digest") {
            std::string line;
            std::getline(file, line);
            result.digests.push_back(line);
        }
    }
    inspect();
    return result;
}

constexpr int kEscape = 0x01;

void NoData() {}
void WithData() {
    std::filesystem::create_directory("Data");
    // Window mode, 16 bits, no wait.
    qvtest::WriteFileBytes("Data/cnf.dat",
                           std::string("\x01\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 16));
}

TEST(GameHeadless, StartsStepsEndsOnEscapeAndTearsDown) {
    gamerun::RunOptions options;
    options.words = Script();
    const RunResult run = RunInChild(options, 60, {{45, kEscape}}, NoData);
    EXPECT_EQ(run.startResult, 0);
    EXPECT_EQ(run.endedAtPass, 45);
    EXPECT_EQ(run.teardownResult, 0);
    ASSERT_EQ(run.digests.size(), 46u);
    // Pass 20 (index 19) is the 20th pass of walking right; the opening logo is the scene.
    EXPECT_NE(run.digests[19].find("scene 9 frame 20 global 20 holds 0 0 20 0 0 0 0 0 0"),
              std::string::npos)
        << run.digests[19];
    EXPECT_NE(run.digests[24].find("holds 0 0 25 0 0 5 0 0 0"), std::string::npos)
        << run.digests[24];
    EXPECT_NE(run.digests[27].find("holds 0 0 0 0 3 0 0 0 0"), std::string::npos)
        << run.digests[27];
}

QV_TEST_NEEDS_SECONDS("GameHeadless.TwoRunsOfOneScriptGiveTheSameDigests", 180);
TEST(GameHeadless, TwoRunsOfOneScriptGiveTheSameDigests) {
    gamerun::RunOptions options;
    options.words = Script();
    const RunResult first = RunInChild(options, 40, {}, NoData);
    const RunResult second = RunInChild(options, 40, {}, NoData);
    ASSERT_EQ(first.digests.size(), 40u);
    EXPECT_EQ(first.digests, second.digests);
}

// The virtual clock wraps from 2^31 - 1 to 0 as the millisecond clock does; the passes around
// the wrap run as any others.
TEST(GameHeadless, PassesAcrossTheClocksWrapGiveTheSameDigests) {
    gamerun::RunOptions options;
    options.words = Script();
    const RunResult first = RunInChild(options, 40, {}, NoData);
    options.virtualClockStart = 0x7FFFFFFF - 300;
    const RunResult wrapped = RunInChild(options, 40, {}, NoData);
    ASSERT_EQ(wrapped.digests.size(), 40u);
    EXPECT_EQ(first.digests, wrapped.digests);
}

QV_TEST_NEEDS_SECONDS("GameHeadless.BothDrawingPathsGiveTheSameDigests", 180);
TEST(GameHeadless, BothDrawingPathsGiveTheSameDigests) {
    gamerun::RunOptions options;
    options.words = Script();
    const RunResult hardware = RunInChild(options, 40, {}, WithData);
    options.hardware = false;
    const RunResult software = RunInChild(options, 40, {}, WithData);
    EXPECT_EQ(hardware.startResult, 0);
    EXPECT_EQ(software.startResult, 0);
    ASSERT_EQ(hardware.digests.size(), 40u);
    EXPECT_EQ(hardware.digests, software.digests);
}

QV_TEST_NEEDS_SECONDS("GameHeadless.StartsWithAndWithoutData", 240);
TEST(GameHeadless, StartsWithAndWithoutData) {
    gamerun::RunOptions options;
    for (bool data : {false, true}) {
        const std::vector<KeyPress> escape = {{2, kEscape}};
        const RunResult run = data ? RunInChild(options, 3, escape, WithData)
                                   : RunInChild(options, 3, escape, NoData);
        EXPECT_EQ(run.startResult, 0) << data;
        EXPECT_EQ(run.endedAtPass, 2) << data;
        EXPECT_EQ(run.teardownResult, 0) << data;
    }
}

// Without scripted words, the keyboard keys bound to pad 1 reach the input word: Z is bound
// to pad button 0 (bit 16) and the right arrow to bit 4.
TEST(GameHeadless, InjectedKeysReachTheInputWord) {
    qvtest::ScratchDir play;
    const std::string out = play.File("holds.txt");
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream file(out);
        gamerun::RunOptions options;
        options.scriptedWords = false;
        if (gamerun::Start(options) != 0) _exit(1);
        gamerun::Step(nullptr);
        platform::InjectKey(0x2C, true);  // Z
        platform::InjectKey(0xCD, true);  // right arrow
        // The keyboard is read when a pass samples its input, as a keyboard device is: keys
        // pressed after a pass count from the very next pass, so three passes hold them 3.
        gamerun::Step(nullptr);
        gamerun::Step(nullptr);
        gamerun::Step(nullptr);
        file << Input.HoldButton[0][0] << " " << Input.HoldRight[0] << " " << Input.InputWord
             << "\n";
        gamerun::Teardown();
        file.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream file(out);
    int button0 = -1, right = -1;
    unsigned word = 0;
    file >> button0 >> right >> word;
    EXPECT_EQ(button0, 3);
    EXPECT_EQ(right, 3);
    EXPECT_EQ(word & 0x14u, 0x14u);
}

// A virtual pad fed the script gives the counters that the scripted words give.
TEST(GameHeadless, AVirtualPadFedTheScriptCountsLikeTheScriptedWords) {
    qvtest::ScratchDir play;
    const std::string out = play.File("holds.txt");
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream file(out);
        gamerun::RunOptions options;
        options.scriptedWords = false;
        options.virtualPad = true;
        if (gamerun::Start(options) != 0) _exit(1);
        {
            qvtest::TestClock clock;
            const std::vector<std::uint32_t> words = Script();
            for (std::uint32_t word : words) {
                gamerun::SetPadWord(word);
                clock.AdvanceMilliseconds(1);  // the input layer reads a pad once a millisecond
                gamerun::PassDigest digest;
                gamerun::Step(&digest);
                for (int hold : digest.holds) file << hold << " ";
                file << "\n";
            }
        }
        gamerun::Teardown();
        file.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream file(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), Script().size());
    EXPECT_EQ(lines[19], "0 0 20 0 0 0 0 0 0 ");
    EXPECT_EQ(lines[24], "0 0 25 0 0 5 0 0 0 ");
    EXPECT_EQ(lines[27], "0 0 0 0 3 0 0 0 0 ");
    EXPECT_EQ(lines[39], "0 0 0 0 0 0 0 0 0 ");
}

// The real entry: Escape pressed during the first pass ends the loop after it, and the
// program's status is 0.
TEST(GameHeadless, EscapeEndsTheProgramWithStatusZero) {
    qvtest::ScratchDir play;
    const pid_t child = fork();
    if (child == 0) {
        GameHarness.padInput = [](int) -> std::uint32_t {
            if (FrameLoop.GlobalFrame == 0) platform::InjectKey(kEscape, true);
            return 0;
        };
        const int status = GameMain();
        _exit(status == 0 && FrameLoop.GlobalFrame == 1 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists("Log.txt"));
}

// The walk through the scenes before the first stage, by scripted presses: decide skips the
// logo at its frame 30 (the title follows at its frame 450), then on the title the prompt, start,
// cancel from the stage pick, up to the exit item and decide; the exit scene quits at its 120th
// frame and the program ends with status 0. Both drawing paths give the same digests.
// The walk is checked on its digests; the screens' pictures have tests of their own.
std::vector<std::uint32_t> WalkToTheExitItem() {
    constexpr std::uint32_t kDecide = 16, kCancel = 32, kUp = 8;
    std::vector<std::uint32_t> words(410, 0);
    words[30] = kDecide;   // logo frame 30: skip to its fade-out
    words[320] = kDecide;  // title frame 190: the prompt's 32-frame delay
    words[360] = kDecide;  // item 0: the stage pick after 12 frames
    words[380] = kCancel;  // back to item 0
    words[390] = kUp;      // item 5
    words[400] = kDecide;  // exit at once
    return words;
}

QV_TEST_NEEDS_SECONDS("GameHeadless.LogoTitleMenuStagePickAndExitItemOnBothPaths", 240);
TEST(GameHeadless, LogoTitleMenuStagePickAndExitItemOnBothPaths) {
    gamerun::RunOptions options;
    options.words = WalkToTheExitItem();
    const RunResult hardware = RunInChild(options, 700, {}, NoData);
    options.hardware = false;
    const RunResult software = RunInChild(options, 700, {}, NoData);
    for (const RunResult* run : {&hardware, &software}) {
        EXPECT_EQ(run->startResult, 0);
        EXPECT_EQ(run->teardownResult, 0);
        // The exit scene starts at pass 400 (frame 0) and sets the quit flag at its frame 120.
        EXPECT_EQ(run->endedAtPass, 520);
        ASSERT_EQ(run->digests.size(), 521u);
        const auto scene = [&](int pass) {
            return run->digests[pass].substr(0, run->digests[pass].find(" global"));
        };
        EXPECT_EQ(scene(29), " scene 9 frame 30");
        EXPECT_EQ(scene(30), " scene 9 frame 351");
        EXPECT_EQ(scene(129), " scene 9 frame 450");
        EXPECT_EQ(scene(130), " scene 0 frame 1");
        EXPECT_EQ(scene(400), " scene 6 frame 1");
        EXPECT_EQ(scene(520), " scene 6 frame 121");
    }
    EXPECT_EQ(hardware.digests, software.digests);
}

TEST(GameHeadless, PHeldWritesA640By480PngUnderScreenShot) {
    for (bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "device" : "software");
        gamerun::RunOptions options;
        options.hardware = hardware;
        std::vector<std::string> shots;
        std::vector<std::string> pngs;
        // The keyboard is polled at most once a millisecond: a fast pass may see the key one
        // pass late, so P is held over three passes (a second's boundary may give two names).
        RunInChild(
            options, 3, {{1, 0x19}}, [] { std::filesystem::create_directory("ScreenShot"); },
            [&] {
                for (const auto& entry : std::filesystem::directory_iterator("ScreenShot")) {
                    shots.push_back(entry.path().filename().string());
                    pngs.push_back(qvtest::ReadFileBytes(entry.path().string()));
                }
            });
        ASSERT_GE(shots.size(), 1u);
        ASSERT_LE(shots.size(), 2u);
        for (std::size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i].size(), std::string("20261212150405.png").size());
            const std::string& png = pngs[i];
            ASSERT_GE(png.size(), 24u);
            EXPECT_EQ(png.substr(1, 3), "PNG");
            // Width and height of the IHDR chunk, big-endian.
            EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xE0", 8));
        }
    }
}

// The sample set's demo1.dat starts after 1800 idle frames of the title and plays in the stage.
TEST(GameHeadless, TheGeneratedDemoStartsAfterEighteenHundredIdleFrames) {
    const auto withDemo = [] {
        std::filesystem::create_directory("Replay");
        const std::vector<unsigned char> demo = sampledata::MakeDemoReplay();
        qvtest::WriteFileBytes("Replay/demo1.dat", std::string(demo.begin(), demo.end()));
        // The demo plays on its stage's map (a stage without one leaves for the title).
        std::filesystem::create_directory("MapData");
        for (int stage = 0; stage < 8; ++stage) {
            const std::vector<unsigned char> map =
                sampledata::SerializeStageMap(sampledata::BuildStageMap(stage));
            char name[32];
            std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
            qvtest::WriteFileBytes(name, std::string(map.begin(), map.end()));
        }
    };
    gamerun::RunOptions options;
    options.words.assign(31, 0);
    options.words[30] = 16;  // logo frame 30: skip to its fade-out
    const RunResult run = RunInChild(options, 2120, {}, withDemo);
    ASSERT_EQ(run.digests.size(), 2120u);
    const auto scene = [](const RunResult& r, int pass) {
        return r.digests[pass].substr(0, r.digests[pass].find(" global"));
    };
    // The title begins at pass 130; idle frames count from its frame 181, so its frame 1980
    // (pass 2110) starts the demo.
    EXPECT_EQ(scene(run, 2109), " scene 0 frame 1980");
    EXPECT_EQ(scene(run, 2110), " scene 4 frame 1");
    EXPECT_EQ(scene(run, 2119), " scene 4 frame 10");
}

}  // namespace
}  // namespace runner_test
