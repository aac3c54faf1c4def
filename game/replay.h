// Replays: the state of a recording or a playback, starting and ending them, and the step the
// frame loop runs after presenting each pass.
#pragma once

#include <cstdint>

constexpr std::uint32_t kReplayWordLimit = 180000;

// The state of a recording or a playback. StartReplay and EndReplay set what they need, so
// the list marks every field Kept.
struct ReplayBlock {
    int ReplayMode = 0;  // 0 none, 1 recording, 2 playback
    std::uint32_t* ReplayBuffer = nullptr;
    std::uint32_t ReplayFrameCount = 0;  // N: words recorded, or held for playback
    std::uint32_t ReplayIndex = 0;
    std::uint32_t ReplaySeed = 0;
    int ReplayOverflow = 0;
    int ReplaySlot = 1;  // 1 to 10, chosen by the results' slot picker
    int PlaybackContinues = 1;
};

extern ReplayBlock Replay;

template <class V>
void VisitFields(V& v, ReplayBlock& b) {
    v.Kept("ReplayMode", b.ReplayMode);
    v.Kept("ReplayBuffer", b.ReplayBuffer);
    v.Kept("ReplayFrameCount", b.ReplayFrameCount);
    v.Kept("ReplayIndex", b.ReplayIndex);
    v.Kept("ReplaySeed", b.ReplaySeed);
    v.Kept("ReplayOverflow", b.ReplayOverflow);
    v.Kept("ReplaySlot", b.ReplaySlot);
    v.Kept("PlaybackContinues", b.PlaybackContinues);
}

// Records InputWord or moves the playback on.
void RunReplayStep();
// Starts a recording (*mode 1; the name is not used) or the playback of "Replay\<name>"
// (*mode 2). The caller sets *mode first. A playback file that is missing or refused leaves
// the live state as it was, logs one line, sets *mode to 0 and sends the game to the title.
void StartReplay(int* mode, const char* name);
// Mode 1 writes the recording to the file of ReplaySlot; mode 2 ends the playback and puts
// back the bindings, progress and events option of before it. Always frees the buffer and
// sets *mode to 0.
void EndReplay(int* mode);
