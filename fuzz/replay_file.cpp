// Fuzz target: the replay file parser on files of any length and content. A file it takes
// must write back as the same bytes; it is then played back as the replay browser starts it,
// for up to 300 passes of the stage driver on a fixture map of its stage.
#include "game/replay_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/replay.h"
#include "game/stage/stage_driver.h"
#include "support/stage_fixture_map.h"

namespace {

constexpr int kMaxPasses = 300;

// No live pad: a press would end the playback early.
std::uint32_t NoLiveInput(int) {
    return 0;
}

void PlayBack(const std::uint8_t* data, std::size_t size, int stage) {
    fuzzstage::EnterPlayFolder("replay_file");
    fuzzstage::WriteStageMap(stage, fuzzstage::FixtureMap());
    if (std::FILE* file = std::fopen("Replay/fuzz.rep", "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    GameHarness.padInput = NoLiveInput;
    // The browser's pass: the stage scene, the playback's start, then the end of that pass.
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    Replay.ReplayMode = 2;
    StartReplay(&Replay.ReplayMode, "fuzz.rep");
    if (Replay.ReplayMode != 2) __builtin_trap();  // the parser took this file
    AdvanceFrameCounters();
    RunReplayStep();
    for (int pass = 0; pass < kMaxPasses && FrameLoop.SceneId == SceneStage; ++pass) StepStageRun();
    StageDigest();
    // A playback still running is ended as leaving the stage would.
    if (Replay.ReplayMode == 2) EndReplay(&Replay.ReplayMode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReplayContents contents;
    if (ParseReplayFile(std::span<const std::uint8_t>(data, size), &contents) !=
        ReplayRefusal::kNone) {
        return 0;
    }
    if (contents.header.stageIndex >= kReplayStageCount) __builtin_trap();
    if (contents.words.size() != contents.header.wordCount) __builtin_trap();
    const std::vector<std::uint8_t> written = WriteReplayFile(contents);
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0) __builtin_trap();
    PlayBack(data, size, static_cast<int>(contents.header.stageIndex));
    return 0;
}
