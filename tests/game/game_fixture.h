// The fixture of the game's unit tests: a fresh stand-in script, the game's globals back at
// their start values, and a scratch folder as the current directory (the save files live
// there).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/stage/event_engine.h"
#include "tests/game/standin/library_standin.h"
#include "tests/support/scratch_dir.h"

namespace gametest {

// A scene id that has no handler: the pass runs everything else.
constexpr int kSceneWithoutHandler = 1;

inline void ResetGameGlobals() {
    FrameLoop.SceneId = SceneOpeningLogo;
    FrameLoop.SceneFrame = FrameLoop.GlobalFrame = FrameLoop.StageIndex = FrameLoop.HitStopFrames =
        FrameLoop.SlowDownFrames = FrameLoop.QuitRequested = 0;
    FrameLoop.FrameStartMs = 0;
    FrameLoop.DoubleSpeedActive = 0;
    FrameLoop.PauseKeyHold = FrameLoop.PauseCount = 0;
    FrameLoop.TransitionCaptureRequest = 0;
    FrameLoop.TransitionImage = -1;
    FrameLoop.TransitionFadeFrames = 0;
    FrameLoop.FpsMeter = FpsMeterRecord{};
    InputWord = 0;
    for (int p = 0; p < kPlayerCount; ++p) {
        HoldDown[p] = HoldLeft[p] = HoldRight[p] = HoldUp[p] = 0;
        for (auto& button : HoldButton) button[p] = 0;
    }
    std::memset(SoundEffectCooldowns, 0, sizeof SoundEffectCooldowns);
    const std::uint32_t bindings[5] = {16, 32, 64, 128, 256};
    std::memcpy(KeyBindings, bindings, sizeof bindings);
    ScreenSettings = ScreenSettingsRecord{};
    ConfigData = ConfigRecord{};
    ProgressData = ProgressRecord{};
    ReplayMode = 0;
    ReplayBuffer = nullptr;
    ReplayFrameCount = ReplayIndex = 0;
    ReplayOverflow = 0;
    PlaybackContinues = 1;
    StageState.Events.EventState = EventStateRecord{};
    for (int& handle : SoundEffectHandles) handle = -1;
    for (auto& row : AssetGraphs) {
        for (int& handle : row) handle = -1;
    }
    for (int& handle : BlendImages) handle = -1;
    StageBackground = BgmHandle = -1;
}

// The hold counters of player 1 for one menu pass: 1 a fresh press, more a held one, 0 none.
struct MenuPress {
    int up = 0, down = 0, left = 0, right = 0, decide = 0, cancel = 0;
};

inline void SetMenuHolds(const MenuPress& p) {
    HoldUp[0] = p.up;
    HoldDown[0] = p.down;
    HoldLeft[0] = p.left;
    HoldRight[0] = p.right;
    HoldButton[0][0] = p.decide;
    HoldButton[1][0] = p.cancel;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::Reset();
        ResetGameGlobals();
        scratch_ = std::make_unique<qvtest::ScratchDir>();
    }
    void TearDown() override { scratch_.reset(); }

    // Runs one pass from a scene that has no handler unless the test chose one.
    int Pass() { return GamePass(); }

    std::unique_ptr<qvtest::ScratchDir> scratch_;
};

}  // namespace gametest
