// The stage's drawing over the real library and the generated sample set, headless, on both
// drawing paths: a scripted stage run gives the same digest sequence on the device and on the
// software path, with the smooth-drawing switch on and off (drawing never reaches the play),
// and chosen frames of a run, as played (the opening, play) and dressed as full pools, the ritual,
// the invocation, a lap banner and the clear, look alike on both paths. The pictures stay in
// <build>/test-screens (stage-<path>-<label>.png) for a person to see.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/shots.h"
#include "game/stage/stage_driver.h"
#include "game/stage/stage_start.h"
#include "tests/game/headless/game_runner.h"
#include "tests/game/headless/pictures.h"
#include "tests/game/headless/play_folder.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace {
namespace stage_draw_paths_test {

namespace fs = std::filesystem;
using gamerun::BuildFolder;
using gamerun::UseSampleSet;

constexpr int kStage = 2;
constexpr std::uint32_t kSeed = 4242;
constexpr int kPasses = 600;

// Walks right, jumps and shoots, then left, in a loop of 240 words.
std::vector<std::uint32_t> Words() {
    std::vector<std::uint32_t> words;
    for (int i = 0; i < kPasses; ++i) {
        const int phase = i % 240;
        std::uint32_t word = phase < 100 ? 4 : phase < 120 ? 0 : phase < 220 ? 2 : 8;
        if (phase % 40 == 7) word |= 32;
        if (phase % 9 == 2) word |= 16;
        words.push_back(word);
    }
    return words;
}

// Runs `body` in a child process (a fresh program on one path) in a play folder with the sample
// set; false when the child failed.
template <class Body>
bool InChild(bool hardware, Body body) {
    qvtest::ScratchDir play;
    UseSampleSet();
    const pid_t child = fork();
    if (child == 0) {
        gamerun::RunOptions options;
        options.hardware = hardware;
        if (gamerun::Start(options) != 0) _exit(3);
        const bool done = body();
        _exit(gamerun::Teardown() == 0 && done ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- digests ----

std::vector<std::uint64_t> ReadDigests(const fs::path& path) {
    std::vector<std::uint64_t> digests;
    std::ifstream file(path);
    for (std::uint64_t d; file >> d;) digests.push_back(d);
    return digests;
}

TEST(StageDrawPaths, DigestsAgreeOnBothPathsWithSmoothDrawingOnAndOff) {
    const fs::path out = BuildFolder() / "test-screens";
    fs::create_directories(out);
    std::vector<std::vector<std::uint64_t>> runs;
    for (bool hardware : {true, false}) {
        for (int smooth : {0, 1}) {
            const fs::path file =
                out / ("stage-digests-" + std::to_string(hardware) + std::to_string(smooth));
            ASSERT_TRUE(InChild(hardware,
                                [&] {
                                    SettingsAndProgress.ConfigData.smoothDrawing = smooth;
                                    StartStageRun(kStage, kSeed, Words(), kPasses);
                                    std::ofstream digests(file);
                                    for (int pass = 0; pass < kPasses; ++pass) {
                                        StepStageRun();
                                        digests << StageDigest() << "\n";
                                    }
                                    const bool inStage = FrameLoop.SceneId == SceneStage;
                                    EndStageRun();
                                    return inStage;
                                }))
                << hardware << " " << smooth;
            runs.push_back(ReadDigests(file));
        }
    }
    ASSERT_EQ(runs[0].size(), static_cast<std::size_t>(kPasses));
    for (std::size_t r = 1; r < runs.size(); ++r) {
        ASSERT_EQ(runs[r].size(), runs[0].size()) << r;
        for (std::size_t pass = 0; pass < runs[0].size(); ++pass) {
            ASSERT_EQ(runs[r][pass], runs[0][pass]) << "run " << r << " parts at pass " << pass;
        }
    }
}

// ---- pictures ----

using gamerun::Compare;
using gamerun::Difference;
using gamerun::Picture;
using gamerun::ReadPng;

// Pools filled across the view: creatures in every state, the heroine's bullets, effects of
// every drawn kind, items, particles and the three balloons.
void FillPools() {
    const float left = StageState.StageCamera.CameraX + 24;
    const float top = StageState.StageCamera.CameraY + 24;
    for (int i = 0; i < kActorCount; ++i) {
        ActorRecord& a = StagePools.ActorPool[i];
        a = ActorRecord{};
        a.state = static_cast<std::uint8_t>(i % 3 == 0 ? 7 : i % 3 == 1 ? 8 : 1);
        a.kind = static_cast<std::uint8_t>(i % 9 == 0 ? 9 + i % 15 : 1 + i % 8);
        a.x = left + static_cast<float>((i % 32) * 15);
        a.y = top + static_cast<float>((i / 32) * 27);
        a.age = 40 + i % 50;
        a.facing = static_cast<std::uint8_t>(i % 2);
        a.flag = static_cast<std::uint8_t>(i % 5 == 0);
        a.angle = static_cast<std::uint8_t>(i * 7);
        for (int t = 0; t < 8; ++t) {
            a.trailX[t] = static_cast<std::int16_t>(a.x - 4 * t);
            a.trailY[t] = static_cast<std::int16_t>(a.y);
        }
    }
    for (int i = 0; i < kShotCount; ++i) {
        ActorRecord& s = StagePools.ShotPool[i];
        s = ActorRecord{};
        s.state = 1;
        s.kind = static_cast<std::uint8_t>(i % 3 == 0 ? 7 : i % 3 == 1 ? 1 : 4);
        s.link = static_cast<std::uint16_t>(i % 2);
        s.x = left + static_cast<float>((i % 16) * 30);
        s.y = top + 200 + static_cast<float>((i / 16) * 15);
        s.age = 20 + i % 40;
    }
    const int kinds[] = {0,  1,  2,  3,  4,  5,  11, 12, 13, 14, 17, 18, 22, 23, 26, 28,
                         29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 16, 19, 21, 25, 33};
    for (int i = 0; i < kEffectCount; ++i) {
        ActorRecord& e = StagePools.EffectPool[i];
        e = ActorRecord{};
        e.state = 1;
        e.kind = static_cast<std::uint8_t>(kinds[i % std::size(kinds)]);
        e.x = left + static_cast<float>((i * 37) % 460);
        e.y = top + static_cast<float>((i * 53) % 420);
        e.age = 3 + i % 10;
        e.value = i % 4;
        e.angle = static_cast<std::uint8_t>(i % 3);
        e.speed = 0.3f;
    }
    for (int i = 0; i < kItemCount; ++i) {
        ActorRecord& it = StagePools.ItemPool[i];
        it = ActorRecord{};
        it.state = 1;
        it.phase = static_cast<std::uint8_t>(i % 5);
        it.x = left + 30.0f * static_cast<float>(i);
        it.y = top + 380;
    }
    for (int i = 0; i < kBackgroundParticleCount; ++i) {
        ActorRecord& p = StagePools.BackgroundParticlePool[i];
        p = ActorRecord{};
        p.state = 1;
        p.x = left + static_cast<float>(i * 7);
        p.y = top + static_cast<float>((i * 31) % 400);
        p.value = 3 + i % 6;
        p.cooldown = 400;
        p.age = 100;
    }
    for (int slot = 0; slot < kEmoteSlotCount; ++slot) {
        StagePools.EmoteSlots[slot] = ActorRecord{};
        StagePools.EmoteSlots[slot].state = 1;
        StagePools.EmoteSlots[slot].kind = static_cast<std::uint8_t>(slot * 2);
        StagePools.EmoteSlots[slot].age = 40;
        StagePools.EmoteSlots[slot].owner = 100;
    }
}

// The channel differences, four times as bright, for a person to see where the paths part.
void SaveDifference(const Picture& a, const Picture& b, const std::string& path) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return;
    std::vector<unsigned char> diff(a.rgba.size());
    for (std::size_t i = 0; i < diff.size(); ++i) {
        diff[i] =
            i % 4 == 3
                ? 255
                : static_cast<unsigned char>(std::min(255, 4 * std::abs(a.rgba[i] - b.rgba[i])));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(a.width);
    image.height = static_cast<png_uint_32>(a.height);
    image.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&image, path.c_str(), 0, diff.data(), 0, nullptr);
}

// What a dressing changes, put back after its picture so the run goes on as it was.
struct Saved {
    ActorRecord heroine = StagePools.HeroineRecord;
    ActorRecord companion = StagePools.CompanionRecord;
    int invocation = StageState.HeroineSide.InvocationFrames;
    std::uint8_t lap = StageState.Laps.LapIndex;
    std::int32_t lapTimer = StageState.Laps.LapTimer;
    int clear = StageState.Laps.StageClearCounter;
    std::vector<ActorRecord> actors{std::begin(StagePools.ActorPool),
                                    std::end(StagePools.ActorPool)};
    std::vector<ActorRecord> shots{std::begin(StagePools.ShotPool), std::end(StagePools.ShotPool)};
    std::vector<ActorRecord> effects{std::begin(StagePools.EffectPool),
                                     std::end(StagePools.EffectPool)};
    std::vector<ActorRecord> items{std::begin(StagePools.ItemPool), std::end(StagePools.ItemPool)};
    std::vector<ActorRecord> particles{std::begin(StagePools.BackgroundParticlePool),
                                       std::end(StagePools.BackgroundParticlePool)};
    std::vector<ActorRecord> emotes{std::begin(StagePools.EmoteSlots),
                                    std::end(StagePools.EmoteSlots)};
    void Restore() const {
        StagePools.HeroineRecord = heroine;
        StagePools.CompanionRecord = companion;
        StageState.HeroineSide.InvocationFrames = invocation;
        StageState.Laps.LapIndex = lap;
        StageState.Laps.LapTimer = lapTimer;
        StageState.Laps.StageClearCounter = clear;
        std::copy(actors.begin(), actors.end(), StagePools.ActorPool);
        std::copy(shots.begin(), shots.end(), StagePools.ShotPool);
        std::copy(effects.begin(), effects.end(), StagePools.EffectPool);
        std::copy(items.begin(), items.end(), StagePools.ItemPool);
        std::copy(particles.begin(), particles.end(), StagePools.BackgroundParticlePool);
        std::copy(emotes.begin(), emotes.end(), StagePools.EmoteSlots);
    }
};

// The tolerance of a frame: the share of pixels more than 48 levels apart in a channel, and
// the mean channel difference. The paths round the edges of scaled and turned images apart by a
// pixel's place; frames full of large thin rings (full pools, the ritual) have many such edges.
// A missing layer or panel, a misplaced picture or a wrong colour is far beyond either.
struct Frame {
    int pass;
    const char* label;
    void (*dress)();
    double farPixels;
    double mean;
};

const Frame kFrames[] = {
    {100, "opening", [] {}, 0.03, 3.0},
    {300, "play", [] {}, 0.03, 3.0},
    {400, "pools", FillPools, 0.08, 8.0},
    {420, "ritual",
     [] {
         StagePools.CompanionRecord.state = 4;
         StagePools.CompanionRecord.kind = 5;
         StagePools.CompanionRecord.age = 290;
     },
     0.04, 4.5},
    {440, "invocation", [] { StageState.HeroineSide.InvocationFrames = 1320; }, 0.03, 3.0},
    {460, "lap",
     [] {
         StageState.Laps.LapIndex = 3;
         StageState.Laps.LapTimer = 60;
     },
     0.03, 3.0},
    {480, "clear", [] { StageState.Laps.StageClearCounter = 100; }, 0.03, 3.0},
};

std::string PicturePath(bool hardware, const char* label) {
    return (BuildFolder() / "test-screens" /
            (std::string("stage-") + (hardware ? "device-" : "software-") + label + ".png"))
        .string();
}

TEST(StageDrawPaths, ChosenFramesLookAlikeOnBothPaths) {
    fs::create_directories(BuildFolder() / "test-screens");
    for (bool hardware : {true, false}) {
        ASSERT_TRUE(InChild(hardware, [hardware] {
            SettingsAndProgress.ConfigData.smoothDrawing = 1;
            StartStageRun(kStage, kSeed, Words(), kPasses);
            bool saved = true;
            for (int pass = 0; pass <= 480; ++pass) {
                StepStageRun();
                for (const Frame& frame : kFrames) {
                    if (frame.pass != pass) continue;
                    // The dressed frame is drawn again over a cleared screen, then undressed.
                    const Saved before;
                    const std::int32_t shake = StageState.StageCamera.ShakeAmplitude;
                    const float camera[2] = {StageState.StageCamera.CameraX,
                                             StageState.StageCamera.CameraY};
                    frame.dress();
                    ClearDrawTarget();
                    DrawStage();
                    saved &= gamerun::Screenshot(PicturePath(hardware, frame.label).c_str()) == 0;
                    before.Restore();
                    StageState.StageCamera.ShakeAmplitude = shake;
                    StageState.StageCamera.CameraX = camera[0];
                    StageState.StageCamera.CameraY = camera[1];
                }
            }
            EndStageRun();
            return saved;
        })) << (hardware ? "device" : "software");
    }
    for (const Frame& frame : kFrames) {
        SCOPED_TRACE(frame.label);
        const Picture device = ReadPng(PicturePath(true, frame.label));
        const Picture software = ReadPng(PicturePath(false, frame.label));
        ASSERT_EQ(device.width, 640);
        ASSERT_EQ(device.height, 480);
        const Difference d = Compare(device, software);
        SaveDifference(device, software,
                       (BuildFolder() / "test-screens" /
                        (std::string("stage-difference-") + frame.label + ".png"))
                           .string());
        std::printf("stage %s: %.3f %% far, mean %.2f\n", frame.label, d.farPixels * 100, d.mean);
        EXPECT_LE(d.farPixels, frame.farPixels);
        EXPECT_LT(d.mean, frame.mean);
    }
}

}  // namespace stage_draw_paths_test
}  // namespace
