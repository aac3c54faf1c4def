// The stage digest of a pass with what legitimately differs between a recording and its
// playback held out: the program's frame and play-time counters (counted from the run's start
// instead; the playback runs on the progress snapshot of its file), the replay state (mode,
// index, the continue flag), and the results' timer an earlier results scene left (the stage
// never reads it; entering the results sets it to 0).
#pragma once

#include <cstdint>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/scenes/results.h"

namespace gametest {

struct RunOrigin {
    int globalFrame = 0;
    std::uint32_t playTime = 0;
};

// The origin of a run, taken after the replay has started.
inline RunOrigin OriginNow() {
    return RunOrigin{FrameLoop.GlobalFrame, SettingsAndProgress.ProgressData.playTimeFrames};
}

// Calls `digest` (StageDigest or StageDigestText) with those fields neutral, then puts them back.
template <class Digest>
auto LessReplayState(const RunOrigin& origin, Digest digest) {
    const int mode = Replay.ReplayMode;
    const std::uint32_t index = Replay.ReplayIndex;
    const int continues = Replay.PlaybackContinues;
    const int globalFrame = FrameLoop.GlobalFrame;
    const std::uint32_t playTime = SettingsAndProgress.ProgressData.playTimeFrames;
    const int resultsTimer = Results.ResultsTimer;
    Replay.ReplayMode = 0;
    Replay.ReplayIndex = 0;
    Replay.PlaybackContinues = 1;
    FrameLoop.GlobalFrame -= origin.globalFrame;
    SettingsAndProgress.ProgressData.playTimeFrames -= origin.playTime;
    Results.ResultsTimer = 0;
    auto result = digest();
    Replay.ReplayMode = mode;
    Replay.ReplayIndex = index;
    Replay.PlaybackContinues = continues;
    FrameLoop.GlobalFrame = globalFrame;
    SettingsAndProgress.ProgressData.playTimeFrames = playTime;
    Results.ResultsTimer = resultsTimer;
    return result;
}

}  // namespace gametest
