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
    Input.InputWord = 0;
    for (int p = 0; p < kPlayerCount; ++p) {
        Input.HoldDown[p] = Input.HoldLeft[p] = Input.HoldRight[p] = Input.HoldUp[p] = 0;
        for (auto& button : Input.HoldButton) button[p] = 0;
    }
    std::memset(Input.SoundEffectCooldowns, 0, sizeof Input.SoundEffectCooldowns);
    const std::uint32_t bindings[5] = {16, 32, 64, 128, 256};
    std::memcpy(SettingsAndProgress.KeyBindings, bindings, sizeof bindings);
    SettingsAndProgress.ScreenSettings = ScreenSettingsRecord{};
    SettingsAndProgress.ConfigData = ConfigRecord{};
    SettingsAndProgress.ProgressData = ProgressRecord{};
    Replay.ReplayMode = 0;
    Replay.ReplayBuffer = nullptr;
    Replay.ReplayFrameCount = Replay.ReplayIndex = 0;
    Replay.ReplayOverflow = 0;
    Replay.PlaybackContinues = 1;
    StageState.Events.EventState = EventStateRecord{};
    for (int& handle : Assets.SoundEffectHandles) handle = -1;
    for (auto& row : Assets.AssetGraphs) {
        for (int& handle : row) handle = -1;
    }
    for (int& handle : Assets.BlendImages) handle = -1;
    Assets.StageBackground = Assets.BgmHandle = -1;
}

// The hold counters of player 1 for one menu pass: 1 a fresh press, more a held one, 0 none.
struct MenuPress {
    int up = 0, down = 0, left = 0, right = 0, decide = 0, cancel = 0;
};

inline void SetMenuHolds(const MenuPress& p) {
    Input.HoldUp[0] = p.up;
    Input.HoldDown[0] = p.down;
    Input.HoldLeft[0] = p.left;
    Input.HoldRight[0] = p.right;
    Input.HoldButton[0][0] = p.decide;
    Input.HoldButton[1][0] = p.cancel;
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
