// Stage 0 run on both drawing paths up to the partner's arrival: laps 0 to 3 pass, lap 4 brings
// its story, which freezes play, and a press of decide moves it to the partner's first line. The
// two paths give the same state digest pass by pass and the same picture of the box within the
// tolerance of pictures.h; the pictures are kept as <build>/test-screens/partner-<path>.png for a
// person to read the Japanese.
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
#include "game/harness_hooks.h"
#include "game/save_files.h"
#include "game/stage/bases.h"
#include "game/stage/event_engine.h"
#include "game/stage/stage_driver.h"
#include "game/text/event_tables.h"
#include "tests/game/headless/game_runner.h"
#include "tests/game/headless/pictures.h"
#include "tests/game/headless/play_folder.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace partner_arrival_test {
namespace {

namespace fs = std::filesystem;
using gamerun::BuildFolder;
using gamerun::ScreensFolder;
using gamerun::UseSampleSet;

constexpr std::uint32_t kDecide = 16;
constexpr int kPartnerLap = 4;
// The director starts a lap's story when one base is left at this lap frame.
constexpr std::int32_t kStoryFrame = 72;
// A base's state once its fall has run out: no longer live for the director.
constexpr std::uint8_t kBaseGone = 5;
constexpr int kPartnerPortrait = 4;
constexpr int kPassLimit = 3000;

std::uint32_t g_word = 0;

std::uint32_t PadWord(int) {
    return g_word;
}

// The laps advance by scripted felling, not by play: before every pass of laps 0 to 3 each live
// base is set past its fall, so the director opens the next lap once the lap has settled; in lap
// 4 all bases but the first are set so until the story frame, which leaves the one base the
// director wants for the lap's story. The same state at the same pass on both paths.
void FellBasesBeforePass() {
    if (FrameLoop.SceneId != SceneStage || StageState.Laps.LapIndex > kPartnerLap) return;
    if (StageState.Laps.LapIndex == kPartnerLap && StageState.Laps.LapTimer > kStoryFrame) return;
    bool keepOne = StageState.Laps.LapIndex == kPartnerLap;
    for (LiveBase& base : StagePools.LiveBases) {
        if (base.state < 1 || base.state > 4) continue;  // live: breeding to falling
        if (keepOne) {
            keepOne = false;
            continue;
        }
        base.state = kBaseGone;
    }
}

bool Failed(const char* what) {
    std::printf("walk failed (%s): scene %d frame %d lap %d\n", what, FrameLoop.SceneId,
                FrameLoop.SceneFrame, StageState.Laps.LapIndex);
    std::fflush(stdout);
    return false;
}

// The strip of the screen the event box and its portrait take, full width.
gamerun::Picture BoxStrip(const gamerun::Picture& screen) {
    constexpr int kTop = 416;
    gamerun::Picture strip;
    if (screen.height <= kTop) return strip;
    strip.width = screen.width;
    strip.height = screen.height - kTop;
    const auto from = screen.rgba.begin() + static_cast<std::ptrdiff_t>(kTop) * screen.width * 4;
    strip.rgba.assign(from, screen.rgba.end());
    return strip;
}

bool StoryOfPartnerLap() {
    return StageState.Events.EventState.active && StageState.Events.EventState.kind == 0 &&
           StageState.Events.EventState.index == kPartnerLap;
}

// The child: stage 0 from its start to the partner's line; the digest of every pass.
bool WalkToPartner(std::vector<std::uint64_t>& digests, const std::string& shot) {
    SettingsAndProgress.ConfigData.eventsOn = 1;
    FrameLoop.StageIndex = 0;
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    LoadAssets(1);
    auto step = [&](std::uint32_t word) {
        g_word = word;
        gamerun::PassDigest digest;
        const bool ok = gamerun::Step(&digest) == 0;
        digests.push_back(digest.stateHash);
        g_word = 0;
        return ok;
    };
    // The lap's story slid fully in, on its first line (a frozen line's timer stands still).
    int pass = 0;
    for (; pass < kPassLimit; ++pass) {
        if (StoryOfPartnerLap() && StageState.Events.EventSlideIn == 0) break;
        FellBasesBeforePass();
        if (!step(0)) return Failed("step");
    }
    if (pass == kPassLimit) return Failed("no lap story");
    if (StageState.Laps.LapIndex != kPartnerLap || StageState.Events.EventState.freeze != 1)
        return Failed("story not frozen");
    // A frozen line waits for decide: the next line is the partner's.
    if (!step(kDecide) || !step(0)) return Failed("decide");
    for (int i = 0; i < 20; ++i) {
        if (!step(0)) return Failed("step");
    }
    const EventLine* line = EventLineAt(0, kPartnerLap, StageState.Events.EventState.lineIndex);
    if (!StoryOfPartnerLap() || StageState.Events.EventState.lineIndex != 1 || line == nullptr ||
        line->portrait != kPartnerPortrait) {
        return Failed("partner's line");
    }
    return gamerun::Screenshot(shot.c_str()) == 0;
}

std::string ShotPath(bool hardware) {
    return (ScreensFolder() / (hardware ? "partner-device.png" : "partner-software.png")).string();
}

std::string DigestsPath(bool hardware) {
    return (ScreensFolder() /
            (hardware ? "partner-device-digests.txt" : "partner-software-digests.txt"))
        .string();
}

TEST(PartnerArrival, StageZeroToLapFourStoryOnBothPaths) {
    fs::create_directories(ScreensFolder());
    for (bool hardware : {true, false}) {
        qvtest::ScratchDir play;
        UseSampleSet();
        const pid_t child = fork();
        if (child == 0) {
            gamerun::RunOptions options;
            options.hardware = hardware;
            options.scriptedWords = false;
            if (gamerun::Start(options) != 0) _exit(3);
            GameHarness.padInput = PadWord;
            std::vector<std::uint64_t> digests;
            const bool done = WalkToPartner(digests, ShotPath(hardware));
            std::ofstream file(DigestsPath(hardware));
            for (std::uint64_t d : digests) file << d << "\n";
            _exit(gamerun::Teardown() == 0 && done && file ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (hardware ? "device" : "software") << ": status " << status;
    }

    std::ifstream device(DigestsPath(true));
    std::ifstream software(DigestsPath(false));
    int passes = 0;
    for (std::string a, b; std::getline(device, a); ++passes) {
        ASSERT_TRUE(std::getline(software, b)) << "the software run ended at " << passes;
        ASSERT_EQ(a, b) << "the paths part at pass " << passes;
    }
    std::string extra;
    EXPECT_FALSE(std::getline(software, extra)) << "the software run is longer";
    // Four laps of at least their settling frames, then the story's slide and lines.
    EXPECT_GT(passes, 4 * 66);

    const gamerun::Picture a = gamerun::ReadPng(ShotPath(true));
    const gamerun::Picture b = gamerun::ReadPng(ShotPath(false));
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 480);
    const gamerun::Difference d = gamerun::Compare(a, b);
    EXPECT_LE(d.farPixels, 0.03);
    EXPECT_LT(d.mean, 3.0);
    // The box alone, where the text is, holds to the same tolerance.
    const gamerun::Difference box = gamerun::Compare(BoxStrip(a), BoxStrip(b));
    EXPECT_LE(box.farPixels, 0.03);
    EXPECT_LT(box.mean, 3.0);
    std::printf("partner: %d passes; screen %.3f %% far, mean %.2f; box %.3f %% far, mean %.2f\n",
                passes, d.farPixels * 100, d.mean, box.farPixels * 100, box.mean);
}

}  // namespace
}  // namespace partner_arrival_test
