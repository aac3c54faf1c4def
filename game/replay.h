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
// Starts a recording (*mode 1; the name is not used) or the playback of "Replay\<name>"
// (*mode 2). The caller sets *mode first.
// FIXME: the replays issue builds it; until then no replay starts and *mode is set back to 0.
void StartReplay(int* mode, const char* name);
