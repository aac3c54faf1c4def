// Replays: the state of a recording or a playback, and the step the frame loop runs after
// presenting each pass.
// FIXME: StartReplay, EndReplay and the replay file (issue 32) are
// not built; until then nothing starts a recording or a playback and ReplayMode stays 0.
#pragma once

#include <cstdint>

constexpr std::uint32_t kReplayWordLimit = 180000;

extern int ReplayMode;  // 0 none, 1 recording, 2 playback
extern std::uint32_t* ReplayBuffer;
extern std::uint32_t ReplayFrameCount;  // N: words recorded, or held for playback
extern std::uint32_t ReplayIndex;
extern std::uint32_t ReplaySeed;
extern int ReplayOverflow;
extern int ReplaySlot;
extern int PlaybackContinues;

// Records InputWord or moves the playback on.
void RunReplayStep();
