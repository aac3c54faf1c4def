// The stage driver over the real library, headless, on both drawing paths: a scripted run of
// 3,000 passes gives the same digest sequence twice, again after another stage was played in
// the same process, and on the other drawing path; another seed parts, and the text dump names
// where. Each program runs in a child process of its own with the sample stage maps.
#include "game/stage/stage_driver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "tests/game/headless/game_runner.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace {
namespace stage_driver_test {

constexpr int kPasses = 3000;

// Walks right, jumps, shoots and rests in a loop of 120 words.
std::vector<std::uint32_t> Words() {
    std::vector<std::uint32_t> words;
    for (int i = 0; i < kPasses; ++i) {
        const int phase = i % 120;
        std::uint32_t word = phase < 60 ? 4 : phase < 70 ? 2 : 0;
        if (phase % 30 == 5) word |= 32;
        if (phase % 17 == 3) word |= 16;
        words.push_back(word);
    }
    return words;
}

// One run's digests folded into one value, with the digest and dump of a chosen pass.
struct RunSummary {
    std::vector<std::uint64_t> digests;
    std::uint64_t sequence = 1469598103934665603ull;
    std::uint64_t pass100 = 0;
    int finalScene = -1;
};

RunSummary Run(int stage, std::uint32_t seed, int passes, std::vector<std::string>* dumpAt100) {
    RunSummary summary;
    StartStageRun(stage, seed, Words(), passes);
    for (int pass = 0; pass < passes; ++pass) {
        StepStageRun();
        const std::uint64_t digest = StageDigest();
        summary.digests.push_back(digest);
        summary.sequence = (summary.sequence ^ digest) * 1099511628211ull;
        if (pass == 100) {
            summary.pass100 = digest;
            if (dumpAt100) *dumpAt100 = StageDigestText();
        }
    }
    summary.finalScene = FrameLoop.SceneId;
    EndStageRun();
    return summary;
}

struct ChildResult {
    std::vector<std::string> lines;
};

// Starts the program on one drawing path in a child, with the sample maps in its play folder,
// and runs: stage 2 for 3,000 passes, stage 5 for 300, stage 2 again, and stage 2 with another
// seed; the child writes what the parent compares.
std::vector<std::string> RunProgram(bool hardware) {
    qvtest::ScratchDir play;
    std::filesystem::create_directory("MapData");
    for (int stage = 0; stage < 8; ++stage) {
        const std::vector<unsigned char> map = sampledata::MakeStageMap(stage);
        char name[32];
        std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
        qvtest::WriteFileBytes(name, std::string(map.begin(), map.end()));
    }
    const std::string out = play.File("results.txt");
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream file(out);
        gamerun::RunOptions options;
        options.hardware = hardware;
        const int started = gamerun::Start(options);
        file << "start " << started << "\n";
        if (started == 0) {
            std::vector<std::string> first;
            std::vector<std::string> again;
            std::vector<std::string> other;
            const RunSummary a = Run(2, 777, kPasses, &first);
            const RunSummary between = Run(5, 31, 300, nullptr);
            const RunSummary b = Run(2, 777, kPasses, &again);
            const RunSummary c = Run(2, 778, 200, &other);
            file << "first " << a.sequence << " " << a.pass100 << " " << a.finalScene << "\n";
            file << "between " << between.finalScene << "\n";
            file << "again " << b.sequence << " " << b.pass100 << "\n";
            file << "other " << c.pass100 << "\n";
            file << "same [" << FirstDifference(first, again) << "]\n";
            std::size_t firstPart = 0;
            while (firstPart < a.digests.size() && a.digests[firstPart] == b.digests[firstPart])
                ++firstPart;
            file << "firstpart " << firstPart << "\n";
            const std::string parted = FirstDifference(first, other);
            file << "parted " << parted.substr(0, parted.find(' ')) << "\n";
            gamerun::Teardown();
        }
        file.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<std::string> lines;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::string Field(const std::vector<std::string>& lines, const std::string& key, int index) {
    for (const std::string& line : lines) {
        if (line.rfind(key + " ", 0) != 0) continue;
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t end = line.find(' ', at);
            words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return index < static_cast<int>(words.size()) ? words[index] : "";
    }
    return "";
}

TEST(StageDriver, RunsRepeatBitForBitOnBothDrawingPathsAndSeedsDiffer) {
    const std::vector<std::string> hardware = RunProgram(true);
    const std::vector<std::string> software = RunProgram(false);
    for (const auto* lines : {&hardware, &software}) {
        std::string all;
        for (const std::string& line : *lines) all += line + "\n";
        SCOPED_TRACE(all);
        ASSERT_EQ(Field(*lines, "start", 1), "0");
        // The stage plays all 3,000 passes without leaving it.
        EXPECT_EQ(Field(*lines, "first", 3), std::to_string(SceneStage));
        EXPECT_EQ(Field(*lines, "between", 1), std::to_string(SceneStage));
        // The same seed and words after another stage: the same sequence.
        EXPECT_EQ(Field(*lines, "first", 1), Field(*lines, "again", 1));
        EXPECT_EQ(Field(*lines, "first", 2), Field(*lines, "again", 2));
        EXPECT_EQ(Field(*lines, "same", 1), "[]");
        EXPECT_EQ(Field(*lines, "firstpart", 1), std::to_string(kPasses));
        // Another seed parts, and the dump names the first field where.
        EXPECT_NE(Field(*lines, "first", 2), Field(*lines, "other", 1));
        EXPECT_FALSE(Field(*lines, "parted", 1).empty());
    }
    // The drawing path never reaches the game state.
    EXPECT_EQ(Field(hardware, "first", 1), Field(software, "first", 1));
}

}  // namespace stage_driver_test
}  // namespace
